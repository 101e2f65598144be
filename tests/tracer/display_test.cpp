#include <cstring>

#include "program.h"

class DisplayTest : public Program {};

TEST_F(DisplayTest, FirstStopShowsRegistersSourceAndEmptyStack)
{
    load();
    stopat(0);
    winupdate();
    EXPECT_EQ(row(0, 0, 31), "CS: 00  DS=SS=ES: 001 |       | ");
    EXPECT_EQ(row(1, 0, 22), "AH:00 AL:00 AX:     0 |");
    EXPECT_EQ(row(5, 0, 22), "SP: 7ff8 SF O D S Z C |");
    EXPECT_EQ(row(6, 0, 31), "BP: 7ff8 CC - > p - - |       =>");
    EXPECT_EQ(row(7, 0, 22), "SI: 0000  IP:0000:PC  |");
    EXPECT_EQ(row(8, 0, 22), "DI: 0000  start+0     |");
    // Rows before the first line show the first line; tabs to multiples of 8.
    for (int r = 0; r <= 6; r++)
        EXPECT_EQ(row(r, 32), "start:  mov ax,1" + std::string(32, ' ')) << r;
    EXPECT_EQ(row(7, 32, 47), "        call sub");
    EXPECT_EQ(row(8, 32, 42), "        hlt");
    for (int r = 0; r < 9; r++)
        EXPECT_EQ(row(r, 23, 28), "      ") << r;
    EXPECT_EQ(row(10, 0, 19) + row(11, 0, 19) + row(12, 0, 19), std::string(60, ' '));
    EXPECT_EQ(row(15, 22, 25), "> " + std::string(2, ' '));
    EXPECT_EQ(row(11, 22), "I " + std::string(56, ' '));
    EXPECT_EQ(memcmp(scr.window, scr.nwindow, SCREENSIZE), 0);
}

TEST_F(DisplayTest, FieldsFollowTheMachine)
{
    load();
    stopat(8);
    setreg(AX, 0xFFFE);
    setreg(DX, 0x1234);
    setreg(BX, 0x8000);
    setreg(CX, 0x7FFF);
    setreg(SI, 0xABCD);
    cpu.cs = 0x123;
    cpu.ovf = cpu.dirf = cpu.signf = cpu.zerof = cpu.cf = 1;
    winupdate();
    EXPECT_EQ(row(0, 0, 6), "CS: 123");     // wider than its place: runs on
    EXPECT_EQ(row(1, 0, 20), "AH:ff AL:fe AX:    -2");
    EXPECT_EQ(row(2, 0, 20), "BH:80 BL:00 BX:-32768");
    EXPECT_EQ(row(3, 0, 20), "CH:7f CL:ff CX: 32767");
    EXPECT_EQ(row(4, 0, 20), "DH:12 DL:34 DX:  4660");
    EXPECT_EQ(row(7, 0, 7), "SI: abcd");
    EXPECT_EQ(row(6, 12, 20), "v < n z c");
    EXPECT_EQ(row(7, 13, 19), "0008:PC");
    EXPECT_EQ(row(8, 10, 21), "sub+1       ");
    EXPECT_EQ(row(6, 32, 45), "        pop ax");
    EXPECT_EQ(row(5, 32, 46), "sub:    push ax");
    EXPECT_EQ(row(3, 32, 47), "        call sub");
    EXPECT_EQ(row(7, 32, 43), "        ret ");
    EXPECT_EQ(row(8, 32, 48), "buf:    .space 10");
    // Lines after the last are blank: the current line is 6, row 8 line 8.
    stopat(9);
    winupdate();
    EXPECT_EQ(row(8, 32), std::string(48, ' '));
}

// A label longer than the position field runs on (under the fields drawn
// after it), but stops at column 79:
// column 80 stays blank, the rule on row 9 stays, and the update never moves
// the cursor past column 80.
TEST_F(DisplayTest, PositionFieldEndsAtColumn79)
{
    load();
    const std::string name = "L" + std::string(118, 'x') + "Z";
    loader.symtab[curlabel()].text = name.c_str();
    stopat(0);
    winupdate();
    EXPECT_EQ(row(8, 10, 20), name.substr(0, 11));
    EXPECT_EQ(scr.window[pos(8, 80)], ' ');
    EXPECT_EQ(row(9), std::string(80, '-'));
    EXPECT_EQ(sent().find("\033[9;81H"), std::string::npos);
    loader.symtab[curlabel()].text = "start";
}

// Source lines are read once per load: a program loaded again with another
// folded source shows the new text, not the lines kept from the first.
TEST_F(DisplayTest, SourceWindowFollowsANewLoad)
{
    load();
    stopat(0);
    winupdate();
    EXPECT_EQ(row(6, 32, 47), "start:  mov ax,1");
    // The loader closes the streams of the program before, but not the
    // fixture's terminal.
    loader.INP = loader.CMD = nullptr;
    std::string changed = SOURCE;
    changed.replace(changed.find("mov ax,1"), 8, "MOV AX,1");
    write(".$", changed);
    load();
    stopat(0);
    winupdate();
    EXPECT_EQ(row(6, 32, 47), "start:  MOV AX,1");
}

TEST_F(DisplayTest, StackColumnMarksTheReturnSlotWithTheDepth)
{
    write(".t", "\n\nq\n");
    load();
    interp();
    EXPECT_EQ(traced.status, 0);
    // Stopped after the call, at the first instruction of sub.
    EXPECT_EQ(row(8, 10, 16), "sub+0  ");
    EXPECT_EQ(row(8, 23, 28), "1>0006");
    for (int r = 0; r < 8; r++)
        EXPECT_EQ(row(r, 23, 28), "      ") << r;
    EXPECT_EQ(row(12, 0, 19), "1 <= start    +   1 ");
    EXPECT_EQ(row(11, 0, 19) + row(10, 0, 19), std::string(40, ' '));
    EXPECT_EQ(row(14, 0, 17), "q" + std::string(17, ' '));
}

TEST_F(DisplayTest, DeepStackStartsAtTheStackPointer)
{
    load();
    stopat(0);
    setreg(SP, 0x7FF8 - 40);
    putword(::at(cpu.ss, 0x7FF8 - 40), 0xBEEF);
    winupdate();
    EXPECT_EQ(row(0, 23, 28), "=>beef");
    EXPECT_EQ(row(1, 23, 28), "  0000");

    // SP of 0x8000 or more: the words at SS:FFFC and SS:FFFE, not the ones
    // below the stack segment.
    setreg(SP, 0xFFFC);
    putword(::at(cpu.ss, 0xFFFC), 0x5678);
    putword(::at(cpu.ss, 0xFFFE), 0x1234);
    putword(::at(cpu.ss, 0), 0x9ABC);
    winupdate();
    EXPECT_EQ(row(0, 23, 28), "=>5678");
    EXPECT_EQ(row(1, 23, 28), "  1234");
    EXPECT_EQ(row(2, 23, 28), "  9abc");
}

TEST_F(DisplayTest, DepthLinesShowTheThreeInnermostCalls)
{
    load();
    stopat(0);
    bps.prdepth = 5;
    for (int d = 1; d <= 5; d++)
        bps.stckprdepth[d] = d;     // lines 1 to 5
    winupdate();
    EXPECT_EQ(row(12, 0, 18), "3 <= start    +   2");
    EXPECT_EQ(row(11, 0, 18), "4 <= sub      +   0");
    EXPECT_EQ(row(10, 0, 18), "5 <= sub      +   1");

    // A deeper call gives the label a column per digit: the rule at 20 stays.
    bps.prdepth = 100;
    for (int d = 98; d <= 100; d++)
        bps.stckprdepth[depthslot(d)] = 4;
    winupdate();
    EXPECT_EQ(row(10, 0, 20), "100 <= sub    +   0 |");
    EXPECT_EQ(row(12, 0, 20), "98 <= sub     +   0 |");

    // So does a distance past three digits, which keeps all of them.
    loader.lnsymarr[1004] = loader.lnsymarr[1];
    bps.prdepth = 1;
    bps.stckprdepth[1] = 1004;
    winupdate();
    EXPECT_EQ(row(12, 0, 20), "1 <= start   + 1003 |");
    bps.prdepth = 100;
    bps.stckprdepth[depthslot(100)] = 1004;
    winupdate();
    EXPECT_EQ(row(10, 0, 20), "100 <= start + 1003 |");
}

TEST_F(DisplayTest, ProgramOutputLines)
{
    load();
    stopat(0);
    for (char c : std::string("ab\ncd\t"))
        nextput(c);
    winupdate();
    EXPECT_EQ(row(14, 22, 27), "> ab\\n");
    EXPECT_EQ(row(15, 22, 29), "> cd^I  ");
    EXPECT_EQ(row(13, 22, 23), "  ");
    nextput('\n');
    for (int i = 0; i < 60; i++)
        nextput('a' + i % 26);
    winupdate();
    // "> " and 56 characters, then a new line with the other four.
    EXPECT_EQ(row(14, 22, 79), "> " + std::string("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcd"));
    EXPECT_EQ(row(15, 22, 29), "> efgh  ");
    EXPECT_EQ(row(13, 22, 31), "> cd^I\\n  ");
    EXPECT_EQ(row(12, 22, 29), "> ab\\n  ");
    // Nothing stored is a control or a byte of 127 or more: DEL in caret
    // form, the bytes 128-255 (0xDB would become ESC, 0xCA a dropped line
    // feed) as ".".
    for (int c : {0x1B, 0x7F, 0x80, 0xDB, 0xCA, 0xE9, 0x7E})
        nextput(c);
    winupdate();
    EXPECT_EQ(row(15, 22, 37), "> efgh^[^?....~ ");
}

TEST_F(DisplayTest, ErrorMessageThenLastMessage)
{
    write(".t", "\n");
    load();
    stopat(0);
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "first line\nsecond line");
    erroutine();
    EXPECT_EQ(row(10, 22, 79), "E first line" + std::string(46, ' '));
    EXPECT_EQ(traced.err, "\a\a\a\a");
    EXPECT_NE(sent().find(move(10, 24) + "first line" + std::string(45, ' ') + move(10, 78) + "\n"),
              std::string::npos);
    EXPECT_EQ(disp.errflag, 1);
    // A second error waits a second first.
    erroutine();
    EXPECT_EQ(traced.pausesecs, 1);
    traced.pausesecs = 0;
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "%s", std::string(60, 'x').c_str());
    erroutine();
    dump();
    EXPECT_EQ(traced.pausesecs, 2);     // the error before, then the stop
    EXPECT_EQ(disp.errflag, 0);
    winupdate();
    EXPECT_EQ(row(10, 22, 79), "E Last message: " + std::string(37, 'x') + std::string(5, ' '));
    EXPECT_EQ(std::string(cpu.errbuf, 56), std::string(56, ' '));
}

// Nothing of the message reaches the terminal as a control: ESC, CR, BS,
// DEL and the bytes 128-255 become blanks like the codes up to 10.
TEST_F(DisplayTest, ErrorMessageKeepsOnlyPrintableCharacters)
{
    load();
    stopat(0);
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "bad\x1b[2Jthing\r\b\x7f\xe9\x9b\x1f~end");
    erroutine();
    const std::string shown = "bad [2Jthing      ~end";
    EXPECT_EQ(row(10, 22, 79), "E " + shown + std::string(56 - shown.size(), ' '));
    EXPECT_NE(sent().find(move(10, 24) + shown + std::string(55 - shown.size(), ' ') + move(10, 78)),
              std::string::npos);
}

TEST_F(DisplayTest, CountDownReport)
{
    write(".t", "\n");
    load();
    stopat(0);
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "Telstop %3d", 2);
    meldroutine();
    EXPECT_EQ(row(10, 22, 79), "M Telstop   2" + std::string(45, ' '));
    EXPECT_EQ(traced.pausesecs, 1);
    EXPECT_EQ(traced.err, "\n");
    // The stop does not keep it.
    dump();
    winupdate();
    EXPECT_EQ(row(10, 22, 79), std::string(58, ' '));
}

// An error in the middle of a run, then the count-down notice with no stop
// between: the notice stands alone, and the next stop recalls the error.
TEST_F(DisplayTest, CountDownReportAfterAnErrorInTheRun)
{
    write(".t", "\n");
    load();
    stopat(0);
    const std::string error = "first error message that is longer than fifty-five characters, yes";
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "%s", error.c_str());
    erroutine();
    sent();
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "Telstop %3d", 0);
    meldroutine();
    EXPECT_EQ(row(10, 22, 79), "M Telstop   0" + std::string(45, ' '));
    EXPECT_NE(sent().find(move(10, 24) + "Telstop   0" + std::string(44, ' ') + move(10, 78)), std::string::npos);
    dump();
    winupdate();
    EXPECT_EQ(row(10, 22, 79), "E Last message: " + error.substr(0, 37) + std::string(5, ' '));
}

TEST_F(DisplayTest, SimulatorMessagesGoToStandardError)
{
    cpu.traceflag = 0;
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "Interrupt 4. Bad division?");
    erroutine();
    meldroutine();
    EXPECT_EQ(traced.err, "Interrupt 4. Bad division?\nInterrupt 4. Bad division?\n");
    EXPECT_EQ(sent(), "");
}

TEST_F(DisplayTest, InputLineShowsTheReadPosition)
{
    write(".i", "abcde\n\x01z\n");
    load();
    stopat(0);
    for (int i = 0; i < 3; i++)
        getchbp();
    winupdate();
    EXPECT_EQ(row(11, 22, 37), "I abc->de\\n     ");
    for (int i = 0; i < 3; i++)
        getchbp();
    winupdate();
    EXPECT_EQ(row(11, 22, 37), "I abcde\\n->     ");
    EXPECT_EQ(getchbp(), 1);
    winupdate();
    EXPECT_EQ(row(11, 22, 37), "I ^A->z\\n       ");
}

TEST_F(DisplayTest, InputLineShowsEveryByteAsPrintable)
{
    write(".i", "x\x7f\xdb[2J\xc3\xa9\x1b\n");
    load();
    stopat(0);
    getchbp();
    winupdate();
    EXPECT_EQ(row(11, 22, 40), "I x->^?.[2J..^[\\n  ");
}

TEST_F(DisplayTest, LongInputLineStaysInItsRows)
{
    std::string line(3000, 'q');
    write(".i", line + "\n");
    load();
    stopat(0);
    for (int i = 0; i < 100; i++)
        getchbp();
    winupdate();
    EXPECT_EQ(row(11, 22, 23), "I ");
    EXPECT_EQ(row(12, 22, 23), "I ");
    EXPECT_EQ(row(13, 0, 19), std::string(20, '-'));
    // Shown from offset 55; read position 100: 45 characters, then "->".
    EXPECT_EQ(row(11, 24, 79), std::string(45, 'q') + "->qqqq" + std::string(5, ' '));
    EXPECT_EQ(row(12, 24, 75), std::string(52, 'q'));
    EXPECT_EQ(row(12, 76, 79), "    ");
    // All of the line is handed out, in pieces.
    int n = 100;
    while (getchbp() == 'q')
        n++;
    EXPECT_EQ(n, 3000);
}

TEST_F(DisplayTest, DataDumpRows)
{
    write(".t", "/buf\n/buf+6\n/buf+65536\nq\n");
    load();
    cpu.m[(cpu.ds * 16 + 0x10000) & (MEMSIZE - 1)] = 0x55;    // the full address, not 16 bits of it
    interp();
    EXPECT_EQ(row(17), "buf     +0   =0000: 41 42 ff ff  1  0  9 7f AB....... . 16961    -1     1 32521 ");
    EXPECT_EQ(row(18).substr(0, 44), "buf     +6   =0006:  9 7f 80 20  0  0  0  0 ");
    EXPECT_EQ(row(18).substr(44, 11), "... .......");
    EXPECT_EQ(row(19).substr(18, 26), ": 55  0  0  0  0  0  0  0 ");
}

TEST(Gtabstr, TabsFillToTheNextMultipleOfEight)
{
    struct Case {
        std::string in;
        int n;
        const char *out;
    } cases[] = {
        {"a\tb\n", 12, "a       b   "},
        {"\t\tx", 18, "                x "},
        {"1234567\tz\r\nrest", 10, "1234567 z "},
        {"abcdef", 4, "abcd"},
        {"\n", 3, "   "},
        // NUL a blank; other controls, DEL and bytes 128-255 a dot.
        {std::string("a\x1b[2J\b\x7f\xc3\xa9\0z", 11), 12, "a.[2J.... z "},
    };
    for (auto &c : cases) {
        FILE *f = fmemopen(c.in.data(), c.in.size(), "r");
        char dst[32];
        gtabstr(c.n, dst, f);
        EXPECT_EQ(std::string(dst, size_t(c.n)), c.out) << c.in;
        fclose(f);
    }
}
