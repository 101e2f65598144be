/*
 * Backs the hooks with the host's streams and process calls, and takes a run from reset through
 * load to interp.
 */
#include "start.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "cpu.h"
#include "hooks.h"
#include "interp.h"
#include "loader.h"
#include "syscal.h"
#include "traceside.h"

static void message()
{
    fflush(stdout);
    fprintf(stderr, "%s\n", cpu.errbuf);
}

// Standard output is flushed first, so that the program's output and the
// messages keep their order.
static void print(int fd, const char *text, size_t len)
{
    fflush(stdout);
    if (fd == 2)
        fflush(stderr);
    while (len > 0) {
        // A short write goes on with the rest; an error or zero drops it.
        ssize_t n = write(fd, text, len);
        if (n <= 0)
            return;
        text += n;
        len -= size_t(n);
    }
}

static void pause(int seconds) { sleep(unsigned(seconds)); }

[[noreturn]] static void finish(int status)
{
    fflush(stdout);
    exit(status);
}

void installhosthooks()
{
    hooks.meldroutine = message;
    hooks.erroutine = message;
    hooks.print = print;
    hooks.pause = pause;
    hooks.finish = finish;
    hooks.syscal = syscal;
}

int start(int argc, char **argv, const char *progname, int traceflag, uint8_t stopvlag)
{
    cpureset();
    // The loader clears memory below a positive SP; zero makes it clear all of it, unless memory
    // is still blank.
    setreg(SP, 0);
    cpu.ss = 0;
    gocs(0, 0);
    if (argc < 2) {
        fprintf(stderr, "No .88 load file? Usage %s loadfile\n", progname);
        return 1;
    }
    cpu.traceflag = traceflag;
    cpu.stopvlag = stopvlag;
    // load reports through the hooks, so they must be in place first.
    installhosthooks();
    if (traceflag)
        traceside.install();
    if (load(argc - 1, argv + 1) != 0)
        return 1;
    // load leaves this file open on success.
    if (loadin.prog)
        fclose(loadin.prog);
    loadin.prog = nullptr;
    interp();
    return cpu.status;
}
