// The emulator benchmark.  Runs the 8088 programs of bench/ (flat binaries
// built by NASM) through our emulator with the simulator's start flags, and
// in the same run through libx86emu and as the same algorithms in C, and
// prints emulated millions of instructions per second side by side.
//
//   emubench            the table
//   emubench --check    our emulator only, each program once: its result
//                       must equal the C version's (a test, not timed)
//   emubench --demo     one short program with a readable result
//   emubench --run NAME one program once through interp(), nothing else (for
//                       a profiler: valgrind --tool=callgrind emubench --run sieve)
//
// Machine set-up, the same in both emulators: the binary at physical address
// 0, CS:IP = 0000:0000, DS = ES = SS = the paragraph after the code (as the
// simulator's loader places the data), SP = BP = 7FF8, all other registers
// and the flags 0.  Programs use DS:0 upwards for data and end with HLT.
//
// Counting: a REP-prefixed string instruction is one instruction, as both
// emulators count it.  Our count comes from a separate counting pass (step
// in a loop with a counter), so the timed runs are plain interp() with
// nothing added to the cycle; libx86emu counts its own instructions in its
// time-stamp counter, and the two counts must agree.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpu.h"
#include "hooks.h"
#include "interp.h"
#include "native/native.h"

#ifdef HAVE_X86EMU
#include <x86emu.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Program {
    const char *name;
    unsigned (*native)();
    std::vector<uint8_t> code;
};

std::vector<uint8_t> readbinary(const std::string &path)
{
    std::vector<uint8_t> v;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) {
        fprintf(stderr, "emubench: cannot open %s\n", path.c_str());
        exit(2);
    }
    int c;
    while ((c = getc(f)) != EOF)
        v.push_back(uint8_t(c));
    fclose(f);
    return v;
}

// The machine state compared between the emulators.
struct State {
    uint16_t r[8], cs, ds, ss, es, ip, flags;
    bool operator==(const State &) const = default;
};

// The flags both emulators keep: CF ZF SF DF OF (IF is 0 throughout).
constexpr uint16_t FLAGMASK = 0x0001 | 0x0040 | 0x0080 | 0x0400 | 0x0800;

std::string show(const State &s)
{
    static const char *names[] = {"AX", "BX", "CX", "DX", "SI", "DI", "BP", "SP"};
    std::string out;
    char b[32];
    for (int k = 0; k < 8; k++) {
        snprintf(b, sizeof b, "%s=%04X ", names[k], s.r[k]);
        out += b;
    }
    snprintf(b, sizeof b, "CS=%04X DS=%04X ", s.cs, s.ds);
    out += b;
    snprintf(b, sizeof b, "SS=%04X ES=%04X ", s.ss, s.es);
    out += b;
    snprintf(b, sizeof b, "IP=%04X FL=%04X", s.ip, s.flags);
    out += b;
    return out;
}

uint16_t dataseg(const std::vector<uint8_t> &code) { return uint16_t((code.size() + 15) / 16); }

// Our emulator ----------------------------------------------------------------

std::string output;                 // what the program printed (fd 1)
int finishstatus = -1;              // the status the run ended with

void load(const std::vector<uint8_t> &code)
{
    cpureset();
    resethooks();
    output.clear();
    finishstatus = -1;
    hooks.finish = [](int status) { finishstatus = status; };
    hooks.print = [](int fd, const char *text, size_t len) {
        if (fd == 1)
            output.append(text, len);
    };
    hooks.erroutine = [] { fprintf(stderr, "emubench: %s\n", cpu.errbuf); };
    memcpy(cpu.m, code.data(), code.size());
    cpu.codelength = int32_t(code.size());
    cpu.traceflag = 0;
    cpu.stopvlag = 0;
    gocs(0, 0);
    cpu.ds = cpu.es = cpu.ss = dataseg(code);
    setreg(SP, 0x7FF8);
    setreg(BP, 0x7FF8);
}

State ourstate()
{
    State s{};
    for (unsigned k = 0; k < 8; k++)
        s.r[k] = reg(k);
    s.cs = cpu.cs;
    s.ds = cpu.ds;
    s.ss = cpu.ss;
    s.es = cpu.es;
    s.ip = ip();
    s.flags = flagword() & FLAGMASK;
    return s;
}

// The number of passes of the cycle until the run ends.
uint64_t ourcount(const std::vector<uint8_t> &code)
{
    load(code);
    uint64_t n = 0;
    while (!cpu.finished) {
        step();
        n++;
    }
    return n;
}

// Seconds of the fastest of `runs` timed runs of interp().
double ourtime(const std::vector<uint8_t> &code, int runs)
{
    double best = 1e30;
    for (int i = 0; i < runs; i++) {
        load(code);
        auto t0 = Clock::now();
        interp();
        double t = seconds(t0);
        if (t < best)
            best = t;
    }
    return best;
}

// libx86emu -------------------------------------------------------------------

#ifdef HAVE_X86EMU
struct Theirs {
    double seconds = 0;
    uint64_t count = 0;
    State state{};
};

Theirs theirrun(const std::vector<uint8_t> &code)
{
    x86emu_t *emu = x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RW);
    for (size_t i = 0; i < code.size(); i++)
        x86emu_write_byte(emu, unsigned(i), code[i]);
    uint16_t data = dataseg(code);
    x86emu_set_seg_register(emu, emu->x86.R_CS_SEL, 0);
    x86emu_set_seg_register(emu, emu->x86.R_DS_SEL, data);
    x86emu_set_seg_register(emu, emu->x86.R_ES_SEL, data);
    x86emu_set_seg_register(emu, emu->x86.R_SS_SEL, data);
    emu->x86.R_EIP = 0;
    emu->x86.R_ESP = 0x7FF8;
    emu->x86.R_EBP = 0x7FF8;
    emu->x86.R_EAX = emu->x86.R_EBX = emu->x86.R_ECX = emu->x86.R_EDX = 0;
    emu->x86.R_ESI = emu->x86.R_EDI = 0;
    emu->x86.R_EFLG = 2;
    uint64_t tsc0 = emu->x86.R_TSC;
    auto t0 = Clock::now();
    x86emu_run(emu, 0);                 // returns at HLT
    Theirs t;
    t.seconds = seconds(t0);
    t.count = emu->x86.R_TSC - tsc0;
    State &s = t.state;
    uint16_t r[8] = {emu->x86.R_AX, emu->x86.R_BX, emu->x86.R_CX, emu->x86.R_DX,
                     emu->x86.R_SI, emu->x86.R_DI, emu->x86.R_BP, emu->x86.R_SP};
    memcpy(s.r, r, sizeof r);
    s.cs = emu->x86.R_CS;
    s.ds = emu->x86.R_DS;
    s.ss = emu->x86.R_SS;
    s.es = emu->x86.R_ES;
    s.ip = emu->x86.R_IP;
    s.flags = uint16_t(emu->x86.R_FLG & FLAGMASK);
    x86emu_done(emu);
    return t;
}
#endif

// The runs --------------------------------------------------------------------

std::string bindir = BENCH_BIN_DIR;

std::vector<Program> programs()
{
    std::vector<Program> p = {
        {"sieve", native_sieve, {}},
        {"bubble", native_bubble, {}},
        {"fib", native_fib, {}},
        {"strings", native_strings, {}},
        {"muldiv", native_muldiv, {}},
    };
    for (Program &q : p)
        q.code = readbinary(bindir + "/" + q.name + ".bin");
    return p;
}

double nativetime(unsigned (*f)(), unsigned &result, int runs)
{
    double best = 1e30;
    for (int i = 0; i < runs; i++) {
        auto t0 = Clock::now();
        result = f();
        double t = seconds(t0);
        if (t < best)
            best = t;
    }
    return best;
}

// Each program once in our emulator; its AX must equal the C version's
// result, and the run must end by HLT with status 0.
int check()
{
    int bad = 0;
    for (const Program &p : programs()) {
        uint64_t n = ourcount(p.code);
        unsigned want = p.native();
        bool ok = finishstatus == 0 && reg(AX) == want && output == "Halt instruction executed.  End of run.\n";
        printf("%-8s %11llu instructions  AX=%04X  C: %04X  status %d  %s\n", p.name,
               static_cast<unsigned long long>(n), reg(AX), want, finishstatus, ok ? "ok" : "WRONG");
        bad += !ok;
    }
    printf("%d passed, %d failed\n", int(programs().size()) - bad, bad);
    return bad ? 1 : 0;
}

int table()
{
    // The machine may be shared and its speed may drift: the runs of the two
    // emulators take turns, and each figure is the best of its runs.
    const int runs = 5;
    int bad = 0;
    printf("Emulated million instructions per second (MIPS); best of %d runs each, ours and libx86emu taking turns.\n",
           runs);
    printf("%-8s %12s %9s %9s %7s %9s %9s %8s\n", "program", "instructions", "ours", "libx86emu", "ratio",
           "C ms", "ours ms", "ours/C");
    for (const Program &p : programs()) {
        uint64_t n = ourcount(p.code);
#ifdef HAVE_X86EMU
        double ours = 1e30;
        Theirs t;
        t.seconds = 1e30;
        for (int i = 0; i < runs; i++) {
            ours = std::min(ours, ourtime(p.code, 1));
            Theirs u = theirrun(p.code);
            if (u.seconds < t.seconds)
                t = u;
        }
#else
        double ours = ourtime(p.code, runs);
#endif
        State mine = ourstate();
        unsigned result = 0;
        double c = nativetime(p.native, result, runs);
        if (reg(AX) != result) {
            printf("%s: AX=%04X but the C version gives %04X\n", p.name, reg(AX), result);
            bad++;
        }
        double oursmips = double(n) / ours / 1e6;
#ifdef HAVE_X86EMU
        double theirmips = double(t.count) / t.seconds / 1e6;
        printf("%-8s %12llu %9.1f %9.2f %6.1fx %9.2f %9.2f %7.1fx\n", p.name, static_cast<unsigned long long>(n),
               oursmips, theirmips, oursmips / theirmips, c * 1e3, ours * 1e3, ours / c);
        if (t.count != n) {
            printf("  instruction counts differ: libx86emu %llu\n", static_cast<unsigned long long>(t.count));
            bad++;
        }
        if (!(t.state == mine)) {
            printf("  final states differ:\n    ours      %s\n    libx86emu %s\n", show(mine).c_str(),
                   show(t.state).c_str());
            bad++;
        }
#else
        printf("%-8s %12llu %9.1f %9s %7s %9.2f %9.2f %7.1fx\n", p.name, static_cast<unsigned long long>(n),
               oursmips, "-", "-", c * 1e3, ours * 1e3, ours / c);
#endif
        fflush(stdout);
    }
#ifdef HAVE_X86EMU
    if (!bad)
        printf("Instruction counts, final registers and flags (CF ZF SF DF OF) equal libx86emu's; "
               "results equal the C versions'.\n");
#else
    printf("(built without libx86emu: `make bench` installs libx86emu-dev)\n");
    if (!bad)
        printf("Results equal the C versions'.\n");
#endif
    if (bad)
        printf("%d difference(s), shown above.\n", bad);
    return bad ? 1 : 0;
}

// demo.asm leaves the first Fibonacci numbers as words at DS:0 and the
// primes below 200 as words at DS:100, with their count at DS:FE.
int demo()
{
    std::vector<uint8_t> code = readbinary(bindir + "/demo.bin");
    uint64_t n = ourcount(code);
    printf("A short 8088 program (bench/demo.asm, %zu bytes) run by the emulator:\n\n", code.size());
    printf("  Fibonacci numbers:");
    for (unsigned i = 0; i < 24; i++)
        printf(" %u", word(at(cpu.ds, uint16_t(2 * i))));
    unsigned primes = word(at(cpu.ds, 0xFE));
    printf("\n  %u primes below 200:", primes);
    for (unsigned i = 0; i < primes && i < 64; i++)
        printf(" %u", word(at(cpu.ds, uint16_t(0x100 + 2 * i))));
    printf("\n\n  The program's output: %s", output.c_str());
    printf("  %llu instructions executed; exit status %d.\n", static_cast<unsigned long long>(n), finishstatus);
    return finishstatus;
}

} // namespace

int main(int argc, char **argv)
{
    std::string mode, name;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--demo" || a == "--check")
            mode = a;
        else if (a == "--run" && i + 1 < argc)
            mode = a, name = argv[++i];
        else if (a == "--dir" && i + 1 < argc)
            bindir = argv[++i];
        else {
            fprintf(stderr, "usage: emubench [--demo | --check | --run program] [--dir folder-of-binaries]\n");
            return 2;
        }
    }
    if (mode == "--demo")
        return demo();
    if (mode == "--check")
        return check();
    if (mode == "--run") {
        load(readbinary(bindir + "/" + name + ".bin"));
        interp();
        return finishstatus;
    }
    return table();
}
