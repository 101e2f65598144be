/* strings.asm in C: the block moves, compare and search are the C library's
 * string functions, as the 8088 program's are single REP instructions. */
#include <stdint.h>
#include <string.h>

#include "native.h"

#define LEN 4096

static volatile unsigned reps = 1100;
unsigned char stringtext[LEN], stringcopy[LEN], stringupper[LEN];

unsigned native_strings(void)
{
    for (unsigned i = 0; i < LEN; i++)
        stringtext[i] = (unsigned char)('a' + i % 27);
    uint16_t sum = 0;
    for (unsigned n = reps; n > 0; n--) {
        memcpy(stringcopy, stringtext, LEN);
        for (unsigned i = 0; i < LEN; i++) {
            unsigned char c = stringcopy[i];
            stringupper[i] = c >= 'a' && c <= 'z' ? (unsigned char)(c - ('a' - 'A')) : c;
        }
        /* REPE CMPSB leaves CX = the bytes not compared: 0 when equal. */
        unsigned left = 0;
        for (unsigned i = 0; i < LEN; i++)
            if (stringtext[i] != stringcopy[i]) {
                left = LEN - i - 1;
                break;
            }
        sum = (uint16_t)(sum + left);
        /* REPNE SCASB leaves DI just past the byte found. */
        const unsigned char *found = memchr(stringupper, '{', LEN);
        unsigned di = found ? (unsigned)(found - stringupper) + 1 : LEN;
        sum = (uint16_t)(sum + 0x2000 + di);
        for (unsigned r = 0; r < LEN; r += 16)
            memcpy(stringcopy + r, stringupper + r, 16);
        sum = (uint16_t)(sum + (stringcopy[100] | stringcopy[101] << 8));
        sum = (uint16_t)(sum << 1 | sum >> 15);
    }
    return sum;
}
