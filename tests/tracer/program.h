// Test fixture: a small program written as load file, line map, folded source
// (and, per test, command and input files) in a fresh folder, loaded by the
// real loader with the tracer's side in place.
#pragma once

#include <unistd.h>

#include <fstream>
#include <string>

#include "breakpoints.h"
#include "capture.h"
#include "commands.h"
#include "display.h"
#include "interp.h"
#include "loadfile.h"
#include "loader.h"
#include "sidefiles.h"
#include "tracer.h"
#include "traceside.h"

// Lines and code offsets of the program.
//   1 @0 start: mov ax,1      4 @7 sub: push ax
//   2 @3        call sub      5 @8      pop ax
//   3 @6        hlt           6 @9      ret
//   7    buf: data 41 42 ff ff 01 00 09 7f 80 20
inline const char *const SOURCE =
    "start:\tmov ax,1\n\tcall sub\n\thlt\nsub:\tpush ax\n\tpop ax\n\tret\nbuf:\t.space 10\n";

// Writes hello.s, hello.$, hello.# and hello.88 for the base name.
inline bool writeprogram(const std::string &base)
{
    std::ofstream(base + ".s", std::ios::binary) << SOURCE;
    std::ofstream(base + ".$", std::ios::binary) << SOURCE;
    FILE *map = fopen((base + ".#").c_str(), "w");
    if (!map)
        return false;
    const int pairs[][2] = {{1, 0}, {2, 3}, {3, 6}, {4, 7}, {5, 8}, {6, 9}};
    for (auto &p : pairs)
        putlinepair(map, p[0], p[1]);
    fclose(map);
    Loadfile f;
    f.sections.push_back({0, 0, 1, {0xB8, 0x01, 0x00, 0xE8, 0x01, 0x00, 0xF4, 0x50, 0x58, 0xC3}});
    f.sections.push_back({0, 0, 2, {0x41, 0x42, 0xFF, 0xFF, 0x01, 0x00, 0x09, 0x7F, 0x80, 0x20}});
    f.names = {{"start", true, 2, 0, 0}, {"sub", true, 2, 0, 7}, {"buf", true, 3, 0, 0},
               {".text", true, 0, 0, 0}, {".data", true, 0, 0, 0}};
    return f.write(base + ".88");
}

class Program : public Terminal {
  protected:
    std::string dir, base;
    FILE *term = nullptr;

    void SetUp() override
    {
        Terminal::SetUp();
        char tmpl[] = "/tmp/vedratestXXXXXX";
        dir = mkdtemp(tmpl);
        base = dir + "/hello";
        ASSERT_TRUE(writeprogram(base));
        term = tmpfile();
        disp.errflag = 0;               // no message left by an earlier test
        cmds.term = term;
        cmds.echocol = 24;              // no typed line left half-echoed by an earlier test
        cmds.ttyname = "/dev/null";
    }
    void TearDown() override
    {
        for (const char *ext : {".s", ".$", ".#", ".88", ".i", ".t", ".tty"})
            unlink((base + ext).c_str());
        rmdir(dir.c_str());
        if (loader.L)
            fclose(loader.L);
        loader.L = nullptr;
        for (FILE **f : {&loader.INP, &loader.CMD})
            if (*f && *f != stdin && *f != term)
                fclose(*f);
        loader.INP = loader.CMD = nullptr;
        fclose(term);
        cmds.term = stdin;
        Terminal::TearDown();
    }
    void write(const char *ext, const std::string &text)
    {
        std::ofstream(base + ext, std::ios::binary) << text;
    }
    // What is typed on the terminal (standard input).
    void typed(const std::string &text)
    {
        fputs(text.c_str(), term);
        rewind(term);
    }
    // Loads the program as vedra does, with the recording hooks kept.
    void load()
    {
        auto print = hooks.print;
        auto pause = hooks.pause;
        auto finish = hooks.finish;
        cpu.traceflag = 1;
        cpu.stopvlag = 1;
        tracerlink();
        traceside.install();
        hooks.print = print;
        hooks.pause = pause;
        hooks.finish = finish;
        const char *argv[] = {base.c_str()};
        ASSERT_EQ(::load(1, argv), 0);
        for (FILE **f : {&loader.INP, &loader.CMD})
            if (*f == stdin)
                *f = term;
        traced.err.clear();
        traced.pauses = traced.pausesecs = 0;
    }
    // The machine stopped before the instruction at `offset`, as the cycle
    // leaves it: the opcode fetched.
    static void stopat(uint16_t offset) { goip(uint16_t(offset + 1)); }
};
