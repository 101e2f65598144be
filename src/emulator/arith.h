// Arithmetic and logic instructions.
#pragma once

#include "adr.h"
#include "cond.h"
#include "hooks.h"
#include "store.h"

// The eight operations of the six-form families and of the immediate group,
// numbered as the reg field of the group numbers them.
enum Alu : unsigned { OPADD, OPOR, OPADC, OPSBB, OPAND, OPSUB, OPXOR, OPCMP };

// a op b for operation `o`; CMP gives the difference for the flags only.
template <typename T> HOT T alu(unsigned o, T a, T b)
{
    switch (o) {
    case OPADD: return add<T>(a, b);
    case OPOR: return logic<T>(T(a | b));
    case OPADC: carrynow(); return adc<T>(a, b, cpu.cf);
    case OPSBB: carrynow(); return sbb<T>(a, b, cpu.cf);
    case OPAND: return logic<T>(T(a & b));
    case OPSUB: return sub<T>(a, b);
    case OPXOR: return logic<T>(T(a ^ b));
    default: return sub<T>(a, b);
    }
}

// The six forms of family `o`; `form` is the opcode's low three bits.
template <unsigned o, unsigned form> HOT void family()
{
    constexpr bool store = o != OPCMP;
    switch (form) {
    case 0: {
        Operands a = by();
        uint8_t v = alu<uint8_t>(o, uint8_t(a.EOP), uint8_t(a.ROP));
        if (store) bstore(a, v);
        break;
    }
    case 1: {
        Operands a = wd();
        uint16_t v = alu<uint16_t>(o, a.EOP, a.ROP);
        if (store) wstore(a, v);
        break;
    }
    case 2: {
        Operands a = by();
        uint8_t v = alu<uint8_t>(o, uint8_t(a.ROP), uint8_t(a.EOP));
        if (store) *a.rap = v;
        break;
    }
    case 3: {
        Operands a = wd();
        uint16_t v = alu<uint16_t>(o, a.ROP, a.EOP);
        if (store) putword(a.rap, v);
        break;
    }
    case 4: {
        uint8_t v = alu<uint8_t>(o, cpu.r[AL], fetchb());
        if (store) cpu.r[AL] = v;
        break;
    }
    default: {
        uint16_t v = alu<uint16_t>(o, reg(AX), fetchw());
        if (store) setreg(AX, v);
        break;
    }
    }
}

// 80-83: the immediate group; the r/m operand is destination and first.
// Each operation is its own instance, so the flag rules inline.
template <int opcode, unsigned o> HOT void immop()
{
    if constexpr (opcode == 0x80 || opcode == 0x82) {
        Operands a = by();
        if (opcode == 0x82 && (o == OPOR || o == OPAND || o == OPXOR)) {
            callout(spare, opcode);
            return;
        }
        uint8_t v = alu<uint8_t>(o, uint8_t(a.EOP), fetchb());
        if (o != OPCMP) bstore(a, v);
    } else {
        Operands a = wd();
        uint16_t imm = opcode == 0x81 ? fetchw() : uint16_t(int8_t(fetchb()));
        uint16_t v = alu<uint16_t>(o, a.EOP, imm);
        if (o != OPCMP) wstore(a, v);
    }
}

template <int opcode> HOT void immgroup()
{
    switch (regfield()) {
    case OPADD: immop<opcode, OPADD>(); break;
    case OPOR: immop<opcode, OPOR>(); break;
    case OPADC: immop<opcode, OPADC>(); break;
    case OPSBB: immop<opcode, OPSBB>(); break;
    case OPAND: immop<opcode, OPAND>(); break;
    case OPSUB: immop<opcode, OPSUB>(); break;
    case OPXOR: immop<opcode, OPXOR>(); break;
    default: immop<opcode, OPCMP>(); break;
    }
}

inline void testrm8() { Operands a = by(); logic<uint8_t>(uint8_t(a.EOP & a.ROP)); }     // 84
inline void testrm16() { Operands a = wd(); logic<uint16_t>(uint16_t(a.EOP & a.ROP)); }  // 85
inline void testal() { logic<uint8_t>(uint8_t(cpu.r[AL] & fetchb())); }         // A8
inline void testax() { logic<uint16_t>(uint16_t(reg(AX) & fetchw())); }         // A9

// 40-4F: CF is kept, so it is made current first.
inline void increg(unsigned k) { carrynow(); setreg(k, inc<uint16_t>(reg(k))); }
inline void decreg(unsigned k) { carrynow(); setreg(k, dec<uint16_t>(reg(k))); }

// F6 and F7 /0, /2, /3: TEST with an immediate, NOT and NEG.
template <typename T> inline void testimm(const Operands &a)
{
    if constexpr (sizeof(T) == 1)
        logic<uint8_t>(uint8_t(a.EOP & fetchb()));
    else
        logic<uint16_t>(uint16_t(a.EOP & fetchw()));
}

template <typename T> HOT void storerm(const Operands &a, T v)
{
    if constexpr (sizeof(T) == 1)
        bstore(a, v);
    else
        wstore(a, v);
}

template <typename T> inline void notrm(const Operands &a) { storerm<T>(a, T(~a.EOP)); }
template <typename T> inline void negrm(const Operands &a) { storerm<T>(a, sub<T>(0, T(a.EOP))); }

// FE and FF /0, /1.
template <typename T> inline void incrm(const Operands &a) { carrynow(); storerm<T>(a, inc<T>(T(a.EOP))); }
template <typename T> inline void decrm(const Operands &a) { carrynow(); storerm<T>(a, dec<T>(T(a.EOP))); }
