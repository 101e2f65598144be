// The position in the span-dependent bit table, which records in pass 1
// which items take their short form so that pass 2 repeats the choice.
// Every pass starts at block -1 with the bit index at the end of a block.
#pragma once

constexpr int BITSPERBLOCK = 16384;

struct Bittab {
    int blk = -1;
    int bit = BITSPERBLOCK;
};
inline Bittab bt;

inline void bitreset()
{
    bt.blk = -1;
    bt.bit = BITSPERBLOCK;
}
