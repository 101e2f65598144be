// Stores through the r/m reference, the stack, and the segment loads.
#pragma once

#include "cpu.h"

// Low byte at eapc, then eapc advances and takes the high byte.
HOT void wstore(uint16_t value)
{
    *cpu.eapc = uint8_t(value);
    cpu.eapc++;
    *cpu.eapc = uint8_t(value >> 8);
}

HOT void xstore(const uint8_t *source)
{
    cpu.eapc[0] = source[0];
    cpu.eapc[1] = source[1];
}

HOT void push(uint16_t value)
{
    uint16_t sp = uint16_t(reg(SP) - 2);
    setreg(SP, sp);
    cpu.xx = uint32_t(cpu.ss) * 16 + sp;
    cpu.stkp = cpu.m + cpu.xx;
    putword(cpu.stkp, value);
}

HOT uint16_t pop()
{
    uint16_t sp = reg(SP);
    cpu.xx = uint32_t(cpu.ss) * 16 + sp;
    cpu.stkp = cpu.m + cpu.xx;
    setreg(SP, uint16_t(sp + 2));
    return word(cpu.stkp);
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

HOT uint8_t fetchb() { return cpu.m[cpu.pcx++]; }
HOT uint16_t fetchw()
{
    uint16_t v = word(cpu.m + cpu.pcx);
    cpu.pcx += 2;
    return v;
}
