// vedra: traces a load file on the full-screen display, stopping for
// commands.
#include "about.h"
#include "start.h"
#include "tracer.h"

static const char usage[] =
    "Usage: vedra program [argument ...]\n"
    "Traces the load file program.88 that orvan made, one step at a time, on a\n"
    "full-screen display of at least 80 x 25; it needs program.# and program.$\n"
    "from the same assembly. Enter runs one instruction, r runs on, q quits.\n"
    "Example: vedra hello\n"
    "See man vedra for all the commands.\n";

int main(int argc, char **argv)
{
    // A status of 0 or more, 0 included, ends the program here as its exit code; only a negative
    // one lets the trace go on.
    if (int status = about(argc, argv, "vedra", usage); status >= 0)
        return status;
    // Assigns traceside as a whole, so an entry set in it before this call would be lost.
    tracerlink();
    return start(argc, argv, "vedra", 1, 1);
}
