// The side files of an assembly: the line map (.#, source line to code
// address) and the folded source (.$, the source as assembled, one line per
// source line).  Lines are counted from 1 in both.
#pragma once

#include <cstdint>
#include <cstdio>

// Writes one pair of the line map, "%4d %4d\n".
void putlinepair(FILE *f, int line, int address);

// Reads the next pair of the line map: two decimal numbers (optional sign)
// separated by white space, so carriage returns are read like any blank.
// Returns how many numbers were read: 2, 1 when the address is missing (the
// address is then left as it was), 0 at the end of the file or at text that is
// not a number.  Numbers too large for 32 bits read as INT32_MAX or INT32_MIN.
int getlinepair(FILE *f, int32_t &line, int32_t &address);

// Indexes the folded source by line starts: starts[0] = starts[1] = 0 and,
// for i = 2 up to limit - 1, starts[i] = the byte offset after the (i-1)th
// line feed, until the end of the file.  `maxln` is the i at which the index
// stopped (the number of line feeds + 2, at most limit); `more` is true when
// the file goes on beyond the last line the table can hold.  Rewinds f.
struct Foldedindex {
    int maxln;
    bool more;
};
Foldedindex indexfolded(FILE *f, int32_t *starts, int limit);
