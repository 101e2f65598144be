/* bubble.asm in C. */
#include <stdint.h>

#include "native.h"

#define N 500

static volatile unsigned reps = 30;
uint16_t bubblearr[N];

unsigned native_bubble(void)
{
    /* Seeded once, so each round sorts different numbers and only the last round's array is
       summed. */
    uint16_t seed = 0;
    for (unsigned n = reps; n > 0; n--) {
        for (unsigned i = 0; i < N; i++) {
            seed = (uint16_t)(seed * 25173u + 13849u);
            bubblearr[i] = seed;
        }
        /* Each pass leaves its largest value at index pairs, so the next can stop one pair
           earlier. */
        for (unsigned pairs = N - 1; pairs > 0; pairs--)
            for (unsigned i = 0; i < pairs; i++)
                if (bubblearr[i] > bubblearr[i + 1]) {
                    uint16_t t = bubblearr[i];
                    bubblearr[i] = bubblearr[i + 1];
                    bubblearr[i + 1] = t;
                }
    }
    uint16_t sum = 0;
    for (unsigned i = 0; i < N; i++) {
        sum = (uint16_t)(sum + bubblearr[i]);
        /* Rotating makes the sum depend on order: 0x8001 becomes 0x0003. */
        sum = (uint16_t)(sum << 1 | sum >> 15);
    }
    return sum;
}
