// The emulated 8088: every variable of the machine that more than one module
// touches, in one record with one instance.
#pragma once

#include <cstddef>
#include <cstdint>

// Size of the 8088's physical address space.
constexpr uint32_t MEMSIZE = 0x100000;

// S*16 + O reaches 0x10FFEF and a word's second byte one more; an instruction
// fetched just below 1 MB reads a few bytes further.  The image therefore has
// a tail beyond 1 MB which is mapped onto its first bytes, so that such an
// address reaches the byte the 8088 itself would reach: the processor's
// 20-bit address wraps to the start of memory.  (Should the mapping be
// unavailable the tail is plain storage of its own: still inside the image,
// only not aliased.)
constexpr uint32_t MIRRORSIZE = 0x11000;

// Register indices of the word registers in r (word k in bytes 2k, 2k+1).
enum Word : unsigned { AX, BX, CX, DX, SI, DI, BP, SP };
// Byte offsets of the byte registers in r.
enum Byte : unsigned { AL, AH, BL, BH, CL, CH, DL, DH };

struct Cpu {
    // Memory image, first member so that its pages hold nothing else.
    alignas(4096) uint8_t m[MEMSIZE + MIRRORSIZE];

    uint8_t r[16];                  // AX BX CX DX SI DI BP SP, low byte first
    uint16_t cs, ds, ss, es;
    uint32_t cs16;                  // cs * 16
    uint32_t pcx;                   // index in m of the next instruction byte

    uint8_t cf, zerof, signf, intf, dirf, ovf;

    // Condition-code record.  `op` is the record's operator: the word itself
    // is a C++ keyword.
    // op and ccvalid side by side, x and y likewise: a flag-setting
    // instruction stores each pair at once.
    alignas(8) int op;
    int ccvalid;                    // 0, 1, or 2 while a record waits (cond.h)
    uint16_t x, y, z;
    uint8_t xc, yc, zc;
    int32_t l;

    // The results of operand decoding (EA, EOP, ROP and the references
    // eapc, rapc, rapw) live in the handler's registers: the decoders return
    // them (Operands, adr.h), since nothing reads them after the instruction.
    // Likewise the handlers' scratch references xapc and stkp and the address
    // xx: they are locals of the handlers.
    int32_t l1, l2;                 // operands and results of word MUL and DIV

    // Run control.
    int mask;
    int traceflag;
    uint8_t stopvlag;
    int32_t instrcount;
    int32_t codelength;
    uint8_t dumpt;
    int nextint;
    uint16_t dsx, ssx;
    int32_t intstruct[8][3];        // interrupt records consulted by WAIT

    // 1 after a segment-override prefix: the instruction after it runs with
    // the substituted segments, then DS and SS are restored.  2 while the
    // prefix itself is executing.
    uint8_t ovr;

    // The end of the run: set when the process is to end with `status`.
    uint8_t finished;
    int status;

    // The image holds nothing but zeros: from a reset until a run or a
    // load may have written it.  A load needs not clear it then.
    bool blank;

    // While pcx is below fastend, a pass of the cycle needs none of its
    // checks: the fetch position needs no wrap at 1 MB, the opcode lies
    // inside the code range, no override is in force, the tracer is not to
    // stop and the run goes on.  0 sends the next pass through all the
    // checks, which recompute it; so does whatever changes the code segment,
    // ends the run or calls out of the emulator.
    uint32_t fastend;

    // The tracer's count-down in the threaded run: `tick` fast passes remain
    // before the pass that reports (every 16384 instructions), and `tickbase`
    // is what tick was when instrcount was last brought up to date.  The
    // run subtracts the passes done from instrcount when it leaves its fast
    // passes (setinstrcount keeps the two in step).
    int32_t tick, tickbase;

    // Calls the tracer has not heard of yet (follow, control.h): IP when
    // each was announced, the stack slot of its return address (SP - 2
    // then) and its distance back to the call.  The run
    // may hold up to callroom of them before it tells the tracer, and a
    // return that matches the last of them takes it back without a word.
    // The tracer opens that room after each call or return it hears of, as
    // far as no depth stop can fall inside it, and every call out of the
    // emulator tells it of the held calls first and closes the room
    // (callout, hooks.h).
    struct alignas(8) Call {            // 8 bytes: the log is indexed by a shift
        uint16_t ip, slot;
        int16_t how;
    };
    static constexpr int CALLLOG = 64;
    Call calllog[CALLLOG];
    int calls;
    int callroom;

    char errbuf[256];               // text of the message being reported
};

extern Cpu cpu;

// Clears the whole machine (memory, registers, flags, record, run control)
// to the start values of a run that has not loaded anything yet.
void cpureset();

// Gives this process a memory image of its own (the image is shared memory
// so that its tail can alias its start); a child made by fork calls it.
void cpuunshare();

// The small helpers of the instruction cycle are always inlined: the cycle
// is one large function and the compiler would otherwise call them.
#define HOT [[gnu::always_inline]] inline

HOT uint16_t word(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
HOT void putword(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

HOT uint16_t reg(unsigned k) { return word(cpu.r + 2 * k); }
HOT void setreg(unsigned k, uint16_t v) { putword(cpu.r + 2 * k, v); }

// Location of segment s, offset o: no wrap at 1 MB (the tail aliases it).
HOT uint8_t *at(uint16_t s, uint16_t o) { return cpu.m + (uint32_t(s) * 16 + o); }

// IP, derived from the fetch position.
HOT uint16_t ip() { return uint16_t(cpu.pcx - cpu.cs16); }

// The fetch position while the emulator runs, PCX.  Every instruction reads
// and advances it, and were it only in memory, each instruction would wait
// for the store of the one before it.  So with GCC on x86-64 it lives in a
// host register, r12, that this program's own code leaves to it (the build
// compiles every file with -ffixed-r12); elsewhere it is cpu.pcx itself.
// cpu.pcx is the position the rest of the system sees: step() and interp()
// take PCX from it when they start (pcxenter) and give it back when they
// return (pcxleave), and every call out of the cycle (callout, hooks.h)
// gives it back for the call and takes it again afterwards, since the host
// may change it.  Only step() and interp() change r12, and they give the
// caller's value back, all 64 bits of it: code built without r12 reserved
// (a library's, calling back into ours) may keep a value of its own there.
#ifdef PCX_IN_R12
register uint32_t pcxlive asm("r12");
#define PCX pcxlive
HOT void pcxin() { pcxlive = cpu.pcx; }
HOT void pcxout() { cpu.pcx = pcxlive; }
HOT uint64_t pcxenter()
{
    uint64_t caller;
    asm volatile("mov %%r12, %0" : "=r"(caller));
    pcxin();
    return caller;
}
HOT void pcxleave(uint64_t caller)
{
    pcxout();
    asm volatile("mov %0, %%r12" : : "r"(caller));
}
#else
#define PCX cpu.pcx
HOT void pcxin() {}
HOT void pcxout() {}
HOT uint64_t pcxenter() { return 0; }
HOT void pcxleave(uint64_t) {}
#endif

// IP and the jumps as the instructions themselves see and make them.
HOT uint16_t liveip() { return uint16_t(PCX - cpu.cs16); }

// Recomputes fastend from the code segment, the code range, the override
// state and the end of the run.
HOT void setfastend()
{
    int64_t end = int64_t(cpu.cs16) + cpu.codelength;
    if (end > MEMSIZE)
        end = MEMSIZE;
    // A code segment that reaches past 1 MB can wrap to positions below its
    // start, which the bound alone would take for fast ones: every pass is
    // checked then.
    if (cpu.cs16 + 0x10000 > MEMSIZE)
        end = 0;
    if (end < 0 || cpu.ovr || cpu.finished || cpu.stopvlag)
        end = 0;
    cpu.fastend = uint32_t(end);
}

// Sets the tracer's instruction count, also in the middle of a run.
HOT void setinstrcount(int32_t n)
{
    cpu.instrcount = n;
    cpu.tick = cpu.tickbase = int32_t((uint32_t(n) - 1) & 0x3FFF);
}

// Transfers control to s:o (livegocs) or to o in the current code segment
// (livegoip) inside an instruction; gocs and goip do it from outside.
void cschanged();                  // the translated blocks' targets depend on it
HOT void loadcs(uint16_t s)
{
    cpu.cs = s;
    cpu.cs16 = uint32_t(s) * 16;
    cschanged();
}
HOT void livegocs(uint16_t s, uint16_t o)
{
    loadcs(s);
    PCX = cpu.cs16 + o;
    setfastend();
}
HOT void livegoip(uint16_t o) { PCX = cpu.cs16 + o; }
HOT void gocs(uint16_t s, uint16_t o)
{
    loadcs(s);
    cpu.pcx = cpu.cs16 + o;
    setfastend();
}
HOT void goip(uint16_t o) { cpu.pcx = cpu.cs16 + o; }

// The flag word: the six flags at their 8088 positions, 0 elsewhere.
uint16_t flagword();
void setflagword(uint16_t w);
