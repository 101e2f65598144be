/*
 * Writes and scans pairs of decimal numbers, and builds a table of line offsets by counting bytes
 * up to each line feed.
 */
#include "sidefiles.h"

#include <cctype>

void putlinepair(FILE *f, int line, int address) { fprintf(f, "%4d %4d\n", line, address); }

// One "%d" of the line map: white space, an optional sign, digits.
static bool getnumber(FILE *f, int32_t &out)
{
    int c;
    do
        c = getc(f);
    while (c != EOF && isspace(c));
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = getc(f);
    }
    if (c == EOF || !isdigit(c)) {
        if (c != EOF)
            ungetc(c, f);
        return false;
    }
    int64_t v = 0;
    for (; c != EOF && isdigit(c); c = getc(f))
        if (v <= INT32_MAX)
            v = v * 10 + (c - '0');
    if (c != EOF)
        ungetc(c, f);
    if (negative)
        v = -v;
    out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
    return true;
}

int getlinepair(FILE *f, int32_t &line, int32_t &address)
{
    if (!getnumber(f, line))
        return 0;
    return getnumber(f, address) ? 2 : 1;
}

Foldedindex indexfolded(FILE *f, int32_t *starts, int limit)
{
    starts[0] = starts[1] = 0;
    int32_t count = 0;
    int i = 2;
    bool ended = false;
    for (; i < limit && !ended; i++) {
        int c;
        do {
            c = getc(f);
            if (c != EOF)
                count++;
        } while (c != EOF && c != '\n');
        if (c == EOF)
            ended = true;
        else
            starts[i] = count;
    }
    // The loop also steps i after the pass that met the end. With three line feeds, starts[4] is
    // the last one set, i leaves as 6 and becomes 5.
    if (ended)
        i--;
    bool more = !ended && getc(f) != EOF;
    rewind(f);
    return Foldedindex{i, more};
}
