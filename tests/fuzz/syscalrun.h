// One run of the system calls on arbitrary arguments and memory, shared by
// the libFuzzer target and the ordinary test that replays inputs through it.
//
//   0-1 DS   2-3 SS   4-5 SP
//   6      bit 0: the tracer's build (traceflag); bits 1-3: number of calls
//          less one; bits 4-5: the bitmap window's scale (0: none open)
//   7      reserved
//   then the body (at most SYSBODY bytes), written at DS:0 and at SS:SP
//
// Call k (from 0) finds its call number and argument words at SS:SP + 16k.
// The host is confined: the calls run in the scratch directory, and the
// harness, before each call,
//   - turns every "/" of a file name (calls 5, 8, 9, 11) into "_", so that
//     no name leaves the directory;
//   - gives the call a descriptor of its own: standard input and output are
//     /dev/null and a scratch file while the run lasts, descriptor 2 is a
//     scratch file, descriptors that the run's own calls 5 and 8 returned
//     are kept, and any other is made one that is never open;
//   - answers call 2 (fork) itself, as a fork that failed (AX = -1), and
//     call 64 (the bitmap window) as a window whose shell reads /dev/null:
//     no process is ever started;
//   - holds the width and height of calls 64 and 65 to at most 256 pixels:
//     the bitmap file of a larger picture grows with the product of the two,
//     to gigabytes at 65535 by 65535, which the program may ask for but
//     which would only measure the disk.
// In the tracer's build the program's input is the body, one byte after the
// other, and its output goes nowhere.  Descriptors and files the run made
// are closed and removed afterwards.
#pragma once

#include <fcntl.h>

#include <set>

#include "bitmap.h"
#include "loaderrun.h"
#include "syscal.h"

constexpr size_t SYSHEAD = 8;
constexpr size_t SYSBODY = 4096;
constexpr uint16_t NEVEROPEN = 0xFFFF;

struct Sysfuzz {
    const uint8_t *body;
    size_t n, next;                 // the program's input: the body's bytes
    std::set<int> opened;           // descriptors the run's calls opened
    int err;                        // descriptor 2 of the program
};
inline Sysfuzz sysfuzz;

// The word at physical address p, wrapping at 1 MB.
inline uint16_t sysword(uint32_t p) { return uint16_t(cpu.m[p % MEMSIZE] | cpu.m[(p + 1) % MEMSIZE] << 8); }
inline void sysputword(uint32_t p, uint16_t v)
{
    cpu.m[p % MEMSIZE] = uint8_t(v);
    cpu.m[(p + 1) % MEMSIZE] = uint8_t(v >> 8);
}

// The name at DS:word of argument k stays in the directory.
inline void sysconfinename(uint32_t args, int k)
{
    uint32_t loc = uint32_t(cpu.ds) * 16 + sysword(args + 2 * k);
    for (size_t i = 0; i < room(loc, IMAGEEND) && cpu.m[loc + i]; i++)
        if (cpu.m[loc + i] == '/')
            cpu.m[loc + i] = '_';
}

// Returns the descriptor word the harness replaced, to be put back.
inline uint16_t sysconfinefd(uint32_t args)
{
    uint16_t fd = sysword(args);
    uint16_t mine = fd == 0 || fd == 1 || sysfuzz.opened.count(fd) ? fd : fd == 2 ? uint16_t(sysfuzz.err) : NEVEROPEN;
    sysputword(args, mine);
    return fd;
}

inline void sysholdsize(uint32_t args)
{
    for (int k = 0; k < 2; k++)
        if (sysword(args + 2 * k) > 256)
            sysputword(args + 2 * k, uint16_t(sysword(args + 2 * k) % 257));
}

// The bitmap window's shell: /dev/null reads its script.
inline int sysshell()
{
    static int shell = open("/dev/null", O_WRONLY | O_CLOEXEC);
    return shell;
}

// One call, confined.
inline void syscalconfined()
{
    uint32_t frame = uint32_t(cpu.ss) * 16 + reg(SP);
    uint32_t args = frame + 2;
    int call = int8_t(cpu.m[frame % MEMSIZE]);
    switch (call) {
    case 2:
        returnax(-1);
        return;
    case 64:
        sysholdsize(args);
        bitmap.pfildes[1] = sysshell();
        bitmap.termbitsize = sysword(args + 4) == 2 ? 2 : 1;
        return;
    case 65:
        sysholdsize(args);
        break;
    case 5:
    case 8:
    case 11:
        sysconfinename(args, 0);
        break;
    case 9:
        sysconfinename(args, 0);
        sysconfinename(args, 1);
        break;
    }
    bool hasfd = call == 3 || call == 4 || call == 6 || call == 19;
    uint16_t fd = hasfd ? sysconfinefd(args) : 0;
    syscal();
    if (hasfd)
        sysputword(args, fd);
    if ((call == 5 || call == 8) && int16_t(reg(AX)) >= 0)
        sysfuzz.opened.insert(reg(AX));
}

inline int sysgetchbp()
{
    return sysfuzz.next < sysfuzz.n ? static_cast<signed char>(sysfuzz.body[sysfuzz.next++]) : -1;
}

inline const char *syscalrun(const uint8_t *data, size_t size)
{
    Fuzzinput in{data, size, SYSHEAD};
    size_t n = SYSBODY;
    const uint8_t *body = in.take(n);
    uint8_t flags = in.byte(6);

    cpureset();
    fuzzcheckinghooks();
    cpu.traceflag = flags & 1;
    traceside = hosttraceside;
    traceside.getchbp = sysgetchbp;
    traceside.nextput = [](int) {};
    cpu.ds = in.word(0);
    cpu.ss = in.word(2);
    setreg(SP, in.word(4));
    fuzzplacebytes(uint32_t(cpu.ds) * 16, body, n);
    fuzzplacebytes(uint32_t(cpu.ss) * 16 + reg(SP), body, n);
    sysfuzz = Sysfuzz{body, n, 0, {}, -1};
    sys.eolgezien = 1;
    bitmap.termbitsize = flags >> 4 & 3;
    if (bitmap.termbitsize == 3)
        bitmap.termbitsize = 0;
    bitmap.pfildes[1] = bitmap.termbitsize ? sysshell() : -1;

    // In the directory, with standard input and output of its own.
    char home[4096];
    const std::string dir = scratchfolder("syscal");
    if (!getcwd(home, sizeof home) || chdir(dir.c_str()) != 0)
        abort();
    scratchclear(dir);
    fflush(stdout);
    int saved0 = dup(0), saved1 = dup(1);
    int null = open("/dev/null", O_RDONLY);
    int out = open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    sysfuzz.err = open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(null, 0);
    dup2(out, 1);
    close(null);
    close(out);
    clearerr(stdin);

    int calls = (flags >> 1 & 7) + 1;
    uint16_t sp = reg(SP);
    for (int k = 0; k < calls && !cpu.finished; k++) {
        setreg(SP, uint16_t(sp + 16 * k));
        syscalconfined();
    }

    fflush(stdout);
    close(sysfuzz.err);
    for (int fd : sysfuzz.opened)
        close(fd);
    dup2(saved0, 0);
    dup2(saved1, 1);
    close(saved0);
    close(saved1);
    clearerr(stdin);
    clearerr(stdout);
    bitmap.pfildes[1] = -1;
    bitmap.termbitsize = 0;
    loaderclose();
    scratchclear(dir);
    if (chdir(home) != 0)
        abort();
    return cpu.cs16 == uint32_t(cpu.cs) * 16 ? nullptr : "cs16 differs from cs*16";
}
