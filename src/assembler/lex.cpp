/*
 * Turns source text into tokens once and replays them from a token file on later passes. In pass 0
 * yylex takes a token from lexsource, whose value part is left in yylval or the string buffer, and
 * putval copies it to drv.tempfile; in other passes getval rebuilds the token from there. Names
 * are looked up in a hash table with a keyword half and a symbol half, and symbols travel on as
 * record handles. The scanners share one pushed-back character in lx.peekc. lexreset must come
 * before enterkeywords and the first read, as it empties the table and clears that character.
 */
#include "lex.h"

#include <cstdlib>
#include <cstring>

#include "diag.h"
#include "driver.h"
#include "sect.h"

// The parentheses zero the whole object. lexreset leaves nitems and nameleft alone, so the stores
// rely on this to start empty.
Lexer& lx = *new Lexer();

namespace {

bool isletter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isdigit10(int c) { return c >= '0' && c <= '9'; }
bool isalnum_(int c) { return isletter(c) || isdigit10(c) || c == '_'; }

void out(int c)
{
    putc(c, drv.tempfile);
}

int in()
{
    int c = getc(drv.tempfile);
    if (c == EOF)
        fatal("unexpected EOF in compact input");
    return c;
}

// Unsigned value of k bytes, most significant first.
void putbytes(uint32_t v, int k)
{
    while (k-- > 0)
        out(int((v >> (8 * k)) & 0xFF));
}

uint32_t getbytes(int k)
{
    uint32_t v = 0;
    while (k-- > 0)
        v = v << 8 | uint32_t(in());
    return v;
}

// A number in the token file: code 263 + k (267 for k = 4) and its k
// significant bytes.
void putnumber(int32_t v)
{
    int k = 0;
    // A negative value takes all four bytes, since getbytes does not extend a sign. 300 is 0x12C,
    // so k is 2 and the file gets 137, 1, 44; zero is the code byte alone.
    if (v < 0)
        k = 4;
    else
        for (uint32_t u = uint32_t(v); u != 0 && k < 4; u >>= 8)
            k++;
    out(tok_num0 + k - 128);
    putbytes(uint32_t(v), k);
}

int32_t getnumber(int code)
{
    return int32_t(getbytes(code - tok_num0));
}

void stringbyte(int32_t n, int c)
{
    // Room for the byte and the zero after the string.
    if (size_t(n) + 2 > lx.stringbuf.size())
        lx.stringbuf.resize(lx.stringbuf.size() + 256);
    lx.stringbuf[n] = char(c);
}

int inident(int c)
{
    char name[IDENTMAX + 1];
    int n = 0;
    name[n++] = char(c);
    while (isalnum_(c = nextchar()))
        if (n < IDENTMAX)
            name[n++] = char(c);
    name[n] = 0;
    lx.peekc = c;
    Item* ip = item_search(name);
    // item_search leaves hashindex on the bucket where it stopped; below H_LOCAL the hit was a
    // keyword, which wins over a symbol of that name.
    if (ip != nullptr && lx.hashindex < H_LOCAL) {
        yylval.y_word = ip->i_valu & 0xFFFF;
        return ip->i_type;
    }
    // After a miss hashindex is the symbol bucket of this name, so the new record goes there
    // without hashing again. It counts as unresolved until a label, equate, section or common
    // defines it.
    if (ip == nullptr) {
        ip = item_alloc(S_UND);
        ip->i_name = remember(name);
        drv.unresolved++;
        item_insert(ip, lx.hashindex);
    }
    yylval.y_word = ip->i_hand;
    return tok_ident;
}

int infbsym(const char* p)
{
    int n = p[0] - '0';
    Fblabel& fb = lx.fb[n];
    Item* ip;
    // A forward reference is any text whose second character is "f" (1ff
    // too); a backward one is exactly two characters.
    if (p[1] == 'f') {
        // The uses of a forward label before its next definition share one record, which fb_shift
        // later hands to that definition.
        if (fb.forw == nullptr)
            fb.forw = fb_alloc(n);
        ip = fb.forw;
    } else if (p[1] == 'b' && p[2] == 0 && fb.back != nullptr) {
        ip = fb.back;
    } else {
        serror("bad numeric label");
        ip = item_alloc(S_UND);
    }
    yylval.y_word = ip->i_hand;
    return tok_fblabel;
}

int innumber(int c)
{
    char num[NUMMAX + 1];
    int n = 0;
    num[n++] = char(c);
    while (isletter(c = nextchar()) || isdigit10(c)) {
        if (n == NUMMAX)
            fatal("number too long");
        num[n++] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    num[n] = 0;
    lx.peekc = c;
    int radix = 10;
    const char* p = num;
    if (num[0] == '0') {
        radix = 8;
        // 0x1f is 31, 0b101 is 5 and 017 is 15. A bare 0b also sets radix 2, but infbsym gets the
        // text from its start and takes it as label 0 backwards.
        if (num[1] == 'x' || num[1] == 'b') {
            radix = num[1] == 'x' ? 16 : 2;
            p += 2;
        }
    }
    if (radix != 16 && (num[n - 1] == 'f' || num[n - 1] == 'b'))
        return infbsym(num);
    uint32_t v = 0;
    for (; *p != 0; p++) {
        int d = isdigit10(*p) ? *p - '0' : *p - 'a' + 10;
        if (d >= radix)
            serror("digit exceeds radix");
        v = v * uint32_t(radix) + uint32_t(d);
    }
    yylval.y_word = int32_t(v);
    return tok_number;
}

// The character after a backslash; -1 when the line or the input ends
// there (the ending character is pushed back: an escape cannot swallow the
// line feed that ends the statement).
int inescape()
{
    int c = nextchar();
    switch (c) {
    case '\n':
    case 0: lx.peekc = c; return -1;
    case 'n': return 10;
    case 't': return 9;
    case 'r': return 13;
    case 'b': return 8;
    case 'f': return 12;
    default: break;
    }
    if (c < '0' || c > '7')
        return c;   // a quote, a backslash, anything else: itself
    // One to three octal digits: 101 after the backslash gives 65, and 777 gives 511, cut to 255.
    int v = c - '0';
    for (int k = 1; k < 3; k++) {
        c = nextchar();
        if (c < '0' || c > '7') {
            lx.peekc = c;
            break;
        }
        v = v * 8 + c - '0';
    }
    return v & 0xFF;
}

int instring(int quote)
{
    int32_t n = 0;
    for (;;) {
        int c = nextchar();
        if (c == quote)
            break;
        if (c == '\\')
            c = inescape();
        else if (c == '\n' || c == 0) {
            lx.peekc = c;
            c = -1;
        }
        // Only negative values end the string here, as zero is a valid byte that an octal escape
        // can produce.
        if (c < 0) {
            serror("non-terminated string");
            break;
        }
        stringbyte(n++, c);
    }
    stringbyte(n, 0);
    lx.stringlen = n;
    return tok_string;
}

int induo(int c)
{
    // The order must follow the token codes from tok_eq up: << is entry 4 and becomes tok_eq + 4.
    static const char pairs[][3] = {"==", "<>", "<=", ">=", "<<", ">>", "||", "&&"};
    int c2 = nextchar();
    for (int i = 0; i < 8; i++)
        if (pairs[i][0] == c && pairs[i][1] == c2)
            return tok_eq + i;
    lx.peekc = c2;
    return c;
}

// Control characters 1, 2, 3: 1, 2 or 4 raw bytes follow, read straight
// from the input.
int incode(int c)
{
    static const int sizes[] = {0, 1, 2, 4};
    uint32_t v = 0;
    for (int k = 0; k < sizes[c]; k++) {
        // nextchar would refuse bytes from 128 up and could echo the rest to the listing.
        // Bypassing it loses nothing, because the pushed-back slot is empty once the control
        // character has been taken.
        int b = getc(drv.input);
        if (b == EOF)
            fatal("unexpected EOF in compact input");
        v = v << 8 | uint32_t(b);
    }
    yylval.y_word = int32_t(v);
    return tok_code1 + c - 1;
}

int lexsource()
{
    int c;
    do
        c = nextchar();
    while (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v');
    if (isletter(c) || c == '_' || c == '.')
        return inident(c);
    if (isdigit10(c))
        return innumber(c);
    switch (c) {
    case '"':
    case '\'':
        return instring(c);
    case '<':
    case '=':
    case '>':
    case '&':
    case '|':
        return induo(c);
    case '!':
        do
            c = nextchar();
        while (c != '\n' && c != 0);
        // The line feed itself is returned, so a comment still ends its statement.
        return c;
    case 1:
    case 2:
    case 3:
        return incode(c);
    default:
        return c;
    }
}

}  // namespace

int nextchar()
{
    if (lx.peekc >= 0) {
        int c = lx.peekc;
        lx.peekc = -1;
        return c;
    }
    int c = getc(drv.input);
    if (c == EOF)
        return 0;
    // From 128 up a byte in the token file stands for a token code, so such a character could not
    // be stored as itself.
    if (c >= 128)
        fatal("non-ascii character");
    if (drv.listfile != nullptr && (drv.listflag & 0440) != 0)
        putc(c, drv.listfile);
    return c;
}

int yylex()
{
    if (drv.pass != 0) {
        int c = getc(drv.tempfile);
        if (c == EOF)
            return 0;
        return c < 128 ? c : getval(c + 128);
    }
    int t = lexsource();
    // The end token 0 is not written; later passes get it from the end of the file.
    if (t > 0) {
        if (t < 128)
            out(t);
        else
            putval(t);
    }
    return t;
}

// Each character shifts the earlier ones up two bits within 16, so only the last eight of a name
// have any effect. AX gives 65 * 4 + 88 = 348, which is bucket 41 of its half.
int hash(const char* name)
{
    uint16_t h = 0;
    for (const char* p = name; *p != 0; p++)
        h = uint16_t(h * 4 + static_cast<signed char>(*p));
    return h % H_SIZE;
}

Item* item_search(const char* name)
{
    int h = hash(name);
    for (int half : {H_KEY, H_LOCAL}) {
        lx.hashindex = h + half;
        for (Item* ip = lx.hashtab[lx.hashindex]; ip != nullptr; ip = ip->i_next)
            if (strcmp(ip->i_name, name) == 0)
                return ip;
    }
    return nullptr;
}

void item_insert(Item* ip, int h)
{
    ip->i_next = lx.hashtab[h];
    lx.hashtab[h] = ip;
}

// Records come zeroed from calloc and blocks never move, so pointers stay valid as the store
// grows. The handle is the running index: with 64 to a block, 130 is record 2 of block 2, counting
// from 0.
Item* item_alloc(uint16_t type)
{
    int32_t k = lx.nitems % ITEMSPERBLOCK;
    if (k == 0) {
        auto* block = static_cast<Item*>(calloc(ITEMSPERBLOCK, sizeof(Item)));
        if (block == nullptr)
            fatal("out of memory");
        lx.itemblocks.push_back(block);
    }
    Item* ip = &lx.itemblocks.back()[k];
    ip->i_type = type;
    ip->i_hand = lx.nitems++;
    return ip;
}

Item* item(int32_t handle)
{
    if (handle < 0 || handle >= lx.nitems)
        fatal("token file corrupted");
    return &lx.itemblocks[handle / ITEMSPERBLOCK][handle % ITEMSPERBLOCK];
}

const char* remember(const char* name)
{
    int32_t len = int32_t(strlen(name)) + 1;
    if (len > NAMEBLOCK)
        assert2("comm7", 78);
    if (len > lx.nameleft) {
        lx.namefree = static_cast<char*>(malloc(NAMEBLOCK));
        if (lx.namefree == nullptr)
            fatal("out of memory");
        lx.nameblocks.push_back(lx.namefree);
        lx.nameleft = NAMEBLOCK;
    }
    char* p = lx.namefree;
    memcpy(p, name, len);
    lx.namefree += len;
    lx.nameleft -= len;
    return p;
}

Item* fb_alloc(int n)
{
    Fblabel& fb = lx.fb[n];
    Item* ip = item_alloc(S_UND);
    if (fb.tail != nullptr)
        fb.tail->i_next = ip;
    else
        fb.head = ip;
    fb.tail = ip;
    return ip;
}

Item* fb_shift(int n)
{
    Fblabel& fb = lx.fb[n];
    Item* ip = fb.forw;
    // In pass 0 the definition gets a new record unless a forward use made one. Later passes walk
    // the finished chain, and a null forw, as left by the last definition, restarts it at head.
    if (ip == nullptr)
        ip = drv.pass == 0 || fb.head == nullptr ? fb_alloc(n) : fb.head;
    fb.back = ip;
    fb.forw = ip->i_next;
    return ip;
}

void putval(int c)
{
    if (c < 256 || c > 383)
        assert2("comm5", 78);
    int32_t v = yylval.y_word;
    if (c == tok_number) {
        putnumber(v);
        return;
    }
    out(c - 128);
    switch (c) {
    case tok_string:
        putnumber(lx.stringlen);
        fwrite(lx.stringbuf.data(), 1, size_t(lx.stringlen), drv.tempfile);
        break;
    case tok_ident:
    case tok_fblabel:
        for (int k = 0; k < 4; k++)
            out(int((uint32_t(v) >> (8 * k)) & 0xFF));
        break;
    case tok_code1: putbytes(uint32_t(v), 1); break;
    case tok_code2: putbytes(uint32_t(v), 2); break;
    case tok_code4: putbytes(uint32_t(v), 4); break;
    case tok_eq: case tok_ne: case tok_le: case tok_ge:
    case tok_shl: case tok_shr: case tok_oror: case tok_andand:
        break;
    default:
        out(v & 0xFF);
        out((v >> 8) & 0xFF);
        break;
    }
}

int getval(int c)
{
    switch (c) {
    case tok_num0: case tok_num0 + 1: case tok_num0 + 2: case tok_num0 + 3: case tok_number:
        yylval.y_word = getnumber(c);
        return tok_number;
    case tok_string: {
        int code = in() + 128;
        if (code < tok_num0 || code > tok_number)
            fatal("token file corrupted");
        int32_t n = getnumber(code);
        if (n < 0)
            fatal("token file corrupted");
        for (int32_t i = 0; i < n; i++)
            stringbyte(i, in());
        stringbyte(n, 0);
        lx.stringlen = n;
        return c;
    }
    case tok_ident:
    case tok_fblabel: {
        uint32_t h = 0;
        for (int k = 0; k < 4; k++)
            h |= uint32_t(in()) << (8 * k);
        yylval.y_word = int32_t(h);
        item(yylval.y_word);   // checks the handle
        return c;
    }
    case tok_code1: yylval.y_word = int32_t(getbytes(1)); return c;
    case tok_code2: yylval.y_word = int32_t(getbytes(2)); return c;
    case tok_code4: yylval.y_word = int32_t(getbytes(4)); return c;
    case tok_eq: case tok_ne: case tok_le: case tok_ge:
    case tok_shl: case tok_shr: case tok_oror: case tok_andand:
        return c;
    default: {
        // Two calls of in within one expression would have no fixed order, so the low byte is read
        // in its own statement.
        int lo = in();
        yylval.y_word = lo | in() << 8;
        return c;
    }
    }
}

void lexreset()
{
    lx.hashtab.fill(nullptr);
    lx.peekc = -1;
    lx.fb = {};
    lx.stringbuf.assign(200, 0);
    lx.stringlen = 0;
}

void lexfree()
{
    // Every handle and record pointer is dead after this, including those still in the hash table,
    // so lexreset must run before the next search.
    for (Item* b : lx.itemblocks)
        free(b);
    for (char* b : lx.nameblocks)
        free(b);
    lx.itemblocks.clear();
    lx.nameblocks.clear();
    lx.nitems = 0;
    lx.namefree = nullptr;
    lx.nameleft = 0;
}

void enterkeywords()
{
    // The table has to be empty first: inserting a record that already heads its chain would link
    // it to itself and make a failed search loop forever.
    for (Item* ip = keytab; ip->i_type != 0; ip++)
        item_insert(ip, H_KEY + hash(ip->i_name));
}
