// Emission of bytes and the listing on standard output.  Every byte goes
// through emit1: in every pass it advances the location counter; in pass 2
// it also reaches the load file and the line map.  The encoders never ask
// which pass is running, so sizes and bytes cannot drift apart.
#pragma once

#include <cstdint>

void emit1(int byte);
void emit2(int32_t word);
void emit4(int32_t value);
void emitx(int32_t value, int size);
void emitstr(bool zero);
int printx(int n, uint32_t value);
void listline(bool withtext);
