// The line map and the folded source: writing and reading back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sidefiles.h"

namespace {

FILE *stream(const std::string &text)
{
    FILE *f = tmpfile();
    fwrite(text.data(), 1, text.size(), f);
    rewind(f);
    return f;
}

std::string contents(FILE *f)
{
    // Besides going back to the start, this permits the change from writing to reading, which C
    // allows only after a flush or a repositioning.
    rewind(f);
    std::string s;
    for (int c; (c = getc(f)) != EOF;)
        s += char(c);
    return s;
}

TEST(Linemap, WritesFourColumnPairs)
{
    FILE *f = tmpfile();
    putlinepair(f, 5, 16);
    // Four columns are a minimum: five-digit numbers widen the field and are not cut.
    putlinepair(f, 12345, 65535);
    EXPECT_EQ("   5   16\n12345 65535\n", contents(f));
    fclose(f);
}

TEST(Linemap, ReadsPairsWhateverTheBlanks)
{
    FILE *f = stream("   5   16\r\n  6 18\n\n7\t20 8");
    int32_t line = -1, addr = -1;
    std::string got;
    int n;
    // The result is how many numbers were read: the lone 8 at the end gives 1 and leaves addr at
    // 20 from the pair before.
    while ((n = getlinepair(f, line, addr)) > 0)
        got += std::to_string(n) + ":" + std::to_string(line) + "," + std::to_string(addr) + " ";
    EXPECT_EQ("2:5,16 2:6,18 2:7,20 1:8,20 ", got);
    fclose(f);
}

TEST(Linemap, StopsAtTextAndClampsHugeNumbers)
{
    FILE *f = stream("99999999999 -99999999999 x 1");
    int32_t line = 0, addr = 0;
    EXPECT_EQ(2, getlinepair(f, line, addr));
    EXPECT_EQ(INT32_MAX, line);
    EXPECT_EQ(INT32_MIN, addr);
    // The x stops the reading, so the 1 behind it is not returned.
    EXPECT_EQ(0, getlinepair(f, line, addr));
    fclose(f);
}

TEST(Folded, IndexesLineStarts)
{
    int32_t starts[16];
    FILE *f = stream("ab\n\ncde\n");
    Foldedindex x = indexfolded(f, starts, 16);
    EXPECT_EQ(5, x.maxln);              // three line feeds + 2
    EXPECT_FALSE(x.more);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 3, 4, 8}), std::vector<int32_t>(starts, starts + 5));
    EXPECT_EQ('a', getc(f));            // rewound
    fclose(f);
}

TEST(Folded, TellsWhenTheTableIsFull)
{
    int32_t starts[5];
    FILE *f = stream("1\n2\n3\n");      // lines 1-3 need starts[2..4]
    Foldedindex x = indexfolded(f, starts, 5);
    EXPECT_EQ(5, x.maxln);
    EXPECT_FALSE(x.more);
    fclose(f);
    // A fourth line feed would need starts[5], so maxln stays at the table's size and more is set.
    f = stream("1\n2\n3\n4\n");
    x = indexfolded(f, starts, 5);
    EXPECT_EQ(5, x.maxln);
    EXPECT_TRUE(x.more);
    fclose(f);
}

}  // namespace
