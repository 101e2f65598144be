// Stores through the r/m reference, the stack, and the segment loads.
#pragma once

#include "adr.h"
#include "cpu.h"
#include "tier.h"

// A word result to the r/m operand: low byte at eapc, high byte after it.
HOT void wstore(const Operands &o, uint16_t value)
{
    putword(o.eapc, value);
    noted(o.eapc);
}

// A byte result to the r/m operand.
HOT void bstore(const Operands &o, uint8_t value)
{
    *o.eapc = value;
    noted(o.eapc);
}

// A word copied from source to eapc (the string move).
HOT void xstore(uint8_t *eapc, const uint8_t *source)
{
    eapc[0] = source[0];
    eapc[1] = source[1];
    noted(eapc);
}

HOT void push(uint16_t value)
{
    uint16_t sp = uint16_t(reg(SP) - 2);
    setreg(SP, sp);
    uint8_t *p = at(cpu.ss, sp);
    putword(p, value);
    noted(p);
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

HOT uint8_t fetchb() { return cpu.m[PCX++]; }
HOT uint16_t fetchw()
{
    uint16_t v = word(cpu.m + PCX);
    PCX += 2;
    return v;
}
