#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "capture.h"

class ScreenTest : public Terminal {};

TEST_F(ScreenTest, FirstScreenPaintsTheFrame)
{
    winfirst();
    std::string want = "\033[2J";
    for (int r = 0; r < 24; r++)
        want += move(r, 0) + std::string(scr.window + pos(r, 0), r == 23 ? 79 : 80);
    EXPECT_EQ(sent(), want);
    const char *frame[] = {
        "CS: 00  DS=SS=ES: 000 |=>---- | ",
        "AH:00 AL:00 AX:...... |  ---- | ",
        "BH:00 BL:00 BX:...... |  ---- | ",
        "CH:00 CL:00 CX:...... |  ---- | ",
        "DH:00 DL:00 DX:...... |  ---- | ",
        "SP: 0000 SF O D S Z C |  ---- | ",
        "BP: 0000 CC - - - - - |  ---- =>",
        "SI: 0000  IP:0000:PC  |  ---- | ",
        "DI: 0000  ........+0  |  ---- | ",
    };
    for (int r = 0; r < 9; r++)
        EXPECT_EQ(row(r), std::string(frame[r]) + std::string(48, ' ')) << r;
    EXPECT_EQ(row(9), std::string(80, '-'));
    EXPECT_EQ(row(16), std::string(80, '-'));
    for (int r = 10; r <= 15; r++)
        EXPECT_EQ(row(r), (r == 13 ? std::string(20, '-') : std::string(20, ' ')) + "|" + std::string(59, ' ')) << r;
    for (int r = 17; r < 24; r++)
        EXPECT_EQ(row(r), std::string(80, ' '));
    for (int r = 0; r < 24; r++)
        EXPECT_EQ(scr.window[pos(r, 80)], ' ');
    EXPECT_EQ(memcmp(scr.window, scr.nwindow, SCREENSIZE), 0);
}

// Only the band where messages and typed input land is sent again.
static std::string band()
{
    return "\033[11;24H" + std::string(scr.window + pos(10, 23), 57) + "\033[12;1H" +
           std::string(scr.window + pos(11, 0), 80) + "\033[13;1H" + std::string(scr.window + pos(12, 0), 80);
}

TEST_F(ScreenTest, UnchangedImageSendsOnlyTheForcedBand)
{
    wingo();
    sent();
    immain();
    EXPECT_EQ(sent(), band());
    immain();
    EXPECT_EQ(sent(), band());
}

TEST_F(ScreenTest, ChangedCharactersCostOneMovePerRun)
{
    wingo();
    sent();
    memcpy(scr.window + pos(1, 15), "  1234", 6);   // a run of six (two unchanged in it)
    scr.window[pos(3, 79)] = 'a';                   // end of a row, then the start of the next
    scr.window[pos(4, 0)] = 'b';
    scr.window[pos(20, 5)] = 'z';
    immain();
    std::string want = move(1, 15) + "  1234" + move(3, 79) + "a" + move(4, 0) + "b" + band() + move(20, 5) + "z";
    // Row 1 columns 15 and 16 were "..": changed to blanks, so the run is whole.
    EXPECT_EQ(sent(), want);
    EXPECT_EQ(memcmp(scr.window, scr.nwindow, SCREENSIZE), 0);
}

TEST_F(ScreenTest, RefreshShowsTheBareFrameAgain)
{
    wingo();
    memcpy(scr.window + pos(0, 4), "1f", 2);
    immain();
    sent();
    refresh();
    std::string s = sent();
    EXPECT_EQ(row(0, 0, 31), "CS: 00  DS=SS=ES: 000 |=>---- | ");
    // The full paint, then the band of the update that follows it.
    EXPECT_EQ(s.substr(s.size() - band().size()), band());
    EXPECT_NE(s.find(move(0, 0) + "CS: 00  "), std::string::npos);
}

// The update against the rule itself, column by column: a column is sent
// when it differs or lies in the band (row 10 from column 23, rows 11 and
// 12; never column 80), with a move before it unless the column sent just
// before it is its left neighbour.  Random images with changes anywhere,
// the edges of rows and of the band among them, and stretches of changes.
TEST_F(ScreenTest, UpdateFollowsTheRuleOnRandomChanges)
{
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    wingo();
    sent();
    for (int round = 0; round < 200; round++) {
        int changes = int(next() % 40);
        for (int k = 0; k < changes; k++)
            scr.window[next() % SCREENSIZE] = char('a' + next() % 3);
        // A stretch of up to 40 columns, some of them unchanged after all:
        // runs longer than the eight columns compared at a time, with bytes
        // that differ in their top bit too.
        for (int p = int(next() % SCREENSIZE), end = std::min(p + int(next() % 40), SCREENSIZE); p < end; p++)
            scr.window[p] = "abc\xe1"[next() % 4];
        std::string want;
        bool move = true;
        for (int r = 0; r < ROWS; r++)
            for (int c = 0; c < COLS; c++) {
                bool band = r >= 10 && r <= 12 && (r > 10 || c >= 23) && c != 80;
                if (!band && scr.window[pos(r, c)] == scr.nwindow[pos(r, c)]) {
                    move = true;
                    continue;
                }
                if (move)
                    want += Terminal::move(r, c);
                want += scr.window[pos(r, c)];
                move = false;
            }
        immain();
        ASSERT_EQ(sent(), want) << "round " << round;
        ASSERT_EQ(memcmp(scr.window, scr.nwindow, SCREENSIZE), 0) << "round " << round;
    }
}

// Standard error that is the screen's own device takes the screen's stream,
// in order with it; any other standard error is written on its own after
// the screen's stream has been flushed.
TEST_F(ScreenTest, StandardErrorJoinsTheScreenOnTheSameDevice)
{
    FILE *captured = scr.out;
    int saved = dup(2);
    struct Case {
        const char *out, *err;
        bool joins;
    };
    const char *file = "/tmp/vedra-joinerr-test";
    for (Case c : {Case{"/dev/null", "/dev/null", true}, Case{"/dev/null", file, false},
                   Case{file, file, false}}) {
        scr.out = fopen(c.out, "w");
        ASSERT_NE(scr.out, nullptr);
        int fd = open(c.err, O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        dup2(fd, 2);
        close(fd);
        joinerr();
        traced.err.clear();
        termput("a", 1);
        errput("b", 1);
        EXPECT_EQ(scr.errjoins, c.joins) << c.out << " and " << c.err;
        EXPECT_EQ(traced.err, c.joins ? "" : "b") << c.out << " and " << c.err;
        fclose(scr.out);
    }
    dup2(saved, 2);
    close(saved);
    unlink(file);
    scr.out = captured;
    scr.errjoins = false;
}
