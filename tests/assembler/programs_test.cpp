// Whole programs: every NAME.s in the programs folder and in examples/ is
// assembled by the real orvan and run by kolpa.  Beside it: NAME.out, the expected output;
// optionally NAME.in (standard input), NAME.args (the program's arguments
// on one line) and NAME.status (the exit status, else 0).  Files named
// *.inc are included by the programs.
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

// Assembles the program with the options and runs it; the assembler's
// result when it fails, else kolpa's.
Result assembleandrun(const fs::path& dir, const std::string& name, std::vector<std::string> opts = {})
{
    Scratch s;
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
    return run(s.dir, args, optional(dir, name + ".in"), KOLPA_PATH);
}

// Runs every program of `dir`; returns how many there were.
int runall(const fs::path& dir)
{
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".s")
            continue;
        std::string name = e.path().stem().string();
        Result r = assembleandrun(dir, name);
        EXPECT_EQ(r.out, readfile(dir / (name + ".out"))) << name;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_EQ(r.status, std::stoi(optional(dir, name + ".status", "0"))) << name;
        n++;
    }
    return n;
}

TEST(Programs, AssembleAndRunInKolpa) { EXPECT_GE(runall(programs), 8); }

TEST(Programs, ExamplesRunAsDocumented) { EXPECT_GE(runall(examples), 1); }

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
