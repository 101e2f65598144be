// The emulated 8088: every variable of the machine that more than one module
// touches, in one record with one instance.
#pragma once

#include <cstddef>
#include <cstdint>

// Size of the 8088's physical address space.
constexpr uint32_t MEMSIZE = 0x100000;

// Physical addresses wrap at 1 MB, as the 8088's 20-bit address does: at()
// reduces every address it forms.  A word or an instruction that starts
// just below 1 MB goes on past the last byte, into a short tail of the
// image that holds a copy of its first TAIL bytes.  The stores of the
// instructions keep the two alike (stored, store.h), and so does every way
// back from the host, which may write memory anywhere (mirror).
constexpr uint32_t TAIL = 8;

// Register indices of the word registers in r (word k in bytes 2k, 2k+1).
enum Word : unsigned { AX, BX, CX, DX, SI, DI, BP, SP };
// Byte offsets of the byte registers in r.
enum Byte : unsigned { AL, AH, BL, BH, CL, CH, DL, DH };

struct Cpu {
    uint8_t m[MEMSIZE + TAIL];      // memory image, its tail mirroring its start

    uint8_t r[16];                  // AX BX CX DX SI DI BP SP, low byte first
    uint16_t cs, ds, ss, es;
    uint32_t cs16;                  // cs * 16
    uint32_t pcx;                   // index in m of the next instruction byte

    uint8_t cf, zerof, signf, intf, dirf, ovf;

    // Condition-code record.  `op` is the record's operator: the word itself
    // is a C++ keyword.
    int op;
    int ccvalid;                    // 0, 1, or 2 while a record waits (cond.h)
    uint16_t x, y, z;
    uint8_t xc, yc, zc;
    int32_t l;

    // The results of operand decoding (EA, EOP, ROP and the references
    // eapc, rapc, rapw) are returned by the decoders (Operands, adr.h),
    // since nothing reads them after the instruction; likewise the
    // handlers' scratch references xapc and stkp and the address xx are
    // their locals.
    int32_t l1, l2;                 // operands and results of word MUL and DIV

    // Run control.
    int mask;
    int traceflag;
    uint8_t stopvlag;
    int32_t instrcount;
    int32_t codelength;
    uint8_t dumpt;
    int nextint;
    uint16_t dsx, ssx;
    int32_t intstruct[8][3];        // interrupt records consulted by WAIT

    // 1 after a segment-override prefix: the instruction after it runs with
    // the substituted segments, then DS and SS are restored.  2 while the
    // prefix itself is executing.
    uint8_t ovr;

    // The end of the run: set when the process is to end with `status`.
    uint8_t finished;
    int status;

    // The image holds nothing but zeros: from a reset until a run or a
    // load may have written it.  A load needs not clear it then.
    bool blank;

    char errbuf[256];               // text of the message being reported
};

extern Cpu cpu;

// Clears the whole machine (memory, registers, flags, record, run control)
// to the start values of a run that has not loaded anything yet.
void cpureset();

// The small helpers of the instruction cycle are always inlined: the cycle
// is one large function and the compiler would otherwise call them.
#define HOT [[gnu::always_inline]] inline

HOT uint16_t word(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
HOT void putword(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

HOT uint16_t reg(unsigned k) { return word(cpu.r + 2 * k); }
HOT void setreg(unsigned k, uint16_t v) { putword(cpu.r + 2 * k, v); }

// Location of segment s, offset o: the physical address wraps at 1 MB.
HOT uint32_t physical(uint16_t s, uint16_t o) { return (uint32_t(s) * 16 + o) & (MEMSIZE - 1); }
HOT uint8_t *at(uint16_t s, uint16_t o) { return cpu.m + physical(s, o); }

// Copies the start of the image to its tail, after the host may have
// written either.
inline void mirror()
{
    for (uint32_t i = 0; i < TAIL; i++)
        cpu.m[MEMSIZE + i] = cpu.m[i];
}

// IP, derived from the fetch position.
HOT uint16_t ip() { return uint16_t(cpu.pcx - cpu.cs16); }

// Transfers control to s:o (gocs) or to o in the current code segment
// (goip).
HOT void loadcs(uint16_t s)
{
    cpu.cs = s;
    cpu.cs16 = uint32_t(s) * 16;
}
HOT void gocs(uint16_t s, uint16_t o)
{
    loadcs(s);
    cpu.pcx = cpu.cs16 + o;
}
HOT void goip(uint16_t o) { cpu.pcx = cpu.cs16 + o; }

// The flag word: the six flags at their 8088 positions, 0 elsewhere.
uint16_t flagword();
void setflagword(uint16_t w);
