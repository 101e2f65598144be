// One assembly of arbitrary bytes, in the process: the libFuzzer target
// and the replay of its corpus in the ordinary suite both run it.  The
// first byte chooses options (bit 0 "-b", bit 1 "-u", bit 2 the listing
// "-d1700"); the rest is the source.  The run ends through stop(), whose
// hook throws back here; standard output and error are silenced meanwhile.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"
#include "lex.h"

struct Stopped {
    int status;
};

inline int assemblebytes(const uint8_t* data, size_t size)
{
    static const std::string dir = [] {
        char d[] = "/tmp/orvanfuzzXXXXXX";
        return std::string(mkdtemp(d) != nullptr ? d : ".");
    }();
    std::string src = dir + "/f.s";
    FILE* f = fopen(src.c_str(), "wb");
    if (f == nullptr)
        return 0;
    uint8_t flags = size > 0 ? data[0] : 0;
    if (size > 0)
        fwrite(data + 1, 1, size - 1, f);
    fclose(f);

    std::vector<std::string> args{"orvan"};
    if (flags & 1)
        args.push_back("-b");
    if (flags & 2)
        args.push_back("-u");
    if (flags & 4)
        args.push_back("-d1700");
    args.push_back("-o" + dir + "/f");
    args.push_back(src);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The temporary files of a run are made in the current directory.
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr || chdir(dir.c_str()) != 0)
        return 0;
    fflush(stdout);
    fflush(stderr);
    int out = dup(1), err = dup(2), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    int status = -1;
    orvanreset();
    enterkeywords();
    drv.stophook = [](int st) { throw Stopped{st}; };
    try {
        orvan(int(args.size()), argv.data());
    } catch (const Stopped& s) {
        status = s.status;
    }
    fflush(stdout);
    fflush(stderr);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    close(null);
    if (chdir(cwd) != 0)
        return status;
    return status;
}
