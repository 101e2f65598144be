// Test fixture for the tracer: the terminal captured as bytes, standard
// error and the pauses recorded, the end of the run recorded instead of
// ending the process.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cpu.h"
#include "hooks.h"
#include "screen.h"

struct Traced {
    std::string err;
    int pauses = 0, pausesecs = 0, finishes = 0, status = -1;
};
inline Traced traced;

class Terminal : public ::testing::Test {
  protected:
    char *buf = nullptr;
    size_t len = 0;

    void SetUp() override
    {
        cpureset();
        resethooks();
        traced = Traced{};
        hooks.print = [](int fd, const char *text, size_t n) {
            if (fd == 2)
                traced.err.append(text, n);
        };
        hooks.pause = [](int s) {
            traced.pauses++;
            traced.pausesecs += s;
        };
        hooks.finish = [](int status) {
            traced.finishes++;
            traced.status = status;
        };
        scr.out = open_memstream(&buf, &len);
    }
    void TearDown() override
    {
        fclose(scr.out);
        free(buf);
        scr.out = stdout;
    }
    // What the terminal received since the last call.
    std::string sent()
    {
        fflush(scr.out);
        std::string s(buf, len);
        rewind(scr.out);
        fflush(scr.out);
        return s;
    }
    static std::string row(int r, int from = 0, int to = 79)
    {
        return std::string(scr.window + pos(r, from), size_t(to - from + 1));
    }
    static std::string move(int r, int c) { return "\033[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H"; }
};
