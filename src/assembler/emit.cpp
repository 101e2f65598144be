/*
 * Turns values into single bytes, low byte first, and prints the listing beside them. The wider
 * emitters all end in emit1, which prints the address and hex, writes the byte in pass 2 and then
 * advances the location counter. Both halves share the listing state in drv: emit1 and printx move
 * listcolm forward, and listline finishes the line and resets that state for the next one.
 */
#include "emit.h"

#include <cstdio>

#include "diag.h"
#include "driver.h"
#include "lex.h"
#include "sect.h"
#include "wr.h"

namespace {

constexpr int LISTCOLUMN = 24;   // where the source text of a listing line starts

// Moves the listing to the source-text column: tabs of 8 columns, at least
// one; a line already past it continues on the next line after a backslash.
void tocolumn()
{
    if (drv.listcolm >= LISTCOLUMN) {
        fputs(" \\\n\t\t\t", stdout);
        return;
    }
    do {
        putchar('\t');
        // From column 5, after an address, this steps through 8, 16 and 24, so three tabs are
        // printed.
        drv.listcolm = uint16_t((drv.listcolm / 8 + 1) * 8);
    } while (drv.listcolm < LISTCOLUMN);
}

}  // namespace

void emit1(int byte)
{
    // Must run before advance(), so that the map gets the address of this byte and not of the
    // next.
    if (drv.pass == 2 && sc.DOTTYP == S_MIN)
        putline(drv.lineno, sc.DOTVAL);
    if (drv.listeoln) {
        if (drv.listflag & 1) {
            printx(4, sc.DOTVAL);
            putchar(' ');
            drv.listcolm = uint16_t(drv.listcolm + 5);
        }
        // Cleared by the first byte, so a line shows its address once however many bytes follow.
        drv.listeoln = 0;
    }
    if (drv.listflag & 2)
        drv.listcolm = uint16_t(drv.listcolm + printx(2, uint32_t(byte)));
    if (sc.DOTSCT == nullptr)
        nosect();
    if (drv.pass != 2) {
        sc.DOTSCT->s_zero = 0;
    } else {
        int k = sc.DOTTYP - S_MIN;
        // The output section is switched only when it changes.
        if (k != sc.lastsect) {
            wr_outsect(k);
            sc.lastsect = k;
        }
        // Zeros still pending in this section go out first, or the byte would land too low in the
        // file.
        for (; sc.DOTSCT->s_zero != 0; sc.DOTSCT->s_zero--)
            wr_putc(0);
        wr_putc(byte & 0xFF);
    }
    advance(1);
}

void emit2(int32_t word)
{
    emit1(word & 0xFF);
    emit1((word >> 8) & 0xFF);
}

void emit4(int32_t value)
{
    emit2(value & 0xFFFF);
    emit2((value >> 16) & 0xFFFF);
}

void emitx(int32_t value, int size)
{
    switch (size) {
    case 1: emit1(value & 0xFF); break;
    case 2: emit2(value); break;
    case 4: emit4(value); break;
    default: assert2("comm7", 324);
    }
}

void emitstr(bool zero)
{
    // Counts by stringlen, so a zero byte inside the string is emitted too.
    for (int32_t i = 0; i < lx.stringlen; i++)
        emit1(static_cast<unsigned char>(lx.stringbuf[size_t(i)]));
    if (zero)
        emit1(0);
}

int printx(int n, uint32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    // Highest digit first; digits above n are dropped, so n = 2 prints 0x1234 as 34.
    for (int i = n - 1; i >= 0; i--)
        putchar(digits[(value >> (4 * i)) & 0xF]);
    return n;
}

void listline(bool withtext)
{
    if ((drv.listflag & 4) && drv.listfile != nullptr) {
        int c = getc(drv.listfile);
        if (c != '\n' && withtext) {
            tocolumn();
            for (; c != '\n'; c = getc(drv.listfile)) {
                if (c == EOF)
                    assert2("comm7", 159);
                putchar(c);
            }
        } else if (c != '\n' && c != EOF) {
            ungetc(c, drv.listfile);   // a line ended by a code token keeps its text
        }
    }
    if (drv.listflag & 7) {
        putchar('\n');
        fflush(stdout);
    }
    drv.listeoln = 1;
    drv.listcolm = 0;
    // A change left in listtemp takes effect from the next line on.
    drv.listflag = drv.listtemp;
}
