// The instruction cycle and the opcode map.
#include "interp.h"

#include <cstdio>

#include "arith.h"
#include "control.h"
#include "cpu.h"
#include "hooks.h"
#include "move.h"
#include "shift.h"
#include "stringops.h"

// Segment-override prefix: DS and SS both take the override segment, so that
// every operand with either default (the stack too) uses it; the instruction
// after the prefix runs with them and then DS and SS are restored.  A second
// prefix before that instruction replaces the first: the substitution is
// made from the values saved by the first, and those are what is restored.
static void override(int opcode)
{
    if (!cpu.ovr) {
        cpu.dsx = cpu.ds;
        cpu.ssx = cpu.ss;
    }
    switch (opcode) {
    case 0x26: cpu.ds = cpu.ss = cpu.es; break;
    case 0x2E: cpu.ds = cpu.ss = cpu.cs; break;
    case 0x36: cpu.ds = cpu.ss = cpu.ssx; break;
    default: cpu.ds = cpu.ss = cpu.dsx; break;
    }
    cpu.nextint = 1;
    cpu.ovr = 2;
    cpu.fastend = 0;
}

// 9B: waits for an interrupt record that nothing ever marks ready.
static void wait()
{
    if (!(cpu.intstruct[cpu.nextint & 7][1] & 1))
        cpu.pcx--;
}

static void hlt()
{
    settle();
    static const char out[] = "Halt instruction executed.  End of run.\n", err[] = "Normal exit\n";
    hooks.print(1, out, sizeof out - 1);
    hooks.print(2, err, sizeof err - 1);
    endrun(0);
}

// F6, F7: TEST, NOT, NEG, MUL, IMUL, DIV, IDIV.
template <typename T> HOT static void group3(int opcode)
{
    unsigned o = regfield();
    Operands a = decode<T>();
    switch (o) {
    case 0: testimm<T>(a); break;
    case 1: spare(opcode); break;
    case 2: notrm<T>(a); break;
    case 3: negrm<T>(a); break;
    case 4: mul<T>(a, false); break;
    case 5: mul<T>(a, true); break;
    case 6: div<T>(a, false); break;
    default: div<T>(a, true); break;
    }
}

HOT static void groupfe(int opcode)
{
    unsigned o = regfield();
    Operands a = by();
    switch (o) {
    case 0: incrm<uint8_t>(a); break;
    case 1: decrm<uint8_t>(a); break;
    default: spare(opcode); break;
    }
}

HOT static void groupff(int opcode)
{
    unsigned o = regfield();
    Operands a = wd();
    switch (o) {
    case 0: incrm<uint16_t>(a); break;
    case 1: decrm<uint16_t>(a); break;
    case 2: callind(a); break;
    case 3: callfarind(a); break;
    case 4: jmpind(a); break;
    case 5: notim(opcode); break;
    case 6: push(a.EOP); break;
    default: spare(opcode); break;
    }
}

// The six forms of an arithmetic family at opcodes base to base + 5, each
// its own instance.
#define SIXFORMS(base, o)                                                    \
    case base: family<o, 0>(); break;                                       \
    case base + 1: family<o, 1>(); break;                                   \
    case base + 2: family<o, 2>(); break;                                   \
    case base + 3: family<o, 3>(); break;                                   \
    case base + 4: family<o, 4>(); break;                                   \
    case base + 5: family<o, 5>(); break;

// Executes the instruction whose opcode has been fetched.
HOT static void execute(int opcode)
{
again:
    switch (opcode) {
    SIXFORMS(0x00, OPADD)
    case 0x06: push(cpu.es); break;
    case 0x07: cpu.es = pop(); break;
    SIXFORMS(0x08, OPOR)
    case 0x0E: push(cpu.cs); break;
    case 0x0F:                                                  // SYS
        settle();
        hooks.syscal();
        cpu.fastend = 0;
        break;
    SIXFORMS(0x10, OPADC)
    case 0x16: push(ownss()); break;
    case 0x17: setss(pop()); break;
    SIXFORMS(0x18, OPSBB)
    case 0x1E: push(ownds()); break;
    case 0x1F: setds(pop()); break;
    SIXFORMS(0x20, OPAND)
    case 0x26: override(opcode); break;
    case 0x27: notim(opcode); break;                            // DAA
    SIXFORMS(0x28, OPSUB)
    case 0x2E: override(opcode); break;
    case 0x2F: notim(opcode); break;                            // DAS
    SIXFORMS(0x30, OPXOR)
    case 0x36: override(opcode); break;
    case 0x37: notim(opcode); break;                            // AAA
    SIXFORMS(0x38, OPCMP)
    case 0x3E: override(opcode); break;
    case 0x3F: notim(opcode); break;                            // AAS
    case 0x40 ... 0x47: increg(WORDREG[opcode & 7]); break;
    case 0x48 ... 0x4F: decreg(WORDREG[opcode & 7]); break;
    case 0x50 ... 0x57: pushreg(WORDREG[opcode & 7]); break;
    case 0x58 ... 0x5F: popreg(WORDREG[opcode & 7]); break;
    case 0x60 ... 0x67: spare(opcode); break;
    case 0x68: push(fetchw()); break;
    case 0x69: spare(opcode); break;
    case 0x6A: push(uint16_t(int8_t(fetchb()))); break;
    case 0x6B ... 0x6F: spare(opcode); break;
    case 0x70: jcc<0x70>(); break;                              // JO
    case 0x71: jcc<0x71>(); break;                              // JNO
    case 0x72: jcc<0x72>(); break;                              // JB
    case 0x73: jcc<0x73>(); break;                              // JAE
    case 0x74: jcc<0x74>(); break;                              // JE
    case 0x75: jcc<0x75>(); break;                              // JNE
    case 0x76: jcc<0x76>(); break;                              // JBE
    case 0x77: jcc<0x77>(); break;                              // JA
    case 0x78: jcc<0x78>(); break;                              // JS
    case 0x79: jcc<0x79>(); break;                              // JNS
    case 0x7A ... 0x7B: notim(opcode); break;                   // JP, JNP
    case 0x7C: jcc<0x7C>(); break;                              // JL
    case 0x7D: jcc<0x7D>(); break;                              // JGE
    case 0x7E: jcc<0x7E>(); break;                              // JLE
    case 0x7F: jcc<0x7F>(); break;                              // JG
    case 0x80 ... 0x83: immgroup(opcode); break;
    case 0x84: testrm8(); break;
    case 0x85: testrm16(); break;
    case 0x86: xchgrm8(); break;
    case 0x87: xchgrm16(); break;
    case 0x88: movrmr8(); break;
    case 0x89: movrmr16(); break;
    case 0x8A: movrrm8(); break;
    case 0x8B: movrrm16(); break;
    case 0x8C: movrmseg(opcode); break;
    case 0x8D: lea(); break;
    case 0x8E: movsegrm(opcode); break;
    case 0x8F: poprm(); break;
    case 0x90: break;                                           // NOP
    case 0x91 ... 0x97: xchgax(WORDREG[opcode & 7]); break;
    case 0x98: cbw(); break;
    case 0x99: cwd(); break;
    case 0x9A: callfar(); break;
    case 0x9B: wait(); break;
    case 0x9C: pushf(); break;
    case 0x9D: popf(); break;
    case 0x9E: sahf(); break;
    case 0x9F: lahf(); break;
    case 0xA0: movaldir(); break;
    case 0xA1: movaxdir(); break;
    case 0xA2: movdiral(); break;
    case 0xA3: movdirax(); break;
    case 0xA4 ... 0xA7: rep(opcode); break;
    case 0xA8: testal(); break;
    case 0xA9: testax(); break;
    case 0xAA ... 0xAF: rep(opcode); break;
    case 0xB0 ... 0xB7: cpu.r[BYTEREG[opcode & 7]] = fetchb(); break;
    case 0xB8 ... 0xBF: setreg(WORDREG[opcode & 7], fetchw()); break;
    case 0xC0 ... 0xC1: spare(opcode); break;
    case 0xC2: ret(false, true); break;
    case 0xC3: ret(false, false); break;
    case 0xC4: les(); break;
    case 0xC5: lds(); break;
    case 0xC6: movrmimm8(); break;
    case 0xC7: movrmimm16(); break;
    case 0xC8 ... 0xC9: spare(opcode); break;
    case 0xCA: ret(true, true); break;
    case 0xCB: ret(true, false); break;
    case 0xCC: int3(); break;
    case 0xCD: intn(); break;
    case 0xCE: into(); break;
    case 0xCF: iret(); break;
    case 0xD0: shiftgroup<uint8_t>(opcode, false); break;
    case 0xD1: shiftgroup<uint16_t>(opcode, false); break;
    case 0xD2: shiftgroup<uint8_t>(opcode, true); break;
    case 0xD3: shiftgroup<uint16_t>(opcode, true); break;
    case 0xD4 ... 0xD5: notim(opcode); break;                   // AAM, AAD
    case 0xD6: spare(opcode); break;
    case 0xD7: xlat(); break;
    case 0xD8: notim(opcode); break;
    case 0xD9 ... 0xDF: spare(opcode); break;
    case 0xE0 ... 0xE3: loop(opcode); break;
    case 0xE4: inio(fetchb(), 1); break;
    case 0xE5: inio(fetchb(), 2); break;
    case 0xE6: outio(fetchb(), cpu.r[AL], 1); break;
    case 0xE7: outio(fetchb(), reg(AX), 2); break;
    case 0xE8: callnear(); break;
    case 0xE9: jmpnear(); break;
    case 0xEA: jmpfar(); break;
    case 0xEB: jshort(true); break;
    case 0xEC: inio(reg(DX), 1); break;
    case 0xED: inio(reg(DX), 2); break;
    case 0xEE: outio(reg(DX), cpu.r[AL], 1); break;
    case 0xEF: outio(reg(DX), reg(AX), 2); break;
    case 0xF0:                                                  // breakpoint trap
        settle();
        hooks.breakpt();
        cpu.fastend = 0;
        if (cpu.finished)
            return;
        opcode = cpu.dumpt;
        goto again;
    case 0xF1: spare(opcode); break;
    case 0xF2 ... 0xF3: repeat(opcode); break;
    case 0xF4: hlt(); break;
    case 0xF5: cmc(); break;
    case 0xF6: group3<uint8_t>(opcode); break;
    case 0xF7: group3<uint16_t>(opcode); break;
    case 0xF8: clc(); break;
    case 0xF9: stc(); break;
    case 0xFA: cpu.intf = 0; break;
    case 0xFB: cpu.intf = 1; checkint(); break;
    case 0xFC: cpu.dirf = 0; break;
    case 0xFD: cpu.dirf = 1; break;
    case 0xFE: groupfe(opcode); break;
    default: groupff(opcode); break;
    }
}

// The count-down of the tracer: a report every 16384 instructions and a stop
// when the count runs out.
static void countdown()
{
    uint32_t n = uint32_t(cpu.instrcount) - 1;
    cpu.instrcount = int32_t(n);
    if ((n & 0x3FFF) == 0) {
        snprintf(cpu.errbuf, sizeof cpu.errbuf, "Telstop %3d", int((cpu.instrcount / 0x4000) & 0xFF));
        hooks.meldroutine();
        if (cpu.instrcount == 0)
            hooks.dump();
    }
}

// The code-range failure: the tracer stops first, then the run ends.
[[gnu::noinline, gnu::cold]] static void outofrange(int64_t d)
{
    settle();
    if (cpu.traceflag)
        hooks.dump();
    char text[48];
    int n = snprintf(text, sizeof text, "Code out of range %lld\n", static_cast<long long>(d));
    hooks.print(2, text, size_t(n));
    endrun(1);
}

// After the instruction that follows a segment-override prefix, DS and SS
// get their own values back.
[[gnu::noinline]] static void endoverride()
{
    if (cpu.ovr == 2) {
        cpu.ovr = 1;
    } else {
        cpu.ds = cpu.dsx;
        cpu.ss = cpu.ssx;
        cpu.ovr = 0;
    }
}

// One pass of the cycle; `tracing` false leaves out the tracer's hooks for a
// run in which neither start flag is set (nothing sets them later then).
template <bool tracing> HOT static void cycle()
{
    // The fetch position wraps at 1 MB, as the 8088's 20-bit address does.
    if (cpu.pcx >= MEMSIZE) [[unlikely]]
        cpu.pcx -= MEMSIZE;
    int opcode = cpu.m[cpu.pcx++];
    if (tracing) {
        if (cpu.stopvlag) {
            hooks.dump();
            if (cpu.finished)
                return;
        } else if (cpu.traceflag) {
            countdown();
            if (cpu.finished)
                return;
        }
    }
    int64_t d = int64_t(cpu.pcx) - cpu.cs16;
    if (d > cpu.codelength) [[unlikely]] {
        outofrange(d);
        return;
    }
    execute(opcode);
    if (cpu.ovr) [[unlikely]]
        endoverride();
    settle();
}

void step() { cycle<true>(); }

// The untraced run.  A pass below fastend fetches and executes at once; any
// other goes through the whole cycle.  An override prefix executed the fast
// way leaves the end of its own pass (endoverride) to the next pass, which
// is always a checked one: the prefix zeroes fastend.
static void run()
{
    for (;;) {
        if (cpu.pcx >= cpu.fastend) [[unlikely]] {
            if (cpu.ovr == 2)
                endoverride();
            if (cpu.finished) {
                settle();
                return;
            }
            cycle<false>();
            setfastend();
            continue;
        }
        execute(cpu.m[cpu.pcx++]);
    }
}

void interp()
{
    cpu.mask = 0xFF;
    if (cpu.traceflag || cpu.stopvlag) {
        while (!cpu.finished)
            cycle<true>();
    } else {
        setfastend();
        run();
    }
}
