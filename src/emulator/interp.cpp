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

// The count-down of the tracer: a report every 16384 instructions and a stop
// when the count runs out.
[[gnu::noinline]] static void countreport()
{
    settle();
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "Telstop %3d", int((cpu.instrcount / 0x4000) & 0xFF));
    callout(hooks.meldroutine);
    if (cpu.instrcount == 0)
        callout(hooks.dump);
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

// The start of a pass: fetch the opcode, give the tracer its stop or
// count, check the code range.  False when the run has ended.
HOT static bool begin(int &opcode)
{
    // The fetch position wraps at 1 MB, as the 8088's 20-bit address does.
    if (cpu.pcx >= MEMSIZE) [[unlikely]]
        cpu.pcx -= MEMSIZE;
    opcode = cpu.m[cpu.pcx++];
    if (cpu.stopvlag) [[unlikely]] {
        settle();
        callout(hooks.dump);
        if (cpu.finished)
            return false;
    } else if (cpu.traceflag) {
        cpu.instrcount = int32_t(uint32_t(cpu.instrcount) - 1);
        if ((cpu.instrcount & 0x3FFF) == 0) [[unlikely]] {
            countreport();
            if (cpu.finished)
                return false;
        }
    }
    // The offset in CS of the byte after the opcode: a position that wrapped
    // at 1 MB lies below CS's start, and its offset is counted on past it.
    int64_t d = int64_t(cpu.pcx) - cpu.cs16;
    if (d < 0) [[unlikely]]
        d += MEMSIZE;
    if (d > cpu.codelength) [[unlikely]] {
        outofrange(d);
        return false;
    }
    return true;
}

// A label of the opcode map; an opcode range has one, after its first
// opcode, and the table sends the rest of the range there.
#define AT(n) L##n:
#define RANGE(lo, hi) L##lo:

// Eight opcodes that differ in the register field `field` of their low three
// bits, each its own instance.
#define EIGHT(a, b, c, d, e, f, g, h, body)                                  \
    AT(a) { constexpr unsigned field = 0; body; } NEXT;                      \
    AT(b) { constexpr unsigned field = 1; body; } NEXT;                      \
    AT(c) { constexpr unsigned field = 2; body; } NEXT;                      \
    AT(d) { constexpr unsigned field = 3; body; } NEXT;                      \
    AT(e) { constexpr unsigned field = 4; body; } NEXT;                      \
    AT(f) { constexpr unsigned field = 5; body; } NEXT;                      \
    AT(g) { constexpr unsigned field = 6; body; } NEXT;                      \
    AT(h) { constexpr unsigned field = 7; body; } NEXT;

// The six forms of an arithmetic family, each its own instance.
#define SIXFORMS(a, b, c, d, e, f, o)                                        \
    AT(a) family<o, 0>(); NEXT;                                              \
    AT(b) family<o, 1>(); NEXT;                                              \
    AT(c) family<o, 2>(); NEXT;                                              \
    AT(d) family<o, 3>(); NEXT;                                              \
    AT(e) family<o, 4>(); NEXT;                                              \
    AT(f) family<o, 5>(); NEXT;

// The end of an instruction: the run goes on with the next pass, whose
// opcode is dispatched from here (each instruction's end has a dispatch of
// its own, which the host processor predicts better than one shared one).
#define NEXT                                                                 \
    do {                                                                     \
        if (cpu.ovr) [[unlikely]]                                            \
            endoverride();                                                   \
        if (once || cpu.finished || !begin(opcode)) [[unlikely]]             \
            return;                                                          \
        goto *labels[opcode];                                                \
    } while (0)

// The instruction cycle: one pass (`once`, for step) or passes until the
// run ends (interp).  Each opcode's entry in the map is the label its
// handler runs from.
template <bool once> static void cycles()
{
    static const void *const labels[256] = {
        &&L0x00, &&L0x01, &&L0x02, &&L0x03, &&L0x04, &&L0x05, &&L0x06, &&L0x07,
        &&L0x08, &&L0x09, &&L0x0A, &&L0x0B, &&L0x0C, &&L0x0D, &&L0x0E, &&L0x0F,
        &&L0x10, &&L0x11, &&L0x12, &&L0x13, &&L0x14, &&L0x15, &&L0x16, &&L0x17,
        &&L0x18, &&L0x19, &&L0x1A, &&L0x1B, &&L0x1C, &&L0x1D, &&L0x1E, &&L0x1F,
        &&L0x20, &&L0x21, &&L0x22, &&L0x23, &&L0x24, &&L0x25, &&L0x26, &&L0x27,
        &&L0x28, &&L0x29, &&L0x2A, &&L0x2B, &&L0x2C, &&L0x2D, &&L0x2E, &&L0x2F,
        &&L0x30, &&L0x31, &&L0x32, &&L0x33, &&L0x34, &&L0x35, &&L0x36, &&L0x37,
        &&L0x38, &&L0x39, &&L0x3A, &&L0x3B, &&L0x3C, &&L0x3D, &&L0x3E, &&L0x3F,
        &&L0x40, &&L0x41, &&L0x42, &&L0x43, &&L0x44, &&L0x45, &&L0x46, &&L0x47,
        &&L0x48, &&L0x49, &&L0x4A, &&L0x4B, &&L0x4C, &&L0x4D, &&L0x4E, &&L0x4F,
        &&L0x50, &&L0x51, &&L0x52, &&L0x53, &&L0x54, &&L0x55, &&L0x56, &&L0x57,
        &&L0x58, &&L0x59, &&L0x5A, &&L0x5B, &&L0x5C, &&L0x5D, &&L0x5E, &&L0x5F,
        &&L0x60, &&L0x60, &&L0x60, &&L0x60, &&L0x60, &&L0x60, &&L0x60, &&L0x60,
        &&L0x68, &&L0x69, &&L0x6A, &&L0x6B, &&L0x6B, &&L0x6B, &&L0x6B, &&L0x6B,
        &&L0x70, &&L0x71, &&L0x72, &&L0x73, &&L0x74, &&L0x75, &&L0x76, &&L0x77,
        &&L0x78, &&L0x79, &&L0x7A, &&L0x7A, &&L0x7C, &&L0x7D, &&L0x7E, &&L0x7F,
        &&L0x80, &&L0x81, &&L0x82, &&L0x83, &&L0x84, &&L0x85, &&L0x86, &&L0x87,
        &&L0x88, &&L0x89, &&L0x8A, &&L0x8B, &&L0x8C, &&L0x8D, &&L0x8E, &&L0x8F,
        &&L0x90, &&L0x91, &&L0x91, &&L0x91, &&L0x91, &&L0x91, &&L0x91, &&L0x91,
        &&L0x98, &&L0x99, &&L0x9A, &&L0x9B, &&L0x9C, &&L0x9D, &&L0x9E, &&L0x9F,
        &&L0xA0, &&L0xA1, &&L0xA2, &&L0xA3, &&L0xA4, &&L0xA5, &&L0xA6, &&L0xA7,
        &&L0xA8, &&L0xA9, &&L0xAA, &&L0xAB, &&L0xAC, &&L0xAD, &&L0xAE, &&L0xAF,
        &&L0xB0, &&L0xB1, &&L0xB2, &&L0xB3, &&L0xB4, &&L0xB5, &&L0xB6, &&L0xB7,
        &&L0xB8, &&L0xB9, &&L0xBA, &&L0xBB, &&L0xBC, &&L0xBD, &&L0xBE, &&L0xBF,
        &&L0xC0, &&L0xC0, &&L0xC2, &&L0xC3, &&L0xC4, &&L0xC5, &&L0xC6, &&L0xC7,
        &&L0xC8, &&L0xC8, &&L0xCA, &&L0xCB, &&L0xCC, &&L0xCD, &&L0xCE, &&L0xCF,
        &&L0xD0, &&L0xD1, &&L0xD2, &&L0xD3, &&L0xD4, &&L0xD4, &&L0xD6, &&L0xD7,
        &&L0xD8, &&L0xD9, &&L0xD9, &&L0xD9, &&L0xD9, &&L0xD9, &&L0xD9, &&L0xD9,
        &&L0xE0, &&L0xE1, &&L0xE2, &&L0xE3, &&L0xE4, &&L0xE5, &&L0xE6, &&L0xE7,
        &&L0xE8, &&L0xE9, &&L0xEA, &&L0xEB, &&L0xEC, &&L0xED, &&L0xEE, &&L0xEF,
        &&L0xF0, &&L0xF1, &&L0xF2, &&L0xF2, &&L0xF4, &&L0xF5, &&L0xF6, &&L0xF7,
        &&L0xF8, &&L0xF9, &&L0xFA, &&L0xFB, &&L0xFC, &&L0xFD, &&L0xFE, &&L0xFF,
    };
    int opcode;
    if (!begin(opcode))
        return;
    goto *labels[opcode];
    SIXFORMS(0x00, 0x01, 0x02, 0x03, 0x04, 0x05, OPADD)
    AT(0x06) push(cpu.es); NEXT;
    AT(0x07) cpu.es = pop(); NEXT;
    SIXFORMS(0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, OPOR)
    AT(0x0E) push(cpu.cs); NEXT;
    AT(0x0F)                                                    // SYS
        settle();
        callout(hooks.syscal);
        NEXT;
    SIXFORMS(0x10, 0x11, 0x12, 0x13, 0x14, 0x15, OPADC)
    AT(0x16) push(ownss()); NEXT;
    AT(0x17) setss(pop()); NEXT;
    SIXFORMS(0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, OPSBB)
    AT(0x1E) push(ownds()); NEXT;
    AT(0x1F) setds(pop()); NEXT;
    SIXFORMS(0x20, 0x21, 0x22, 0x23, 0x24, 0x25, OPAND)
    AT(0x26) override(opcode); NEXT;
    AT(0x27) callout(notim, opcode); NEXT;                      // DAA
    SIXFORMS(0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, OPSUB)
    AT(0x2E) override(opcode); NEXT;
    AT(0x2F) callout(notim, opcode); NEXT;                      // DAS
    SIXFORMS(0x30, 0x31, 0x32, 0x33, 0x34, 0x35, OPXOR)
    AT(0x36) override(opcode); NEXT;
    AT(0x37) callout(notim, opcode); NEXT;                      // AAA
    SIXFORMS(0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, OPCMP)
    AT(0x3E) override(opcode); NEXT;
    AT(0x3F) callout(notim, opcode); NEXT;                      // AAS
    EIGHT(0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47,
          increg(WORDREG[field]))
    EIGHT(0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
          decreg(WORDREG[field]))
    EIGHT(0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57,
          pushreg(WORDREG[field]))
    EIGHT(0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
          popreg(WORDREG[field]))
    RANGE(0x60, 0x67) callout(spare, opcode); NEXT;
    AT(0x68) push(fetchw()); NEXT;
    AT(0x69) callout(spare, opcode); NEXT;
    AT(0x6A) push(uint16_t(int8_t(fetchb()))); NEXT;
    RANGE(0x6B, 0x6F) callout(spare, opcode); NEXT;
    AT(0x70) jcc<0x70>(); NEXT;                                 // JO
    AT(0x71) jcc<0x71>(); NEXT;                                 // JNO
    AT(0x72) jcc<0x72>(); NEXT;                                 // JB
    AT(0x73) jcc<0x73>(); NEXT;                                 // JAE
    AT(0x74) jcc<0x74>(); NEXT;                                 // JE
    AT(0x75) jcc<0x75>(); NEXT;                                 // JNE
    AT(0x76) jcc<0x76>(); NEXT;                                 // JBE
    AT(0x77) jcc<0x77>(); NEXT;                                 // JA
    AT(0x78) jcc<0x78>(); NEXT;                                 // JS
    AT(0x79) jcc<0x79>(); NEXT;                                 // JNS
    RANGE(0x7A, 0x7B) callout(notim, opcode); NEXT;             // JP, JNP
    AT(0x7C) jcc<0x7C>(); NEXT;                                 // JL
    AT(0x7D) jcc<0x7D>(); NEXT;                                 // JGE
    AT(0x7E) jcc<0x7E>(); NEXT;                                 // JLE
    AT(0x7F) jcc<0x7F>(); NEXT;                                 // JG
    AT(0x80) immgroup<0x80>(); NEXT;
    AT(0x81) immgroup<0x81>(); NEXT;
    AT(0x82) immgroup<0x82>(); NEXT;
    AT(0x83) immgroup<0x83>(); NEXT;
    AT(0x84) testrm8(); NEXT;
    AT(0x85) testrm16(); NEXT;
    AT(0x86) xchgrm8(); NEXT;
    AT(0x87) xchgrm16(); NEXT;
    AT(0x88) movrmr8(); NEXT;
    AT(0x89) movrmr16(); NEXT;
    AT(0x8A) movrrm8(); NEXT;
    AT(0x8B) movrrm16(); NEXT;
    AT(0x8C) movrmseg(opcode); NEXT;
    AT(0x8D) lea(); NEXT;
    AT(0x8E) movsegrm(opcode); NEXT;
    AT(0x8F) poprm(); NEXT;
    AT(0x90) NEXT;                                              // NOP
    RANGE(0x91, 0x97) xchgax(WORDREG[opcode & 7]); NEXT;
    AT(0x98) cbw(); NEXT;
    AT(0x99) cwd(); NEXT;
    AT(0x9A) callfar(); NEXT;
    AT(0x9B) wait(); NEXT;
    AT(0x9C) pushf(); NEXT;
    AT(0x9D) popf(); NEXT;
    AT(0x9E) sahf(); NEXT;
    AT(0x9F) lahf(); NEXT;
    AT(0xA0) movaldir(); NEXT;
    AT(0xA1) movaxdir(); NEXT;
    AT(0xA2) movdiral(); NEXT;
    AT(0xA3) movdirax(); NEXT;
    AT(0xA4) stringonce<0xA4>(); NEXT;
    AT(0xA5) stringonce<0xA5>(); NEXT;
    AT(0xA6) stringonce<0xA6>(); NEXT;
    AT(0xA7) stringonce<0xA7>(); NEXT;
    AT(0xA8) testal(); NEXT;
    AT(0xA9) testax(); NEXT;
    AT(0xAA) stringonce<0xAA>(); NEXT;
    AT(0xAB) stringonce<0xAB>(); NEXT;
    AT(0xAC) stringonce<0xAC>(); NEXT;
    AT(0xAD) stringonce<0xAD>(); NEXT;
    AT(0xAE) stringonce<0xAE>(); NEXT;
    AT(0xAF) stringonce<0xAF>(); NEXT;
    EIGHT(0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7,
          cpu.r[BYTEREG[field]] = fetchb())
    EIGHT(0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
          setreg(WORDREG[field], fetchw()))
    RANGE(0xC0, 0xC1) callout(spare, opcode); NEXT;
    AT(0xC2) ret(false, true); NEXT;
    AT(0xC3) ret(false, false); NEXT;
    AT(0xC4) les(); NEXT;
    AT(0xC5) lds(); NEXT;
    AT(0xC6) movrmimm8(); NEXT;
    AT(0xC7) movrmimm16(); NEXT;
    RANGE(0xC8, 0xC9) callout(spare, opcode); NEXT;
    AT(0xCA) ret(true, true); NEXT;
    AT(0xCB) ret(true, false); NEXT;
    AT(0xCC) int3(); NEXT;
    AT(0xCD) intn(); NEXT;
    AT(0xCE) into(); NEXT;
    AT(0xCF) iret(); NEXT;
    AT(0xD0) shiftgroup<uint8_t>(opcode, false); NEXT;
    AT(0xD1) shiftgroup<uint16_t>(opcode, false); NEXT;
    AT(0xD2) shiftgroup<uint8_t>(opcode, true); NEXT;
    AT(0xD3) shiftgroup<uint16_t>(opcode, true); NEXT;
    RANGE(0xD4, 0xD5) callout(notim, opcode); NEXT;             // AAM, AAD
    AT(0xD6) callout(spare, opcode); NEXT;
    AT(0xD7) xlat(); NEXT;
    AT(0xD8) callout(notim, opcode); NEXT;
    RANGE(0xD9, 0xDF) callout(spare, opcode); NEXT;
    AT(0xE0) loop<0xE0>(); NEXT;
    AT(0xE1) loop<0xE1>(); NEXT;
    AT(0xE2) loop<0xE2>(); NEXT;
    AT(0xE3) loop<0xE3>(); NEXT;
    AT(0xE4) inio(fetchb(), 1); NEXT;
    AT(0xE5) inio(fetchb(), 2); NEXT;
    AT(0xE6) outio(fetchb(), cpu.r[AL], 1); NEXT;
    AT(0xE7) outio(fetchb(), reg(AX), 2); NEXT;
    AT(0xE8) callnear(); NEXT;
    AT(0xE9) jmpnear(); NEXT;
    AT(0xEA) jmpfar(); NEXT;
    AT(0xEB) jshort(true); NEXT;
    AT(0xEC) inio(reg(DX), 1); NEXT;
    AT(0xED) inio(reg(DX), 2); NEXT;
    AT(0xEE) outio(reg(DX), cpu.r[AL], 1); NEXT;
    AT(0xEF) outio(reg(DX), reg(AX), 2); NEXT;
    AT(0xF0)                                                    // breakpoint trap
        settle();
        callout(hooks.breakpt);
        if (cpu.finished)
            NEXT;
        opcode = cpu.dumpt;
        goto *labels[opcode];
    AT(0xF1) callout(spare, opcode); NEXT;
    RANGE(0xF2, 0xF3) repeat(opcode); NEXT;
    AT(0xF4) hlt(); NEXT;
    AT(0xF5) cmc(); NEXT;
    AT(0xF6) group3<uint8_t>(opcode); NEXT;
    AT(0xF7) group3<uint16_t>(opcode); NEXT;
    AT(0xF8) clc(); NEXT;
    AT(0xF9) stc(); NEXT;
    AT(0xFA) cpu.intf = 0; NEXT;
    AT(0xFB) cpu.intf = 1; checkint(); NEXT;
    AT(0xFC) cpu.dirf = 0; NEXT;
    AT(0xFD) cpu.dirf = 1; NEXT;
    AT(0xFE) groupfe(opcode); NEXT;
    AT(0xFF) groupff(opcode); NEXT;

}

// The host may have written memory before the run: the tail of the image
// takes the start's bytes again.  A single step leaves the flags current:
// its caller looks at the machine.
void step()
{
    cpu.blank = false;
    mirror();
    cycles<true>();
    settle();
}

void interp()
{
    cpu.blank = false;
    mirror();
    cpu.mask = 0xFF;
    cycles<false>();
    settle();
}
