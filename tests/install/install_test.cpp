// `cmake --install` into a temporary prefix: the four programs go to bin,
// their manual pages to share/man/man1, and the installed assembler and
// simulator run the hello example from there.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "run.h"

namespace fs = std::filesystem;

namespace {

const char *const PROGRAMS[] = {"orvan", "vedra", "kolpa", "kwfold"};

std::string readfile(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// One installation for all cases, removed at the end.
class Installed : public ::testing::Test {
protected:
    static inline fs::path prefix;
    static inline Ran install;

    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/orvan-install-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        prefix = tmpl;
        install = runprocess(prefix, {CMAKE_PATH, "--install", BUILD_DIR, "--prefix", prefix.string()});
    }
    static void TearDownTestSuite() { fs::remove_all(prefix); }

    void SetUp() override { ASSERT_EQ(install.status, 0) << install.out << install.err; }
};

TEST_F(Installed, ProgramsAndPagesAreInPlace)
{
    for (const char *p : PROGRAMS) {
        fs::path bin = prefix / "bin" / p;
        struct stat st;
        ASSERT_EQ(stat(bin.c_str(), &st), 0) << bin;
        EXPECT_TRUE(S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR)) << bin;
        fs::path page = prefix / "share/man/man1" / (std::string(p) + ".1");
        ASSERT_TRUE(fs::is_regular_file(page)) << page;
        EXPECT_GT(fs::file_size(page), 0u) << page;
    }
}

TEST_F(Installed, HelloAssemblesAndRunsFromTheInstalledPrograms)
{
    fs::path work = prefix / "work";
    fs::create_directory(work);
    fs::copy_file(fs::path(EXAMPLES_DIR) / "hello.s", work / "hello.s");
    fs::path bin = prefix / "bin";
    Ran as = runprocess(work, {(bin / "orvan").string(), "hello.s"});
    ASSERT_EQ(as.status, 0) << as.err;
    Ran run = runprocess(work, {(bin / "kolpa").string(), "hello"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, readfile(fs::path(EXAMPLES_DIR) / "hello.out"));
}

}  // namespace
