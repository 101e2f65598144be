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
    callout(hooks.print, 1, out, sizeof out - 1);
    callout(hooks.print, 2, err, sizeof err - 1);
    callout(endrun, 0);
}

HOT static void groupfe(int opcode)
{
    unsigned o = regfield();
    Operands a = by();
    switch (o) {
    case 0: incrm<uint8_t>(a); break;
    case 1: decrm<uint8_t>(a); break;
    default: callout(spare, opcode); break;
    }
}

HOT static void groupff(int opcode)
{
    uint32_t start = cpu.pcx - 1;
    unsigned o = regfield();
    Operands a = wd();
    switch (o) {
    case 0: incrm<uint16_t>(a); break;
    case 1: decrm<uint16_t>(a); break;
    case 2: callind(a, int(cpu.pcx - start)); break;
    case 3: callfarind(a, int(cpu.pcx - start)); break;
    case 4: jmpind(a); break;
    case 5: callout(notim, opcode); break;
    case 6: push(a.EOP); break;
    default: callout(spare, opcode); break;
    }
}

// Eight opcodes that differ in the register field `field` of their low three
// bits, each its own instance.
#define EIGHT(a, b, c, d, e, f, g, h, body)                                  \
    case a: { constexpr unsigned field = 0; body; } break;                  \
    case b: { constexpr unsigned field = 1; body; } break;                  \
    case c: { constexpr unsigned field = 2; body; } break;                  \
    case d: { constexpr unsigned field = 3; body; } break;                  \
    case e: { constexpr unsigned field = 4; body; } break;                  \
    case f: { constexpr unsigned field = 5; body; } break;                  \
    case g: { constexpr unsigned field = 6; body; } break;                  \
    case h: { constexpr unsigned field = 7; body; } break;

// The six forms of an arithmetic family, each its own instance.
#define SIXFORMS(a, b, c, d, e, f, o)                                        \
    case a: family<o, 0>(); break;                                          \
    case b: family<o, 1>(); break;                                          \
    case c: family<o, 2>(); break;                                          \
    case d: family<o, 3>(); break;                                          \
    case e: family<o, 4>(); break;                                          \
    case f: family<o, 5>(); break;

// The opcode map: executes the instruction whose opcode has been fetched.
HOT static void execute(int opcode)
{
again:
    switch (opcode) {
    SIXFORMS(0x00, 0x01, 0x02, 0x03, 0x04, 0x05, OPADD)
    case 0x06: push(cpu.es); break;
    case 0x07: cpu.es = pop(); break;
    SIXFORMS(0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, OPOR)
    case 0x0E: push(cpu.cs); break;
    case 0x0F:                                                    // SYS
        settle();
        callout(hooks.syscal);
        break;
    SIXFORMS(0x10, 0x11, 0x12, 0x13, 0x14, 0x15, OPADC)
    case 0x16: push(ownss()); break;
    case 0x17: setss(pop()); break;
    SIXFORMS(0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, OPSBB)
    case 0x1E: push(ownds()); break;
    case 0x1F: setds(pop()); break;
    SIXFORMS(0x20, 0x21, 0x22, 0x23, 0x24, 0x25, OPAND)
    case 0x26: override(opcode); break;
    case 0x27: callout(notim, opcode); break;                      // DAA
    SIXFORMS(0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, OPSUB)
    case 0x2E: override(opcode); break;
    case 0x2F: callout(notim, opcode); break;                      // DAS
    SIXFORMS(0x30, 0x31, 0x32, 0x33, 0x34, 0x35, OPXOR)
    case 0x36: override(opcode); break;
    case 0x37: callout(notim, opcode); break;                      // AAA
    SIXFORMS(0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, OPCMP)
    case 0x3E: override(opcode); break;
    case 0x3F: callout(notim, opcode); break;                      // AAS
    EIGHT(0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47,
          increg(WORDREG[field]))
    EIGHT(0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
          decreg(WORDREG[field]))
    EIGHT(0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57,
          pushreg(WORDREG[field]))
    EIGHT(0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
          popreg(WORDREG[field]))
    case 0x60: case 0x61: case 0x62: case 0x63: case 0x64: case 0x65: case 0x66: case 0x67: callout(spare, opcode); break;
    case 0x68: push(fetchw()); break;
    case 0x69: callout(spare, opcode); break;
    case 0x6A: push(uint16_t(int8_t(fetchb()))); break;
    case 0x6B: case 0x6C: case 0x6D: case 0x6E: case 0x6F: callout(spare, opcode); break;
    case 0x70: jcc<0x70>(); break;                                 // JO
    case 0x71: jcc<0x71>(); break;                                 // JNO
    case 0x72: jcc<0x72>(); break;                                 // JB
    case 0x73: jcc<0x73>(); break;                                 // JAE
    case 0x74: jcc<0x74>(); break;                                 // JE
    case 0x75: jcc<0x75>(); break;                                 // JNE
    case 0x76: jcc<0x76>(); break;                                 // JBE
    case 0x77: jcc<0x77>(); break;                                 // JA
    case 0x78: jcc<0x78>(); break;                                 // JS
    case 0x79: jcc<0x79>(); break;                                 // JNS
    case 0x7A: case 0x7B: callout(notim, opcode); break;             // JP, JNP
    case 0x7C: jcc<0x7C>(); break;                                 // JL
    case 0x7D: jcc<0x7D>(); break;                                 // JGE
    case 0x7E: jcc<0x7E>(); break;                                 // JLE
    case 0x7F: jcc<0x7F>(); break;                                 // JG
    case 0x80: immgroup<0x80>(); break;
    case 0x81: immgroup<0x81>(); break;
    case 0x82: immgroup<0x82>(); break;
    case 0x83: immgroup<0x83>(); break;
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
    case 0x90: break;                                              // NOP
    case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97: xchgax(WORDREG[opcode & 7]); break;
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
    case 0xA4: stringonce<0xA4>(); break;
    case 0xA5: stringonce<0xA5>(); break;
    case 0xA6: stringonce<0xA6>(); break;
    case 0xA7: stringonce<0xA7>(); break;
    case 0xA8: testal(); break;
    case 0xA9: testax(); break;
    case 0xAA: stringonce<0xAA>(); break;
    case 0xAB: stringonce<0xAB>(); break;
    case 0xAC: stringonce<0xAC>(); break;
    case 0xAD: stringonce<0xAD>(); break;
    case 0xAE: stringonce<0xAE>(); break;
    case 0xAF: stringonce<0xAF>(); break;
    EIGHT(0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7,
          cpu.r[BYTEREG[field]] = fetchb())
    EIGHT(0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
          setreg(WORDREG[field], fetchw()))
    case 0xC0: case 0xC1: callout(spare, opcode); break;
    case 0xC2: ret(false, true); break;
    case 0xC3: ret(false, false); break;
    case 0xC4: les(); break;
    case 0xC5: lds(); break;
    case 0xC6: movrmimm8(); break;
    case 0xC7: movrmimm16(); break;
    case 0xC8: case 0xC9: callout(spare, opcode); break;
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
    case 0xD4: case 0xD5: callout(notim, opcode); break;             // AAM, AAD
    case 0xD6: callout(spare, opcode); break;
    case 0xD7: xlat(); break;
    case 0xD8: callout(notim, opcode); break;
    case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: callout(spare, opcode); break;
    case 0xE0: loop<0xE0>(); break;
    case 0xE1: loop<0xE1>(); break;
    case 0xE2: loop<0xE2>(); break;
    case 0xE3: loop<0xE3>(); break;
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
    case 0xF0:                                                    // breakpoint trap
        settle();
        callout(hooks.breakpt);
        if (cpu.finished)
            break;
        opcode = cpu.dumpt;
        goto again;
    case 0xF1: callout(spare, opcode); break;
    case 0xF2: case 0xF3: repeat(opcode); break;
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
    case 0xFF: groupff(opcode); break;

    }
}

// The count-down of the tracer: a report every 16384 instructions and a stop
// when the count runs out.
static void countdown()
{
    uint32_t n = uint32_t(cpu.instrcount) - 1;
    cpu.instrcount = int32_t(n);
    if ((n & 0x3FFF) == 0) {
        settle();
        snprintf(cpu.errbuf, sizeof cpu.errbuf, "Telstop %3d", int((cpu.instrcount / 0x4000) & 0xFF));
        callout(hooks.meldroutine);
        if (cpu.instrcount == 0)
            callout(hooks.dump);
    }
}

// The code-range failure: the tracer stops first, then the run ends.
[[gnu::noinline, gnu::cold]] static void outofrange(int64_t d)
{
    settle();
    if (cpu.traceflag)
        callout(hooks.dump);
    char text[48];
    int n = snprintf(text, sizeof text, "Code out of range %lld\n", static_cast<long long>(d));
    callout(hooks.print, 2, text, size_t(n));
    callout(endrun, 1);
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

// One pass of the cycle: step() makes one, interp() one after the other.
HOT static void cycle()
{
    // The fetch position wraps at 1 MB, as the 8088's 20-bit address does.
    if (cpu.pcx >= MEMSIZE) [[unlikely]]
        cpu.pcx -= MEMSIZE;
    int opcode = cpu.m[cpu.pcx++];
    if (cpu.stopvlag) [[unlikely]] {
        settle();
        callout(hooks.dump);
        if (cpu.finished)
            return;
    } else if (cpu.traceflag) {
        countdown();
        if (cpu.finished) [[unlikely]]
            return;
    }
    // The offset in CS of the byte after the opcode: a position that wrapped
    // at 1 MB lies below CS's start, and its offset is counted on past it.
    int64_t d = int64_t(cpu.pcx) - cpu.cs16;
    if (d < 0) [[unlikely]]
        d += MEMSIZE;
    if (d > cpu.codelength) [[unlikely]] {
        outofrange(d);
        return;
    }
    execute(opcode);
    if (cpu.ovr) [[unlikely]]
        endoverride();
}

// The host may have written memory before the run: the tail of the image
// takes the start's bytes again.  A single step leaves the flags current:
// its caller looks at the machine.
void step()
{
    cpu.blank = false;
    mirror();
    cycle();
    settle();
}

void interp()
{
    cpu.blank = false;
    mirror();
    cpu.mask = 0xFF;
    while (!cpu.finished)
        cycle();
    settle();
}
