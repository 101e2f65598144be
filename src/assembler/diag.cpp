#include "diag.h"

#include <cstring>

#include "driver.h"

void vdiag(Severity sev, const char* fmt, va_list ap)
{
    // Flush the listing first so that listing and messages interleave.
    fflush(stdout);
    if (drv.modulename[0] != 0)
        fprintf(stderr, "\"%s\", line %ld: ", drv.modulename, drv.lineno);
    else
        fprintf(stderr, "%s: ", drv.progname);
    vfprintf(stderr, fmt, ap);
    switch (sev) {
    case Severity::error: fputs("\n", stderr); break;
    case Severity::warning: fputs(" (warning)\n", stderr); break;
    case Severity::fatal: fputs(" (fatal)\n", stderr); break;
    }
    if (sev != Severity::warning)
        drv.nerrors++;
    if (sev == Severity::fatal)
        stop();
}

void diag(Severity sev, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vdiag(sev, fmt, ap);
    va_end(ap);
}

void serror(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vdiag(Severity::error, fmt, ap);
    va_end(ap);
}

void serrorat(const char* module, long line, const char* fmt, ...)
{
    char here[sizeof drv.modulename];
    memcpy(here, drv.modulename, sizeof here);
    long hereline = drv.lineno;
    snprintf(drv.modulename, sizeof drv.modulename, "%s", module);
    drv.lineno = line;
    va_list ap;
    va_start(ap, fmt);
    vdiag(Severity::error, fmt, ap);
    va_end(ap);
    memcpy(drv.modulename, here, sizeof here);
    drv.lineno = hereline;
}

void warning(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vdiag(Severity::warning, fmt, ap);
    va_end(ap);
}

void fatal(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vdiag(Severity::fatal, fmt, ap);
    va_end(ap);
    stop();  // not reached: vdiag stops on a fatal error
}

void assert2(const char* module, int number)
{
    fatal("assertion failed (%s, %d)", module, number);
}

void nosect()
{
    fatal("no sections");
}

void wr_fatal()
{
    fatal("write error");
}

void nofit()
{
    if (drv.pass == 2)
        warning("too big");
}

// A shift by a count other than 1 or CL, and IMUL with an immediate, are
// encoded as asked, but the 8088 has no such instruction and the simulator
// reports it as undefined: the assembler says so first.
void not8088()
{
    if (drv.pass == 2)
        warning("not an 8088 instruction");
}
