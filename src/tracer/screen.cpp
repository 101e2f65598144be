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

// ESC "[%d;%dH" with row + 1 and col + 1, formatted by hand: the update sends
// one for every run of changed characters.
void mvcur(int row, int col)
{
    char text[32], *p = text;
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
    termput(text, size_t(p - text));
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

// The first column from `from` on where the rows a and b differ, or COLS;
// eight columns are compared at a time.
static int nextdiff(const char *a, const char *b, int from)
{
    int c = from;
    for (; c + 8 <= COLS; c += 8) {
        uint64_t x, y;
        memcpy(&x, a + c, 8);
        memcpy(&y, b + c, 8);
        if (x != y)
            return c + __builtin_ctzll(x ^ y) / 8;
    }
    while (c < COLS && a[c] == b[c])
        c++;
    return c;
}

// Sends every character that differs from what the terminal shows, and the
// forced band, with a cursor move before each run.  A row without the band
// and without a change is passed over whole; the band goes out in one piece.
void immain()
{
    bool move = true;
    for (int r = 0; r < ROWS; r++) {
        const char *now = scr.window + pos(r, 0);
        char *shown = scr.nwindow + pos(r, 0);
        Band band = forced(r);
        for (int c = 0; c < COLS;) {
            if (c == band.first) {
                if (move)
                    wmv(r, c);
                termput(now + c, size_t(band.end - c));
                memcpy(shown + c, now + c, size_t(band.end - c));
                move = false;
                c = band.end;
                continue;
            }
            int d = std::min(nextdiff(now, shown, c), band.first > c ? band.first : COLS);
            if (d > c) {                // unchanged columns: the next run needs a move
                move = true;
                c = d;
                continue;
            }
            shown[c] = now[c];
            if (move)
                wmv(r, c);
            putc_unlocked(now[c], scr.out);
            move = false;
            c++;
        }
    }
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
