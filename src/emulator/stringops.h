// String instructions and the repeat prefixes.
#pragma once

#include "cond.h"
#include "hooks.h"
#include "store.h"

inline bool isstring(int opcode)
{
    return (opcode >= 0xA4 && opcode <= 0xA7) || (opcode >= 0xAA && opcode <= 0xAF);
}

// One step of string instruction `opcode`.  Source DS:SI, destination ES:DI;
// SI and DI move by the width, backwards when the direction flag is set.
// Returns whether a comparison's difference is 0 (ZF).
template <int opcode> inline bool repstep()
{
    bool zero = false;
    uint16_t si = reg(SI), di = reg(DI);
    constexpr int width = (opcode & 1) + 1;
    uint16_t step = uint16_t(cpu.dirf ? -width : width);
    uint8_t *src = at(cpu.ds, si), *dst = at(cpu.es, di);
    switch (opcode) {
    case 0xA4: *dst = *src; break;
    case 0xA5: xstore(dst, src); break;
    case 0xA6: zero = sub<uint8_t>(*src, *dst) == 0; break;
    case 0xA7: zero = sub<uint16_t>(word(src), word(dst)) == 0; break;
    case 0xAA: *dst = cpu.r[AL]; break;
    case 0xAB: putword(dst, reg(AX)); break;
    case 0xAC: cpu.r[AL] = *src; break;
    case 0xAD: setreg(AX, word(src)); break;
    case 0xAE: zero = sub<uint8_t>(cpu.r[AL], *dst) == 0; break;
    case 0xAF: zero = sub<uint16_t>(reg(AX), word(dst)) == 0; break;
    }
    if (opcode != 0xAA && opcode != 0xAB && opcode != 0xAE && opcode != 0xAF)
        setreg(SI, uint16_t(si + step));
    if (opcode != 0xAC && opcode != 0xAD)
        setreg(DI, uint16_t(di + step));
    return zero;
}

// The string instruction run CX times; the comparing ones stop early when
// ZF is `stopat` after a step.
template <int opcode> inline void repeatloop(uint8_t stopat)
{
    constexpr bool compares = opcode == 0xA6 || opcode == 0xA7 || opcode == 0xAE || opcode == 0xAF;
    for (uint16_t cx = reg(CX); cx != 0;) {
        bool zero = repstep<opcode>();
        setreg(CX, --cx);
        if (compares && zero == stopat)
            break;
    }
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

template <int opcode> struct Once {
    static void run() { repstep<opcode>(); }
};
template <int opcode> struct Repeated {
    static void run(uint8_t stopat) { repeatloop<opcode>(stopat); }
};

// One step of string instruction `opcode` (A4-A7, AA-AF).
inline void rep(int opcode) { forstring<Once>(opcode); }

// F2, F3: the string instruction that follows runs CX times; the comparing
// ones stop early when ZF turns 0 (F3) or 1 (F2).  Each comparison sets the
// flags itself, so none are evaluated before the loop: with CX = 0 they stay
// exactly as they were.
HOT void repeat(int prefix)
{
    int opcode = cpu.m[cpu.pcx++];
    if (!isstring(opcode)) {
        panic("REP followed by nonstring operator.");
        return;
    }
    forstring<Repeated>(opcode, uint8_t(prefix == 0xF3 ? 0 : 1));
}
