#include "tracer.h"

#include <unistd.h>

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

static void firstscreen()
{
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
