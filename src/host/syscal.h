// The system calls of the 8088 program: SYS with a call number and argument
// words on the stack, results in AX (and DX).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cpu.h"

// The end of the memory image: strings and buffers of the program stop here
// (their start, an 8088 address, wraps at 1 MB).
constexpr uint32_t IMAGEEND = MEMSIZE;

struct Sysstate {
    uint32_t syssp;                 // the next argument word
    int eolgezien = 1;              // the last character of call 117 was a newline
};
extern Sysstate sys;

void syscal();
uint16_t spint();                   // the next argument word
uint32_t spadr();                   // the next argument word as a location DS:word, below 1 MB
void returnax(int v);

// The bytes of the image from `loc` up to `count` of them, never past its end.
inline size_t room(uint32_t loc, size_t count) { return loc >= IMAGEEND ? 0 : std::min<size_t>(count, IMAGEEND - loc); }
// The NUL-terminated text at `loc`, cut at the end of the image.
std::string cstring(uint32_t loc);
