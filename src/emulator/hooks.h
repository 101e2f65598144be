// Everything that leaves the emulator goes through these hooks.  The
// emulator does no input or output and never ends the process itself: the
// simulator and the tracer install their own hooks, tests install fakes that
// record.  Every hook starts out as a harmless no-op, except the breakpoint
// trap: with no tracer to plant breakpoints it reports "Wrong breakpoint" and
// ends the run.
#pragma once

#include <cstddef>

#include "cpu.h"

struct Hooks {
    void (*dump)();                 // tracer stop: show the state, read commands
    void (*meldroutine)();          // informational message in cpu.errbuf
    void (*erroutine)();            // error message in cpu.errbuf
    void (*syscal)();               // the SYS instruction
    // A call (how > 0: the distance back to it) or a return (-1), with IP
    // and SP at that moment; flags may wait.
    void (*procdepth)(int how, uint16_t ip, uint16_t sp);
    void (*breakpt)();              // F0 trap: sets cpu.dumpt, stops the tracer
    void (*pause)(int seconds);
    void (*print)(int fd, const char *text, size_t len);  // plain text to fd 1 or 2
    void (*finish)(int status);     // end of the run; a program's hook exits
};

extern Hooks hooks;

// Calls f(args) from inside the cycle: a hook, or a report that calls one.
// The host may have written memory, its first bytes too: the tail of the
// image takes them again.
template <typename F, typename... A> void callout(F f, A... args)
{
    f(args...);
    mirror();
}

// Installs the no-op hooks.
void resethooks();

// Ends the run with `status`: marks the machine finished and calls the
// finish hook.  When the hook returns (a test), the instruction in progress
// stops and interp returns.
void endrun(int status);

// Makes the flags current.  Every hook but procdepth is called with them
// current; procdepth calls this before it reports or stops.
void flagsready();

// The reports of interrupts, missing instructions and fatal states.
void interrupt(int n);              // "Interrupt %0X. Bad division?", returns
void notim(int opcode);             // "Instruction %0X not implemented", returns
void spare(int opcode);             // "8086 undefined instruction %0X", returns
void panic(const char *text);       // report, pause 5 s, end with status 1
