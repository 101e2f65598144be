// The bitmap display: a window of the Tk shell, fed with a script through a
// pipe, showing X bitmap files written in the current directory.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct Bitmap {
    int pfildes[2] = {-1, -1};  // the pipe: the shell's standard input, our side
    pid_t pnr = 0;              // the shell's process
    int termbitsize = 0;        // scale 2 or 1; 0 before the first call 64
    FILE *bituit = nullptr;     // the bitmap file being written
    char bmbuf[9008];           // the next script piece
};
extern Bitmap bitmap;

void bitmapopen(int width, int height, int scale);             // call 64
void bitmapdump(int width, int height, uint32_t location);     // call 65

// Writes an X bitmap of w x h pixels at scale s to `file`.  Its bytes, row
// after row, are ring[(first + i) % ringsize]: the memory image wraps at
// 1 MB as the 8088's addresses do.  With ringsize 0 they are all 0.
void schrijfmap(int w, int h, int s, const uint8_t *ring, size_t ringsize, size_t first, FILE *file);
int spiegel(int mode, int c);
void schrijf();

// The shell to start: /usr/local/bin/wish when it exists, else wish on the PATH.
const char *wishcommand();
