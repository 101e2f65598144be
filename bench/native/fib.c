/* fib.asm in C. */
#include "native.h"

static volatile unsigned n = 27, reps = 4;

static unsigned fib(unsigned k)
{
    return k < 2 ? k : fib(k - 1) + fib(k - 2);
}

unsigned native_fib(void)
{
    unsigned sum = 0;
    for (unsigned r = reps; r > 0; r--)
        sum += fib(n);
    /* Four times fib(27) = 196418 is 785672, of which the low 16 bits are 64776. */
    return sum & 0xFFFF;
}
