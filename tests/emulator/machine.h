// Test fixture for the emulator: a fresh machine with recording hooks, code
// written at CS:IP, and machine state written and checked as short texts
// such as "AX=1234 CF=1 [DS:0010]=12 [SS:FFFE]w=1000".
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cpu.h"
#include "hooks.h"
#include "interp.h"

struct Recorded {
    std::vector<std::string> messages;      // "E text" or "M text"
    std::vector<int> depth;                 // procdepth arguments
    std::string out, err;                   // print hook, fd 1 and 2
    int dumps = 0, pauses = 0, breakpts = 0;
    int finishes = 0;
    uint8_t breakbyte = 0x90;               // what breakpt hands back
};

inline Recorded rec;

inline void installrecorders()
{
    rec = Recorded{};
    resethooks();
    hooks.erroutine = [] { rec.messages.push_back(std::string("E ") + cpu.errbuf); };
    hooks.meldroutine = [] { rec.messages.push_back(std::string("M ") + cpu.errbuf); };
    hooks.procdepth = [](int how, uint16_t, uint16_t) { rec.depth.push_back(how); };
    hooks.dump = [] { rec.dumps++; };
    hooks.pause = [](int) { rec.pauses++; };
    hooks.breakpt = [] {
        rec.breakpts++;
        cpu.dumpt = rec.breakbyte;
    };
    hooks.print = [](int fd, const char *text, size_t len) {
        (fd == 1 ? rec.out : rec.err).append(text, len);
    };
    hooks.finish = [](int) { rec.finishes++; };
}

// The random programs' and states' numbers: xorshift, so that each test
// sees the same ones on every run.
struct Random {
    uint64_t seed;
    uint64_t operator()()
    {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    }
};

// One named piece of state: a register, a flag or a memory byte or word.
struct Field {
    enum Kind { WORD, BYTE, SEG, IPREG, FLAG, MEM } kind;
    unsigned index = 0;                     // register, byte offset, flag bit
    std::string seg;                        // memory: CS DS SS ES or a hex number
    uint16_t off = 0;
    bool wide = false;                      // memory word
    uint16_t value = 0;
};

inline uint16_t segvalue(const std::string &s)
{
    if (s == "CS") return cpu.cs;
    if (s == "DS") return cpu.ds;
    if (s == "SS") return cpu.ss;
    if (s == "ES") return cpu.es;
    return uint16_t(std::stoul(s, nullptr, 16));
}

inline uint8_t *flagvar(unsigned bit)
{
    switch (bit) {
    case 0: return &cpu.cf;
    case 6: return &cpu.zerof;
    case 7: return &cpu.signf;
    case 9: return &cpu.intf;
    case 10: return &cpu.dirf;
    default: return &cpu.ovf;
    }
}

inline Field parsefield(const std::string &item)
{
    static const char *words[] = {"AX", "BX", "CX", "DX", "SI", "DI", "BP", "SP"};
    static const char *bytes[] = {"AL", "AH", "BL", "BH", "CL", "CH", "DL", "DH"};
    static const std::pair<const char *, unsigned> flags[] = {
        {"CF", 0}, {"ZF", 6}, {"SF", 7}, {"IF", 9}, {"DF", 10}, {"OF", 11}};
    size_t eq = item.find('=');
    std::string name = item.substr(0, eq);
    Field f{};
    f.value = uint16_t(std::stoul(item.substr(eq + 1), nullptr, 16));
    if (name[0] == '[') {
        size_t colon = name.find(':'), close = name.find(']');
        f.kind = Field::MEM;
        f.seg = name.substr(1, colon - 1);
        f.off = uint16_t(std::stoul(name.substr(colon + 1, close - colon - 1), nullptr, 16));
        f.wide = name.size() > close + 1 && name[close + 1] == 'w';
        return f;
    }
    for (unsigned k = 0; k < 8; k++) {
        if (name == words[k]) { f.kind = Field::WORD; f.index = k; return f; }
        if (name == bytes[k]) { f.kind = Field::BYTE; f.index = k; return f; }
    }
    for (auto [n, bit] : flags)
        if (name == n) { f.kind = Field::FLAG; f.index = bit; return f; }
    if (name == "IP") { f.kind = Field::IPREG; return f; }
    static const char *segs[] = {"CS", "DS", "SS", "ES"};
    for (unsigned k = 0; k < 4; k++)
        if (name == segs[k]) { f.kind = Field::SEG; f.index = k; return f; }
    ADD_FAILURE() << "unknown field " << item;
    return f;
}

inline uint16_t *segreg(unsigned k)
{
    uint16_t *s[] = {&cpu.cs, &cpu.ds, &cpu.ss, &cpu.es};
    return s[k];
}

// Sets the state named in `text`.  Setting a flag makes the flags current.
inline void given(const std::string &text)
{
    std::istringstream in(text);
    for (std::string item; in >> item;) {
        Field f = parsefield(item);
        switch (f.kind) {
        case Field::WORD: setreg(f.index, f.value); break;
        case Field::BYTE: cpu.r[f.index] = uint8_t(f.value); break;
        case Field::SEG:
            *segreg(f.index) = f.value;
            if (f.index == 0) {
                uint16_t oldip = ip();
                cpu.cs16 = uint32_t(f.value) * 16;
                goip(oldip);
            }
            break;
        case Field::IPREG: goip(f.value); break;
        case Field::FLAG: *flagvar(f.index) = uint8_t(f.value); cpu.ccvalid = 1; break;
        case Field::MEM:
            if (f.wide) putword(at(segvalue(f.seg), f.off), f.value);
            else *at(segvalue(f.seg), f.off) = uint8_t(f.value);
            break;
        }
    }
}

// Checks the state named in `text`; returns a description of every mismatch.
inline std::string mismatches(const std::string &text)
{
    std::string bad;
    std::istringstream in(text);
    for (std::string item; in >> item;) {
        Field f = parsefield(item);
        uint16_t got = 0;
        switch (f.kind) {
        case Field::WORD: got = reg(f.index); break;
        case Field::BYTE: got = cpu.r[f.index]; break;
        case Field::SEG: got = *segreg(f.index); break;
        case Field::IPREG: got = ip(); break;
        case Field::FLAG: got = *flagvar(f.index); break;
        case Field::MEM: {
            uint8_t *p = at(segvalue(f.seg), f.off);
            got = f.wide ? word(p) : *p;
            break;
        }
        }
        if (got != f.value) {
            char line[32];
            snprintf(line, sizeof line, " (got %X)\n", got);
            bad.append("  expected ").append(item).append(line);
        }
    }
    return bad;
}

// Assembles "B8 34 12" into bytes.
inline std::vector<uint8_t> hexbytes(const std::string &text)
{
    std::istringstream in(text);
    std::vector<uint8_t> v;
    for (std::string b; in >> b;)
        v.push_back(uint8_t(std::stoul(b, nullptr, 16)));
    return v;
}

class Machine : public ::testing::Test {
protected:
    void SetUp() override
    {
        cpureset();
        installrecorders();
        cpu.codelength = 0x7FFFFFFF;
        // A layout like a loaded program's: code at 0, data after it.
        cpu.ds = cpu.es = 0x100;
        cpu.ss = 0x200;
        setreg(SP, 0x7FF8);
    }

    // Writes code at CS:IP.
    void code(const std::string &hex)
    {
        std::vector<uint8_t> b = hexbytes(hex);
        for (size_t i = 0; i < b.size(); i++)
            cpu.m[cpu.pcx + i] = b[i];
    }

    // Runs one whole instruction: a prefix and the instruction after it.
    void run1()
    {
        step();
        while (cpu.ovr && !cpu.finished)
            step();
    }
};

// One table row: code, state before, state expected after one instruction.
struct Case {
    const char *name;
    const char *code;
    const char *before;
    const char *after;
};

inline std::ostream &operator<<(std::ostream &o, const Case &c) { return o << c.name; }
