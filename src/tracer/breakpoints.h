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

// The depth is counted in full, not in 8 bits: a program that recurses 300
// deep is traced to its end, and the depth that means "no depth stop" is
// one that no program reaches.  A stack holds at most 32768 return
// addresses, so a balanced program never nests deeper than the tables; their
// entries are taken modulo their size, and a recursion without end wraps
// them (its returns then fail the check, as its stack did).
constexpr int DEPTHS = 32768;
constexpr int NODEPTH = INT32_MIN;

inline int depthslot(int d) { return d & (DEPTHS - 1); }

struct Breakpoints {
    Breakpoint bparr[NBP];
    int prdepth;                    // calls in progress (below 0 after a return too many)
    int stckprdepth[DEPTHS];        // source line of the call that opened each depth
    int prstckpos[DEPTHS];          // stack offset of that call's return address (signed)
    int bprdepth;                   // stop at this depth; NODEPTH: no depth stop wanted
};

extern Breakpoints bps;

void zetbp(int address);
void clearbp(int address);
void nulbp(int line);
void cnulbp();
void breakpt();
void procdepth(int n, uint16_t ip, uint16_t sp);
void checkret();
