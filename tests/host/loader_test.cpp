// The loader on hand-made load files and side files, in both builds.
#include <cstring>
#include <filesystem>

#include "fixture.h"
#include "loader.h"
#include "program.h"
#include "traceside.h"

namespace {

class Load : public HostTest {
protected:
    // The argument list starts at the load file's name, with no program name before it: {"p.88",
    // "a", "bc"} gives the loaded program two arguments. A nonzero traceflag selects the tracer's
    // side of the loader, which reads the side files.
    int run(std::vector<const char *> argv, int traceflag = 0)
    {
        cpu.traceflag = traceflag;
        int r = load(int(argv.size()), argv.data());
        // load() may leave its input file open for the caller. Clearing the pointer after the
        // close keeps a later run, whose load might fail before it opens a file, from closing the
        // same stream twice.
        if (loadin.prog)
            fclose(loadin.prog);
        loadin.prog = nullptr;
        return r;
    }
    // A failed ASSERT in this helper returns from the helper only; the test that called it goes
    // on.
    void write(const Loadfile &lf) { ASSERT_TRUE(writeprogram("p", lf)); }
    void writebytes(const std::vector<uint8_t> &b)
    {
        // The empty program comes first so that p.s exists too; without it the loader's warnings
        // about a missing source would mix with the messages the tests compare exactly. The raw
        // bytes then replace p.88, which is written last and so is not older than its source.
        Loadfile none;
        ASSERT_TRUE(writeprogram("p", none));
        writefile("p.88", std::string(b.begin(), b.end()));
    }
    static uint16_t stackword(uint16_t off) { return word(at(cpu.ss, off)); }
};

// Sections of 8 bytes of code, 3 of data and 10 more with alignment 2.
TEST_F(Load, PlacesSectionsAndSegments)
{
    Loadfile lf;
    // The 8 code bytes fill up to the next multiple of 16, so the data starts at 16 and DS is 1.
    // Section 1 takes 16 to 18; section 2 would start at 19 and is aligned to 20. Its size of 10
    // ends the data at 30, below the stack segment at 48.
    lf.sections = {{0, 8, 2, {1, 2, 3, 4, 5, 6, 7, 8}}, {0, 3, 2, {9, 10, 11}}, {0, 10, 2, {12, 13}}};
    write(lf);
    EXPECT_EQ(0, run({"p"}));
    EXPECT_EQ("", recorded.err);
    EXPECT_TRUE(recorded.pauses.empty());
    EXPECT_EQ(1, cpu.ds);
    EXPECT_EQ(1, cpu.es);
    EXPECT_EQ(3, cpu.ss);
    EXPECT_EQ(0, cpu.cs);
    EXPECT_EQ(0u, cpu.pcx);
    EXPECT_EQ(8, cpu.codelength);
    // The escapes are octal: \10 is 8, and \11\12\13 below are 9, 10 and 11.
    EXPECT_EQ(0, memcmp(cpu.m, "\1\2\3\4\5\6\7\10", 8));
    EXPECT_EQ(0, memcmp(cpu.m + 16, "\11\12\13", 3));
    EXPECT_EQ(12, cpu.m[20]);           // moved up from 19
    EXPECT_EQ(13, cpu.m[21]);
    // Bases of data sections count from DS, not from the start of memory: 20 - 16 = 4.
    EXPECT_EQ(4u, loader.segmhead[2].base);
    // Without arguments the stack pointer, the base pointer and the recorded stack top all start
    // at the same offset.
    EXPECT_EQ(0x7FF8, reg(SP));
    EXPECT_EQ(0x7FF8, reg(BP));
    EXPECT_EQ(0x7FF8, loader.maxsp);
}

// A second load clears what was below the first program's stack; the first
// finds the image as a reset left it.
TEST_F(Load, ASecondLoadClearsWhatTheFirstLeft)
{
    write(program(Code().hlt()));
    EXPECT_EQ(0, run({"p"}));
    // Nonzero marks, so that a zero after the second load can only come from clearing.
    cpu.m[0x300] = 0x55;
    cpu.m[0x7000] = 0x66;
    EXPECT_EQ(0, run({"p"}));
    EXPECT_EQ(0, cpu.m[0x300]);
    EXPECT_EQ(0, cpu.m[0x7000]);
}

// From the top at 7FF8 down: the text "a\0bc\0" takes 5 bytes, rounded up to 6, and starts at
// 7FF2; a zero word at 7FF0 ends the pointer list; the pointers to 7FF2 and 7FF4 are at 7FEC and
// 7FEE; the count 2 is at 7FEA, where SP and BP point. maxsp is the place of the zero word, above
// the pointers.
TEST_F(Load, ArgumentsOnTheStack)
{
    write(program(Code().hlt()));
    EXPECT_EQ(0, run({"p.88", "a", "bc"}));
    uint16_t maxsp = 0x7FF8 - 8;
    EXPECT_EQ(maxsp, loader.maxsp);
    EXPECT_EQ(0x7FF8 - 14, reg(SP));
    EXPECT_EQ(0x7FF8 - 14, reg(BP));
    EXPECT_EQ(2, stackword(reg(SP)));
    EXPECT_EQ(0x7FF8 - 6, stackword(reg(SP) + 2));
    EXPECT_EQ(0x7FF8 - 4, stackword(reg(SP) + 4));
    EXPECT_EQ(0, stackword(maxsp));
    EXPECT_EQ(0, memcmp(at(cpu.ss, 0x7FF8 - 6), "a\0bc\0", 5));
}

// An argument area of 4096 bytes or more would wrap in its 12-bit size.
TEST_F(Load, ArgumentAreaLimit)
{
    write(program(Code().hlt()));
    std::string big(4091, 'x');         // 1 + 4 + 4091 = 4096
    EXPECT_EQ(1, run({"p", big.c_str()}));
    EXPECT_EQ("program arguments too long: the limit is 4095 bytes\n", recorded.err);
    recorded.err.clear();
    big.pop_back();
    // One character less gives 1 + 4 + 4090 = 4095, which still fits. The text with its NUL is
    // 4091 bytes, rounded up to 4092, and the zero word below it makes 4094.
    EXPECT_EQ(0, run({"p", big.c_str()}));
    EXPECT_EQ(0x7FF8 - 4094, loader.maxsp);
    EXPECT_EQ(0, memcmp(at(cpu.ss, loader.maxsp + 2), big.c_str(), big.size() + 1));
}

// Types in names and section numbers in relocations count sections from 2: 2 is section 0 and 4 is
// section 2. A relocation gives its kind, section, name index and offset, and adds the name's
// value to what is already stored there.
TEST_F(Load, NamesRelocationsAndHashChains)
{
    Loadfile lf;
    // A size given as 0 counts as the length of the contents, so section 1 holds 3 bytes and
    // pushes section 2 to an aligned address.
    lf.sections = {{0, 0, 2, {0, 0, 0, 0}}, {0, 0, 2, {0, 0, 0}}, {0, 0, 2, {0x10, 0, 0, 0, 0, 0, 0}}};
    lf.names = {{"alpha", true, 0x82, 0, 2},    // global code label: value kept
                {"data", true, 4, 0, 1},        // section 2: moved by its base
                {"abs", true, 1, 0, 0x1234},
                {"", false, 0x0202, 5, 0},      // .LINE record
                {"Able", true, 3, 0, 7}};
    lf.relocs = {{2, 4, 1, 5},      // word at section 2 + 5 += value of "data"
                 {10, 2, 2, 0},     // kind 10 is a plain word
                 {1, 4, 2, 0},      // byte
                 {4, 2, 2, 2},      // width 0: nothing
                 {2, 9, 2, 0}};     // no such section: nothing
    write(lf);
    ASSERT_EQ(0, run({"p"}));
    uint32_t base2 = 4;             // 16 + 3 = 19 -> 20, DS:4
    EXPECT_EQ(base2, loader.segmhead[2].base);
    EXPECT_EQ(5, loader.nsymtab);
    EXPECT_EQ(2, loader.symtab[0].value);
    EXPECT_EQ(int32_t(base2 + 1), loader.symtab[1].value);
    EXPECT_STREQ("", loader.symtab[3].text);
    // The entry just past the last name is a sentinel and is not counted in nsymtab.
    EXPECT_STREQ("NULLSYMBOL", loader.symtab[5].text);
    EXPECT_EQ(0x82, loader.symtab[0].type);
    EXPECT_EQ(base2 + 1, word(cpu.m + 16 + base2 + 5));
    EXPECT_EQ(0x1234, word(cpu.m));
    // A byte relocation adds only the low byte of 0x1234 to the 0x10 stored there, giving 0x44.
    EXPECT_EQ(0x10 + 0x34, cpu.m[16 + base2]);
    EXPECT_EQ(0, cpu.m[2]);
    // "alpha", "abs" and "Able" share chain ('a' - 65) & 31 = ('A' - 65) & 31
    // = 0, in name-table order.
    EXPECT_EQ(0, hashstring("alpha"));
    // Chains hold indexes into symtab and end with -1: here 0, then 2, then 4.
    EXPECT_EQ(0, loader.symhash[0]);
    EXPECT_EQ(2, loader.symtab[0].link);
    EXPECT_EQ(4, loader.symtab[2].link);
    EXPECT_EQ(-1, loader.symtab[4].link);
    EXPECT_EQ(-1, loader.symhash[hashstring("z")]);
}

// Every rejection with its message; a rejected file changes nothing.
TEST_F(Load, RejectedFilesLeaveTheMachineAlone)
{
    // Offsets in this file, for the patches below: a header of 20 bytes, two section records of 20
    // each, 3 bytes of contents from 60 (the HLT and "xy"), one relocation record of 8 from 63,
    // one name record of 12 from 71, and the strings from 83. Changing the program, the name or
    // the relocation moves them.
    Loadfile good = program(Code().hlt(), "xy");
    good.names = {{"n", true, 2, 0, 0}};
    good.relocs = {{2, 2, 0, 0}};
    std::vector<uint8_t> b = good.bytes();
    auto patched = [&](size_t at, std::initializer_list<uint8_t> v) {
        std::vector<uint8_t> c = b;
        std::copy(v.begin(), v.end(), c.begin() + long(at));
        return c;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(b.begin(), b.begin() + long(n)); };
    // Numbers are patched low byte first: {0x41, 0x1F} is 0x1F41 = 8001. The oversized counts have
    // no matching records behind them, so their messages also show that the limits are checked
    // before the loader tries to read that much and calls the file truncated.
    struct { const char *what; std::vector<uint8_t> file; const char *message; } cases[] = {
        {"empty", {}, "wrong magic load file\n"},
        {"magic", patched(0, {0x02, 0x01}), "wrong magic load file\n"},
        {"cut in header", cut(15), "truncated load file\n"},
        {"cut in sections", cut(50), "truncated load file\n"},
        {"cut in contents", cut(60), "truncated load file\n"},
        {"cut in relocations", cut(66), "truncated load file\n"},
        {"cut in names", cut(72), "truncated load file\n"},
        {"cut in strings", cut(b.size() - 1), "truncated load file\n"},
        {"sections", patched(6, {9, 0}), "too many sections in load file: 9, the limit is 8\n"},
        {"relocations", patched(8, {0x01, 0x04}), "too many relocation records in load file: 1025, the limit is 1024\n"},
        {"names", patched(10, {0xFF, 0x0F}), "too many names in load file: 4095, the limit is 4094\n"},
        {"strings", patched(16, {0x41, 0x1F}), "string area of load file too large: 8001 bytes, the limit is 8000\n"},
        {"misaligned", patched(48, {59}), "misalignment in load file\n"},
        {"long section", patched(44, {1}), "section 1 of load file holds more bytes than its size\n"},
        {"relocation name", patched(65, {0xFF, 0x0F}), "relocation 0 of load file refers to name 4095, beyond the limit of 4094\n"},
        {"name text", patched(71, {0x10}), "name 0 of load file has its text outside the string area\n"},
    };
    for (auto &c : cases) {
        writebytes(c.file);
        // Marks in memory, SP and DS; a loader that began to place sections or set registers
        // before all checks had passed would overwrite them.
        cpu.m[0] = 0xAB;
        setreg(SP, 0x1234);
        cpu.ds = 77;
        recorded.err.clear();
        EXPECT_EQ(1, run({"p"})) << c.what;
        EXPECT_EQ(c.message, recorded.err) << c.what;
        EXPECT_EQ(0xAB, cpu.m[0]) << c.what;
        EXPECT_EQ(0x1234, reg(SP)) << c.what;
        EXPECT_EQ(77, cpu.ds) << c.what;
        // A rejected file is reported through the result alone; the run is not ended, unlike when
        // memory is too small.
        EXPECT_TRUE(recorded.finishes.empty()) << c.what;
    }
    // The unpatched bytes load, so each rejection above is due to its patch or cut.
    writebytes(b);
    EXPECT_EQ(0, run({"p"}));
}

TEST_F(Load, TooMuchMemoryEndsTheRun)
{
    Loadfile lf;
    // 60000 + 39001 = 99001, which the message prints in hexadecimal as 182b9.
    lf.sections = {{0, 60000, 2, {}}, {0, 39001, 2, {}}};
    write(lf);
    EXPECT_EQ(1, run({"p"}));
    EXPECT_EQ("Insufficient amount of memory 182b9\n", recorded.err);
    EXPECT_EQ(std::vector<int>{1}, recorded.finishes);

    // Sizes that add up past 32 bits are reported with their true sum.
    lf.sections = {{0, 6, 2, {}}, {0, 0xFFFFFFFF, 2, {}}};
    write(lf);
    recorded = {};
    EXPECT_EQ(1, run({"p"}));
    EXPECT_EQ("Insufficient amount of memory 100000005\n", recorded.err);
}

TEST_F(Load, StalenessWarningsPause)
{
    // Neither file exists, so all three warnings come, each with its pause, and the missing load
    // file then fails the magic check.
    EXPECT_EQ(1, run({"gone.s"}));
    EXPECT_EQ("Warning: Interpreter 8088 could not find file gone.88\n"
              "Warning: Does gone.s exist?\n"
              "Warning Does gone.88 exist?\n"
              "wrong magic load file\n",
              recorded.err);
    EXPECT_EQ((std::vector<int>{5, 2, 5}), recorded.pauses);

    recorded = Recorded{};
    write(program(Code().hlt()));
    // Both times of p.88 are set far back while p.s keeps the time it was just written. The
    // warning does not stop the load.
    timeval older[2] = {{900000000, 0}, {900000000, 0}};
    ASSERT_EQ(0, utimes("p.88", older));
    EXPECT_EQ(0, run({"p"}));
    EXPECT_EQ("Warning p.88 is older than p.s.\n", recorded.err);
    EXPECT_EQ(std::vector<int>{5}, recorded.pauses);

    // A source without its load file (not assembled yet): not "older".
    recorded = Recorded{};
    // With p.s still there, the question about the source and its pause of 2 drop out.
    ASSERT_EQ(0, unlink("p.88"));
    EXPECT_EQ(1, run({"p"}));
    EXPECT_EQ("Warning: Interpreter 8088 could not find file p.88\n"
              "Warning Does p.88 exist?\n"
              "wrong magic load file\n",
              recorded.err);
    EXPECT_EQ((std::vector<int>{5, 5}), recorded.pauses);
}

// The base name is cut at the first "." of its last path component: the
// folders before it keep theirs.
TEST_F(Load, BaseNameEndsAtTheFirstDotOfItsLastComponent)
{
    write(program(Code().hlt()));
    EXPECT_EQ(0, run({"p.x.y"}));
    EXPECT_STREQ("p", loader.basename);
    // The first "." belongs to the folder; cutting there would leave an empty name.
    EXPECT_EQ(0, run({"./p"}));
    EXPECT_STREQ("./p", loader.basename);
    EXPECT_STREQ("./p.88", loader.fname88);
    // A "." in a folder's name is part of the name.
    ASSERT_TRUE(std::filesystem::create_directories("hw.1/alice"));
    ASSERT_TRUE(writeprogram("hw.1/alice/q", program(Code().hlt())));
    EXPECT_EQ(0, run({"hw.1/alice/q.88"}));
    EXPECT_STREQ("hw.1/alice/q", loader.basename);
}

// kolpa opens no side file even when they exist.
TEST_F(Load, KolpaIgnoresSideFiles)
{
    write(program(Code().hlt()));
    writefile("p.#", "1 0\n");
    writefile("p.$", "x\n");
    // With no permissions left, an attempt to open either file would normally fail and show up in
    // the result.
    chmod("p.#", 0);
    chmod("p.$", 0);
    EXPECT_EQ(0, run({"p"}));
    EXPECT_EQ(nullptr, loader.L);
    EXPECT_EQ(stdin, loader.INP);
}

// The tracer's side: a label on a line of its own gets that line, not the
// line of its instruction; lines without pairs get the next listed address.
class Sidefiles : public Load {
protected:
    void SetUp() override
    {
        Load::SetUp();
        Loadfile lf;
        lf.sections = {{0, 0, 2, std::vector<uint8_t>(8, 0x90)}, {0, 0, 2, {1}}};
        lf.names = {{"start", true, 2, 0, 0}, {"loop", true, 2, 0, 3}, {".L1", true, 2, 0, 5},
                    {"buf", true, 3, 0, 0}, {".text", true, 0x0102, 0, 0}, {".data", true, 0x0103, 0, 0}};
        write(lf);
        writefile("p.$", "! program\n"       // 1
                         "start:\n"          // 2
                         "  NOP\n"           // 3  address 0
                         "  NOP\n"           // 4  address 1
                         "  NOP\n"           // 5  address 2
                         "loop: NOP\n"       // 6  address 3
                         "  NOP\n"           // 7  address 4
                         ".L1: NOP\n"        // 8  address 5
                         "  HLT\n");         // 9  address 6
        // Pairs of line and address. Some lines end in CR LF and others in LF alone, so both
        // endings have to be read alike.
        writefile("p.#", "   3    0\r\n   4    1\n   5    2\n   6    3\n   7    4\n   8    5\n   9    6\n");
    }
};

TEST_F(Sidefiles, LineTables)
{
    ASSERT_EQ(0, run({"p"}, 1)) << recorded.err;
    EXPECT_EQ(11, loader.maxln);
    EXPECT_EQ(0, loader.lnfilarr[1]);
    EXPECT_EQ(10, loader.lnfilarr[2]);
    EXPECT_EQ(0, loader.lndotarr[1]);      // no pair: the next listed address
    EXPECT_EQ(0, loader.lndotarr[3]);
    EXPECT_EQ(3, loader.lndotarr[6]);
    EXPECT_EQ(6, loader.lndotarr[9]);
    EXPECT_EQ(3, loader.dotlnarr[0]);
    EXPECT_EQ(6, loader.dotlnarr[3]);
    EXPECT_EQ(2, loader.symtab[0].line);   // corrected from 3 to the label line
    EXPECT_EQ(6, loader.symtab[1].line);
    EXPECT_EQ(8, loader.symtab[2].line);
    EXPECT_EQ(0, loader.symtab[3].line);   // data label: no line
    EXPECT_EQ(stdin, loader.INP);
    EXPECT_EQ(0, loader.inpfl);
    ASSERT_NE(nullptr, loader.L);
    // Label in effect: start from line 2, loop from 6; ".L1" and the code
    // section's own name (at address 0, line 3) win on their own lines.
    std::vector<int16_t> want = {0, 0, 0, 4, 0, 0, 1, 1, 2, 1, 1, 1};
    EXPECT_EQ(want, std::vector<int16_t>(loader.lnsymarr, loader.lnsymarr + 12));
    EXPECT_EQ(4, loader.lnsymarr[12]);     // nsymtab - 2 beyond maxln
}

TEST_F(Sidefiles, InputAndCommandFiles)
{
    writefile("p.i", "in\n");
    writefile("p.t", "cmd\n");
    ASSERT_EQ(0, run({"p"}, 1));
    EXPECT_EQ(1, loader.inpfl);
    EXPECT_EQ(1, loader.cmdfl);
    // The first character of each file is still to be read, so opening consumes nothing.
    EXPECT_EQ('i', getc(loader.INP));
    EXPECT_EQ('c', getc(loader.CMD));
}

TEST_F(Sidefiles, Failures)
{
    struct { const char *what, *map, *folded; int result; const char *message; bool finished; } cases[] = {
        {"no map", nullptr, "x\n", 1, "Cannot open p.#\n", true},
        {"no folded", "1 0\n", nullptr, 1, "Cannot open p.$\n", true},
        {"line", "8192 0\n", "x\n", 1, "line map p.#: line 8192 beyond the limit of 8191\n", false},
        {"address", "1 24576\n", "x\n", 1, "line map p.#: address 24576 beyond the limit of 24575\n", false},
        {"lines", "1 0\n", nullptr, 1, "folded source p.$: more than 4086 lines, the limit\n", false},
        {"most lines", "8191 24575\n", nullptr, 0, "", false},
    };
    for (auto &c : cases) {
        unlink("p.#");
        unlink("p.$");
        if (c.map)
            writefile("p.#", c.map);
        // 4087 empty lines are one too many; substr(1) below drops one newline to give the 4086
        // that still fit.
        std::string many(4087, '\n');
        if (c.folded || !c.map || c.result == 0 || strcmp(c.what, "lines") == 0)
            writefile("p.$", c.folded ? c.folded : strcmp(c.what, "lines") == 0 ? many : many.substr(1));
        if (strcmp(c.what, "no folded") == 0)
            unlink("p.$");
        recorded = Recorded{};
        cpu.m[0] = 0xAB;
        EXPECT_EQ(c.result, run({"p"}, 1)) << c.what;
        EXPECT_EQ(c.message, recorded.err) << c.what;
        EXPECT_EQ(c.finished, !recorded.finishes.empty()) << c.what;
        // Only failures must leave memory alone, since a good load puts the program's first byte
        // over the mark. The side files therefore have to be checked before the image is placed.
        if (c.result) {
            EXPECT_EQ(0xAB, cpu.m[0]) << c.what;
        }
    }
}

TEST_F(Sidefiles, Lcs)
{
    // lcs() takes its label as an index into the symbol table, so a program has to be loaded
    // first: 0 is "start" and 1 is "loop".
    ASSERT_EQ(0, run({"p"}, 1));
    // The result is 0 when the text holds the label as a whole word followed by a colon, even
    // after other words, and -1 otherwise. Text behind "!" is a comment and does not count, and
    // neither does a longer name such as "starts:".
    struct { const char *text; int name; int want; } cases[] = {
        {"start:\n", 0, 0}, {"  start: NOP\n", 0, 0}, {"x: start:", 0, 0}, {"starts:", 0, -1},
        {"start", 0, -1}, {"MOV start:", 0, 0}, {"! start:", 0, -1}, {"\tloop:", 1, 0},
        {"loop:", 0, -1}, {"sta\x01rt:", 0, -1}, {"", 0, -1}, {"::: loop:", 1, 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(c.want, lcs(c.text, c.name)) << c.text;
}

}  // namespace
