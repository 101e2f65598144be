// kolpa end to end: the real process on load files written by the tests.
#include <sys/stat.h>

#include <cstring>

#include "fixture.h"
#include "program.h"
#include "subprocess.h"

namespace {

// The data section, built up text by text: add() gives the offset from DS
// of the text, which is followed by a NUL and `room` more zero bytes.
struct Data {
    std::string bytes;
    uint16_t add(const std::string &s, size_t room = 0)
    {
        uint16_t at = uint16_t(bytes.size());
        bytes += s;
        bytes.append(room + 1, '\0');
        return at;
    }
};

constexpr uint8_t JZ = 0x74, JMP = 0xEB;

class Kolpa : public HostTest {
protected:
    Ran run(const Code &c, const Data &d, std::vector<std::string> args = {}, const std::string &input = "")
    {
        EXPECT_TRUE(writeprogram("p", program(c, d.bytes, uint32_t(d.bytes.size()) + 512)));
        return kolpa(args.empty() ? std::vector<std::string>{"p"} : args, input);
    }
    Ran kolpa(std::vector<std::string> args, const std::string &input = "", std::vector<std::string> env = {})
    {
        args.insert(args.begin(), KOLPA);
        return runprocess(dir, args, input, env);
    }
};

TEST_F(Kolpa, UsageWithoutLoadFile)
{
    Ran r = kolpa({});
    EXPECT_EQ("No .88 load file? Usage kolpa loadfile\n", r.err);
    EXPECT_EQ(1, r.status);
}

TEST_F(Kolpa, WritesToStandardOutputAndErrorAndExits)
{
    Data d;
    uint16_t hello = d.add("hello\n"), oops = d.add("oops\n");
    Code c;
    c.sys(4, {1, hello, 6}).sys(4, {2, oops, 5}).sys(1, {300});
    Ran r = run(c, d);
    EXPECT_EQ("hello\n", r.out);
    EXPECT_EQ("oops\n", r.err);
    EXPECT_EQ(300 & 0xFF, r.status);
}

TEST_F(Kolpa, HaltEndsWithStatusZero)
{
    Ran r = run(Code().hlt(), Data());
    EXPECT_EQ("Halt instruction executed.  End of run.\n", r.out);
    EXPECT_EQ("Normal exit\n", r.err);
    EXPECT_EQ(0, r.status);
}

// The simulator plants no breakpoints: a trap byte (a LOCK prefix) is a
// wrong breakpoint.
TEST_F(Kolpa, TrapByteIsAWrongBreakpoint)
{
    Ran r = run(Code().bytes({0xF0, 0x90}).hlt(), Data());
    EXPECT_EQ("", r.out);
    EXPECT_EQ("Wrong breakpoint\n", r.err);
    EXPECT_EQ(1, r.status);
}

// The call number is the low byte of the word; 200 is -56 as a signed byte.
TEST_F(Kolpa, UnimplementedCall)
{
    Data d;
    uint16_t hi = d.add("hi\n");
    Code c;
    c.push(3).push(hi).push(1).push(0x0104).bytes({0x0F}).addsp(8);
    c.push(0x00C8).bytes({0x0F}).hlt();
    Ran r = run(c, d);
    EXPECT_EQ("hi\n", r.out);
    EXPECT_EQ("Unimplemented sys call -56\n", r.err);
    EXPECT_EQ(1, r.status);
}

// Messages go to standard error in their place among the program's output.
TEST_F(Kolpa, FormattedPrintAndMessagesKeepTheirOrder)
{
    Data d;
    uint16_t f1 = d.add("%d %u|%5s|%-4x|%ld\n"), s = d.add("ab"), f2 = d.add("%f%d\n"), buf = d.add("", 64);
    uint16_t f3 = d.add("[%04X]"), count = d.add("", 2);
    Code c;
    c.sys(127, {f1, 0xFFFF, 0xFFFF, s, 0xAB, 1, 2}).storeax(count);
    c.sys(127, {f2, 9});
    c.sys(121, {buf, f3, 0xBEE}).pushax().push(buf).push(1).push(4).bytes({0x0F}).addsp(8);
    c.pushmem(count).push(f3 + 1).sys(121, {buf}).addsp(4);  // "%04X]" of the first count
    c.push(5).push(buf).push(1).push(4).bytes({0x0F}).addsp(8).sys(1, {0});
    Ran r = run(c, d);
    EXPECT_EQ("-1 65535|   ab|ab  |131073\n%f9\n[0BEE]001B]", r.out);
    EXPECT_EQ("Floats not implemented\n", r.err);
    EXPECT_EQ(0, r.status);
}

TEST_F(Kolpa, ScansText)
{
    Data d;
    uint16_t text = d.add("12 ab"), fmt = d.add("%d %s"), n = d.add("", 2), str = d.add("", 8);
    uint16_t out = d.add("%d:%d:%s\n");
    Code c;
    c.bytes({0x89, 0xE5});                              // mov bp, sp
    c.sys(125, {text, fmt, n, str}).pushax();           // the result, at [bp-2]
    c.push(str).pushmem(n).bytes({0xFF, 0x76, 0xFE}).push(out).push(127).bytes({0x0F}).addsp(10);
    c.sys(1, {0});
    Ran r = run(c, d);
    EXPECT_EQ("2:12:ab\n", r.out);
}

// Reads standard input to its end with call 3 and echoes it with call 4.
TEST_F(Kolpa, ReadsStandardInputToItsEnd)
{
    Data d;
    uint16_t buf = d.add("", 100);
    Code c;
    uint16_t loop = c.here();
    c.sys(3, {0, buf, 7}).bytes({0x85, 0xC0});          // test ax, ax
    uint16_t out = c.here();
    c.jump(JZ);
    c.pushax().push(buf).push(1).push(4).bytes({0x0F}).addsp(8).jump(JMP, loop);
    c.land(out);
    c.sys(1, {0});
    std::string input;
    for (int i = 0; i < 1000; i++)
        input += "line " + std::to_string(i) + "\n";
    Ran r = run(c, d, {}, input);
    EXPECT_EQ(input, r.out);
    EXPECT_EQ(0, r.status);
}

// Call 117 and 122: control-D at the start of a line is the end, elsewhere a
// character.
TEST_F(Kolpa, CharactersInAndOut)
{
    Code c;
    uint16_t loop = c.here();
    c.sys(117).bytes({0x3D, 0xFF, 0xFF});               // cmp ax, -1
    uint16_t out = c.here();
    c.jump(JZ);
    c.pushax().push(122).bytes({0x0F}).addsp(4).jump(JMP, loop);
    c.land(out);
    c.sys(1, {0});
    EXPECT_EQ("a\x04" "b\n", run(c, Data(), {}, "a\x04" "b\n\x04" "c\n").out);
    EXPECT_EQ("", run(c, Data(), {}, "\x04" "c\n").out);
    EXPECT_EQ("xyz", run(c, Data(), {}, "xyz").out);
}

TEST_F(Kolpa, CreatesWritesAndReadsBackAFile)
{
    Data d;
    uint16_t name = d.add("f.txt"), text = d.add("stored text\n"), fd = d.add("", 2), buf = d.add("", 40);
    uint16_t bad = d.add("", 2), hex = d.add("%x");
    Code c;
    c.sys(8, {name, 0644}).storeax(fd);
    c.push(12).push(text).pushmem(fd).push(4).bytes({0x0F}).addsp(8);
    c.pushmem(fd).push(6).bytes({0x0F}).addsp(4);
    c.sys(5, {name, 0}).storeax(fd);
    c.sys(5, {name, 0x40}).storeax(bad);                // a mode beyond 2: -1
    c.push(40).push(buf).pushmem(fd).push(3).bytes({0x0F}).addsp(8);
    c.pushax().push(buf).push(1).push(4).bytes({0x0F}).addsp(8);
    c.push(0).push(0).push(5).pushmem(fd).push(19).bytes({0x0F}).addsp(10);  // lseek to 5
    c.push(6).push(buf).pushmem(fd).push(3).bytes({0x0F}).addsp(8);
    c.push(6).push(buf).push(1).push(4).bytes({0x0F}).addsp(8);
    c.pushmem(bad).sys(127, {hex}).addsp(2);
    c.sys(1, {0});
    Ran r = run(c, d);
    EXPECT_EQ("stored text\nd textffff", r.out);
    EXPECT_EQ("stored text\n", readfile(dir + "/f.txt"));
    struct stat st;
    ASSERT_EQ(0, stat((dir + "/f.txt").c_str(), &st));
    EXPECT_EQ(0644u, st.st_mode & 0777 & ~0022u);
}

// Arguments: the count at SP, then the pointers (offsets in SS).
TEST_F(Kolpa, ArgumentsOnTheStack)
{
    Data d;
    uint16_t fmt = d.add("%d args\n");
    Code c;
    c.bytes({0x89, 0xE5});                              // mov bp, sp
    c.bytes({0xFF, 0x76, 0x00}).push(fmt).push(127).bytes({0x0F}).addsp(6);   // push [bp]
    c.bytes({0x8C, 0xD0, 0x8E, 0xD8});                  // mov ax, ss; mov ds, ax
    c.push(3).bytes({0xFF, 0x76, 0x02}).push(1).push(4).bytes({0x0F}).addsp(8);
    c.push(2).bytes({0xFF, 0x76, 0x04}).push(1).push(4).bytes({0x0F}).addsp(8);
    c.sys(1, {0});
    EXPECT_EQ("2 args\noneto", run(c, d, {"p.s", "one", "to"}).out);
}

TEST_F(Kolpa, LoadFailures)
{
    Loadfile lf = program(Code().hlt());
    std::vector<uint8_t> good = lf.bytes();
    auto file = [&](std::vector<uint8_t> b) { writefile(dir + "/p.88", std::string(b.begin(), b.end())); };
    ASSERT_TRUE(writeprogram(dir + "/p", lf));
    struct { const char *what; std::vector<uint8_t> bytes; const char *err; } cases[] = {
        {"magic", {0x02, 0x01}, "wrong magic load file\n"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1), "truncated load file\n"},
        {"sections", {0x01, 0x02, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "too many sections in load file: 9, the limit is 8\n"},
    };
    for (auto &c : cases) {
        file(c.bytes);
        Ran r = kolpa({"p"});
        EXPECT_EQ(c.err, r.err) << c.what;
        EXPECT_EQ(1, r.status) << c.what;
        EXPECT_EQ("", r.out) << c.what;
    }
    Loadfile big;
    big.sections = {{0, 99001, 2, {0xF4}}};
    ASSERT_TRUE(big.write(dir + "/p.88"));
    Ran r = kolpa({"p"});
    EXPECT_EQ("Insufficient amount of memory 182b9\n", r.err);
    EXPECT_EQ(1, r.status);
}

// Call 11 replaces the program; a name that cannot be opened gives -1.
TEST_F(Kolpa, LoadsAnotherProgram)
{
    Data d2;
    uint16_t two = d2.add("two\n");
    ASSERT_TRUE(writeprogram("q", program(Code().sys(4, {1, two, 4}).sys(1, {7}), d2.bytes)));
    Data d;
    uint16_t missing = d.add("nofile"), name = d.add("q.88"), fmt = d.add("%d\n");
    Code c;
    c.sys(11, {missing}).pushax().push(fmt).push(127).bytes({0x0F}).addsp(6);
    c.sys(11, {name}).hlt();
    Ran r = run(c, d);
    EXPECT_EQ("-1\ntwo\n", r.out);
    EXPECT_EQ("Interpreter 8088 cannot open nofile\n", r.err);
    EXPECT_EQ(7, r.status);
}

// Call 11 behind a DS override (its arguments copied to DS:SP, where the
// override makes the call read them): the program loaded starts with its
// own DS and SS, not those that the end of the override would restore.
TEST_F(Kolpa, ProgramLoadedBehindAnOverrideHasItsOwnSegments)
{
    Code q;
    q.bytes({0x1E, 0x16}).push(1).bytes({0x0F});       // push ds; push ss; exit with DS
    ASSERT_TRUE(writeprogram("q", program(q)));
    int own = kolpa({"q"}).status;
    Data d;
    uint16_t name = d.add("q.88", 600);                 // a DS of its own, unlike q's
    Code c;
    c.push(name).push(11);
    c.bytes({0x89, 0xE3, 0xC7, 0x07, 11, 0, 0xC7, 0x47, 0x02, uint8_t(name), uint8_t(name >> 8)});
    c.bytes({0x3E, 0x0F}).sys(1, {99});
    Ran r = run(c, d);
    EXPECT_EQ(own, r.status);
    EXPECT_NE(99, r.status);
}

// Call 2: both copies go on; the child has a memory image of its own.
TEST_F(Kolpa, ForkDuplicatesTheProgram)
{
    Data d;
    uint16_t child = d.add("child\n"), parent = d.add("parent\n"), flag = d.add("P", 1);
    Code c;
    c.sys(2).bytes({0x85, 0xC0});
    uint16_t isparent = c.here();
    c.jump(0x75);                                       // jnz
    c.bytes({0xC6, 0x06, uint8_t(flag), uint8_t(flag >> 8), 'C'});    // mov byte [flag], 'C'
    c.sys(4, {1, child, 6}).sys(4, {1, flag, 1}).sys(1, {0});
    c.land(isparent);
    c.sys(4, {1, parent, 7}).sys(4, {1, flag, 1}).sys(1, {0});
    Ran r = run(c, d);
    EXPECT_TRUE(r.out.find("child\nC") != std::string::npos) << r.out;
    EXPECT_TRUE(r.out.find("parent\nP") != std::string::npos) << r.out;
}

}  // namespace
