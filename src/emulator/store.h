// Stores through the r/m reference, the stack, and the segment loads.
#pragma once

#include <cstdint>

#include "adr.h"
#include "cpu.h"

// A store reached the start of the image or, a word at its last byte, the
// tail: the two are made alike again.
[[gnu::noinline, gnu::cold]] inline void tailstored(uintptr_t o)
{
    if (o == MEMSIZE - 1)
        cpu.m[0] = cpu.m[MEMSIZE];
    mirror();
}

// After every store of an instruction at p, in m or in r (whose bytes lie
// after the image, so that they never count as its start).
HOT void stored(const uint8_t *p)
{
    uintptr_t o = uintptr_t(p) - uintptr_t(cpu.m);
    if (o < TAIL || o == MEMSIZE - 1) [[unlikely]]
        tailstored(o);
}

// A word result to the r/m operand: low byte at eapc, high byte after it.
HOT void wstore(const Operands &o, uint16_t value)
{
    putword(o.eapc, value);
    stored(o.eapc);
}

// A byte result to the r/m operand.
HOT void bstore(const Operands &o, uint8_t value)
{
    *o.eapc = value;
    stored(o.eapc);
}

// A word copied from source to eapc (the string move).
HOT void xstore(uint8_t *eapc, const uint8_t *source)
{
    eapc[0] = source[0];
    eapc[1] = source[1];
    stored(eapc);
}

// A byte or word stored in memory at p.
HOT void mstoreb(uint8_t *p, uint8_t value)
{
    *p = value;
    stored(p);
}
HOT void mstorew(uint8_t *p, uint16_t value)
{
    putword(p, value);
    stored(p);
}

HOT void push(uint16_t value)
{
    uint16_t sp = uint16_t(reg(SP) - 2);
    setreg(SP, sp);
    mstorew(at(cpu.ss, sp), value);
}

HOT uint16_t pop()
{
    uint16_t sp = reg(SP);
    setreg(SP, uint16_t(sp + 2));
    return word(at(cpu.ss, sp));
}

// An instruction that loads DS or SS keeps the loaded value also when a
// segment-override prefix is in force: the value to restore after the
// instruction becomes the loaded one too, as on the 8088.
HOT void setds(uint16_t v) { cpu.ds = cpu.dsx = v; }
HOT void setss(uint16_t v) { cpu.ss = cpu.ssx = v; }

// The program's own DS and SS, for an instruction that reads them as values
// (MOV r/m,DS; PUSH SS): while an override is in force the registers hold the
// override segment and the program's values are the saved ones.
inline uint16_t ownds() { return cpu.ovr ? cpu.dsx : cpu.ds; }
inline uint16_t ownss() { return cpu.ovr ? cpu.ssx : cpu.ss; }

// The instruction stream: the bytes at pcx, which then moves past them.
HOT uint8_t fetchb() { return cpu.m[cpu.pcx++]; }
HOT uint16_t fetchw()
{
    uint16_t v = word(cpu.m + cpu.pcx);
    cpu.pcx += 2;
    return v;
}
