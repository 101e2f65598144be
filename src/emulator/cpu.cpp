#include "cpu.h"

#include <cstring>

// Page-aligned, so that every program lays the machine out alike in the
// host's memory and caches.
alignas(4096) Cpu cpu;

void cpureset()
{
    // The image starts out as zeros with the process, and a start then
    // touches only the pages its program uses: only a later reset clears it.
    static bool fresh = true;
    if (!fresh)
        std::memset(cpu.m, 0, sizeof cpu.m);
    fresh = false;
    std::memset(reinterpret_cast<char *>(&cpu) + offsetof(Cpu, r), 0, sizeof(Cpu) - offsetof(Cpu, r));
    cpu.mask = 0xFF;
    cpu.blank = true;
}

uint16_t flagword()
{
    return uint16_t(cpu.ovf << 11 | cpu.dirf << 10 | cpu.intf << 9 | cpu.signf << 7 | cpu.zerof << 6 | cpu.cf);
}

void setflagword(uint16_t w)
{
    cpu.ovf = w >> 11 & 1;
    cpu.dirf = w >> 10 & 1;
    cpu.intf = w >> 9 & 1;
    cpu.signf = w >> 7 & 1;
    cpu.zerof = w >> 6 & 1;
    cpu.cf = w & 1;
}
