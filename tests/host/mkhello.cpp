// Writes hello.88 (and an older hello.s) in the current directory: a program
// that writes "Hello, world!" to standard output and exits with status 0.
// For timing kolpa from start to end:  mkhello && kolpa hello
#include <cstdio>

#include "program.h"

int main()
{
    const char text[] = "Hello, world!\n";
    Code c;
    c.sys(4, {1, 0, sizeof text - 1}).sys(1, {0});
    if (!writeprogram("hello", program(c, text))) {
        perror("hello");
        return 1;
    }
    return 0;
}
