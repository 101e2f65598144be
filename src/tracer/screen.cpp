#include "screen.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "hooks.h"

Screen scr = {{}, {}, stdout, false};

const char paneltemplate[9][33] = {
    "CS: 00  DS=SS=ES: 000 |=>---- | ",
    "AH:00 AL:00 AX:...... |  ---- | ",
    "BH:00 BL:00 BX:...... |  ---- | ",
    "CH:00 CL:00 CX:...... |  ---- | ",
    "DH:00 DL:00 DX:...... |  ---- | ",
    "SP: 0000 SF O D S Z C |  ---- | ",
    "BP: 0000 CC - - - - - |  ---- =>",
    "SI: 0000  IP:0000:PC  |  ---- | ",
    "DI: 0000  ........+0  |  ---- | ",
};

void termput(const char *text, size_t len) { fwrite_unlocked(text, 1, len, scr.out); }

void termflush() { fflush(scr.out); }

void errput(const char *text, size_t len)
{
    if (scr.errjoins) {
        termput(text, len);
        return;
    }
    termflush();
    hooks.print(2, text, len);
}

void joinerr()
{
    struct stat out, err;
    scr.errjoins = fstat(fileno(scr.out), &out) == 0 && fstat(2, &err) == 0 && S_ISCHR(out.st_mode) &&
                   S_ISCHR(err.st_mode) && out.st_rdev == err.st_rdev;
}

void clearscreen() { termput("\033[2J", 4); }

// ESC "[%d;%dH" with row + 1 and col + 1, formatted by hand into p (at most
// 26 bytes); returns the end.  The update sends one for every run of
// changed characters.
static char *movetext(char *p, int row, int col)
{
    auto number = [&p](int v) {
        char buf[12], *end = buf + sizeof buf, *s = digits(end, v < 0 ? 0u - unsigned(v) : unsigned(v), 10);
        if (v < 0)
            *p++ = '-';
        while (s < end)
            *p++ = *s++;
    };
    *p++ = '\033';
    *p++ = '[';
    number(row + 1);
    *p++ = ';';
    number(col + 1);
    *p++ = 'H';
    return p;
}

void mvcur(int row, int col)
{
    char text[32];
    termput(text, size_t(movetext(text, row, col) - text));
}

void wmv(int row, int col) { mvcur(row, col); }

// The cursor stays as the terminal shows it: hiding it would add bytes to
// every message for no gain on the terminals this runs on.
void curinvis() {}
void curvisible() {}
void inviscur() { curinvis(); }
void viscursor() { curvisible(); }

void winfirst()
{
    clearscreen();
    curinvis();
    wingo();
}

void wingo()
{
    memset(scr.window, ' ', SCREENSIZE);
    for (int r = 0; r < 9; r++)
        memcpy(scr.window + pos(r, 0), paneltemplate[r], 32);
    memset(scr.window + pos(9, 0), '-', 80);
    memset(scr.window + pos(16, 0), '-', 80);
    memset(scr.window + pos(13, 0), '-', 20);
    for (int r = 10; r <= 15; r++)
        scr.window[pos(r, 20)] = '|';
    memcpy(scr.nwindow, scr.window, SCREENSIZE);
    for (int r = 0; r < ROWS; r++) {
        mvcur(r, 0);
        // The last column of the last line is never written: the terminal
        // would scroll.
        termput(scr.window + pos(r, 0), r == ROWS - 1 ? 79 : 80);
    }
}

// Row 10 from column 23 to the end of row 12: rewritten at every update,
// because messages and the program's typed input are printed there directly.
// The band of row r is its columns [first, end).
struct Band {
    int first, end;
};
static Band forced(int r)
{
    if (r < 10 || r > 12)
        return {COLS, COLS};
    return {r == 10 ? 23 : 0, COLS - 1};
}

// The first column from `from` on, below `limit`, where the rows a and b
// differ (same is false) or agree (same is true), or `limit`; eight columns
// are compared at a time.
static int nextcol(const char *a, const char *b, int from, int limit, bool same)
{
    int c = from;
    for (; c + 8 <= limit; c += 8) {
        uint64_t x, y;
        memcpy(&x, a + c, 8);
        memcpy(&y, b + c, 8);
        uint64_t v = x ^ y;
        // Agreeing columns are the zero bytes of v; the lowest bit of this
        // test is exact for the first of them (borrows only run upwards).
        if (same)
            v = (v - 0x0101010101010101u) & ~v & 0x8080808080808080u;
        if (v)
            return c + __builtin_ctzll(v) / 8;
    }
    while (c < limit && (a[c] == b[c]) != same)
        c++;
    return c;
}

// The update is composed in a buffer of its own and goes to the stream in
// pieces of up to its size: a changed screen is a hundred runs or so, each
// a cursor move and a few characters.
namespace {
struct Update {
    char buf[4096];
    size_t n = 0;
    void flush()
    {
        termput(buf, n);
        n = 0;
    }
    void put(const char *text, size_t len)
    {
        if (n + len > sizeof buf)
            flush();
        memcpy(buf + n, text, len);     // len is at most a row
        n += len;
    }
    void move(int row, int col)
    {
        if (n + 32 > sizeof buf)
            flush();
        n = size_t(movetext(buf + n, row, col) - buf);
    }
};
}

// Sends every character that differs from what the terminal shows, and the
// forced band, with a cursor move before each run.  A row without the band
// and without a change is passed over whole; the band goes out in one piece.
void immain()
{
    Update out;
    bool move = true;
    for (int r = 0; r < ROWS; r++) {
        const char *now = scr.window + pos(r, 0);
        char *shown = scr.nwindow + pos(r, 0);
        Band band = forced(r);
        for (int c = 0; c < COLS;) {
            if (c == band.first) {
                if (move)
                    out.move(r, c);
                out.put(now + c, size_t(band.end - c));
                memcpy(shown + c, now + c, size_t(band.end - c));
                move = false;
                c = band.end;
                continue;
            }
            int limit = band.first > c ? band.first : COLS;
            int d = nextcol(now, shown, c, limit, false);
            if (d > c) {                // unchanged columns: the next run needs a move
                move = true;
                c = d;
                continue;
            }
            int e = nextcol(now, shown, c, limit, true);
            if (move)
                out.move(r, c);
            out.put(now + c, size_t(e - c));
            memcpy(shown + c, now + c, size_t(e - c));
            move = false;
            c = e;
        }
    }
    out.flush();
}

void refresh()
{
    wingo();
    immain();
}

void stalerows(int first, int last)
{
    // A NUL never stays in the image after an update is composed, so every
    // column of these rows differs from it.
    for (int r = std::max(first, 0); r <= std::min(last, ROWS - 1); r++)
        memset(scr.nwindow + pos(r, 0), 0, r == ROWS - 1 ? 79 : 80);
}
