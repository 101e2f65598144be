// End to end: programs assembled by the real orvan, traced by the real vedra
// in a terminal of 80x25 inside a tmux server of the test's own, driven by
// .t command files and by keys, with .i input files.  The rendered screens
// are compared with the expected ones in screens/<case>.screens.
//
// A case file holds, one per line:
//   # comment
//   program NAME [ARGS]    screens/NAME.s is assembled and traced; the case's
//                          <case>.t and <case>.i become NAME.t and NAME.i
//   example NAME [ARGS]    the same with examples/NAME.s, which brings its
//                          own NAME.t and NAME.i and the *.inc files there
//   keys K...              tmux key names (Enter, C-l, ...) and plain words
//   type TEXT              TEXT as typed, blanks included, then Enter
//   screen                 the next 25 lines: the screen, trailing blanks cut
//   cursor ROW COL         where the cursor is (counted from 0)
//   exit STATUS            vedra has ended with this status
//
// With VEDRA_SCREENS_UPDATE=1 in the environment the screens found are
// written back into the case files in place of the expected ones, for a
// person to read through before they are committed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tmux.h"

namespace fs = std::filesystem;

namespace {

constexpr int LINES = 25;
const fs::path SCREENS = SCREENS_DIR, EXAMPLES = EXAMPLES_DIR;

std::string readfile(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> splitlines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

std::vector<std::string> words(const std::string &text)
{
    std::vector<std::string> w;
    std::istringstream in(text);
    for (std::string s; in >> s;)
        w.push_back(s);
    return w;
}

// Expected and found screens side by side, the rows that differ marked.
std::string difference(const std::vector<std::string> &want, const std::vector<std::string> &got)
{
    std::string d = "expected screen, then the screen found (rows that differ marked with *):\n";
    for (size_t i = 0; i < want.size(); i++)
        d += (i < got.size() && got[i] == want[i] ? "  |" : "* |") + want[i] + "\n";
    d += "----\n";
    for (size_t i = 0; i < got.size(); i++)
        d += (i < want.size() && got[i] == want[i] ? "  |" : "* |") + got[i] + "\n";
    return d;
}

std::vector<std::string> cases()
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(SCREENS))
        if (e.path().extension() == ".screens")
            names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Assembles dir/NAME.s with the real orvan, its messages in dir/.orvan.
void assemble(const fs::path &dir, const std::string &name)
{
    std::string cmd = "cd '" + dir.string() + "' && '" ORVAN "' " + name + ".s >.orvan 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << readfile(dir / ".orvan");
    ASSERT_TRUE(fs::exists(dir / (name + ".88")));
}

// The status vedra ended with, as the shell around it writes it into
// dir/.status; waits for it at most 30 seconds.
std::string endstatus(const fs::path &dir)
{
    std::string status;
    for (int k = 0; k < 1500 && status.empty(); k++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        status = readfile(dir / ".status");
    }
    return status;
}

class Screens : public ::testing::TestWithParam<std::string> {
  protected:
    fs::path dir;
    std::unique_ptr<Tmux> tmux;
    bool update = getenv("VEDRA_SCREENS_UPDATE") != nullptr;

    void SetUp() override
    {
        char tmpl[] = "/tmp/vedrascreensXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        tmux = std::make_unique<Tmux>(dir.string());
    }
    void TearDown() override
    {
        tmux.reset();           // kills the server
        fs::remove_all(dir);
    }

    // The pane's lines, or nothing when the server no longer answers.
    bool capture(std::vector<std::string> &lines)
    {
        Answer a = tmux->run({"capture-pane", "-p", "-t", "0"});
        if (a.status != 0)
            return false;
        lines = splitlines(a.out);
        lines.resize(LINES);
        return true;
    }

    // Waits for the expected screen.  Fails at once when the server has died.
    // Updating, waits until the screen has stayed the same for 3 seconds.
    std::vector<std::string> await(const std::vector<std::string> &want)
    {
        using namespace std::chrono;
        auto begin = steady_clock::now(), same = begin;
        std::vector<std::string> got, before;
        while (steady_clock::now() - begin < seconds(30)) {
            if (!capture(got)) {
                ADD_FAILURE() << "the tmux server has died: " << diagnosis();
                return {};
            }
            if (got != before)
                same = steady_clock::now();
            if (update ? steady_clock::now() - same > seconds(3) : got == want)
                return got;
            before = got;
            std::this_thread::sleep_for(milliseconds(20));
        }
        return got;
    }

    std::string diagnosis()
    {
        std::string status = readfile(dir / ".status");
        return status.empty() ? "vedra had not ended" : "vedra ended with status " + status;
    }

    // Waits (at most 5 seconds) until vedra has painted and stays still:
    // screen and cursor unchanged for 250 ms.  Keys typed earlier would be
    // echoed by the terminal wherever the cursor happened to be.
    void quiet()
    {
        using namespace std::chrono;
        auto begin = steady_clock::now(), same = begin;
        std::vector<std::string> got, before;
        std::string cursor, cursorbefore;
        while (steady_clock::now() - begin < seconds(5)) {
            if (!capture(got))
                return;
            cursor = tmux->run({"display-message", "-p", "-t", "0", "#{cursor_y} #{cursor_x}"}).out;
            bool painted = false;
            for (const std::string &row : got)
                painted = painted || row.find_first_not_of(' ') != std::string::npos;
            if (got != before || cursor != cursorbefore || !painted)
                same = steady_clock::now();
            else if (steady_clock::now() - same > milliseconds(250))
                return;
            before = got;
            cursorbefore = cursor;
            std::this_thread::sleep_for(milliseconds(20));
        }
    }

    bool send(std::vector<std::string> keys)
    {
        quiet();
        keys.insert(keys.begin(), {"send-keys", "-t", "0"});
        Answer a = tmux->run(keys);
        EXPECT_EQ(a.status, 0) << "send-keys: " << a.out;
        return a.status == 0;
    }

    // Copies the program (and the command and input files of the case, or of
    // the example), assembles it.
    void prepare(const std::string &name, bool example)
    {
        const fs::path from = example ? EXAMPLES : SCREENS;
        const std::string files = example ? name : GetParam();
        fs::copy_file(from / (name + ".s"), dir / (name + ".s"));
        for (const char *ext : {".t", ".i"})
            if (fs::exists(from / (files + ext)))
                fs::copy_file(from / (files + ext), dir / (name + ext));
        if (example)
            for (const auto &e : fs::directory_iterator(EXAMPLES))
                if (e.path().extension() == ".inc")
                    fs::copy_file(e.path(), dir / e.path().filename());
        assemble(dir, name);
    }
};

TEST_P(Screens, TracedProgramShowsTheExpectedScreens)
{
    fs::path file = SCREENS / (GetParam() + ".screens");
    std::vector<std::string> lines = splitlines(readfile(file)), written;
    int screens = 0;
    bool ended = false;
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string &line = lines[i];
        written.push_back(line);
        std::vector<std::string> w = words(line);
        if (w.empty() || w[0][0] == '#')
            continue;
        SCOPED_TRACE(file.string() + ":" + std::to_string(i + 1) + ": " + line);
        if (w[0] == "program" || w[0] == "example") {
            ASSERT_GE(w.size(), 2u);
            prepare(w[1], w[0] == "example");
            if (HasFatalFailure())
                return;
            // The shell notes vedra's status and stays, so that the screen
            // vedra left can still be read.
            std::string cmd = "'" VEDRA "' " + line.substr(line.find(w[1])) +
                              "; echo $? >.status; exec sleep 100000";
            Answer a = tmux->start(cmd);
            ASSERT_NE(a.status, 127) << "tmux could not be started: is it installed (apt-get install tmux)?";
            ASSERT_EQ(a.status, 0) << "tmux new-session: " << a.out;
        } else if (w[0] == "keys") {
            ASSERT_TRUE(send(std::vector<std::string>(w.begin() + 1, w.end())));
        } else if (w[0] == "type") {
            ASSERT_TRUE(send({"-l", line.substr(line.find("type") + 5)}));
            ASSERT_TRUE(send({"Enter"}));
        } else if (w[0] == "screen") {
            ASSERT_LE(i + LINES, lines.size() - 1) << "a screen has 25 lines";
            std::vector<std::string> want(lines.begin() + long(i) + 1, lines.begin() + long(i) + 1 + LINES);
            std::vector<std::string> got = await(want);
            ASSERT_EQ(got.size(), size_t(LINES)) << "no screen";
            if (update)
                written.insert(written.end(), got.begin(), got.end());
            else
                ASSERT_TRUE(got == want) << difference(want, got) << diagnosis();
            i += LINES;
            screens++;
        } else if (w[0] == "cursor") {
            ASSERT_EQ(w.size(), 3u);
            // The cursor's last move may arrive just after the screen.
            std::string want = w[1] + " " + w[2] + "\n";
            Answer a;
            for (int k = 0; k < 250; k++) {
                a = tmux->run({"display-message", "-p", "-t", "0", "#{cursor_y} #{cursor_x}"});
                ASSERT_EQ(a.status, 0) << "the tmux server has died: " << diagnosis();
                if (a.out == want)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            EXPECT_EQ(a.out, want);
        } else if (w[0] == "exit") {
            ASSERT_EQ(w.size(), 2u);
            EXPECT_EQ(endstatus(dir), w[1] + "\n");
            ended = true;
        } else {
            FAIL() << "unknown line";
        }
    }
    EXPECT_GT(screens, 0) << "a case compares at least one screen";
    // The server must still be there at the end: a run whose server died
    // compared nothing.
    std::vector<std::string> last;
    EXPECT_TRUE(capture(last)) << "the tmux server has died: " << diagnosis();
    if (!ended) {
        EXPECT_EQ(readfile(dir / ".status"), "") << "vedra ended before the case did";
    }
    if (update && !HasFailure()) {
        std::ofstream out(file, std::ios::binary);
        for (const std::string &l : written)
            out << l << "\n";
    }
}

// On a terminal smaller than 80x25 vedra says so on standard error before
// it paints, then goes on; at 80x25 it says nothing there.
TEST(TerminalSize, SmallerThanTheScreenIsReported)
{
    struct Size {
        int columns, lines;
        bool warned;
    };
    const std::string warning = "This terminal has 70 columns and 20 lines; vedra needs at least 80 and 25.\n";
    for (const Size &size : {Size{70, 20, true}, Size{80, 25, false}}) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.lines));
        char tmpl[] = "/tmp/vedrasizeXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        fs::path dir = tmpl;
        fs::copy_file(SCREENS / "hello.s", dir / "hello.s");
        std::ofstream(dir / "hello.t") << "q\n";
        assemble(dir, "hello");
        if (HasFatalFailure())
            return;
        {
            Tmux tmux(dir.string());
            Answer a = tmux.start("'" VEDRA "' hello 2>.err; echo $? >.status; exec sleep 100000", size.columns,
                                  size.lines);
            ASSERT_EQ(a.status, 0) << "tmux new-session: " << a.out;
            EXPECT_EQ(endstatus(dir), "0\n");
        }
        std::string err = readfile(dir / ".err");
        EXPECT_EQ(err.find(warning) != std::string::npos, size.warned) << err;
        fs::remove_all(dir);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Screens, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return info.param; });

}  // namespace
