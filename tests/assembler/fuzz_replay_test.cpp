// The fuzz target's corpus (seeds and every finding) replayed in the
// ordinary suite, and a fixed stream of random lines made of the
// language's own words: each run ends through stop() with status 0 or 1.
#include <random>

#include "fuzzrun.h"
#include "helpers.h"

namespace fs = std::filesystem;

namespace {

TEST(FuzzReplay, Corpus)
{
    int n = 0;
    for (const auto& e : fs::directory_iterator(FUZZ_CORPUS)) {
        std::string in = readfile(e.path());
        int st = assemblebytes(reinterpret_cast<const uint8_t*>(in.data()), in.size());
        EXPECT_TRUE(st == 0 || st == 1) << e.path() << " status " << st;
        n++;
    }
    EXPECT_GT(n, 0);
}

TEST(FuzzReplay, RandomLines)
{
    static const char* const words[] = {
        ".SECT .TEXT\n", ".SECT .DATA\n", "MOV", "MOVB", "ADD", "JMP", "JE", "LOOP", "CALL", "PUSH", "POP",
        "SHL", "XCHG", "TEST", "IMUL", "INC", "INT", "RET", "LEA", "ESC", "JMPF", "REP", "AX", "AL", "CL",
        "BX", "BP", "SI", "DI", "DX", "ES", "CS", "(", ")", "[", "]", ",", ":", ";", "\n", "=", "+", "-",
        "*", "/", "%", "<<", "==", "~", ".", "1", "0", "-1", "300", "0x7fff", "x", "y", "1:", "1f", "1b",
        ".WORD", ".BYTE", ".LONG", ".SPACE", ".ALIGN", ".COMM", ".EXTERN", ".SYMB", ".SYMD", ".LINE",
        ".FILE", ".ASSERT", ".BASE", ".LIST", ".NOLIST", "\"s\"", "'a'", "# 5 \"m\"\n", "x:", "y =",
    };
    std::mt19937 rng(88);
    for (int i = 0; i < 300; i++) {
        std::string src(1, char(rng() & 7));
        src += ".SECT .TEXT\n";
        int n = int(rng() % 60);
        for (int k = 0; k < n; k++) {
            src += words[rng() % std::size(words)];
            src += ' ';
        }
        src += "\n";
        int st = assemblebytes(reinterpret_cast<const uint8_t*>(src.data()), src.size());
        ASSERT_TRUE(st == 0 || st == 1) << src;
    }
}

}  // namespace
