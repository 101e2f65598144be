// Translated blocks: the runs of the simulator and the tracer execute
// instructions from a decoded form of them instead of decoding every
// instruction anew (tier.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cpu.h"

// A decoded instruction: the label of its operation in the block runner and
// everything its bytes fix.  Register operands are byte offsets in cpu.r; a
// memory operand is d plus the base and index registers its form has.
struct Op {
    const void *h;
    uint32_t pc;                // position of the next instruction
    uint32_t target;            // a relative transfer's destination
    uint32_t bstart;            // the block's bytes, for a store into them
    uint16_t d;                 // displacement; a branch's distance
    uint16_t imm;               // immediate
    uint16_t rest;              // instructions of the block after this op
    uint8_t len;                // length of the instruction
    uint8_t blen;
    uint8_t base, index;        // memory: base and index; register form: r/m in base
    uint8_t reg;                // the reg operand
    uint8_t spare;
};
static_assert(sizeof(Op) == 32);

// A run of decoded instructions that starts at `start` and ends with a
// transfer of control or before an instruction that is not translated.  It
// keeps the bytes it was made from and is used only while memory still
// holds them, so that a program that writes into its own code, or a host
// that plants a breakpoint, gets the new instructions.
struct Block {
    uint32_t start;
    uint16_t len;               // its bytes: at most MAXBYTES
    uint16_t count;             // instructions
    uint32_t last;              // position of its last instruction
    uint32_t cs16;              // the code segment its branch targets lie in
    uint64_t epoch;             // tier.epoch when its bytes were last compared
    uint64_t bytes[5];
    static constexpr uint32_t MAXBYTES = 40, MAXOPS = 16;
    Op *ops() { return reinterpret_cast<Op *>(this + 1); }
};

struct Tier {
    // For each position: 0 (nothing decoded yet), NONE (the
    // instruction there is left to the interpreter), or the offset in the
    // arena of the block that starts there.
    static constexpr uint32_t NONE = ~0u;
    // Transfers within a code segment that starts just below 1 MB reach
    // beyond it: those positions have entries too, always 0.
    uint32_t index[MEMSIZE + 0x10000];
    // The blocks; when it is full every block is forgotten.  (Pages of
    // these two that a program never reaches are never backed.)
    static constexpr uint32_t ARENASIZE = 4u << 20;
    alignas(64) uint8_t arena[ARENASIZE];
    uint32_t used = 8;                  // offset 0 means "nothing decoded"
    std::vector<uint32_t> marked;       // positions with an index entry
    // For each 16-byte granule of the image, its tail beyond 1 MB and the
    // register file after it (m + k for every k a store can reach): whether
    // a store of a byte or a word there may reach decoded bytes.  Every
    // store to such a granule, and every call out of the emulator (the
    // host may write anywhere), and every change of the code segment,
    // starts a new epoch: a block entered in a later epoch than the one it
    // was last compared in compares its bytes (and its code segment) again.
    uint8_t codemap[(offsetof(Cpu, r) + sizeof(Cpu::r)) / 16 + 1];
    uint64_t epoch;
    uint64_t remade;                    // blocks decoded again after a change
    bool off;                           // given up on: the program rewrites its code
    bool tracing;                       // the blocks are the tracer's: counted down, calls followed
};

extern Tier tier;

// Runs translated blocks from pcx on while the pass is a fast one (for the
// tracer's run: while the count-down has room for the whole block); returns
// with pcx at an instruction the interpreter must execute (or at fastend
// and beyond).
void tierrun(bool tracing);

// Forgets every block (the arena is reused).
void tierclear();

// Memory may have changed under the blocks.
inline void tierwritten() { tier.epoch++; }

// A byte or a word is stored at p (in the image or in the register file).
[[gnu::always_inline]] inline void noted(const uint8_t *p)
{
    if (tier.codemap[size_t(p - cpu.m) >> 4]) [[unlikely]]
        tierwritten();
}

// The interpreter executes the instruction whose opcode it has fetched.
void interpone(int opcode);
