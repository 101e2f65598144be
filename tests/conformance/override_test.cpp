// PUSH DS and PUSH SS after a segment-override prefix push the program's own
// register, as the 8086 does, although the prefix substitutes DS and SS for
// the addressing of the instruction.  (The hardware vectors pin the same for
// MOV r/m,DS and MOV r/m,SS.)
#include <gtest/gtest.h>

#include "cpu.h"
#include "hooks.h"
#include "interp.h"

namespace {

struct Case {
    uint8_t prefix, opcode;
    uint16_t stackseg;      // where the push goes: the substituted SS
    uint16_t pushed;
};

constexpr uint16_t DS = 0x1000, SS = 0x2000, ES = 0x3000, SP0 = 0x0100;

}  // namespace

TEST(OverridePush, PushesTheProgramsRegister)
{
    const Case cases[] = {
        {0x36, 0x1E, SS, DS},   // SS override, PUSH DS
        {0x26, 0x1E, ES, DS},   // ES override, PUSH DS: the stack goes to ES
        {0x26, 0x16, ES, SS},   // ES override, PUSH SS
        {0x3E, 0x16, DS, SS},   // DS override, PUSH SS
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.prefix) << " " << int(c.opcode));
        cpureset();
        resethooks();
        cpu.codelength = 0x100;
        cpu.ds = DS;
        cpu.ss = SS;
        cpu.es = ES;
        setreg(SP, SP0);
        cpu.m[0] = c.prefix;
        cpu.m[1] = c.opcode;
        step();
        step();
        EXPECT_EQ(word(at(c.stackseg, SP0 - 2)), c.pushed);
        EXPECT_EQ(reg(SP), SP0 - 2);
        EXPECT_EQ(cpu.ds, DS);
        EXPECT_EQ(cpu.ss, SS);
        EXPECT_EQ(ip(), 2);
    }
}
