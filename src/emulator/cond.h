// Condition codes: the flag rules of every flag-setting operation, written
// once for both widths, and the evaluator cc of the condition-code record.
#pragma once

#include "cpu.h"
#include "hooks.h"

// Operator codes of the record.
enum Opcode : int {
    ADDW, ADDB, ADCW, ADCB, INCW, INCB, SUBW, SUBB, SBBW, SBBB, DECW, DECB, LOGW, LOGB
};

template <typename T> constexpr unsigned BITS = 8 * sizeof(T);
template <typename T> constexpr unsigned TOP = 1u << (BITS<T> - 1);

// ccvalid: 0 until the flags are first evaluated (they come from the start
// record then), 1 while the flag variables are current, and 2 while the
// record of the last flag-setting instruction is not evaluated yet.  A
// flag-setting instruction stores its record and sets CF, which costs it
// little and spares INC, DEC, ADC and SBB (which take CF in) an
// evaluation; ZF, SF and OF are evaluated when something reads them.
// Whatever may look from outside an instruction sees them current: step()
// and interp() end with settle(), and so does every call out of the
// emulator.
constexpr int CCPENDING = 2;

// Stores the record of a flag-setting operation.  The carry taken in is
// stored only by the operations that read it (ADC, SBB): for the others the
// evaluator does not look at z/zc, so the store is left out of the hot path.
template <typename T, bool carry = false> HOT void record(int op, T a, T b, T c = 0)
{
    cpu.op = op;
    cpu.ccvalid = CCPENDING;
    if constexpr (sizeof(T) == 1) {
        cpu.xc = a; cpu.yc = b;
        if constexpr (carry)
            cpu.zc = c;
    } else {
        cpu.x = a; cpu.y = b;
        if constexpr (carry)
            cpu.z = c;
    }
}

// The four arithmetic flags of one operation.
struct Flags {
    uint8_t cf, zf, sf, of;
};

template <typename T> HOT Flags flagsof(T r, unsigned cf, unsigned of)
{
    return {uint8_t(cf), r == 0, (r & TOP<T>) != 0, uint8_t(of)};
}

// a + b + c (c the carry taken in).  OF: either step of the addition
// overflows on its own: a and b alike in sign with a + b unlike a, or
// a + b with its sign clear and the result with its sign set.
template <typename T> HOT Flags ruleadd(T a, T b, T c)
{
    uint32_t sum = uint32_t(a) + b + c;
    T s = T(a + b), r = T(sum);
    return flagsof<T>(r, (sum >> BITS<T>) & 1, ((~(a ^ b) & (a ^ s)) | (~s & r)) >> (BITS<T> - 1) & 1);
}

// a - b - c (c the borrow taken in).  OF: a and b unlike in sign with a - b
// unlike a, or a - b with its sign set and the result with its sign clear.
template <typename T> HOT Flags rulesub(T a, T b, T c)
{
    T d = T(a - b), r = T(a - b - c);
    return flagsof<T>(r, uint32_t(a) < uint32_t(b) + c, (((a ^ b) & (a ^ d)) | (d & ~r)) >> (BITS<T> - 1) & 1);
}

// a + 1 and a - 1 leave CF as it is.
template <typename T> HOT Flags ruleinc(T a) { return flagsof<T>(T(a + 1), cpu.cf, a == TOP<T> - 1); }
template <typename T> HOT Flags ruledec(T a) { return flagsof<T>(T(a - 1), cpu.cf, a == TOP<T>); }

// The result of AND, OR, XOR or TEST.
template <typename T> HOT Flags rulelogic(T r) { return flagsof<T>(r, 0, 0); }

// The unreduced word sum or difference, kept in l when the record is
// evaluated.
HOT void setl(uint32_t v) { cpu.l = int32_t(v); }

// The operations as the handlers use them: store the record and return the
// result.
template <typename T> constexpr int code(int word, int byte) { return sizeof(T) == 2 ? word : byte; }

template <typename T> HOT T adc(T a, T b, T carry)
{
    record<T, true>(code<T>(ADCW, ADCB), a, b, carry);
    uint32_t sum = uint32_t(a) + b + carry;
    cpu.cf = uint8_t(sum >> BITS<T>);
    return T(sum);
}

template <typename T> HOT T sbb(T a, T b, T borrow)
{
    record<T, true>(code<T>(SBBW, SBBB), a, b, borrow);
    cpu.cf = uint32_t(a) < uint32_t(b) + borrow;
    return T(a - b - borrow);
}

template <typename T> HOT T add(T a, T b)
{
    record<T>(code<T>(ADDW, ADDB), a, b);
    uint32_t sum = uint32_t(a) + b;
    cpu.cf = uint8_t(sum >> BITS<T>);
    return T(sum);
}

template <typename T> HOT T sub(T a, T b)
{
    record<T>(code<T>(SUBW, SUBB), a, b);
    cpu.cf = a < b;
    return T(a - b);
}

template <typename T> HOT T inc(T a)
{
    record<T>(code<T>(INCW, INCB), a, 1);
    return T(a + 1);
}

template <typename T> HOT T dec(T a)
{
    record<T>(code<T>(DECW, DECB), a, 1);
    return T(a - 1);
}

template <typename T> HOT T logic(T r)
{
    record<T>(code<T>(LOGW, LOGB), r, 0);
    cpu.cf = 0;
    return r;
}

// The flags of the record, or none for an invalid operator.
HOT bool evaluate(Flags &f)
{
    switch (cpu.op) {
    case ADDW: f = ruleadd<uint16_t>(cpu.x, cpu.y, 0); setl(uint32_t(cpu.x) + cpu.y); break;
    case ADDB: f = ruleadd<uint8_t>(cpu.xc, cpu.yc, 0); break;
    case ADCW: f = ruleadd<uint16_t>(cpu.x, cpu.y, cpu.z); setl(uint32_t(cpu.x) + cpu.y + cpu.z); break;
    case ADCB: f = ruleadd<uint8_t>(cpu.xc, cpu.yc, cpu.zc); break;
    case INCW: f = ruleinc<uint16_t>(cpu.x); break;
    case INCB: f = ruleinc<uint8_t>(cpu.xc); break;
    case SUBW: f = rulesub<uint16_t>(cpu.x, cpu.y, 0); setl(uint32_t(cpu.x) - cpu.y); break;
    case SUBB: f = rulesub<uint8_t>(cpu.xc, cpu.yc, 0); break;
    case SBBW: f = rulesub<uint16_t>(cpu.x, cpu.y, cpu.z); setl(uint32_t(cpu.x) - cpu.y - cpu.z); break;
    case SBBB: f = rulesub<uint8_t>(cpu.xc, cpu.yc, cpu.zc); break;
    case DECW: f = ruledec<uint16_t>(cpu.x); break;
    case DECB: f = ruledec<uint8_t>(cpu.xc); break;
    case LOGW: f = rulelogic<uint16_t>(cpu.x); break;
    case LOGB: f = rulelogic<uint8_t>(cpu.xc); break;
    default: return false;
    }
    return true;
}

// Evaluates the record into the flag variables.  The host calls it too
// (flagsready), outside the cycle, so its report of an invalid operator
// (which no instruction can store) goes out without callout: cpu.pcx may
// then lag behind the instruction in progress.
[[gnu::noinline]] inline void cc()
{
    Flags f;
    if (!evaluate(f)) {
        panic("Invalid operator for lazy condition code");
        return;
    }
    cpu.cf = f.cf;
    cpu.zerof = f.zf;
    cpu.signf = f.sf;
    cpu.ovf = f.of;
    cpu.ccvalid = 1;
}

// A handler that reads a flag, or keeps one, makes the flags current first:
// before the first flag-setting instruction they come from the start record.
HOT void flagsnow()
{
    if (cpu.ccvalid != 1)
        cc();
}

// Makes the flags current if a record waits, but leaves the start record
// unevaluated: for what looks at the machine from outside an instruction,
// and for handlers that set some flags and keep the rest as they are.
HOT void settle()
{
    if (cpu.ccvalid == CCPENDING)
        cc();
}

// INC and DEC keep CF, ADC and SBB take it in: a record sets it, so only
// the start record needs evaluating.
HOT void carrynow()
{
    if (cpu.ccvalid == 0)
        cc();
}
