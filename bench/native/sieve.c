/* sieve.asm in C. */
#include "native.h"

#define SIZE 8190

/* Volatile, so that the compiler cannot fold the counts into the code. */
static volatile unsigned reps = 250;
unsigned char sieveflags[SIZE];

unsigned native_sieve(void)
{
    unsigned count = 0;
    for (unsigned n = reps; n > 0; n--) {
        for (unsigned i = 0; i < SIZE; i++)
            sieveflags[i] = 1;
        for (unsigned i = 0; i < SIZE; i++) {
            if (!sieveflags[i])
                continue;
            unsigned prime = i + i + 3;
            for (unsigned k = i + prime; k < SIZE; k += prime)
                sieveflags[k] = 0;
            count++;
        }
    }
    return count & 0xFFFF;
}
