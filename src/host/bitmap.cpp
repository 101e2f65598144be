#include "bitmap.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "cpu.h"
#include "hooks.h"
#include "report.h"
#include "syscal.h"

Bitmap bitmap;

static void fatal(const char *text)
{
    say("%s", text);
    endrun(1);
}

const char *wishcommand()
{
    return access("/usr/local/bin/wish", X_OK) == 0 ? "exec /usr/local/bin/wish" : "exec wish";
}

int spiegel(int mode, int c)
{
    int r = 0;
    for (int k = 0; k < 8; k++) {
        if (mode == 0 && (c >> k & 1))
            r |= 1 << (7 - k);
        if (k < 4 && mode != 0 && (c >> (mode == 1 ? 4 + k : k) & 1))
            r |= 3 << (6 - 2 * k);
    }
    return r;
}

// A write to a shell that has gone away is not noticed: SIGPIPE is held back
// for the write and a pending one is taken away again, so that the run goes
// on (and a closed standard output still ends the process as usual).
void schrijf()
{
    size_t n = 0;
    while (n < sizeof bitmap.bmbuf && bitmap.bmbuf[n] != 0 && !(bitmap.bmbuf[n] & 0x80))
        n++;
    if (bitmap.pfildes[1] < 0)
        return;
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipe, &old);
    ssize_t r = write(bitmap.pfildes[1], bitmap.bmbuf, n);
    if (r < 0 && errno == EPIPE) {
        timespec none{0, 0};
        sigtimedwait(&pipe, nullptr, &none);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

[[gnu::format(printf, 1, 2)]] static void piece(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vsnprintf(bitmap.bmbuf, sizeof bitmap.bmbuf, format, ap);
    va_end(ap);
    schrijf();
}

// An output row of the widest bitmap, 8191 bytes at scale 2, is built in a
// buffer of its own: it does not fit in bmbuf.
static uint8_t rowbuf[2 * 8192];

void schrijfmap(int w, int h, int s, const uint8_t *ring, size_t ringsize, size_t first, FILE *file)
{
    if (w % 8 != 0) {
        fatal("Bitmap breedte hoort een heel aantal bytes te zijn\n");
        return;
    }
    fprintf(file, "#define noname_width %d\n", w * s);
    fprintf(file, "#define noname_height %d\n", h * s);
    fprintf(file, "static char noname_bits[] = {\n ");
    int b = w / 8;
    int64_t r = int64_t(b) * h * s * s - 1;
    int64_t k = 1;
    for (int row = 0; row < h; row++) {
        int n = 0;
        for (int i = 0; i < b; i++) {
            int c = ringsize ? ring[(first + size_t(row) * b + i) % ringsize] : 0;
            if (s == 2) {
                rowbuf[n++] = uint8_t(spiegel(1, c));
                rowbuf[n++] = uint8_t(spiegel(2, c));
            } else {
                rowbuf[n++] = uint8_t(spiegel(0, c));
            }
        }
        for (int rep = 0; rep < s; rep++)
            for (int i = 0; i < n; i++, r--, k++) {
                fprintf(file, "0x%02x", rowbuf[i]);
                if (r == 0)
                    fputs("};\n", file);
                else
                    fputs(k % 15 == 0 ? ",\n " : ",", file);
            }
    }
}

void bitmapopen(int width, int height, int scale)
{
    int fds[2];
    if (pipe(fds) != 0) {
        fatal("Kan geen pipe creeren\n");
        return;
    }
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        fatal("Kan niet vorken\n");
        return;
    }
    if (pid == 0) {
        // With standard input closed, the read end is descriptor 0 already.
        if (fds[0] != 0) {
            dup2(fds[0], 0);
            close(fds[0]);
        }
        close(fds[1]);
        int ignored = system(wishcommand());
        (void)ignored;
        _exit(0);
    }
    // Our end is not handed to later children (a second shell, a forked
    // program), so each shell sees the end of its script when we end.
    close(fds[0]);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    bitmap.pfildes[0] = -1;
    bitmap.pfildes[1] = fds[1];
    bitmap.pnr = pid;
    int s = bitmap.termbitsize = scale == 2 ? 2 : 1;

    const char *blank = s == 2 ? "lEEGbITMAP" : "lEEGbITmAP";
    bitmap.bituit = fopen(blank, "wb");
    if (!bitmap.bituit) {
        fatal(s == 2 ? "Kan lEEGbITMAP niet openen\n" : "Kan lEEGbITmAP niet openen\n");
        return;
    }
    schrijfmap(width, height, s, nullptr, 0, 0, bitmap.bituit);
    fclose(bitmap.bituit);
    bitmap.bituit = nullptr;
    if (cpu.finished)
        return;

    const char q = '"';
    const char *font = s == 2 ? "180" : "120";
    const char *term = s == 2 ? "tERMbITMAP" : "tERMbITmAP";
    piece("#!/usr/local/bin/wish -f\n. configure -background gray\n");
    piece(s == 2 ? ". configure -width 591\n. configure -height 509\n" : ". configure -width 302\n. configure -height 266\n");
    piece("button .b -text %cexit window %c", q, q);
    piece("  -font *-helvetica-bold-r-normal--*-%s-* ", font);
    piece(" -command %cdestroy .%c\n", q, q);
    piece(s == 2 ? "place .b -x 4 -y 4 -relwidth 0.32 -height 1.1c\n" : "place .b -x 2 -y 3 -relwidth 0.32 -height 0.7c\n");
    piece(s == 2 ? "label .c -bitmap @lEEGbITMAP\nplace .c -x 4 -y 1.4c\n" : "label .c -bitmap @lEEGbITmAP\nplace .c -x 3 -y 0.9c\n");
    piece("button .d -text %cdisplay new%c ", q, q);
    piece("-font *-helvetica-bold-r-normal--*-%s-* -command", font);
    piece(" %c.c configure -bitmap @%s%c\n", q, term, q);
    piece(s == 2 ? "place .d -x 200 -y 4 -relwidth 0.32 -height 1.1c\n" : "place .d -x 101 -y 3 -relwidth 0.32 -height 0.7c\n");
    piece("button .e -text %cclear window %c ", q, q);
    piece("-font *-helvetica-bold-r-normal--*-%s-* -command", font);
    piece(" %c.c configure -bitmap @%s%c\n", q, blank, q);
    piece(s == 2 ? "place .e -x 396 -y 4 -relwidth 0.32 -height 1.1c\n" : "place .e -x 200 -y 3 -relwidth 0.32 -height 0.7c\n");
    piece(".c configure -background black -foreground white\n");
    piece(".b configure -background black -foreground white\n");
    piece(".d configure -background black -foreground white\n");
    piece(".e configure -background black -foreground white\n");
}

// Call 65 before any call 64: there is no shell to tell, so the new bitmap
// file is written at scale 1 and nothing is sent (and there is no pause).
void bitmapdump(int width, int height, uint32_t location)
{
    int s = bitmap.termbitsize == 2 ? 2 : 1;
    const char *name = s == 2 ? "tERMbITMAP" : "tERMbITmAP";
    bitmap.bituit = fopen(name, "wb");
    if (!bitmap.bituit) {
        fatal(s == 2 ? "Kan tERMbITMAP niet openen\n" : "Kan tERMbITmAP niet openen\n");
        return;
    }
    schrijfmap(width, height, s, cpu.m, MEMSIZE, location % MEMSIZE, bitmap.bituit);
    fclose(bitmap.bituit);
    bitmap.bituit = nullptr;
    if (cpu.finished || bitmap.termbitsize == 0)
        return;
    piece(".c configure -bitmap @%s\n", s == 2 ? "lEEGbITMAP" : "lEEGbITmAP");
    hooks.pause(1);
    piece(".c configure -bitmap @%s\n", name);
    hooks.pause(1);
}
