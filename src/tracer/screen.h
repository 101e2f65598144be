// The screen module: the image of the tracer's screen (`window`), what the
// terminal is believed to show (`nwindow`), the fixed frame, the full paint
// and the incremental update.  Everything the tracer shows is first written
// into `window`; only this module and a few direct cursor moves reach the
// terminal, and all of it through one output stream.
#pragma once

#include <cstdio>

constexpr int ROWS = 24;
constexpr int COLS = 81;            // 80 visible columns and a spare terminator slot
constexpr int SCREENSIZE = ROWS * COLS;

struct Screen {
    char window[SCREENSIZE];        // row r, column c is window[COLS * r + c]
    char nwindow[SCREENSIZE];       // what the terminal shows, as far as we know
    FILE *out;                      // the terminal; stdout unless a test captures it
    bool errjoins;                  // standard error is the device out writes to
};

extern Screen scr;

// Position of row r, column c in the images.
constexpr int pos(int r, int c) { return COLS * r + c; }

// Writes the digits of v in base 10 or 16 (lower case), at least `least`
// of them, backwards so that they end just before `end`; returns where they
// begin.  The screen's numbers are formatted with it, by hand: cursor moves
// and register fields are written at every update.
inline char *digits(char *end, unsigned v, unsigned base, int least = 1)
{
    do {
        *--end = "0123456789abcdef"[v % base];
        least--;
    } while ((v /= base) != 0 || least > 0);
    return end;
}

// The register panel, 9 lines of 32 characters, copied into rows 0-8.
extern const char paneltemplate[9][33];

void clearscreen();
void mvcur(int row, int col);
void wmv(int row, int col);
void curinvis();
void curvisible();
void inviscur();
void viscursor();
void winfirst();
void wingo();
void immain();
void refresh();

// Rows first to last are taken as unknown on the terminal: the next update
// sends them whole (columns 0-79; 0-78 on the last row, as the full paint).
void stalerows(int first, int last);

// Text straight to the terminal (at the cursor) and to standard error.  The
// screen stream is flushed before anything goes to standard error and before
// the tracer waits, so the two arrive in the order they were written.  Where
// standard error is the very device the screen goes to (the terminal, as a
// rule; joinerr finds out), its text joins the screen stream instead: the
// device gets the same bytes in the same order, in fewer writes, and they go
// out with the stream's next flush.
void termput(const char *text, size_t len);
void termflush();
void errput(const char *text, size_t len);
void joinerr();
