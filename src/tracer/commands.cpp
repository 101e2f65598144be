#include "commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "breakpoints.h"
#include "cpu.h"
#include "display.h"
#include "hooks.h"
#include "loader.h"
#include "screen.h"

Commands cmds = {{}, 0, -1, 0, 0, {}, stdin, "/dev/tty", 24};

static void report(const char *text)
{
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "%s", text);
    hooks.erroutine();
}

static void quit()
{
    errput("\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n", 15);
    endrun(0);
}

int getchcmd()
{
    termflush();
    for (;;) {
        int c = loader.CMD ? getc(loader.CMD) : EOF;
        if (c == '\r')
            continue;
        if (c != EOF)
            return c;
        if (loader.cmdfl != 1)
            return -1;
        if (loader.CMD && loader.CMD != cmds.term)
            fclose(loader.CMD);
        loader.CMD = cmds.term;
        loader.cmdfl = 0;
    }
}

// Characters beyond the 30 that fit are read and dropped: the line is cut.
void rdcline(int c)
{
    int n = 0;
    for (; c != '\n' && c != -1; c = getchcmd())
        if (n < CMDLINE - 2)
            cmds.cmdline[n++] = char(c);
    cmds.cmdline[n] = 0;
    wput(14, 0, "%-18.18s", cmds.cmdline);
    cmds.cmdline[n] = '!';
    cmds.cmdline[n + 1] = 0;
}

// A decimal number (out-of-range values are held at the int range), then
// the first character after it that is not white space.
static int number(const char *p, const char **end)
{
    char *e;
    long v = strtol(p, &e, 10);
    *end = e;
    return int(std::clamp<long>(v, INT_MIN, INT_MAX));
}

static signed char nextchar(const char *p)
{
    while (isspace(static_cast<unsigned char>(*p)))
        p++;
    return static_cast<signed char>(*p);
}

int rdadr()
{
    const char *end;
    int n = number(cmds.cmdline, &end);
    cmds.cmdchar = nextchar(end);
    return n;
}

// The label whose name starts with the first n characters of `name` (n at
// most 8): one with exactly n characters at once, else the last in the chain.
static int findlabel(const char *name, size_t len)
{
    size_t n = std::min<size_t>(len, 8);
    char first[2] = {len ? name[0] : '\0', 0};
    int found = -1, steps = 0;
    for (int i = loader.symhash[hashstring(first)]; i >= 0 && i < SYMTABSIZE && steps < SYMTABSIZE;
         i = loader.symtab[i].link, steps++) {
        const char *text = loader.symtab[i].text;
        if (strncmp(text, name, n) != 0)
            continue;
        found = i;
        if (strlen(text) == n)
            break;
    }
    return found;
}

int rdstrg()
{
    char *line = cmds.cmdline;
    size_t len = strcspn(line, "!/+");
    char *p = line + len;
    if (*p == '/' && p[1] != '+')
        *p = '0';
    int i = findlabel(line, len);
    if (i < 0) {
        report("No Match");
        return -1;
    }
    cmds.symp = i;
    const Symbol &s = loader.symtab[i];
    memset(cmds.labfield, ' ', 18);
    cmds.labfield[18] = 0;
    for (int k = 0; k < 8 && static_cast<signed char>(s.text[k]) > ' '; k++)
        cmds.labfield[k] = s.text[k];
    cmds.labfield[8] = '+';
    bool code = s.type == 2;
    // A label of type 0 or 1 is taken at its value, like a data label; its
    // command is "d", which refuses it.
    int base = code ? s.line : s.value;
    int offset = 0;
    cmds.cmdchar = '!';
    if (*p != '!') {
        while (*p == '+' || *p == '\t' || *p == ' ')
            p++;
        if (*p != '!') {
            if (!isdigit(static_cast<unsigned char>(*p))) {
                report("cmd constant expected.");
                hooks.pause(1);
                return -1;
            }
            const char *end;
            offset = number(p, &end);
            cmds.cmdchar = nextchar(end);
        }
    }
    // The sum is held at the int range, as the numbers themselves are.
    int target = int(std::clamp<int64_t>(int64_t(base) + offset, INT_MIN, INT_MAX));
    if (code) {
        if (cmds.cmdchar == '!')
            cmds.cmdchar = 'g';
    } else {
        if (cmds.cmdchar == '!')
            cmds.cmdchar = 'd';
        snprintf(cmds.labfield + 9, sizeof cmds.labfield - 9, "%-4d=%04x:", offset, unsigned(target));
    }
    return target;
}

// Standard input becomes the terminal, for commands too when they come from
// it.  Should the terminal not open, it reads as ended.
static void reopen()
{
    int fd = open(cmds.ttyname, O_RDONLY);
    if (fd < 0)
        fd = open("/dev/null", O_RDONLY);
    if (fd >= 0 && fd != fileno(cmds.term)) {
        dup2(fd, fileno(cmds.term));
        close(fd);
    }
    clearerr(cmds.term);
}

// The end of input reached: once the .i file (then standard input), once
// standard input (then the terminal), a second time the terminal (the end).
// Returns 1 to read on, 0 when the program gets the end of input.
static int inputended()
{
    switch (loader.inpfl) {
    case 1:
        if (loader.INP && loader.INP != cmds.term)
            fclose(loader.INP);
        loader.INP = cmds.term;
        loader.inpfl = 0;
        return 1;
    case 0:
        reopen();
        loader.inpfl = -1;
        return 0;
    default:
        report("Second time end of input so exit");
        endrun(0);
        return 0;
    }
}

// The terminal echoes a typed line from row 11, column 24, as it is typed.
// A line too long for rows 11 and 12 wraps onto the rows below, which the
// update does not otherwise send: they are marked to be sent again.  The
// columns are counted from row 11, column 0, across the pieces of a line
// longer than the buffer, at their widest (a control character echoes as
// two, a tab to the next multiple of 8).  An echo that reached the last row
// of the screen may have scrolled the terminal: every row is sent again.
static void echoed(const char *text, int n, bool ended)
{
    long &col = cmds.echocol;
    for (int i = 0; i < n && text[i] != '\n'; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        col = c == '\t' ? (col / 8 + 1) * 8 : col + (c < 32 || c == 127 ? 2 : 1);
    }
    long last = 11 + (col - 1) / 80;
    if (last >= ROWS - 1)
        stalerows(0, ROWS - 1);
    else if (last > 12)
        stalerows(13, int(last));
    if (ended)
        col = 24;
}

// A line longer than the buffer is handed out in pieces: the buffer is
// refilled when the program has read it.
int getchbp()
{
    char *inbuf = loader.inbuf;
    const int room = int(sizeof loader.inbuf) - 1;   // one NUL after the text, for the display
    for (;;) {
        if (cmds.inbpu != cmds.inbpl)
            return static_cast<signed char>(inbuf[cmds.inbpu++]);
        wmv(11, 24);
        cmds.inbpu = cmds.inbpl = 0;
        bool expected = loader.inpfl == 0;
        if (expected) {
            report("Input expected");
            inbuf[0] = '\n';
            inbuf[1] = 0;
            winupdate();
            wmv(11, 24);
        }
        termflush();
        bool typed = loader.INP && loader.INP == cmds.term;
        int c = EOF;
        while (cmds.inbpl < room && (c = loader.INP ? getc(loader.INP) : EOF) != EOF) {
            if (c == '\r')
                continue;
            inbuf[cmds.inbpl++] = char(c);
            if (c == '\n')
                break;
        }
        if (typed)
            echoed(inbuf, cmds.inbpl, c == '\n' || c == EOF);
        // The text read ends here on the input line.  When nothing came
        // after "Input expected", its line feed stays: the line shows "->".
        if (cmds.inbpl > 0 || !expected)
            inbuf[cmds.inbpl] = 0;
        if (c != EOF)
            continue;
        if (!inputended())
            return -1;
    }
}

// Reads commands until one lets the program go on.
void rdcmd()
{
    for (;;) {
        wmv(15, 0);
        termput("                    ", 20);
        wmv(15, 0);
        memset(scr.window + pos(15, 0), ' ', 17);
        winupdate();
        cmds.symp = -1;
        int c = getchcmd();
        bool label = c == '/';
        if (label)
            c = getchcmd();
        cpu.stopvlag = 0;
        rdcline(c);
        int n;
        if (label) {
            n = rdstrg();
            if (n == -1 || cmds.symp == -1)
                continue;
        } else if (c >= '0' && c <= '9') {
            n = rdadr();
        } else {
            n = curline();
            cmds.cmdchar = static_cast<signed char>(c);
        }
        if (cmds.cmdchar == '\n')
            cmds.cmdchar = 'S';
        cpu.instrcount = 0x7FFFFFFF;
        bps.bprdepth = NODEPTH;
        if (cmds.cmdchar == '!')
            cmds.cmdchar = 'x';
        if (cmds.cmdchar < 5 || cmds.cmdchar == 127)
            cmds.cmdchar = 'q';
        switch (cmds.cmdchar) {
        case 'x':
        case 'X':
        case '*':
            cpu.instrcount = n;
            return;
        case 'r':
            return;
        case 'g':
            nulbp(n);
            return;
        case 'n':
            nulbp(addrline(lineaddr(curline() + 1)));
            return;
        case '=':
            bps.bprdepth = bps.prdepth;
            cpu.stopvlag = 1;
            return;
        case '+':
            bps.bprdepth = bps.prdepth + 1;
            return;
        case '-':
            // Out of the outermost level: no depth to stop at.
            bps.bprdepth = bps.prdepth > 0 ? bps.prdepth - 1 : NODEPTH;
            return;
        case 'b':
            zetbp(lineaddr(n));
            continue;
        case 'c':
            clearbp(lineaddr(n));
            continue;
        case 'd':
            if (cmds.symp >= 0 && loader.symtab[cmds.symp].type >= 3)
                dmpadr(n);
            else
                report("Cannot dump this label");
            // The stop again, without nesting it: the data rows are
            // refreshed and the next command read.
            pdmpadr();
            if (disp.errflag)
                hooks.pause(1);
            continue;
        case 'R':
        case 12:
            refresh();
            continue;
        case 'q':
            quit();
            return;
        default:
            cpu.stopvlag = 0xFF;
            return;
        }
    }
}
