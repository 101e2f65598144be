// The 8088 encoders.  The grammar collects an instruction's operands into
// two slots and calls one encoder per family with the keyword's value; the
// encoders build the ModR/M byte and displacement, emit the bytes and ask
// for relocation records.  Short or long forms are chosen through small(),
// the same number of times in every pass.
#pragma once

#include <cstdint>

// Operand modes.
constexpr int M_REG8 = 0xC0;    // + register: 8-bit register
constexpr int M_REG16 = 0xC8;   // + register: 16-bit register (bit 3 until regsize)
constexpr int M_SREG = 0x10;    // + register: segment register
constexpr int M_IMM = 0x20;     // immediate expression
constexpr int M_DIRECT = 6;     // direct address (mod 0, r/m 6)
constexpr int M_BAD = -1;       // an index register combination without r/m code

struct Slot {
    int mode;
    uint16_t typ;    // the expression's type and value
    int32_t val;
    int32_t rel;     // the saved relocation reference (relonami)
};

// The two operand slots; an operand is read into slot 2 and an instruction
// with one operand, or the first of two, copies it into slot 1.
struct Operands {
    Slot s1, s2;
};
extern Operands opnd;

bool small(bool fits, int gain);
void regsize(int w);
void ea_1(int reg);
void ea_2(int reg);
void indexed();
void reverse();
void branch(int opcode, uint16_t type, int32_t value);
void pushop(int v);
void addop(int v);
void rolop(int v);
void incop(int v);
void callop(int v);
void xchg(int v);
void test(int v);
void mov(int v);
void imul(int v);
