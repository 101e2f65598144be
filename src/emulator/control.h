// Control transfer and software interrupts.
#pragma once

#include "adr.h"
#include "cond.h"
#include "hooks.h"
#include "move.h"
#include "store.h"

// The tracer follows every call, interrupt and return: it reads only the
// registers then, so a waiting record stays waiting (the hook makes the
// flags current itself before it reports).  Where the tracer has opened room
// for them (callroom, cpu.h), the run holds calls without telling it, and a
// return to the slot of the last held call takes that call back: a routine
// called and left inside the room costs the tracer nothing.  The tracer
// hears of the calls still held at its next hook.  The run goes on the fast
// way unless the tracer wants to stop before the next instruction or the
// run has ended (a return on a wrong stack).
HOT void follow(int how)
{
    uint16_t sp = reg(SP);
    if (how > 0) {
        if (cpu.calls < cpu.callroom) [[likely]] {
            cpu.calllog[cpu.calls++] = {liveip(), uint16_t(sp - 2), int16_t(how)};
            return;
        }
    } else if (cpu.calls > 0 && sp == cpu.calllog[cpu.calls - 1].slot) [[likely]] {
        cpu.calls--;
        return;
    }
    callout(hooks.procdepth, how, liveip(), sp);
    if (cpu.stopvlag || cpu.finished)
        cpu.fastend = 0;
}

[[gnu::noinline]] inline void followcall(int how) { follow(how); }

// Who hears of a call or return.  The trace flag is set or clear for a
// whole run: the simulator's fast passes have no tracer (NOONE), the
// tracer's fast passes have it (TRACER), and a checked pass of either looks
// at the flag (CHECK), out of line.
enum Depth { NOONE, TRACER, CHECK };

template <Depth who> HOT void depth(int how)
{
    if constexpr (who == TRACER)
        follow(how);
    else if constexpr (who == CHECK)
        if (cpu.traceflag)
            followcall(how);
}

// A relative transfer by a displacement from the next instruction.
HOT void jumpby(uint16_t d) { livegoip(uint16_t(liveip() + d)); }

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

inline void jmpnear() { uint16_t d = fetchw(); jumpby(d); }                 // E9
inline void jmpfar() { uint16_t o = fetchw(); livegocs(fetchw(), o); }      // EA

template <Depth who>
inline void callnear()                                                      // E8
{
    depth<who>(1);
    uint16_t d = fetchw();
    push(liveip());
    jumpby(d);
}

template <Depth who>
inline void callfar()                                                       // 9A
{
    push(cpu.cs);
    depth<who>(1);
    uint16_t o = fetchw(), s = fetchw();
    push(liveip());
    livegocs(s, o);
}

template <Depth who>
inline void ret(bool far, bool imm)                                         // C2, C3, CA, CB
{
    depth<who>(-1);
    uint16_t n = imm ? fetchw() : 0;
    uint16_t o = pop();
    if (far) {
        uint16_t s = pop();
        setreg(SP, uint16_t(reg(SP) + n));
        livegocs(s, o);
    } else {
        setreg(SP, uint16_t(reg(SP) + n));
        livegoip(o);
    }
}

template <Depth who>
inline void iret()                                                          // CF
{
    depth<who>(-1);
    uint16_t o = pop();
    uint16_t s = pop();
    setflagword(pop());
    cpu.ccvalid = 1;
    livegocs(s, o);
    if (cpu.intf)
        checkint();
}

template <Depth who>
inline void int3()                                                          // CC
{
    depth<who>(1);
    callout(panic, "int 3 executed.");
}

template <Depth who>
inline void intn()                                                          // CD
{
    depth<who>(1);
    callout(interrupt, fetchb());
}

template <Depth who>
inline void into()                                                          // CE
{
    depth<who>(1);
    flagsnow();
    if (cpu.ovf)
        callout(interrupt, 4);
}

// FF /2 /3 /4; /5 is not implemented.  The segment of a far pointer is read
// before anything is pushed, as the 8088 reads both words first.
// An indirect call is announced with its own length (opcode, ModR/M byte
// and displacement) as the distance back to it, so that the tracer finds the
// call's line also for CALL 2(BX) and CALL (table).
template <Depth who> inline void callind(const Operands &a, int length)
{
    depth<who>(length);
    push(liveip());
    livegoip(a.EOP);
}
template <Depth who> inline void callfarind(const Operands &a, int length)
{
    uint16_t s = farseg(a);
    push(cpu.cs);
    depth<who>(length);
    push(liveip());
    livegocs(s, a.EOP);
}
inline void jmpind(const Operands &a) { livegoip(a.EOP); }
