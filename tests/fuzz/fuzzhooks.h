// What every fuzz run shares: hooks that check what leaves the emulator and
// otherwise do nothing, and the pseudo-random stream of the replay tests.
#pragma once

#include <cstdint>
#include <cstring>

#include "cpu.h"
#include "hooks.h"

// Every report must leave a terminated text in errbuf; text goes only to
// descriptors 1 and 2.  Pauses and the end of the run do nothing (the end
// only marks the machine finished).
inline void fuzzcheckinghooks()
{
    resethooks();
    static auto checktext = [] {
        if (!memchr(cpu.errbuf, 0, sizeof cpu.errbuf))
            __builtin_trap();
    };
    hooks.erroutine = [] { checktext(); };
    hooks.meldroutine = [] { checktext(); };
    hooks.print = [](int fd, const char *text, size_t len) {
        if ((fd != 1 && fd != 2) || (len > 0 && !text))
            __builtin_trap();
    };
}

struct Xorshift {
    uint64_t s;
    uint64_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
};
