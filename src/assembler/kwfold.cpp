// kwfold: turns the upper-case keywords of standard input into lower case
// on standard output.  Exit status 0, or 1 when the output cannot be written.
#include "fold.h"

int main()
{
    fold.kwfold = true;
    fold.inptr = stdin;
    fold.uitptr = stdout;
    hashh();
    return fflush(stdout) != 0 || ferror(stdout) ? 1 : 0;
}
