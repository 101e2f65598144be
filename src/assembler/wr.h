// The load-file writer.  The assembler produces the areas of the file
// interleaved (section bytes in source order, relocation records, names and
// their text as they arise), so every area has a stream of its own: its own
// file position and buffer, written at that position through the one
// descriptor of the file.  Writes reach the file in 16384-byte blocks
// aligned to 16384-byte boundaries of the file.
#pragma once

#include <array>
#include <cstdint>

#include "loadfile.h"

constexpr int32_t BUFSIZE = 16384;
constexpr int NPARTS = 6;
constexpr int PARTEMIT = 0;    // header, section table, section 0
constexpr int PARTEMIT1 = 1;   // section 1
constexpr int PARTEMIT2 = 2;   // sections 2 and above, one at a time
constexpr int PARTRELO = 3;
constexpr int PARTNAME = 4;
constexpr int PARTCHAR = 5;

struct Part {
    int32_t cnt;      // free bytes left in the buffer
    char* pnow;       // write position in the buffer
    char* pbegin;     // start of the data not yet written
    int32_t pos;      // file position of the stream's next write
    char pbuf[BUFSIZE];
};

struct Writer {
    // The streams and the index of the section being written are named
    // parts and sectionnr: names with a double underscore are reserved.
    std::array<Part, NPARTS> parts;
    std::array<int32_t, 64> offset;   // write position of each section's bytes
    int offcnt;                       // section records written so far
    int sectionnr;                    // section whose bytes wr_putc writes
    int stream2;                      // section stream 2 is positioned for
    int32_t maxchunk = BUFSIZE;
    int fd = -1;                      // the file, open for reading and writing
    int32_t nameoff;                  // where the header placed the names
    int nrelo, written;               // relocation records counted, written
    int nname;                        // name records
};
extern Writer wr;

int wr_open(const char* name);
void wr_ohead(const Outhead& h);
void wr_sect(const Outsect* s, int n);
void wr_outsect(int index);
void wr_putc(int c);
void wr_relo(const Outrelo* r, int n);
void wr_name(const Outname* n, int cnt);
void wr_string(const char* text, int32_t len);
void wr_close();
// Closes the descriptor of a file that is given up, without writing.
void wr_abandon();
