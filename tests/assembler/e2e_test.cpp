// The real orvan and kwfold processes on real files.
#include "helpers.h"
#include "process.h"

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "loadfile.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> listdir(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}


std::string bytes(const Loadfile& lf)
{
    std::vector<uint8_t> b = lf.bytes();
    return std::string(b.begin(), b.end());
}

// A load file with the one section .TEXT holding code and its name.
std::string textonly(std::vector<uint8_t> code)
{
    Loadfile lf;
    lf.sections.push_back(Loadsection{0, 0, 2, std::move(code)});
    lf.names.push_back(Loadname{".TEXT", true, 0x102, 0, 0});
    return bytes(lf);
}

TEST(Orvan, OneSourceGivesThreeFilesAndNoTemporaries)
{
    Scratch s;
    writefile(s / "prog.s", ".sect .text\nmov ax,bx\n.ascii \"Hi\" ! text\npush ax");
    Result r = run(s.dir, {"prog"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, progress("prog"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(listdir(s.dir), (std::vector<std::string>{"prog.#", "prog.$", "prog.88", "prog.s"}));
    EXPECT_EQ(readfile(s / "prog.$"), ".SECT .TEXT\nMOV AX,BX\n.ASCII \"Hi\" ! text\nPUSH AX\n");
    EXPECT_EQ(readfile(s / "prog.88"), textonly({0x89, 0xD8, 'H', 'i', 0x50}));
    EXPECT_EQ(readfile(s / "prog.#"), "   2    0\n   3    2\n   4    4\n");
    struct stat st;
    ASSERT_EQ(stat((s / "prog.$").c_str(), &st), 0);
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// The first pass does not know yet that x lies in .TEXT and counts a
// relocation record for the jump; the second writes none.  The file must
// still hold exactly the records its header counts, and the names and their
// texts right after them.
TEST(Orvan, AJumpToAnEquateFurtherOnNeedsNoRecord)
{
    Scratch s;
    writefile(s / "prog.s", ".sect .text; .sect .data\n.sect .text\njmp x\nx = z\nz: jmp y\nnop\ny = z\n"
                            ".sect .data\n.word x\n");
    Result r = run(s.dir, {"prog"});
    EXPECT_EQ(r.status, 0) << r.err;
    Loadfile lf;
    lf.sections.push_back(Loadsection{0, 0, 2, {0xE9, 0x00, 0x00, 0xEB, 0xFE, 0x90}});
    lf.sections.push_back(Loadsection{0, 0, 2, {0x03, 0x00}});
    lf.relocs.push_back(Outrelo{2, 3, 3, 0});
    lf.names = {Loadname{"x", true, 2, 0, 3}, Loadname{"z", true, 2, 0, 3}, Loadname{"y", true, 2, 0, 3},
                Loadname{".TEXT", true, 0x102, 0, 0}, Loadname{".DATA", true, 0x103, 0, 0}};
    EXPECT_EQ(readfile(s / "prog.88"), bytes(lf));
}

// Whether this process, as root, can make a child run as the user and group
// 65534 (a user namespace may have no such user).
bool cansetnobody()
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0 ? 0 : 1);
    int st = 0;
    return pid > 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// A copy of a program in a folder of its own under /tmp that every user may
// enter and run it from: another user may not reach the build folder (a
// clone in a home folder of mode 0700).  Both go at the end of the test.
struct Reachablecopy {
    fs::path dir, prog;
    explicit Reachablecopy(const fs::path& from)
    {
        char tmpl[] = "/tmp/orvanbinXXXXXX";
        dir = mkdtemp(tmpl);
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        prog = dir / from.filename();
        fs::copy_file(from, prog);
        fs::permissions(prog, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    ~Reachablecopy() { fs::remove_all(dir); }
};

// A user whose umask makes new files read-only still gets a load file: the
// writer holds the file open from its creation and needs no second open.
// Root ignores permission bits, so the run is made as the user 65534 then,
// with a copy of orvan that user can reach.
TEST(Orvan, AReadOnlyUmaskStillGivesTheLoadFile)
{
    bool root = getuid() == 0;
    if (root && !cansetnobody())
        GTEST_SKIP() << "running as root, and a process cannot switch to the user 65534 here: "
                        "root ignores a read-only umask, so the run would show nothing";
    Scratch s;
    fs::permissions(s.dir, fs::perms::all);
    writefile(s / "prog.s", ".sect .text\nnop\n");
    Reachablecopy orvan(ORVAN_PATH);
    Result r = run(s.dir, {"prog"}, "", orvan.prog.c_str(), [] {
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(126);
        umask(0222);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, progress("prog"));
    EXPECT_EQ(readfile(s / "prog.88"), textonly({0x90}));
    EXPECT_EQ(fs::status(s / "prog.88").permissions(), fs::perms::owner_read | fs::perms::group_read |
                                                           fs::perms::others_read);
    EXPECT_EQ(listdir(s.dir), (std::vector<std::string>{"prog.#", "prog.$", "prog.88", "prog.s"}));
}

TEST(Orvan, SourceNamesTried)
{
    Scratch s;
    writefile(s / "a.s", ".sect .text\nnop\n");
    writefile(s / "b.S", "hlt\n");
    writefile(s / "out.s", ".sect .text\ncli\n");
    fs::create_directory(s / "d");
    writefile(s / "d.s", ".sect .text\nstd\n");

    Result r = run(s.dir, {"-o", "out", "a.s", "b"});   // b: b, b.s, b.S
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, progress("out"));
    EXPECT_EQ(readfile(s / "out.$"), ".SECT .TEXT\nNOP\nHLT\n");
    EXPECT_EQ(readfile(s / "out.88"), textonly({0x90, 0xF4}));

    r = run(s.dir, {"-o", "out", "zz"});                // zz, zz.s, out.s
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readfile(s / "out.$"), ".SECT .TEXT\nCLI\n");

    r = run(s.dir, {"d"});                              // the directory d is no source
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readfile(s / "d.$"), ".SECT .TEXT\nSTD\n");

    r = run(s.dir, {"-ofoo", "a"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(s / "foo.88"));
}

TEST(Orvan, ArgumentErrors)
{
    Scratch s;
    writefile(s / "x.s", "nop\n");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "No argument? orvan\n"},
        {{"-b"}, "No argument? orvan\n"},
        {{"x.s", "-o"}, "orvan: -o needs filename (fatal)\n"},
        {{"nope"}, progress("nope") + "orvan: can't open nope (fatal)\n"},
        {{"x.s", "nope"}, progress("x") + "orvan: can't open nope (fatal)\n"},
    };
    for (const auto& c : cases) {
        Result r = run(s.dir, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        for (const std::string& n : listdir(s.dir))
            EXPECT_EQ(n.find(".$$$"), std::string::npos) << n;
        EXPECT_FALSE(fs::exists(s / "x.88"));
    }
}

TEST(Orvan, UndefinedSymbols)
{
    Scratch s;
    writefile(s / "u.s", ".sect .text\n\npush foo\n");
    Result r = run(s.dir, {"u.s"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, progress("u") + "\"u.$\", line 4: undefined symbol foo\nnerrors unequal zero 1\n");
    EXPECT_FALSE(fs::exists(s / "u.88"));

    r = run(s.dir, {"-u", "u.s"});
    EXPECT_EQ(r.status, 0);
    // Unresolved flag; PUSH with a word for foo, relocated by foo's name
    // (index 0: the undefined names come before the sections').
    Loadfile lf;
    lf.flags = 4;
    lf.sections.push_back(Loadsection{0, 0, 2, {0x68, 0, 0}});
    lf.relocs.push_back(Outrelo{2, 2, 0, 1});
    lf.names = {Loadname{"foo", true, 0x80, 0, 0}, Loadname{".TEXT", true, 0x102, 0, 0}};
    EXPECT_EQ(readfile(s / "u.88"), bytes(lf));
}

TEST(Orvan, LexicalErrorsAndFatalInput)
{
    Scratch s;
    writefile(s / "e.s", ".sect .text\npush 09\npush 'a\n");
    Result r = run(s.dir, {"e"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, progress("e") + "\"e.$\", line 2: digit exceeds radix\n" +
                         "\"e.$\", line 3: non-terminated string\n" + "nerrors unequal zero 2\n");

    writefile(s / "f.s", ".sect .text\nnop\n\xc3\xa9\n");
    r = run(s.dir, {"f"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, progress("f") + "\"f.$\", line 3: non-ascii character (fatal)\n");
    for (const std::string& n : listdir(s.dir))
        EXPECT_EQ(n.find(".$$$"), std::string::npos) << n;
}

TEST(Orvan, IncludeFiles)
{
    Scratch s;
    writefile(s / "lib.s", "pop bx\n");
    writefile(s / "m.s", ".sect .text\npush ax\n#include \"lib.s\"\n#include \"lib.s\"\n#include \"gone.s\"\nret\n");
    Result r = run(s.dir, {"m"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, progress("m") + "Include file found lib.s\nInclude request lib.s encountered before\n" +
                         "cannot open include file gone.s\n");
    EXPECT_EQ(readfile(s / "m.$"), ".SECT .TEXT\nPUSH AX\nPOP BX\nRET\n");
    EXPECT_EQ(readfile(s / "m.88"), textonly({0x50, 0x5B, 0xC3}));

    // Only regular files are included: a device or a pipe could block the
    // run or never end.
    ASSERT_EQ(mkfifo((s / "pipe.s").c_str(), 0600), 0);
    writefile(s / "n.s", "#include \"/dev/zero\"\n#include \"pipe.s\"\n#include \".\"\n");
    r = run(s.dir, {"n"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, progress("n") + "cannot open include file /dev/zero\n" + "cannot open include file pipe.s\n" +
                         "cannot open include file .\n");
}

TEST(Orvan, TwoRunsAtOnceInOneDirectory)
{
    Scratch s;
    // Files of the fixed names of old are left alone.
    writefile(s / "ASCIIFIL.$$$", "keep");
    std::string a = ".sect .text\n", b = a, fa = ".SECT .TEXT\n", fb = fa;
    for (int i = 0; i < 20000; i++) {
        a += "mov ax," + std::to_string(i) + " ! .ascii \"a\"\n";
        fa += "MOV AX," + std::to_string(i) + " ! .ascii \"a\"\n";
        b += ".ascii \"l" + std::to_string(i % 10) + "\"\n";
        fb += ".ASCII \"l" + std::to_string(i % 10) + "\"\n";
    }
    writefile(s / "a.s", a);
    writefile(s / "b.s", b);
    for (int round = 0; round < 3; round++) {
        Proc pa = spawn(s.dir, {"a"});
        Proc pb = spawn(s.dir, {"b"});
        Result ra = finish(pa), rb = finish(pb);
        EXPECT_EQ(ra.status, 0) << ra.err;
        EXPECT_EQ(rb.status, 0) << rb.err;
        EXPECT_EQ(readfile(s / "a.$"), fa);
        EXPECT_EQ(readfile(s / "b.$"), fb);
        EXPECT_EQ(listdir(s.dir), (std::vector<std::string>{"ASCIIFIL.$$$", "a.#", "a.$", "a.88", "a.s",
                                                            "b.#", "b.$", "b.88", "b.s"}));
    }
    EXPECT_EQ(readfile(s / "ASCIIFIL.$$$"), "keep");
}

TEST(Orvan, ASignalRemovesTheTemporaryFiles)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        Scratch s;
        ASSERT_EQ(mkfifo((s / "slow.s").c_str(), 0600), 0);
        Proc p = spawn(s.dir, {"slow"});
        // Opening the pipe meets orvan's open of its source; orvan then
        // waits for more lines.
        int fd = open((s / "slow.s").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "nop\n", 4), 4);
        bool temp = false;
        while (!temp) {
            for (const std::string& n : listdir(s.dir))
                temp = temp || n.find(".$$$") != std::string::npos;
            if (!temp)
                usleep(1000);
        }
        kill(p.pid, sig);
        Result r = finish(p);
        close(fd);
        EXPECT_EQ(r.status, 1);
        for (const std::string& n : listdir(s.dir))
            EXPECT_EQ(n.find(".$$$"), std::string::npos) << n;
    }
}

TEST(Kwfold, StandardInputToStandardOutput)
{
    Scratch s;
    Result r = run(s.dir, {}, "START: MOV AX,BX ! MOV1\n.BYTE 1\nX_MOV\r\n.DATA1 \"PUSH\"", KWFOLD_PATH);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "START: mov ax,bx ! mov1\n.byte 1\nX_mov\n.data1 \"push\"\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(listdir(s.dir).empty());
}

TEST(Kwfold, UndoesTheAssemblersFolding)
{
    Scratch s;
    std::string src = "\t.sect .text\nstart:\tmov ax,bx\n\tjmp start\n\t.word 5 ! mov\n\tpushf\n";
    writefile(s / "k.s", src);
    ASSERT_EQ(run(s.dir, {"-u", "k"}).status, 0);
    Result r = run(s.dir, {}, readfile(s / "k.$"), KWFOLD_PATH);
    EXPECT_EQ(r.out, src);
}

}  // namespace
