#include "cpu.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "tier.h"

alignas(4096) Cpu cpu;

static_assert(MEMSIZE % 4096 == 0 && MIRRORSIZE % 4096 == 0);
static_assert(offsetof(Cpu, r) >= MEMSIZE + MIRRORSIZE);

// Maps the image and its tail onto one shared memory object, so that
// m[MEMSIZE + k] is m[k].  `keep` copies the current contents over.
static bool mapimage(bool keep)
{
    int fd = memfd_create("8088-memory", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ftruncate(fd, MEMSIZE) == 0;
    if (ok && keep)
        ok = pwrite(fd, cpu.m, MEMSIZE, 0) == ssize_t(MEMSIZE);
    ok = ok && mmap(cpu.m, MEMSIZE, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED;
    ok = ok && mmap(cpu.m + MEMSIZE, MIRRORSIZE, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0)
                   != MAP_FAILED;
    close(fd);
    return ok;
}

static bool mapped;

void cpuunshare()
{
    if (mapped)
        mapped = mapimage(true);
}

void cpureset()
{
    // A new mapping is all zeros, and a start then touches only the pages
    // its program uses.
    bool fresh = false;
    if (!mapped)
        fresh = mapped = mapimage(false);
    if (!fresh)
        std::memset(cpu.m, 0, MEMSIZE);
    if (!mapped)
        std::memset(cpu.m + MEMSIZE, 0, MIRRORSIZE);
    std::memset(reinterpret_cast<char *>(&cpu) + offsetof(Cpu, r), 0, sizeof(Cpu) - offsetof(Cpu, r));
    cpu.mask = 0xFF;
    cpu.blank = true;
    tierclear();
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
