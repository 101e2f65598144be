// Small 8088 programs for the tests, written byte by byte: enough
// instructions to push arguments and make system calls.
#pragma once

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "loadfile.h"

struct Code {
    std::vector<uint8_t> b;

    Code &bytes(std::initializer_list<uint8_t> v)
    {
        b.insert(b.end(), v);
        return *this;
    }
    Code &movax(uint16_t v) { return bytes({0xB8, uint8_t(v), uint8_t(v >> 8)}); }
    Code &pushax() { return bytes({0x50}); }
    Code &push(uint16_t v) { return movax(v).pushax(); }
    Code &addsp(uint8_t n) { return bytes({0x83, 0xC4, n}); }
    Code &hlt() { return bytes({0xF4}); }
    // SYS with the call number and argument words pushed last to first; the
    // words are removed again afterwards.  AX holds the result.
    Code &sys(uint8_t call, std::initializer_list<uint16_t> args = {})
    {
        for (auto i = args.end(); i != args.begin();)
            push(*--i);
        push(call);
        bytes({0x0F});
        return addsp(uint8_t(2 * (args.size() + 1)));
    }
    uint16_t here() const { return uint16_t(b.size()); }
    // A short conditional or plain jump (opcode) to `target`, or, with no
    // target, to a place given later with `land`.
    Code &jump(uint8_t opcode, int target = -1)
    {
        bytes({opcode, uint8_t(target < 0 ? 0 : target - (here() + 2))});
        return *this;
    }
    void land(uint16_t jumpat) { b[jumpat + 1] = uint8_t(here() - (jumpat + 2)); }
    // Stores AX at DS:offset (MOV [offset], AX).
    Code &storeax(uint16_t offset) { return bytes({0xA3, uint8_t(offset), uint8_t(offset >> 8)}); }
    // Pushes the word at DS:offset (PUSH [offset]).
    Code &pushmem(uint16_t offset) { return bytes({0xFF, 0x36, uint8_t(offset), uint8_t(offset >> 8)}); }
};

// A load file of code (section 0) and data (section 1, addressed from DS:0).
inline Loadfile program(const Code &code, const std::string &data = "", uint32_t datasize = 0)
{
    Loadfile lf;
    lf.sections.push_back({0, 0, 2, code.b});
    Loadsection d{0, 0, 2, std::vector<uint8_t>(data.begin(), data.end())};
    d.size = std::max<uint32_t>(datasize, uint32_t(data.size()));
    lf.sections.push_back(d);
    return lf;
}

// Writes base.88 and a base.s older than it, so that the loader has no
// warning (and no pause) to give.
inline bool writeprogram(const std::string &base, const Loadfile &lf)
{
    if (!lf.write(base + ".88"))
        return false;
    FILE *f = fopen((base + ".s").c_str(), "w");
    if (!f)
        return false;
    fclose(f);
    timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
    return utimes((base + ".s").c_str(), old) == 0;
}
