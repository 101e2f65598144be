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

template <typename T> HOT void record(int op, T a, T b, T c)
{
    cpu.op = op;
    if constexpr (sizeof(T) == 1) {
        cpu.xc = a; cpu.yc = b; cpu.zc = c;
    } else {
        cpu.x = a; cpu.y = b; cpu.z = c;
    }
}

template <typename T> HOT void setzs(T r)
{
    cpu.zerof = r == 0;
    cpu.signf = (r & TOP<T>) != 0;
}

// a + b + c (c the carry taken in).  OF: either step of the addition
// overflows on its own: a and b alike in sign with a + b unlike a, or
// a + b with its sign clear and the result with its sign set.
template <typename T> HOT T flagsadd(T a, T b, T c)
{
    uint32_t sum = uint32_t(a) + b + c;
    T s = T(a + b), r = T(sum);
    if constexpr (sizeof(T) == 2)
        cpu.l = int32_t(sum);
    cpu.cf = (sum >> BITS<T>) & 1;
    cpu.ovf = ((~(a ^ b) & (a ^ s)) | (~s & r)) >> (BITS<T> - 1) & 1;
    setzs(r);
    return r;
}

// a - b - c (c the borrow taken in).  OF: a and b unlike in sign with a - b
// unlike a, or a - b with its sign set and the result with its sign clear.
template <typename T> HOT T flagssub(T a, T b, T c)
{
    uint32_t diff = uint32_t(a) - b - c;
    T d = T(a - b), r = T(diff);
    if constexpr (sizeof(T) == 2)
        cpu.l = int32_t(diff);
    cpu.cf = uint32_t(a) < uint32_t(b) + c;
    cpu.ovf = (((a ^ b) & (a ^ d)) | (d & ~r)) >> (BITS<T> - 1) & 1;
    setzs(r);
    return r;
}

// a + 1 and a - 1 leave CF alone.
template <typename T> HOT T flagsinc(T a)
{
    T r = T(a + 1);
    cpu.ovf = a == TOP<T> - 1;
    setzs(r);
    return r;
}

template <typename T> HOT T flagsdec(T a)
{
    T r = T(a - 1);
    cpu.ovf = a == TOP<T>;
    setzs(r);
    return r;
}

// The result of AND, OR, XOR or TEST.
template <typename T> HOT void flagslogic(T r)
{
    cpu.cf = 0;
    cpu.ovf = 0;
    setzs(r);
}

// The operations as the handlers use them: store the record, derive the
// flags at once, and return the result.
template <typename T> constexpr int code(int word, int byte) { return sizeof(T) == 2 ? word : byte; }

template <typename T> HOT T add(T a, T b)
{
    record<T>(code<T>(ADDW, ADDB), a, b, 0);
    cpu.ccvalid = 1;
    return flagsadd<T>(a, b, 0);
}

template <typename T> HOT T adc(T a, T b, T carry)
{
    record<T>(code<T>(ADCW, ADCB), a, b, carry);
    cpu.ccvalid = 1;
    return flagsadd<T>(a, b, carry);
}

template <typename T> HOT T sub(T a, T b)
{
    record<T>(code<T>(SUBW, SUBB), a, b, 0);
    cpu.ccvalid = 1;
    return flagssub<T>(a, b, 0);
}

template <typename T> HOT T sbb(T a, T b, T borrow)
{
    record<T>(code<T>(SBBW, SBBB), a, b, borrow);
    cpu.ccvalid = 1;
    return flagssub<T>(a, b, borrow);
}

template <typename T> HOT T inc(T a)
{
    record<T>(code<T>(INCW, INCB), a, 1, 0);
    cpu.ccvalid = 1;
    return flagsinc(a);
}

template <typename T> HOT T dec(T a)
{
    record<T>(code<T>(DECW, DECB), a, 1, 0);
    cpu.ccvalid = 1;
    return flagsdec(a);
}

template <typename T> HOT T logic(T r)
{
    record<T>(code<T>(LOGW, LOGB), r, 0, 0);
    cpu.ccvalid = 1;
    flagslogic(r);
    return r;
}

// Evaluates the record.
inline void cc()
{
    switch (cpu.op) {
    case ADDW: flagsadd<uint16_t>(cpu.x, cpu.y, 0); break;
    case ADDB: flagsadd<uint8_t>(cpu.xc, cpu.yc, 0); break;
    case ADCW: flagsadd<uint16_t>(cpu.x, cpu.y, cpu.z); break;
    case ADCB: flagsadd<uint8_t>(cpu.xc, cpu.yc, cpu.zc); break;
    case INCW: flagsinc<uint16_t>(cpu.x); break;
    case INCB: flagsinc<uint8_t>(cpu.xc); break;
    case SUBW: flagssub<uint16_t>(cpu.x, cpu.y, 0); break;
    case SUBB: flagssub<uint8_t>(cpu.xc, cpu.yc, 0); break;
    case SBBW: flagssub<uint16_t>(cpu.x, cpu.y, cpu.z); break;
    case SBBB: flagssub<uint8_t>(cpu.xc, cpu.yc, cpu.zc); break;
    case DECW: flagsdec<uint16_t>(cpu.x); break;
    case DECB: flagsdec<uint8_t>(cpu.xc); break;
    case LOGW: flagslogic<uint16_t>(cpu.x); break;
    case LOGB: flagslogic<uint8_t>(cpu.xc); break;
    default:
        panic("Invalid operator for lazy condition code");
        return;
    }
    cpu.ccvalid = 1;
}

// A handler that reads a flag, or keeps one, makes the flags current first:
// before the first flag-setting instruction they come from the start record.
HOT void flagsnow()
{
    if (!cpu.ccvalid)
        cc();
}
