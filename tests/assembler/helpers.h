// Small helpers of the assembler tests: text in and out of streams, a
// scratch directory, and fresh global state.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "diag.h"
#include "driver.h"
#include "fold.h"
#include "lex.h"
#include "sect.h"
#include "wr.h"

// A stream holding text, positioned at its start.
inline FILE* textstream(const std::string& text)
{
    FILE* f = tmpfile();
    fwrite(text.data(), 1, text.size(), f);
    rewind(f);
    return f;
}

// Everything written to a stream so far.
inline std::string contents(FILE* f)
{
    fflush(f);
    long pos = ftell(f);
    std::string s(size_t(pos), '\0');
    rewind(f);
    size_t n = fread(s.data(), 1, s.size(), f);
    s.resize(n);
    fseek(f, pos, SEEK_SET);
    return s;
}

inline std::string readfile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writefile(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A fresh directory under the system's temporary directory, removed at the
// end of the test.
struct Scratch {
    std::filesystem::path dir;
    Scratch()
    {
        char tmpl[] = "/tmp/orvantestXXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
    std::filesystem::path operator/(const std::string& name) const { return dir / name; }
};

// The assembler's global state as at the start of a run.
inline void freshstate()
{
    orvanreset();
    enterkeywords();
}
