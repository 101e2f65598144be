// String instructions and the repeat prefixes.
#pragma once

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "cond.h"
#include "hooks.h"
#include "store.h"

inline bool isstring(int opcode)
{
    return (opcode >= 0xA4 && opcode <= 0xA7) || (opcode >= 0xAA && opcode <= 0xAF);
}

// How many elements of width w from offset o on, moving by step, stay in
// their segment before the offset wraps.
HOT uint32_t unwrapped(uint16_t o, int step, int w)
{
    return (step > 0 ? 0xFFFFu - o : o) / unsigned(w) + 1;
}

// The string instruction `opcode` run CX times (`repeated`), or until a
// comparison's ZF is `stopat`; once without the prefix.  Source DS:SI,
// destination ES:DI; SI and DI move by the width, backwards when the
// direction flag is set.  SI, DI and CX are held in the host's registers
// during the loop (the string's stores go to memory, never to r), and a
// comparison's record is stored once, for the last step: it is the one that
// stands after the instruction.
//
// The elements are taken in stretches in which neither offset wraps at
// the end of its segment, so that their bytes follow each other.  A
// repeated move or store whose bytes lie below 1 MB, and whose source and
// destination do not overlap, is copied or filled in one piece: the same
// bytes as one element after the other.  Otherwise each element's address
// wraps at 1 MB on its own.
template <int opcode> HOT void strings(bool repeated, uint8_t stopat)
{
    constexpr bool compares = opcode == 0xA6 || opcode == 0xA7 || opcode == 0xAE || opcode == 0xAF;
    constexpr bool source = opcode != 0xAA && opcode != 0xAB && opcode != 0xAE && opcode != 0xAF;
    constexpr bool destination = opcode != 0xAC && opcode != 0xAD;
    constexpr bool stores = opcode == 0xA4 || opcode == 0xA5 || opcode == 0xAA || opcode == 0xAB;
    constexpr int width = (opcode & 1) + 1;
    using T = std::conditional_t<width == 2, uint16_t, uint8_t>;
    const int step = cpu.dirf ? -width : width;
    const uint32_t sbase = uint32_t(cpu.ds) * 16, dbase = uint32_t(cpu.es) * 16;
    const uint8_t al = cpu.r[AL];
    const uint16_t ax = reg(AX);
    uint16_t si = reg(SI), di = reg(DI), cx = repeated ? reg(CX) : 1;
    T a = 0, b = 0;
    bool compared = false, stopped = false;
    while (cx != 0 && !stopped) {
        uint32_t n = cx;
        if (source)
            n = std::min(n, unwrapped(si, step, width));
        if (destination)
            n = std::min(n, unwrapped(di, step, width));
        uint32_t s = sbase + si, d = dbase + di, k = 0;
        uint32_t span = n * width;
        uint32_t slo = step > 0 ? s : s - (span - width), dlo = step > 0 ? d : d - (span - width);
        bool whole = repeated && stores && dlo + span <= MEMSIZE &&
                     (!source || (slo + span <= MEMSIZE && (slo + span <= dlo || dlo + span <= slo)));
        if (whole) {
            if constexpr (opcode == 0xA4 || opcode == 0xA5) {
                memcpy(cpu.m + dlo, cpu.m + slo, span);
            } else if constexpr (opcode == 0xAA) {
                memset(cpu.m + dlo, al, span);
            } else if constexpr (opcode == 0xAB) {
                for (uint32_t j = 0; j < span; j += 2)
                    putword(cpu.m + dlo + j, ax);
            }
            if (dlo < TAIL)
                mirror();
            k = n;
        }
        while (k < n) {
            uint8_t *src = cpu.m + (s & (MEMSIZE - 1)), *dst = cpu.m + (d & (MEMSIZE - 1));
            switch (opcode) {
            case 0xA4: mstoreb(dst, *src); break;
            case 0xA5: xstore(dst, src); break;
            case 0xA6: a = *src; b = *dst; break;
            case 0xA7: a = word(src); b = word(dst); break;
            case 0xAA: mstoreb(dst, al); break;
            case 0xAB: mstorew(dst, ax); break;
            case 0xAC: cpu.r[AL] = *src; break;
            case 0xAD: setreg(AX, word(src)); break;
            case 0xAE: a = al; b = *dst; break;
            case 0xAF: a = ax; b = word(dst); break;
            }
            s += step;
            d += step;
            k++;
            if (compares) {
                compared = true;
                if ((a == b) == stopat && repeated) {
                    stopped = true;
                    break;
                }
            }
        }
        if (source)
            si = uint16_t(si + int(k) * step);
        if (destination)
            di = uint16_t(di + int(k) * step);
        cx = uint16_t(cx - k);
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
    int opcode = fetchb();
    if (!isstring(opcode)) {
        callout(panic, "REP followed by nonstring operator.");
        return;
    }
    if (cpu.ccvalid == 0) [[unlikely]]
        cc();
    forstring<Repeated>(opcode, uint8_t(prefix == 0xF3 ? 0 : 1));
}
