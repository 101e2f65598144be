// The span-dependent bit table: one bit per item that has a short and a
// long form.  Pass 1 sets the bit of every item that takes its short form,
// pass 2 reads the same bits in the same order, so both passes make the
// same choices.  The table grows in zero-filled blocks of 2048 bytes, made
// in pass 0 as the source needs them.  Every pass starts at block -1 with
// the bit index at the end of a block.
#pragma once

#include <array>
#include <cstdint>

constexpr int BITSPERBLOCK = 16384;
constexpr int MAXBLOCKS = 128;

struct Bittab {
    int blk = -1;
    int bit = BITSPERBLOCK;
    std::array<uint8_t*, MAXBLOCKS> blocks{};
    bool overflowed = false;   // "bit table overflow" given
    bool nospace = false;      // "out of space for bit table" given
};
inline Bittab bt;

inline void bitreset()
{
    bt.blk = -1;
    bt.bit = BITSPERBLOCK;
}
