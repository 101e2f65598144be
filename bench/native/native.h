/* The benchmark programs' algorithms in C, with the same sizes and counts
 * as the 8088 programs; each returns what the program leaves in AX. */
#ifndef NATIVE_H
#define NATIVE_H

#ifdef __cplusplus
extern "C" {
#endif

unsigned native_sieve(void);
unsigned native_bubble(void);
unsigned native_fib(void);
unsigned native_strings(void);
unsigned native_muldiv(void);

#ifdef __cplusplus
}
#endif

#endif
