// One table per instruction family: code, state before, state after one
// instruction.  The machine starts with CS:IP 0000:0000, DS = ES = 0100,
// SS = 0200, SP = 7FF8 and the flags not yet evaluated.
#include "machine.h"

// Most of the testing here is driven by tables: each row gives a starting state, the bytes of one
// instruction and the state expected after it, and a single test body runs them all. The two tests
// at the end use the Machine fixture directly and do their own looping. One compares repeated
// string instructions with a plain C++ model over random memory, the other runs conditional jumps
// with and without their condition. Both call SetUp again inside their loops, because googletest
// runs it only once per test, not once per round.
class Family : public Machine, public ::testing::WithParamInterface<Case> {};

// The state is set first because a row may move IP, and the instruction has to stand where IP
// points when run1 starts. The row "CALL near below offset 0 wraps" depends on this: with IP=0005
// the three-byte call ends at 0008, which is the return address pushed, and 0008 + FFF0 wraps to
// the target FFF8.
TEST_P(Family, Executes)
{
    const Case &c = GetParam();
    given(c.before);
    code(c.code);
    run1();
    // The differences come back as text, so comparing with an empty string makes a failure print
    // them. A row names only what it wants checked: "BP plus SI uses SS" expects AX=5678 and
    // leaves out IP, although IP has moved as well.
    EXPECT_EQ(mismatches(c.after), "") << c.name << ": " << c.code;
    // front() is evaluated only when the expectation fails, since googletest skips the streamed
    // operands on success. It is therefore never called on an empty list.
    EXPECT_TRUE(rec.messages.empty()) << rec.messages.front();
}

// Turns a row's name into a test name. Googletest accepts only letters, digits and underscores
// there, so "MOV r/m16,ES" becomes "MOV_r_m16_ES". The results must be unique within one table:
// two names that differ only in punctuation would become the same and be rejected.
static std::string casename(const ::testing::TestParamInfo<Case> &info)
{
    std::string n;
    // The cast in the loop matters because isalnum is undefined for negative values, and a plain
    // char above 7F can be negative.
    for (const char *p = info.param.name; *p; p++)
        n += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}

// Operand addressing: which location the r/m operand names.
INSTANTIATE_TEST_SUITE_P(Addressing, Family, ::testing::Values(
    Case{"offset sum wraps", "8B 00", "BX=FFF0 SI=0020 [DS:0010]w=BEEF", "AX=BEEF IP=2"},
    Case{"BP plus disp8 uses SS", "8B 46 04", "BP=0100 [SS:0104]w=1234", "AX=1234 IP=3"},
    Case{"BP plus SI uses SS", "8B 02", "BP=0010 SI=0020 [SS:0030]w=5678", "AX=5678"},
    Case{"direct address uses DS", "8B 06 34 12", "[DS:1234]w=ABCD", "AX=ABCD IP=4"},
    Case{"BX uses DS", "8B 07", "BX=0040 [DS:0040]w=1357", "AX=1357"},
    Case{"disp8 FE subtracts 2", "8B 47 FE", "BX=0010 [DS:000E]w=4321", "AX=4321 IP=3"},
    Case{"disp16 added", "8B 87 00 10", "BX=0001 [DS:1001]w=2468", "AX=2468 IP=4"},
    Case{"BP disp16 uses SS", "8B 86 00 01", "BP=0002 [SS:0102]w=1122", "AX=1122"},
    Case{"byte E0 names AH and AL", "88 E0", "AX=5A00", "AL=5A AH=5A"},
    Case{"word E0 names SP and AX", "89 E0", "SP=7FF8", "AX=7FF8"},
    Case{"ES override replaces SS", "26 8B 46 02", "ES=0300 BP=0000 [0300:0002]w=1111",
         "AX=1111 DS=0100 SS=0200 IP=4"},
    Case{"word at offset FFFF ends past the segment", "8B 07", "BX=FFFF [DS:FFFF]=34 [1100:0000]=12",
         "AX=1234"},
    Case{"address beyond 1 MB wraps to the start", "8B 07", "DS=FFFF BX=0020 [0000:0010]w=BEEF",
         "AX=BEEF"},
    Case{"store beyond 1 MB wraps to the start", "89 07", "DS=FFFF BX=0030 AX=CAFE", "[0000:0020]w=CAFE"},
    // FFFF:000F is the last byte of memory: the word's high byte is the
    // first byte, which holds the instruction's own opcode here.
    Case{"word read at the last byte takes its high byte from the first", "8B 07",
         "DS=FFFF BX=000F [FFFF:000F]=EF", "AX=8BEF"},
    Case{"word stored at the last byte puts its high byte first", "89 07", "DS=FFFF BX=000F AX=CAFE",
         "[0000:0000]=CA [FFFF:000F]=FE [0000:0001]=07"}),
    casename);

// Moves, stack, exchanges, address loads, flag transfers, ports.
INSTANTIATE_TEST_SUITE_P(Move, Family, ::testing::Values(
    Case{"MOV r/m16,r16 to memory", "89 1E 10 00", "BX=BEEF", "[DS:0010]w=BEEF IP=4"},
    Case{"MOV r8,r/m8", "8A 26 10 00", "[DS:0010]=77", "AH=77 AL=0"},
    Case{"MOV r/m16,ES", "8C C0", "ES=0300", "AX=0300"},
    Case{"MOV r/m16,DS to memory", "8C 1E 10 00", "", "[DS:0010]w=0100"},
    Case{"MOV ES,r/m16", "8E C0", "AX=1234", "ES=1234"},
    Case{"MOV SS,r/m16", "8E D0", "AX=0300", "SS=0300"},
    Case{"MOV CS,AX keeps the fetch position", "8E C8", "AX=0010", "CS=0010 IP=FF02"},
    Case{"MOV AL,[addr]", "A0 10 00", "[DS:0010]=77", "AL=77 IP=3"},
    Case{"MOV AX,[addr]", "A1 10 00", "[DS:0010]w=7788", "AX=7788"},
    Case{"MOV [addr],AL", "A2 10 00", "AL=66", "[DS:0010]=66"},
    Case{"MOV [addr],AX with ES override", "26 A3 10 00", "ES=0300 AX=BEEF", "[0300:0010]w=BEEF DS=0100"},
    Case{"MOV r8,imm8 to DH", "B6 42", "", "DX=4200 IP=2"},
    Case{"MOV r16,imm16 to DI", "BF 34 12", "", "DI=1234 IP=3"},
    Case{"MOV r/m8,imm8 ignores the reg field", "C6 C8 55", "", "AL=55 IP=3"},
    Case{"MOV r/m16,imm16", "C7 06 10 00 34 12", "", "[DS:0010]w=1234 IP=6"},
    Case{"PUSH SP pushes the old SP", "54", "SP=1000", "[SS:0FFE]w=1000 SP=0FFE"},
    Case{"POP SP takes the popped word", "5C", "SP=1000 [SS:1000]w=2000", "SP=2000"},
    Case{"push with SP 0 wraps", "50", "SP=0000 AX=1234", "[SS:FFFE]w=1234 SP=FFFE"},
    Case{"PUSH ES, then the word is on the stack", "06", "ES=0300", "[SS:7FF6]w=0300 SP=7FF6"},
    Case{"POP DS", "1F", "[SS:7FF8]w=0400", "DS=0400 SP=7FFA"},
    Case{"POP SS reads with the old SS", "17", "[SS:7FF8]w=0500", "SS=0500 SP=7FFA"},
    Case{"PUSH imm16", "68 34 12", "", "[SS:7FF6]w=1234 IP=3"},
    Case{"PUSH imm8 sign-extended", "6A FE", "", "[SS:7FF6]w=FFFE IP=2"},
    Case{"POP r/m16 to memory", "8F 06 10 00", "[SS:7FF8]w=ABCD", "[DS:0010]w=ABCD SP=7FFA"},
    Case{"PUSH r/m16", "FF 36 10 00", "[DS:0010]w=4455", "[SS:7FF6]w=4455"},
    Case{"PUSHF", "9C", "OF=1 DF=1 IF=1 SF=1 ZF=1 CF=1", "[SS:7FF6]w=0EC1"},
    Case{"POPF ignores the other bits", "9D", "[SS:7FF8]w=F33E", "OF=0 DF=0 IF=1 SF=0 ZF=0 CF=0"},
    Case{"POPF sets the six flags", "9D", "[SS:7FF8]w=0EC1", "OF=1 DF=1 IF=1 SF=1 ZF=1 CF=1"},
    Case{"XCHG r/m8,r8", "86 D8", "AL=12 BL=34", "AL=34 BL=12"},
    Case{"XCHG AL,AL", "86 C0", "AL=12", "AL=12"},
    Case{"XCHG r/m16,r16 with memory", "87 1E 10 00", "BX=1111 [DS:0010]w=2222", "BX=2222 [DS:0010]w=1111"},
    Case{"XCHG AX,CX", "91", "AX=1111 CX=2222", "AX=2222 CX=1111"},
    Case{"XCHG AX,AX", "90", "AX=1234", "AX=1234 IP=1"},
    Case{"LEA", "8D 40 05", "BX=0010 SI=0020", "AX=0035"},
    Case{"LEA with a register operand loads its index", "8D C3", "", "AX=0001"},
    Case{"LES", "C4 1E 20 00", "[DS:0020]w=1234 [DS:0022]w=5678", "BX=1234 ES=5678"},
    Case{"LDS", "C5 36 20 00", "[DS:0020]w=1234 [DS:0022]w=5678", "SI=1234 DS=5678"},
    Case{"LDS with a register operand takes the next register", "C5 C7", "DI=1111 BP=2222",
         "AX=1111 DS=2222"},
    Case{"LES from SP wraps round to AX", "C4 C4", "SP=7FF8 AX=1234", "AX=7FF8 ES=1234"},
    Case{"XLAT", "D7", "BX=0010 AL=05 [DS:0015]=99", "AL=99"},
    Case{"XLAT wraps the offset", "D7", "BX=FFFF AL=02 [DS:0001]=98", "AL=98"},
    Case{"CBW negative", "98", "AX=0080", "AX=FF80"},
    Case{"CBW positive", "98", "AX=FF7F", "AX=007F"},
    Case{"CWD negative", "99", "AX=8000", "DX=FFFF"},
    Case{"CWD positive", "99", "AX=7FFF DX=1234", "DX=0000"},
    Case{"LAHF", "9F", "SF=1 ZF=0 CF=1 OF=1", "AH=81"},
    Case{"SAHF keeps OF", "9E", "AH=C1 OF=1", "SF=1 ZF=1 CF=1 OF=1"},
    Case{"CMC", "F5", "CF=1", "CF=0"},
    Case{"CLC", "F8", "CF=1", "CF=0"},
    Case{"STC", "F9", "CF=0", "CF=1"},
    Case{"CLI STI", "FB", "IF=0", "IF=1"},
    Case{"STD", "FD", "", "DF=1"},
    Case{"IN AL,imm8 leaves AL", "E4 60", "AL=12", "AL=12 IP=2"},
    Case{"IN AX,DX leaves AX", "ED", "AX=1234", "AX=1234 IP=1"},
    Case{"OUT imm8,AX consumes its port byte", "E7 60", "AX=1234", "IP=2"}),
    casename);

// Arithmetic and logic with their flags.
INSTANTIATE_TEST_SUITE_P(Arith, Family, ::testing::Values(
    Case{"ADD AX,1 carries out", "05 01 00", "AX=FFFF", "AX=0000 CF=1 ZF=1 SF=0 OF=0"},
    Case{"ADD AX,1 overflows", "05 01 00", "AX=7FFF", "AX=8000 CF=0 ZF=0 SF=1 OF=1"},
    Case{"SUB AL,1 borrows", "2C 01", "AL=00", "AL=FF CF=1 SF=1 OF=0 ZF=0"},
    Case{"CMP AX,1 overflows", "3D 01 00", "AX=8000", "AX=8000 OF=1 CF=0 SF=0"},
    Case{"NEG byte 80", "F6 D8", "AL=80", "AL=80 CF=1 OF=1"},
    Case{"NEG of 0", "F6 D8", "AL=00 CF=1", "AL=00 CF=0 ZF=1"},
    Case{"INC AL keeps CF", "FE C0", "AL=7F CF=1", "AL=80 ZF=0 SF=1 OF=1 CF=1"},
    Case{"DEC CL to 4", "FE C9", "CL=05", "CL=04 ZF=0"},
    Case{"DEC CL to 0", "FE C9", "CL=01", "CL=00 ZF=1"},
    Case{"DEC word overflows at 8000", "48", "AX=8000 CF=1", "AX=7FFF OF=1 CF=1 SF=0"},
    Case{"INC word register", "47", "DI=FFFF CF=0", "DI=0000 ZF=1 CF=0 OF=0"},
    Case{"AND AL,80", "24 80", "AL=FF CF=1 OF=1", "AL=80 SF=1 ZF=0 CF=0 OF=0"},
    Case{"ADC AX,0 with carry overflows", "15 00 00", "AX=7FFF CF=1", "AX=8000 CF=0 OF=1"},
    Case{"ADC AX,BX without carry", "11 D8", "AX=8000 BX=FFFF CF=0", "AX=7FFF CF=1 OF=1"},
    Case{"ADC AX,BX with carry", "11 D8", "AX=8000 BX=FFFF CF=1", "AX=8000 CF=1 OF=1"},
    Case{"SBB AX,0 with borrow overflows", "1D 00 00", "AX=8000 CF=1", "AX=7FFF CF=0 OF=1"},
    Case{"SBB AX,0 with borrow wraps", "1D 00 00", "AX=0000 CF=1", "AX=FFFF CF=1 OF=0 SF=1"},
    Case{"SBB byte borrow into equality", "18 D8", "AL=05 BL=04 CF=1", "AL=00 ZF=1 CF=0"},
    Case{"ADC AL,0 with carry", "14 00", "AL=05 CF=1", "AL=06 CF=0"},
    Case{"ADC AL,0 with carry out", "14 00", "AL=FF CF=1", "AL=00 CF=1 ZF=1"},
    Case{"ADD r/m8,r8 register form", "00 D8", "AL=01 BL=02", "AL=03 BL=02"},
    Case{"ADD r8,r/m8 from memory", "02 06 10 00", "AL=01 [DS:0010]=02", "AL=03 [DS:0010]=02"},
    Case{"SUB r16,r/m16 takes the register as minuend", "2B C3", "AX=0005 BX=0007",
         "AX=FFFE CF=1 SF=1"},
    Case{"SUB r/m16,r16 takes r/m as minuend", "29 D8", "AX=0005 BX=0007", "AX=FFFE CF=1"},
    Case{"OR memory word", "09 1E 10 00", "BX=00F0 [DS:0010]w=0F00", "[DS:0010]w=0FF0 ZF=0"},
    Case{"XOR AX,AX", "31 C0", "AX=1234 CF=1", "AX=0000 ZF=1 CF=0"},
    Case{"83 /0 with FF subtracts 1", "83 C0 FF", "AX=0005", "AX=0004 IP=3 CF=1"},
    Case{"83 /1 with 80 ORs FF80", "83 C8 80", "AX=0001", "AX=FF81 IP=3"},
    Case{"80 /7 compares one byte", "80 F8 05", "AL=05", "AL=05 ZF=1 IP=3"},
    Case{"82 /7 compares one byte", "82 F8 05", "AL=06", "AL=06 ZF=0 IP=3"},
    Case{"82 /5 subtracts", "82 E8 01", "AL=00", "AL=FF CF=1 IP=3"},
    Case{"81 /4 ANDs a word in memory", "81 26 10 00 0F 0F", "[DS:0010]w=FFFF", "[DS:0010]w=0F0F IP=6"},
    Case{"80 /2 adds with carry", "80 D0 01", "AL=01 CF=1", "AL=03"},
    Case{"CMP AL,BL", "38 D8", "AL=10 BL=20", "AL=10 CF=1 SF=1 OF=0 ZF=0"},
    Case{"SUB AL,BL", "28 D8", "AL=10 BL=20", "AL=F0 CF=1 SF=1 OF=0 ZF=0"},
    Case{"TEST AX,AX", "85 C0", "AX=8000 CF=1 OF=1", "AX=8000 SF=1 ZF=0 CF=0 OF=0"},
    Case{"TEST AL,imm8", "A8 01", "AL=FE", "AL=FE ZF=1"},
    Case{"TEST AX,imm16", "A9 00 80", "AX=8000", "SF=1 ZF=0 IP=3"},
    Case{"TEST r/m8,imm8", "F6 06 10 00 80", "[DS:0010]=80", "SF=1 ZF=0 IP=5"},
    Case{"TEST r/m16,imm16", "F7 C3 00 01", "BX=0100", "ZF=0 IP=4"},
    Case{"INC memory byte FF", "FE 06 10 00", "[DS:0010]=FF CF=1", "[DS:0010]=00 ZF=1 CF=1"},
    Case{"DEC memory word", "FF 0E 10 00", "[DS:0010]w=0001", "[DS:0010]w=0000 ZF=1"},
    Case{"NEG AX 8000", "F7 D8", "AX=8000", "AX=8000 CF=1 OF=1"},
    Case{"NOT keeps the flags", "F7 D0", "AX=00FF CF=1 ZF=1", "AX=FF00 CF=1 ZF=1"}),
    casename);

// Shifts, rotates, multiply and divide.
INSTANTIATE_TEST_SUITE_P(Shift, Family, ::testing::Values(
    Case{"SHL AL,1 keeps ZF and SF", "D0 E0", "AL=81 ZF=1 SF=0", "AL=02 CF=1 OF=1 ZF=1 SF=0"},
    Case{"SAR AX,1", "D1 F8", "AX=8001", "AX=C000 CF=1 OF=0"},
    Case{"RCL AL,1", "D0 D0", "AL=80 CF=1", "AL=01 CF=1 OF=1"},
    Case{"RCR AL,1", "D0 D8", "AL=01 CF=0 ZF=0", "AL=00 CF=1 OF=0 ZF=0"},
    Case{"ROL AL,1", "D0 C0", "AL=C0", "AL=81 CF=1 OF=0"},
    Case{"ROR AL,1", "D0 C8", "AL=01", "AL=80 CF=1 OF=1"},
    Case{"SHR AL,1", "D0 E8", "AL=81", "AL=40 CF=1 OF=1"},
    Case{"SHL memory word by 1", "D1 26 10 00", "[DS:0010]w=4001", "[DS:0010]w=8002 CF=0 OF=1"},
    Case{"ROL AX,CL by 16", "D3 C0", "CL=10 AX=1235 CF=0", "AX=1235 CF=1"},
    Case{"SHL AX,CL by 0", "D3 E0", "CL=00 AX=1234 CF=1 OF=1", "AX=1234 CF=1 OF=1"},
    Case{"SAR AX,CL by 0 clears OF", "D3 F8", "CL=00 AX=1234 OF=1", "AX=1234 OF=0"},
    Case{"SHR AX,CL by 3", "D3 E8", "CL=03 AX=00F8 CF=1", "AX=001F CF=0"},
    Case{"SHR AX,CL by 4", "D3 E8", "CL=04 AX=00F8", "AX=000F CF=1"},
    Case{"SHL by CL leaves OF", "D2 E0", "CL=01 AL=40 OF=0", "AL=80 OF=0 CF=0"},
    Case{"SHL by 255 empties the byte", "D2 E0", "CL=FF AL=FF", "AL=00 CF=0"},
    Case{"SAR by CL keeps the sign", "D3 F8", "CL=20 AX=8000", "AX=FFFF CF=1 OF=0"},
    Case{"RCR AL,CL by 9 turns round", "D2 D8", "CL=09 AL=A5 CF=0", "AL=A5 CF=0"},
    Case{"RCL AX,CL by 17 turns round", "D3 D0", "CL=11 AX=8001 CF=1", "AX=8001 CF=1"},
    Case{"MUL byte wide", "F6 E3", "AL=10 BL=10", "AX=0100 CF=1 OF=1"},
    Case{"MUL byte narrow keeps ZF", "F6 E3", "AL=03 BL=04 ZF=1", "AX=000C CF=0 OF=0 ZF=1"},
    Case{"IMUL byte -1 times 2", "F6 EB", "AL=FF BL=02", "AX=FFFE CF=0 OF=0"},
    Case{"IMUL byte wide", "F6 EB", "AL=40 BL=02", "AX=0080 CF=1 OF=1"},
    Case{"IMUL word 200 times 200", "F7 EB", "AX=00C8 BX=00C8", "DX=0000 AX=9C40 CF=1 OF=1"},
    Case{"MUL word FFFF squared", "F7 E3", "AX=FFFF BX=FFFF", "DX=FFFE AX=0001 CF=1 OF=1"},
    Case{"IMUL word negative narrow", "F7 EB", "AX=FFFF BX=0002", "DX=FFFF AX=FFFE CF=0 OF=0"},
    Case{"IDIV byte -7 by 2", "F6 FB", "AX=FFF9 BL=02", "AL=FD AH=FF"},
    Case{"IDIV byte accepts -128", "F6 FB", "AX=FF00 BL=02", "AL=80 AH=00"},
    Case{"DIV byte", "F6 F3", "AX=0107 BL=10", "AL=10 AH=07"},
    Case{"DIV word", "F7 F3", "DX=0001 AX=0001 BX=0002", "AX=8000 DX=0001"},
    Case{"IDIV word", "F7 FB", "DX=FFFF AX=FFF9 BX=0002", "AX=FFFD DX=FFFF"},
    Case{"IDIV word from memory", "F7 3E 10 00", "DX=0000 AX=0064 [DS:0010]w=FFF6", "AX=FFF6 DX=0000"}),
    casename);

// Jumps, loops, calls and returns.
INSTANTIATE_TEST_SUITE_P(Control, Family, ::testing::Values(
    Case{"JMP short to itself", "EB FE", "", "IP=0000"},
    Case{"JMP short by 0", "EB 00", "", "IP=0002"},
    Case{"JMP near backwards wraps in the segment", "E9 F0 FF", "", "IP=FFF3"},
    Case{"JMP far", "EA 10 00 20 00", "", "CS=0020 IP=0010"},
    Case{"JMP near indirect", "FF E3", "BX=0100", "IP=0100"},
    Case{"JMP near indirect from memory", "FF 26 10 00", "[DS:0010]w=0200", "IP=0200"},
    Case{"CALL near below offset 0 wraps", "E8 F0 FF", "IP=0005", "IP=FFF8 [SS:7FF6]w=0008 SP=7FF6"},
    Case{"CALL far", "9A 10 00 20 00", "", "CS=0020 IP=0010 [SS:7FF6]w=0000 [SS:7FF4]w=0005 SP=7FF4"},
    Case{"CALL near indirect", "FF D3", "BX=0100", "IP=0100 [SS:7FF6]w=0002"},
    Case{"CALL far indirect", "FF 1E 10 00", "[DS:0010]w=0100 [DS:0012]w=0030",
         "CS=0030 IP=0100 [SS:7FF6]w=0000 [SS:7FF4]w=0004"},
    Case{"RET", "C3", "[SS:7FF8]w=0123", "IP=0123 SP=7FFA"},
    Case{"RET 4", "C2 04 00", "SP=7FF0 [SS:7FF0]w=0100", "IP=0100 SP=7FF6"},
    Case{"RETF", "CB", "[SS:7FF8]w=0010 [SS:7FFA]w=0020", "CS=0020 IP=0010 SP=7FFC"},
    Case{"RETF 2", "CA 02 00", "[SS:7FF8]w=0010 [SS:7FFA]w=0020", "CS=0020 IP=0010 SP=7FFE"},
    Case{"IRET", "CF", "[SS:7FF8]w=0010 [SS:7FFA]w=0020 [SS:7FFC]w=FFFF",
         "CS=0020 IP=0010 SP=7FFE OF=1 DF=1 IF=1 SF=1 ZF=1 CF=1"},
    Case{"JCXZ with CX 0", "E3 05", "CX=0000", "IP=0007 CX=0000"},
    Case{"JCXZ with CX 1", "E3 05", "CX=0001", "IP=0002 CX=0001"},
    Case{"LOOP with CX 1 falls through", "E2 05", "CX=0001", "IP=0002 CX=0000"},
    Case{"LOOP with CX 0 wraps and jumps", "E2 05", "CX=0000", "IP=0007 CX=FFFF"},
    Case{"LOOPE with ZF 0 falls through", "E1 05", "CX=0005 ZF=0", "IP=0002 CX=0004"},
    Case{"LOOPE with ZF 1 jumps", "E1 05", "CX=0005 ZF=1", "IP=0007 CX=0004"},
    Case{"LOOPNE with ZF 0 jumps", "E0 05", "CX=0005 ZF=0", "IP=0007 CX=0004"},
    Case{"LOOPNE with CX reaching 0", "E0 05", "CX=0001 ZF=0", "IP=0002 CX=0000"},
    Case{"INTO with OF 0", "CE", "OF=0", "IP=0001"},
    Case{"JZ before any flag is set", "74 05", "", "IP=0007"},
    Case{"JC before any flag is set", "72 05", "", "IP=0002"}),
    casename);

// String instructions, once and repeated.
INSTANTIATE_TEST_SUITE_P(Strings, Family, ::testing::Values(
    Case{"REP STOSB", "F3 AA", "CX=0003 DI=0010 AL=AA",
         "[ES:000F]=00 [ES:0010]=AA [ES:0011]=AA [ES:0012]=AA [ES:0013]=00 DI=0013 CX=0000"},
    Case{"REP MOVSW backwards", "F3 A5", "CX=0002 DF=1 SI=0010 DI=0020 [DS:0010]w=1111 [DS:000E]w=2222",
         "SI=000C DI=001C [ES:0020]w=1111 [ES:001E]w=2222"},
    Case{"REPE CMPSB stops at the difference", "F3 A6",
         "CX=0005 SI=0010 DI=0020 [DS:0010]=61 [DS:0011]=62 [DS:0012]=63 [ES:0020]=61 [ES:0021]=62 [ES:0022]=64",
         "ZF=0 CX=0002 SI=0013 DI=0023 CF=1"},
    Case{"REPNE SCASB finds 0", "F2 AE", "CX=000A AL=00 DI=0020 [ES:0020]=61 [ES:0021]=62 [ES:0022]=00",
         "ZF=1 CX=0007 DI=0023"},
    Case{"REPE SCASW with CX 0 does nothing", "F3 AF", "CX=0000 DI=0020 ZF=0 CF=1",
         "CX=0000 DI=0020 ZF=0 CF=1 IP=0002"},
    Case{"REPNE MOVSB copies CX bytes", "F2 A4", "CX=0002 SI=0010 DI=0020 [DS:0010]w=4241",
         "[ES:0020]w=4241 CX=0000 SI=0012 DI=0022"},
    Case{"overlapping MOVSB propagates the first byte", "F3 A4",
         "CX=0004 SI=0010 DI=0011 [DS:0010]=55 [DS:0011]=01 [DS:0012]=02",
         "[DS:0011]=55 [DS:0012]=55 [DS:0013]=55 [DS:0014]=55"},
    Case{"LODSB backwards from SI 0", "AC", "DF=1 SI=0000 [DS:0000]=7E", "AL=7E SI=FFFF"},
    Case{"LODSW", "AD", "SI=0010 [DS:0010]w=1234", "AX=1234 SI=0012"},
    Case{"STOSW at DI FFFF crosses the segment end", "AB", "DI=FFFF AX=1234",
         "[ES:FFFF]=34 [1100:0000]=12 DI=0001"},
    Case{"MOVSB", "A4", "SI=0010 DI=0020 [DS:0010]=99", "[ES:0020]=99 SI=0011 DI=0021"},
    Case{"CMPSW sets the flags of source minus destination", "A7",
         "SI=0010 DI=0020 [DS:0010]w=0001 [ES:0020]w=0002", "CF=1 SF=1 ZF=0 SI=0012 DI=0022"},
    Case{"SCASB equal", "AE", "AL=33 DI=0020 [ES:0020]=33", "ZF=1 DI=0021"},
    Case{"ES override moves from ES:SI", "26 F3 A4", "ES=0300 CX=0001 SI=0010 DI=0020 [0300:0010]=5A",
         "[0300:0020]=5A DS=0100"},
    Case{"override never changes the destination", "2E AA", "AL=11 DI=0005", "[ES:0005]=11"}),
    casename);

// Repeated string instructions against a model that takes one element
// after the other: stretches that wrap at the end of a segment or reach
// beyond 1 MB, moves whose source and destination overlap or not, equal
// runs that end in a difference, both directions.
TEST_F(Machine, RepeatedStringsMatchOneElementAfterAnother)
{
    // The seed is fixed, so every run goes through the same 600 rounds and the round number in a
    // failure message is enough to find the case again. Adding or removing a call to next()
    // changes all the values drawn after it.
    Random next{0x2545F4914F6CDD1Du};
    // Two times out of three this gives one of the listed edge values, otherwise an arbitrary
    // 16-bit number.
    auto pick = [&next](std::initializer_list<uint16_t> some) {
        return next() % 3 ? *(some.begin() + next() % some.size()) : uint16_t(next());
    };
    // Allocated once and overwritten completely in each round.
    std::vector<uint8_t> model(MEMSIZE);
    for (int round = 0; round < 600; round++) {
        SetUp();
        // Covers A4 to AF. A8 and A9 lie in that range but are TEST with an immediate operand, not
        // string instructions, so they are replaced by A4, which makes MOVSB three times as likely
        // as any other opcode.
        uint8_t opcode = uint8_t(0xA4 + next() % 12);
        if (opcode == 0xA8 || opcode == 0xA9)
            opcode = 0xA4;
        // The two prefixes differ only for the comparing opcodes, where they choose the result
        // that ends the loop. Moves, stores and loads must repeat CX times under either one.
        uint8_t prefix = next() % 2 ? 0xF3 : 0xF2;
        bool backwards = next() % 2;
        // Mostly short counts, including 0, where nothing may happen. A third of the rounds go up
        // to 2FFF elements, which is 5FFE bytes for words, so that long stretches run into the
        // segment end or the end of memory.
        uint16_t cx = next() % 3 == 0 ? uint16_t(next() % 0x3000) : uint16_t(next() % 40);
        // The high segments reach past 1 MB: FFFF:0010 is FFFF0 + 10 = 100000, which wraps to
        // physical 0. F000:FFFF is exactly the last byte.
        uint16_t ds = pick({0x0000, 0x0100, 0x1000, 0xF000, 0xFFF0, 0xFFFF});
        // At least half the rounds use one segment for both strings, without which source and
        // destination would seldom overlap.
        uint16_t es = next() % 2 ? ds : pick({0x0000, 0x0100, 0x1000, 0xF000, 0xFFF0, 0xFFFF});
        // Values next to both ends of the segment, so that SI wraps soon: going forwards FFFE
        // leads to 0000 after one word, going backwards 0000 leads to FFFF after one byte.
        uint16_t si = pick({0x0000, 0x0001, 0x0010, 0xFFF0, 0xFFFE, 0xFFFF});
        // Two times out of three DI lies within four bytes of SI on either side, or is equal to
        // it. With equal segments this gives the overlaps where the order of copying shows. The
        // cast wraps the sum, so SI=0000 with -4 gives DI=FFFC.
        uint16_t di = next() % 3 ? uint16_t(si + next() % 9 - 4) : pick({0x0000, 0x0001, 0xFFFE, 0xFFFF});
        uint16_t ax = uint16_t(next());
        // Random bytes at both strings; the destination often a copy of the
        // source with one byte changed, or AL all along, so that
        // comparisons run far.
        auto physical = [](uint16_t seg, uint32_t off) { return (uint32_t(seg) * 16 + off) % MEMSIZE; };
        // The range goes past FFFF because a word at offset FFFF has its high byte at 10000, just
        // after the segment. physical() takes a 32-bit offset for that reason and wraps only at
        // the end of memory: 0100:10000 is 11000, not 01000.
        for (uint32_t k = 0; k < 0x10002; k += 8) {
            // One 64-bit number supplies eight bytes. Where the two segments share memory the
            // later write stays, which does no harm because the model is copied from the finished
            // memory.
            uint64_t v = next(), w = next();
            for (int j = 0; j < 8; j++) {
                cpu.m[physical(ds, k + j)] = uint8_t(v >> 8 * j);
                cpu.m[physical(es, k + j)] = uint8_t(w >> 8 * j);
            }
        }
        // 0 leaves the destination random, so comparisons for equality end almost at once. 1
        // copies the source segment, offset by offset. 2 repeats AX with its low byte at even
        // offsets, so SCASW from an even DI meets equal words.
        unsigned fill = next() % 3;
        for (uint32_t k = 0; k < 0x10002 && fill; k++)
            cpu.m[physical(es, k)] = fill == 1 ? cpu.m[physical(ds, k)] : uint8_t(k & 1 ? ax >> 8 : ax);
        // Flips one bit at most 3FFF bytes from DI in the direction of travel, to put a difference
        // into a run that would otherwise stay equal. The offset wraps like DI itself: from 0000
        // backwards, a distance of 1 is FFFF.
        cpu.m[physical(es, uint16_t(di + (backwards ? -1 : 1) * int(next() % 0x4000)))] ^= 0x20;
        cpu.ds = ds;
        cpu.es = es;
        setreg(SI, si);
        setreg(DI, di);
        setreg(CX, cx);
        setreg(AX, ax);
        cpu.dirf = backwards;
        gocs(0x5000, 0);
        // 5000:0000 is physical 50000. The instruction is written after the data because a random
        // DS or ES may cover this address, and the filling loops would then overwrite it.
        cpu.m[0x50000] = prefix;
        cpu.m[0x50001] = opcode;
        // The copy comes last, when data and instruction bytes are both in place, since the whole
        // of memory is compared at the end.
        std::copy(cpu.m, cpu.m + MEMSIZE, model.begin());

        // The model.
        int width = (opcode & 1) + 1, step = backwards ? -width : width;
        // Says whether SI moves. The test for less than AA means A4 to A7 here, as A8 and A9 were
        // replaced above.
        bool source = opcode < 0xAA || opcode == 0xAC || opcode == 0xAD;
        // Says whether DI moves, which is so for all but LODS. SCAS counts too: it only reads at
        // ES:DI but still steps DI.
        bool destination = opcode != 0xAC && opcode != 0xAD;
        // CMPS and SCAS, the only ones that can stop before CX reaches 0 and that set flags.
        bool compares = opcode == 0xA6 || opcode == 0xA7 || opcode >= 0xAE;
        // max starts as AX and follows what LODS loads into it; the other opcodes must leave it
        // equal to ax.
        uint16_t msi = si, mdi = di, mcx = cx, max = ax;
        // Declared outside the loop because the flags are checked afterwards against the last pair
        // compared.
        uint32_t a = 0, b = 0;
        // Reads low byte first. The high byte comes from the next physical address, not from the
        // next offset wrapped to 16 bits, the same rule as in the Addressing rows: a word at
        // FFFF:000F takes its high byte from physical 0.
        auto get = [&](uint16_t seg, uint16_t off) {
            uint32_t p = physical(seg, off);
            return width == 1 ? model[p] : model[p] | model[(p + 1) % MEMSIZE] << 8;
        };
        // Stores only the low byte when the width is 1, so STOSB can pass the whole of max.
        auto put = [&](uint16_t seg, uint16_t off, uint32_t v) {
            uint32_t p = physical(seg, off);
            model[p] = uint8_t(v);
            if (width == 2)
                model[(p + 1) % MEMSIZE] = uint8_t(v >> 8);
        };
        // CX is tested before each element, so a count of 0 leaves memory, registers and flags
        // alone.
        while (mcx != 0) {
            switch (opcode) {
            // The order shows when the strings overlap by one byte. With bytes 1, 2 at 0010 and
            // DI=0011, the first step writes 1 to 0011 and the second reads that 1 back and writes
            // it to 0012. Fetching the whole word first would put 2 there.
            case 0xA4: case 0xA5:
                // A word a byte at a time.
                for (int k = 0; k < width; k++)
                    model[physical(es, mdi + k)] = model[physical(ds, msi + k)];
                break;
            case 0xA6: case 0xA7: a = get(ds, msi); b = get(es, mdi); break;
            case 0xAA: case 0xAB: put(es, mdi, max); break;
            // LODSB replaces AL and keeps AH. When repeated, each element overwrites the one
            // before, so the last one remains.
            case 0xAC: case 0xAD: max = uint16_t(width == 1 ? (max & 0xFF00) | get(ds, msi) : get(ds, msi)); break;
            // SCAS compares AL or AX with the destination. The accumulator is the left operand,
            // which decides the sign and the borrow checked below.
            default: a = width == 1 ? max & 0xFF : max; b = get(es, mdi); break;
            }
            if (source)
                msi = uint16_t(msi + step);
            if (destination)
                mdi = uint16_t(mdi + step);
            // SI, DI and CX are updated before the test for stopping, so the element that ends the
            // loop is counted. In the row "REPE CMPSB stops at the difference" the third of five
            // differs, leaving CX=0002 and SI=0013.
            mcx--;
            // F2 stops at the first equal pair, F3 at the first unequal one; comparing the two
            // truth values covers both.
            if (compares && (a == b) == (prefix == 0xF2))
                break;
        }

        // One call has to carry out the complete repetition, because the results are compared with
        // the model after its last element.
        run1();
        std::string what = "round " + std::to_string(round);
        // ends the test at once, while the register checks below go on, so that one failing round
        // shows all the registers that differ.
        ASSERT_TRUE(rec.messages.empty()) << what;
        EXPECT_EQ(reg(SI), msi) << what;
        EXPECT_EQ(reg(DI), mdi) << what;
        EXPECT_EQ(reg(CX), mcx) << what;
        EXPECT_EQ(reg(AX), max) << what;
        // All of memory is compared, so a stray write far from both strings is found too.
        // std::equal keeps the output to the round number instead of printing the memory.
        ASSERT_TRUE(std::equal(model.begin(), model.end(), cpu.m)) << what;
        // With a count of 0 no pair was compared, and a and b still hold their initial zeros, so
        // there are no flags to derive from them.
        if (compares && cx != 0) {
            // The difference is cut to the operand width and top is the sign bit at that width. a
            // and b are already that narrow, so a < b below is the unsigned borrow.
            uint32_t top = width == 1 ? 0x80 : 0x8000, d = (a - b) & (width == 1 ? 0xFF : 0xFFFF);
            // In the flag word CF is bit 0, ZF bit 6, SF bit 7 and OF bit 11, the same layout the
            // PUSHF row expects as 0EC1.
            uint16_t f = flagword();
            EXPECT_EQ(f & 1, a < b) << what;
            EXPECT_EQ((f >> 6) & 1, a == b) << what;
            EXPECT_EQ((f >> 7) & 1, (d & top) != 0) << what;
            // A subtraction overflows when the operands have different signs and the result's sign
            // differs from the left operand's. For bytes 80 - 01 = 7F: a ^ b is 81, a ^ d is FF,
            // and both have bit 80 set, so OF must be 1.
            EXPECT_EQ((f >> 11) & 1, ((a ^ b) & (a ^ d) & top) != 0) << what;
        }
    }
}

// Conditional jumps: each condition with a flag setting that takes it and
// one that does not.
struct Jump {
    // An int rather than a byte, so that the failure message prints it as a hex number; a uint8_t
    // would be streamed as a character.
    int opcode;
    // Flag settings in the notation that given() reads for the tables.
    const char *taken, *nottaken;
};

TEST_F(Machine, ConditionalJumps)
{
    // Where a condition combines flags, the two settings are chosen so that looking at one flag
    // alone gives a wrong answer. 7C has SF=1 in both and only OF decides; 76 is taken with CF=0
    // because ZF=1 is enough.
    const Jump jumps[] = {
        {0x70, "OF=1", "OF=0"}, {0x71, "OF=0", "OF=1"}, {0x72, "CF=1", "CF=0"}, {0x73, "CF=0", "CF=1"},
        {0x74, "ZF=1", "ZF=0"}, {0x75, "ZF=0", "ZF=1"}, {0x76, "CF=0 ZF=1", "CF=0 ZF=0"},
        {0x77, "CF=0 ZF=0", "CF=1 ZF=0"}, {0x78, "SF=1", "SF=0"}, {0x79, "SF=0", "SF=1"},
        {0x7C, "SF=1 OF=0", "SF=1 OF=1"}, {0x7D, "SF=0 OF=0", "SF=0 OF=1"},
        {0x7E, "ZF=0 SF=0 OF=1", "ZF=0 SF=1 OF=1"}, {0x7F, "ZF=0 SF=1 OF=1", "ZF=1 SF=0 OF=0"},
    };
    for (const Jump &j : jumps) {
        for (bool take : {true, false}) {
            // Puts IP back to 0, where the instruction is written below; after the previous jump
            // it stands at 12 or 02.
            SetUp();
            given(take ? j.taken : j.nottaken);
            cpu.m[0] = uint8_t(j.opcode);
            // The displacement counts from the end of the two-byte instruction, so a taken jump
            // lands at 02 + 10 = 12 and one not taken goes on at 02.
            cpu.m[1] = 0x10;
            run1();
            EXPECT_EQ(ip(), take ? 0x12 : 0x02) << std::hex << j.opcode << (take ? " taken" : " not taken");
        }
    }
}
