// interp runs the passes of step() one after the other, but leaves the
// flags waiting between them where step() makes them current.  Whatever
// the code, a run by interp must end in exactly the state, messages and
// output of the same machine stepped pass by pass until the run ends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine.h"
#include "snapshot.h"

namespace {

constexpr int MAXPASSES = 3000;

// A machine with pseudo-random registers, segments, flags, record and code
// (the code is also the data at DS:BX, SS:SP and ES:DI).  The code segment
// is at times near the top of memory, so that fetches wrap at 1 MB, and the
// code range is at times short.  Some run under the tracer, with a count
// that reaches a report or its end, and a few with the tracer stopping
// before every instruction.
void randommachine(uint64_t &s)
{
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    };
    cpureset();
    installrecorders();
    // Memory full of varied bytes: whatever the code reads matters.
    uint64_t fill = next();
    for (uint32_t i = 0; i < MEMSIZE; i += 8) {
        uint64_t v = (i + fill) * 0x9E3779B97F4A7C15u;
        std::memcpy(cpu.m + i, &v, 8);
    }
    for (uint8_t &b : cpu.r)
        b = uint8_t(next());
    cpu.ds = uint16_t(next());
    cpu.ss = uint16_t(next());
    cpu.es = uint16_t(next());
    uint16_t cs = next() % 4 == 0 ? uint16_t(0xFFF0 + next() % 16) : uint16_t(next());
    gocs(cs, uint16_t(next()));
    setflagword(uint16_t(next()));
    cpu.ccvalid = next() & 1;
    cpu.op = int(next() % 14);
    cpu.x = uint16_t(next());
    cpu.y = uint16_t(next());
    cpu.z = next() & 1;
    cpu.xc = uint8_t(next());
    cpu.yc = uint8_t(next());
    cpu.zc = next() & 1;
    switch (next() % 8) {
    case 0: cpu.traceflag = cpu.stopvlag = 1; break;
    case 1: case 2: case 3:
        cpu.traceflag = 1;
        cpu.instrcount = int32_t(0x4000 * (next() % 3) + next() % 40);
        break;
    default: break;
    }
    cpu.codelength = next() % 2 ? 0x7FFFFFFF : int32_t(uint16_t(cpu.pcx - cpu.cs16) + next() % 64);
    std::vector<uint8_t> body(next() % 200);
    for (uint8_t &b : body)
        b = uint8_t(next());
    // HLT now and then, so that runs also end normally.
    for (size_t i = 0; i < body.size(); i += 1 + next() % 32)
        body[i] = 0xF4;
    for (uint32_t p : {uint32_t(cpu.ds) * 16 + reg(BX), uint32_t(cpu.ss) * 16 + reg(SP),
                       uint32_t(cpu.es) * 16 + reg(DI), cpu.pcx})
        for (size_t i = 0; i < body.size(); i++)
            cpu.m[(p + i) % MEMSIZE] = body[i];
}

TEST(Run, InterpEndsLikeTheSteppedMachine)
{
    int compared = 0;
    uint64_t seed = 0x2545F4914F6CDD1Du;
    for (int i = 0; i < 3000; i++) {
        uint64_t s = seed;
        randommachine(s);
        int passes = 0;
        while (!cpu.finished && passes < MAXPASSES) {
            step();
            passes++;
        }
        if (!cpu.finished) {            // a run without end: nothing to compare
            seed = s;
            continue;
        }
        Snapshot stepped = snapshot();
        s = seed;
        randommachine(s);
        seed = s;
        interp();
        Snapshot run = snapshot();
        ASSERT_EQ(difference(stepped, run), "") << "machine " << i;
        compared++;
    }
    EXPECT_GT(compared, 1000);
}

// Flags are evaluated only when read, but whatever the host sees during a
// run finds them current: the system call, a report, the end of the run and,
// under the tracer, its stop before each instruction.
std::vector<std::string> seen;

void look(const char *who)
{
    char line[48];
    snprintf(line, sizeof line, "%s %03X %d", who, flagword(), cpu.ccvalid);
    seen.push_back(line);
}

TEST_F(Machine, HooksSeeTheFlagsOfTheLastInstruction)
{
    for (bool traced : {false, true}) {
        SetUp();
        seen.clear();
        hooks.syscal = [] { look("sys"); };
        hooks.erroutine = [] { look("report"); };
        hooks.finish = [](int) { look("end"); };
        hooks.dump = [] { look("dump"); };
        cpu.traceflag = cpu.stopvlag = traced;
        given("AX=0001 BX=0002");
        // CMP AX,BX; SYS; INC AX; undefined 60; SUB AX,AX; HLT
        code("3B C3 0F 40 60 2B C0 F4");
        interp();
        std::vector<std::string> expected = {"sys 081 1", "report 001 1", "end 040 1"};
        if (traced)
            expected = {"dump 000 0", "dump 081 1", "sys 081 1", "dump 081 1", "dump 001 1",
                        "report 001 1", "dump 001 1", "dump 040 1", "end 040 1"};
        EXPECT_EQ(seen, expected) << (traced ? "traced" : "untraced");
    }
}

} // namespace
