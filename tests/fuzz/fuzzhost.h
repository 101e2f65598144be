// What the fuzz targets of the run-time host and the tracer share: a scratch
// directory that holds every file they write and a reader of the parts of an
// input.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cpu.h"
#include "fuzzhooks.h"
#include "hooks.h"

// The scratch directory, made once per process and removed at its end.  Its
// path holds no ".", so that a base name formed in it is the whole path.
inline const char *scratchdir()
{
    // Plain characters, not a string: the removal at the end of the process
    // runs after the static objects are gone.
    static char dir[32] = "/tmp/fuzzscratchXXXXXX";
    static bool made = [] {
        if (!mkdtemp(dir))
            abort();
        atexit([] {
            std::string rm = std::string("rm -rf ") + dir;
            if (system(rm.c_str()) != 0)
                fprintf(stderr, "could not remove %s\n", dir);
        });
        return true;
    }();
    (void)made;
    return dir;
}

// The folder of one target in the scratch directory, made when first asked
// for: each target clears its own.
inline std::string scratchfolder(const char *target)
{
    std::string dir = std::string(scratchdir()) + "/" + target;
    mkdir(dir.c_str(), 0700);
    return dir;
}

inline void scratchwrite(const std::string &path, const uint8_t *data, size_t n)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    if (n)
        fwrite(data, 1, n, f);
    fclose(f);
}

// Removes every file of a folder except those named in `keep` (a list of
// names, each followed by a NUL, ending with an empty one).
inline void scratchclear(const std::string &dir, const char *keep = "\0")
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        abort();
    while (dirent *e = readdir(d)) {
        bool kept = e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2]));
        for (const char *k = keep; *k && !kept; k += strlen(k) + 1)
            kept = strcmp(k, e->d_name) == 0;
        if (!kept)
            unlink((dir + "/" + e->d_name).c_str());
    }
    closedir(d);
}

// Writes `n` bytes at physical address `p` onwards, wrapping at 1 MB.
inline void fuzzplacebytes(uint32_t p, const uint8_t *bytes, size_t n)
{
    for (size_t i = 0; i < n; i++)
        cpu.m[(p + i) % MEMSIZE] = bytes[i];
}

// An input cut into a header of fixed size (missing bytes read as 0) and the
// rest.
struct Fuzzinput {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    uint8_t byte(size_t k) const { return k < size ? data[k] : 0; }
    uint16_t word(size_t k) const { return uint16_t(byte(k) | byte(k + 1) << 8); }
    // The next n bytes (fewer at the end of the input).
    const uint8_t *take(size_t &n)
    {
        const uint8_t *p = data + std::min(at, size);
        n = std::min(n, size - std::min(at, size));
        at += n;
        return p;
    }
};
