// String instructions and the repeat prefixes.
#pragma once

#include <type_traits>

#include "cond.h"
#include "hooks.h"
#include "store.h"

inline bool isstring(int opcode)
{
    return (opcode >= 0xA4 && opcode <= 0xA7) || (opcode >= 0xAA && opcode <= 0xAF);
}

// The string instruction `opcode` run `count` times, or until a comparison's
// ZF is `stopat`; 0 for a single run without the prefix.  Source DS:SI,
// destination ES:DI; SI and DI move by the width, backwards when the
// direction flag is set.  SI, DI and CX are held in the host's registers
// during the loop (the string's stores go to memory, never to r), and a
// comparison's record is stored once, for the last step: it is the one that
// stands after the instruction.
template <int opcode> HOT void strings(bool repeated, uint8_t stopat)
{
    constexpr bool compares = opcode == 0xA6 || opcode == 0xA7 || opcode == 0xAE || opcode == 0xAF;
    constexpr int width = (opcode & 1) + 1;
    using T = std::conditional_t<width == 2, uint16_t, uint8_t>;
    uint16_t step = uint16_t(cpu.dirf ? -width : width);
    uint16_t si = reg(SI), di = reg(DI), cx = repeated ? reg(CX) : 1;
    T a = 0, b = 0;
    bool compared = false;
    while (cx != 0) {
        uint8_t *src = at(cpu.ds, si), *dst = at(cpu.es, di);
        switch (opcode) {
        case 0xA4: *dst = *src; noted(dst); break;
        case 0xA5: xstore(dst, src); break;
        case 0xA6: a = *src; b = *dst; break;
        case 0xA7: a = word(src); b = word(dst); break;
        case 0xAA: *dst = cpu.r[AL]; noted(dst); break;
        case 0xAB: putword(dst, reg(AX)); noted(dst); break;
        case 0xAC: cpu.r[AL] = *src; break;
        case 0xAD: setreg(AX, word(src)); break;
        case 0xAE: a = cpu.r[AL]; b = *dst; break;
        case 0xAF: a = reg(AX); b = word(dst); break;
        }
        if (opcode != 0xAA && opcode != 0xAB && opcode != 0xAE && opcode != 0xAF)
            si = uint16_t(si + step);
        if (opcode != 0xAC && opcode != 0xAD)
            di = uint16_t(di + step);
        cx--;
        if (compares) {
            compared = true;
            if ((a == b) == stopat && repeated)
                break;
        }
    }
    setreg(SI, si);
    setreg(DI, di);
    if (repeated)
        setreg(CX, cx);
    if (compares && compared)
        sub<T>(a, b);
}

// Runs F<opcode>::run for the string opcode `opcode`.
template <template <int> class F, typename... A> inline void forstring(int opcode, A... a)
{
    switch (opcode) {
    case 0xA4: F<0xA4>::run(a...); break;
    case 0xA5: F<0xA5>::run(a...); break;
    case 0xA6: F<0xA6>::run(a...); break;
    case 0xA7: F<0xA7>::run(a...); break;
    case 0xAA: F<0xAA>::run(a...); break;
    case 0xAB: F<0xAB>::run(a...); break;
    case 0xAC: F<0xAC>::run(a...); break;
    case 0xAD: F<0xAD>::run(a...); break;
    case 0xAE: F<0xAE>::run(a...); break;
    default: F<0xAF>::run(a...); break;
    }
}

template <int opcode> struct Repeated {
    static void run(uint8_t stopat) { strings<opcode>(true, stopat); }
};

// A4-A7, AA-AF without a prefix: one step.
template <int opcode> HOT void stringonce() { strings<opcode>(false, 0); }

// F2, F3: the string instruction that follows runs CX times; the comparing
// ones stop early when ZF turns 0 (F3) or 1 (F2).  Like every reader of the
// flags, the loop evaluates the start record if no flag-setting instruction
// came before (a MUL after it keeps ZF and SF of that record); a waiting
// record stays waiting, since each comparison sets the flags itself: with
// CX = 0 they stay exactly as they were.
HOT void repeat(int prefix)
{
    int opcode = cpu.m[PCX++];
    if (!isstring(opcode)) {
        callout(panic, "REP followed by nonstring operator.");
        return;
    }
    if (cpu.ccvalid == 0) [[unlikely]]
        cc();
    forstring<Repeated>(opcode, uint8_t(prefix == 0xF3 ? 0 : 1));
}
