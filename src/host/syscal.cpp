#include "syscal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "bitmap.h"
#include "format.h"
#include "hooks.h"
#include "loader.h"
#include "traceside.h"

Sysstate sys;

// Argument words wrap at 1 MB as the 8088's addresses do.
uint16_t spint()
{
    uint16_t v = uint16_t(cpu.m[sys.syssp % MEMSIZE] | cpu.m[(sys.syssp + 1) % MEMSIZE] << 8);
    sys.syssp += 2;
    return v;
}

uint32_t spadr() { return physical(cpu.ds, spint()); }

void returnax(int v)
{
    cpu.r[AL] = uint8_t(v);
    cpu.r[AH] = uint8_t(v >> 8);
}

std::string cstring(uint32_t loc)
{
    size_t n = room(loc, IMAGEEND);
    const uint8_t *p = cpu.m + loc;
    const void *nul = memchr(p, 0, n);
    return std::string(reinterpret_cast<const char *>(p), nul ? static_cast<const uint8_t *>(nul) - p : n);
}

static void error(const char *text)
{
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "%s", text);
    hooks.erroutine();
}

static void sysread()
{
    int fd = spint();
    uint32_t buf = spadr();
    size_t count = room(buf, spint());
    if (cpu.traceflag && fd == 0) {
        // The tracer's input reader: until the count is reached or it gives
        // a value of 0 or less.
        size_t n = 0;
        int c = 0;
        while (n < count && (c = traceside.getchbp()) > 0)
            cpu.m[buf + n++] = uint8_t(c);
        returnax(n > 0 || count == 0 ? int(n) : c);
        return;
    }
    returnax(int(read(fd, cpu.m + buf, count)));
}

static void syswrite()
{
    int fd = spint();
    uint32_t buf = spadr();
    uint16_t asked = spint();
    size_t count = room(buf, asked);
    if (cpu.traceflag && fd == 1) {
        for (size_t i = 0; i < count; i++)
            traceside.nextput(cpu.m[buf + i]);
        returnax(asked);
    } else if (cpu.traceflag && fd == 2) {
        size_t n = std::min<size_t>(count, 55);
        memcpy(cpu.errbuf, cpu.m + buf, n);
        cpu.errbuf[n] = 0;
        hooks.erroutine();
        returnax(asked);
    } else {
        fflush(stdout);
        returnax(int(write(fd, cpu.m + buf, count)));
    }
}

// Access modes 0 (read), 1 (write) and 2 (read and write) only: any other
// value fails with -1 and never reaches the host, so that no creating,
// truncating or other flag can be passed in.
static void sysopen()
{
    std::string name = cstring(spadr());
    int mode = spint();
    returnax(mode <= 2 ? open(name.c_str(), mode) : -1);
}

static void sysclose()
{
    int fd = spint();
    if (cpu.traceflag && fd == 1) {
        error("close call standard output cannot be traced");
        returnax(1);
        return;
    }
    returnax(close(fd));
}

static void syscreat()
{
    std::string name = cstring(spadr());
    returnax(creat(name.c_str(), spint() & 07777));
}

static void syslink()
{
    std::string from = cstring(spadr());
    std::string to = cstring(spadr());
    returnax(link(from.c_str(), to.c_str()));
}

// Call 11: the named file must exist; the loader then takes it as its
// load-file argument, so the base name is the text before its first "."
// (the name prog2.88 loads prog2.88), and the new program gets no arguments.
static void sysload()
{
    std::string name = cstring(spadr());
    FILE *f = fopen(name.c_str(), "rb");
    if (!f) {
        snprintf(cpu.errbuf, sizeof cpu.errbuf, "Interpreter 8088 cannot open %s", name.c_str());
        hooks.erroutine();
        returnax(-1);
        return;
    }
    const char *argv[] = {name.c_str()};
    if (load(1, argv) != 0)
        returnax(-1);
    if (loadin.prog)
        fclose(loadin.prog);
    loadin.prog = nullptr;
    fclose(f);
}

static void syslseek()
{
    int fd = spint();
    uint16_t lo = spint(), hi = spint();
    int origin = spint();
    off_t r = lseek(fd, off_t(int32_t(uint32_t(hi) << 16 | lo)), origin);
    returnax(int(r));
    setreg(DX, uint16_t(uint64_t(r) >> 16));
}

static void sysgetchar()
{
    int c = cpu.traceflag ? traceside.getchbp() : getchar();
    if (c == 4 && sys.eolgezien)
        c = -1;
    sys.eolgezien = c == '\n';
    returnax(c);
}

static void sysputchar()
{
    int c = spint();
    if (cpu.traceflag) {
        traceside.nextput(c);
        returnax(c);
        return;
    }
    int r = putchar(c);
    fflush(stdout);
    returnax(r);
}

// Call 121: the formatted text goes into the program's buffer with a NUL
// after it; it is cut where the memory image ends (the NUL takes the last
// byte).
static void sysformat()
{
    uint32_t buf = spadr();
    uint32_t fmt = spadr();
    Sink out;
    out.dst = cpu.m + buf;
    out.room = room(buf, IMAGEEND) > 0 ? room(buf, IMAGEEND) - 1 : 0;
    formatcall(fmt, 6, "not more than 6 conversions in printf", out);
    if (room(buf, IMAGEEND) > 0)
        cpu.m[buf + out.count] = 0;
    returnax(int(out.count));
}

static void sysscan()
{
    uint32_t text = spadr();
    uint32_t fmt = spadr();
    returnax(scancall(text, fmt));
}

// Call 127; in the tracer the text goes through a 1400-byte buffer, of which
// the last byte is kept for a terminator: output beyond 1399 characters is
// dropped.
static void sysprintf()
{
    uint32_t fmt = spadr();
    Sink out;
    const char *toomany = "not more than 7 conversions in printf";
    if (cpu.traceflag) {
        uint8_t buf[1400];
        out.dst = buf;
        out.room = sizeof buf - 1;
        int taken = formatcall(fmt, 7, toomany, out);
        for (size_t i = 0; i < out.count; i++)
            traceside.nextput(buf[i]);
        returnax(1 + taken);
        return;
    }
    out.out = stdout;
    formatcall(fmt, 7, toomany, out);
    fflush(stdout);
    returnax(int(out.count));
}

static void sysexit()
{
    int status = spint();
    if (cpu.traceflag)
        traceside.exitscreen();
    endrun(status);
}

static void sysfork()
{
    fflush(stdout);
    fflush(stderr);
    returnax(int(fork()));
}

void syscal()
{
    sys.syssp = uint32_t(cpu.ss) * 16 + reg(SP) + 2;
    int call = static_cast<int8_t>(cpu.m[(sys.syssp - 2) % MEMSIZE]);
    switch (call) {
    case 1: sysexit(); break;
    case 2: sysfork(); break;
    case 3: sysread(); break;
    case 4: syswrite(); break;
    case 5: sysopen(); break;
    case 6: sysclose(); break;
    case 8: syscreat(); break;
    case 9: syslink(); break;
    case 11: sysload(); break;
    case 19: syslseek(); break;
    case 64: {
        int w = spint(), h = spint();
        bitmapopen(w, h, spint());
        break;
    }
    case 65: {
        int w = spint(), h = spint();
        bitmapdump(w, h, spadr());
        break;
    }
    case 117: sysgetchar(); break;
    case 121: sysformat(); break;
    case 122: sysputchar(); break;
    case 125: sysscan(); break;
    case 127: sysprintf(); break;
    default:
        snprintf(cpu.errbuf, sizeof cpu.errbuf, "Unimplemented sys call %d", call);
        hooks.erroutine();
        endrun(1);
        break;
    }
}
