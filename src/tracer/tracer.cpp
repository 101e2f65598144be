#include "tracer.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "breakpoints.h"
#include "commands.h"
#include "cpu.h"
#include "display.h"
#include "hooks.h"
#include "loader.h"
#include "screen.h"
#include "traceside.h"

static void pause(int seconds)
{
    termflush();
    sleep(unsigned(seconds));
}

void tracerhooks()
{
    hooks.dump = dump;
    hooks.meldroutine = meldroutine;
    hooks.erroutine = erroutine;
    hooks.procdepth = procdepth;
    hooks.breakpt = breakpt;
    hooks.pause = pause;
}

static void resetdisplay()
{
    bps.stckprdepth[0] = 1;
    std::fill(std::begin(disp.datadm), std::end(disp.datadm), nullptr);
    disp.puthp = 0;
}

static void cleardatarows()
{
    for (auto &row : disp.datadarr) {
        memset(row, ' ', 80);
        row[80] = 0;
    }
    disp.datadp = 0;
}

static void resetbreakpoints()
{
    for (Breakpoint &b : bps.bparr)
        b = Breakpoint{0, cpu.m[0], false};
}

static void resetdepth() { bps.prdepth = 0; }

// A terminal smaller than the screen garbles it and scrolls.  The trace
// goes on all the same, since a user may want it anyway, but first says so
// and waits long enough to be read.  Output that is not a terminal (a file,
// a pipe) has no size to check.
static void checksize()
{
    winsize ws{};
    int fd = fileno(scr.out);
    if (!isatty(fd) || ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return;
    if (ws.ws_col >= 80 && ws.ws_row >= 25)
        return;
    char text[160];
    int n = snprintf(text, sizeof text,
                     "This terminal has %d columns and %d lines; vedra needs at least 80 and 25.\n",
                     int(ws.ws_col), int(ws.ws_row));
    errput(text, size_t(n));
    hooks.pause(2);
}

static void firstscreen()
{
    joinerr();
    checksize();
    static const char lines[] = "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";
    memset(scr.window, ' ', SCREENSIZE);
    forgetsource();
    errput(lines, 26);
    winfirst();
    cmds.inbpu = cmds.inbpl = 0;
    for (auto &line : disp.outveld) {
        memset(line, ' ', OUTWIDTH);
        line[OUTWIDTH] = 0;
    }
    disp.puthp = 0;
    nextput('>');
    nextput(' ');
}

// The exit call: the screen brought up to date, the cursor below it.
static void exitscreen()
{
    winupdate();
    wmv(24, 0);
    winupdate();
    wmv(24, 0);
    errput("\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n", 15);
}

void tracerlink()
{
    traceside = Traceside{tracerhooks, resetdisplay, cleardatarows, resetbreakpoints, resetdepth,
                          firstscreen, exitscreen, getchbp, nextput};
}
