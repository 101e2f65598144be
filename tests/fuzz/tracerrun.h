// One run of the tracer on arbitrary command lines and program input,
// shared by the libFuzzer target and the ordinary test that replays inputs
// through it.  The traced program is tracer/prog.s (assembled as prog.88,
// prog.# and prog.$): it reads its input a line piece and then a character
// at a time to its end, calls a subroutine, writes to standard output and
// error and prints its counts.
//
//   0      bit 0: the commands come from the .t file (else they are typed,
//          before the rest); bit 1: an .i file holds program input
//   1-2    length of the commands
//   3-4    length of the .i file
//   then the commands, the .i file, and the rest is typed on the terminal
//
// The terminal is a file at its end after what is typed, and the terminal
// device reopened after the first end of input is /dev/null, so every run
// ends: with the end of the commands, or with the second end of input.
#pragma once

#include "breakpoints.h"
#include "loaderrun.h"
#include "syscal.h"
#include "syscalrun.h"

// The traced program's input can overwrite its stack and code, and then it
// runs any bytes, system calls among them.  The tracer's part of the calls
// (its input, output and message lines, the exit, the load of another
// program, the formatting calls) runs as it is; the others are answered
// here as failed (AX = -1): no fork, no bitmap shell, no file made, and no
// descriptor of the harness touched.  A program loaded by call 11 has its
// name kept in the scratch directory.
inline void tracersyscal()
{
    uint32_t frame = uint32_t(cpu.ss) * 16 + reg(SP), args = frame + 2;
    int call = int8_t(cpu.m[frame % MEMSIZE]);
    uint16_t fd = sysword(args);
    // Reads from 0 (the tracer's input), writes to 1 and 2 (its output and
    // message lines), the refused close of 1.
    bool own = (call == 3 && fd == 0) || (call == 4 && (fd == 1 || fd == 2)) || (call == 6 && fd == 1);
    switch (call) {
    case 2: case 5: case 8: case 9: case 19: case 64: case 65:
        returnax(-1);
        return;
    case 3: case 4: case 6:
        if (!own) {
            returnax(-1);
            return;
        }
        break;
    case 11:
        sysconfinename(args, 0);
        break;
    }
    syscal();
}

// Copies the traced program's three files into the scratch directory (once).
inline void tracerprogram(const std::string &dir)
{
    for (const char *ext : {".88", ".#", ".$"}) {
        std::string from = dir + "/prog" + ext, to = scratchfolder("tracer") + "/prog" + ext;
        FILE *f = fopen(from.c_str(), "rb");
        if (!f) {
            fprintf(stderr, "cannot read %s\n", from.c_str());
            abort();
        }
        std::string bytes;
        for (int c; (c = getc(f)) != EOF;)
            bytes += char(c);
        fclose(f);
        scratchwrite(to, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    }
}

// The first broken invariant of the tracer's state, or nullptr.
inline const char *tracerinvariant()
{
    if (cmds.inbpu < 0 || cmds.inbpl < 0 || cmds.inbpu > cmds.inbpl || cmds.inbpl >= int(sizeof loader.inbuf))
        return "input positions outside the input buffer";
    if (!memchr(cmds.cmdline, 0, sizeof cmds.cmdline))
        return "command line not terminated";
    if (!memchr(cmds.labfield, 0, sizeof cmds.labfield))
        return "label field not terminated";
    // A control character in the last column puts its second character in
    // the line's spare byte: the position may reach one beyond the line.
    if (disp.puthp < -1 || disp.puthp > OUTWIDTH + 1)
        return "output position outside its line";
    if (disp.datadp < 0 || disp.datadp > DATAROWS)
        return "data row count beyond the rows";
    // The line map puts every line of this program in its code; entry 0,
    // the temporary breakpoint, holds -1 when none is planted.
    for (int i = 0; i < NBP; i++) {
        const Breakpoint &b = bps.bparr[i];
        bool planted = i == 0 ? b.address != -1 : b.used;
        if (planted && (b.address < 0 || b.address >= cpu.codelength))
            return "a breakpoint outside the code";
    }
    return loaderinvariant();
}

inline const char *tracerrun(const uint8_t *data, size_t size)
{
    Fuzzinput in{data, size, 5};
    uint8_t flags = in.byte(0);
    size_t ncmd = in.word(1), ninp = in.word(3);
    const uint8_t *commands = in.take(ncmd);
    const uint8_t *input = in.take(ninp);
    size_t nterm = size;
    const uint8_t *typed = in.take(nterm);

    const std::string dir = scratchfolder("tracer"), base = dir + "/prog", ttyname = dir + "/tty";
    scratchclear(dir, "prog.88\0prog.#\0prog.$\0");
    std::string term = std::string(reinterpret_cast<const char *>(commands), flags & 1 ? 0 : ncmd) +
                       std::string(reinterpret_cast<const char *>(typed), nterm);
    scratchwrite(ttyname, reinterpret_cast<const uint8_t *>(term.data()), term.size());
    if (flags & 1)
        scratchwrite(base + ".t", commands, ncmd);
    if (flags & 2)
        scratchwrite(base + ".i", input, ninp);

    cpureset();
    cpu.traceflag = 1;
    cpu.stopvlag = 1;
    fuzztracerhooks();
    hooks.syscal = tracersyscal;
    scr.out = fuzzscreen();
    FILE *tty = fopen(ttyname.c_str(), "rb");
    cmds.term = tty;
    cmds.ttyname = "/dev/null";
    sys.eolgezien = 1;

    const char *args[] = {base.c_str()};
    const char *broken = nullptr;
    if (load(1, args) != 0 || cpu.finished) {
        broken = "the traced program does not load";
    } else {
        for (FILE **f : {&loader.INP, &loader.CMD})
            if (*f == stdin)
                *f = tty;
        interp();
        if (!cpu.finished)
            broken = "the run returned unfinished";
        else
            broken = tracerinvariant();
    }
    for (FILE **f : {&loader.INP, &loader.CMD})
        if (*f == tty)
            *f = nullptr;
    loaderclose();
    fclose(tty);
    cmds.term = fuzzterm();
    return broken;
}
