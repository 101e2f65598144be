// What each program does with bad input, end to end: the real orvan, kolpa,
// vedra and kwfold on real files, one row per case, each with its messages
// on standard error and its exit status (the table of docs/bad-input.md;
// rows covered elsewhere by a process test are not repeated here).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "subprocess.h"

namespace {

struct Row {
    const char *what;
    std::vector<std::pair<std::string, std::string>> files;     // written first
    std::vector<std::string> assemble;                          // then given to orvan, one at a time
    std::vector<std::string> remove;                            // then removed
    std::vector<std::string> argv;                              // program first: orvan, kolpa, vedra or kwfold
    std::string input;
    int status;
    std::string err;                                            // standard error, exactly
    std::string out = "";                                       // standard output, exactly
};

const std::string HELLO = ".sect .text; .sect .data; .sect .bss\n.sect .text\n\tpush 3\n\tpush msg\n\tpush 1\n\tpush 4\n\tsys\n"
                          "\tadd sp,8\n\tpush 0\n\tpush 1\n\tsys\n.sect .data\nmsg: .ascii \"hi\\n\"\n";

// The load-file header with a count of sections, then section records.
std::string loadfile(std::vector<std::vector<uint32_t>> sections, const std::string &contents)
{
    std::string b;
    auto put = [&b](uint32_t v, int n) {
        for (int i = 0; i < n; i++)
            b += char(v >> 8 * i);
    };
    put(0x0201, 2), put(0, 2), put(0, 2), put(uint32_t(sections.size()), 2), put(0, 2), put(0, 2), put(0, 4), put(0, 4);
    for (auto &s : sections)
        for (uint32_t v : s)
            put(v, 4);
    return b + contents;
}

std::string program(const char *name)
{
    if (!strcmp(name, "orvan") || !strcmp(name, "kwfold"))
        return std::string(ORVANDIR) + "/" + name;
    return !strcmp(name, "kolpa") ? KOLPA : VEDRA;
}

const std::string FOLDED = "Project p listfile p.$\nProject p num file p.#\nProject p loadfile p.88\n";

const Row rows[] = {
    // vedra before its screen: no file is read, or a side file is missing
    // or beyond the tables.
    {"vedra without a load file", {}, {}, {}, {"vedra"}, "", 1, "No .88 load file? Usage vedra loadfile\n"},
    {"vedra without a line map", {{"p.s", HELLO}}, {"p.s"}, {"p.#"}, {"vedra", "p"}, "", 1, "Cannot open p.#\n"},
    {"vedra without a folded source", {{"p.s", HELLO}}, {"p.s"}, {"p.$"}, {"vedra", "p"}, "", 1, "Cannot open p.$\n"},
    {"vedra with a garbled load file", {{"p.s", HELLO}}, {"p.s"}, {}, {"sh", "-c", "echo garbage > p.88; exec VEDRA p"}, "", 1,
     "wrong magic load file\n"},
    {"vedra with a line map beyond its table", {{"p.s", HELLO}}, {"p.s"}, {}, {"sh", "-c", "echo '9000 0' > p.#; exec VEDRA p"},
     "", 1, "line map p.#: line 9000 beyond the limit of 8191\n"},
    {"vedra with a line map address beyond its table", {{"p.s", HELLO}}, {"p.s"}, {},
     {"sh", "-c", "echo '1 30000' > p.#; exec VEDRA p"}, "", 1, "line map p.#: address 30000 beyond the limit of 24575\n"},
    // vedra whose commands end at once: it quits with status 0 (26 line
    // feeds before the first screen, 15 at the quit).
    {"vedra with no commands", {{"p.s", HELLO}}, {"p.s"}, {}, {"sh", "-c", "exec VEDRA p > /dev/null"}, "", 0,
     std::string(41, '\n')},

    // kolpa: load files the loader refuses, arguments beyond their area, a
    // jump out of the code, an undefined opcode, bad system-call arguments.
    {"kolpa with a misplaced section", {{"p.s", ""}, {"p.88", loadfile({{0, 2, 60, 2, 2}, {0, 2, 10, 2, 2}}, "\xF4\x90..")}},
     {}, {}, {"kolpa", "p"}, "", 1, "misalignment in load file\n"},
    {"kolpa with more bytes than the section's size", {{"p.s", ""}, {"p.88", loadfile({{0, 2, 40, 4, 2}}, "\xF4\x90..")}},
     {}, {}, {"kolpa", "p"}, "", 1, "section 0 of load file holds more bytes than its size\n"},
    {"kolpa with arguments too long", {{"p.s", HELLO}}, {"p.s"}, {}, {"kolpa", "p", std::string(5000, 'x')}, "", 1,
     "program arguments too long: the limit is 4095 bytes\n"},
    {"kolpa jumping out of the code", {{"p.s", ".sect .text\n\tjmp far\n\t.space 20\nfar = 200\n"}}, {"p.s"}, {},
     {"kolpa", "p"}, "", 1, "Code out of range 201\n"},
    {"kolpa on an undefined opcode", {{"p.s", ".sect .text\n\t.byte 0x60\n\thlt\n"}}, {"p.s"}, {}, {"kolpa", "p"}, "", 0,
     "8086 undefined instruction 60\nNormal exit\n", "Halt instruction executed.  End of run.\n"},
    {"kolpa with bad system-call arguments",
     {{"p.s", ".sect .text; .sect .data\n.sect .text\n"
              "\tpush 7\n\tpush name\n\tpush 5\n\tsys\n\tadd sp,6\n\tpush ax\n"          // open with mode 7
              "\tpush 99\n\tpush 6\n\tsys\n\tadd sp,4\n\tpush ax\n"                      // close 99
              "\tpush 0\n\tpush nofile\n\tpush 5\n\tsys\n\tadd sp,6\n\tpush ax\n"        // open a missing file
              "\tpush fmt\n\tpush 127\n\tsys\n\tadd sp,10\n"                             // %f, then the three
              "\tpush 0\n\tpush 1\n\tsys\n"
              ".sect .data\nname: .asciz \"p.s\"\nnofile: .asciz \"none\"\nfmt: .asciz \"%f %d %d %d\\n\"\n"}},
     {"p.s"}, {}, {"kolpa", "p"}, "", 0, "Floats not implemented\n", "%f -1 -1 -1\n"},

    // orvan and kwfold.
    {"orvan without a source", {}, {}, {}, {"orvan"}, "", 1, "No argument? orvan\n"},
    {"orvan with a missing include file", {{"p.s", "#include \"none.h\"\n.sect .text\n\thlt\n"}}, {}, {}, {"orvan", "p.s"}, "", 0,
     FOLDED + "cannot open include file none.h\n"},
    {"orvan with a binary source", {{"p.s", ".sect .text\n\x01\x80\xFF\n"}}, {}, {}, {"orvan", "p.s"}, "", 1,
     FOLDED + "\"p.$\", line 2: non-ascii character (fatal)\n"},
    {"orvan writing into a missing folder", {{"p.s", HELLO}}, {}, {}, {"orvan", "-o", "none/p", "p.s"}, "", 1,
     "Project none/p listfile none/p.$\norvan: can't open none/p.$ (fatal)\n"},
    {"kwfold on a full output", {}, {}, {}, {"sh", "-c", "echo MOV AX,BX | KWFOLD > /dev/full"}, "", 1, ""},
};

class BadInput : public HostTest {};

TEST_F(BadInput, EachProgramReportsAndEnds)
{
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        std::string rm = "rm -rf " + dir + "/*";
        ASSERT_EQ(0, system(rm.c_str()));
        for (auto &[name, text] : r.files)
            writefile(dir + "/" + name, text);
        for (const std::string &s : r.assemble)
            ASSERT_EQ(0, runprocess(dir, {program("orvan"), s}).status) << s;
        for (const std::string &name : r.remove)
            unlink((dir + "/" + name).c_str());
        std::vector<std::string> argv = r.argv;
        if (argv[0] == "sh") {
            for (const char *p : {"VEDRA", "KWFOLD"})
                for (size_t at; (at = argv[2].find(p)) != std::string::npos;)
                    argv[2].replace(at, strlen(p), program(p[0] == 'V' ? "vedra" : "kwfold"));
            argv[0] = "/bin/sh";
        } else {
            argv[0] = program(argv[0].c_str());
        }
        Ran ran = runprocess(dir, argv, r.input);
        EXPECT_EQ(r.status, ran.status);
        EXPECT_EQ(r.err, ran.err);
        EXPECT_EQ(r.out, ran.out);
    }
}

} // namespace
