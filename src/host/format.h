// The formatting (calls 121, 127) and scanning (call 125) of the 8088
// program's own format texts.  The formats are interpreted here, conversion
// by conversion, never handed to the host's printf or scanf.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Where formatted characters go: a stream, or memory with `room` bytes.
struct Sink {
    FILE *out = nullptr;
    uint8_t *dst = nullptr;
    size_t room = 0;
    size_t count = 0;               // characters kept (all of them for a stream)
    void put(char c)
    {
        if (out)
            putc(c, out), count++;
        else if (count < room)
            dst[count++] = uint8_t(c);
    }
};

// Collects the values that the format at `fmt` asks for from the argument
// words (spint, spadr), at most `maxvalues` of them, reporting floats and a
// value too many through erroutine (`toomany` is that message), and writes
// the formatted text to `out`.  Returns the number of values collected.
int formatcall(uint32_t fmt, int maxvalues, const char *toomany, Sink &out);

// Scans the text at `text` by the format at `fmt`, taking one destination
// address per conversion (at most 6) from the argument words.  Returns the
// number of items assigned, or -1 when the text ends before the first
// conversion.
int scancall(uint32_t text, uint32_t fmt);
