#include "breakpoints.h"

#include <algorithm>
#include <cstdio>

#include "cpu.h"
#include "display.h"
#include "hooks.h"

Breakpoints bps;

// The code byte at a code offset (sign-extended), within the 8088's 1 MB.
static uint8_t &code(int16_t address) { return cpu.m[(int64_t(cpu.cs16) + address) & (MEMSIZE - 1)]; }

static void report(const char *text)
{
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "%s", text);
    hooks.erroutine();
}

// A second breakpoint on an address that has one is ignored: it would save
// the trap byte as the code byte.  Free entries are marked by `used`, so a
// breakpoint at offset 0 is an entry like any other.
void zetbp(int address)
{
    int16_t a = int16_t(address);
    for (int i = 1; i < NBP; i++)
        if (bps.bparr[i].used && bps.bparr[i].address == a)
            return;
    for (int i = 1; i < NBP; i++) {
        Breakpoint &b = bps.bparr[i];
        if (!b.used) {
            b = Breakpoint{a, code(a), true};
            code(a) = TRAP;
            return;
        }
    }
    report("break point table full");
}

void clearbp(int address)
{
    int16_t a = int16_t(address);
    for (int i = 1; i < NBP; i++) {
        Breakpoint &b = bps.bparr[i];
        if (b.used && b.address == a) {
            code(a) = b.saved;
            b = Breakpoint{0, cpu.m[0], false};
            return;
        }
    }
    report("break point not found");
}

void cnulbp()
{
    Breakpoint &b = bps.bparr[0];
    if (b.address == -1)
        return;
    if (code(b.address) == TRAP)
        code(b.address) = b.saved;
    b.address = -1;
}

void nulbp(int line)
{
    cnulbp();
    int16_t a = int16_t(lineaddr(line));
    bps.bparr[0] = Breakpoint{a, code(a), true};
    code(a) = TRAP;
}

void breakpt()
{
    uint16_t t = uint16_t(ip() - 1);
    for (int i = 0; i < NBP; i++) {
        const Breakpoint &b = bps.bparr[i];
        bool planted = i == 0 ? b.address != -1 : b.used;
        if (planted && uint16_t(b.address) == t) {
            cpu.dumpt = b.saved;
            hooks.dump();
            return;
        }
    }
    // A stop that was not the trap's own (a single step, a count or a depth
    // stop onto the breakpoint's line) came after the trap byte was fetched,
    // and the breakpoint was cleared there: the code holds the opcode again,
    // and the trap hands it on as it hands on a saved one.  A LOCK byte of
    // the program is still reported.
    if (uint8_t byte = code(int16_t(t)); byte != TRAP) {
        cpu.dumpt = byte;
        return;
    }
    report("Wrong breakpoint");
    endrun(1);
}

// Out of line: the tracer hears of every call and return, and the check
// that passes costs it no more than a comparison.
[[gnu::noinline]] void checkret()
{
    if (int16_t(reg(SP)) == bps.prstckpos[depthslot(bps.prdepth)])
        return;
    flagsready();
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "Return on suspicious stack pointer prdepth %d", bps.prdepth);
    hooks.erroutine();
    if (cpu.traceflag)
        hooks.dump();
    // The user may have quit at that stop.
    if (!cpu.finished)
        endrun(1);
}

void procdepth(int n, uint16_t ip, uint16_t sp)
{
    if (n > 0) {
        bps.prdepth++;
        int s = depthslot(bps.prdepth);
        bps.stckprdepth[s] = addrline(uint16_t(ip - n));
        bps.prstckpos[s] = int16_t(sp - 2);
    } else {
        if (int16_t(sp) != bps.prstckpos[depthslot(bps.prdepth)]) {
            checkret();
            if (cpu.finished)
                return;
        }
        bps.prdepth--;
    }
    if (bps.prdepth == bps.bprdepth)
        cpu.stopvlag |= 1;
    else
        cpu.stopvlag &= uint8_t(~1);
}
