#include <cstring>

#include "cond.h"
#include "program.h"

class BreakpointTest : public Program {
  protected:
    static std::string message() { return std::string(scr.window + pos(10, 24), 55); }
};

TEST_F(BreakpointTest, TableOfPermanentBreakpoints)
{
    load();
    stopat(0);
    zetbp(7);
    zetbp(7);                           // already set: ignored
    EXPECT_EQ(cpu.m[7], TRAP);
    clearbp(7);
    EXPECT_EQ(cpu.m[7], 0x50);
    clearbp(7);
    EXPECT_EQ(message().substr(0, 21), "break point not found");
    for (int a = 100; a < 131; a++)
        zetbp(a);
    EXPECT_EQ(cpu.m[130], TRAP);
    disp.errflag = 0;
    zetbp(200);
    EXPECT_EQ(message().substr(0, 22), "break point table full");
    EXPECT_EQ(cpu.m[200], 0);
    clearbp(115);
    zetbp(200);
    EXPECT_EQ(cpu.m[200], TRAP);
}

TEST_F(BreakpointTest, TrapHandsBackTheSavedByte)
{
    load();
    int dumps = 0;
    static int *counter;
    counter = &dumps;
    zetbp(0);                           // offset 0 is an address like the others
    zetbp(8);
    hooks.dump = [] { ++*counter; };
    stopat(0);
    breakpt();
    EXPECT_EQ(cpu.dumpt, 0xB8);
    stopat(8);
    breakpt();
    EXPECT_EQ(cpu.dumpt, 0x58);
    EXPECT_EQ(dumps, 2);
    stopat(5);                          // no breakpoint there: a LOCK byte of the program
    cpu.m[5] = TRAP;
    breakpt();
    EXPECT_EQ(traced.finishes, 1);
    EXPECT_EQ(traced.status, 1);
    EXPECT_EQ(message().substr(0, 16), "Wrong breakpoint");
}

// Steps onto the breakpoint's line (the trap byte is fetched before that
// stop), clears it there and runs on: the instruction under it runs, once,
// and the program goes on to its end as it would without the breakpoint.
TEST_F(BreakpointTest, ClearedAtAStepOntoItsLine)
{
    write(".t", "4b\n\n\n4c\nr\n");
    load();
    putword(at(cpu.ss, 0x7FF4), 0xEEEE);    // the slot PUSH AX writes
    uint8_t before[16];
    memcpy(before, cpu.m + uint32_t(cpu.ds) * 16, sizeof before);
    interp();
    EXPECT_EQ(traced.status, 0);
    EXPECT_EQ(message(), std::string(55, ' '));
    EXPECT_EQ(cpu.m[7], 0x50);
    EXPECT_EQ(reg(AX), 1);
    EXPECT_EQ(reg(SP), 0x7FF8);
    EXPECT_EQ(word(at(cpu.ss, 0x7FF4)), 1) << "PUSH AX ran";
    EXPECT_EQ(ip(), 7u);                // after the HLT at 6
    EXPECT_EQ(memcmp(before, cpu.m + uint32_t(cpu.ds) * 16, sizeof before), 0);
}

TEST_F(BreakpointTest, PermanentBreakpointStopsEveryTime)
{
    // The first instruction becomes a call of sub too: sub runs twice.
    write(".t", "4b\nr\nr\nq\n");
    load();
    cpu.m[0] = 0xE8;
    cpu.m[1] = 0x04;
    cpu.m[2] = 0x00;
    interp();
    EXPECT_EQ(traced.status, 0);
    EXPECT_EQ(traced.err, std::string(15, '\n'));
}

TEST_F(BreakpointTest, RunToALineWithABreakpointStopsTwice)
{
    // The temporary entry saves the trap byte: after its stop the trap byte
    // is dispatched and the permanent entry stops the program again.
    write(".t", "4b\n4g\nr\nq\n");
    load();
    interp();
    EXPECT_EQ(traced.status, 0);
    EXPECT_EQ(traced.err, std::string(15, '\n'));     // quit, not the end of the program
    EXPECT_EQ(cpu.m[7], TRAP);
    EXPECT_EQ(bps.bparr[0].address, -1);
}

TEST_F(BreakpointTest, CallsAndReturnsKeepTheDepth)
{
    load();
    goip(4);                            // the call at 3, announced after its opcode
    procdepth(1, ip(), reg(SP));
    EXPECT_EQ(bps.prdepth, 1);
    EXPECT_EQ(bps.stckprdepth[1], 2);
    EXPECT_EQ(bps.prstckpos[1], 0x7FF6);
    setreg(SP, 0x7FF6);
    procdepth(-1, ip(), reg(SP));
    EXPECT_EQ(bps.prdepth, 0);
    EXPECT_EQ(traced.finishes, 0);
    // 300 calls deep, past any 8-bit count, and back: every return passes
    // its check, and no depth is a stop on the way (255 neither).
    bps.bprdepth = NODEPTH;
    for (int i = 0; i < 300; i++) {
        setreg(SP, uint16_t(0x7FF8 - 2 * i));
        procdepth(2, ip(), reg(SP));
        EXPECT_EQ(cpu.stopvlag, 0) << i;
    }
    EXPECT_EQ(bps.prdepth, 300);
    for (int i = 299; i >= 0; i--) {
        setreg(SP, uint16_t(0x7FF6 - 2 * i));
        procdepth(-1, ip(), reg(SP));
    }
    EXPECT_EQ(bps.prdepth, 0);
    EXPECT_EQ(traced.finishes, 0);
}

TEST_F(BreakpointTest, DepthStopUsesBitZero)
{
    load();
    bps.bprdepth = 1;
    cpu.stopvlag = 0;
    procdepth(1, ip(), reg(SP));
    EXPECT_EQ(cpu.stopvlag, 1);
    cpu.stopvlag = 0xFF;
    procdepth(1, ip(), reg(SP));
    EXPECT_EQ(cpu.stopvlag, 0xFE);      // a single step still stops
}

TEST_F(BreakpointTest, ReturnOnAnUnbalancedStackEndsTheRun)
{
    for (const char *answer : {"r\n", "q\n"}) {
        write(".t", answer);
        load();
        stopat(9);
        bps.prdepth = 1;
        bps.prstckpos[1] = 0x7FF6;
        setreg(SP, 0x7FF4);             // a word left on the stack
        record<uint16_t>(SUBW, 1, 2, 0xFFFF);   // the flags of 1 - 2 still waiting
        static void (*report)() = hooks.erroutine;
        static int flagsatreport;
        flagsatreport = -1;
        hooks.erroutine = [] {
            flagsatreport = cpu.ccvalid == 1 ? cpu.cf : -1;
            report();
        };
        procdepth(-1, ip(), reg(SP));
        EXPECT_EQ(flagsatreport, 1);    // the report and the stop show them current
        EXPECT_EQ(traced.finishes, 1);
        EXPECT_EQ(traced.status, answer[0] == 'q' ? 0 : 1);
        EXPECT_NE(std::string(scr.window + pos(10, 22), 57).find("Return on suspicious stack pointer"),
                  std::string::npos);
        TearDown();
        SetUp();
    }
}

// The run holds calls without telling the tracer while no depth stop can
// fall among them; single steps tell it of each one at once.  Both must stop
// at the same instructions with the same depths, whatever depth the stop
// is at, and report a return on a wrong stack at the same place.
TEST_F(BreakpointTest, HeldCallsStopWhereSingleStepsStop)
{
    // 0: MOV CX,6; CALL f; HLT.  f (16): DEC CX; JZ back; CALL f; back: RET.
    // Six calls deep and back.  The second program pushes a word in f at
    // CX = 3 before returning.
    const std::vector<uint8_t> recursion = {0xB9, 0x06, 0x00, 0xE8, 0x0A, 0x00, 0xF4, 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 0x49, 0x74, 0x03, 0xE8, 0xFA, 0xFF, 0xC3};
    std::vector<uint8_t> unbalanced = recursion;
    // f: DEC CX; CMP CX,3; JNE +1; PUSH AX; JCXZ back; CALL f; back: RET
    unbalanced.resize(16);
    for (uint8_t b : {0x49, 0x83, 0xF9, 0x03, 0x75, 0x01, 0x50, 0xE3, 0x03, 0xE8, 0xF4, 0xFF, 0xC3})
        unbalanced.push_back(b);
    struct Stop {
        uint16_t ip;
        int depth;
        std::vector<int> lines, slots;
        bool operator==(const Stop &) const = default;
    };
    static std::vector<Stop> stops;
    struct Outcome {
        std::vector<Stop> stops;
        int status;
        bool operator==(const Outcome &) const = default;
    };
    auto run = [&](const std::vector<uint8_t> &code, int goal, bool stepping) {
        load();
        std::copy(code.begin(), code.end(), cpu.m + cpu.cs16);
        cpu.codelength = int32_t(code.size());
        cpu.instrcount = 0x7FFFFFFF;
        stops.clear();
        bps.bprdepth = goal;
        cpu.stopvlag = 0;
        hooks.dump = [] {
            Stop s{ip(), bps.prdepth, {}, {}};
            for (int d = 1; d <= bps.prdepth; d++) {
                s.lines.push_back(bps.stckprdepth[depthslot(d)]);
                s.slots.push_back(bps.prstckpos[depthslot(d)]);
            }
            stops.push_back(s);
            cpu.stopvlag = 0;
        };
        if (stepping) {
            while (!cpu.finished)
                step();
        } else {
            interp();
        }
        Outcome o{stops, traced.status};
        TearDown();
        SetUp();
        return o;
    };
    const std::vector<uint8_t> *programs[] = {&recursion, &unbalanced};
    for (const std::vector<uint8_t> *code : programs) {
        const bool balanced = code == &recursion;
        for (int goal : {NODEPTH, -1, 0, 1, 2, 3, 5, 6, 7}) {
            Outcome held = run(*code, goal, false), told = run(*code, goal, true);
            EXPECT_EQ(held, told) << (balanced ? "recursion" : "unbalanced") << ", stop at depth " << goal;
            EXPECT_EQ(told.status, balanced ? 0 : 1);
            if (balanced && goal == 3) {
                EXPECT_EQ(told.stops.size(), 2u) << "down to depth 3 and back up to it";
            }
        }
    }
}
