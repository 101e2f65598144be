// Option parsing, project names, pass bookkeeping and the line map.
#include "helpers.h"

#include <vector>

namespace {

// Starts from a fresh state so that no flag of an earlier case carries over, then builds an
// argument vector as main would get it, with the program name at index 0. The vector has no
// closing null pointer, so the count is the only bound that options may rely on.
void runoptions(std::vector<std::string> args)
{
    freshstate();
    std::vector<char*> argv{const_cast<char*>("orvan")};
    // These pointers lead into the by-value args, which are gone by the time the callers check
    // drv; whatever drv keeps of an argument has to be a copy.
    for (std::string& a : args)
        argv.push_back(a.data());
    options(int(argv.size()), argv.data());
}

TEST(Options, Table)
{
    using V = std::vector<std::string>;
    const struct {
        V args;
        // Cut at the first dot after the last slash: "a.b.s" gives "a", while "../dir.v2/prog.s"
        // keeps the dot in its folder. A name given with -o is cut likewise, "out.x.y" to "out".
        std::string proj;
        V sources;
        // Octal throughout. A plain -d and -d0 both come out as 0700, and -d7 comes out as 3,
        // without its bit 4.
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
    // The exit happens in a child process, so the test program lives on. The pattern is anchored
    // at both ends: the message must be all that is printed.
    EXPECT_EXIT(runoptions({"x.s", "-o"}), testing::ExitedWithCode(1), "^orvan: -o needs filename \\(fatal\\)\n$");
}

TEST(Diagnostics, PositionMessageAndEnding)
{
    // With no module name set yet, the first message opens with the program's name; once
    // modulename is filled in, the same call gives file and line instead.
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
    // 199 characters stay, which with the ending null make 200 bytes.
    newmodule(longname.c_str());
    EXPECT_EQ(std::string(drv.modulename), longname.substr(0, 199));
    EXPECT_EQ(drv.lineno, 1);
    drv.dflag = 01700;
    drv.listmode = 0700;
    // A null name leaves the module name as it was, but listflag is still set anew for the current
    // pass.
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
    // A "#" line can carry the count past what the map's numbers hold.
    putline(2147483647L, 1);
    putline(2147483648L, 2);
    EXPECT_EQ(contents(drv.outFile), "   5   16\n12345 65535\n2147483647    1\n");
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
    // Turns the stream from writing to reading, from the start of the file; the same FILE pointer
    // must stay usable, as fa is read and closed below.
    ffreopen(a, fa);
    char buf[8] = {};
    EXPECT_EQ(fread(buf, 1, 6, fa), 6u);
    EXPECT_STREQ(buf, "tokens");
    fclose(fa);
    fclose(fb);
    // Leave the scratch folder before s is destroyed at the end of the test.
    std::filesystem::current_path(cwd);
}

}  // namespace

namespace {

// Makes a named item and enters it in the local part of the hash table, where the passes look
// names up.
Item* symbol(const char* name, uint16_t type, int32_t value)
{
    Item* ip = item_alloc(type);
    ip->i_name = remember(name);
    ip->i_valu = value;
    item_insert(ip, H_LOCAL + hash(name));
    return ip;
}

// Two sections, a local and an external common and an undefined name,
// through the end of passes 0, 1 and 2: the commons are placed, the name
// table comes out in its order, and the file has the section layout.
TEST(Driver, CommfinishAndSetupoutputLayTheFileOut)
{
    Scratch s;
    freshstate();
    Item* text = symbol(".TEXT", 2, 0);
    Item* data = symbol(".DATA", 3, 0);
    sc.outhead.nsect = 2;
    sc.sect[0] = Section{0, 10, 0, 0, 2, 0, text, 0};
    sc.sect[1] = Section{0, 6, 0, 4, 4, 0, data, 0};   // ends with 4 reserved bytes
    // Section types count from 2, so 3 is .DATA. Until a common is placed, its value is its size,
    // here 8.
    Item* buf = symbol("buf", 3 | S_COM, 8);
    Item* ext = symbol("ext", S_EXT | 2 | S_COM, 20);
    Item* undef = symbol("undef", S_EXT, 0);
    new_common(buf);
    new_common(ext);

    drv.pass = 0;
    commfinish();
    EXPECT_EQ(buf->i_type, 3);
    EXPECT_EQ(buf->i_valu, 6);          // after the section's 6 bytes
    EXPECT_EQ(sc.sect[1].s_comm, 8);

    drv.pass = 1;
    commfinish();
    EXPECT_EQ(sc.outhead.nname, 5);
    EXPECT_EQ(ext->i_valu, 0);          // name-table indices
    EXPECT_EQ(undef->i_valu, 2);
    // Each name counts with its ending null: ext 4, buf 4, undef 6, .TEXT 6 and .DATA 6 make 26.
    EXPECT_EQ(sc.outhead.nchar, 26u);

    drv.pass = 2;
    drv.filoutnm = (s / "p.88").string();
    // The content bytes that really go to the file: 10 of .TEXT and 2 of .DATA, whose other 4 are
    // only reserved.
    sc.outhead.nemit = 12;
    testing::internal::CaptureStderr();
    setupoutput();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    commfinish();
    for (int k : {0, 1}) {
        wr_outsect(k);
        for (int i = 0; i < (k == 0 ? 10 : 2); i++)
            wr_putc(0x10 * (k + 1) + i);
    }
    wr_close();
    drv.aoutpath.live = 0;

    Loadfile lf;
    lf.sections.push_back(Loadsection{0, 10, 2, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19}});
    // Size 14 is the section's own 6 bytes plus 8 for buf; only two bytes are stored.
    lf.sections.push_back(Loadsection{0, 14, 4, {0x20, 0x21}});
    auto name = [](const char* t, uint16_t type, uint32_t v) { return Loadname{t, true, type, 0, v}; };
    lf.names = {name("ext", S_EXT | 2 | S_COM, 20), name("buf", 3, 6), name("undef", S_EXT, 0),
                name(".TEXT", 0x102, 0), name(".DATA", 0x103, 0)};
    std::vector<uint8_t> expect = lf.bytes();
    std::string got = readfile(s / "p.88");
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), expect);
}

TEST(Lexer, SourceCopyForTheListing)
{
    freshstate();
    drv.tempfile = tmpfile();
    drv.listfile = tmpfile();
    drv.input = textstream("mov ax,bx ! x\n.BYTE 1\n");
    drv.pass = 0;
    drv.listflag = 0;
    while (yylex() != '\n') {
    }
    // Switched on only after the first line's newline token, so nothing of that line may reach the
    // listing.
    drv.listflag = 0400;   // source text asked for pass 2
    while (yylex() != 0) {
    }
    EXPECT_EQ(contents(drv.listfile), ".BYTE 1\n");   // every character once
    for (FILE* f : {drv.tempfile, drv.listfile, drv.input})
        fclose(f);
    // drv outlives the test and must not keep pointers to closed streams.
    drv.tempfile = drv.listfile = drv.input = nullptr;
}

}  // namespace
