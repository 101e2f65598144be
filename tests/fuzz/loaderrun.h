// One run of the loader on arbitrary files, shared by the libFuzzer target
// and the ordinary test that replays inputs through it.
//
//   0      bit 0: the tracer's build (traceflag; the side files are read);
//          bit 1: no line map; bit 2: no folded source; bit 3: an .s file
//          newer than the load file; bits 4-5: number of program arguments
//   1-2    length of the line map (.#)
//   3-4    length of the folded source (.$)
//   then the line map, the folded source, and the rest is the load file (.88)
//
// In the tracer's build a loaded program is then traced for a few stops,
// each refreshing the whole display from the tables just built: single
// steps, a count of three, data dumps of labels, a repaint, a quit.  No
// command runs to a line or a depth, which an arbitrary program may never
// reach.
#pragma once

#include <sys/stat.h>
#include <sys/time.h>

#include "commands.h"
#include "display.h"
#include "fuzzhost.h"
#include "interp.h"
#include "loader.h"
#include "screen.h"
#include "tracer.h"
#include "traceside.h"

// The first broken invariant of the loader's tables, or nullptr.
inline const char *loaderinvariant()
{
    const Loader &l = loader;
    if (l.nsymtab < 0 || l.nsymtab > MAXNAMES)
        return "name count beyond the table";
    for (int i = 0; i < SYMTABSIZE; i++) {
        const char *t = l.symtab[i].text;
        bool instrings = t >= l.stringfield && t < l.stringfield + sizeof l.stringfield;
        if (!instrings && t != nulsymbol && *t != 0)
            return "a name's text outside the string area";
        if (instrings && !memchr(t, 0, size_t(l.stringfield + sizeof l.stringfield - t)))
            return "a name's text not terminated";
        if (l.symtab[i].link >= SYMTABSIZE || l.symtab[i].link < -1)
            return "a hash link outside the name table";
    }
    for (int c = 0; c < HASHSIZE; c++)
        if (l.symhash[c] < -1 || l.symhash[c] >= SYMTABSIZE)
            return "a hash head outside the name table";
    for (int n = 0; n < LNSIZE; n++)
        if (l.lnsymarr[n] < -2 || l.lnsymarr[n] > std::max<int>(l.nsymtab, 0))
            return "a line's label outside the name table";
    if (cpu.traceflag && (l.maxln < 2 || l.maxln > LNFILSIZE))
        return "line count of the folded source beyond the table";
    if (l.nsect < 0 || l.nsect > MAXSECT || l.nrelo < 0 || l.nrelo > MAXRELO)
        return "section or relocation count beyond the table";
    if (cpu.cs16 != uint32_t(cpu.cs) * 16)
        return "cs16 differs from cs*16";
    return nullptr;
}

// The host's own side of the tracer, as it is before the tracer links in.
inline const Traceside hosttraceside = traceside;

// The terminal: always at its end.
inline FILE *fuzzterm()
{
    static FILE *null = fopen("/dev/null", "r");
    return null;
}

// The tracer's own hooks (its stop, its message line, the call depth, the
// breakpoint trap) over the checking ones; its pauses do not wait.
inline void fuzztracerhooks()
{
    fuzzcheckinghooks();
    tracerlink();
    traceside.install();
    hooks.pause = [](int) {};
}

// Closes the streams the loader left open.
inline void loaderclose()
{
    for (FILE **f : {&loader.L, &loader.INP, &loader.CMD}) {
        if (*f && *f != stdin && *f != fuzzterm())
            fclose(*f);
        *f = nullptr;
    }
    if (loadin.prog)
        fclose(loadin.prog);
    loadin.prog = nullptr;
}

// The tracer's screen goes nowhere.
inline FILE *fuzzscreen()
{
    static FILE *null = fopen("/dev/null", "w");
    return null;
}

inline const char *loaderrun(const uint8_t *data, size_t size)
{
    Fuzzinput in{data, size, 5};
    uint8_t flags = in.byte(0);
    size_t nmap = in.word(1), nsrc = in.word(3);
    const uint8_t *map = in.take(nmap);
    const uint8_t *src = in.take(nsrc);
    size_t n88 = size;
    const uint8_t *bytes88 = in.take(n88);

    const std::string dir = scratchfolder("loader"), base = dir + "/prog";
    scratchclear(dir);
    scratchwrite(base + ".88", bytes88, n88);
    if (!(flags & 2))
        scratchwrite(base + ".#", map, nmap);
    if (!(flags & 4))
        scratchwrite(base + ".$", src, nsrc);
    if (flags & 8) {
        scratchwrite(base + ".s", nullptr, 0);
        struct timeval later[2] = {{2000000000, 0}, {2000000000, 0}};
        utimes((base + ".s").c_str(), later);
    }

    cpureset();
    cpu.traceflag = flags & 1;
    cpu.stopvlag = cpu.traceflag;
    traceside = hosttraceside;
    if (cpu.traceflag)
        fuzztracerhooks();
    else
        fuzzcheckinghooks();
    scr.out = fuzzscreen();
    cmds.term = fuzzterm();
    cmds.ttyname = "/dev/null";

    static const char *const argv[] = {nullptr, "a", "bc", "def"};
    const char *args[4] = {base.c_str(), argv[1], argv[2], argv[3]};
    int result = load(1 + (flags >> 4 & 3), args);
    const char *broken = nullptr;
    if (result == 0 && !cpu.finished)
        broken = loaderinvariant();
    if (result == 0 && !cpu.finished && !broken && cpu.traceflag) {
        // A few stops of the tracer, whose commands come from a stream that
        // then ends (and so quits); the program's input ends at once.
        static const char commands[] = "\n\n/A/d\n/./d\n/_/4d\n3\nd\nR\n\n";
        if (loader.CMD && loader.CMD != stdin)
            fclose(loader.CMD);
        loader.CMD = fmemopen(const_cast<char *>(commands), sizeof commands - 1, "r");
        loader.cmdfl = 1;
        if (loader.INP && loader.INP != stdin)
            fclose(loader.INP);
        loader.INP = nullptr;
        loader.inpfl = -1;
        hooks.syscal = [] {};
        interp();
        broken = loaderinvariant();
    }
    loaderclose();
    return broken;
}
