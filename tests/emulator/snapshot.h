// The whole machine after a run, to compare two runs of the same machine:
// the record from r to the end, a digest of the image, and what the hooks
// saw.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "machine.h"

struct Snapshot {
    uint64_t mem;
    std::vector<uint8_t> rest;
    Recorded seen;
};

inline uint64_t digest(const uint8_t *p, size_t n)
{
    uint64_t h = 0xCBF29CE484222325u;
    for (size_t i = 0; i < n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        h = (h ^ v) * 0x100000001B3u;
    }
    return h;
}

// The record beyond the image, without l (the evaluator's unreduced sum,
// written only when the flags are evaluated, which a run does less often).
// (The field left out is cleared in the machine itself: it is not run
// again.)
inline std::vector<uint8_t> staterecord()
{
    cpu.l = 0;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&cpu) + offsetof(Cpu, r);
    return {p, p + sizeof(Cpu) - offsetof(Cpu, r)};
}

inline Snapshot snapshot()
{
    return {digest(cpu.m, MEMSIZE), staterecord(), rec};
}

// The first part of two ends that differs ("" when none): the record, the
// image, or what a hook saw.
inline std::string difference(const Snapshot &a, const Snapshot &b)
{
    if (a.rest != b.rest) return "the machine record";
    if (a.mem != b.mem) return "memory";
    if (a.seen.messages != b.seen.messages) return "messages";
    if (a.seen.out != b.seen.out) return "standard output";
    if (a.seen.err != b.seen.err) return "standard error";
    if (a.seen.finishes != b.seen.finishes) return "finishes";
    if (a.seen.pauses != b.seen.pauses) return "pauses";
    if (a.seen.breakpts != b.seen.breakpts) return "breakpoint traps";
    if (a.seen.dumps != b.seen.dumps) return "stops";
    if (a.seen.depth != b.seen.depth) return "calls and returns";
    return "";
}
