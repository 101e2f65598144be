// Keyword folding both ways, string rewriting, the line reader and include
// expansion.
#include "helpers.h"

namespace {

// Tests the folding in the process itself: runfold() points the global fold at a text stream and
// temporary files, calls hashh() and returns both outputs with the captured messages. The tests
// are mostly tables of input and expected lines. As fold is shared by all of them, runfold() sets
// the streams and the mode anew on each call and clears the mode afterwards.
struct Folded {
    std::string asc;   // display copy (assembler) or output (kwfold)
    std::string uit;   // assembler's input
    // Whatever hashh() wrote to standard error: include messages and the warning about long lines.
    std::string err;
};

// With kwfold set, keywords go to lower case and there is only one output. The uit field is then
// empty, and only asc may be compared.
Folded runfold(const std::string& src, bool kwfold = false)
{
    fold.kwfold = kwfold;
    fold.inptr = textstream(src);
    FILE* asc = tmpfile();
    FILE* uit = tmpfile();
    fold.ascptr = asc;
    // Both pointers name the same file in kwfold mode, and the second temporary file stays unused.
    fold.uitptr = kwfold ? asc : uit;
    testing::internal::CaptureStderr();
    hashh();
    Folded r;
    r.err = testing::internal::GetCapturedStderr();
    // Read before the fclose() calls, because a tmpfile() vanishes when it is closed.
    r.asc = contents(asc);
    r.uit = contents(uit);
    fclose(fold.inptr);
    fclose(asc);
    fclose(uit);
    // Back to the assembler's mode, so that code using fold after this call does not inherit the
    // other one.
    fold.kwfold = false;
    return r;
}

// One line each, without its line feed; the loops append one to both sides.
struct Case {
    const char* in;
    const char* out;
};

TEST(Fold, LowerCaseKeywordsBecomeUpperCase)
{
    // A word is folded only as a whole: "mov1" and "mov_" stay as they are, although they begin
    // with a keyword. Comments and text after a quote are left alone.
    const Case cases[] = {
        {"mov ax,bx", "MOV AX,BX"},
        {"Mov ax", "Mov AX"},              // a word with an upper-case letter is no keyword
        {"movx mov1 mov_ xmov", "movx mov1 mov_ xmov"},
        {"_sal", "_sAL"},                  // the run after the s is tested afresh
        {"push ax ! save ax", "PUSH AX ! save ax"},
        {"movb al,\"x\" + ax", "MOVB AL,\"x\" + ax"},
        {".byte 1", ".BYTE 1"},
        {".text", ".TEXT"},
        {".data1", ".data1"},
        {".mov", ".MOV"},                  // not a directive, found as a mnemonic
        {"x: .word 5", "x: .WORD 5"},
        {"\tpush\tbx", "\tPUSH\tBX"},
        {"jmp 1f", "JMP 1f"},
        {"loopne lbl", "LOOPNE lbl"},
        {"xchgb al,bl", "XCHGB AL,BL"},
        {"movsbx", "movsbx"},              // longer than any keyword
        {"sub3 al", "sub3 AL"},
        {"rep movsb", "REP MOVSB"},
        {"", ""},
    };
    for (const Case& c : cases) {
        Folded r = runfold(std::string(c.in) + "\n");
        EXPECT_EQ(r.asc, std::string(c.out) + "\n") << c.in;
        // None of these lines holds a string directive, so both outputs must be identical.
        EXPECT_EQ(r.uit, r.asc) << c.in;
        EXPECT_EQ(r.err, "");
    }
}

// This direction is less strict than the other: "MOV1" becomes "mov1", where the assembler's
// folding leaves "mov1" untouched.
TEST(Fold, KwfoldTurnsUpperCaseKeywordsToLowerCase)
{
    const Case cases[] = {
        {"MOV AX,BX", "mov ax,bx"},
        {"MOV1", "mov1"},
        {"X_MOV", "X_mov"},
        {"PUSH AX ! SAVE AX", "push ax ! SAVE ax"},   // comments are folded too
        {"MOVB AL,\"PUSH\"", "movb al,\"push\""},     // and strings
        {".BYTE 1", ".byte 1"},
        {".DATA1", ".data1"},
        {".MOV", ".mov"},
        {"Mov MOVE", "Mov MOVE"},
        {"start: JMP 1F", "start: jmp 1F"},
    };
    for (const Case& c : cases) {
        Folded r = runfold(std::string(c.in) + "\n", true);
        EXPECT_EQ(r.asc, std::string(c.out) + "\n") << c.in;
    }
}

TEST(Fold, StringDirectivesAreRewrittenForTheAssemblerOnly)
{
    // Each character becomes a decimal number padded to three columns, so a line feed reads " 10"
    // and an escaped null "  0". The null that .asciz adds is only two wide, " 0". Bytes above 127
    // come out unsigned, as 195 and 169 do.
    const Case cases[] = {
        {".ascii \"Hi\\n\" ! greeting", ".BYTE  72,105, 10 ! greeting"},
        {".asciz \"A\"", ".BYTE  65, 0"},
        {".ascii \"\"", ".BYTE"},
        {".ascii \"\" ! x", ".BYTE ! x"},
        {".asciz \"\"", ".BYTE  0"},
        {".ascii \"\\t\\r\\a\\s\\\"\\\\\\012\\0\\q\"", ".BYTE   9, 13,  7, 32, 34, 92, 10,  0,113"},
        {".ascii \"\\0123\"", ".BYTE  10, 51"},      // three octal digits at most
        {".ascii \"a\"; .ASCII \"b\"", ".BYTE  97; .BYTE  98"},
        {".ascii \"a\"; .ascii \"b\"", ".BYTE  97; .ascii \"b\""},   // nothing after a quote is folded
        {"s: .asciz \"ok\" ! .ascii \"x\"", "s: .BYTE 111,107, 0 ! .ascii \"x\""},
        {".ascii \"abc", ".ASCII \"abc"},            // no closing quote: unchanged
        {".ascii \"\xc3\xa9\"", ".BYTE 195,169"},
        {"mov ax,bx ! .ascii \"x\"", "MOV AX,BX ! .ascii \"x\""},
    };
    for (const Case& c : cases) {
        Folded r = runfold(std::string(c.in) + "\n");
        // Only the assembler's input is compared, since the display copy is not rewritten.
        EXPECT_EQ(r.uit, std::string(c.out) + "\n") << c.in;
    }
    // The display copy keeps the directive as written.
    EXPECT_EQ(runfold(".ascii \"Hi\\n\" ! greeting\n").asc, ".ASCII \"Hi\\n\" ! greeting\n");
}

// Each character grows to four ("122,"), so 240 of them make a line of about 960 characters, far
// longer than the 251 an input line may have.
TEST(Fold, ALongStringGrowsTheRewrittenLine)
{
    std::string body(240, 'z');
    Folded r = runfold(".ascii \"" + body + "\"\n");
    std::string expect = ".BYTE ";
    for (int i = 0; i < 240; i++)
        expect += "122,";
    // The last number has no comma after it; its place is taken by the line feed.
    expect.back() = '\n';
    EXPECT_EQ(r.uit, expect);
}

TEST(Fold, LineEnds)
{
    // A line holds at most 251 characters. One of 300 is split into 251 and 49 with a warning,
    // while one of exactly 251 must pass whole, whichever line end follows.
    std::string l300(300, 'x'), l251(251, 'y');
    const struct {
        std::string in, out;
        bool warned;
    } cases[] = {
        {"push ax", "PUSH AX\n", false},                       // last line without a line feed
        {"a\r\nb\r\n", "a\nb\n", false},
        {"push ax\rpop bx\n", "PUSH AX\nPOP BX\n", false},     // a lone carriage return ends a line
        {"\n\n", "\n\n", false},
        {"", "", false},
        {l300 + "\n", l300.substr(0, 251) + "\n" + l300.substr(251) + "\n", true},
        {l251 + "\n" + "z\n", l251 + "\nz\n", false},          // exactly full: not split
        {l251 + "\r\n", l251 + "\n", false},
        {l251, l251 + "\n", false},
    };
    for (const auto& c : cases) {
        Folded r = runfold(c.in);
        EXPECT_EQ(r.asc, c.out) << c.in;
        EXPECT_EQ(r.err, c.warned ? "Buffer too small. Line truncated.\n" : "") << c.in;
    }
}

TEST(Fold, IncludeExpansion)
{
    Scratch s;
    std::string a = (s / "a.inc").string(), b = (s / "b.inc").string();
    std::string self = (s / "self.inc").string(), none = (s / "none.inc").string();
    writefile(a, "push ax\n#include \"" + b + "\"\n");
    writefile(b, "pop bx\n");
    // A file that requests itself: expansion ends only because a name already seen is refused.
    writefile(self, "nop\n#include \"" + self + "\"\n");

    // Included text replaces the request where it stands, depth first: the line of a, then that of
    // b, then the rest of the source.
    Folded r = runfold("mov ax,bx\n#include \"" + a + "\"\nret\n");
    EXPECT_EQ(r.asc, "MOV AX,BX\nPUSH AX\nPOP BX\nRET\n");
    EXPECT_EQ(r.uit, r.asc);
    EXPECT_EQ(r.err, "Include file found " + a + "\nInclude file found " + b + "\n");

    // The second request uses a tab in place of the blank. It is recognised all the same, and then
    // dropped with a message because b was already included.
    r = runfold("#include \"" + b + "\"\n#include\t\"" + b + "\"\n");
    EXPECT_EQ(r.asc, "POP BX\n");
    EXPECT_EQ(r.err, "Include file found " + b + "\nInclude request " + b + " encountered before\n");

    r = runfold("#include \"" + self + "\"\n");
    EXPECT_EQ(r.asc, "NOP\n");
    EXPECT_EQ(r.err, "Include file found " + self + "\nInclude request " + self + " encountered before\n");

    // A missing file is reported and its request line disappears, but folding goes on with the
    // next line.
    r = runfold("#include \"" + none + "\"\nnop\n");
    EXPECT_EQ(r.asc, "NOP\n");
    EXPECT_EQ(r.err, "cannot open include file " + none + "\n");

    // Every source file starts a new record: each may include a file once.
    r = runfold("#include \"" + b + "\"\n");
    EXPECT_EQ(r.asc, "POP BX\n");
}

TEST(Fold, LinesThatAreNoIncludeRequest)
{
    // These lines must come out unchanged and without a message. The closing quote and the blank
    // after the word are both required for a request.
    const Case cases[] = {
        {"#include foo.s", "#include foo.s"},          // no quotes: passed on for the assembler to report
        {"#include \"foo.s", "#include \"foo.s"},
        {"#includex \"foo.s\"", "#includex \"foo.s\""},
        {"#include\"x\"", "#include\"x\""},            // ninth character not a blank
    };
    for (const Case& c : cases) {
        Folded r = runfold(std::string(c.in) + "\n");
        EXPECT_EQ(r.asc, std::string(c.out) + "\n") << c.in;
        EXPECT_EQ(r.err, "") << c.in;
    }
}

}  // namespace
