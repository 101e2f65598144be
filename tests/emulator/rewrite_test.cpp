// Programs that change their own code, the host changing it between runs,
// and code at the top of memory whose bytes wrap at 1 MB: a run by interp
// executes the bytes as they are when it fetches them, and ends as the same
// machine stepped pass by pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "machine.h"
#include "snapshot.h"

namespace {

// Runs the machine `setup` makes stepped (at most `passes` passes) and then
// by interp.  False when the stepped run did not end.
bool compare(const std::function<void()> &setup, Snapshot &stepped, Snapshot &run, int passes = 5000)
{
    setup();
    for (int i = 0; i < passes && !cpu.finished; i++)
        step();
    if (!cpu.finished)
        return false;
    stepped = snapshot();
    setup();
    interp();
    run = snapshot();
    return true;
}

#define EXPECT_SAME(stepped, run, what) EXPECT_EQ(difference(stepped, run), "") << what

// A machine with code at CS:100 (CS 1000); DS and ES are CS, so that the
// code's stores can reach its own bytes; SS is 3000, SP FFFE.
void machine(const std::vector<uint8_t> &code)
{
    cpureset();
    installrecorders();
    cpu.ds = cpu.es = 0x1000;
    cpu.ss = 0x3000;
    setreg(SP, 0xFFFE);
    gocs(0x1000, 0x100);
    cpu.codelength = 0x7FFFFFFF;
    std::copy(code.begin(), code.end(), cpu.m + 0x10100);
}

// Programs that change their own code: each must see its new bytes, and
// end with `want` in the named register as well as the stepped machine's
// whole state.
struct Rewrite {
    const char *name;
    std::vector<uint8_t> code;
    unsigned reg;                       // word register index
    uint16_t want;
    std::function<void()> more = [] {};
};

TEST(Rewrite, ProgramsThatRewriteTheirCodeSeeTheNewBytes)
{
    const Rewrite cases[] = {
        {"a store into the next instruction",
         {0xC6, 0x06, 0x06, 0x01, 0x05,     // mov byte [106],5
          0xB0, 0x00,                       // mov al,0 (its immediate at 106)
          0xF4},
         AX, 0x0005},
        // In these the loop's body L runs in the first round and then, after
        // the store, in the second.
        {"a store into code run in the loop's first round",
         {0xB9, 0x02, 0x00,                 // mov cx,2
          0xEB, 0x00,                       // jmp short L
          0xB3, 0x01,                       // L: mov bl,1 (immediate at 106)
          0xEB, 0x00,                       // jmp short
          0xC6, 0x06, 0x06, 0x01, 0x07,     // mov byte [106],7
          0xE2, 0xF5,                       // loop L
          0xF4},
         BX, 0x0007},
        {"a store by a string instruction",
         {0xB9, 0x02, 0x00,                 // mov cx,2
          0xEB, 0x00,                       // jmp short L
          0xB3, 0x01,                       // L: mov bl,1
          0xEB, 0x00,                       // jmp short
          0xBF, 0x06, 0x01,                 // mov di,106
          0xB0, 0x09,                       // mov al,9
          0xAA,                             // stosb
          0xE2, 0xF4,                       // loop L
          0xF4},
         BX, 0x0009},
        {"a word stored at the byte before an instruction run before",
         {0xB9, 0x02, 0x00,                 // 100 mov cx,2
          0xEB, 0x1B,                       // 103 jmp 120
          0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90,   // 105-10F
          0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90,   // 110-11A
          0x90, 0x90, 0x90, 0x90, 0x90,     // 11B-11F
          0xB3, 0x01,                       // 120 L: mov bl,1
          0xEB, 0x00,                       // 122 jmp short
          0xC7, 0x06, 0x1F, 0x01, 0x90, 0xB7,   // 124 mov word [11F],B790: L becomes mov bh,1
          0xE2, 0xF4,                       // 12A loop L
          0xF4},                            // 12C
         BX, 0x0101},
        {"a push into the bytes after it",
         {0x50,                             // push ax: AX=05B7 over the next two bytes
          0xB3, 0x01,                       // mov bl,1, which becomes mov bh,5
          0xF4},
         BX, 0x0500,
         [] {
             cpu.ss = 0x1000;
             setreg(SP, 0x103);
             setreg(AX, 0x05B7);
         }},
        {"a push into the CALL after it",
         {0x50,                             // 100 push ax: 0002 over the CALL's distance
          0xE8, 0x00, 0x00,                 // 101 call 104, which becomes call 106
          0xF4, 0xF4,                       // 104
          0xB3, 0x07,                       // 106 mov bl,7
          0xF4},
         BX, 0x0007,
         [] {
             cpu.ss = 0x1000;
             setreg(SP, 0x104);
             setreg(AX, 0x0002);
         }},
        {"a store through the addresses beyond 1 MB that wrap to the code",
         {0xB9, 0x02, 0x00,                 // mov cx,2
          0xEB, 0x00,                       // jmp short L
          0xB3, 0x01,                       // L: mov bl,1 (physical 106)
          0xEB, 0x00,                       // jmp short
          0xC6, 0x06, 0x16, 0x01, 0x07,     // mov byte [116],7: FFFF:0116 is 100106
          0xE2, 0xF5,                       // loop L
          0xF4},
         BX, 0x0007,
         [] {
             // FFFF:0116 = 100106, which wraps to 00106: the code is put
             // there, at CS 0000.
             std::vector<uint8_t> code(cpu.m + 0x10100, cpu.m + 0x10120);
             std::copy(code.begin(), code.end(), cpu.m + 0x100);
             gocs(0x0000, 0x100);
             cpu.ds = 0xFFFF;
         }},
        {"a word stored at the last byte below 1 MB, which reaches position 0",
         {0xB3, 0x01,                       // 0000 L: mov bl,1
          0xEB, 0x00,                       // 0002 jmp short
          0xC7, 0x06, 0x0F, 0x00, 0x90, 0xB7,   // 0004 mov word [000F],B790: FFFF:000F is FFFFF
          0xE2, 0xF4,                       // 000A loop L
          0xF4},
         BX, 0x0101,
         [] {
             std::vector<uint8_t> code(cpu.m + 0x10100, cpu.m + 0x10110);
             std::copy(code.begin(), code.end(), cpu.m);
             gocs(0x0000, 0x0000);
             cpu.ds = 0xFFFF;
             setreg(CX, 2);
         }},
        // Code at the top of memory: an instruction whose last byte lies
        // beyond 1 MB, that is at position 0.
        {"a store at position 0 into code of an earlier round at the top of memory",
         {0xB9, 0x02, 0x00,                 // FFFF0 mov cx,2
          0xEB, 0x08,                       // FFFF3 jmp short L
          0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90,
          0x90,                             // FFFFD L: nop
          0xE9, 0x1F},                      // FFFFE jmp near 0020, then 0120: its last byte is at 0
         BX, 0x0022,
         [] {
             std::copy(cpu.m + 0x10100, cpu.m + 0x10110, cpu.m + 0xFFFF0);
             cpu.m[0] = 0x00;
             const uint8_t first[] = {0xC6, 0x06, 0x00, 0x00, 0x01,     // F0020 mov byte [0],1
                                      0xE2, 0xD6,                       // loop L
                                      0xF4};
             std::copy(std::begin(first), std::end(first), cpu.m + 0xF0020);
             const uint8_t second[] = {0xB3, 0x22, 0xF4};               // F0120 mov bl,22h; hlt
             std::copy(std::begin(second), std::end(second), cpu.m + 0xF0120);
             cpu.ds = 0;
             gocs(0xF000, 0xFFF0);
         }},
        {"a store at position 0 into the next instruction, at the top of memory",
         {0xC6, 0x06, 0x00, 0x00, 0x01,     // FFFF9 mov byte [0],1
          0xE9, 0x1F},                      // FFFFE jmp near 0120 (0020 before the store)
         BX, 0x0022,
         [] {
             std::copy(cpu.m + 0x10100, cpu.m + 0x10107, cpu.m + 0xFFFF9);
             cpu.m[0] = 0x00;
             const uint8_t second[] = {0xB3, 0x22, 0xF4};               // F0120 mov bl,22h; hlt
             std::copy(std::begin(second), std::end(second), cpu.m + 0xF0120);
             cpu.m[0xF0020] = 0xF4;
             cpu.ds = 0;
             gocs(0xF000, 0xFFF9);
         }},
        {"a word stored over its own immediate",
         {0xC7, 0x06, 0x05, 0x01, 0x90, 0x12,   // mov word [105],1290: from its own high byte on,
          0x90,                             // a byte at a time: 90 at 105, then that 90 at 106
          0xA1, 0x04, 0x01,                 // mov ax,[104]
          0xF4},
         AX, 0x9090},
    };
    // Each in the simulator's run and in the tracer's, which counts the
    // instructions down and hears of calls.
    for (const Rewrite &c : cases)
        for (int tracer : {0, 1}) {
            Snapshot stepped, run;
            auto setup = [&c, tracer] {
                machine(c.code);
                c.more();
                cpu.traceflag = tracer;
                cpu.instrcount = 100000;
            };
            std::string what = std::string(c.name) + (tracer ? ", tracer" : "");
            ASSERT_TRUE(compare(setup, stepped, run)) << what;
            EXPECT_SAME(stepped, run, what);
            EXPECT_EQ(reg(c.reg), c.want) << what;
        }
}

// Code the host changes between two runs (as the tracer plants a
// breakpoint) runs as changed; so does code whose range has shrunk since
// the last run.
TEST(Rewrite, HostChangesAndAShorterCodeRangeAreSeen)
{
    machine({0xB0, 0x01, 0xB3, 0x02, 0xF4});      // mov al,1; mov bl,2; hlt
    interp();
    EXPECT_EQ(reg(AX), 0x0001);
    cpu.m[0x10101] = 0x05;
    cpu.finished = 0;
    gocs(0x1000, 0x100);
    interp();
    EXPECT_EQ(reg(AX), 0x0005);

    // Bytes run with the whole segment as code range, then run again with
    // a range that ends at the second instruction.
    const std::vector<uint8_t> code = {0xB0, 0x01, 0xB3, 0x02, 0xF4};
    machine(code);
    char *record = reinterpret_cast<char *>(&cpu) + offsetof(Cpu, r);
    std::vector<char> start(record, record + sizeof(Cpu) - offsetof(Cpu, r));
    interp();
    std::copy(start.begin(), start.end(), record);
    installrecorders();
    cpu.codelength = 0x102;
    interp();
    Snapshot run = snapshot();
    machine(code);
    cpu.codelength = 0x102;
    while (!cpu.finished)
        step();
    Snapshot stepped = snapshot();
    EXPECT_SAME(stepped, run, "code range ending at the second instruction");
    EXPECT_EQ(run.seen.err, "Code out of range 259\n");
}

// A near jump wraps within its code segment: the same bytes entered again
// from another segment jump elsewhere.  The jump at 10100 goes to 1FF03 in
// CS 1000 and to 0FF03 in CS 0FF0.
TEST(Rewrite, AJumpEnteredFromAnotherCodeSegmentTakesThatSegmentsTarget)
{
    auto setup = [] {
        machine({0xE9, 0x00, 0xFE});                        // jmp near -200h
        const uint8_t far[] = {
            0xFE, 0xC3,                                     // 1FF03 inc bl
            0x80, 0xFB, 0x03,                               // cmp bl,3 (only when wrong)
            0x73, 0x05,                                     // jae hlt
            0xEA, 0x00, 0x02, 0xF0, 0x0F,                   // jmp far 0FF0:0200, that is 10100
            0xF4,
        };
        std::copy(std::begin(far), std::end(far), cpu.m + 0x1FF03);
        cpu.m[0x0FF03] = 0xB7;                              // mov bh,2
        cpu.m[0x0FF04] = 0x02;
        cpu.m[0x0FF05] = 0xF4;
    };
    Snapshot stepped, run;
    ASSERT_TRUE(compare(setup, stepped, run));
    EXPECT_SAME(stepped, run, "the jump in two code segments");
    EXPECT_EQ(reg(BX), 0x0201);
}

// The simulator's run and the tracer's run (which counts its instructions
// down and hears of calls) take turns on the same code.
TEST(Rewrite, TheSimulatorsAndTheTracersRunsTakeTurns)
{
    machine({0xB9, 0x64, 0x00,              // mov cx,100
             0xE8, 0x03, 0x00,              // L: call R
             0xE2, 0xFB,                    // loop L
             0xF4,
             0x40,                          // R: inc ax
             0xC3});                        // ret
    for (int round = 1; round <= 4; round++) {
        cpu.traceflag = round % 2 == 0;
        cpu.instrcount = 1000000;
        cpu.finished = 0;
        gocs(0x1000, 0x100);
        interp();
        EXPECT_EQ(reg(AX), 100 * round) << round;
        EXPECT_EQ(rec.depth.size(), size_t(round / 2 * 200)) << round << ": calls and returns heard";
    }
}

// A program that rewrites its own code in every round.
TEST(Rewrite, ConstantRewritingFallsBackToTheInterpreter)
{
    const std::vector<uint8_t> code = {
        0xB9, 0x50, 0xC3,                   // mov cx,C350 (50000)
        0xB3, 0x01,                         // L: mov bl,1
        0xFE, 0x06, 0x04, 0x01,             // inc byte [104]: a new immediate each round
        0xE2, 0xF8,                         // loop L
        0xF4,
    };
    Snapshot stepped, run;
    ASSERT_TRUE(compare([&code] { machine(code); }, stepped, run, 400000));
    EXPECT_SAME(stepped, run, "rewriting in every round");
}

// Random programs of common instructions, jumps among them, data and stack
// near the code (so that stores reach the code): the run ends as the
// stepped machine does.
TEST(Rewrite, RandomProgramsEndLikeTheSteppedMachine)
{
    Random next{0x9E3779B97F4A7C15u};
    int compared = 0;
    for (int round = 0; round < 4000; round++) {
        // The program and the machine, made once and set up twice.
        std::vector<uint8_t> code;
        auto near = [&] { return uint16_t(0x100 + next() % 0x80); };
        auto modrm = [&] {
            uint8_t v = uint8_t(next());
            code.push_back(v);
            unsigned mod = v >> 6, rm = v & 7;
            if (mod == 1)
                code.push_back(uint8_t(next() % 0x40));
            if (mod == 2 || (mod == 0 && rm == 6)) {
                uint16_t d = next() % 2 ? near() : uint16_t(next());
                code.push_back(uint8_t(d));
                code.push_back(uint8_t(d >> 8));
            }
        };
        auto imm = [&](int n) {
            for (int k = 0; k < n; k++)
                code.push_back(uint8_t(next()));
        };
        int length = 3 + int(next() % 40);
        for (int k = 0; k < length; k++) {
            unsigned pick = next() % 28;
            unsigned o = next() % 8;
            switch (pick) {
            case 0: case 1: case 2: code.push_back(uint8_t(o << 3 | next() % 4)); modrm(); break;
            case 3: code.push_back(uint8_t(o << 3 | 4)); imm(1); break;
            case 4: code.push_back(uint8_t(o << 3 | 5)); imm(2); break;
            case 5: { code.push_back(uint8_t(0x80 + next() % 4)); bool w = code.back() == 0x81; modrm(); imm(w ? 2 : 1); } break;
            case 6: case 7: code.push_back(uint8_t(0x88 + next() % 4)); modrm(); break;
            case 8: code.push_back(uint8_t(0xC6 + next() % 2)); { bool w = code.back() == 0xC7; modrm(); imm(w ? 2 : 1); } break;
            case 9: code.push_back(uint8_t(0xB0 + next() % 16)); imm(code.back() < 0xB8 ? 1 : 2); break;
            case 10: { code.push_back(uint8_t(0xA0 + next() % 4)); uint16_t d = near(); code.push_back(uint8_t(d)); code.push_back(uint8_t(d >> 8)); } break;
            case 11: case 12: code.push_back(uint8_t(0x40 + next() % 32)); break;
            case 13: code.push_back(uint8_t(0x84 + next() % 2)); modrm(); break;
            case 14: code.push_back(uint8_t(0xA8 + next() % 2)); imm(2); break;
            case 15: code.push_back(0x8D); modrm(); break;
            case 16: { static const uint8_t one[] = {0x90, 0x98, 0x99, 0xF8, 0xF9, 0xFC, 0xFD, 0x9C, 0x9D, 0x26, 0x2E, 0x36, 0x3E,
                                                     0xA4, 0xA5, 0xA6, 0xA7, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
                       code.push_back(one[next() % 23]); break; }
            case 17: case 18: code.push_back(uint8_t(0x70 + next() % 16)); code.push_back(uint8_t(int8_t(next() % 20 - 4))); break;
            case 19: code.push_back(uint8_t(0xE0 + next() % 4)); code.push_back(uint8_t(int8_t(next() % 20 - 8))); break;
            case 20: code.push_back(0xE8); code.push_back(uint8_t(next() % 12)); code.push_back(0); break;
            case 21: code.push_back(next() % 2 ? 0xC3 : 0xC2); if (code.back() == 0xC2) { code.push_back(uint8_t(next() % 4 * 2)); code.push_back(0); } break;
            case 22: { static const uint8_t two[] = {0xF7, 0xD1, 0xD3, 0x87, 0xFE, 0xF6};
                       code.push_back(two[next() % 6]); bool test = code.back() == 0xF6; modrm(); if (test) imm(1); break; }
            case 23: {
                // A counter at an edge, INC or DEC of it, a conditional jump.
                static const uint16_t edges[] = {0, 1, 2, 0x7FFF, 0x8000, 0x8001, 0xFFFF};
                unsigned k = next() % 8;
                uint16_t v = edges[next() % 7];
                code.insert(code.end(), {uint8_t(0xB8 + k), uint8_t(v), uint8_t(v >> 8), uint8_t(0x40 + next() % 2 * 8 + k),
                                         uint8_t(0x70 + next() % 16), uint8_t(next() % 8)});
                break;
            }
            case 25:
                // PUSH and CALL, POP and RET, of any register.
                if (next() % 2)
                    code.insert(code.end(), {uint8_t(0x50 + next() % 8), 0xE8, uint8_t(next() % 12), 0x00});
                else
                    code.insert(code.end(), {uint8_t(0x58 + next() % 8), 0xC3});
                break;
            case 24: {
                // A short count, a repeated string instruction.
                static const uint8_t strings[] = {0xA4, 0xA5, 0xA6, 0xA7, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
                code.insert(code.end(), {0xB9, uint8_t(next() % 40), 0x00, uint8_t(next() % 2 ? 0xF3 : 0xF2),
                                         strings[next() % 10]});
                break;
            }
            default: code.push_back(0xEB); code.push_back(uint8_t(int8_t(next() % 20 - 4))); break;
            }
        }
        code.push_back(0xF4);
        uint8_t r[16];
        for (uint8_t &b : r)
            b = uint8_t(next());
        // BX, SI, DI and BP mostly near the code; SP above it or far.
        for (unsigned k : {BX, SI, DI, BP})
            if (next() % 4)
                r[2 * k] = uint8_t(near()), r[2 * k + 1] = 0x01;
        // Now and then a string's destination one byte after its source.
        if (next() % 8 == 0) {
            uint16_t di = uint16_t((r[2 * SI] | r[2 * SI + 1] << 8) + 1);
            r[2 * DI] = uint8_t(di), r[2 * DI + 1] = uint8_t(di >> 8);
        }
        bool datacode = next() % 3, stackcode = next() % 4 == 0;
        uint16_t flags = uint16_t(next()), sp = uint16_t(0x100 + code.size() + next() % 0x40);
        int op = int(next() % 14), valid = int(next() % 2);
        uint16_t x = uint16_t(next()), y = uint16_t(next());
        int32_t codelength = next() % 8 == 0 ? int32_t(0x100 + next() % code.size()) : 0x7FFFFFFF;
        auto setup = [&] {
            machine(code);
            // HLT all around, so that a stray jump or return soon ends.
            std::fill(cpu.m + 0x10000, cpu.m + 0x10100, 0xF4);
            std::fill(cpu.m + 0x10100 + code.size(), cpu.m + 0x20000, 0xF4);
            std::memcpy(cpu.r, r, sizeof r);
            if (!datacode)
                cpu.ds = cpu.es = 0x2000;
            if (stackcode) {
                cpu.ss = 0x1000;
                setreg(SP, sp);
            }
            setflagword(flags);
            cpu.op = op;
            cpu.ccvalid = valid;
            cpu.x = x;
            cpu.y = y;
            cpu.codelength = codelength;
        };
        Snapshot stepped, run;
        if (!compare(setup, stepped, run))
            continue;
        ASSERT_EQ(difference(stepped, run), "") << "round " << round;
        compared++;
    }
    EXPECT_GT(compared, 2000);
}

} // namespace
