// Control transfer and software interrupts.
#pragma once

#include "adr.h"
#include "cond.h"
#include "hooks.h"
#include "move.h"
#include "store.h"

// The tracer follows every call, interrupt and return: it reads only the
// registers then, so a waiting record stays waiting (the hook makes the
// flags current itself before it reports).
HOT void depth(int how)
{
    if (cpu.traceflag)
        callout(hooks.procdepth, how, ip(), reg(SP));
}

// A relative transfer by a displacement from the next instruction.
HOT void jumpby(uint16_t d) { goip(uint16_t(ip() + d)); }

HOT void jshort(bool taken)
{
    int8_t d = int8_t(fetchb());
    if (taken)
        jumpby(uint16_t(d));
}

// 70-7F (without 7A, 7B): the condition of each jump, one instance per
// opcode so that the opcode map's dispatch is the only selection.
template <int opcode> HOT bool holds(Flags f)
{
    switch (opcode) {
    case 0x70: return f.of;
    case 0x71: return !f.of;
    case 0x72: return f.cf;
    case 0x73: return !f.cf;
    case 0x74: return f.zf;
    case 0x75: return !f.zf;
    case 0x76: return f.cf | f.zf;
    case 0x77: return !(f.cf | f.zf);
    case 0x78: return f.sf;
    case 0x79: return !f.sf;
    case 0x7C: return f.sf != f.of;
    case 0x7D: return f.sf == f.of;
    case 0x7E: return f.zf || f.sf != f.of;
    default: return !f.zf && f.sf == f.of;
    }
}

// A jump right after a compare, a subtraction, INC, DEC or a logical
// operation decides from the waiting record, which it leaves waiting: only
// what the condition needs is worked out.
template <int opcode> HOT bool condition()
{
    if (cpu.ccvalid == CCPENDING) {
        if (cpu.op == SUBW)                 // the usual one first, without a table
            return holds<opcode>(rulesub<uint16_t>(cpu.x, cpu.y, 0));
        switch (cpu.op) {
        case SUBB: return holds<opcode>(rulesub<uint8_t>(cpu.xc, cpu.yc, 0));
        case INCW: return holds<opcode>(ruleinc<uint16_t>(cpu.x));
        case DECW: return holds<opcode>(ruledec<uint16_t>(cpu.x));
        case LOGW: return holds<opcode>(rulelogic<uint16_t>(cpu.x));
        case LOGB: return holds<opcode>(rulelogic<uint8_t>(cpu.xc));
        default: break;
        }
    }
    flagsnow();
    return holds<opcode>({cpu.cf, cpu.zerof, cpu.signf, cpu.ovf});
}

template <int opcode> HOT void jcc() { jshort(condition<opcode>()); }

// E0-E3.
template <int opcode> HOT void loop()
{
    if constexpr (opcode == 0xE3) {
        jshort(reg(CX) == 0);
        return;
    }
    uint16_t cx = uint16_t(reg(CX) - 1);
    setreg(CX, cx);
    bool taken = cx != 0;
    if constexpr (opcode != 0xE2) {
        flagsnow();
        taken = taken && cpu.zerof == (opcode == 0xE1);
    }
    jshort(taken);
}

HOT void jmpnear() { uint16_t d = fetchw(); jumpby(d); }                    // E9
inline void jmpfar() { uint16_t o = fetchw(); gocs(fetchw(), o); }          // EA

HOT void callnear()                                                         // E8
{
    depth(1);
    uint16_t d = fetchw();
    push(ip());
    jumpby(d);
}

inline void callfar()                                                       // 9A
{
    push(cpu.cs);
    depth(1);
    uint16_t o = fetchw(), s = fetchw();
    push(ip());
    gocs(s, o);
}

HOT void ret(bool far, bool imm)                                            // C2, C3, CA, CB
{
    depth(-1);
    uint16_t n = imm ? fetchw() : 0;
    uint16_t o = pop();
    if (far) {
        uint16_t s = pop();
        setreg(SP, uint16_t(reg(SP) + n));
        gocs(s, o);
    } else {
        setreg(SP, uint16_t(reg(SP) + n));
        goip(o);
    }
}

inline void iret()                                                          // CF
{
    depth(-1);
    uint16_t o = pop();
    uint16_t s = pop();
    setflagword(pop());
    cpu.ccvalid = 1;
    gocs(s, o);
    if (cpu.intf)
        checkint();
}

inline void int3()                                                          // CC
{
    depth(1);
    callout(panic, "int 3 executed.");
}

inline void intn()                                                          // CD
{
    depth(1);
    callout(interrupt, fetchb());
}

inline void into()                                                          // CE
{
    depth(1);
    flagsnow();
    if (cpu.ovf)
        callout(interrupt, 4);
}

// FF /2 /3 /4; /5 is not implemented.  The segment of a far pointer is read
// before anything is pushed, as the 8088 reads both words first.
// An indirect call is announced with its own length (opcode, ModR/M byte
// and displacement) as the distance back to it, so that the tracer finds the
// call's line also for CALL 2(BX) and CALL (table).
inline void callind(const Operands &a, int length)
{
    depth(length);
    push(ip());
    goip(a.EOP);
}
inline void callfarind(const Operands &a, int length)
{
    uint16_t s = farseg(a);
    push(cpu.cs);
    depth(length);
    push(ip());
    gocs(s, a.EOP);
}
inline void jmpind(const Operands &a) { goip(a.EOP); }
