/*
 * Answers two informational options from argv[1] alone; later arguments are ignored.
 */
#include "about.h"

#include <cstdio>
#include <cstring>

int about(int argc, char **argv, const char *name, const char *usage)
{
    if (argc < 2)
        return -1;
    if (strcmp(argv[1], "--help") == 0)
        fputs(usage, stdout);
    else if (strcmp(argv[1], "--version") == 0)
        printf("%s %s\n", name, ORVAN_VERSION);
    else
        return -1;
    // Flushing first brings out buffered write errors in time.
    return fflush(stdout) != 0 || ferror(stdout) ? 1 : 0;
}
