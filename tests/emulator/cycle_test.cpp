#include <gtest/gtest.h>

#include "cpu.h"
#include "interp.h"

TEST(Cycle, Smoke)
{
    cpureset();
    cpu.codelength = 100;
    cpu.m[0] = 0xB8; cpu.m[1] = 0x34; cpu.m[2] = 0x12;
    step();
    EXPECT_EQ(reg(AX), 0x1234);
}
