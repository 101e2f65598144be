// The run functions of the host's and the tracer's fuzz targets in the
// ordinary test suite: each target's corpus, which holds its seeds and every
// input the fuzzer once found at fault, and a fixed stream of pseudo-random
// inputs.  Under the sanitizer build this is a small fuzzing run of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../fuzz/syscalrun.h"
#include "loadfile.h"
#include "../fuzz/tracerrun.h"

namespace {

const std::filesystem::path fuzzdir = std::filesystem::path(__FILE__).parent_path() / ".." / "fuzz";

std::vector<uint8_t> readbytes(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Run = const char *(*)(const uint8_t *, size_t);

struct Target {
    const char *name;
    Run run;
    int randoms;            // pseudo-random inputs
    size_t headsize;        // their header, then up to 512 bytes
};

// A target is shown by its name in the test's name and its messages.
std::ostream &operator<<(std::ostream &o, const Target &t) { return o << t.name; }

class HostFuzzReplay : public ::testing::TestWithParam<Target> {
  protected:
    static void SetUpTestSuite() { tracerprogram((fuzzdir / "tracer").string()); }
};

TEST_P(HostFuzzReplay, Corpus)
{
    std::filesystem::path dir = fuzzdir / (std::string("corpus-") + GetParam().name);
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int n = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        std::vector<uint8_t> input = readbytes(entry.path());
        const char *broken = GetParam().run(input.data(), input.size());
        EXPECT_EQ(broken, nullptr) << entry.path() << ": " << broken;
        n++;
    }
    EXPECT_GT(n, 0);
}

TEST_P(HostFuzzReplay, PseudoRandomInputs)
{
    Xorshift random{0x2545F4914F6CDD1Du};
    auto next = [&random] { return random.next(); };
    std::vector<uint8_t> input;
    for (int i = 0; i < GetParam().randoms; i++) {
        input.resize(GetParam().headsize + next() % 512);
        for (uint8_t &b : input)
            b = uint8_t(next());
        // Header lengths that fall inside the input, so that every part
        // gets some of it.
        if (GetParam().headsize == 5) {
            input[1] = uint8_t(next() % 128), input[2] = 0;
            input[3] = uint8_t(next() % 128), input[4] = 0;
        }
        const char *broken = GetParam().run(input.data(), input.size());
        ASSERT_EQ(broken, nullptr) << "input " << i << ": " << broken;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, HostFuzzReplay,
                         ::testing::Values(Target{"loader", loaderrun, 300, 5}, Target{"tracer", tracerrun, 300, 5},
                                           Target{"syscal", syscalrun, 1000, SYSHEAD}),
                         [](const auto &info) { return std::string(info.param.name); });

// The seeds reach what they were made for: the program loads in both
// builds, and the traced program runs to its exit call.
TEST(HostFuzzSeeds, ProgramLoadsAndRunsToItsEnd)
{
    tracerprogram((fuzzdir / "tracer").string());
    for (const char *seed : {"vedra-prog", "kolpa-prog"}) {
        std::vector<uint8_t> input = readbytes(fuzzdir / "corpus-loader" / seed);
        ASSERT_EQ(loaderrun(input.data(), input.size()), nullptr) << seed;
        EXPECT_EQ(cpu.codelength, 97) << seed;
    }
    std::vector<uint8_t> input = readbytes(fuzzdir / "corpus-tracer" / "labels-file");
    ASSERT_EQ(tracerrun(input.data(), input.size()), nullptr);
    EXPECT_TRUE(cpu.finished);
    EXPECT_EQ(cpu.status, 0);
}

// Faults the fuzzers found, each shown by a small case of its own.
class HostFuzzFault : public ::testing::Test {
  protected:
    std::string base = scratchfolder("faults") + "/prog";
    void SetUp() override
    {
        cpureset();
        fuzzcheckinghooks();
        traceside = hosttraceside;
        cpu.traceflag = 0;
    }
    void TearDown() override { loaderclose(); }
    int load(const Loadfile &f)
    {
        EXPECT_TRUE(f.write(base + ".88"));
        const char *args[] = {base.c_str()};
        return ::load(1, args);
    }
};

// A name's value and its section's place add up modulo 2^32, as the file's
// 32-bit integers do (the sum overflowed a signed integer).
TEST_F(HostFuzzFault, NameValueWrapsWithItsSectionsPlace)
{
    Loadfile f;
    f.sections = {{0, 0, 2, {0xF4, 0x90}}, {0, 0, 2, {1, 2, 3}}, {0, 0, 2, {4, 5}}};
    f.names = {{"big", true, 4, 0, 0x7FFFFFFF}, {"neg", true, 4, 0, 0xFFFFFFFF}};
    ASSERT_EQ(load(f), 0);
    uint32_t place = loader.segmhead[2].base;
    EXPECT_EQ(place, 4u);
    EXPECT_EQ(uint32_t(loader.symtab[0].value), 0x7FFFFFFFu + place);
    EXPECT_EQ(loader.symtab[1].value, int32_t(place - 1));
}

// A format that runs without its NUL to the end of the image and ends
// there in "%": the conversion ends with the image and so does the format
// (the reader stepped back onto the "%" and read it again, for ever).
TEST_F(HostFuzzFault, FormatEndingInPercentAtTheImageEnd)
{
    static size_t printed;
    printed = 0;
    cpu.traceflag = 1;
    traceside.nextput = [](int) { printed++; };
    const uint32_t fmt = 0xFFFE0;
    for (uint32_t p = fmt; p < IMAGEEND - 1; p++)
        cpu.m[p] = 'a';
    cpu.m[IMAGEEND - 1] = '%';
    cpu.ss = 0x100;
    setreg(SP, 0);
    cpu.ds = uint16_t(fmt / 16);
    putword(at(cpu.ss, 0), 127);
    putword(at(cpu.ss, 2), 0);
    syscal();
    EXPECT_EQ(reg(AX), 1);
    EXPECT_EQ(printed, IMAGEEND - fmt);     // the a's, and the "%" as it stands
}

// A label's place plus a huge offset is held at the int range, as the
// offset itself is (the sum overflowed): the data row of /buf+2147483647
// starts at DS * 16 + 7FFFFFFF wrapped at 1 MB, not 2^32 lower.
TEST(TracerFault, LabelPlusOffsetHeldAtTheIntRange)
{
    tracerprogram((fuzzdir / "tracer").string());
    const std::string commands = "/buf+2147483647\n";
    std::vector<uint8_t> input = {1, uint8_t(commands.size()), 0, 0, 0};
    input.insert(input.end(), commands.begin(), commands.end());
    ASSERT_EQ(tracerrun(input.data(), input.size()), nullptr);
    int buf = 0;
    while (buf < loader.nsymtab && strcmp(loader.symtab[buf].text, "buf") != 0)
        buf++;
    ASSERT_GT(loader.symtab[buf].value, 0);
    EXPECT_EQ(disp.datadm[0] - cpu.m, (uint32_t(cpu.ds) * 16 + 0x7FFFFFFFu) & (MEMSIZE - 1));
    EXPECT_EQ(std::string(disp.datadarr[0], 19), "buf     +214748364:");
}

} // namespace
