// Shifts, rotates, multiply and divide.  These set CF and OF directly and
// never touch ZF or SF.
#pragma once

#include "adr.h"
#include "arith.h"
#include "cond.h"
#include "hooks.h"

// One step of shift or rotate `o` (the reg field) on v, with the carry flag
// in cf; gives the overflow rule's value in of.
template <typename T, unsigned o> HOT T shiftstep(T v, uint8_t &cf, unsigned &of)
{
    constexpr unsigned top = TOP<T>;
    unsigned msb = (v & top) != 0, next = (v & (top >> 1)) != 0, lsb = v & 1;
    T r;
    switch (o) {
    case 0:                                                 // ROL
        r = T(v << 1 | msb);
        cf = uint8_t(msb);
        of = msb ^ next;
        break;
    case 1:                                                 // ROR
        r = T(v >> 1 | (lsb ? top : 0));
        cf = uint8_t(lsb);
        of = msb ^ lsb;
        break;
    case 2:                                                 // RCL
        r = T(v << 1 | cf);
        of = msb ^ next;
        cf = uint8_t(msb);
        break;
    case 3:                                                 // RCR
        r = T(v >> 1 | (cf ? top : 0));
        of = msb ^ cf;
        cf = uint8_t(lsb);
        break;
    case 4:                                                 // SHL, SAL
        r = T(v << 1);
        cf = uint8_t(msb);
        of = msb ^ next;
        break;
    case 5:                                                 // SHR
        r = T(v >> 1);
        cf = uint8_t(lsb);
        of = msb;
        break;
    default:                                                // SAR
        r = T(v >> 1 | (v & top));
        cf = uint8_t(lsb);
        of = 0;
        break;
    }
    return r;
}

// By 1 a step sets CF and OF; by CL the step is repeated CL times (0-255,
// not reduced), updating CF only, and SAR clears OF afterwards.
template <typename T, unsigned o> HOT void shift(const Operands &a, bool bycl)
{
    flagsnow();
    uint8_t cf = cpu.cf;
    unsigned of = 0;
    T v = T(a.EOP);
    if (!bycl) {
        v = shiftstep<T, o>(v, cf, of);
        cpu.ovf = uint8_t(of);
    } else {
        for (unsigned n = cpu.r[CL]; n > 0; n--)
            v = shiftstep<T, o>(v, cf, of);
        if (o == 7)
            cpu.ovf = 0;
    }
    cpu.cf = cf;
    storerm<T>(a, v);
}

// D0-D3, each operation its own instance.
template <typename T> HOT void shiftgroup(int opcode, bool bycl)
{
    unsigned o = regfield();
    Operands a = decode<T>();
    switch (o) {
    case 0: shift<T, 0>(a, bycl); break;
    case 1: shift<T, 1>(a, bycl); break;
    case 2: shift<T, 2>(a, bycl); break;
    case 3: shift<T, 3>(a, bycl); break;
    case 4: shift<T, 4>(a, bycl); break;
    case 5: shift<T, 5>(a, bycl); break;
    case 6: callout(spare, opcode); break;
    default: shift<T, 7>(a, bycl); break;
    }
}

// F6 and F7 /4, /5.  CF and OF tell whether the high half carries anything
// beyond the low half (its sign extension, for IMUL).
template <typename T> inline void mul(const Operands &a, bool sign)
{
    bool wide;
    if constexpr (sizeof(T) == 1) {
        unsigned al = cpu.r[AL], v = uint8_t(a.EOP);
        uint16_t p = sign ? uint16_t(int8_t(al) * int8_t(v)) : uint16_t(al * v);
        setreg(AX, p);
        wide = sign ? uint16_t(int8_t(p)) != p : (p >> 8) != 0;
    } else {
        uint32_t ax = reg(AX), v = a.EOP;
        uint32_t p = sign ? uint32_t(int32_t(int16_t(ax)) * int16_t(v)) : ax * v;
        cpu.l1 = int32_t(p);
        setreg(AX, uint16_t(p));
        setreg(DX, uint16_t(p >> 16));
        wide = sign ? uint32_t(int32_t(int16_t(p))) != p : (p >> 16) != 0;
    }
    settle();                           // ZF and SF stay those of the record
    cpu.cf = cpu.ovf = wide;
    cpu.ccvalid = 1;
}

// F6 and F7 /6, /7.  An out-of-range quotient is stored (truncated) in AL or
// AX before the division error is reported; AH or DX keeps its value.  With
// a divisor of 0 there is no quotient: AL or AX is left as it was.
template <typename T> inline void div(const Operands &a, bool sign)
{
    constexpr int64_t range = sizeof(T) == 1 ? 256 : 65536;
    int64_t dividend, divisor;
    if constexpr (sizeof(T) == 1) {
        dividend = sign ? int16_t(reg(AX)) : reg(AX);
        divisor = sign ? int8_t(a.EOP) : uint8_t(a.EOP);
    } else {
        uint32_t dxax = uint32_t(reg(DX)) << 16 | reg(AX);
        if (!sign && (dxax & 0x80000000u)) {
            callout(panic, "simulator can't handle dividends >=2**31");
            return;
        }
        dividend = sign ? int32_t(dxax) : int64_t(dxax);
        divisor = sign ? int16_t(a.EOP) : a.EOP;
        cpu.l1 = int32_t(dxax);
        cpu.l2 = int32_t(divisor);
    }
    if (divisor == 0) {
        callout(interrupt, 0);
        return;
    }
    // Every dividend and divisor fits 32 bits, and so does every quotient
    // but that of -2**31 by -1.
    int32_t n = int32_t(dividend), v = int32_t(divisor);
    bool over = n == INT32_MIN && v == -1;
    int64_t q = over ? -int64_t(n) : n / v, rem = over ? 0 : n % v;
    // Accepted quotients: 0..255, -128..127, 0..65535 and -32767..32767.
    int64_t lo = sign ? (sizeof(T) == 1 ? -128 : -32767) : 0;
    int64_t hi = sign ? range / 2 - 1 : range - 1;
    if constexpr (sizeof(T) == 1)
        cpu.r[AL] = uint8_t(q);
    else
        setreg(AX, uint16_t(q));
    if (q < lo || q > hi) {
        callout(interrupt, 0);
        return;
    }
    if constexpr (sizeof(T) == 1)
        cpu.r[AH] = uint8_t(rem);
    else
        setreg(DX, uint16_t(rem));
}

// F6, F7: TEST, NOT, NEG, MUL, IMUL, DIV, IDIV.
template <typename T> HOT void group3(int opcode)
{
    unsigned o = regfield();
    Operands a = decode<T>();
    switch (o) {
    case 0: testimm<T>(a); break;
    case 1: callout(spare, opcode); break;
    case 2: notrm<T>(a); break;
    case 3: negrm<T>(a); break;
    case 4: mul<T>(a, false); break;
    case 5: mul<T>(a, true); break;
    case 6: div<T>(a, false); break;
    default: div<T>(a, true); break;
    }
}
