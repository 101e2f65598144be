// kwfold: turns the upper-case keywords of standard input into lower case
// on standard output.  Exit status 0, or 1 when the output cannot be written.
// A first argument --help or --version prints the usage or the version
// instead; any other argument is ignored.
#include "about.h"
#include "fold.h"

static const char usage[] =
    "Usage: kwfold < source > folded\n"
    "Copies standard input to standard output, writing the upper-case keywords\n"
    "of 8088 assembly (MOV, AX, .SECT, ...) in lower case.\n"
    "Example: kwfold < OLD.S > new.s\n"
    "See man kwfold for what counts as a keyword.\n";

int main(int argc, char** argv)
{
    if (int status = about(argc, argv, "kwfold", usage); status >= 0)
        return status;
    fold.kwfold = true;
    fold.inptr = stdin;
    fold.uitptr = stdout;
    hashh();
    return fflush(stdout) != 0 || ferror(stdout) ? 1 : 0;
}
