// Diagnostics of the assembler and the small file routines around them.
//
// Every message goes through diag(): the position ("\"%s\", line %ld: "
// while a module is being assembled, else "%s: " with the program name),
// the message, and an ending that tells the severity.  Errors are counted
// (the run stops at the start of the next pass), warnings are not, and a
// fatal error is counted and ends the run at once through stop().
#pragma once

#include <cstdarg>
#include <cstdio>

enum class Severity { error, warning, fatal };

#define ORVAN_PRINTF(f, a) __attribute__((format(printf, f, a)))

void vdiag(Severity sev, const char* fmt, va_list ap) ORVAN_PRINTF(2, 0);
void diag(Severity sev, const char* fmt, ...) ORVAN_PRINTF(2, 3);
void serror(const char* fmt, ...) ORVAN_PRINTF(1, 2);
// An error reported at a line other than the current one.
void serrorat(const char* module, long line, const char* fmt, ...) ORVAN_PRINTF(3, 4);
void warning(const char* fmt, ...) ORVAN_PRINTF(1, 2);
[[noreturn]] void fatal(const char* fmt, ...) ORVAN_PRINTF(1, 2);
[[noreturn]] void assert2(const char* module, int number);
[[noreturn]] void nosect();
[[noreturn]] void wr_fatal();
void nofit();
void not8088();
