/*
 * Lets about answer the calls it handles itself, which it signals by a status of 0 or more, and
 * otherwise passes the same arguments to orvan and exits with its result.
 */
#include "about.h"
#include "driver.h"

static const char usage[] =
    "Usage: orvan [-o name] [-b] [-u] [-dOCTAL] [-sOCTAL] source ...\n"
    "Assembles 8088 assembly sources into one program and writes name.88 (the\n"
    "load file that kolpa and vedra run), name.# (the line map) and name.$ (the\n"
    "folded source); name is the first source's name without .s, or the -o name.\n"
    "Example: orvan hello.s    writes hello.88, hello.# and hello.$\n"
    "See man orvan for the options and the messages.\n";

int main(int argc, char** argv)
{
    if (int status = about(argc, argv, "orvan", usage); status >= 0)
        return status;
    return orvan(argc, argv);
}
