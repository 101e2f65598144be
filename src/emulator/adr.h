// Operand decoders: the ModR/M byte and its displacement name a register
// (reg field) and a register or memory location (mod and r/m fields).
#pragma once

#include <array>

#include "cpu.h"

// Register index (word) and byte offset (byte) of a 3-bit register field.
constexpr uint8_t WORDREG[8] = {AX, CX, DX, BX, SP, BP, SI, DI};
constexpr uint8_t BYTEREG[8] = {AL, CL, DL, BL, AH, CH, DH, BH};

// Everything a ModR/M value fixes, one entry for each of the 256 values.
struct Modrm {
    uint8_t base, index;        // byte offsets in r of the word registers
                                // added to the offset...
    uint16_t basemask, indexmask;  // ...when their mask is 0xFFFF
    uint8_t disp;               // displacement bytes: 0, 1 (sign-extended) or 2
    uint8_t stack;              // the default segment is SS, not DS
    uint8_t memory;             // a memory operand (mod 0-2)
    uint8_t regw, regb;         // reg field as register index / byte offset
    uint8_t rmw, rmb;           // r/m field likewise (register forms)
    uint8_t regwat, rmwat;      // byte offsets in r of the word registers
};                              // (16 bytes an entry: the index is a shift)
static_assert(sizeof(Modrm) == 16);

constexpr std::array<Modrm, 256> makemodrm()
{
    std::array<Modrm, 256> t{};
    for (unsigned v = 0; v < 256; v++) {
        unsigned mod = v >> 6, reg = (v >> 3) & 7, rm = v & 7;
        Modrm e{};
        e.regw = WORDREG[reg];
        e.regb = BYTEREG[reg];
        e.rmw = WORDREG[rm];
        e.rmb = BYTEREG[rm];
        e.regwat = uint8_t(2 * e.regw);
        e.rmwat = uint8_t(2 * e.rmw);
        e.memory = mod != 3;
        if (e.memory) {
            constexpr uint8_t base[8] = {BX, BX, BP, BP, SI, DI, BP, BX};
            constexpr uint8_t index[8] = {SI, DI, SI, DI, 0, 0, 0, 0};
            e.base = uint8_t(2 * base[rm]);
            e.basemask = 0xFFFF;
            e.index = uint8_t(2 * index[rm]);
            e.indexmask = rm < 4 ? 0xFFFF : 0;
            e.stack = rm == 2 || rm == 3 || (rm == 6 && mod != 0);
            e.disp = uint8_t(mod);
            if (mod == 0 && rm == 6) {      // 16-bit direct address
                e.basemask = 0;
                e.disp = 2;
            }
        }
        t[v] = e;
    }
    return t;
}

constexpr std::array<Modrm, 256> MODRM = makemodrm();

// What a decoder hands to its handler, in the handler's registers: nothing
// reads them after the instruction, so they are not kept in the machine.
struct Operands {
    uint16_t EA;        // memory: the offset; register: r/m's index or byte offset
    uint16_t EOP;       // value of the r/m operand (a byte operand: the byte)
    uint16_t ROP;       // value of the reg operand (likewise)
    uint8_t *eapc;      // the r/m operand, in m or in r
    uint8_t *rap;       // the reg operand in r: rapw (word) or rapc (byte)
    bool memory;        // the r/m operand is in memory
};

// A memory operand: its offset and its location.
struct Address {
    uint16_t EA;
    uint8_t *eapc;
};

// The memory operand of ModR/M value v (mod 0-2; the reg field is 0), its
// displacement read at pcx.  One instance per form, so that each adds just
// its own registers.
template <uint8_t v> HOT Address addressof()
{
    constexpr Modrm e = MODRM[v];
    uint16_t ea = 0;
    if constexpr (e.disp == 1) {
        ea = uint16_t(int8_t(cpu.m[cpu.pcx]));
        cpu.pcx += 1;
    } else if constexpr (e.disp == 2) {
        ea = word(cpu.m + cpu.pcx);
        cpu.pcx += 2;
    }
    if constexpr (e.basemask != 0)
        ea = uint16_t(ea + word(cpu.r + e.base));
    if constexpr (e.indexmask != 0)
        ea = uint16_t(ea + word(cpu.r + e.index));
    return {ea, at(e.stack ? cpu.ss : cpu.ds, ea)};
}

#define ADDRESSFORMS(mod)                                                    \
    case mod | 0: return addressof<mod | 0>();                              \
    case mod | 1: return addressof<mod | 1>();                              \
    case mod | 2: return addressof<mod | 2>();                              \
    case mod | 3: return addressof<mod | 3>();                              \
    case mod | 4: return addressof<mod | 4>();                              \
    case mod | 5: return addressof<mod | 5>();                              \
    case mod | 6: return addressof<mod | 6>();                              \
    case mod | 7: return addressof<mod | 7>();

// The memory operand of ModR/M value v (below 0xC0).
[[gnu::noinline]] inline Address address(uint8_t v)
{
    switch (v & 0xC7) {
    ADDRESSFORMS(0x00)
    ADDRESSFORMS(0x40)
    ADDRESSFORMS(0x80)
    default: __builtin_unreachable();
    }
}

#undef ADDRESSFORMS

// Reads the ModR/M byte and its displacement and locates both operands;
// T is uint16_t for a word operation (wd), uint8_t for a byte one (by).
template <typename T> HOT Operands decode()
{
    constexpr bool wide = sizeof(T) == 2;
    uint8_t v = cpu.m[cpu.pcx++];
    const Modrm &e = MODRM[v];
    Operands o;
    o.memory = v < 0xC0;
    if (o.memory) {
        Address m = address(v);
        o.EA = m.EA;
        o.eapc = m.eapc;
    } else {
        o.EA = wide ? e.rmw : e.rmb;
        o.eapc = cpu.r + (wide ? e.rmwat : e.rmb);
    }
    o.rap = cpu.r + (wide ? e.regwat : e.regb);
    o.EOP = wide ? word(o.eapc) : *o.eapc;
    o.ROP = wide ? word(o.rap) : *o.rap;
    return o;
}

HOT Operands wd() { return decode<uint16_t>(); }
HOT Operands by() { return decode<uint8_t>(); }

// The reg field of the ModR/M byte at pcx, for group opcodes, read before
// the decoder consumes it.
HOT unsigned regfield() { return (cpu.m[cpu.pcx] >> 3) & 7; }
