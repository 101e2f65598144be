/*
 * Formats into 512 bytes and hands the print hook at most 511, so longer messages are cut.
 */
#include "report.h"

#include <cstdarg>
#include <cstdio>

#include "hooks.h"

void say(const char *format, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (n > 0)
        hooks.print(2, text, n < int(sizeof text) ? size_t(n) : sizeof text - 1);
}
