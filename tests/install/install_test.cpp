// `cmake --install` into a temporary prefix: the four programs go to bin,
// their manual pages to share/man/man1, the README with the documents and
// examples it links to under the doc folder, every doc path a page names is
// there, and the installed assembler and simulator run installed examples.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "subprocess.h"

namespace fs = std::filesystem;

namespace {

const char *const PROGRAMS[] = {"orvan", "vedra", "kolpa", "kwfold"};

// Files installed under the doc folder, by their path in the source tree,
// which is their path under the doc folder too.
const char *const DOCUMENTS[] = {"README.md", "docs/bad-input.md", "examples/README.md", "examples/hello.s",
                                 "examples/sys.inc"};

// The doc paths each page must name, relative to the doc folder; the page
// names each as installed with the default prefix /usr/local.
const struct {
    const char *page, *names;
} NAMED[] = {
    {"orvan.1", "README.md"}, {"kolpa.1", "README.md"},
    {"orvan.1", "examples"},  {"kolpa.1", "examples"}, {"vedra.1", "examples"},
};

// Examples assembled and run from a copy of the installed examples folder.
const char *const RUNNABLE[] = {"hello", "include"};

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

TEST_F(Installed, DocumentsAreCopiesOfTheSources)
{
    for (const char *d : DOCUMENTS) {
        fs::path installed = prefix / DOCDIR / d;
        ASSERT_TRUE(fs::is_regular_file(installed)) << installed;
        EXPECT_EQ(readfile(installed), readfile(fs::path(SOURCE_DIR) / d)) << installed;
    }
}

// Every piece of `text` that starts with `start`, up to the first of the
// characters `stops` or the end.
std::vector<std::string> pieces(const std::string &text, const std::string &start, const char *stops)
{
    std::vector<std::string> found;
    for (size_t p = text.find(start); p != std::string::npos; p = text.find(start, p + 1)) {
        size_t end = text.find_first_of(stops, p);
        found.push_back(text.substr(p, end == std::string::npos ? std::string::npos : end - p));
    }
    return found;
}

// A link of the installed README into docs/ or examples/ leads to an
// installed file.
TEST_F(Installed, ReadmeLinksToDocsAndExamplesResolve)
{
    fs::path docdir = prefix / DOCDIR;
    std::string readme = readfile(docdir / "README.md");
    int n = 0;
    for (const char *folder : {"](docs/", "](examples/"})
        for (const std::string &link : pieces(readme, folder, ")# \t\n")) {
            EXPECT_TRUE(fs::is_regular_file(docdir / link.substr(2))) << link;
            n++;
        }
    EXPECT_GE(n, 2);
}

// Every path under share/doc/ in an installed page, from /usr/local/share/doc/
// or dir/share/doc/ on, is there under the prefix.
TEST_F(Installed, PagesNameInstalledDocPaths)
{
    std::map<std::string, std::string> pages;
    std::map<std::string, std::set<std::string>> named;
    for (const char *p : PROGRAMS) {
        std::string &page = pages[std::string(p) + ".1"];
        page = readfile(prefix / "share/man/man1" / (std::string(p) + ".1"));
        for (std::string path : pieces(page, "share/doc/", " \t\n\\(),;\"")) {
            while (path.ends_with("."))
                path.pop_back();
            while (path.ends_with("/"))
                path.pop_back();
            named[std::string(p) + ".1"].insert(path);
            EXPECT_TRUE(fs::exists(prefix / path)) << p << ".1 names " << path;
        }
    }
    for (const auto &n : NAMED) {
        std::string path = (fs::path(DOCDIR) / n.names).string();
        EXPECT_TRUE(named[n.page].contains(path)) << n.page << " does not name " << path;
        EXPECT_NE(pages[n.page].find("/usr/local/" + path), std::string::npos) << n.page << ": " << path;
    }
}

TEST_F(Installed, ExamplesAssembleAndRunFromACopyOfTheInstalledFolder)
{
    fs::path work = prefix / "work";
    fs::copy(prefix / DOCDIR / "examples", work);
    fs::path bin = prefix / "bin";
    for (const char *name : RUNNABLE) {
        Ran as = runprocess(work, {(bin / "orvan").string(), std::string(name) + ".s"});
        ASSERT_EQ(as.status, 0) << name << ": " << as.err;
        Ran run = runprocess(work, {(bin / "kolpa").string(), name});
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(run.out, readfile(fs::path(EXAMPLES_DIR) / (std::string(name) + ".out"))) << name;
    }
}

}  // namespace
