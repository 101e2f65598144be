// The hooks, their no-op defaults, and the reports of interrupts, missing
// instructions and fatal states.
#include <cstdio>
#include <cstring>

#include "cond.h"
#include "cpu.h"
#include "hooks.h"

void flagsready() { settle(); }

static void nothing() {}
static void nothingint(int) {}
static void nothingprint(int, const char *, size_t) {}
static void nothingdepth(int, uint16_t, uint16_t) {}

// Without a tracer no breakpoint is ever planted, so every trap byte (a
// program's own LOCK prefix too) is a wrong one.
static void nobreakpoint()
{
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "Wrong breakpoint");
    hooks.erroutine();
    endrun(1);
}

static constexpr Hooks NOOPS = {nothing,      nothing,    nothing,      nothing,   nothingdepth,
                                 nobreakpoint, nothingint, nothingprint, nothingint};

// Constant-initialized: the hooks are in place before any code runs.
Hooks hooks = NOOPS;

void resethooks() { hooks = NOOPS; }

// The host sees the flags current.
void endrun(int status)
{
    cpu.finished = 1;
    settle();
    cpu.status = status;
    hooks.finish(status);
}

// "%0X": upper-case hexadecimal without leading zeros.
void interrupt(int n)
{
    settle();
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "Interrupt %0X. Bad division?", n & 0xFF);
    hooks.erroutine();
}

void notim(int opcode)
{
    settle();
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "Instruction %0X not implemented", opcode & 0xFF);
    hooks.erroutine();
}

void spare(int opcode)
{
    settle();
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "8086 undefined instruction %0X", opcode & 0xFF);
    hooks.erroutine();
}

void panic(const char *text)
{
    settle();
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "%s", text);
    hooks.erroutine();
    hooks.pause(5);
    endrun(1);
}
