// The loader: places a load file in the emulated memory and builds the name
// table and the line tables that the tracer reads.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "loadfile.h"

// Limits of the loader's tables.
constexpr int MAXSECT = 8;
constexpr int MAXRELO = 1024;
constexpr int SYMTABSIZE = 4095;        // at most 4094 names: one entry after the last must exist
constexpr int MAXNAMES = SYMTABSIZE - 1;
constexpr int STRINGSIZE = 8000;
constexpr int LNFILSIZE = 4088;         // source lines indexed in the folded source
constexpr int LNSIZE = 8192;            // line entries
constexpr int DOTSIZE = 24576;          // code addresses
constexpr int HASHSIZE = 32;
constexpr uint32_t MAXMEMORY = 99000;   // the sizes of all sections together
constexpr int ARGSIZE = 4096;           // the argument area must stay below this
constexpr uint16_t STACKTOP = 0x7FF8;

// One entry of the name table.
struct Symbol {
    int32_t value;
    const char *text;                   // NUL-terminated: in stringfield, or nulsymbol
    int32_t link;                       // next entry of its hash chain, -1 = none
    int32_t line;                       // source line (code labels in vedra)
    uint8_t type;                       // low 8 bits of the record's type
};

struct Loader {
    Outsect segmhead[MAXSECT];
    int nsect;
    Outrelo relocarr[MAXRELO];
    int nrelo;
    Symbol symtab[SYMTABSIZE];
    int32_t nsymtab;
    int32_t symhash[HASHSIZE];
    char stringfield[STRINGSIZE + 1];   // one more for a NUL after the last text

    int32_t lnfilarr[LNFILSIZE];        // source line -> offset of its first byte in .$
    int16_t lndotarr[LNSIZE];           // source line -> code address
    int16_t dotlnarr[DOTSIZE];          // code address -> source line
    int16_t lnsymarr[LNSIZE];           // source line -> label in effect
    int32_t maxln;

    uint16_t maxsp;                     // top of the program's stack, below its arguments

    char basename[100];
    char fname88[104], fnameS[104], fnameL[104], fnamei[104], fnamet[104];
    FILE *L;                            // vedra: the folded source, open for the display
    FILE *INP;                          // the program's input: the .i file or stdin
    int inpfl;
    FILE *CMD;                          // the tracer's commands: the .t file or stdin
    int cmdfl;
    char inbuf[2032];                   // the tracer's input line; the loader reads source lines in it
    struct stat astat;
    time_t t1, t2;
};

extern Loader loader;
extern const char nulsymbol[12];

// Loads the load file named by argv[0] and gives the program argv[1..argc-1]
// as its arguments.  Returns 0 on success and 1 when the file is rejected;
// then nothing of the machine or the tables has changed.  Some failures end
// the run instead (endrun(1)); the function then returns 1 as well.
int load(int argc, const char *const *argv);

void relocate(int i);
void symlcorr(int i);
int lcs(const char *text, int i);
int hashstring(const char *text);
