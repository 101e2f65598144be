#include "loader.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "cpu.h"
#include "hooks.h"
#include "report.h"
#include "sidefiles.h"
#include "traceside.h"

Loader loader;
const char nulsymbol[12] = "NULLSYMBOL";

// Everything read from the files before any of it is used: a file that turns
// out to be truncated or beyond the tables is rejected before the machine or
// the tables change, so a failed load (by call 11 too) leaves the running
// program intact.
namespace {
struct Staged {
    Outhead head;
    Outsect sect[MAXSECT];
    uint32_t place[MAXSECT];            // physical address of each section's first byte
    uint8_t contents[MAXMEMORY];        // the sections' bytes, one after the other
    uint64_t total;                     // sum of the sizes (no 32-bit wrap)
    Outrelo relo[MAXRELO];
    Outname name[MAXNAMES];
    char strings[STRINGSIZE + 1];
    int32_t stringstart;                // file offset of the string area

    int32_t lnfilarr[LNFILSIZE];
    int16_t lndotarr[LNSIZE];
    int16_t dotlnarr[DOTSIZE];
    int32_t maxln;
    FILE *L, *INP, *CMD;
    int inpfl, cmdfl;
};
Staged st;
}  // namespace

int hashstring(const char *text) { return (static_cast<signed char>(text[0]) - 65) & 31; }

// One record read byte by byte, each counted in lfptr and a missing one
// read as 0xFF, then decoded by the shared record reader.
template <uint32_t N, typename R> static R readrecord(FILE *f, R (*decode)(const uint8_t *))
{
    uint8_t b[N];
    for (uint8_t &x : b)
        x = uint8_t(getbyte(f));
    return decode(b);
}

static int fail(int fatal)
{
    if (fatal)
        endrun(1);
    return 1;
}

static void closestaged()
{
    for (FILE **f : {&st.L, &st.INP, &st.CMD}) {
        if (*f && *f != stdin)
            fclose(*f);
        *f = nullptr;
    }
}

static void setname(char *out, const char *ext)
{
    snprintf(out, sizeof loader.fname88, "%s%s", loader.basename, ext);
}

// Warnings about a missing or stale load file; the load goes on after each.
static void staleness()
{
    if (!loadin.prog) {
        say("Warning: Interpreter 8088 could not find file %s\n", loader.fname88);
        hooks.pause(5);
    }
    bool source = stat(loader.fnameS, &loader.astat) == 0;
    if (!source) {
        say("Warning: Does %s exist?\n", loader.fnameS);
        hooks.pause(2);
    }
    loader.t1 = loader.astat.st_mtime;
    bool loadfile = stat(loader.fname88, &loader.astat) == 0;
    if (!loadfile) {
        say("Warning Does %s exist?\n", loader.fname88);
        hooks.pause(5);
    } else {
        loader.t2 = loader.astat.st_mtime;
    }
    // Ages are compared only when both files are there: a load file that
    // is missing is not older than its source.
    if (source && loadfile && uint64_t(loader.t2) < uint64_t(loader.t1)) {
        say("Warning %s is older than %s.\n", loader.fname88, loader.fnameS);
        hooks.pause(5);
    }
}

static FILE *openor(const char *name, FILE *otherwise, int &fl)
{
    FILE *f = fopen(name, "rb");
    fl = f != nullptr;
    return f ? f : otherwise;
}

// vedra: the line map, the program input and command streams, the folded
// source.  Returns 0, or 1 (rejected), or 2 (fatal).
static int readsidefiles()
{
    setname(loader.fnameS, ".$");
    setname(loader.fnameL, ".#");
    setname(loader.fnamei, ".i");
    setname(loader.fnamet, ".t");
    FILE *map = fopen(loader.fnameL, "rb");
    if (!map) {
        say("Cannot open %s\n", loader.fnameL);
        return 2;
    }
    std::fill(std::begin(st.lndotarr), std::end(st.lndotarr), 0);
    std::fill(std::begin(st.dotlnarr), std::end(st.dotlnarr), 0);
    int32_t line = 0, addr = 0, li = 0, ai = 0;
    while (getlinepair(map, line, addr) > 0) {
        if (line >= LNSIZE || addr >= DOTSIZE) {
            if (line >= LNSIZE)
                say("line map %s: line %ld beyond the limit of %d\n", loader.fnameL, long(line), LNSIZE - 1);
            else
                say("line map %s: address %ld beyond the limit of %d\n", loader.fnameL, long(addr), DOTSIZE - 1);
            fclose(map);
            return 1;
        }
        for (; li <= line; li++)
            st.lndotarr[li] = int16_t(addr);
        for (; ai <= addr; ai++)
            st.dotlnarr[ai] = int16_t(line);
    }
    fclose(map);
    st.INP = openor(loader.fnamei, stdin, st.inpfl);
    st.CMD = openor(loader.fnamet, stdin, st.cmdfl);
    st.L = fopen(loader.fnameS, "rb");
    if (!st.L) {
        say("Cannot open %s\n", loader.fnameS);
        return 2;
    }
    Foldedindex x = indexfolded(st.L, st.lnfilarr, LNFILSIZE);
    if (x.more) {
        say("folded source %s: more than %d lines, the limit\n", loader.fnameS, LNFILSIZE - 2);
        return 1;
    }
    st.maxln = x.maxln;
    return 0;
}

static bool truncated()
{
    if (loadin.ended)
        say("truncated load file\n");
    return loadin.ended;
}

// Reads and checks the load file.  Returns 0, or 1 (rejected), or 2 (fatal).
static int readloadfile()
{
    FILE *f = loadin.prog;
    loadin.lfptr = 0;
    loadin.ended = false;
    Outhead &h = st.head;
    h.magic = getsh(f);
    if (h.magic != MAGIC) {
        say("wrong magic load file\n");
        return 1;
    }
    h.stamp = getsh(f);
    h.flags = getsh(f);
    h.nsect = getsh(f);
    h.nrelo = getsh(f);
    h.nname = getsh(f);
    h.nemit = getint(f);
    h.nchar = getint(f);
    if (truncated())
        return 1;
    // Files beyond the tables are rejected whole.
    if (h.nsect > MAXSECT || h.nrelo > MAXRELO || h.nname > MAXNAMES || h.nchar > uint32_t(STRINGSIZE)) {
        if (h.nsect > MAXSECT)
            say("too many sections in load file: %u, the limit is %d\n", h.nsect, MAXSECT);
        else if (h.nrelo > MAXRELO)
            say("too many relocation records in load file: %u, the limit is %d\n", h.nrelo, MAXRELO);
        else if (h.nname > MAXNAMES)
            say("too many names in load file: %u, the limit is %d\n", h.nname, MAXNAMES);
        else
            say("string area of load file too large: %lu bytes, the limit is %d\n", (unsigned long)h.nchar,
                STRINGSIZE);
        return 1;
    }

    st.total = 0;
    for (int k = 0; k < h.nsect; k++) {
        Outsect &s = st.sect[k];
        s = readrecord<SECTIONSIZE>(f, getsectrecord);
        if (truncated())
            return 1;
        st.total += s.size;
        if (st.total > MAXMEMORY) {
            say("Insufficient amount of memory %llx\n", static_cast<unsigned long long>(st.total));
            return 2;
        }
        // The bytes in the file are the section without its reserved end;
        // more would spill over the next section and the stack.
        if (s.flen > s.size) {
            say("section %d of load file holds more bytes than its size\n", k);
            return 1;
        }
    }

    // Places: sections 0 and 1 at their base (section 1 relative to DS),
    // later ones right after the bytes of the one before; each moved up to
    // its alignment.
    uint32_t ds16 = 0, copied = 0;
    uint64_t end = 0;
    for (int k = 0; k < h.nsect; k++) {
        Outsect &s = st.sect[k];
        if (int64_t(s.foff) < loadin.lfptr) {
            say("misalignment in load file\n");
            return 1;
        }
        uint64_t dest = k < 2 ? uint64_t(ds16) + s.base : end;
        uint64_t a = s.align ? s.align : 1;
        dest = (dest + a - 1) / a * a;
        st.place[k] = uint32_t(dest % MEMSIZE);
        if (k >= 2)
            s.base = uint32_t(dest - ds16);
        for (uint32_t i = 0; i < s.flen; i++)
            st.contents[copied + i] = uint8_t(getbyte(f));
        if (truncated())
            return 1;
        copied += s.flen;
        end = dest + s.flen;
        if (k == 0)
            ds16 = (st.sect[0].size + 15) / 16 * 16;
    }

    for (int i = 0; i < h.nrelo; i++) {
        Outrelo &r = st.relo[i];
        r = readrecord<RELOCSIZE>(f, getrelorecord);
        if (r.name >= SYMTABSIZE && !loadin.ended) {
            say("relocation %d of load file refers to name %u, beyond the limit of %d\n", i, r.name, MAXNAMES);
            return 1;
        }
    }
    if (truncated())
        return 1;

    for (int i = 0; i < h.nname; i++)
        st.name[i] = readrecord<NAMESIZE>(f, getnamerecord);
    if (truncated())
        return 1;
    st.stringstart = loadin.lfptr;
    for (uint32_t i = 0; i < h.nchar; i++)
        st.strings[i] = char(getbyte(f));
    st.strings[h.nchar] = 0;
    if (truncated())
        return 1;
    for (int i = 0; i < h.nname; i++) {
        uint32_t soff = st.name[i].soff;
        if (soff != 0 && (soff < uint32_t(st.stringstart) || soff - uint32_t(st.stringstart) >= h.nchar)) {
            say("name %d of load file has its text outside the string area\n", i);
            return 1;
        }
    }
    return 0;
}

// The argument area: the count, the pointers, a zero word, the texts.
// Returns its size, or -1 when it would not stay below ARGSIZE bytes.
static int argarea(int n, const char *const *args)
{
    if (n == 0)
        return 0;
    size_t size = size_t(n) + 4;
    for (int i = 0; i < n; i++)
        size += strlen(args[i]);
    return size >= size_t(ARGSIZE) ? -1 : int(size & 0xFFE);
}

static void placeargs(int n, const char *const *args, int size)
{
    loader.maxsp = uint16_t(STACKTOP - size);
    uint16_t sp = n ? uint16_t(loader.maxsp - 2 * n - 2) : loader.maxsp;
    setreg(SP, sp);
    setreg(BP, sp);
    if (n == 0)
        return;
    putword(at(cpu.ss, sp), uint16_t(n));
    uint16_t text = uint16_t(loader.maxsp + 2);
    for (int i = 0; i < n; i++) {
        putword(at(cpu.ss, uint16_t(sp + 2 + 2 * i)), text);
        size_t len = strlen(args[i]) + 1;
        memcpy(at(cpu.ss, text), args[i], len);
        text = uint16_t(text + len);
    }
    putword(at(cpu.ss, loader.maxsp), 0);
}

// Source line n of the folded source into inbuf (at most 1023 bytes).
static void readline(int n)
{
    loader.inbuf[0] = 0;
    if (!loader.L || n <= 0 || n >= loader.maxln || n >= LNFILSIZE)
        return;
    long from = loader.lnfilarr[n];
    long len = n + 1 < loader.maxln ? loader.lnfilarr[n + 1] - from : 1023;
    len = std::clamp(len, 0L, 1023L);
    if (fseek(loader.L, from, SEEK_SET) != 0)
        return;
    size_t got = fread(loader.inbuf, 1, size_t(len), loader.L);
    loader.inbuf[got] = 0;
}

int lcs(const char *text, int i)
{
    const Symbol *symtab = loader.symtab;
    for (const char *t = text;;) {
        while (*t && (static_cast<signed char>(*t) <= ' ' || *t == ':'))
            t++;
        if (!*t)
            return -1;
        const char *w = t;
        for (;; t++) {
            signed char c = static_cast<signed char>(*t);
            if (c == 0 || c == '\n' || c == '!' || (c >= 1 && c <= 8) || c == 127 || c < 0)
                return -1;
            if (c == ':' || c <= ' ')
                break;
        }
        if (*t != ':') {                // a word that is not a label: go on after it
            t++;
            continue;
        }
        size_t len = size_t(t - w);
        int k = loader.symhash[hashstring(w)];
        while (k >= 0 && k != i && symtab[k].link >= 0)
            k = symtab[k].link;
        if (k == i && strlen(symtab[k].text) == len && memcmp(symtab[k].text, w, len) == 0)
            return 0;
        t++;                            // a line may define several labels
    }
}

void symlcorr(int i)
{
    Symbol &s = loader.symtab[i];
    for (int n = s.line; n > 0 && n < LNSIZE && loader.lndotarr[n] == s.value; n--) {
        readline(n);
        if (lcs(loader.inbuf, i) == 0) {
            s.line = n;
            return;
        }
    }
}

void relocate(int i)
{
    const Outrelo &r = loader.relocarr[i];
    if (r.sect < 2 || r.sect > loader.nsect + 1)
        return;
    int width = r.kind & 3;
    uint32_t place = (r.addr & 0xFFFF) + loader.segmhead[r.sect - 2].base + (r.sect > 2 ? uint32_t(cpu.ds) * 16 : 0);
    uint32_t v = 0;
    for (int b = 0; b < width; b++)
        v |= uint32_t(cpu.m[(place + b) % MEMSIZE]) << 8 * b;
    v += uint32_t(loader.symtab[r.name].value);
    for (int b = 0; b < width; b++)
        cpu.m[(place + b) % MEMSIZE] = uint8_t(v >> 8 * b);
}

// The label in effect for every source line.
static void labelsinlines()
{
    const Symbol *symtab = loader.symtab;
    int32_t s = 0, c = 0, nsym = loader.nsymtab;
    for (int n = 0; n <= loader.maxln && n < LNSIZE; n++) {
        while (s < nsym && !(symtab[s].type == 2 && symtab[s].line >= n && symtab[s].text[0] != '.'))
            s++;
        if (s < nsym && symtab[s].line == n)
            c = s;
        loader.lnsymarr[n] = int16_t(c);
        for (int k = c + 1; k <= nsym; k++)
            if (symtab[k].type == 2 && symtab[k].line == n)
                loader.lnsymarr[n] = int16_t(k);
    }
}

// Puts what was read in place.  Cannot fail.
static void apply(int nargs, const char *const *args, int argsize)
{
    memset(loader.inbuf, 0, 1024);
    int16_t sp = int16_t(reg(SP));
    size_t clear = sp > 0 ? size_t(sp) : MEMSIZE;
    if (!cpu.blank)
        memset(cpu.m, 0, clear);
    cpu.blank = false;

    if (cpu.traceflag) {
        std::swap(st.L, loader.L);
        std::swap(st.INP, loader.INP);
        std::swap(st.CMD, loader.CMD);
        closestaged();                  // the streams of the program loaded before
        loader.inpfl = st.inpfl;
        loader.cmdfl = st.cmdfl;
        memcpy(loader.lnfilarr, st.lnfilarr, sizeof st.lnfilarr);
        memcpy(loader.lndotarr, st.lndotarr, sizeof st.lndotarr);
        memcpy(loader.dotlnarr, st.dotlnarr, sizeof st.dotlnarr);
        loader.maxln = st.maxln;
        traceside.resetdisplay();
    }

    // A program loaded by a system call behind a segment-override prefix
    // starts without it: restoring DS and SS belongs to the program before.
    cpu.ovr = 0;
    gocs(0, 0);
    cpu.es = cpu.ds = cpu.ss = 0;
    if (cpu.traceflag)
        traceside.cleardatarows();

    const Outhead &h = st.head;
    loader.nsect = h.nsect;
    cpu.codelength = 0;
    if (h.nsect > 0)
        cpu.codelength = int32_t(st.sect[0].size);
    cpu.ss = uint16_t((st.total + 31) / 16);
    uint32_t copied = 0;
    for (int k = 0; k < h.nsect; k++) {
        loader.segmhead[k] = st.sect[k];
        for (uint32_t i = 0; i < st.sect[k].flen; i++)
            cpu.m[(st.place[k] + i) % MEMSIZE] = st.contents[copied + i];
        copied += st.sect[k].flen;
        if (k == 0) {
            cpu.ds = cpu.es = uint16_t((st.sect[0].size + 15) / 16);
            setreg(SP, STACKTOP);
            setreg(BP, STACKTOP);
        }
    }
    loader.maxsp = STACKTOP;

    loader.nrelo = h.nrelo;
    std::copy(st.relo, st.relo + h.nrelo, loader.relocarr);
    if (cpu.traceflag)
        traceside.resetbreakpoints();

    Symbol *symtab = loader.symtab;
    std::fill(symtab, symtab + SYMTABSIZE, Symbol{0, nulsymbol, -1, 0, 0});
    std::fill(std::begin(loader.symhash), std::end(loader.symhash), -1);
    memcpy(loader.stringfield, st.strings, sizeof st.strings);
    loader.nsymtab = h.nname;
    int32_t tail[HASHSIZE];
    for (int i = 0; i < h.nname; i++) {
        const Outname &n = st.name[i];
        Symbol &s = symtab[i];
        s.type = uint8_t(n.type);
        s.value = int32_t(n.value);
        if (s.type == 2)
            s.line = n.value < uint32_t(DOTSIZE) ? loader.dotlnarr[n.value] : 0;
        else if (s.type >= 4 && s.type <= h.nsect + 1)
            s.value = int32_t(n.value + loader.segmhead[s.type - 2].base);   // modulo 2^32, as in the file
        s.text = n.soff ? loader.stringfield + (n.soff - uint32_t(st.stringstart)) : "";
        int chain = hashstring(s.text);
        if (loader.symhash[chain] < 0)
            loader.symhash[chain] = i;
        else
            symtab[tail[chain]].link = i;
        tail[chain] = i;
    }

    if (cpu.traceflag)
        traceside.resetdepth();
    std::fill(loader.lnsymarr, loader.lnsymarr + 2048, int16_t(loader.nsymtab - 2));
    for (int i = 0; i < loader.nsymtab - 2; i++)
        if (symtab[i].type == 2)
            symlcorr(i);
    labelsinlines();
    for (int i = 0; i < loader.nrelo; i++)
        relocate(i);

    if (cpu.traceflag) {
        memset(loader.inbuf, 0, 1024);
        traceside.firstscreen();
    } else {
        loader.INP = stdin;
    }
    placeargs(nargs, args, argsize);
}

int load(int argc, const char *const *argv)
{
    // The name ends at the first "." of its last path component, so that
    // "./hello" and "hw.1/alice/hello" name the program hello in their
    // folders.
    const char *arg = argc > 0 ? argv[0] : "";
    const char *last = strrchr(arg, '/');
    last = last ? last + 1 : arg;
    size_t len = size_t(last - arg) + strcspn(last, ".");
    snprintf(loader.basename, sizeof loader.basename, "%.*s", int(std::min<size_t>(len, 99)), arg);
    setname(loader.fnameS, ".s");
    setname(loader.fname88, ".88");
    loadin.prog = fopen(loader.fname88, "rb");
    staleness();

    int nargs = argc > 0 ? argc - 1 : 0;
    const char *const *args = argc > 0 ? argv + 1 : argv;
    int argsize = argarea(nargs, args);
    if (argsize < 0) {
        say("program arguments too long: the limit is %d bytes\n", ARGSIZE - 1);
        return 1;
    }

    int result = cpu.traceflag ? readsidefiles() : 0;
    if (result == 0)
        result = readloadfile();
    if (result != 0) {
        closestaged();
        return fail(result == 2);
    }
    apply(nargs, args, argsize);
    return 0;
}
