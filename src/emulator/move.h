// Data movement, stack and flag-transfer instructions.
#pragma once

#include "adr.h"
#include "cond.h"
#include "hooks.h"
#include "store.h"

inline void movrmr8() { Operands a = by(); bstore(a, uint8_t(a.ROP)); }       // 88
inline void movrmr16() { Operands a = wd(); wstore(a, a.ROP); }             // 89
inline void movrrm8() { Operands a = by(); *a.rap = uint8_t(a.EOP); }        // 8A
inline void movrrm16() { Operands a = wd(); putword(a.rap, a.EOP); }         // 8B

// 8C: MOV r/m16,segment register.
inline void movrmseg(int opcode)
{
    unsigned sr = regfield();
    Operands a = wd();
    switch (sr) {
    case 0: wstore(a, cpu.es); break;
    case 1: wstore(a, cpu.cs); break;
    case 2: wstore(a, ownss()); break;
    case 3: wstore(a, ownds()); break;
    default: callout(spare, opcode);
    }
}

// 8E: MOV segment register,r/m16.  Loading CS leaves the fetch position,
// which may then lie below the new segment's start (out of its range): the
// next pass's code-range check reports it.
inline void movsegrm(int opcode)
{
    unsigned sr = regfield();
    Operands a = wd();
    switch (sr) {
    case 0: cpu.es = a.EOP; break;
    case 1: loadcs(a.EOP); break;
    case 2: setss(a.EOP); break;
    case 3: setds(a.EOP); break;
    default: callout(spare, opcode);
    }
}

// A0-A3: AL or AX from and to a direct address in DS.
inline void movaldir() { cpu.r[AL] = *at(cpu.ds, fetchw()); }
inline void movaxdir() { setreg(AX, word(at(cpu.ds, fetchw()))); }
inline void movdiral() { mstoreb(at(cpu.ds, fetchw()), cpu.r[AL]); }
inline void movdirax() { mstorew(at(cpu.ds, fetchw()), reg(AX)); }

inline void movrmimm8() { Operands a = by(); bstore(a, fetchb()); }  // C6
inline void movrmimm16()                                            // C7
{
    Operands a = wd();
    xstore(a.eapc, cpu.m + cpu.pcx);
    cpu.pcx += 2;
}

// 50-57: PUSH SP pushes the value SP had before the push.
inline void pushreg(unsigned k) { push(reg(k)); }
// 58-5F: POP SP leaves SP equal to the word popped.
inline void popreg(unsigned k) { uint16_t v = pop(); setreg(k, v); }

inline void poprm()                                                 // 8F
{
    Operands a = wd();
    wstore(a, pop());
}

inline void pushf()                                                 // 9C
{
    flagsnow();
    push(flagword());
}

inline void popf()                                                  // 9D
{
    setflagword(pop());
    cpu.ccvalid = 1;
}

inline void xchgrm8()                                               // 86
{
    Operands a = by();
    bstore(a, uint8_t(a.ROP));
    *a.rap = uint8_t(a.EOP);
}

inline void xchgrm16()                                              // 87
{
    Operands a = wd();
    wstore(a, a.ROP);
    putword(a.rap, a.EOP);
}

inline void xchgax(unsigned k)                                      // 91-97
{
    uint16_t v = reg(k);
    setreg(k, reg(AX));
    setreg(AX, v);
}

// 8D: with a register operand EA is the register index, and that is loaded.
inline void lea() { Operands a = wd(); putword(a.rap, a.EA); }

// The segment word of a far pointer: the word after the offset.  With a
// register operand (which the 8088 leaves undefined) it is the next word
// register of r, SP wrapping round to AX, so the read stays in the register
// file.
inline uint16_t farseg(const Operands &a)
{
    return a.memory ? word(a.eapc + 2) : reg((a.EA + 1) & 7);
}

inline void les()                                                   // C4
{
    Operands a = wd();
    uint16_t s = farseg(a);
    putword(a.rap, a.EOP);
    cpu.es = s;
}

inline void lds()                                                   // C5
{
    Operands a = wd();
    uint16_t s = farseg(a);
    putword(a.rap, a.EOP);
    setds(s);
}

inline void xlat() { cpu.r[AL] = *at(cpu.ds, uint16_t(reg(BX) + cpu.r[AL])); }   // D7
inline void cbw() { cpu.r[AH] = (cpu.r[AL] & 0x80) ? 0xFF : 0; }                 // 98
inline void cwd() { setreg(DX, (reg(AX) & 0x8000) ? 0xFFFF : 0); }               // 99

inline void lahf()                                                  // 9F
{
    flagsnow();
    cpu.r[AH] = uint8_t(cpu.signf << 7 | cpu.zerof << 6 | cpu.cf);
}

inline void sahf()                                                  // 9E
{
    flagsnow();
    uint8_t ah = cpu.r[AH];
    cpu.signf = ah >> 7 & 1;
    cpu.zerof = ah >> 6 & 1;
    cpu.cf = ah & 1;
}

inline void cmc() { flagsnow(); cpu.cf = 1 - cpu.cf; }
inline void clc() { flagsnow(); cpu.cf = 0; }
inline void stc() { flagsnow(); cpu.cf = 1; }

// Nothing raises interrupts and there are no ports: the interrupt check and
// the port hooks do nothing.
inline void checkint() {}
inline void inio(unsigned, int) {}
inline void outio(unsigned, unsigned, int) {}
