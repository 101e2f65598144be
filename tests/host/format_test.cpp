// Formatting (calls 121, 127) and scanning (call 125) of the program's own
// formats, compared with the host's snprintf and sscanf where they agree.
#include <cstdio>
#include <cstring>

#include "fixture.h"
#include "format.h"
#include "syscal.h"

namespace {

constexpr uint32_t FMT = 0x1000, STACK = 0x2000, STR = 0x3000, TEXT = 0x4000;

class Format : public HostTest {
protected:
    void put(uint32_t at, const char *s) { memcpy(cpu.m + at, s, strlen(s) + 1); }
    void words(std::initializer_list<uint16_t> ws)
    {
        uint32_t p = STACK;
        for (uint16_t w : ws)
            putword(cpu.m + p, w), p += 2;
        sys.syssp = STACK;
    }
    std::string format(const char *fmt, int max = 7)
    {
        put(FMT, fmt);
        uint8_t buf[200000];
        Sink out;
        out.dst = buf;
        out.room = sizeof buf;
        taken = formatcall(FMT, max, "too many", out);
        return std::string(reinterpret_cast<char *>(buf), out.count);
    }
    int taken = 0;
};

// One value word (or two for a long conversion) against the host's snprintf
// with the 32-bit value that conversion receives.
TEST_F(Format, IntegerConversionsMatchTheHost)
{
    const char *formats[] = {"%d", "%5d", "%-5d|", "%05d", "%+d", "% d", "%.3d", "%8.3d", "%-+8.3d|",
                             "%.0d", "%u", "%o", "%#o", "%#.0o", "%x", "%#x", "%X", "%#8X", "%08x",
                             "%-#10x|", "%i", "%+.0i", "%c", "%3c", "%-3c|", "%ld", "%lu", "%lx", "%lo",
                             "%+015ld", "% .7li", "%D", "%U", "%O", "%X", "%0.4d", "%#5.3o",
                             // a flag out of place: the C library prints the conversion as written
                             "%3-d", "%.3-5d", "%3.2-d", "%5 x", "%-05d|", "%0-5d|"};
    uint32_t values[] = {0, 1, 5, 0x41, 0x7FFF, 0x8000, 0xFFFF, 0x12345, 0x80000000, 0xFFFFFFFF, 100000};
    for (const char *f : formats)
        for (uint32_t v : values) {
            bool lng = strchr(f, 'l') || strpbrk(f, "DUOX");
            bool sign = strpbrk(f, "di") && !lng;
            words({uint16_t(v), uint16_t(v >> 16)});
            std::string got = format(f);
            // The value the host receives: 16 bits unless long, sign-extended for d and i.
            uint32_t w = lng ? v : sign ? uint32_t(int32_t(int16_t(v))) : (v & 0xFFFF);
            // The host gets the 32-bit number as an int: "l" and the
            // upper-case letters D, O, U become the plain conversions.
            std::string hostf;
            for (const char *p = f; *p; p++)
                if (*p != 'l')
                    hostf += *p == 'D' ? 'd' : *p == 'U' ? 'u' : *p == 'O' ? 'o' : *p;
            char buf[100];
            int n = snprintf(buf, sizeof buf, hostf.c_str(), w);
            std::string want(buf, size_t(n));
            EXPECT_EQ(want, got) << f << " with " << v;
            EXPECT_EQ(lng ? 2 : 1, taken) << f;
        }
}

TEST_F(Format, StringsWidthsAndStars)
{
    put(STR, "hello");
    struct { const char *fmt; std::initializer_list<uint16_t> words; const char *host; } cases[] = {
        {"<%s>", {STR}, "<%s>"},
        {"<%10s>", {STR}, "<%10s>"},
        {"<%-10s>", {STR}, "<%-10s>"},
        {"<%.3s>", {STR}, "<%.3s>"},
        {"<%*s>", {7, STR}, "<%7s>"},
        {"<%.*s>", {2, STR}, "<%.2s>"},
        {"<%*.*d>", {6, 4, 42}, "<%6.4d>"},
        {"a%%b", {}, "a%%b"},
    };
    for (auto &c : cases) {
        words(c.words);
        char want[100];
        snprintf(want, sizeof want, c.host, "hello");
        if (strchr(c.host, 'd'))
            snprintf(want, sizeof want, c.host, 42);
        EXPECT_EQ(want, format(c.fmt)) << c.fmt;
    }
}

TEST_F(Format, ExamplesOfTheCalls)
{
    words({0xFFFF, 0xFFFF});
    EXPECT_EQ("-1 65535", format("%d %u"));
    words({1, 2});
    EXPECT_EQ("131073", format("%ld"));
    EXPECT_EQ(2, taken);
    words({7});
    EXPECT_EQ("x=7", format("x=%d"));
}

// Conversions without a value are shown as written; "%n" writes nothing.
TEST_F(Format, ConversionsWithoutValues)
{
    words({5, 6});
    EXPECT_EQ("%5.2f 5", format("%5.2f %d"));
    EXPECT_EQ(std::vector<std::string>{"Floats not implemented"}, recorded.messages);
    EXPECT_EQ(1, taken);
    words({5, 6});
    EXPECT_EQ("%hd 5", format("%hd %d"));   // "h" ends the conversion: the d is text
    words({5, 6});
    EXPECT_EQ("ab5", format("a%nb%d"));
    EXPECT_EQ(1, taken);
    words({});
    EXPECT_EQ("x%", format("x%"));
    words({});
    EXPECT_EQ("%y%5q", format("%y%5q"));
}

// Beyond the limit: the message once, later conversions shown as written.
TEST_F(Format, MoreValuesThanTheLimit)
{
    words({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ("1 2 3 4 5 6 %d %d", format("%d %d %d %d %d %d %d %d", 6));
    EXPECT_EQ(std::vector<std::string>{"too many"}, recorded.messages);
    EXPECT_EQ(6, taken);
    words({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ("1 2 3 4 5 6 7 %ld", format("%d %d %d %d %d %d %d %ld", 7));
}

TEST_F(Format, HugeWidthsStayInTheBuffer)
{
    words({1});
    std::string s = format("%99999999999d");
    EXPECT_EQ(65535u, s.size());
    put(FMT, "%65535d%65535d%65535d%65535d");
    uint8_t small[10];
    Sink out;
    out.dst = small;
    out.room = sizeof small;
    words({1, 2, 3, 4});
    formatcall(FMT, 7, "", out);
    EXPECT_EQ(10u, out.count);
}

// A string's address wraps at 1 MB, as the 8088's addresses do: FFFF:0020
// is 0x100010, that is 0x10.  A string that runs to the very end of memory
// stops there.
TEST_F(Format, StringAddressesWrapAndStringsStopAtTheEnd)
{
    cpu.ds = 0xFFFF;
    memset(cpu.m + 0xFFFF0, 'z', 16);
    memcpy(cpu.m + 0x10, "wrapped", 8);
    words({0x0000, 0x0020});
    EXPECT_EQ("<" + std::string(16, 'z') + "|wrapped>", format("<%s|%s>"));
}

// Scanning.  Destinations are DS:0x5000, 0x5100, ...
class Scan : public Format {
protected:
    int scan(const char *text, const char *fmt, int ndest)
    {
        put(TEXT, text);
        put(FMT, fmt);
        std::vector<uint16_t> w;
        for (int i = 0; i < ndest; i++)
            w.push_back(uint16_t(0x5000 + 0x100 * i));
        uint32_t p = STACK;
        for (uint16_t x : w)
            putword(cpu.m + p, x), p += 2;
        sys.syssp = STACK;
        memset(cpu.m + 0x5000, 0xEE, 0x800);
        return scancall(TEXT, FMT);
    }
    const uint8_t *dest(int i) { return cpu.m + 0x5000 + 0x100 * i; }
};

TEST_F(Scan, ExamplesOfTheCall)
{
    EXPECT_EQ(2, scan("12 ab", "%d %s", 2));
    EXPECT_EQ(12, word(dest(0)));
    EXPECT_EQ(0xEE, dest(0)[2]);
    EXPECT_STREQ("ab", reinterpret_cast<const char *>(dest(1)));
    EXPECT_EQ(2, scan("12 ab", "%hd %s", 2));
    EXPECT_EQ(12, dest(0)[0]);
    EXPECT_EQ(0xEE, dest(0)[1]);
}

// Numbers of every size and base against the host's sscanf.
TEST_F(Scan, NumbersMatchTheHost)
{
    struct { const char *text, *fmt, *host; int size; } cases[] = {
        {"  -42", "%d", "%ld", 2}, {"+7", "%u", "%lu", 2}, {"777", "%o", "%lo", 2},
        {"0x1fF", "%x", "%lx", 2}, {"ABCD", "%X", "%lx", 2}, {"123456", "%3d", "%3ld", 2},
        {"70000", "%ld", "%ld", 4}, {"-1", "%lx", "%lx", 4}, {"300", "%hd", "%ld", 1},
        {"12345678", "%lD", "%ld", 4}, {"65537", "%d", "%ld", 2},
        // beyond 64 bits: the host's limits
        {"123456789012345678901234567890", "%ld", "%ld", 4}, {"-123456789012345678901234567890", "%d", "%ld", 2},
        {"9223372036854775808", "%ld", "%ld", 4}, {"-9223372036854775808", "%ld", "%ld", 4},
        {"99999999999999999999", "%u", "%lu", 2}, {"-99999999999999999999", "%lx", "%lx", 4},
        {"fffffffffffffffffff", "%lx", "%lx", 4}, {"-5", "%lu", "%lu", 4},
    };
    for (auto &c : cases) {
        long want = 0;
        ASSERT_EQ(1, sscanf(c.text, c.host, &want)) << c.fmt;
        EXPECT_EQ(1, scan(c.text, c.fmt, 1)) << c.text << " " << c.fmt;
        uint32_t got = 0;
        for (int k = 0; k < c.size; k++)
            got |= uint32_t(dest(0)[k]) << 8 * k;
        EXPECT_EQ(uint32_t(want) & (c.size == 4 ? 0xFFFFFFFF : (1u << 8 * c.size) - 1), got) << c.text << " " << c.fmt;
        EXPECT_EQ(0xEE, dest(0)[c.size]) << c.fmt;
    }
}

TEST_F(Scan, ResultsAndFailures)
{
    struct { const char *text, *fmt; int want; } cases[] = {
        {"", "%d", -1}, {"   ", "%s", -1}, {"abc", "%d", 0}, {"1 x", "%d %d", 1},
        {"1", "%d %d", 1}, {"x5", "x%d", 1}, {"y5", "x%d", 0}, {"", "x%d", -1},
        {"5%6", "%d%%%d", 2}, {"1 2", "%*d %d", 1}, {"7 8", "%d%n %d", 2},
        {"ab", "%c", 1}, {"1.5", "%f", 0}, {"3 4", "%i %d", 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(c.want, scan(c.text, c.fmt, 3)) << c.text << " / " << c.fmt;
}

TEST_F(Scan, TextItems)
{
    EXPECT_EQ(3, scan("abc  defg hi", "%2c%s %[a-h]", 3));
    EXPECT_EQ(0, memcmp(dest(0), "ab\xEE", 3));        // "c": the characters only
    EXPECT_STREQ("c", reinterpret_cast<const char *>(dest(1)));
    EXPECT_STREQ("defg", reinterpret_cast<const char *>(dest(2)));
    EXPECT_EQ(2, scan("key=val;", "%[^=]=%[^;]", 2));
    EXPECT_STREQ("key", reinterpret_cast<const char *>(dest(0)));
    EXPECT_STREQ("val", reinterpret_cast<const char *>(dest(1)));
}

// A "]" first in a set, and tabs in it, are members, as in the C library.
TEST_F(Scan, SetsReadAsTheHostReadsThem)
{
    struct { const char *text, *fmt; } cases[] = {
        {"]x;", "%[]x]%s"}, {"ab]c", "%[^]x]%s"}, {"a\tb5 ", "%[a\tb]%s"}, {"-a-b", "%[-a]%s"},
    };
    for (auto &c : cases) {
        char a[16] = "", b[16] = "";
        int want = sscanf(c.text, c.fmt, a, b);
        EXPECT_EQ(want, scan(c.text, c.fmt, 2)) << c.fmt;
        EXPECT_STREQ(a, reinterpret_cast<const char *>(dest(0))) << c.fmt;
        EXPECT_STREQ(b, reinterpret_cast<const char *>(dest(1))) << c.fmt;
    }
}

// "%*" takes an address, as every conversion does, and leaves it alone: the
// next item goes to its own address, the one pushed for its conversion.
TEST_F(Scan, ASuppressedItemKeepsItsAddress)
{
    EXPECT_EQ(1, scan("5 6", "%*d %d", 2));
    EXPECT_EQ(0xEEEE, word(dest(0)));
    EXPECT_EQ(6, word(dest(1)));
}

// An item longer than the 140-byte scratch keeps 139 characters; the rest of
// its field is read and dropped.
TEST_F(Scan, LongItemsAreCut)
{
    std::string text = std::string(300, 'q') + " 9";
    EXPECT_EQ(2, scan(text.c_str(), "%s %d", 2));
    EXPECT_EQ(std::string(139, 'q'), reinterpret_cast<const char *>(dest(0)));
    EXPECT_EQ(9, word(dest(1)));
}

TEST_F(Scan, AtMostSixDestinations)
{
    EXPECT_EQ(6, scan("1 2 3 4 5 6 7", "%d %d %d %d %d %d %d", 7));
    EXPECT_EQ(std::vector<std::string>{"not more than 6 conversions in sscanf"}, recorded.messages);
    EXPECT_EQ(6, word(dest(5)));
    EXPECT_EQ(0xEEEE, word(dest(6)));
}

TEST_F(Scan, FloatsAreReported)
{
    EXPECT_EQ(1, scan("4 2.5", "%d %f", 2));
    EXPECT_EQ(std::vector<std::string>{"Floats not implemented"}, recorded.messages);
}

}  // namespace
