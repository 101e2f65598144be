// Diagnostics of the real orvan: each error, warning and fatal message with
// its position line; errors stop the run without a load file.
#include "helpers.h"
#include "process.h"

#include <map>

namespace fs = std::filesystem;

namespace {

std::string sections(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += ".SECT s" + std::to_string(i) + "\n";
    return s;
}

// n relocation records, 16 to a line, in two sections so that neither
// outgrows its 65535 bytes: ".BYTE l" with l in the second.  The first of
// the lines is line 5.
std::string relocations(int n)
{
    std::string s = ".SECT a\n.SECT b\nl:\n.SECT a\n";
    for (int i = 0; i < n; i += 16) {
        if (i == n / 32 * 16)
            s += ".SECT b\n";
        s += ".BYTE l";
        for (int k = i + 1; k < n && k < i + 16; k++)
            s += ",l";
        s += "\n";
    }
    return s;
}

// n labels, 16 to a line, after the line ".SECT t" (its name is one more).
std::string labels(int n)
{
    std::string s = ".SECT t\n";
    for (int i = 0; i < n; i++) {
        s += 'n';
        s += std::to_string(i);
        s += i % 16 == 15 || i == n - 1 ? ":\n" : ": ";
    }
    return s;
}

TEST(Diagnostics, MessagesWithTheirPositions)
{
    const struct {
        const char* name;
        std::vector<std::string> opts;
        std::string src;
        std::string err;   // after the progress lines
        int status;
    } cases[] = {
        {"syntax error", {}, ".SECT .TEXT\nMOV AX BX\nNOP\n",
         "\"d.$\", line 2: syntax error\nnerrors unequal zero 1\n", 1},
        {"a prefix needs an instruction", {}, ".SECT .TEXT\nREP\n",
         "\"d.$\", line 2: syntax error\nnerrors unequal zero 1\n", 1},
        // IN AX is taken first (AX is not DX), then the comma is wrong.
        {"IN with two registers", {}, ".SECT .TEXT\nIN AX,DX\n",
         "\"d.$\", line 2: register error\n\"d.$\", line 2: syntax error\nnerrors unequal zero 2\n", 1},
        {"bad f/b label", {}, ".SECT .TEXT\n12: NOP\n",
         "\"d.$\", line 2: bad f/b label\nnerrors unequal zero 1\n", 1},
        {"a bad expression is a bad line", {}, ".SECT .TEXT\n.WORD )\nMOV AX BX\nMOV AX,\nINC AL\n",
         "\"d.$\", line 2: syntax error\n\"d.$\", line 3: syntax error\n\"d.$\", line 4: syntax error\n"
         "\"d.$\", line 5: register error\nnerrors unequal zero 4\n", 1},
        {"too many chars", {}, ".SECT .TEXT\n.WORD 'AB'\n",
         "\"d.$\", line 2: too many chars\nnerrors unequal zero 1\n", 1},
        {"must be absolute", {}, ".SECT .TEXT\na: NOP\nb: NOP\n.SPACE b-a\n.WORD b-a\n",
         "\"d.$\", line 4: must be absolute\nnerrors unequal zero 1\n", 1},
        {"register error", {}, ".SECT .TEXT\nINC AL\nIN CX\nMOV AX,(SI)(BX)\nPUSH AL\n",
         "\"d.$\", line 2: register error\n\"d.$\", line 3: register error\n"
         "\"d.$\", line 4: register error\n\"d.$\", line 5: register error\nnerrors unequal zero 4\n", 1},
        {"bad operand", {}, ".SECT .TEXT\nPOP 5\nIMUL AX,BX\nADD 5,AX\n",
         "\"d.$\", line 2: bad operand\n\"d.$\", line 3: bad operand\n\"d.$\", line 4: bad operand\n"
         "nerrors unequal zero 3\n", 1},
        {"bad operands", {}, ".SECT .TEXT\nPOP CS\nMOV (BX),(SI)\nSHL AX,BX\n",
         "\"d.$\", line 2: bad operands\n\"d.$\", line 3: bad operands\n\"d.$\", line 4: bad operands\n"
         "nerrors unequal zero 3\n", 1},
        {"illegal operator, in pass 1", {}, ".SECT .TEXT\na: b: .WORD a+b\n",
         "\"d.$\", line 2: illegal operator\nnerrors unequal zero 1\n", 1},
        {"multiple declared", {}, ".SECT .TEXT\na: NOP\na: NOP\n.SECT a\nx = 5\nx = 5\n",
         "\"d.$\", line 3: multiple declared\n\"d.$\", line 4: multiple declared\n"
         "\"d.$\", line 6: multiple declared\nnerrors unequal zero 3\n", 1},
        {"illegal equate", {}, ".SECT .TEXT\n.COMM c,4\nx = c\n",
         "\"d.$\", line 3: illegal equate\n\"d.$\", line 4: undefined symbol x\nnerrors unequal zero 2\n", 1},
        {"bad size", {}, ".SECT .TEXT\n.COMM c,0\n.COMM c,-1\n",
         "\"d.$\", line 2: bad size\n\"d.$\", line 3: bad size\n\"d.$\", line 4: undefined symbol c\n"
         "nerrors unequal zero 3\n", 1},
        {"illegal alignment", {}, ".SECT .TEXT\n.ALIGN 3\n.ALIGN -4\n",
         "\"d.$\", line 2: illegal alignment\n\"d.$\", line 3: illegal alignment\nnerrors unequal zero 2\n", 1},
        {"undefined symbol", {}, ".SECT .TEXT\nJMP foo\n",
         "\"d.$\", line 3: undefined symbol foo\nnerrors unequal zero 1\n", 1},
        {"undefined label", {}, ".SECT .TEXT\nJMP 1f\n",
         "\"d.$\", line 3: undefined label 1\nnerrors unequal zero 1\n", 1},
        {"bad numeric label", {}, ".SECT .TEXT\nJMP 1b\n",
         "\"d.$\", line 2: bad numeric label\nnerrors unequal zero 1\n", 1},
        {"expression undefined, in pass 2", {"-u"}, ".SECT .TEXT\n.SYMB \"s\",foo\n",
         "\"d.$\", line 2: expression undefined\n", 1},
        {"divide by zero, in pass 2", {}, ".SECT .TEXT\n.WORD 1/0\n",
         "\"d.$\", line 2: divide by zero\n", 1},
        {"warnings are not counted", {}, ".SECT .TEXT\n.BASE 0\n.ASSERT 0\n.ASSERT 1\nESC 64,(BX)\n",
         "\"d.$\", line 2: .base ignored (warning)\n\"d.$\", line 3: assertion failed (warning)\n"
         "\"d.$\", line 5: too big (warning)\n", 0},
        {"a line renamed by #", {}, ".SECT .TEXT\n# 100 \"file.s\"\nINC AL\n",
         "\"file.s\", line 100: register error\nnerrors unequal zero 1\n", 1},
        {"no sections", {}, "NOP\n", "\"d.$\", line 1: no sections (fatal)\n", 1},
        {"a label before any section", {}, "\n\nstart:\n", "\"d.$\", line 3: no sections (fatal)\n", 1},
        {"too many sections", {}, sections(65), "\"d.$\", line 65: too many sections (fatal)\n", 1},
        {"section too large", {}, ".SECT .TEXT\n.SPACE 65535\nNOP\n",
         "\"d.$\", line 3: section too large\nnerrors unequal zero 1\n", 1},
        // Commons are placed newest first after the contents (and reported
        // in that order), so "a" is the one past the limit in .BSS: reported
        // at its own line, in its own file.
        {"section too large with commons", {}, ".SECT .TEXT\n.SPACE 60000\n.BYTE 1\n.COMM x,10000\n"
         ".SECT .BSS\n# 50 \"lib.s\"\n.COMM a,40000\n# 9 \"main.s\"\n.COMM b,20000\n.COMM c,10000\n",
         "\"lib.s\", line 50: section too large\n\"d.$\", line 4: section too large\nnerrors unequal zero 2\n", 1},
        // 2048 lines of 16 in each section, and the ".SECT b" between.
        {"too many relocations", {}, relocations(65536), "\"d.$\", line 4101: too many relocations (fatal)\n", 1},
        // The section's name is the 65536th, added after the last line, 4097.
        {"too many names", {}, labels(65535), "\"d.$\", line 4098: too many names (fatal)\n", 1},
        {"a reference still pending at the line end", {"-u"}, ".SECT .TEXT\n.WORD [e1 == 1] == [e2 == 1]\n",
         "\"d.$\", line 2: relocation error\n\"d.$\", line 3: assertion failed (comm2, 129) (fatal)\n", 1},
    };
    for (const auto& c : cases) {
        Scratch s;
        writefile(s / "d.s", c.src);
        std::vector<std::string> args = c.opts;
        args.push_back("d");
        Result r = run(s.dir, args);
        EXPECT_EQ(r.err, progress("d") + c.err) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(fs::exists(s / "d.88"), c.status == 0) << c.name;
        for (const auto& e : fs::directory_iterator(s.dir))
            EXPECT_EQ(e.path().filename().string().find(".$$$"), std::string::npos) << c.name;
    }
}

TEST(Diagnostics, SixtyFourSectionsFit)
{
    Scratch s;
    writefile(s / "d.s", sections(64) + "NOP\n");
    Result r = run(s.dir, {"d"});
    EXPECT_EQ(r.status, 0) << r.err;
    Readload lf = readload(s / "d.88");
    EXPECT_EQ(lf.head.nsect, 64);
    EXPECT_EQ(lf.contents[63], std::vector<uint8_t>{0x90});
}

// A section holds contents and local commons up to 65535 bytes, and the
// commons' places are exact even when the first pass, which takes every
// jump for a long one, counted the contents past 65535.
TEST(Diagnostics, CommonsUpToTheLimit)
{
    Scratch s;
    std::string src = ".SECT .TEXT\nMOV AX,(a)\n";
    for (int i = 0; i < 11000; i++)
        src += "JMP 1f\n1:\n";   // 3 bytes each in the first pass, then 2
    writefile(s / "c.s", src + ".SPACE 33000\n.COMM a,10531\n.COMM b,1\n.SECT .BSS\n.COMM z,65535\n");
    Result r = run(s.dir, {"c"});
    EXPECT_EQ(r.status, 0) << r.err;
    Readload lf = readload(s / "c.88");
    ASSERT_EQ(lf.sects.size(), 2u);
    ASSERT_EQ(lf.sects[0].flen, 22003u);
    EXPECT_EQ(lf.contents[0][1] | lf.contents[0][2] << 8, 55004);
    EXPECT_EQ(lf.sects[0].size, 65535u);
    EXPECT_EQ(lf.sects[1].size, 65535u);
    std::map<std::string, uint32_t> value;
    for (const Readload::Name& n : lf.names)
        value[n.text] = n.rec.value;
    EXPECT_EQ(value["b"], 55003u);
    EXPECT_EQ(value["a"], 55004u);
    EXPECT_EQ(value["z"], 0u);
}

// The most that the header's 16-bit counts can say.
TEST(Diagnostics, FullCountsFit)
{
    Scratch s;
    writefile(s / "r.s", relocations(65535));
    Result r = run(s.dir, {"r"});
    EXPECT_EQ(r.status, 0) << r.err;
    Readload lf = readload(s / "r.88");
    ASSERT_EQ(lf.relocs.size(), 65535u);
    EXPECT_EQ(lf.relocs.back().sect, 3);
    EXPECT_EQ(lf.relocs.back().addr, 32782u);
    EXPECT_EQ(lf.names.back().text, "b");

    writefile(s / "n.s", labels(65534));
    r = run(s.dir, {"n"});
    EXPECT_EQ(r.status, 0) << r.err;
    lf = readload(s / "n.88");
    ASSERT_EQ(lf.names.size(), 65535u);
    EXPECT_EQ(lf.names[65533].text, "n65533");
    EXPECT_EQ(lf.names.back().text, "t");
}

}  // namespace
