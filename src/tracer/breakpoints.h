// Breakpoints planted in the code as the trap byte, and the stack of calls
// in progress.
#pragma once

#include <cstdint>

constexpr int NBP = 32;             // entry 0 is the temporary breakpoint
constexpr uint8_t TRAP = 0xF0;

struct Breakpoint {
    int16_t address;                // code offset; the temporary entry holds -1 when none is planted
    uint8_t saved;                  // the code byte the trap replaced
    bool used;                      // permanent entries: set (an address of 0 is a breakpoint too)
};

// The depth counter is 8 bits wide and its tables have an entry for each of
// its values, so no depth of nesting can run past them.
constexpr int DEPTHS = 256;

struct Breakpoints {
    Breakpoint bparr[NBP];
    uint8_t prdepth;                // calls in progress
    int stckprdepth[DEPTHS];        // source line of the call that opened each depth
    int prstckpos[DEPTHS];          // stack offset of that call's return address (signed)
    uint8_t bprdepth;               // stop at this depth; 0xFF: no depth stop wanted
};

extern Breakpoints bps;

void zetbp(int address);
void clearbp(int address);
void nulbp(int line);
void cnulbp();
void breakpt();
void procdepth(int n);
void checkret();
