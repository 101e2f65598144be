#include <cstring>

#include "program.h"

// A loaded program stopped at an offset, with commands to read.
class CommandTest : public Program {
  protected:
    // The commands come from a file that the reader closes at its end.
    void commands(const std::string &text, uint16_t offset = 0)
    {
        load();
        stopat(offset);
        FILE *cmdfile = tmpfile();
        fputs(text.c_str(), cmdfile);
        rewind(cmdfile);
        if (loader.CMD != term)
            fclose(loader.CMD);
        loader.CMD = cmdfile;
        loader.cmdfl = 1;
        cpu.stopvlag = 1;
        dump();
    }
    static std::string messages() { return std::string(scr.window + pos(10, 22), 57); }
    // The message line after the next command has been read.
    static std::string last(const std::string &text)
    {
        return "E Last message: " + text + std::string(37 - text.size() + 4, ' ');
    }
};

TEST_F(CommandTest, RunCommandsSetTheStops)
{
    struct Case {
        const char *line;
        uint16_t at;
        uint8_t stopvlag;
        int32_t instrcount;
        int bprdepth;
        int temp;           // temporary breakpoint address, -1 none
    } cases[] = {
        {"\n", 0, 0xFF, 0x7FFFFFFF, NODEPTH, -1},
        {"S\n", 0, 0xFF, 0x7FFFFFFF, NODEPTH, -1},
        {"?\n", 0, 0xFF, 0x7FFFFFFF, NODEPTH, -1},
        {"5\n", 0, 0, 5, NODEPTH, -1},
        {"5x\n", 0, 0, 5, NODEPTH, -1},
        {"12 X\n", 0, 0, 12, NODEPTH, -1},
        {"7*\n", 0, 0, 7, NODEPTH, -1},
        {"x\n", 3, 0, 2, NODEPTH, -1},         // the current line as the count
        {"0x\n", 0, 0, 0, NODEPTH, -1},
        {"99999999999x\n", 0, 0, 0x7FFFFFFF, NODEPTH, -1},
        {"r\n", 0, 0, 0x7FFFFFFF, NODEPTH, -1},
        {"=\n", 0, 1, 0x7FFFFFFF, 0, -1},
        {"+\n", 0, 0, 0x7FFFFFFF, 1, -1},
        {"-\n", 0, 0, 0x7FFFFFFF, NODEPTH, -1},
        {"g\n", 3, 0, 0x7FFFFFFF, NODEPTH, 3},
        {"4g\n", 0, 0, 0x7FFFFFFF, NODEPTH, 7},
        {"n\n", 0, 0, 0x7FFFFFFF, NODEPTH, 3},
        {"n\n", 7, 0, 0x7FFFFFFF, NODEPTH, 8},
        {"/sub\n", 0, 0, 0x7FFFFFFF, NODEPTH, 7},
        {"/SUB\n", 0, 0, 0x7FFFFFFF, NODEPTH, -1},   // same chain, but no match
        {"/su\n", 0, 0, 0x7FFFFFFF, NODEPTH, 7},     // a prefix
        {"/sub+1\n", 0, 0, 0x7FFFFFFF, NODEPTH, 8},
        {"/sub 2\n", 0, 0, 0x7FFFFFFF, NODEPTH, -1}, // the blank belongs to the name
        {"/start/g\n", 3, 0, 0x7FFFFFFF, NODEPTH, 0},
        {"/start+1x\n", 0, 0, 2, NODEPTH, -1},
        {"/su", 0, 0, 0x7FFFFFFF, NODEPTH, 7},       // the .t file ends; the terminal goes on
        {"5xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n", 0, 0, 5, NODEPTH, -1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.line);
        typed(std::string(strchr(c.line, '\n') ? "" : "b\n") + "r\n");
        // A label that finds nothing is dropped and "r" (typed) is read.
        commands(c.line, c.at);
        EXPECT_EQ(traced.finishes, 0);
        EXPECT_EQ(cpu.stopvlag, c.stopvlag);
        EXPECT_EQ(cpu.instrcount, c.instrcount);
        EXPECT_EQ(bps.bprdepth, c.bprdepth);
        EXPECT_EQ(bps.bparr[0].address, c.temp);
        if (c.temp >= 0) {
            EXPECT_EQ(cpu.m[c.temp], TRAP);
        }
        EXPECT_LE(strlen(cmds.cmdline), 31u);
        TearDown();
        SetUp();
    }
}

TEST_F(CommandTest, EchoOfTheCommandLine)
{
    typed("");
    commands("12345678901234567890 x\n");
    EXPECT_EQ(row(14, 0, 17), "123456789012345678");
    EXPECT_EQ(std::string(cmds.cmdline), "12345678901234567890 x!");
    EXPECT_EQ(cpu.instrcount, 0x7FFFFFFF);
}

TEST_F(CommandTest, QuitEndsTheRunWithStatusZero)
{
    for (const char *line : {"q\n", "", "\x80\n", "\x7f\n"}) {
        SCOPED_TRACE(line);
        typed("");
        commands(line);
        EXPECT_EQ(traced.finishes, 1);
        EXPECT_EQ(traced.status, 0);
        EXPECT_EQ(traced.err, std::string(15, '\n'));
        TearDown();
        SetUp();
    }
}

TEST_F(CommandTest, LabelErrorsAreReportedAndTheCommandDropped)
{
    typed("r\n");
    commands("/nosuch\n");
    EXPECT_EQ(messages(), last("No Match"));
    TearDown();
    SetUp();
    typed("r\n");
    commands("/buf+x\n");
    EXPECT_EQ(messages(), last("cmd constant expected."));
    EXPECT_GE(traced.pausesecs, 1);
    TearDown();
    SetUp();
    typed("r\n");
    commands("/start+0d\n");
    EXPECT_EQ(messages(), last("Cannot dump this label"));
    EXPECT_EQ(disp.datadm[0], nullptr);
}

TEST_F(CommandTest, BreakpointCommandsReadTheNextCommand)
{
    typed("r\n");
    commands("4b\n5b\n5c\n9c\n");
    EXPECT_EQ(cpu.m[7], TRAP);
    EXPECT_EQ(cpu.m[8], 0x58);
    EXPECT_EQ(messages(), last("break point not found"));
    EXPECT_EQ(cpu.instrcount, 0x7FFFFFFF);
}

TEST_F(CommandTest, NinthDataDumpFillsTheSecondRow)
{
    std::string t;
    for (int i = 0; i < 9; i++)
        t += "/buf+" + std::to_string(i) + "\n";
    typed("r\n");
    commands(t);
    EXPECT_EQ(std::string(disp.datadarr[1], 19), "buf     +8   =0008:");
    EXPECT_EQ(std::string(disp.datadarr[0], 19), "buf     +7   =0007:");
    EXPECT_EQ(disp.datadp, 2);
}

TEST_F(CommandTest, RedrawPaintsTheWholeScreen)
{
    typed("r\n");
    commands("R\n");
    // The first screen, then the full paint of the redraw.
    std::string s = sent(), last = move(23, 0) + std::string(79, ' ');
    size_t first = s.find(last);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(s.find(last, first + 1), std::string::npos);
}

class InputTest : public Program {};

TEST_F(InputTest, InputFileThenTerminalThenTheEnd)
{
    write(".i", "ab");
    typed("c\n");
    load();
    stopat(0);
    EXPECT_EQ(getchbp(), 'a');
    EXPECT_EQ(getchbp(), 'b');
    EXPECT_EQ(disp.errflag, 0);
    sent();
    EXPECT_EQ(getchbp(), 'c');
    EXPECT_EQ(std::string(scr.window + pos(10, 22), 16), "E Input expected");
    std::string s = sent();
    EXPECT_EQ(s.substr(s.size() - 8), move(11, 23 + 1));
    EXPECT_EQ(getchbp(), '\n');
    EXPECT_EQ(getchbp(), -1);           // the first end: the program sees it
    EXPECT_EQ(loader.inpfl, -1);
    winupdate();
    EXPECT_EQ(std::string(scr.window + pos(11, 22), 6), "I ->  ");   // still at the read mark
    EXPECT_EQ(traced.finishes, 0);
    EXPECT_EQ(getchbp(), -1);           // the terminal (here empty) ends too
    EXPECT_EQ(traced.finishes, 1);
    EXPECT_EQ(traced.status, 0);
    EXPECT_EQ(std::string(scr.window + pos(10, 22), 34), "E Second time end of input so exit");
}

TEST_F(InputTest, TerminalIsReadAfterTheFirstEnd)
{
    write(".tty", "late\n");
    cmds.ttyname = strdup((base + ".tty").c_str());
    typed("x");
    load();
    stopat(0);
    EXPECT_EQ(getchbp(), -1);
    EXPECT_EQ(getchbp(), 'x');          // the unfinished line first
    EXPECT_EQ(getchbp(), 'l');
    free(const_cast<char *>(cmds.ttyname));
}

// The terminal echoes a typed line from row 11, column 24.  When the echo
// wraps below row 12, the rows it can have reached are sent again at the
// next update; a line that fits changes nothing.
TEST_F(InputTest, LongTypedLineRowsAreSentAgain)
{
    struct Case {
        std::string line;
        int first, last;            // the rows sent whole; none when first > last
    } cases[] = {
        {std::string(136, 'a'), 1, 0},
        {std::string(137, 'a'), 13, 13},
        {std::string(150, 'a'), 13, 13},
        {std::string(130, 'a') + "\t\x01", 13, 13},   // widest echo: a tab, "^A"
        {std::string(500, 'a'), 13, 17},
        {std::string(1200, 'a'), 0, 23},            // the echo may have scrolled the terminal
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.line.size());
        typed(c.line + "\n");
        load();
        stopat(0);
        getchbp();                                  // "Input expected", then the line
        sent();
        winupdate();
        std::string s = sent();
        for (int r = 0; r < ROWS; r++) {
            if (r == 11 || r == 12)
                continue;                           // the band: sent at every update
            bool whole = s.find(move(r, 0) + row(r, 0, r == ROWS - 1 ? 78 : 79)) != std::string::npos;
            EXPECT_EQ(whole, r >= c.first && r <= c.last) << r;
        }
        EXPECT_EQ(s.find(";81H"), std::string::npos);
        TearDown();
        SetUp();
    }
}
