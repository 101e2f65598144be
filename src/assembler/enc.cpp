#include "enc.h"

#include <cstdlib>
#include <utility>

#include "diag.h"
#include "driver.h"
#include "emit.h"
#include "sect.h"
#include "span.h"

Operands opnd;

namespace {

bool isreg(const Slot& s) { return s.mode >= M_REG8; }
bool isimm(const Slot& s) { return s.mode == M_IMM; }
bool issreg(const Slot& s) { return s.mode >= M_SREG && s.mode < M_SREG + 4; }
bool isacc(const Slot& s) { return s.mode == M_REG8; }   // AL or AX after regsize
int regof(const Slot& s) { return s.mode & 7; }

// A displacement, address or immediate of size 1 or 2 with its relocation
// record; the slot's saved reference becomes the pending one first.
void relocated(const Slot& s, int size)
{
    sc.relonami = s.rel;
    newrelo(s.typ, size);
    emitx(s.val, size);
}

// An expression fits a byte: absolute, and its low 16 bits read as a
// signed number lie in -128..127.
bool fitsbyte(uint16_t type, int32_t value)
{
    auto v = static_cast<int16_t>(value & 0xFFFF);
    return type == S_ABS && v >= -128 && v <= 127;
}

// Opcode, the ModR/M byte of slot 1, then the immediate of slot 2.
void withimm(int opcode, int reg, int size)
{
    emit1(opcode);
    ea_1(reg);
    relocated(opnd.s2, size);
}

void badoperands()
{
    serror("bad operands");
}

// The register-size check of one slot: bit 3 must equal w; then cleared.
bool sizeok(Slot& s, int w)
{
    bool ok = !isreg(s) || ((s.mode >> 3) & 1) == w;
    if (s.mode >= 0)
        s.mode &= ~8;
    return ok;
}

}  // namespace

bool small(bool fits, int gain)
{
    if (sc.DOTSCT == nullptr)
        nosect();
    if (drv.bflag)
        return false;
    if (bt.bit == BITSPERBLOCK) {
        bt.blk++;
        bt.bit = 0;
    }
    if (bt.blk >= MAXBLOCKS) {
        bt.blk = MAXBLOCKS;
        if (drv.pass == 0 && !bt.overflowed) {
            bt.overflowed = true;
            warning("bit table overflow");
        }
        return false;
    }
    uint8_t*& block = bt.blocks[size_t(bt.blk)];
    if (block == nullptr && drv.pass == 0) {
        block = static_cast<uint8_t*>(calloc(BITSPERBLOCK / 8, 1));
        if (block == nullptr && !bt.nospace) {
            bt.nospace = true;
            warning("out of space for bit table");
        }
    }
    int bit = bt.bit++;
    if (block == nullptr)
        return false;
    uint8_t& byte = block[bit / 8];
    uint8_t mask = uint8_t(1 << (bit % 8));
    switch (drv.pass) {
    case 0:
        return false;
    case 1:
        if (fits) {
            byte |= mask;
            sc.DOTSCT->s_gain = uint16_t(sc.DOTSCT->s_gain + gain);
        }
        return fits;
    default:
        if ((byte & mask) && !fits)
            assert2("comm7", 225);
        return (byte & mask) != 0;
    }
}

void regsize(int w)
{
    bool ok1 = sizeok(opnd.s1, w & 1);
    bool ok2 = sizeok(opnd.s2, w & 1);
    if (!ok1 || !ok2)
        serror("register error");
}

void ea_1(int reg)
{
    Slot& s = opnd.s1;
    if (s.mode < 0 || (s.mode & 0x38) || (reg & ~0x38)) {
        serror("bad operand");
        return;
    }
    emit1(reg | s.mode);
    switch (s.mode >> 6) {
    case 1: relocated(s, 1); break;
    case 2: relocated(s, 2); break;
    case 0:
        if (s.mode == M_DIRECT)
            relocated(s, 2);
        break;
    default: break;
    }
}

void ea_2(int reg)
{
    opnd.s1 = opnd.s2;
    opnd.s2.rel = 0;
    ea_1(reg);
}

// An invalid register combination is reported and then assembled as r/m 0,
// so that the line keeps its two bits in the table and one error.
void indexed()
{
    Slot& s = opnd.s2;
    if (s.mode < 0 || s.mode > 7) {
        serror("register error");
        s.mode = 0;
    }
    bool fits8 = fitsbyte(s.typ, s.val);
    bool zero = fits8 && s.val == 0 && s.mode != M_DIRECT;
    if (!small(fits8, 1)) {
        small(false, 1);
        s.mode |= 0x80;
    } else if (!small(zero, 1)) {
        s.mode |= 0x40;
    }
}

void reverse()
{
    std::swap(opnd.s1, opnd.s2);
}

void branch(int opcode, uint16_t type, int32_t value)
{
    int extra = opcode == 0xEB ? 1 : 3;
    // Modulo 2^32: any 32-bit target is an expression's value.
    int32_t d = int32_t(uint32_t(value) - sc.DOTVAL - 2u);
    if (drv.pass == 1 && d > 0 && (type & S_DOT) == 0 && sc.DOTSCT != nullptr)
        d -= sc.DOTSCT->s_gain;
    // In pass 1 a label ahead still has its pass-0 place, and comes the
    // jump's own saving (extra) closer once the jump is short.  A "." target
    // moves with the jump, LOOP and JCXZ have no long form to save from, and
    // pass 2 knows the final distance: for them the distance is taken as it
    // is, or 128 to 130 ahead would pass for a byte and wrap backwards.
    bool nolong = opcode >= 0xE0 && opcode <= 0xE3;
    bool estimate = drv.pass == 1 && (type & S_DOT) == 0 && !nolong;
    int32_t e = d > 0 && estimate ? d - extra : d;
    bool fits = e >= -128 && e <= 127 && (type & ~S_DOT & S_TYP) == sc.DOTTYP;
    if (nolong) {
        // No long form.  A target in another section or undefined cannot
        // be reached: "too big", and its pending reference is dropped, as
        // no relocation record is made for a one-byte displacement.
        if (!fits) {
            nofit();
            sc.relonami = 0;
        }
        emit1(opcode);
        emit1(d & 0xFF);
        return;
    }
    if (small(fits, extra)) {
        emit1(opcode);
        emit1(d & 0xFF);
        return;
    }
    if (opcode != 0xEB) {
        emit1(opcode ^ 1);
        emit1(3);
        d -= 2;
    }
    d -= 1;
    emit1(0xE9);
    newrelo(type, RELO2 | RELPC);
    emit2(d);
}

void pushop(int v)
{
    regsize(1);
    Slot& s = opnd.s1;
    if (issreg(s)) {
        if (v == 1 && s.mode == M_SREG + 1) {
            badoperands();
            return;
        }
        emit1((s.mode & 3) * 8 + v + 6);
    } else if (isreg(s)) {
        emit1(0x50 + v * 8 + regof(s));
    } else if (v == 1) {
        emit1(0x8F);
        ea_1(0);
    } else if (isimm(s)) {
        if (small(fitsbyte(s.typ, s.val), 1)) {
            emit1(0x6A);
            relocated(s, 1);
        } else {
            emit1(0x68);
            relocated(s, 2);
        }
    } else {
        emit1(0xFF);
        ea_1(0x30);
    }
}

void addop(int v)
{
    regsize(v);
    int w = v & 1;
    Slot& src = opnd.s2;
    Slot& dst = opnd.s1;
    if (isreg(src)) {
        emit1(v);
        ea_1(regof(src) * 8);
    } else if (isimm(src) && isacc(dst)) {
        emit1(v + 4);
        relocated(src, w + 1);
    } else if (!isimm(src)) {
        if (!isreg(dst)) {
            badoperands();
            return;
        }
        emit1(v + 2);
        ea_2(regof(dst) * 8);
    } else {
        int group = v & 0x38;
        if (w == 0)
            withimm(0x80, group, 1);
        else if (small(fitsbyte(src.typ, src.val) && group != 0x08 && group != 0x20 && group != 0x30, 1))
            withimm(0x83, group, 1);
        else
            withimm(0x81, group, 2);
    }
}

void rolop(int v)
{
    bool ok = sizeok(opnd.s1, v & 1);
    if (!ok)
        serror("register error");
    int w = v & 1;
    Slot& cnt = opnd.s2;
    if (cnt.mode == M_REG8 + 1) {
        emit1(0xD2 + w);
        ea_1(v & 0x38);
    } else if (!isimm(cnt)) {
        badoperands();
    } else if (small(cnt.val == 1, 1) || (drv.bflag && cnt.val == 1)) {
        // A shift by 1 keeps its 8088 form also under -b, which makes every
        // other choice long: the form with a count byte is not the 8088's.
        emit1(0xD0 + w);
        ea_1(v & 0x38);
    } else {
        int16_t c = static_cast<int16_t>(cnt.val & 0xFFFF);
        if (cnt.typ != S_ABS || c < -128 || c > 127)
            nofit();
        not8088();
        withimm(0xC0 + w, v & 0x38, 1);
    }
}

void incop(int v)
{
    regsize(v);
    if ((v & 1) && isreg(opnd.s1)) {
        emit1(0x40 + (v & 8) + regof(opnd.s1));
    } else {
        emit1(0xFE + (v & 1));
        ea_1(v & 8);
    }
}

void callop(int v)
{
    regsize(1);
    Slot& s = opnd.s1;
    if (!isimm(s)) {
        emit1(0xFF);
        ea_1(v & 0x38);
    } else if ((v >> 8) == 0xE9) {
        sc.relonami = s.rel;
        branch(0xEB, s.typ, s.val);
    } else {
        int32_t d = int32_t(uint32_t(s.val) - sc.DOTVAL - 3u);
        emit1(0xE8);
        sc.relonami = s.rel;
        newrelo(s.typ, RELO2 | RELPC);
        emit2(d);
    }
}

void xchg(int v)
{
    regsize(v);
    if (isacc(opnd.s2) || !isreg(opnd.s1))
        reverse();
    if ((v & 1) && isacc(opnd.s1) && isreg(opnd.s2)) {
        emit1(0x90 + regof(opnd.s2));
    } else if (!isreg(opnd.s1)) {
        badoperands();
    } else {
        emit1(0x86 + (v & 1));
        ea_2(regof(opnd.s1) * 8);
    }
}

void test(int v)
{
    regsize(v);
    int w = v & 1;
    if (isimm(opnd.s1) || isreg(opnd.s2))
        reverse();
    Slot& src = opnd.s2;
    if (isimm(src) && isacc(opnd.s1)) {
        emit1(0xA8 + w);
        relocated(src, w + 1);
    } else if (!isimm(src)) {
        if (!isreg(opnd.s1)) {
            badoperands();
            return;
        }
        emit1(0x84 + w);
        ea_2(regof(opnd.s1) * 8);
    } else {
        withimm(0xF6 + w, 0, w + 1);
    }
}

void mov(int v)
{
    regsize(v);
    int w = v & 1;
    Slot& dst = opnd.s1;
    Slot& src = opnd.s2;
    if (issreg(dst)) {
        emit1(0x8E);
        ea_2((dst.mode & 3) * 8);
    } else if (issreg(src)) {
        emit1(0x8C);
        ea_1((src.mode & 3) * 8);
    } else if (!isimm(src)) {
        if (isacc(src) && dst.mode == M_DIRECT) {
            emit1(0xA2 + w);
            relocated(dst, 2);
        } else if (isacc(dst) && src.mode == M_DIRECT) {
            emit1(0xA0 + w);
            relocated(src, 2);
        } else if (!isreg(src)) {
            if (!isreg(dst)) {
                badoperands();
                return;
            }
            emit1(0x8A + w);
            ea_2(regof(dst) * 8);
        } else {
            emit1(0x88 + w);
            ea_1(regof(src) * 8);
        }
    } else if (!isreg(dst)) {
        withimm(0xC6 + w, 0, w + 1);
    } else {
        emit1(0xB0 + w * 8 + regof(dst));
        relocated(src, w + 1);
    }
}

void imul(int v)
{
    regsize(v);
    Slot& src = opnd.s2;
    if (!isimm(src) || (src.typ & S_TYP) != S_ABS) {
        serror("bad operand");
        return;
    }
    not8088();
    if (small(fitsbyte(src.typ, src.val), 1))
        withimm(0x6B, 0, 1);
    else
        withimm(0x69, 0, 2);
}
