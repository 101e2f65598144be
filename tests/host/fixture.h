// In-process fixture: a fresh machine with hooks that record instead of
// printing, pausing or ending the process; and a scratch directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cpu.h"
#include "hooks.h"

// Hooks installed by the fixture append to one shared record, which tests read back after calling
// the machine's code directly; set-up empties that record and enters a new directory, so relative
// file names land there.
struct Recorded {
    std::string err;                // text for standard error (print hook, fd 2)
    std::string out;                // print hook, fd 1
    std::vector<std::string> messages;  // erroutine and meldroutine
    std::vector<int> pauses;
    std::vector<int> finishes;
};
inline Recorded recorded;

class HostTest : public ::testing::Test {
protected:
    std::string dir, home;

    void SetUp() override
    {
        cpureset();
        resethooks();
        recorded = Recorded{};
        hooks.print = [](int fd, const char *t, size_t n) { (fd == 2 ? recorded.err : recorded.out).append(t, n); };
        hooks.pause = [](int s) { recorded.pauses.push_back(s); };
        // Returns to its caller, so code after a finish still runs and one test can record several
        // statuses.
        hooks.finish = [](int s) { recorded.finishes.push_back(s); };
        hooks.erroutine = [] { recorded.messages.push_back(cpu.errbuf); };
        hooks.meldroutine = [] { recorded.messages.push_back(cpu.errbuf); };
        // A writable array, because mkdtemp replaces the X's in place.
        char tmpl[] = "/tmp/hosttestXXXXXX";
        dir = mkdtemp(tmpl);
        char cwd[4096];
        home = getcwd(cwd, sizeof cwd);
        EXPECT_EQ(0, chdir(dir.c_str()));
    }
    void TearDown() override
    {
        // Leaves the directory before deleting it, so the next set-up's getcwd still has an
        // existing directory to name.
        EXPECT_EQ(0, chdir(home.c_str()));
        std::string rm = "rm -rf " + dir;
        EXPECT_EQ(0, system(rm.c_str()));
    }
};

inline void writefile(const std::string &name, const std::string &text)
{
    FILE *f = fopen(name.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

inline std::string readfile(const std::string &name)
{
    std::string s;
    FILE *f = fopen(name.c_str(), "rb");
    // A missing file yields this marker, so a comparison fails with readable text.
    if (!f)
        return "<missing>";
    for (int c; (c = getc(f)) != EOF;)
        s += char(c);
    fclose(f);
    return s;
}
