// Keyword case folding and include expansion.
//
// The assembler's front end reads source lines, expands "#include" lines,
// turns lower-case keywords into upper case outside comments and strings,
// and writes each line to the display copy unchanged and to the
// assembler's input with the string directives rewritten into byte lists.
// kwfold uses the same tables, line reader and keyword finder the other
// way round: upper-case keywords to lower case, every word of the line.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

constexpr int NDIRECT = 22;
constexpr int NMNEM = 181;
constexpr int NBUCKET = 33;
constexpr int LINEMAX = 251;   // characters of a line (regel holds 256)
constexpr int WORDMAX = 6;     // the longest keyword

struct Fold {
    bool kwfold = false;   // the upper-to-lower filter

    std::array<int, NBUCKET> htabd, htaba;
    std::array<int, NDIRECT> nxtabd, ltabd;
    std::array<int, NMNEM> nxtaba, ltaba;
    std::array<std::array<char, WORDMAX + 1>, NDIRECT> wordd;   // in the case to look for
    std::array<std::array<char, WORDMAX + 1>, NMNEM> worda;
    int teld = 0, tela = 0;

    char regel[256];
    char* tptr = nullptr;
    char* sptr = nullptr;
    char tokenc[WORDMAX + 2];

    // Include names met in the current source file.
    std::vector<std::string> includes;
    int inclutel = 0;

    FILE* inptr = nullptr;    // source being read
    FILE* ascptr = nullptr;   // display copy (assembler only)
    FILE* uitptr = nullptr;   // assembler's input, or kwfold's output
    std::string uitregel;     // the line with its strings rewritten
};
extern Fold fold;

extern const char* const bigdarr[NDIRECT + 1];
extern const char* const bigaarr[NMNEM + 1];

void hashh();
void maaktoken(int kind, int index);
int getregel();
int zoektoken();
void hphash();
void ascitest();
