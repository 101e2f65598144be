// Whole programs: every NAME.s in the programs folder and in examples/ is
// assembled by the real orvan and run by kolpa.  Beside it: NAME.out, the expected output;
// optionally NAME.in (standard input), NAME.args (the program's arguments
// on one line), NAME.status (the exit status, else 0) and NAME.files (lines
// "FILE EXPECTED": the run leaves FILE in its folder with the contents of
// the file EXPECTED beside the program).  Files named *.inc are included by
// the programs.  The run's folder is a scratch copy of the program's, and a
// stand-in for the Tk shell on the PATH takes the bitmap display's script,
// so that no display is needed.
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "helpers.h"
#include "process.h"

namespace fs = std::filesystem;

namespace {

const fs::path programs = PROGRAMS_DIR, examples = EXAMPLES_DIR;

std::string optional(const fs::path& dir, const std::string& file, const std::string& otherwise = "")
{
    return fs::exists(dir / file) ? readfile(dir / file) : otherwise;
}

// The shell of the bitmap display, as found on the PATH while a program runs:
// it keeps the script in wish.log in the run's folder.
struct Standinwish {
    std::string oldpath = getenv("PATH") ? getenv("PATH") : "";
    explicit Standinwish(const Scratch& s)
    {
        fs::create_directory(s / "bin");
        writefile(s / "bin" / "wish", "#!/bin/sh\ncat > wish.log\n");
        chmod((s / "bin" / "wish").c_str(), 0755);
        setenv("PATH", ((s / "bin").string() + ":" + oldpath).c_str(), 1);
    }
    ~Standinwish() { setenv("PATH", oldpath.c_str(), 1); }
};

// Assembles the program of `dir` in the scratch folder s, which holds a copy
// of `dir`, with the options and runs it there; the assembler's result when
// it fails, else kolpa's.
Result assembleandrun(const Scratch& s, const fs::path& dir, const std::string& name,
                      std::vector<std::string> opts = {})
{
    for (const auto& f : fs::directory_iterator(dir))
        fs::copy(f.path(), s / f.path().filename().string());
    opts.push_back(name);
    Result a = run(s.dir, opts);
    EXPECT_EQ(a.err.substr(0, progress(name).size()), progress(name)) << name;
    if (a.status != 0)
        return a;
    std::vector<std::string> args{name + ".88"};
    std::istringstream words(optional(dir, name + ".args"));
    for (std::string w; words >> w;)
        args.push_back(w);
    Standinwish wish(s);
    return run(s.dir, args, optional(dir, name + ".in"), KOLPA_PATH);
}

Result assembleandrun(const fs::path& dir, const std::string& name, std::vector<std::string> opts = {})
{
    Scratch s;
    return assembleandrun(s, dir, name, std::move(opts));
}

// Runs every program of `dir`; returns how many there were.
int runall(const fs::path& dir)
{
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".s")
            continue;
        std::string name = e.path().stem().string();
        Scratch s;
        Result r = assembleandrun(s, dir, name);
        EXPECT_EQ(r.out, readfile(dir / (name + ".out"))) << name;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_EQ(r.status, std::stoi(optional(dir, name + ".status", "0"))) << name;
        std::istringstream files(optional(dir, name + ".files"));
        for (std::string left, expected; files >> left >> expected;) {
            EXPECT_TRUE(fs::exists(s / left)) << name << " left no " << left;
            EXPECT_EQ(readfile(s / left), readfile(dir / expected)) << name << ": " << left;
        }
        n++;
    }
    return n;
}

TEST(Programs, AssembleAndRunInKolpa) { EXPECT_GE(runall(programs), 8); }

TEST(Programs, ExamplesRunAsDocumented) { EXPECT_GE(runall(examples), 11); }

// With every span-dependent item in its long form the programs run alike.
TEST(Programs, LongFormsRunAlike)
{
    for (const std::string name : {"fib", "upper", "args", "sections"}) {
        Result r = assembleandrun(programs, name, {"-b"});
        EXPECT_EQ(r.out, readfile(programs / (name + ".out"))) << name;
        EXPECT_EQ(r.status, 0) << name;
    }
}

}  // namespace
