// Option parsing, project names, pass bookkeeping and the line map.
#include "helpers.h"

#include <vector>

namespace {

void runoptions(std::vector<std::string> args)
{
    freshstate();
    std::vector<char*> argv{const_cast<char*>("orvan")};
    for (std::string& a : args)
        argv.push_back(a.data());
    options(int(argv.size()), argv.data());
}

TEST(Options, Table)
{
    using V = std::vector<std::string>;
    const struct {
        V args;
        std::string proj;
        V sources;
        uint16_t dflag, sflag, bflag, uflag;
        std::string tmp;
    } cases[] = {
        {{"prog"}, "prog", {"prog"}, 0, 073, 0, 0, "."},
        {{"-o", "out", "a.s", "b.s"}, "out", {"a.s", "b.s"}, 0, 073, 0, 0, "."},
        {{"-ofoo", "x.s"}, "foo", {"x.s"}, 0, 073, 0, 0, "."},
        {{"a.s", "-o", "out.x.y"}, "out", {"a.s"}, 0, 073, 0, 0, "."},
        {{"a.b.s", "c.s"}, "a", {"a.b.s", "c.s"}, 0, 073, 0, 0, "."},
        {{"../dir.v2/prog.s"}, "../dir.v2/prog", {"../dir.v2/prog.s"}, 0, 073, 0, 0, "."},
        {{"-d", "a"}, "a", {"a"}, 0700, 073, 0, 0, "."},
        {{"-d1700", "a"}, "a", {"a"}, 01700, 073, 0, 0, "."},
        {{"-d1", "a"}, "a", {"a"}, 1, 073, 0, 0, "."},
        {{"-d7", "a"}, "a", {"a"}, 3, 073, 0, 0, "."},
        {{"-d0", "a"}, "a", {"a"}, 0700, 073, 0, 0, "."},
        {{"-d18", "a"}, "a", {"a"}, 1, 073, 0, 0, "."},        // a non-octal digit ends them
        {{"-s17", "a"}, "a", {"a"}, 0, 017, 0, 0, "."},
        {{"-s", "a"}, "a", {"a"}, 0, 0, 0, 0, "."},
        {{"-b", "-u", "a"}, "a", {"a"}, 0, 073, 1, 1, "."},
        {{"a", "-"}, "a", {"a"}, 0, 073, 0, 1, "."},
        {{"-r", "-Tdir", "a"}, "a", {"a"}, 0, 073, 0, 0, "dir"},
        {{"-T", "a"}, "a", {"a"}, 0, 073, 0, 0, "."},
        {{"-x", "a", "-y", "-b"}, "a", {"a", "-y"}, 0, 073, 1, 0, "."},
        {{}, "a_out", {}, 0, 073, 0, 0, "."},
    };
    for (const auto& c : cases) {
        runoptions(c.args);
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        EXPECT_EQ(drv.projname, c.proj) << line;
        EXPECT_EQ(drv.sources, c.sources) << line;
        EXPECT_EQ(drv.dflag, c.dflag) << line;
        EXPECT_EQ(drv.sflag, c.sflag) << line;
        EXPECT_EQ(drv.bflag, c.bflag) << line;
        EXPECT_EQ(drv.uflag, c.uflag) << line;
        EXPECT_EQ(drv.tmp_dir, c.tmp) << line;
    }
}

TEST(Options, OWithoutName)
{
    EXPECT_EXIT(runoptions({"x.s", "-o"}), testing::ExitedWithCode(1), "^orvan: -o needs filename \\(fatal\\)\n$");
}

TEST(Diagnostics, PositionMessageAndEnding)
{
    freshstate();
    testing::internal::CaptureStderr();
    serror("undefined symbol %s", "foo");
    snprintf(drv.modulename, sizeof drv.modulename, "P.$");
    drv.lineno = 12;
    serror("undefined symbol %s", "foo");
    warning("too big");
    drv.pass = 2;
    nofit();
    drv.pass = 1;
    nofit();   // only in pass 2
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "orvan: undefined symbol foo\n"
              "\"P.$\", line 12: undefined symbol foo\n"
              "\"P.$\", line 12: too big (warning)\n"
              "\"P.$\", line 12: too big (warning)\n");
    EXPECT_EQ(drv.nerrors, 2);   // warnings are not counted
    EXPECT_EXIT(assert2("comm6", 93), testing::ExitedWithCode(1),
                "^\"P.\\$\", line 12: assertion failed \\(comm6, 93\\) \\(fatal\\)\n$");
}

TEST(Driver, NewmoduleKeepsTwoHundredCharactersAtMost)
{
    freshstate();
    std::string longname(300, 'm');
    newmodule(longname.c_str());
    EXPECT_EQ(std::string(drv.modulename), longname.substr(0, 199));
    EXPECT_EQ(drv.lineno, 1);
    drv.dflag = 01700;
    drv.listmode = 0700;
    newmodule(nullptr);
    EXPECT_EQ(drv.listflag, 0700);
    EXPECT_EQ(std::string(drv.modulename), longname.substr(0, 199));
}

TEST(Driver, LineMapPairsOnlyForNewLines)
{
    freshstate();
    drv.outFile = tmpfile();
    putline(5, 0x10);
    putline(5, 0x11);
    putline(3, 0x12);
    putline(12345, 65535);
    EXPECT_EQ(contents(drv.outFile), "   5   16\n12345 65535\n");
    fclose(drv.outFile);
    drv.outFile = nullptr;
}

TEST(Driver, TemporaryFilesAreUniqueAndExclusive)
{
    Scratch s;
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(s.dir);
    OwnedFile a{}, b{};
    FILE* fa = maketemp(a, "asT");
    FILE* fb = maketemp(b, "asT");
    ASSERT_NE(fa, nullptr);
    ASSERT_NE(fb, nullptr);
    EXPECT_STRNE(a.name, b.name);
    for (const char* n : {a.name, b.name}) {
        std::string name(n);
        EXPECT_EQ(name.substr(0, 3), "asT");
        EXPECT_EQ(name.substr(name.size() - 4), ".$$$");
        EXPECT_TRUE(std::filesystem::exists(s / name));
    }
    fputs("tokens", fa);
    ffreopen(a, fa);
    char buf[8] = {};
    EXPECT_EQ(fread(buf, 1, 6, fa), 6u);
    EXPECT_STREQ(buf, "tokens");
    fclose(fa);
    fclose(fb);
    std::filesystem::current_path(cwd);
}

}  // namespace
