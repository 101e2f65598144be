#include "display.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "breakpoints.h"
#include "commands.h"
#include "cpu.h"
#include "hooks.h"
#include "loader.h"
#include "screen.h"

Display disp;

void wput(int r, int c, const char *format, ...)
{
    char text[SCREENSIZE];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    // A field wider than its place runs on to the right, but no further
    // than column 79: column 80 keeps the NUL (a blank on the screen), and
    // the row below is not touched.
    n = std::clamp(n, 0, COLS - 1 - c);
    text[n] = 0;
    memcpy(scr.window + pos(r, c), text, size_t(n + 1));
}

uint16_t curoffset() { return uint16_t(ip() - 1); }
int curline() { return addrline(curoffset()); }
int curlabel() { return linelabel(curline()); }

void gtabstr(int n, char *dst, FILE *stream)
{
    int k = 0;
    while (k < n && stream) {
        int c = getc(stream);
        if (c == EOF || c == '\r' || c == '\n')
            break;
        if (c == '\t') {
            dst[k] = ' ';
            // The tab stays until the field reaches the next multiple of 8.
            if (k % 8 != 7)
                ungetc(c, stream);
            k++;
            continue;
        }
        // NUL is a blank; the other controls, DEL and the bytes 128-255
        // show as "." (as in the data rows): the window is sent as it is.
        dst[k++] = c == 0 ? ' ' : c < 32 || c >= 127 ? '.' : char(c);
    }
    memset(dst + k, ' ', size_t(n - k));
}

// A character of the program's output or input, as the screen shows it: a
// control character in caret form ("^A", "^?" for DEL), a byte 128-255 as
// "." (one column, as in the data rows).  Writes one or two characters
// through put.
template <class Put> static void printable(signed char c, Put put)
{
    if (c < 0) {
        put('.');
    } else if (c < 32 || c == 127) {
        put('^');
        put(c == 127 ? '?' : char(c + 64));
    } else {
        put(char(c));
    }
}

// The register and stack fields are formatted by hand: they are drawn at
// every stop and at every count-down report of a run, and the general
// formatter costs more than the rest of the update.  Like wput, a field is
// followed by a terminator (the update turns them into blanks).
//
// v in hexadecimal with at least `least` digits, then `suffix`, at row r,
// column c.
static void whex(int r, int c, unsigned v, int least, const char *suffix = "")
{
    char text[16], *e = text + 8, *p = digits(e, v, 16, least);
    while (*suffix)
        *e++ = *suffix++;
    *e = 0;
    std::memcpy(scr.window + pos(r, c), p, size_t(e - p + 1));
}

// v in decimal, right-aligned in six places ("%6d" of a 16-bit value).
static void wdec6(int r, int c, int v)
{
    char text[8], *p = digits(text + 7, v < 0 ? 0u - unsigned(v) : unsigned(v), 10);
    text[7] = 0;
    if (v < 0)
        *--p = '-';
    while (p > text + 1)
        *--p = ' ';
    std::memcpy(scr.window + pos(r, c), p, 7);
}

static void registers()
{
    whex(0, 4, cpu.cs, 2);
    whex(0, 18, cpu.ds, 3);
    static const Word words[] = {AX, BX, CX, DX};
    for (int k = 0; k < 4; k++) {
        whex(1 + k, 3, cpu.r[2 * words[k] + 1], 2);
        whex(1 + k, 9, cpu.r[2 * words[k]], 2);
        wdec6(1 + k, 15, int16_t(reg(words[k])));
    }
    whex(5, 4, reg(SP), 4);
    whex(6, 4, reg(BP), 4);
    whex(7, 4, reg(SI), 4);
    whex(7, 13, curoffset(), 4, ":PC");
    whex(8, 4, reg(DI), 4);
}

static void flags()
{
    char *w = scr.window + pos(6, 0);
    w[12] = cpu.ovf ? 'v' : '-';
    w[14] = cpu.dirf ? '<' : '>';
    w[16] = cpu.signf ? 'n' : 'p';
    w[18] = cpu.zerof ? 'z' : '-';
    w[20] = cpu.cf ? 'c' : '-';
}

// The source window's rows, each read from the folded source once: the file
// does not change while it is traced, and the window is drawn again at every
// stop and every count-down report, which would otherwise seek and read the
// file nine times each.
static struct {
    char text[LNFILSIZE][48];
    bool read[LNFILSIZE];
} shown;

void forgetsource() { std::fill(std::begin(shown.read), std::end(shown.read), false); }

// Rows 0-8, columns 32-79: the current line on row 6.  Lines before the
// first (the current line is near the top) show the first line, as lines 0
// and 1 do; lines after the last are blank.
static void source(int line)
{
    for (int k = 0; k < 9; k++) {
        char *dst = scr.window + pos(k, 32);
        int n = std::max(line - 6 + k, 0);
        if (n < LNFILSIZE && shown.read[n]) {
            memcpy(dst, shown.text[n], 48);
            continue;
        }
        if (!loader.L || n >= loader.maxln || n >= LNFILSIZE || fseek(loader.L, loader.lnfilarr[n], SEEK_SET) != 0) {
            memset(dst, ' ', 48);
            continue;
        }
        gtabstr(48, dst, loader.L);
        memcpy(shown.text[n], dst, 48);
        shown.read[n] = true;
    }
}

static void stack()
{
    int sp = int16_t(reg(SP));
    int a = loader.maxsp - sp <= 18 ? loader.maxsp - 18 : sp;
    int d = bps.prdepth;
    for (int r = 0; r < 9; r++, a += 2) {
        if (a < sp) {
            memset(scr.window + pos(r, 23), ' ', 6);
        } else {
            // SP is signed only to compare it with maxsp: the word is read
            // at SS:offset, the offset taken modulo 65536 as the 8088 does.
            uint32_t p = (uint32_t(cpu.ss) * 16 + uint16_t(a)) & (MEMSIZE - 1);
            char *w = scr.window + pos(r, 23);
            w[0] = a == sp ? '=' : ' ';
            w[1] = a == sp ? '>' : ' ';
            whex(r, 25, word(cpu.m + p), 4);
        }
        if (d >= 1 && a == bps.prstckpos[depthslot(d)]) {
            // The depth as a character from "1" on; from 78 deep on "~",
            // the last printable one.
            scr.window[pos(r, 23)] = char(48 + std::min(d, 78));
            d--;
        }
    }
}

// The characters of v in decimal, as "%d" writes it.
static int decwidth(int v)
{
    char buf[12], *end = buf + sizeof buf;
    return int(end - digits(end, v < 0 ? 0u - unsigned(v) : unsigned(v), 10)) + (v < 0);
}

// Rows 12, 11, 10: three depths, the innermost at the top.
static void depthlines()
{
    int f = bps.prdepth > 2 ? bps.prdepth - 2 : 1;
    for (int k = 0; k < 3; k++) {
        int d = f + k, r = 12 - k;
        if (d > bps.prdepth) {
            memset(scr.window + pos(r, 0), ' ', 19);
            continue;
        }
        int line = bps.stckprdepth[depthslot(d)], label = linelabel(line);
        int distance = line - symline(label);
        // 19 characters, whatever the depth and the distance: the label
        // gives up a column for each digit of the depth past the first and
        // for each digit of the distance past the third, and the rule in
        // column 20 stays.
        int width = 9 - decwidth(d) - std::max(0, decwidth(distance) - 3);
        width = std::max(1, width);
        char text[64];
        snprintf(text, sizeof text, "%d <= %-*.*s + %3d", d, width, width, symname(label), distance);
        wput(r, 0, "%-19.19s", text);
    }
}

// Rows 11 and 12 from column 22: the line the program is reading, with the
// marker "->" before the character it gets next.  Nothing goes beyond
// column 79 of either row.
static void inputline()
{
    const char *inbuf = loader.inbuf;
    const int size = int(sizeof loader.inbuf);
    int u = cmds.inbpu, s = 0;
    while (u - s > 85)
        s += 55;
    int row = 11, col = 24;
    auto put = [&](char c) {
        if (col <= 79)
            scr.window[pos(row, col)] = c;
        col++;
    };
    scr.window[pos(11, 22)] = 'I';
    scr.window[pos(11, 23)] = ' ';
    for (; s < size && inbuf[s] != '\n' && inbuf[s] != 0; s++) {
        if (row == 11 && col >= 75) {
            while (col <= 79)
                put(' ');
            row = 12;
            col = 24;
            scr.window[pos(12, 22)] = 'I';
        }
        if (s == u)
            put('-'), put('>');
        if (row == 12 && col > 75)
            break;
        printable(inbuf[s], put);
    }
    if (s < size && s == u && inbuf[s] == '\n')
        put('-'), put('>');
    if (u != cmds.inbpl && s < size && inbuf[s] == '\n')
        put('\\'), put('n');
    if (u > 0 && inbuf[u - 1] == '\n')
        put('\\'), put('n'), put('-'), put('>');
    while (col <= 79)
        put(' ');
}

void winupdate()
{
    int line = curline(), label = curlabel();
    if (label > loader.nsymtab - 3) {
        static const char text[] = "\nNo BSS or no head label?\n";
        errput(text, sizeof text - 1);
        hooks.pause(2);
        refresh();
    }
    registers();
    memset(scr.window + pos(8, 10), ' ', 11);
    wput(8, 10, "%s+%1d", symname(label), line - symline(label));
    flags();
    source(line);
    for (int r = 0; r < OUTLINES; r++)
        memcpy(scr.window + pos(15 - r, 22), disp.outveld[r], OUTWIDTH);
    for (int i = 0; i < DATAROWS; i++)
        memcpy(scr.window + pos(17 + i, 0), disp.datadarr[i], strnlen(disp.datadarr[i], 81));
    stack();
    depthlines();
    inputline();
    // The terminators the formatting left become blanks.
    char *end = scr.window + SCREENSIZE;
    for (char *p = scr.window; (p = static_cast<char *>(memchr(p, 0, size_t(end - p)))); p++)
        *p = ' ';
    immain();
    wmv(15, 0);
}

// The message line: row 10 from column 22.
static void messageline(char kind)
{
    wput(10, 22, "%c %-55.55s", kind, cpu.errbuf);
}

// Prints the message at the cursor (row 10, column 24), where it stays until the
// next update repaints the band.  At most 55 characters: a longer text would
// wrap on the terminal into lines the update does not repaint.
static void printmessage()
{
    termput(cpu.errbuf, strnlen(cpu.errbuf, 55));
}

static void endmessage()
{
    wmv(10, 78);
    termput("\n", 1);
}

void dump()
{
    cnulbp();
    pdmpadr();
    if (disp.errflag)
        hooks.pause(1);
    rdcmd();
    if (cpu.finished)
        return;
    if (disp.errflag) {
        // The rest of the line (what is left of the longer message) is blanked.
        wput(10, 22, "E Last message: %-37.37s%-4s", disp.lasterr, "");
        disp.errflag = 0;
    } else if (scr.window[pos(10, 22)] == 'M') {
        // An informational message (the count-down report) is not kept.
        memset(scr.window + pos(10, 22), ' ', 57);
    }
    memset(cpu.errbuf, ' ', 56);
}

void meldroutine()
{
    cpu.errbuf[sizeof cpu.errbuf - 1] = 0;
    if (!cpu.traceflag) {
        char text[sizeof cpu.errbuf + 1];
        int n = snprintf(text, sizeof text, "%s\n", cpu.errbuf);
        errput(text, size_t(n));
        termflush();
        return;
    }
    // The notice alone, padded to 55 with blanks: an error in the middle of
    // the run may have left its longer text in errbuf since the last stop.
    size_t n = strnlen(cpu.errbuf, 55);
    memset(cpu.errbuf + n, ' ', 55 - n);
    cpu.errbuf[55] = 0;
    wmv(10, 24);
    printmessage();
    termflush();
    hooks.pause(1);
    endmessage();
    errput("\n", 1);
    messageline('M');
    winupdate();
}

void erroutine()
{
    cpu.errbuf[sizeof cpu.errbuf - 1] = 0;
    if (!cpu.traceflag) {
        meldroutine();
        return;
    }
    // The first line only, padded to 55.  Every character the terminal would
    // act on (the control characters, DEL, and the bytes 128-255, negative
    // as signed) becomes a blank: the line is printed directly and is sent
    // again at every update while it stays on the screen.
    bool ended = false;
    for (int i = 0; i < 55; i++) {
        signed char c = cpu.errbuf[i];
        if (c == 0 || c == '\n')
            ended = true;
        if (ended || c < 32 || c == 127)
            cpu.errbuf[i] = ' ';
    }
    cpu.errbuf[55] = 0;
    memcpy(disp.lasterr, cpu.errbuf, sizeof disp.lasterr);
    if (disp.errflag) {
        termflush();
        hooks.pause(1);
    }
    wmv(10, 24);
    viscursor();
    printmessage();
    inviscur();
    endmessage();
    errput("\a\a\a\a", 4);
    messageline('E');
    winupdate();
    termflush();                        // an error is seen at once
    disp.errflag = 1;
}

void newgpfield()
{
    for (int r = OUTLINES - 1; r > 0; r--)
        memcpy(disp.outveld[r], disp.outveld[r - 1], OUTWIDTH);
    memset(disp.outveld[0], ' ', OUTWIDTH);
}

void nextput(int c)
{
    // The bytes of the program's output count as signed characters.
    c = static_cast<signed char>(c);
    if (c == '\n') {
        nextput('\\');
        nextput('n');
        disp.puthp = -1;
        return;
    }
    if (disp.puthp > OUTWIDTH - 1)
        disp.puthp = -1;
    if (disp.puthp < 0) {
        newgpfield();
        disp.puthp = 0;
        nextput('>');
        nextput(' ');
    }
    char *line = disp.outveld[0];
    printable(static_cast<signed char>(c), [line](char k) { line[disp.puthp++] = k; });
}

void dmpadr(int address)
{
    int i = disp.datadp;
    // The full address, wrapping at 1 MB as the 8088's address bus does;
    // a row read just below 1 MB runs on into the image's tail.
    disp.datadm[i] = cpu.m + ((uint32_t(cpu.ds) * 16 + uint32_t(address)) & (MEMSIZE - 1));
    snprintf(disp.datadarr[i], sizeof disp.datadarr[i], "%.19s", cmds.labfield);
    disp.datadarr[i][18] = ':';
    disp.datadarr[i][19] = ' ';
    disp.datadp = (i + 1) % DATAROWS;
}

void pdmpadr()
{
    for (int i = 0; i < DATAROWS; i++) {
        const uint8_t *p = disp.datadm[i];
        if (!p)
            continue;
        char *row = disp.datadarr[i];
        for (int k = 0; k < 8; k++)
            snprintf(row + 19 + 3 * k, 4, "%3x", p[k]);
        row[43] = ' ';
        for (int k = 0; k < 11; k++) {
            signed char c = static_cast<signed char>(p[k]);
            row[44 + k] = c < 32 || c == 127 ? '.' : c;
        }
        for (int k = 0; k < 4; k++)
            snprintf(row + 55 + 6 * k, 7, "%6d", int16_t(word(p + 2 * k)));
        row[79] = ' ';
        row[80] = 0;
    }
}
