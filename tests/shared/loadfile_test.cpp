// The load-file records: byte-exact layout, round trips, the readers.
#include <gtest/gtest.h>

#include <cstdio>

#include "loadfile.h"

namespace {

// A stream over the given bytes.
FILE *stream(const std::vector<uint8_t> &b)
{
    FILE *f = tmpfile();
    // Writing leaves the position at the end, so without the rewind a reader would find no bytes.
    fwrite(b.data(), 1, b.size(), f);
    rewind(f);
    return f;
}

TEST(Records, RoundTrip)
{
    uint8_t b[20];
    // Values with the top bit set, such as 0x89ABCDEF, and unequal bytes make a swapped, lost or
    // sign-extended byte show in the comparison.
    Outhead h{MAGIC, 1, 4, 3, 0x1234, 0xFFFF, 0x89ABCDEF, 77};
    putrecord(b, h);
    Outhead h2 = getheadrecord(b);
    EXPECT_EQ(0, memcmp(&h, &h2, sizeof h));
    Outsect s{1, 0x10000, 60, 0xFFFFFFFF, 16};
    putrecord(b, s);
    Outsect s2 = getsectrecord(b);
    EXPECT_EQ(0, memcmp(&s, &s2, sizeof s));
    Outrelo r{10, 3, 0xBEEF, 0x12345678};
    putrecord(b, r);
    Outrelo r2 = getrelorecord(b);
    EXPECT_EQ(0, memcmp(&r, &r2, sizeof r));
    Outname n{0xA0B0C0D0, 0x0182, 7, 0xFFFF0001};
    putrecord(b, n);
    Outname n2 = getnamerecord(b);
    EXPECT_EQ(0, memcmp(&n, &n2, sizeof n));
}

TEST(Records, LittleEndianBytes)
{
    uint8_t b[12];
    // Each byte must equal its offset plus one: 0x04030201 comes out as 1, 2, 3, 4 and the 16-bit
    // 0x0605 as 5, 6.
    putrecord(b, Outname{0x04030201, 0x0605, 0x0807, 0x0C0B0A09});
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(i + 1, b[i]);
    uint8_t r[8];
    putrecord(r, Outrelo{2, 3, 0x0201, 0x00000005});
    EXPECT_EQ((std::vector<uint8_t>{2, 3, 1, 2, 5, 0, 0, 0}), std::vector<uint8_t>(r, r + 8));
}

// One section, no relocations, two names (one without text): every byte.
TEST(Loadfile, ByteExactSmallFile)
{
    Loadfile lf;
    lf.sections = {{0, 0, 2, {0x90, 0xF4}}};
    // A name's offset counts from the start of the file: header 20, section 20, contents 2 and two
    // names of 12 make 66 for "ab". The name without text gets offset 0 and adds nothing to the
    // string area, so nchar is 3.
    lf.names = {{"ab", true, 0x02, 0, 1}, {"", false, 0x0202, 5, 0}};
    std::vector<uint8_t> want = {
        0x01, 0x02, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 2, 0, 0, 0, 3, 0, 0, 0,       // header
        0, 0, 0, 0, 2, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,            // section
        0x90, 0xF4,                                                             // contents
        66, 0, 0, 0, 0x02, 0, 0, 0, 1, 0, 0, 0,                                 // name "ab"
        0, 0, 0, 0, 0x02, 0x02, 5, 0, 0, 0, 0, 0,                               // .LINE record
        'a', 'b', 0,                                                            // string area
    };
    EXPECT_EQ(want, lf.bytes());
}

// Contents are contiguous in section order; relocations, names and strings
// follow with no gaps, as the header counts say.
TEST(Loadfile, LayoutOfSeveralSections)
{
    Loadfile lf;
    // The size written is the larger of the given size and the contents' length: 8 stays 8 over
    // three bytes, 0 becomes 1, and the empty section keeps 10.
    lf.sections = {{0, 8, 2, {1, 2, 3}}, {0, 0, 2, {4}}, {0, 10, 4, {}}};
    lf.relocs = {{2, 2, 1, 1}};
    lf.names = {{"x", true, 2, 0, 0}, {"y", true, 3, 0, 0}};
    std::vector<uint8_t> b = lf.bytes();
    Outhead h = getheadrecord(b.data());
    EXPECT_EQ(3, h.nsect);
    EXPECT_EQ(1, h.nrelo);
    EXPECT_EQ(2, h.nname);
    EXPECT_EQ(4u, h.nemit);
    EXPECT_EQ(4u, h.nchar);
    // Contents start at 80, after four records of 20 bytes; lengths 3 and 1 lead to 83 and 84. The
    // empty section still gets the offset its bytes would have.
    uint32_t expectfoff[] = {80, 83, 84}, expectflen[] = {3, 1, 0}, expectsize[] = {8, 1, 10};
    for (int k = 0; k < 3; k++) {
        Outsect s = getsectrecord(b.data() + 20 + 20 * k);
        EXPECT_EQ(expectfoff[k], s.foff);
        EXPECT_EQ(expectflen[k], s.flen);
        EXPECT_EQ(expectsize[k], s.size);
    }
    // The relocation takes 8 bytes from 84, so names start at 92 and strings at 116; "x" and its
    // null put "y" at 118.
    Outrelo r = getrelorecord(b.data() + 84);
    EXPECT_EQ(1u, r.addr);
    EXPECT_EQ(92u + 24, getnamerecord(b.data() + 92).soff);
    EXPECT_EQ(92u + 24 + 2, getnamerecord(b.data() + 104).soff);
    EXPECT_EQ(size_t(92 + 24 + 4), b.size());
}

TEST(Readers, ReadLittleEndianAndCount)
{
    FILE *f = stream({0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFF});
    // The readers keep their position and end state in the shared loadin, so it is cleared before
    // each stream.
    loadin = {};
    EXPECT_EQ(0x1234, getsh(f));
    EXPECT_EQ(0x12345678u, getint(f));
    EXPECT_EQ(6, loadin.lfptr);
    EXPECT_FALSE(loadin.ended);
    EXPECT_EQ(0xFF, getbyte(f));
    EXPECT_FALSE(loadin.ended);     // a real 0xFF byte is not the end
    fclose(f);
}

TEST(Readers, MissingBytesReadAsFF)
{
    FILE *f = stream({0x01});
    loadin = {};
    EXPECT_EQ(0xFF01, getsh(f));
    EXPECT_TRUE(loadin.ended);
    EXPECT_EQ(0xFFFFFFFFu, getint(f));
    // Missing bytes are counted too: 2 for getsh and 4 for getint, from a stream of one byte.
    EXPECT_EQ(6, loadin.lfptr);
    fclose(f);
    loadin = {};
    EXPECT_EQ(0xFFFF, getsh(nullptr));  // a load file that could not be opened
    EXPECT_TRUE(loadin.ended);
}

}  // namespace
