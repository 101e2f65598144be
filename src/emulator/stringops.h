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
inline void rep(int opcode)
{
    uint16_t si = reg(SI), di = reg(DI);
    int width = (opcode & 1) + 1;
    uint16_t step = uint16_t(cpu.dirf ? -width : width);
    uint8_t *src = at(cpu.ds, si), *dst = at(cpu.es, di);
    switch (opcode) {
    case 0xA4: *dst = *src; break;
    case 0xA5: cpu.eapc = dst; xstore(src); break;
    case 0xA6: sub<uint8_t>(*src, *dst); break;
    case 0xA7: sub<uint16_t>(word(src), word(dst)); break;
    case 0xAA: *dst = cpu.r[AL]; break;
    case 0xAB: cpu.eapc = dst; wstore(reg(AX)); break;
    case 0xAC: cpu.r[AL] = *src; break;
    case 0xAD: setreg(AX, word(src)); break;
    case 0xAE: sub<uint8_t>(cpu.r[AL], *dst); break;
    case 0xAF: sub<uint16_t>(reg(AX), word(dst)); break;
    }
    if (opcode != 0xAA && opcode != 0xAB && opcode != 0xAE && opcode != 0xAF)
        setreg(SI, uint16_t(si + step));
    if (opcode != 0xAC && opcode != 0xAD)
        setreg(DI, uint16_t(di + step));
}

// F2, F3: the string instruction that follows runs CX times; the comparing
// ones stop early when ZF turns 0 (F3) or 1 (F2).
inline void repeat(int prefix)
{
    int opcode = cpu.m[cpu.pcx++];
    if (!isstring(opcode)) {
        panic("REP followed by nonstring operator.");
        return;
    }
    bool compares = opcode == 0xA6 || opcode == 0xA7 || opcode == 0xAE || opcode == 0xAF;
    uint8_t stopat = prefix == 0xF3 ? 0 : 1;
    if (compares)
        flagsnow();
    for (uint16_t cx = reg(CX); cx != 0;) {
        rep(opcode);
        setreg(CX, --cx);
        if (compares && cpu.zerof == stopat)
            break;
    }
}
