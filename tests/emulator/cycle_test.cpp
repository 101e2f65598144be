// The instruction cycle: the opcode map, prefixes, the tracer's hooks, the
// code-range check, the reports and the ways a run ends.
#include "machine.h"

#include "cond.h"

using Cycle = Machine;

TEST_F(Cycle, ByteRegistersAreHalvesOfWords)
{
    setreg(AX, 0x1234);
    cpu.r[AH] = 0xFF;
    EXPECT_EQ(reg(AX), 0xFF34);
    setreg(BX, 0x1111);
    cpu.r[BL] = 0x22;
    EXPECT_EQ(reg(BX), 0x1122);
    EXPECT_EQ(cpu.r[0], 0x34) << "low byte first";
}

// The offsets come from a volatile: with constant ones the compiler could
// take the two names of one byte for two bytes and reorder the accesses.
TEST_F(Cycle, MemoryBeyondOneMegabyteIsTheStartOfMemory)
{
    volatile uint16_t low = 5, high = 0xFFFF;
    cpu.m[low] = 0xAB;
    EXPECT_EQ(*at(0xFFFF, uint16_t(low + 0x10)), 0xAB);
    *at(0xFFFF, high) = 0xCD;               // 0x10FFEF, the highest address
    EXPECT_EQ(cpu.m[uint16_t(high - 0x10)], 0xCD);
}

// A reset clears the image; an address beyond 1 MB still reaches the start
// of memory afterwards.
TEST_F(Cycle, ResetEmptiesTheImageAndKeepsItsWrap)
{
    volatile uint32_t some[] = {0, 5, 0x1FFF, 0x2000, MEMSIZE - 1};
    for (uint32_t p : some)
        cpu.m[p] = 0x77;
    cpureset();
    for (uint32_t p : some)
        EXPECT_EQ(cpu.m[p], 0) << std::hex << p;
    volatile uint32_t low = 7;
    cpu.m[low] = 0x5A;
    EXPECT_EQ(*at(0xFFFF, uint16_t(low + 0x10)), 0x5A);
}

// The table of reported opcodes and group forms: the message, and where the
// next instruction starts.  Group forms consume their ModR/M byte and its
// displacement (here mod 2: two bytes) but no immediate.
struct Reported {
    std::string code, message;
    int length;
};

TEST_F(Cycle, ReportedOpcodesAreShownAndTheRunGoesOn)
{
    std::vector<Reported> table = {
        {"27", "E Instruction 27 not implemented", 1}, {"2F", "E Instruction 2F not implemented", 1},
        {"37", "E Instruction 37 not implemented", 1}, {"3F", "E Instruction 3F not implemented", 1},
        {"7A", "E Instruction 7A not implemented", 1}, {"7B", "E Instruction 7B not implemented", 1},
        {"D4", "E Instruction D4 not implemented", 1}, {"D5", "E Instruction D5 not implemented", 1},
        {"D8", "E Instruction D8 not implemented", 1},
        {"FF AF 34 12", "E Instruction FF not implemented", 4},
        {"69", "E 8086 undefined instruction 69", 1}, {"C0", "E 8086 undefined instruction C0", 1},
        {"C1", "E 8086 undefined instruction C1", 1}, {"C8", "E 8086 undefined instruction C8", 1},
        {"C9", "E 8086 undefined instruction C9", 1}, {"D6", "E 8086 undefined instruction D6", 1},
        {"F1", "E 8086 undefined instruction F1", 1},
        {"82 8F 34 12 05", "E 8086 undefined instruction 82", 4},
        {"82 A7 34 12 05", "E 8086 undefined instruction 82", 4},
        {"82 B7 34 12 05", "E 8086 undefined instruction 82", 4},
        {"8C A7 34 12", "E 8086 undefined instruction 8C", 4},
        {"8E BF 34 12", "E 8086 undefined instruction 8E", 4},
        {"F6 8F 34 12 05", "E 8086 undefined instruction F6", 4},
        {"F7 8F 34 12 05 00", "E 8086 undefined instruction F7", 4},
        {"FF BF 34 12", "E 8086 undefined instruction FF", 4},
    };
    for (int op = 0x60; op <= 0x6F; op++)
        if (op != 0x68 && op != 0x6A && op != 0x69) {
            char hex[3], msg[40];
            snprintf(hex, sizeof hex, "%02X", op);
            snprintf(msg, sizeof msg, "E 8086 undefined instruction %X", op);
            table.push_back({hex, msg, 1});
        }
    for (int op = 0xD9; op <= 0xDF; op++) {
        char hex[3], msg[40];
        snprintf(hex, sizeof hex, "%02X", op);
        snprintf(msg, sizeof msg, "E 8086 undefined instruction %X", op);
        table.push_back({hex, msg, 1});
    }
    for (const char *group : {"D0 B7 34 12", "D1 B7 34 12", "D2 B7 34 12", "D3 B7 34 12", "FE 97 34 12",
                              "FE 9F 34 12", "FE A7 34 12", "FE AF 34 12", "FE B7 34 12", "FE BF 34 12"}) {
        char msg[40];
        snprintf(msg, sizeof msg, "E 8086 undefined instruction %.2s", group);
        table.push_back({group, msg, 4});
    }
    for (const Reported &r : table) {
        SetUp();
        code(r.code);
        setreg(AX, 0x1234);
        run1();
        ASSERT_EQ(rec.messages.size(), 1u) << r.code;
        EXPECT_EQ(rec.messages[0], r.message) << r.code;
        EXPECT_EQ(ip(), r.length) << r.code;
        EXPECT_EQ(reg(AX), 0x1234) << r.code;
        EXPECT_FALSE(cpu.finished) << r.code;
    }
}

// Every other opcode and group form has a handler: none reports itself as
// undefined or missing.
TEST_F(Cycle, EveryOtherOpcodeHasAHandler)
{
    for (int op = 0; op < 256; op++) {
        if (op == 0x26 || op == 0x2E || op == 0x36 || op == 0x3E || op == 0xF0)
            continue;       // prefixes and the trap: the byte after them is an opcode
        for (int regf = 0; regf < 8; regf++) {
            SetUp();
            cpu.m[0] = uint8_t(op);
            cpu.m[1] = uint8_t(0xC0 | regf << 3);
            cpu.m[2] = 0xA4;    // a string opcode for the repeat prefixes
            setreg(AX, 0x0101);
            setreg(BX, 0x0101);
            setreg(CX, 0x0001);
            run1();
            for (const std::string &m : rec.messages) {
                bool reported = m.find("undefined") != std::string::npos || m.find("not implemented") != std::string::npos;
                if (!reported)
                    continue;
                unsigned named = 0;
                if (sscanf(m.c_str(), "E 8086 undefined instruction %X", &named) != 1)
                    sscanf(m.c_str(), "E Instruction %X", &named);
                EXPECT_EQ(named, unsigned(op)) << m;
                bool listed = (op >= 0x60 && op <= 0x6F && op != 0x68 && op != 0x6A) || op == 0x27 ||
                              op == 0x2F || op == 0x37 || op == 0x3F || op == 0x7A || op == 0x7B ||
                              op == 0xC0 || op == 0xC1 || op == 0xC8 || op == 0xC9 || (op >= 0xD4 && op <= 0xD6) ||
                              (op >= 0xD8 && op <= 0xDF) || op == 0xF1 ||
                              (op == 0x82 && (regf == 1 || regf == 4 || regf == 6)) ||
                              ((op == 0x8C || op == 0x8E) && regf >= 4) || (op >= 0xD0 && op <= 0xD3 && regf == 6) ||
                              ((op == 0xF6 || op == 0xF7) && regf == 1) || (op == 0xFE && regf >= 2) ||
                              (op == 0xFF && regf >= 5);
                EXPECT_TRUE(listed) << std::hex << op << " /" << regf << " reported: " << m;
            }
        }
    }
}

TEST_F(Cycle, OverriddenMoveReadsTheOverrideSegmentAndRestores)
{
    given("ES=0300 BX=0010 [0300:0010]w=BEEF [DS:0010]w=1111");
    code("26 8B 07");
    step();
    EXPECT_EQ(cpu.ds, 0x300) << "the prefix is an instruction of its own";
    EXPECT_EQ(cpu.ss, 0x300);
    step();
    EXPECT_EQ(mismatches("AX=BEEF DS=0100 SS=0200 ES=0300 IP=3"), "");
}

TEST_F(Cycle, OverriddenPushUsesTheSubstitutedStackSegment)
{
    given("ES=0300 AX=ABCD");
    code("36 50 26 50");
    run1();
    EXPECT_EQ(mismatches("[SS:7FF6]w=ABCD SS=0200"), "") << "SS override: the stack is SS as usual";
    run1();
    EXPECT_EQ(mismatches("[0300:7FF4]w=ABCD SP=7FF4 SS=0200 DS=0100"), "") << "ES override: the stack is ES";
}

// A second prefix replaces the first; afterwards DS and SS are what they
// were before the first.
TEST_F(Cycle, SecondOverrideWinsAndTheOriginalsComeBack)
{
    given("ES=0300 BX=0010 [0300:0010]w=1111 [CS:0010]w=2222 [DS:0010]w=3333");
    code("26 2E 8B 07 3E 26 8B 07 26 3E 8B 07");
    run1();
    EXPECT_EQ(mismatches("AX=2222 DS=0100 SS=0200"), "");
    run1();
    EXPECT_EQ(mismatches("AX=1111 DS=0100 SS=0200"), "");
    run1();
    EXPECT_EQ(mismatches("AX=3333 DS=0100 SS=0200"), "") << "DS override after ES: DS itself";
}

// An overridden instruction that loads DS or SS keeps the loaded value.
TEST_F(Cycle, OverriddenSegmentLoadKeepsTheLoadedValue)
{
    given("ES=0300 [0300:7FF8]w=0555 AX=0777 [DS:0020]w=1234 [DS:0022]w=0999");
    code("26 1F 2E 8E D0 3E C5 36 20 00");
    run1();
    EXPECT_EQ(mismatches("DS=0555 SS=0200 SP=7FFA"), "") << "POP DS popped from ES:SP";
    run1();
    EXPECT_EQ(mismatches("SS=0777 DS=0555"), "") << "MOV SS under CS override";
    cpu.ds = 0x100;
    run1();
    EXPECT_EQ(mismatches("DS=0999 SI=1234 SS=0777"), "") << "LDS under DS override";
}

TEST_F(Cycle, CodeRangeCheck)
{
    cpu.codelength = 3;
    code("90 90 90 90");
    for (int i = 0; i < 3; i++)
        step();
    EXPECT_FALSE(cpu.finished) << "the opcode at codelength - 1 executes";
    step();
    EXPECT_TRUE(cpu.finished);
    EXPECT_EQ(cpu.status, 1);
    EXPECT_EQ(rec.err, "Code out of range 4\n");
    EXPECT_EQ(rec.dumps, 0) << "the simulator does not stop";
}

// FFFF:0010 is physical 0x100000, which wraps to 0; the check still sees
// offset 0x10 of CS, beyond the code, in a single step and in a run.
TEST_F(Cycle, CodeRangeCheckOfAPositionPast1MB)
{
    for (bool single : {true, false}) {
        SetUp();
        cpu.codelength = 3;
        code("90 90 90");
        gocs(0xFFFF, 0x10);
        if (single)
            step();
        else
            interp();
        EXPECT_TRUE(cpu.finished);
        EXPECT_EQ(rec.err, "Code out of range 17\n");
    }
}

// A repeat loop reads the flags, so it evaluates the start record before
// the first flag-setting instruction; MUL then keeps its ZF of 1.
TEST_F(Cycle, RepeatLoopEvaluatesTheStartRecord)
{
    cpu.codelength = 100;
    code("F3 A4 F6 E3");                // rep movsb; mul bl
    setreg(CX, 2);
    step();
    step();
    EXPECT_EQ(cpu.ccvalid, 1);
    EXPECT_EQ(cpu.zerof, 1);
    EXPECT_EQ(flagword() & 0x40, 0x40);
}

TEST_F(Cycle, CodeRangeFailureStopsTheTracerFirst)
{
    cpu.traceflag = 1;
    cpu.instrcount = 100;
    cpu.codelength = 0;
    code("90");
    step();
    EXPECT_EQ(rec.dumps, 1);
    EXPECT_EQ(rec.err, "Code out of range 1\n");
    EXPECT_EQ(cpu.status, 1);
}

TEST_F(Cycle, TracerStopsBeforeTheInstruction)
{
    cpu.traceflag = 1;
    cpu.stopvlag = 1;
    code("40");
    hooks.dump = [] {
        rec.dumps++;
        EXPECT_EQ(reg(AX), 0) << "dump comes before the instruction";
        EXPECT_EQ(cpu.pcx, 1u) << "with the opcode fetched";
    };
    step();
    EXPECT_EQ(rec.dumps, 1);
    EXPECT_EQ(reg(AX), 1);
}

TEST_F(Cycle, CountDownReportsEvery16384AndStopsAtZero)
{
    cpu.traceflag = 1;
    cpu.instrcount = 0x8001;
    cpu.codelength = 0x7FFFFFFF;
    code("EB FE");
    for (int i = 0; i < 0x8001; i++)
        step();
    std::vector<std::string> expected = {"M Telstop   2", "M Telstop   1", "M Telstop   0"};
    EXPECT_EQ(rec.messages, expected);
    EXPECT_EQ(rec.dumps, 1);
    EXPECT_EQ(cpu.instrcount, 0);
}

// A count the tracer sets in the middle of a run (at a breakpoint's stop,
// say) is the one the rest of the run counts down, and the count is exact
// when the run ends.
TEST_F(Cycle, CountSetDuringARunGovernsTheRest)
{
    cpu.traceflag = 1;
    cpu.instrcount = 0x7FFFFFFF;
    cpu.codelength = 0x7FFFFFFF;
    code("90 90 90 F0 90 90 90 90 90 90 EB FE");          // the trap at offset 3
    hooks.breakpt = [] {
        rec.breakpts++;
        cpu.dumpt = 0x90;
        cpu.instrcount = 5;
    };
    hooks.dump = [] {
        rec.dumps++;
        endrun(0);
    };
    interp();
    EXPECT_EQ(rec.breakpts, 1);
    EXPECT_EQ(rec.dumps, 1);
    EXPECT_EQ(cpu.pcx, 9u) << "the trapped NOP and four more, then the stop before the fifth";
    EXPECT_EQ(cpu.instrcount, 0);
}

TEST_F(Cycle, SimulatorHasNoTraceHooks)
{
    code("E8 00 00 C3");
    setreg(SP, 0x7FF8);
    run1();
    run1();
    EXPECT_TRUE(rec.depth.empty());
    EXPECT_EQ(rec.dumps, 0);
}

// The tracer hears of every call at the moment SP - 2 is the slot of the
// return offset, and of every return before anything is popped.
TEST_F(Cycle, CallDepthNotifications)
{
    cpu.traceflag = 1;
    cpu.instrcount = 1000;
    static std::vector<uint16_t> sps;
    sps.clear();
    hooks.procdepth = [](int how, uint16_t at, uint16_t sp) {
        rec.depth.push_back(how);
        EXPECT_EQ(at, ip());
        sps.push_back(sp);
    };
    given("BX=0020 [DS:0010]w=0030 [DS:0012]w=0000");
    cpu.m[0x00] = 0xE8; cpu.m[0x01] = 0x0D; cpu.m[0x02] = 0x00;    // CALL 0x10
    cpu.m[0x10] = 0xFF; cpu.m[0x11] = 0xD3;                          // CALL BX
    cpu.m[0x20] = 0x9A; putword(cpu.m + 0x21, 0x0040); putword(cpu.m + 0x23, 0);   // CALL 0:0x40
    cpu.m[0x40] = 0xFF; cpu.m[0x41] = 0x1E; putword(cpu.m + 0x42, 0x0010);         // CALL FAR [0x10]
    cpu.m[0x30] = 0xCD; cpu.m[0x31] = 0x21;                          // INT 21h
    cpu.m[0x32] = 0xC3;                                              // RET
    for (int i = 0; i < 6; i++)
        run1();
    // An indirect call gives its whole length: 2 for CALL BX, 4 for the
    // far call through [0x10] with its two displacement bytes.
    EXPECT_EQ(rec.depth, (std::vector<int>{1, 2, 1, 4, 1, -1}));
    EXPECT_EQ(sps, (std::vector<uint16_t>{0x7FF8, 0x7FF6, 0x7FF2, 0x7FEE, 0x7FEC, 0x7FEC}));
}

TEST_F(Cycle, BreakpointRunsTheReplacedInstruction)
{
    rec.breakbyte = 0x40;   // INC AX
    code("F0 F0");
    cpu.codelength = 2;
    step();
    EXPECT_EQ(rec.breakpts, 1);
    EXPECT_EQ(reg(AX), 1);
    EXPECT_EQ(cpu.m[0], 0xF0) << "the trap byte stays";
    rec.breakbyte = 0xB0;   // MOV AL,imm8: its operand follows the trap byte
    cpu.m[2] = 0x77;
    step();
    EXPECT_EQ(cpu.r[AL], 0x77);
    EXPECT_EQ(ip(), 3);
}

TEST_F(Cycle, WaitNeverCompletes)
{
    code("9B");
    for (int i = 0; i < 3; i++)
        step();
    EXPECT_EQ(ip(), 0);
    cpu.intstruct[0][1] = 1;
    step();
    EXPECT_EQ(ip(), 1) << "a ready record lets it go on";
}

TEST_F(Cycle, HaltEndsTheRunNormally)
{
    code("F4");
    interp();
    EXPECT_EQ(rec.out, "Halt instruction executed.  End of run.\n");
    EXPECT_EQ(rec.err, "Normal exit\n");
    EXPECT_EQ(cpu.status, 0);
    EXPECT_EQ(rec.finishes, 1);
}

TEST_F(Cycle, SystemCallGoesToTheHost)
{
    static int calls;
    calls = 0;
    hooks.syscal = [] { calls++; };
    code("0F");
    run1();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ip(), 1);
}

// A hook sees the fetch position of the instruction in progress and may move
// it; the cycle goes on from where the hook left it.  Checked for single
// steps, the simulator's run and the tracer's run.
TEST_F(Cycle, HooksSeeAndMayMoveTheFetchPosition)
{
    enum Way { STEPS, SIMULATOR, TRACER };
    for (Way way : {STEPS, SIMULATOR, TRACER}) {
        SetUp();
        static std::vector<int> seen;
        seen.clear();
        hooks.syscal = [] {
            seen.push_back(ip());
            goip(7);                    // past the INC AX at 5
        };
        hooks.procdepth = [](int, uint16_t, uint16_t) { seen.push_back(ip()); };
        // CALL 4; HLT; SYS; INC AX; RET (skipped); at 7: INC CX; RET
        code("E8 01 00 F4 0F 40 C3 41 C3");
        cpu.traceflag = way == TRACER;
        cpu.instrcount = 1000;
        if (way == STEPS) {
            while (!cpu.finished)
                step();
        } else {
            interp();
        }
        // The tracer alone hears of the call (before its displacement is
        // read) and of the return (after its opcode).
        std::vector<int> want = way == TRACER ? std::vector<int>{1, 5, 9} : std::vector<int>{5};
        EXPECT_EQ(seen, want) << way;
        EXPECT_EQ(reg(AX), 0) << way;
        EXPECT_EQ(reg(CX), 1) << way;
        EXPECT_EQ(ip(), 4) << way << ": after the HLT";
        EXPECT_EQ(cpu.status, 0) << way;
    }
}

struct Fatal {
    const char *code;
    const char *before;
    const char *message;
};

TEST_F(Cycle, FatalStatesEndTheRun)
{
    const Fatal table[] = {
        {"CC", "", "E int 3 executed."},
        {"F3 26 A4", "", "E REP followed by nonstring operator."},
        {"F2 90", "", "E REP followed by nonstring operator."},
        {"F7 F3", "DX=8000 AX=0000 BX=0001", "E simulator can't handle dividends >=2**31"},
    };
    for (const Fatal &f : table) {
        SetUp();
        given(f.before);
        code(f.code);
        interp();
        EXPECT_EQ(rec.messages, std::vector<std::string>{f.message}) << f.code;
        EXPECT_EQ(cpu.status, 1) << f.code;
        EXPECT_EQ(rec.pauses, 1) << f.code;
    }
}

TEST_F(Cycle, InvalidOperatorInTheRecordIsFatal)
{
    cpu.op = 14;
    cc();
    EXPECT_EQ(rec.messages, std::vector<std::string>{"E Invalid operator for lazy condition code"});
    EXPECT_TRUE(cpu.finished);
}

// Interrupts and division errors are reported and change nothing else.
TEST_F(Cycle, InterruptReportsLeaveTheMachineAsItWas)
{
    const Case table[] = {
        {"INT 21h", "CD 21", "AX=1234", "AX=1234 SP=7FF8 IP=0002"},
        {"INTO with OF set", "CE", "OF=1", "SP=7FF8 IP=0001"},
        {"division by zero leaves AX", "F6 F3", "AX=1234 BL=00", "AX=1234 IP=0002"},
        {"word division by zero leaves AX and DX", "F7 F3", "DX=0001 AX=1234 BX=0000", "AX=1234 DX=0001"},
        {"DIV quotient too large keeps AH", "F6 F3", "AX=1000 BL=10", "AL=00 AH=10"},
        {"IDIV byte quotient 128", "F6 FB", "AX=0100 BL=02", "AL=80 AH=01"},
        {"IDIV word rejects -32768", "F7 FB", "DX=FFFF AX=8000 BX=0001", "AX=8000 DX=FFFF"},
        {"IDIV word of 80000000 by -1", "F7 FB", "DX=8000 AX=0000 BX=FFFF", "AX=0000 DX=8000"},
    };
    for (const Case &c : table) {
        SetUp();
        given(c.before);
        code(c.code);
        run1();
        EXPECT_EQ(mismatches(c.after), "") << c.name;
        ASSERT_EQ(rec.messages.size(), 1u) << c.name;
        EXPECT_EQ(rec.messages[0].substr(0, 12), "E Interrupt ") << c.name;
        EXPECT_FALSE(cpu.finished) << c.name;
    }
    EXPECT_EQ(rec.messages[0], "E Interrupt 0. Bad division?");
    SetUp();
    code("CD 21");
    run1();
    EXPECT_EQ(rec.messages[0], "E Interrupt 21. Bad division?");
}

// With CX = 0 no step is made: the flags are those any reader saw before,
// here the start record's (ZF of 0 + 0), now evaluated.
TEST_F(Cycle, RepeatedCompareWithCxZeroKeepsTheFlagsAsTheyWere)
{
    code("F3 AF");
    run1();
    EXPECT_EQ(cpu.ccvalid, 1);
    EXPECT_EQ(flagword(), 0x0040);
    EXPECT_EQ(reg(CX), 0);
}
