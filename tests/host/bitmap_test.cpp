// The bitmap display: the X bitmap files byte for byte, the script on the
// pipe (to a stand-in shell that records it), and the real Tk shell under a
// virtual X server.
#include <signal.h>
#include <sys/stat.h>

#include <cstring>

#include "bitmap.h"
#include "fixture.h"
#include "program.h"
#include "subprocess.h"

namespace {

std::string xbm(int w, int h, int s, std::vector<uint8_t> bytes)
{
    FILE *f = tmpfile();
    schrijfmap(w, h, s, bytes.data(), bytes.size(), 0, f);
    rewind(f);
    std::string out;
    for (int c; (c = getc(f)) != EOF;)
        out += char(c);
    fclose(f);
    return out;
}

TEST(Bitmap, Spiegel)
{
    EXPECT_EQ(0x01, spiegel(0, 0x80));
    EXPECT_EQ(0xB0, spiegel(0, 0x0D));
    EXPECT_EQ(0x03, spiegel(1, 0x80));
    EXPECT_EQ(0xC0, spiegel(1, 0x10));
    EXPECT_EQ(0x00, spiegel(2, 0x80));
    EXPECT_EQ(0xCC, spiegel(2, 0x05));
}

TEST(Bitmap, Files)
{
    EXPECT_EQ("#define noname_width 8\n#define noname_height 1\nstatic char noname_bits[] = {\n 0x01};\n",
              xbm(8, 1, 1, {0x80}));
    EXPECT_EQ("#define noname_width 16\n#define noname_height 2\nstatic char noname_bits[] = {\n "
              "0x03,0x00,0x03,0x00};\n",
              xbm(8, 1, 2, {0x80}));
    std::string blank = xbm(16, 2, 2, {});
    EXPECT_NE(std::string::npos, blank.find("width 32\n"));
    EXPECT_NE(std::string::npos, blank.find("height 4\n"));
    EXPECT_NE(std::string::npos, blank.find("0x00};\n"));
    size_t values = 0;
    for (size_t p = 0; (p = blank.find("0x00", p)) != std::string::npos; p++)
        values++;
    EXPECT_EQ(16u, values);
    // 32 bytes: lines of 15, 15 and 2 values.
    std::string body = xbm(256, 1, 1, std::vector<uint8_t>(32, 0xFF));
    body = body.substr(body.find("{\n") + 2);
    std::string fifteen;
    for (int i = 0; i < 15; i++)
        fifteen += "0xff,";
    EXPECT_EQ(" " + fifteen + "\n " + fifteen + "\n 0xff,0xff};\n", body);
}

// Rows wider than the script buffer are written whole.
TEST(Bitmap, WideRows)
{
    std::string s = xbm(8 * 8000, 1, 2, std::vector<uint8_t>(8000, 0x0F));
    size_t values = 0;
    for (size_t p = 0; (p = s.find("0x", p)) != std::string::npos; p++)
        values++;
    EXPECT_EQ(2u * 16000, values);
}

class Display : public HostTest {
protected:
    // A stand-in shell on the PATH that records its script in wish.log.
    void standin()
    {
        writefile("wish", "#!/bin/sh\ncat > wish.log\n");
        chmod("wish", 0755);
        oldpath = getenv("PATH");
        setenv("PATH", (dir + ":" + oldpath).c_str(), 1);
    }
    // Ends the script and waits for the shell to have written it all.
    void endscript()
    {
        close(bitmap.pfildes[1]);
        bitmap.pfildes[1] = -1;
        int st;
        waitpid(bitmap.pnr, &st, 0);
        setenv("PATH", oldpath.c_str(), 1);
    }
    std::string oldpath;
};

const char script2[] =
    "#!/usr/local/bin/wish -f\n. configure -background gray\n"
    ". configure -width 591\n. configure -height 509\n"
    "button .b -text \"exit window \"  -font *-helvetica-bold-r-normal--*-180-*  -command \"destroy .\"\n"
    "place .b -x 4 -y 4 -relwidth 0.32 -height 1.1c\n"
    "label .c -bitmap @lEEGbITMAP\nplace .c -x 4 -y 1.4c\n"
    "button .d -text \"display new\" -font *-helvetica-bold-r-normal--*-180-* -command \".c configure -bitmap @tERMbITMAP\"\n"
    "place .d -x 200 -y 4 -relwidth 0.32 -height 1.1c\n"
    "button .e -text \"clear window \" -font *-helvetica-bold-r-normal--*-180-* -command \".c configure -bitmap @lEEGbITMAP\"\n"
    "place .e -x 396 -y 4 -relwidth 0.32 -height 1.1c\n"
    ".c configure -background black -foreground white\n"
    ".b configure -background black -foreground white\n"
    ".d configure -background black -foreground white\n"
    ".e configure -background black -foreground white\n";

TEST_F(Display, ScriptAndFilesAtScale2)
{
    standin();
    bitmapopen(16, 2, 2);
    cpu.m[0x100] = 0x80;
    bitmapdump(8, 1, 0x100);
    endscript();
    EXPECT_EQ(std::string(script2) + ".c configure -bitmap @lEEGbITMAP\n.c configure -bitmap @tERMbITMAP\n",
              readfile("wish.log"));
    EXPECT_EQ((std::vector<int>{1, 1}), recorded.pauses);
    EXPECT_EQ(xbm(16, 2, 2, {}), readfile("lEEGbITMAP"));
    EXPECT_EQ(xbm(8, 1, 2, {0x80}), readfile("tERMbITMAP"));
}

// A program that closed its standard input: the pipe's read end is then
// descriptor 0 itself, and the shell still reads its script from it.
TEST_F(Display, ScriptReachesTheShellWithStandardInputClosed)
{
    standin();
    int saved = dup(0);
    close(0);
    bitmapopen(16, 2, 2);
    dup2(saved, 0);
    close(saved);
    endscript();
    EXPECT_EQ(std::string(script2), readfile("wish.log"));
}

// A bitmap that runs past the end of memory goes on at its start, as the
// 8088's addresses do, also beyond the image's 68 KB tail.
TEST_F(Display, BitmapWrapsAtOneMegabyte)
{
    bitmap = Bitmap{};
    cpu.m[0xFFFFF] = 0x80;
    cpu.m[0x0] = 0x40;
    cpu.m[0x11000] = 0x20;
    bitmapdump(8, 0x11002, 0xFFFFF);
    std::string file = readfile("tERMbITmAP");
    std::vector<std::string> values;
    for (size_t p = 0; (p = file.find("0x", p)) != std::string::npos; p += 4)
        values.push_back(file.substr(p, 4));
    ASSERT_EQ(0x11002u, values.size());
    EXPECT_EQ("0x01", values[0]);
    EXPECT_EQ("0x02", values[1]);
    EXPECT_EQ("0x04", values[0x11001]);
}

TEST_F(Display, ScriptAtScale1)
{
    standin();
    bitmapopen(8, 8, 7);
    bitmapdump(8, 1, 0x100);
    endscript();
    std::string log = readfile("wish.log");
    for (const char *piece : {". configure -width 302\n. configure -height 266\n", "--*-120-* ",
                              "place .b -x 2 -y 3 -relwidth 0.32 -height 0.7c\n",
                              "label .c -bitmap @lEEGbITmAP\nplace .c -x 3 -y 0.9c\n",
                              " \".c configure -bitmap @tERMbITmAP\"\n",
                              "place .d -x 101 -y 3 -relwidth 0.32 -height 0.7c\n",
                              "place .e -x 200 -y 3 -relwidth 0.32 -height 0.7c\n",
                              ".c configure -bitmap @lEEGbITmAP\n.c configure -bitmap @tERMbITmAP\n"})
        EXPECT_NE(std::string::npos, log.find(piece)) << piece;
    EXPECT_EQ(xbm(8, 8, 1, {}), readfile("lEEGbITmAP"));
}

// Call 65 before call 64: the file at scale 1, nothing sent, no pause.
TEST_F(Display, DumpBeforeOpen)
{
    bitmap = Bitmap{};
    cpu.m[0x100] = 0x80;
    bitmapdump(8, 1, 0x100);
    EXPECT_EQ(xbm(8, 1, 1, {0x80}), readfile("tERMbITmAP"));
    EXPECT_TRUE(recorded.pauses.empty());
    EXPECT_TRUE(recorded.finishes.empty());
}

TEST_F(Display, WidthNotAWholeNumberOfBytes)
{
    bitmap = Bitmap{};
    bitmapdump(12, 1, 0x100);
    EXPECT_EQ("Bitmap breedte hoort een heel aantal bytes te zijn\n", recorded.err);
    EXPECT_EQ(std::vector<int>{1}, recorded.finishes);
}

TEST_F(Display, FileCannotBeCreated)
{
    bitmap = Bitmap{};
    mkdir("tERMbITmAP", 0755);
    bitmapdump(8, 1, 0x100);
    EXPECT_EQ("Kan tERMbITmAP niet openen\n", recorded.err);
    EXPECT_EQ(std::vector<int>{1}, recorded.finishes);
}

// The real Tk shell under a virtual X server reads the whole script and the
// two bitmap files without an error.  The shell on the PATH passes kolpa's
// script on and then asks the real shell to report and end.
TEST_F(Display, RealShellAcceptsTheScript)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/wish", X_OK) != 0)
        GTEST_SKIP() << "no Xvfb or no /usr/bin/wish: the real window cannot be opened here";
    int display = 90 + getpid() % 100;
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
    pid_t x = fork();
    if (x == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl("/usr/bin/Xvfb", "Xvfb", (":" + std::to_string(display)).c_str(), "-nolisten", "tcp", nullptr);
        _exit(127);
    }
    bool up = false;
    for (int i = 0; i < 100 && !up; i++) {
        up = access(socket.c_str(), F_OK) == 0;
        if (!up)
            usleep(50000);
    }
    if (!up) {
        kill(x, SIGTERM);
        waitpid(x, nullptr, 0);
        GTEST_SKIP() << "the X server Xvfb could not be started: the real window cannot be opened here";
    }
    writefile("wish", "#!/bin/sh\n{ cat; echo 'puts stderr SCRIPT-DONE; exit 0'; } | /usr/bin/wish\n");
    chmod("wish", 0755);

    Code c;
    c.sys(64, {16, 8, 2}).sys(65, {16, 8, 0}).sys(1, {0});
    std::vector<uint8_t> bits(16, 0xA5);
    ASSERT_TRUE(writeprogram("p", program(c, std::string(bits.begin(), bits.end()))));
    Ran r = runprocess(dir, {KOLPA, "p"}, "",
                       {"DISPLAY=:" + std::to_string(display), "PATH=" + dir + ":" + getenv("PATH")});
    kill(x, SIGTERM);
    waitpid(x, nullptr, 0);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("SCRIPT-DONE\n", r.err);
}

}  // namespace
