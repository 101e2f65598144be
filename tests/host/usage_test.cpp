// --help and --version of the four programs, end to end: the real orvan,
// kwfold, kolpa and vedra as processes.  A first argument of exactly --help
// or --version is answered on standard output with status 0 and nothing
// else done; every other argument keeps its meaning.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "subprocess.h"

namespace {

struct Asked {
    const char *path;
    const char *name;
    const char *arg;
    std::string first;                  // the first line of standard output
};

const Asked asked[] = {
    {ORVAN, "orvan", "--help", "Usage: orvan [-o name] [-b] [-u] [-dOCTAL] [-sOCTAL] source ...\n"},
    {KWFOLD, "kwfold", "--help", "Usage: kwfold < source > folded\n"},
    {KOLPA, "kolpa", "--help", "Usage: kolpa program [argument ...]\n"},
    {VEDRA, "vedra", "--help", "Usage: vedra program [argument ...]\n"},
    {ORVAN, "orvan", "--version", "orvan " VERSION "\n"},
    {KWFOLD, "kwfold", "--version", "kwfold " VERSION "\n"},
    {KOLPA, "kolpa", "--version", "kolpa " VERSION "\n"},
    {VEDRA, "vedra", "--version", "vedra " VERSION "\n"},
};

// The names in the scratch directory.
std::vector<std::string> made(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename());
    return names;
}

class Usage : public HostTest {};

// The usage is a few lines ending in the pointer to the manual page; the
// version is its one line.  No file is made, no load file is looked for
// (no warnings, no pauses) and standard input is not read.
TEST_F(Usage, HelpAndVersionAnswerOnStandardOutput)
{
    for (const Asked &a : asked) {
        SCOPED_TRACE(std::string(a.name) + " " + a.arg);
        Ran r = runprocess(dir, {a.path, a.arg}, "MOV AX,BX\n");
        EXPECT_EQ(0, r.status);
        EXPECT_EQ("", r.err);
        EXPECT_EQ(std::string::npos, r.err.find("Warning"));
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(a.first, r.out.substr(0, a.first.size()));
        EXPECT_EQ('\n', r.out.back());
        if (std::string(a.arg) == "--help") {
            EXPECT_NE(std::string::npos, r.out.find("Example: "));
            EXPECT_NE(std::string::npos, r.out.find("man " + std::string(a.name)));
            EXPECT_LE(std::count(r.out.begin(), r.out.end(), '\n'), 8);
        } else {
            EXPECT_EQ(a.first, r.out);
        }
        EXPECT_EQ(std::vector<std::string>{}, made(dir));
    }
}

// Arguments that only resemble a request, or a request after the first
// argument, keep their meaning: orvan takes them for options or sources,
// kwfold ignores them, kolpa and vedra take the first for the program's
// name and hand the rest to the program.
struct Other {
    std::vector<std::string> argv;      // program first
    std::string input;
    int status;
    std::string out, err;
};

const std::string HI = ".sect .text; .sect .data; .sect .bss\n.sect .text\n\tpush 3\n\tpush msg\n\tpush 1\n\tpush 4\n\tsys\n"
                       "\tadd sp,8\n\tpush 0\n\tpush 1\n\tsys\n.sect .data\nmsg: .ascii \"hi\\n\"\n";

const Other others[] = {
    {{"orvan", "--helpme"}, "", 1, "", "No argument? orvan\n"},
    {{"orvan", "-h"}, "", 1, "", "No argument? orvan\n"},
    {{"orvan", "--Version"}, "", 1, "", "No argument? orvan\n"},
    {{"kwfold", "-h"}, "MOV AX,BX\n", 0, "mov ax,bx\n", ""},
    {{"kwfold", "x", "--help"}, "MOV AX,BX\n", 0, "mov ax,bx\n", ""},
    {{"kolpa", "--helpme"}, "", 0, "hi\n", ""},
    {{"kolpa", "-h"}, "", 0, "hi\n", ""},
    {{"kolpa", "p", "--help"}, "", 0, "hi\n", ""},
    {{"kolpa", "p", "--version"}, "", 0, "hi\n", ""},
};

std::string path(const std::string &name)
{
    if (name == "orvan")
        return ORVAN;
    if (name == "kwfold")
        return KWFOLD;
    return name == "kolpa" ? KOLPA : VEDRA;
}

TEST_F(Usage, OtherArgumentsKeepTheirMeaning)
{
    // The program p, and the same program under names that look like
    // options, each with its source beside it.
    for (const char *name : {"p", "--helpme", "-h"}) {
        writefile(dir + "/" + name + ".s", HI);
        ASSERT_EQ(0, runprocess(dir, {ORVAN, "-o", name, "p.s"}).status) << name;
    }
    for (const Other &o : others) {
        std::vector<std::string> argv = o.argv;
        SCOPED_TRACE(testing::PrintToString(argv));
        argv[0] = path(argv[0]);
        Ran r = runprocess(dir, argv, o.input);
        EXPECT_EQ(o.status, r.status);
        EXPECT_EQ(o.out, r.out);
        EXPECT_EQ(o.err, r.err);
    }
}

// vedra traces a program whose name looks like an option, and hands a
// later --help to the program: with no commands it quits at once, status
// 0, without a usage or a warning.
TEST_F(Usage, VedraTakesOtherArgumentsAsTheProgramAndItsArguments)
{
    for (const char *name : {"p", "--helpme"}) {
        writefile(dir + "/" + name + ".s", HI);
        ASSERT_EQ(0, runprocess(dir, {ORVAN, "-o", name, "p.s"}).status) << name;
    }
    for (std::vector<std::string> argv : {std::vector<std::string>{VEDRA, "--helpme"}, {VEDRA, "p", "--help"}}) {
        SCOPED_TRACE(argv[1]);
        Ran r = runprocess(dir, argv);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(std::string::npos, r.out.find("Usage"));
        EXPECT_EQ(std::string(41, '\n'), r.err);
    }
}

} // namespace
