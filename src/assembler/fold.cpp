#include "fold.h"

#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Fold fold;

const char* const bigdarr[NDIRECT + 1] = {
    "align", "ascii", "asciz", "assert", "base", "byte", "bss", "comm",
    "data", "define", "extern", "file", "line", "list", "long", "nolist",
    "sect", "space", "symb", "symd", "text", "word", "",
};

const char* const bigaarr[NMNEM + 1] = {
    "aaa", "aad", "aam", "aas", "adc", "adcb", "add", "addb", "ah", "al",
    "and", "andb", "ax", "bh", "bl", "bp", "bx", "call", "callf", "cbw",
    "ch", "cl", "clc", "cld", "cli", "cmc", "cmp", "cmpb", "cmps", "cmpsb",
    "cmpsw", "cs", "cseg", "cwd", "cx", "daa", "das", "dec", "decb", "dh",
    "di", "div", "divb", "dl", "ds", "dseg", "dx", "es", "esc", "eseg",
    "hlt", "idiv", "idivb", "imul", "imulb", "in", "inb", "inc", "incb", "int",
    "into", "inw", "iret", "ja", "jae", "jb", "jbe", "jc", "jcxz", "je",
    "jg", "jge", "jl", "jle", "jmp", "jmpf", "jna", "jnae", "jnb", "jnbe",
    "jnc", "jne", "jng", "jnge", "jnl", "jnle", "jno", "jnp", "jns", "jnz",
    "jo", "jp", "jpe", "jpo", "js", "jz", "lahf", "lds", "lea", "les",
    "lock", "lods", "lodsb", "lodsw", "loop", "loope", "loopne", "loopnz", "loopz", "mov",
    "movb", "movs", "movsb", "movsw", "movw", "mul", "mulb", "neg", "negb", "nop",
    "not", "notb", "or", "orb", "out", "outb", "outw", "pop", "popf", "push",
    "pushf", "rcl", "rclb", "rcr", "rcrb", "rep", "repe", "repne", "repnz", "repz",
    "ret", "retf", "rol", "rolb", "ror", "rorb", "sahf", "sal", "salb", "sar",
    "sarb", "sbb", "sbbb", "scas", "scasb", "scasw", "shl", "shlb", "shr", "shrb",
    "si", "sp", "ss", "sseg", "stc", "std", "sti", "stos", "stosb", "stosw",
    "sub", "subb", "sys", "test", "testb", "wait", "xchg", "xchgb", "xlat", "xor",
    "xorb", "",
};

namespace {

// The bucket of a word: the sum of its character codes, masked with 0x17.
int bucket(const char* p, int len)
{
    int sum = 0;
    for (int i = 0; i < len; i++)
        sum += static_cast<unsigned char>(p[i]);
    return sum & 0x17;
}

// Looks a run of len letters up in the directive (kind 0) or mnemonic
// (kind 1) table; true when it is a keyword.
bool lookup(int kind, const char* p, int len)
{
    if (len > WORDMAX)
        return false;
    memcpy(fold.tokenc, p, len);
    fold.tokenc[len] = 0;
    int i = (kind == 0 ? fold.htabd : fold.htaba)[bucket(fold.tokenc, len)];
    while (i >= 0) {
        int l = kind == 0 ? fold.ltabd[i] : fold.ltaba[i];
        const char* w = kind == 0 ? fold.wordd[i].data() : fold.worda[i].data();
        if (l == len && memcmp(w, fold.tokenc, len) == 0)
            return true;
        i = kind == 0 ? fold.nxtabd[i] : fold.nxtaba[i];
    }
    return false;
}

bool islow(char c) { return c >= 'a' && c <= 'z'; }
bool isup(char c) { return c >= 'A' && c <= 'Z'; }
bool isdig(char c) { return c >= '0' && c <= '9'; }

// A neighbour that makes a run of letters part of a longer name.
bool joins(char c) { return isup(c) || isdig(c) || c == '_'; }

// The letters a keyword is written in: lower case in the assembler's
// source, upper case for kwfold.
bool iskwletter(char c) { return fold.kwfold ? isup(c) : islow(c); }

char* run(char* p)
{
    while (iskwletter(*p))
        p++;
    return p;
}

// The keyword finder of the assembler: lower-case runs, nothing after a
// comment or a string opener, and a run that joins a neighbour is no word.
int zoeklower()
{
    char c = *fold.tptr;
    if (c == 0 || c == '!' || c == '"')
        return -1;
    char cur = '?';
    for (;;) {
        char prev = cur;
        cur = *fold.tptr++;
        if (cur == 0)
            return -1;
        if (prev == 0 || prev == '!' || prev == '"')
            return -1;
        if (cur == '.' && islow(*fold.tptr)) {
            fold.sptr = fold.tptr;
            char* e = run(fold.sptr);
            if (joins(*e))
                return 0;
            // Not a directive: tptr stays on the first letter, so the run
            // is tried as a mnemonic next.
            return lookup(0, fold.sptr, int(e - fold.sptr)) ? int(e - fold.sptr) : 0;
        }
        if (joins(prev))
            return 0;
        if (!islow(cur))
            continue;
        fold.sptr = fold.tptr - 1;
        char* e = run(fold.sptr);
        if (joins(*e))
            return 0;
        if (lookup(1, fold.sptr, int(e - fold.sptr)))
            return int(e - fold.sptr);
        fold.tptr = e;
        return 0;
    }
}

// The keyword finder of kwfold: upper-case runs anywhere in the line,
// whatever stands around them.
int zoekupper()
{
    if (*fold.tptr == 0)
        return -1;
    for (;;) {
        char c = *fold.tptr;
        if (c == 0)
            return -1;
        if (c == '.' && isup(fold.tptr[1])) {
            fold.sptr = ++fold.tptr;
            char* e = run(fold.sptr);
            return lookup(0, fold.sptr, int(e - fold.sptr)) ? int(e - fold.sptr) : 0;
        }
        if (isup(c)) {
            fold.sptr = fold.tptr;
            char* e = run(fold.sptr);
            if (lookup(1, fold.sptr, int(e - fold.sptr)))
                return int(e - fold.sptr);
            fold.tptr = e;
            return 0;
        }
        fold.tptr++;
    }
}

// Folds the keywords of regel in place.
void foldline()
{
    fold.tptr = fold.regel;
    int n;
    while ((n = zoektoken()) >= 0) {
        if (n == 0)
            continue;
        for (int i = 0; i < n; i++) {
            if (fold.kwfold)
                fold.sptr[i] |= 0x20;
            else
                fold.sptr[i] &= ~0x20;
        }
        fold.tptr = fold.sptr + n;
    }
}

// An include request: "#include", a blank or control character, and a name
// in double quotes.  A line without a pair of quotes is no request: it is
// folded and passed on like any line, so the assembler reports it as a
// syntax error at its own line number.
bool includename(std::string& name)
{
    size_t len = strlen(fold.regel);
    if (len < 10 || static_cast<unsigned char>(fold.regel[8]) > 32
        || strncmp(fold.regel, "#include", 8) != 0)
        return false;
    char* q1 = strchr(fold.regel, '"');
    char* q2 = q1 ? strchr(q1 + 1, '"') : nullptr;
    if (q2 == nullptr)
        return false;
    name.assign(q1 + 1, q2);
    return true;
}

// Opens an include file for reading, when it is a regular file: a device
// or a pipe named in a source could block the run or never end.
FILE* openregular(const char* name)
{
    int fd = open(name, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat st;
    FILE* f = nullptr;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fcntl(fd, F_SETFL, 0) == 0)
        f = fdopen(fd, "r");
    if (f == nullptr)
        close(fd);
    return f;
}

void include(const std::string& name)
{
    for (const std::string& s : fold.includes) {
        if (s == name) {
            fprintf(stderr, "Include request %s encountered before\n", name.c_str());
            return;
        }
    }
    fold.includes.push_back(name);
    fold.inclutel++;
    FILE* f = openregular(name.c_str());
    if (f == nullptr) {
        fprintf(stderr, "cannot open include file %s\n", name.c_str());
        return;
    }
    fprintf(stderr, "Include file found %s\n", name.c_str());
    FILE* saved = fold.inptr;
    fold.inptr = f;
    hphash();
    fclose(f);
    fold.inptr = saved;
}

}  // namespace

void maaktoken(int kind, int index)
{
    const char* w = (kind == 0 ? bigdarr : bigaarr)[index];
    int len = int(strlen(w));
    char* dst = kind == 0 ? fold.wordd[index].data() : fold.worda[index].data();
    for (int i = 0; i <= len; i++)
        dst[i] = fold.kwfold && w[i] != 0 ? char(w[i] & ~0x20) : w[i];
    int b = bucket(dst, len);
    if (kind == 0) {
        fold.nxtabd[index] = fold.htabd[b];
        fold.htabd[b] = index;
        fold.ltabd[index] = len;
    } else {
        fold.nxtaba[index] = fold.htaba[b];
        fold.htaba[b] = index;
        fold.ltaba[index] = len;
    }
}

void hashh()
{
    if (!fold.kwfold)
        fold.includes.clear();
    fold.htabd.fill(-1);
    fold.htaba.fill(-1);
    int i;
    for (i = 0; bigdarr[i][0] != 0; i++)
        maaktoken(0, i);
    fold.teld = i;
    for (i = 0; bigaarr[i][0] != 0; i++)
        maaktoken(1, i);
    fold.tela = i;
    hphash();
}

// Reads one line into regel.  A line feed, a carriage return with a line
// feed, or a lone carriage return (the character after it is kept) ends a
// line; a last line without a line feed is delivered.  A line longer than
// LINEMAX characters is split with a warning; one of exactly LINEMAX
// characters is not.
int getregel()
{
    FILE* in = fold.inptr;
    int n = 0;
    auto lineend = [in](int c) {
        if (c == '\n' || c == EOF)
            return true;
        if (c != '\r')
            return false;
        int d = getc(in);
        if (d != '\n' && d != EOF)
            ungetc(d, in);
        return true;
    };
    for (;;) {
        int c = getc(in);
        if (c == EOF && n == 0)
            return -1;
        if (lineend(c))
            break;
        fold.regel[n++] = char(c);
        if (n == LINEMAX) {
            int d = getc(in);
            if (lineend(d))
                break;
            ungetc(d, in);
            fputs("Buffer too small. Line truncated.\n", stderr);
            break;
        }
    }
    fold.regel[n] = fold.regel[n + 1] = fold.regel[n + 2] = 0;
    return n + 1;
}

int zoektoken()
{
    return fold.kwfold ? zoekupper() : zoeklower();
}

void hphash()
{
    std::string name;
    while (getregel() >= 0) {
        if (!fold.kwfold && includename(name)) {
            include(name);
            continue;
        }
        foldline();
        if (fold.kwfold) {
            fprintf(fold.uitptr, "%s\n", fold.regel);
            continue;
        }
        fprintf(fold.ascptr, "%s\n", fold.regel);
        ascitest();
        fprintf(fold.uitptr, "%s\n", fold.uitregel.c_str());
    }
}

namespace {

// The bytes of the string between q1 (after the opening quote) and q2
// (the closing quote), each as "%3d,".
void bytelist(std::string& out, const std::string& s, size_t p, size_t q2)
{
    char num[8];
    while (p < q2) {
        int b = static_cast<unsigned char>(s[p++]);
        if (b == '\\' && p < q2) {
            b = static_cast<unsigned char>(s[p++]);
            switch (b) {
            case 'n': b = 10; break;
            case 't': b = 9; break;
            case 'r': b = 13; break;
            case 'a': b = 7; break;
            case 's': b = 32; break;
            case '0':
                b = 0;
                for (int k = 1; k < 3 && p < q2 && s[p] >= '0' && s[p] <= '7'; k++)
                    b = b * 8 + (s[p++] - '0');
                break;
            default: break;   // a quote, a backslash, anything else: itself
            }
        }
        snprintf(num, sizeof num, "%3d,", b);
        out += num;
    }
}

}  // namespace

// Rewrites the string directives of the line: .ASCII "..." and .ASCIZ "..."
// become .BYTE lists in uitregel, which grows as needed (a full line of
// string bytes takes four times its length).
void ascitest()
{
    std::string& s = fold.uitregel;
    s = fold.regel;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '!' || c == '"')
            return;
        bool z = s.compare(i, 6, ".ASCIZ") == 0;
        if (c != '.' || (!z && s.compare(i, 6, ".ASCII") != 0)) {
            i++;
            continue;
        }
        size_t q1 = s.find('"', i + 6);
        if (q1 == std::string::npos)
            return;
        size_t q2 = q1 + 1;
        while (q2 < s.size() && s[q2] != '"')
            q2 += s[q2] == '\\' ? 2 : 1;
        if (q2 >= s.size())
            return;
        std::string t = ".BYTE ";
        bytelist(t, s, q1 + 1, q2);
        if (z)
            t += " 0";
        else
            t.pop_back();   // the last comma, or the blank of an empty list
        std::string tail = s.substr(q2 + 1);
        s.replace(i, std::string::npos, t);
        i = s.size();       // go on with the tail
        s += tail;
    }
}
