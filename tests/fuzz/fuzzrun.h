// One run of the emulator on arbitrary bytes, shared by the libFuzzer target
// and the ordinary test that replays inputs through it.
//
// The first HEADSIZE bytes give the machine state; the rest (at most
// MAXBODY bytes) is written at DS:BX, SS:SP, ES:DI and finally at CS:IP, so
// that it is both the code and the data the code reaches first:
//
//   0-15   r (AX BX CX DX SI DI BP SP, low byte first)
//   16-23  CS DS SS ES
//   24-25  IP
//   26-27  flag word
//   28     bit 0: ccvalid; bits 4-7: the record's operator
//   29-34  x y z          35-37  xc yc zc
//   38     bit 0: traceflag; bit 1: stopvlag; bits 2-4: nextint;
//          bit 5: that interrupt record ready; bit 6: codelength unbounded
//   39-40  instrcount     41-42  codelength (unless unbounded)
//   43     the opcode a breakpoint trap hands back
//
// The hooks never wait and never end the process.  After each pass of the
// cycle the invariants of the machine state are checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpu.h"
#include "fuzzhooks.h"
#include "hooks.h"
#include "interp.h"

constexpr size_t HEADSIZE = 44;
constexpr size_t MAXBODY = 4096;
constexpr int MAXSTEPS = 1000;

inline uint8_t fuzzbreakbyte;

// Writes `body` at physical address `p` onwards, wrapping at 1 MB.
inline void fuzzplace(uint32_t p, const uint8_t *body, size_t n)
{
    for (size_t i = 0; i < n; i++)
        cpu.m[(p + i) % MEMSIZE] = body[i];
}

inline void fuzzhooks()
{
    fuzzcheckinghooks();
    // A breakpoint's trap hands back the replaced opcode; a trap byte under
    // a trap stands for an unregistered breakpoint, which ends the run.
    hooks.breakpt = [] {
        cpu.dumpt = fuzzbreakbyte;
        if (cpu.dumpt == 0xF0)
            endrun(1);
    };
}

// The first broken invariant of the machine state, or nullptr.
inline const char *fuzzinvariant()
{
    if (cpu.cs16 != uint32_t(cpu.cs) * 16)
        return "cs16 differs from cs*16";
    for (uint8_t f : {cpu.cf, cpu.zerof, cpu.signf, cpu.intf, cpu.dirf, cpu.ovf})
        if (f > 1)
            return "a flag is neither 0 nor 1";
    // A transfer reaches at most FFFF:FFFF; the cycle wraps pcx at 1 MB
    // before each fetch, and one instruction takes it a few bytes further.
    if (cpu.pcx > 0x10FFEF)
        return "pcx beyond the highest CS:IP";
    // A step ends with the flags current (or the start record untouched),
    // never with a record waiting.
    if (cpu.ccvalid > 1)
        return "a flag record still waiting after the step";
    if (cpu.ovr > 2)
        return "override state out of range";
    // Addresses wrap at 1 MB: the tail beyond it holds the start's bytes.
    if (memcmp(cpu.m + MEMSIZE, cpu.m, TAIL) != 0)
        return "the tail of the image differs from its start";
    return nullptr;
}

// Sets the machine up from the input.
inline void fuzzsetup(const uint8_t *data, size_t size)
{
    uint8_t head[HEADSIZE] = {};
    memcpy(head, data, size < HEADSIZE ? size : HEADSIZE);
    const uint8_t *body = size > HEADSIZE ? data + HEADSIZE : nullptr;
    size_t n = size > HEADSIZE ? size - HEADSIZE : 0;
    if (n > MAXBODY)
        n = MAXBODY;
    auto w = [&](size_t k) { return uint16_t(head[k] | head[k + 1] << 8); };

    cpureset();
    fuzzhooks();
    memcpy(cpu.r, head, 16);
    cpu.ds = w(18);
    cpu.ss = w(20);
    cpu.es = w(22);
    gocs(w(16), w(24));
    setflagword(w(26));
    cpu.ccvalid = head[28] & 1;
    cpu.op = head[28] >> 4;
    cpu.x = w(29);
    cpu.y = w(31);
    cpu.z = w(33);
    cpu.xc = head[35];
    cpu.yc = head[36];
    cpu.zc = head[37];
    uint8_t control = head[38];
    cpu.traceflag = control & 1;
    cpu.stopvlag = control >> 1 & 1;
    cpu.nextint = control >> 2 & 7;
    cpu.intstruct[cpu.nextint][1] = control >> 5 & 1;
    cpu.instrcount = w(39);
    cpu.codelength = control & 0x40 ? 0x7FFFFFFF : w(41);
    fuzzbreakbyte = head[43];

    if (body) {
        fuzzplace(uint32_t(cpu.ds) * 16 + reg(BX), body, n);
        fuzzplace(uint32_t(cpu.ss) * 16 + reg(SP), body, n);
        fuzzplace(uint32_t(cpu.es) * 16 + reg(DI), body, n);
        fuzzplace(cpu.pcx, body, n);
    }

    cpu.mask = 0xFF;
}

// The machine record beyond the image, without l (written only when flags
// are evaluated), and a digest of the image.
inline std::vector<uint8_t> fuzzrecord()
{
    cpu.l = 0;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&cpu) + offsetof(Cpu, r);
    std::vector<uint8_t> v(p, p + sizeof(Cpu) - offsetof(Cpu, r));
    uint64_t h = 0xCBF29CE484222325u;
    for (uint32_t i = 0; i < MEMSIZE; i += 8) {
        uint64_t w;
        memcpy(&w, cpu.m + i, 8);
        h = (h ^ w) * 0x100000001B3u;
    }
    v.insert(v.end(), reinterpret_cast<uint8_t *>(&h), reinterpret_cast<uint8_t *>(&h) + 8);
    return v;
}

// Runs the input; returns the first broken invariant, or nullptr.  A run
// that ends within the passes is run again by interp, and must end in the
// same state.
inline const char *fuzzrun(const uint8_t *data, size_t size)
{
    fuzzsetup(data, size);
    for (int i = 0; i < MAXSTEPS && !cpu.finished; i++) {
        step();
        if (const char *broken = fuzzinvariant())
            return broken;
    }
    if (!cpu.finished)
        return nullptr;
    std::vector<uint8_t> stepped = fuzzrecord();
    fuzzsetup(data, size);
    interp();
    if (fuzzrecord() != stepped)
        return "interp ends unlike the stepped machine";
    return nullptr;
}
