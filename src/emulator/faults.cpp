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

Hooks hooks;

void resethooks()
{
    hooks = Hooks{nothing, nothing, nothing, nothing, nothingdepth, nobreakpoint, nothingint, nothingprint, nothingint};
}

static const bool hooksready = (resethooks(), true);

void tellcalls()
{
    int n = cpu.calls;
    cpu.calls = 0;
    for (int i = 0; i < n; i++)
        hooks.procdepth(cpu.calllog[i].how, cpu.calllog[i].ip, uint16_t(cpu.calllog[i].slot + 2));
}

// Every way out of the emulator passes cpu.fastend = 0: the run may have
// ended, or the host may have changed the machine, so the next pass of the
// cycle makes all its checks.  The host sees the flags current.

void endrun(int status)
{
    cpu.finished = 1;
    cpu.fastend = 0;
    settle();
    cpu.status = status;
    hooks.finish(status);
}

// "%0X": upper-case hexadecimal without leading zeros.
void interrupt(int n)
{
    cpu.fastend = 0;
    settle();
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "Interrupt %0X. Bad division?", n & 0xFF);
    hooks.erroutine();
}

void notim(int opcode)
{
    cpu.fastend = 0;
    settle();
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "Instruction %0X not implemented", opcode & 0xFF);
    hooks.erroutine();
}

void spare(int opcode)
{
    cpu.fastend = 0;
    settle();
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "8086 undefined instruction %0X", opcode & 0xFF);
    hooks.erroutine();
}

void panic(const char *text)
{
    cpu.fastend = 0;
    settle();
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "%s", text);
    hooks.erroutine();
    hooks.pause(5);
    endrun(1);
}
