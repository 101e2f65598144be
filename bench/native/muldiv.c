/* muldiv.asm in C. */
#include <stdint.h>

#include "native.h"

static volatile unsigned outer = 20, inner = 60000;

unsigned native_muldiv(void)
{
    uint16_t x = 12345, sum = 0;
    for (unsigned o = outer; o > 0; o--)
        for (unsigned i = inner; i > 0; i--) {
            x = (uint16_t)(x * 25173u + 13849u);
            sum = (uint16_t)(sum + x % 1000);
            unsigned c = x & 7;
            sum ^= (uint16_t)(x >> c);
            int16_t sx = (int16_t)x;
            /* Division truncates toward zero and the remainder takes the dividend's sign: -100
               gives quotient 1 and remainder -23. */
            sum = (uint16_t)(sum + (uint16_t)(sx / -77));
            sum = (uint16_t)(sum - (uint16_t)(sx % -77));
            /* Keeps the high word of the signed 32-bit product: sx = 1 gives -3, so 0xFFFF. */
            sum ^= (uint16_t)((uint32_t)((int32_t)sx * -3) >> 16);
            /* Taken before the rotation below, which changes sum. */
            uint16_t a = (uint16_t)((int16_t)sum >> 1);
            a = (uint16_t)(a << c);
            sum = (uint16_t)(sum << 1 | sum >> 15);
            sum = (uint16_t)(sum + a);
        }
    return sum;
}
