// Instruction encoding: a table of source lines with their bytes, read
// back from the listing of the real orvan and cross-checked with an
// independent disassembler; short and long forms near their limits; the
// expression operators.
#include <cstdlib>
#include <map>
#include <sstream>

#include "helpers.h"
#include "process.h"

namespace fs = std::filesystem;

namespace {

// Checks instruction encoding by running the assembler on generated sources and comparing the
// listing's bytes, line by line, with expected text. The helper assemble() writes t.s into a
// scratch directory, runs the assembler there and splits its standard output, so that entry i of
// the result belongs to source line i + 1. The tests start their sources with ".SECT .TEXT", which
// takes entry 0 and shifts the tested lines by one or more. The table test also reads the object
// file back, hands its first section to objdump and looks up each text by the address from the
// listing. Every run has its own Scratch, so no run sees another's files.
std::string hex(const std::vector<uint8_t>& b)
{
    std::string s;
    // Two digits and the terminating null need three bytes, so a uint8_t always fits.
    char buf[4];
    for (uint8_t c : b) {
        snprintf(buf, sizeof buf, "%02X", c);
        s += buf;
    }
    return s;
}

// The table separates byte pairs with blanks for the reader, while the listing prints them
// without. The argument is a copy, so the caller's string keeps its blanks.
std::string nospaces(std::string s)
{
    std::erase(s, ' ');
    return s;
}

// Assembles the lines in the code section (and the data lines in a second
// section) with a listing of location counters and bytes in pass 2; the
// result is the listing's bytes per source line, without the address.
struct Listed {
    // Status and both outputs of the run. assemble() does not look at the status, so a test has to
    // check it itself, or an early failure shows up only as missing listing lines.
    Result r;
    // The two run in parallel: index 0 is the first line of the source, and a line that emits
    // nothing still has an entry, with empty bytes.
    std::vector<std::string> addr, bytes;   // per line of the source
};

Listed assemble(const Scratch& s, const std::string& source, std::vector<std::string> opts = {})
{
    writefile(s / "t.s", source);
    // The listing option goes in front and the source name last, so the caller's options, such as
    // -b, stand between them.
    opts.insert(opts.begin(), "-d1300");
    // The file is t.s but the argument is t without the suffix; messages then name the source
    // "t.$", which the tests below match literally.
    opts.push_back("t");
    Listed l{run(s.dir, opts), {}, {}};
    std::istringstream in(l.r.out);
    std::string line;
    while (std::getline(in, line)) {
        // Four hexadecimal digits of the location counter. On an empty line substr(0, 4) gives an
        // empty string and does not throw.
        l.addr.push_back(line.substr(0, 4));
        // Column 4 separates address and bytes and is skipped: "0003 EB7F" gives "0003" and
        // "EB7F". The length test keeps substr(5) from throwing on a shorter line and stores an
        // empty string, so that later indices do not shift.
        l.bytes.push_back(line.size() > 5 ? line.substr(5) : "");
    }
    return l;
}

// The disassembler's reading of code, one text per instruction address,
// with runs of blanks collapsed.
std::map<unsigned, std::string> disassemble(const Scratch& s, const std::vector<uint8_t>& code)
{
    // Built from iterators, so that zero bytes in the code are kept and do not end the string.
    std::string bin(code.begin(), code.end());
    writefile(s / "code.bin", bin);
    // A raw binary has no header, so objdump counts addresses from 0, as the listing does for the
    // first section. The i8086 machine selects 16-bit decoding; with 32-bit decoding operands and
    // lengths would differ.
    std::string cmd = "objdump -D -b binary -m i8086 -M intel " + (s / "code.bin").string() + " > " +
                      (s / "code.dis").string();
    std::map<unsigned, std::string> dis;
    // A failing command gives an empty map, which the table test reports as objdump not having
    // run.
    if (system(cmd.c_str()) != 0)
        return dis;
    std::istringstream in(readfile(s / "code.dis"));
    std::string line;
    while (std::getline(in, line)) {
        // An instruction line has the form "   3:<tab>83 c3 05<tab>add bx,0x5". Headings have no
        // colon followed by a tab and are dropped here.
        size_t colon = line.find(":\t");
        if (colon == std::string::npos)
            continue;
        std::string rest = line.substr(colon + 2);
        // A line with no second tab only continues the bytes of a long instruction and has no text
        // of its own.
        size_t tab = rest.find('\t');
        if (tab == std::string::npos)
            continue;
        // Reading word by word drops objdump's padding between mnemonic and operands, so the table
        // can be written with single blanks.
        std::istringstream words(rest.substr(tab + 1));
        std::string w, text;
        while (words >> w)
            text += (text.empty() ? "" : " ") + w;
        // The address is hexadecimal without a prefix, hence base 16; stoul skips the blanks
        // before it. Only addresses where objdump starts an instruction become keys.
        dis[unsigned(std::stoul(line.substr(0, colon), nullptr, 16))] = text;
    }
    return dis;
}

// One source line with what is expected of it. Rows may be added anywhere, as addresses come from
// the listing, but one without a disassembler text belongs at the end: objdump could take the
// bytes after it for operands and lose step with the rows that follow.
struct Row {
    const char* src;
    // Hexadecimal pairs in memory order, low byte first: the 300 in "PUSH 300" is 0x012C and reads
    // 2C 01.
    const char* bytes;
    const char* dis;   // the disassembler's text; empty: not checked
};

// Every instruction family and operand form.  var is the word at offset 2
// of the data section, so its address reads 02 00.
const Row rows[] = {
    {"NOP", "90", "nop"},
    {"CBW", "98", "cbw"},
    {"MOVSB", "A4", "movs BYTE PTR es:[di],BYTE PTR ds:[si]"},
    {"LODSW", "AD", "lods ax,WORD PTR ds:[si]"},
    {"XLAT", "D7", "xlat BYTE PTR ds:[bx]"},
    {"CLD", "FC", "cld"},
    {"AAM", "D4 0A", "aam 0xa"},
    {"AAD", "D5 0A", "aad 0xa"},
    {"REP MOVSB", "F2 A4", "repnz movs BYTE PTR es:[di],BYTE PTR ds:[si]"},
    {"REPE CMPSB", "F3 A6", "repz cmps BYTE PTR ds:[si],BYTE PTR es:[di]"},
    {"ESEG MOV AX,(BX)", "26 8B 07", "mov ax,WORD PTR es:[bx]"},
    {"PUSH AX", "50", "push ax"},
    {"POP BX", "5B", "pop bx"},
    {"PUSH CS", "0E", "push cs"},
    {"PUSH ES", "06", "push es"},
    {"POP DS", "1F", "pop ds"},
    {"POP SS", "17", "pop ss"},
    {"PUSH 5", "6A 05", "push 0x5"},
    {"PUSH -128", "6A 80", "push 0xff80"},
    {"PUSH 300", "68 2C 01", "push 0x12c"},
    {"PUSH 127", "6A 7F", "push 0x7f"},
    {"PUSH 128", "68 80 00", "push 0x80"},
    {"PUSH (var)", "FF 36 02 00", "push WORD PTR ds:0x2"},
    {"PUSH 2(BP)", "FF 76 02", "push WORD PTR [bp+0x2]"},
    {"POP (BX)", "8F 07", "pop WORD PTR [bx]"},
    {"INB 0x60", "E4 60", "in al,0x60"},
    {"IN 5", "E5 05", "in ax,0x5"},
    {"OUTB 0x43", "E6 43", "out 0x43,al"},
    {"IN DX", "ED", "in ax,dx"},
    {"OUTB DX", "EE", "out dx,al"},
    {"OUT DX", "EF", "out dx,ax"},
    {"ADD AX,5", "05 05 00", "add ax,0x5"},
    {"ADDB AL,5", "04 05", "add al,0x5"},
    {"ORB AL,0x80", "0C 80", "or al,0x80"},
    {"ADD BX,5", "83 C3 05", "add bx,0x5"},
    {"ADD BX,127", "83 C3 7F", "add bx,0x7f"},
    {"ADD BX,-128", "83 C3 80", "add bx,0xff80"},
    {"ADD BX,128", "81 C3 80 00", "add bx,0x80"},
    {"ADD BX,-129", "81 C3 7F FF", "add bx,0xff7f"},
    {"AND BX,5", "81 E3 05 00", "and bx,0x5"},
    {"OR DX,1", "81 CA 01 00", "or dx,0x1"},
    {"XOR SI,2", "81 F6 02 00", "xor si,0x2"},
    {"SUB CX,1", "83 E9 01", "sub cx,0x1"},
    {"ADDB BL,5", "80 C3 05", "add bl,0x5"},
    {"ADD AX,BX", "01 D8", "add ax,bx"},
    {"XOR CX,CX", "31 C9", "xor cx,cx"},
    {"ADD BX,(SI)", "03 1C", "add bx,WORD PTR [si]"},
    {"ADD (SI),BX", "01 1C", "add WORD PTR [si],bx"},
    {"SUB 4(BP),AX", "29 46 04", "sub WORD PTR [bp+0x4],ax"},
    {"CMP AX,(var)", "3B 06 02 00", "cmp ax,WORD PTR ds:0x2"},
    {"CMPB (BX)(SI),5", "80 38 05", "cmp BYTE PTR [bx+si],0x5"},
    {"ADD (var),5", "83 06 02 00 05", "add WORD PTR ds:0x2,0x5"},
    {"SBBB AH,(DI)", "1A 25", "sbb ah,BYTE PTR [di]"},
    {"ADC BP,SP", "11 E5", "adc bp,sp"},
    {"SHL AX,1", "D1 E0", "shl ax,1"},
    {"SHL AX,CL", "D3 E0", "shl ax,cl"},
    {"SHL AX,3", "C1 E0 03", "shl ax,0x3"},
    {"SARB AL,1", "D0 F8", "sar al,1"},
    {"RCR (BX),1", "D1 1F", "rcr WORD PTR [bx],1"},
    {"ROLB BL,CL", "D2 C3", "rol bl,cl"},
    {"SHR DX,4", "C1 EA 04", "shr dx,0x4"},
    {"INC AX", "40", "inc ax"},
    {"DEC DI", "4F", "dec di"},
    {"INCB AL", "FE C0", "inc al"},
    {"DECB (BX)", "FE 0F", "dec BYTE PTR [bx]"},
    {"INC (var)", "FF 06 02 00", "inc WORD PTR ds:0x2"},
    {"DEC 2(SI)", "FF 4C 02", "dec WORD PTR [si+0x2]"},
    {"NOT AX", "F7 D0", "not ax"},
    {"NEGB AL", "F6 D8", "neg al"},
    {"MUL BX", "F7 E3", "mul bx"},
    {"DIV (BX)", "F7 37", "div WORD PTR [bx]"},
    {"IDIVB CL", "F6 F9", "idiv cl"},
    {"IMULB BL", "F6 EB", "imul bl"},
    {"IMUL CX", "F7 E9", "imul cx"},
    {"IMUL BX,5", "6B C3 05", "imul ax,bx,0x5"},
    {"IMUL BX,300", "69 C3 2C 01", "imul ax,bx,0x12c"},
    {"CALL (BX)", "FF 17", "call WORD PTR [bx]"},
    {"CALL BX", "FF D3", "call bx"},
    {"JMP (var)", "FF 26 02 00", "jmp WORD PTR ds:0x2"},
    {"JMP BX", "FF E3", "jmp bx"},
    {"JMPF 0x1234:0x5678", "EA 78 56 34 12", "jmp 0x1234:0x5678"},
    {"CALLF 0x10:0x20", "9A 20 00 10 00", "call 0x10:0x20"},
    {"CALLF (BX)", "FF 1F", "call DWORD PTR [bx]"},
    {"JMPF (var)", "FF 2E 02 00", "jmp DWORD PTR ds:0x2"},
    {"LEA SI,4(BX)", "8D 77 04", "lea si,[bx+0x4]"},
    {"LES DI,(var)", "C4 3E 02 00", "les di,DWORD PTR ds:0x2"},
    {"LDS SI,(BX)(DI)", "C5 31", "lds si,DWORD PTR [bx+di]"},
    {"ESC 0,(BX)", "D8 07", "fadd DWORD PTR [bx]"},
    {"ESC 0x3F,(BX)", "DF 3F", "fistp QWORD PTR [bx]"},
    {"INT 3", "CC", "int3"},
    {"INT 0x21", "CD 21", "int 0x21"},
    {"RET", "C3", "ret"},
    {"RETF", "CB", "retf"},
    {"RET 4", "C2 04 00", "ret 0x4"},
    {"RETF 2", "CA 02 00", "retf 0x2"},
    {"XCHG BX,AX", "93", "xchg bx,ax"},
    {"XCHG AX,CX", "91", "xchg cx,ax"},
    {"XCHGB AL,BL", "86 C3", "xchg bl,al"},
    {"XCHG (BX),SI", "87 37", "xchg WORD PTR [bx],si"},
    {"XCHG SI,(BX)", "87 37", "xchg WORD PTR [bx],si"},
    {"TEST AX,5", "A9 05 00", "test ax,0x5"},
    {"TESTB AL,5", "A8 05", "test al,0x5"},
    {"TEST BX,AX", "85 C3", "test bx,ax"},
    {"TESTB (BX),1", "F6 07 01", "test BYTE PTR [bx],0x1"},
    {"TEST (SI),BX", "85 1C", "test WORD PTR [si],bx"},
    {"TEST CX,0x100", "F7 C1 00 01", "test cx,0x100"},
    {"MOV AX,BX", "89 D8", "mov ax,bx"},
    {"MOVB AL,BL", "88 D8", "mov al,bl"},
    {"MOV AX,(var)", "A1 02 00", "mov ax,ds:0x2"},
    {"MOV (var),AX", "A3 02 00", "mov ds:0x2,ax"},
    {"MOVB AL,(var)", "A0 02 00", "mov al,ds:0x2"},
    {"MOVB (var),AL", "A2 02 00", "mov ds:0x2,al"},
    {"MOV BX,(var)", "8B 1E 02 00", "mov bx,WORD PTR ds:0x2"},
    {"MOV (var),BX", "89 1E 02 00", "mov WORD PTR ds:0x2,bx"},
    {"MOV AX,(BX)", "8B 07", "mov ax,WORD PTR [bx]"},
    {"MOV AX,(BP)", "8B 46 00", "mov ax,WORD PTR [bp+0x0]"},
    {"MOV AX,2(SI)", "8B 44 02", "mov ax,WORD PTR [si+0x2]"},
    {"MOV AX,300(SI)", "8B 84 2C 01", "mov ax,WORD PTR [si+0x12c]"},
    {"MOV AX,-128(DI)", "8B 45 80", "mov ax,WORD PTR [di-0x80]"},
    {"MOV AX,127(DI)", "8B 45 7F", "mov ax,WORD PTR [di+0x7f]"},
    {"MOV AX,128(DI)", "8B 85 80 00", "mov ax,WORD PTR [di+0x80]"},
    {"MOV AX,0(DI)", "8B 05", "mov ax,WORD PTR [di]"},
    {"MOV CX,(BX)(SI)", "8B 08", "mov cx,WORD PTR [bx+si]"},
    {"MOV DX,4(BP)(DI)", "8B 53 04", "mov dx,WORD PTR [bp+di+0x4]"},
    {"MOV AX,(BP)(SI)", "8B 02", "mov ax,WORD PTR [bp+si]"},
    {"MOV AX,var", "B8 02 00", "mov ax,0x2"},
    {"MOVB CL,5", "B1 05", "mov cl,0x5"},
    {"MOV DI,0x1234", "BF 34 12", "mov di,0x1234"},
    {"MOV DS,AX", "8E D8", "mov ds,ax"},
    {"MOV AX,ES", "8C C0", "mov ax,es"},
    {"MOV (BX),CS", "8C 0F", "mov WORD PTR [bx],cs"},
    {"MOV SS,(var)", "8E 16 02 00", "mov ss,WORD PTR ds:0x2"},
    {"MOV (BX),5", "C7 07 05 00", "mov WORD PTR [bx],0x5"},
    {"MOVB (BX),5", "C6 07 05", "mov BYTE PTR [bx],0x5"},
    {"MOV (var),5", "C7 06 02 00 05 00", "mov WORD PTR ds:0x2,0x5"},
    {"MOV 2(BP),AX", "89 46 02", "mov WORD PTR [bp+0x2],ax"},
    {"MOV AX,var(BX)", "8B 87 02 00", "mov ax,WORD PTR [bx+0x2]"},
    {"MOVB AL,var(BX)(SI)", "8A 80 02 00", "mov al,BYTE PTR [bx+si+0x2]"},
    {"SYS", "0F", ""},   // the system-call trap: no instruction of the disassembler
};

// The whole table is assembled as one program, so a single run covers all rows and the
// disassembler sees the code as one stream.
TEST(Encoding, EveryFamilyAndOperandForm)
{
    Scratch s;
    std::string src = ".SECT .TEXT\n";
    for (const Row& r : rows)
        src += std::string(r.src) + "\n";
    // The leading word moves var away from offset 0. At 0 its address would read 00 00, and a
    // field that was never filled in would look right.
    src += ".SECT .DATA\n.WORD 0x1111\nvar: .WORD 5\n";
    Listed l = assemble(s, src);
    ASSERT_EQ(l.r.status, 0) << l.r.err;
    // The four extra lines are the two .SECT lines, the .WORD and the line of var. The indices
    // below rely on one listing line per source line, so a wrong count ends the test here.
    ASSERT_EQ(l.bytes.size(), std::size(rows) + 4);

    Readload lf = readload(s / "t.88");
    // One section for the code and one for the data. The code is contents[0] because .TEXT is
    // named first in the source.
    ASSERT_EQ(lf.contents.size(), 2u);
    std::map<unsigned, std::string> dis = disassemble(s, lf.contents[0]);
    ASSERT_FALSE(dis.empty()) << "objdump did not run";
    for (size_t i = 0; i < std::size(rows); i++) {
        const Row& r = rows[i];
        // Entry 0 is the ".SECT .TEXT" line, so row i is found at i + 1.
        EXPECT_EQ(l.bytes[i + 1], nospaces(r.bytes)) << r.src;
        if (*r.dis != 0) {
            // Where objdump starts no instruction at this address, dis[] yields an empty string
            // and the comparison fails. A row whose length the two programs see differently is
            // caught this way.
            EXPECT_EQ(dis[unsigned(std::stoul(l.addr[i + 1], nullptr, 16))], r.dis) << r.src;
        }
    }
    // The addresses of var in the code are relocated by the data section.
    int reldata = 0;
    for (const Outrelo& r : lf.relocs) {
        EXPECT_EQ(r.sect, 2);
        // The comparison adds 0 or 1. The entry of .DATA is taken to be the last name in the
        // table, so another section or symbol after it would upset the count.
        reldata += r.name == lf.head.nname - 1;   // the entry of .DATA
    }
    EXPECT_EQ(reldata, int(lf.relocs.size()));
    // Eighteen rows use var, each with one address field. A new row that names var raises this
    // number.
    EXPECT_EQ(reldata, 18);
}

// Span-dependent choices at their limits.  Each case lists the source
// lines after ".SECT .TEXT" and the bytes expected on each of them.
TEST(Encoding, ShortAndLongFormsAtTheirLimits)
{
    struct Case {
        // Appears only in failure messages.
        const char* name;
        std::vector<std::string> opts;
        // Lines that emit no listed bytes, such as .SPACE or an equate, have an empty second
        // string.
        std::vector<std::pair<std::string, std::string>> lines;   // source, bytes
    };
    // Displacements count from the end of the instruction, and a short one reaches from -128 to
    // 127. With 126 bytes between L and a two-byte JMP, the jump ends at 128 and gets -128, EB80.
    // With 127 bytes the three-byte form ends at 130, and -130 is FF7E, listed as E97EFF. A
    // conditional jump out of reach becomes the opposite condition skipping three bytes, then a
    // near JMP: 200 bytes back plus its own five give -205, listed as 7403E933FF. The dot is the
    // start of the instruction, so "JMP .+129" has displacement 127.
    const Case cases[] = {
        {"jmp 127 ahead", {}, {{"JMP L", "EB7F"}, {".SPACE 127", ""}, {"L: NOP", "90"}}},
        {"jmp 128 ahead", {}, {{"JMP L", "E98000"}, {".SPACE 128", ""}, {"L: NOP", "90"}}},
        {"jmp 128 back", {}, {{"L: .SPACE 126", ""}, {"JMP L", "EB80"}}},
        {"jmp 129 back", {}, {{"L: .SPACE 127", ""}, {"JMP L", "E97EFF"}}},
        {"je 127 ahead", {}, {{"JE L", "747F"}, {".SPACE 127", ""}, {"L: NOP", "90"}}},
        {"je 128 ahead", {}, {{"JE L", "7503E98000"}, {".SPACE 128", ""}, {"L: NOP", "90"}}},
        {"jne far back", {}, {{"L: .SPACE 200", ""}, {"JNE L", "7403E933FF"}}},
        {"two jumps share the gain", {},
         {{"JMP L", "EB7E"}, {"JMP L", "EB7C"}, {".SPACE 124", ""}, {"L: NOP", "90"}}},
        {"jmp 100 and 200 ahead", {},
         {{"JMP L", "EB64"}, {".SPACE 100", ""}, {"L: JMP M", "E9C800"}, {".SPACE 200", ""}, {"M: NOP", "90"}}},
        {"loop back 200", {}, {{"L: .SPACE 198", ""}, {"LOOP L", "E238"}}},
        {"jcxz within reach", {}, {{"L: NOP", "90"}, {"JCXZ L", "E3FD"}}},
        {"forward equate settles short", {}, {{"ADD BX,n", "83C305"}, {"PUSH n", "6A05"}, {"n = 5", ""}}},
        {"a difference of labels as displacement stays long", {},
         {{"MOV AX,d(SI)", "8B840400"}, {"d = L - M", ""}, {"M: NOP", "90"}, {"NOP", "90"},
          {"NOP", "90"}, {"NOP", "90"}, {"L: NOP", "90"}}},
        {"-b: every choice long", {"-b"},
         {{"L: JMP L", "E9FDFF"}, {"JE L", "7503E9F8FF"}, {"MOV AX,(BX)", "8B870000"}, {"PUSH 5", "680500"},
          {"ADD BX,5", "81C30500"}, {"SHL AX,1", "D1E0"}, {"LOOP L", "E2E9"}}},
        {"call is always near", {}, {{"L: CALL L", "E8FDFF"}}},
        {"jump to a dot expression", {}, {{"JMP .", "EBFE"}, {"JE .+2", "7400"}}},
        {"dot targets 128 ahead and beyond are long", {},
         {{"JMP .+129", "EB7F"}, {"JMP .+130", "E97F00"}, {"JE .+131", "7503E97E00"}}},
    };
    for (const Case& c : cases) {
        Scratch s;
        std::string src = ".SECT .TEXT\n";
        for (const auto& [line, bytes] : c.lines)
            src += line + "\n";
        Listed l = assemble(s, src, c.opts);
        // Failing here leaves the whole test, so the cases after it are not run.
        ASSERT_EQ(l.r.status, 0) << c.name << "\n" << l.r.err;
        // The extra line is ".SECT .TEXT"; the check protects the indexing below.
        ASSERT_EQ(l.bytes.size(), c.lines.size() + 1) << c.name;
        for (size_t i = 0; i < c.lines.size(); i++)
            EXPECT_EQ(l.bytes[i + 1], c.lines[i].second) << c.name << ": " << c.lines[i].first;
    }
}

// Shifts by a count other than 1 or CL and IMUL with an immediate are
// encoded, but the 8088 has no such instruction: a warning says so, once.
// A shift by 1 keeps its 8088 form under -b too.
TEST(Encoding, InstructionsThe8088LacksAreWarnedOf)
{
    // Both rounds expect the same warnings, so -b must neither add nor suppress any.
    for (const char* opt : {"", "-b"}) {
        Scratch s;
        std::vector<std::string> opts;
        // Without this test the first round would pass an empty argument to the assembler.
        if (*opt)
            opts.push_back(opt);
        Listed l = assemble(s, ".SECT .TEXT\nSHL AX,1\nSHL AX,3\nROLB (BX),2\nIMUL BX,5\nIMUL BX,300\n"
                               "SHR AX,CL\nPUSH 5\n", opts);
        EXPECT_EQ(l.r.status, 0) << opt;
        std::string want;
        // The four messages are joined into one string, so they must appear in this order with
        // nothing between them.
        for (int line : {3, 4, 5, 6})
            want += "\"t.$\", line " + std::to_string(line) + ": not an 8088 instruction (warning)\n";
        EXPECT_NE(l.r.err.find(want), std::string::npos) << opt << "\n" << l.r.err;
        // The search goes on just behind the expected block, so a repetition of the warnings, for
        // instance by another pass, is found.
        EXPECT_EQ(l.r.err.find("8088", l.r.err.find(want) + want.size()), std::string::npos) << opt;
        EXPECT_EQ(l.bytes[1], "D1E0") << opt;
    }
}

// A jump or call to any 32-bit value: the distance is taken modulo 2^16,
// with no overflow on the way.
TEST(Encoding, JumpsToTheEndsOfTheValueRange)
{
    Scratch s;
    // The NOP takes address 0, so the jumps end at 4, 7 and 10. The low 16 bits of -2147483648 are
    // 0, giving 0 - 4 = FFFC and 0 - 7 = FFF9; those of 2147483647 are FFFF, giving FFFF - 10 =
    // FFF5.
    Listed l = assemble(s, ".SECT .TEXT\nNOP\nJMP -2147483648\nCALL -2147483648\nJMP 2147483647\n");
    EXPECT_EQ(l.r.status, 0) << l.r.err;
    EXPECT_EQ(l.bytes[2], "E9FCFF");
    EXPECT_EQ(l.bytes[3], "E8F9FF");
    EXPECT_EQ(l.bytes[4], "E9F5FF");
}

// LOOP has only a byte displacement and, unlike JE, is not rewritten into a longer sequence. A
// target out of reach is therefore only warned of, and the run still ends with status 0.
TEST(Encoding, LoopOutOfReachWarnsInPassTwo)
{
    Scratch s;
    Listed l = assemble(s, ".SECT .TEXT\nL: .SPACE 200\nLOOP L\n");
    EXPECT_EQ(l.r.status, 0);
    EXPECT_NE(l.r.err.find("\"t.$\", line 3: too big (warning)\n"), std::string::npos) << l.r.err;
    // LOOP ends at 202 and L is at 0: -202 is FF36, of which 36 remains.
    EXPECT_EQ(l.bytes[2], "E236");   // the displacement truncated to a byte

    // Just out of reach ahead: 128 to 130 bytes must not pass for a byte.
    for (int n : {127, 128, 130}) {
        // The gap starts where LOOP ends, so the displacement equals n. 127 still fits and must
        // give no warning.
        Scratch t;
        Listed m = assemble(t, ".SECT .TEXT\nLOOP L\n.SPACE " + std::to_string(n) + "\nL: NOP\n");
        EXPECT_EQ(m.r.err.find("too big") != std::string::npos, n > 127) << n << "\n" << m.r.err;
    }
}

// Expression values through the data directives.
TEST(Encoding, ExpressionOperators)
{
    // Square brackets group, since parentheses mark memory operands. Division truncates toward
    // zero (-7/2 is -3), and a shift count is taken modulo 32 (1<<33 is 2).
    const struct {
        const char* expr;
        int32_t value;
    } cases[] = {
        {"10-2-3", 5}, {"2+3*4", 14}, {"-2*3", -6}, {"[2+3]*4", 20}, {"1<2==1", 1},
        {"'A'", 65}, {"\"A\"", 65}, {"7%3", 1}, {"-7/2", -3}, {"-7%2", -1}, {"7/0", 0},
        {"1<<4", 16}, {"1<<33", 2}, {"-16>>2", -4}, {"5&3", 1}, {"5|3", 7}, {"5^3", 6}, {"~0", -1},
        {"3&&0", 0}, {"3||0", 1}, {"2<>2", 0}, {"-1<0", 1}, {"2>=3", 0}, {"2<=2", 1},
        {"0x1F", 31}, {"017", 15}, {"0b101", 5}, {"0x7fffffff+1", INT32_MIN},
        {"[0-0x7fffffff-1]/-1", INT32_MIN}, {"+3", 3}, {"E-S", 4}, {". - S", 128},
    };
    Scratch s;
    // S labels four bytes and E the place behind them, hence E-S is 4. The last case, ". - S", is
    // 128: these four bytes plus 31 earlier cases of four. A case added before it changes that
    // value.
    std::string src = ".SECT .TEXT\nS: .LONG 0\nE:\n";
    for (const auto& c : cases)
        src += std::string(".LONG ") + c.expr + "\n";
    Listed l = assemble(s, src);
    for (size_t i = 0; i < std::size(cases); i++) {
        // Unsigned, so the shifts below are well defined for negative values too. The bytes go low
        // first: -3 is listed as FDFFFFFF.
        uint32_t v = uint32_t(cases[i].value);
        std::vector<uint8_t> b{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        // Three lines come before the first case: .SECT, S and E.
        EXPECT_EQ(l.bytes[i + 3], hex(b)) << cases[i].expr;
    }
    // 7/0 is the one error, reported in pass 2 only.
    EXPECT_EQ(l.r.status, 1);
    EXPECT_EQ(l.r.err, progress("t") + "\"t.$\", line 14: divide by zero\n");
    // A run with an error must leave no object file behind.
    EXPECT_FALSE(fs::exists(s / "t.88"));
}

}  // namespace
