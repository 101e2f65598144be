// The trace display: every field of the screen filled from the machine and
// the loader's tables, the stop of the tracer, the message line, the program
// output lines and the data dump rows.
#pragma once

#include <cstdint>
#include <cstdio>

#include "loader.h"

constexpr int OUTLINES = 4;
constexpr int OUTWIDTH = 58;        // characters of one program output line
constexpr int DATAROWS = 7;

struct Display {
    int errflag;                    // an error message is on the screen, not yet followed by a command
    char lasterr[56];               // that message, for "E Last message:" (errbuf may hold a notice since)
    char outveld[OUTLINES][OUTWIDTH + 1];  // program output; line 0 is the newest
    int puthp;                      // next position in line 0; -1: the next character starts a line
    char datadarr[DATAROWS][81];    // the text of the data dump rows
    const uint8_t *datadm[DATAROWS];  // where each row's bytes are read; null: empty row
    int datadp;                     // the row the next data dump fills
};

extern Display disp;

void winupdate();
void dump();
void meldroutine();
void erroutine();
void nextput(int c);
void newgpfield();
void dmpadr(int address);
void pdmpadr();
void gtabstr(int n, char *dst, FILE *stream);

// Forgets the source lines read so far: a new folded source has been opened.
void forgetsource();

// The offset of the instruction whose opcode has just been fetched, its
// source line, and the label in effect there.
uint16_t curoffset();
int curline();
int curlabel();

// The loader's tables, read safely: a line or an address outside a table
// reads as 0, a name index outside the name table as an empty name.  Inline:
// every call and return of a traced run looks up its line.
inline int addrline(int address) { return address >= 0 && address < DOTSIZE ? loader.dotlnarr[address] : 0; }
inline int lineaddr(int line) { return line >= 0 && line < LNSIZE ? loader.lndotarr[line] : 0; }
inline int linelabel(int line) { return line >= 0 && line < LNSIZE ? loader.lnsymarr[line] : 0; }
inline const char *symname(int i) { return i >= 0 && i < SYMTABSIZE ? loader.symtab[i].text : ""; }
inline int symline(int i) { return i >= 0 && i < SYMTABSIZE ? loader.symtab[i].line : 0; }

// Writes printf-formatted text into the screen image at row r, column c,
// with its terminating NUL, cut off at column 79 of that row.
[[gnu::format(printf, 3, 4)]] void wput(int r, int c, const char *format, ...);
