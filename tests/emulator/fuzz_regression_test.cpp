// The fuzz target's run function in the ordinary test suite: the seed corpus,
// a fixed stream of pseudo-random machine states and codes, and every input
// the fuzzer once found at fault.  Under the sanitizer build this is a small
// fuzzing run of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../fuzz/fuzzrun.h"

namespace {

std::vector<uint8_t> readfile(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzReplay, SeedCorpus)
{
    std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path() / ".." / "fuzz" / "corpus";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int n = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        std::vector<uint8_t> input = readfile(entry.path());
        const char *broken = fuzzrun(input.data(), input.size());
        EXPECT_EQ(broken, nullptr) << entry.path() << ": " << broken;
        n++;
    }
    EXPECT_GT(n, 0);
}

// The layout of an input puts the state and the code where the run finds
// them: this seed multiplies, divides (by zero, too) and shifts, then halts.
TEST(FuzzReplay, SeedRunsToItsHalt)
{
    std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path() / ".." / "fuzz" / "corpus";
    std::vector<uint8_t> input = readfile(dir / "muldiv");
    ASSERT_EQ(fuzzrun(input.data(), input.size()), nullptr);
    EXPECT_TRUE(cpu.finished);
    EXPECT_EQ(cpu.status, 0);
}

TEST(FuzzReplay, PseudoRandomInputs)
{
    Xorshift random{0x9E3779B97F4A7C15u};
    auto next = [&random] { return random.next(); };
    std::vector<uint8_t> input;
    for (int i = 0; i < 10000; i++) {
        input.resize(HEADSIZE + next() % 256);
        for (uint8_t &b : input)
            b = uint8_t(next());
        if (i & 1)
            input[38] |= 0x40;          // no code-range bound: runs go further
        const char *broken = fuzzrun(input.data(), input.size());
        ASSERT_EQ(broken, nullptr) << "input " << i << ": " << broken;
    }
}

} // namespace
