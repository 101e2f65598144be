// The listing on standard output, the line map, and the load file's name
// table and relocation records of a whole assembly.
#include "helpers.h"
#include "process.h"

namespace {

TEST(Listing, ColumnsBytesAndSourceText)
{
    Scratch s;
    writefile(s / "l.s", ".sect .text\nmov ax,bx\n.byte 1,2,3,4,5,6,7\n.byte 1,2,3,4,5,6,7,8,9,10\n"
                         "x = 0x1234\nL:\n");
    Result r = run(s.dir, {"-d1700", "l"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\t\t\t.SECT .TEXT\n"
                     "0000 89D8\t\tMOV AX,BX\n"
                     "0002 01020304050607\t.BYTE 1,2,3,4,5,6,7\n"          // column 19: one tab
                     "0009 0102030405060708090A \\\n\t\t\t.BYTE 1,2,3,4,5,6,7,8,9,10\n"
                     "1234\t\t\tx = 0x1234\n"
                     "\t\t\tL:\n");
}

TEST(Listing, ListAndNolist)
{
    Scratch s;
    writefile(s / "l.s", ".SECT .TEXT\nNOP\n.LIST\nNOP\n.NOLIST\nNOP\n");
    Result r = run(s.dir, {"-d", "l"});   // pass 2: counter, bytes, text; off until .LIST
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0001 90\t\t\tNOP\n\t\t\t.NOLIST\n");

    // Location counters in pass 0 only: the two lines from .LIST to .NOLIST.
    r = run(s.dir, {"-d1", "l"});
    EXPECT_EQ(r.out, "0001 \n\n");
}

TEST(Listing, LineMapAndDisplayCopy)
{
    Scratch s;
    std::string src = ".SECT .TEXT\nstart:\nMOV AX,BX\n.SECT .DATA\n.WORD 5\n.SECT .TEXT\n"
                      ".ASCIZ \"ab\"\nNOP ; NOP\n";
    writefile(s / "m.s", src);
    Result r = run(s.dir, {"m"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readfile(s / "m.#"), "   3    0\n   7    2\n   8    5\n");
    EXPECT_EQ(readfile(s / "m.$"), src);
}

// Names in their order: the ordinary names and the directives' entries as
// pass 2 meets them, the commons newest first, the undefined names, the
// sections.  The local common sits after the code, which shrank by one
// byte through the short jump: the code that refers to it and its name
// agree on the address.
TEST(Listing, NameTableOrderAndRelocations)
{
    Scratch s;
    writefile(s / "n.s", ".SECT .TEXT\n.EXTERN ext\nstart: NOP\n.LINE 7\nIfoo: NOP\n.FILE \"f.c\"\n"
                         ".SYMB \"s\", 5, 1, 2\n.COMM lc, 4\n.EXTERN gc\n.COMM gc, 6\nJMP far\n.SPACE 20\n"
                         "far: MOV AX,lc\n.SECT .DATA\nd: .WORD ext\n");
    Result r = run(s.dir, {"n"});
    ASSERT_EQ(r.status, 0) << r.err;
    Readload lf = readload(s / "n.88");
    const struct {
        const char* text;
        uint16_t type, desc;
        uint32_t value;
    } names[] = {
        {"start", 2, 0, 0}, {"", 0x202, 7, 1}, {"f.c", 0x302, 0, 2}, {"s", 0x101, 2, 5},
        {"far", 2, 0, 24}, {"d", 3, 0, 0}, {"gc", 0x1082, 0, 6}, {"lc", 2, 0, 27},
        {"ext", 0x80, 0, 0}, {".TEXT", 0x102, 0, 0}, {".DATA", 0x103, 0, 0},
    };
    ASSERT_EQ(lf.names.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); i++) {
        EXPECT_EQ(lf.names[i].text, names[i].text) << i;
        EXPECT_EQ(lf.names[i].rec.type, names[i].type) << i;
        EXPECT_EQ(lf.names[i].rec.desc, names[i].desc) << i;
        EXPECT_EQ(lf.names[i].rec.value, names[i].value) << i;
    }
    EXPECT_EQ(lf.names[1].rec.soff, 0u);   // the .LINE entry has no text
    ASSERT_EQ(lf.relocs.size(), 2u);
    EXPECT_EQ(lf.relocs[0].kind, 2);      // MOV AX,lc: relative to .TEXT
    EXPECT_EQ(lf.relocs[0].sect, 2);
    EXPECT_EQ(lf.relocs[0].name, 9);
    EXPECT_EQ(lf.relocs[0].addr, 25u);
    EXPECT_EQ(lf.relocs[1].sect, 3);      // .WORD ext: the name of ext
    EXPECT_EQ(lf.relocs[1].name, 8);
    EXPECT_EQ(lf.relocs[1].addr, 0u);
    ASSERT_EQ(lf.sects.size(), 2u);
    EXPECT_EQ(lf.sects[0].size, 31u);     // 27 bytes of code and the common
    EXPECT_EQ(lf.sects[0].flen, 27u);
    std::vector<uint8_t> far(lf.contents[0].begin() + 24, lf.contents[0].end());
    EXPECT_EQ(far, (std::vector<uint8_t>{0xB8, 27, 0}));
    EXPECT_EQ(lf.contents[0][2], 0xEB);   // JMP far, short
}

// Sections and reserved space: trailing space is not written, space
// followed by code is; .ALIGN raises the alignment.
TEST(Listing, SectionLayout)
{
    Scratch s;
    writefile(s / "p.s", ".SECT .TEXT\nNOP\n.SPACE 3\nNOP\n.SECT .BSS\n.ALIGN 4\n.SPACE 10\n"
                         ".SECT .TEXT\n.ALIGN 4\n.SPACE 5\n");
    Result r = run(s.dir, {"p"});
    ASSERT_EQ(r.status, 0) << r.err;
    Readload lf = readload(s / "p.88");
    ASSERT_EQ(lf.sects.size(), 2u);
    EXPECT_EQ(lf.contents[0], (std::vector<uint8_t>{0x90, 0, 0, 0, 0x90}));
    EXPECT_EQ(lf.sects[0].size, 13u);   // 5 bytes, aligned to 8, then 5 reserved
    EXPECT_EQ(lf.sects[0].align, 4u);
    EXPECT_EQ(lf.sects[1].size, 10u);
    EXPECT_EQ(lf.sects[1].flen, 0u);
    EXPECT_EQ(lf.sects[1].align, 4u);
}

}  // namespace
