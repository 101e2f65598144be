/*
 * Keeps the sections, the location counter and the symbol values over three passes. Pass 0
 * classifies symbols and assumes the largest gap for each alignment, pass 1 settles the addresses
 * and counts names, characters and relocations in the header, and pass 2 writes those records out.
 * The current section lives in sc as DOTSCT, DOTTYP and DOTVAL, and its size is brought up to date
 * when switchsect leaves it. In pass 2 load and newrelo form a pair: load leaves the index of an
 * unresolved name in relonami and newrelo takes it.
 */
#include "sect.h"

#include <cstring>
#include <new>

#include "diag.h"
#include "driver.h"
#include "wr.h"

Sections sc;

void newident(Item* ip, uint16_t type)
{
    if (drv.pass == 0) {
        if ((ip->i_type & ~S_EXT) == S_UND)
            drv.unresolved--;
        else
            serror("multiple declared");
        ip->i_type |= type;
        return;
    }
    int kind = 2;   // local
    if (ip->i_type & S_EXT)
        kind = 1;
    else if (ip->i_name != nullptr && ip->i_name[0] == 'I')
        kind = 4;
    if (drv.sflag & kind)
        newsymb(ip->i_name, uint16_t(ip->i_type & 0xFF), 0, load(ip));
}

void newlabel(Item* ip)
{
    if (sc.DOTSCT == nullptr)
        nosect();
    uint16_t old = uint16_t(ip->i_valu);
    ip->i_type = uint16_t((ip->i_type & ~S_TYP) | sc.DOTTYP);
    // Pass 0 took n - 1 bytes for each alignment, so in pass 1 a label must move down by exactly
    // the total saved so far in this section. With a first alignment of 4 at address 6, pass 0
    // goes to 9 and pass 1 to 8: old minus new is 1, the same as s_gain.
    if (store(ip, sc.DOTVAL) && drv.pass == 1 && uint16_t(old - sc.DOTVAL) != sc.DOTSCT->s_gain)
        assert2("comm6", 93);
}

void newequate(Item* ip, uint16_t type)
{
    if (type & S_COM) {
        type = 0;
        serror("illegal equate");
    } else if ((type & S_VAR) == 0 || (type & S_TYP) == S_ABS) {
        if (drv.pass == 0 && (type & ~S_EXT) == S_UND) {
            // The value is not known yet, so the name is only marked; pass 1 adds the type found
            // then.
            type = S_VAR;
        } else {
            type &= uint16_t(~S_EXT);
            if (drv.pass == 1 && (ip->i_type & S_TYP) == S_UND)
                ip->i_type |= type;
        }
    } else {
        type = 0;
        serror("illegal equate");
    }
    if (drv.pass == 2 && (ip->i_type & S_TYP) != (type & S_TYP))
        assert2("comm6", 33);
    newident(ip, type);
}

void newsect(Item* ip)
{
    int t = ip->i_type & S_TYP;
    if (t == S_UND) {
        if (drv.pass != 0)
            assert2("comm6", 108);
        drv.unresolved--;
        if (sc.outhead.nsect >= NSECT)
            fatal("too many sections");
        // Section types follow S_MIN in order of first use, so the type alone gives the index in
        // sect.
        t = S_MIN + sc.outhead.nsect++;
        if (t > 126)
            fatal("too many sections");
        Section& s = sc.sect[t - S_MIN];
        s = Section{};
        s.s_item = ip;
        s.s_lign = 2;
        ip->i_type = uint16_t(t);
        ip->i_valu = 0;
    } else if (t < S_MIN || t - S_MIN >= sc.outhead.nsect || sc.sect[t - S_MIN].s_item != ip) {
        serror("multiple declared");
        return;
    }
    switchsect(t);
}

void newbase()
{
    warning(".base ignored");
}

void newcomm(Item* ip, int32_t size)
{
    if (sc.DOTSCT == nullptr)
        nosect();
    // A negative size, or one that no section could hold, is as bad as 0.
    if (size <= 0 || size > 0xFFFF) {
        serror("bad size");
        return;
    }
    if ((ip->i_type & ~S_EXT) == S_UND) {
        drv.unresolved--;
        ip->i_type = uint16_t((ip->i_type & S_EXT) | sc.DOTTYP | S_COM);
        ip->i_valu = size;
        new_common(ip);
    } else if ((ip->i_type & ~S_EXT) == (sc.DOTTYP | S_COM)) {
        if (ip->i_valu < size)
            ip->i_valu = size;
    } else {
        serror("multiple declared");
    }
}

// An alignment is a number from 1 to 32768; others are refused before they
// could turn the 16-bit location counter and alignment into nonsense.
void align(int32_t n)
{
    if (sc.DOTSCT == nullptr)
        nosect();
    Section& s = *sc.DOTSCT;
    if (n == 0)
        n = 2;
    if (n < 1 || n > 0x8000) {
        serror("illegal alignment");
        return;
    }
    // Section alignment only grows, and only to a multiple: 4 stays for n = 2 and becomes 8 for n
    // = 8, while 6 is an error.
    if (s.s_lign % n != 0) {
        if (n % s.s_lign == 0)
            s.s_lign = uint16_t(n);
        else
            serror("illegal alignment");
    }
    int32_t gap = drv.pass == 0 ? n - 1 : (n - sc.DOTVAL % n) % n;
    if (drv.pass == 1)
        s.s_gain = uint16_t(s.s_gain + (n - 1) - gap);
    advance(gap);
    s.s_zero = uint16_t(s.s_zero + gap);
}

// Moves the location counter n bytes on.  A section holds at most 65535
// bytes, the most its 16-bit size can say; beyond that its bytes would run
// into the areas that follow it in the load file.  Pass 1 knows the final
// sizes, so the error is given there and no load file is written.
void advance(int32_t n)
{
    if (drv.pass == 1 && int32_t(sc.DOTVAL) + n > 0xFFFF)
        serror("section too large");
    sc.DOTVAL = uint16_t(sc.DOTVAL + n);
}

void newrelo(uint16_t type, int flags)
{
    if (drv.pass == 0)
        return;
    type &= uint16_t(~S_DOT);
    if (type & ~(S_TYP | S_VAR | S_COM))
        assert2("comm6", 255);
    bool pcrel = (flags & RELPC) != 0;
    if (type == S_ABS && !pcrel)
        return;
    // Place and target move together, so their distance needs no relocation.
    if (pcrel && (type & S_TYP) == sc.DOTTYP && (type & S_COM) == 0)
        return;
    if (drv.pass == 1) {
        // The header counts the records in 16 bits.
        if (sc.outhead.nrelo == 0xFFFF)
            fatal("too many relocations");
        sc.outhead.nrelo++;
        return;
    }
    type &= uint16_t(~S_VAR);
    int t = type & S_TYP;
    uint16_t name;
    if (t == S_UND || (type & S_COM)) {
        // load stores the index plus 1, so that 0 can mean none.
        if (sc.relonami == 0)
            assert2("comm6", 287);
        name = uint16_t(sc.relonami - 1);
        sc.relonami = 0;
    } else if (t == S_ABS) {
        name = sc.outhead.nname;
    } else if (t - S_MIN < sc.outhead.nsect) {
        // The section names are taken to be the last nsect of the name table: with 10 names and 3
        // sections, the second section is name 8.
        name = uint16_t(sc.outhead.nname - sc.outhead.nsect + (t - S_MIN));
    } else {
        assert2("comm6", 293);
    }
    Outrelo r{uint8_t(flags), uint8_t(sc.DOTTYP), name, sc.DOTVAL};
    wr_relo(&r, 1);
}

int32_t load(const Item* ip)
{
    if ((ip->i_type & S_TYP) != S_UND && (ip->i_type & S_COM) == 0)
        return ip->i_valu;
    if (drv.pass == 2) {
        // A relocation record refers to a single name, so a second one before newrelo has taken
        // the first is an error.
        if (sc.relonami != 0)
            serror("relocation error");
        sc.relonami = ip->i_valu + 1;
    }
    return 0;
}

bool store(Item* ip, int32_t valu)
{
    if ((ip->i_type & S_TYP) == S_UND)
        return false;
    // Values are expected to be final after pass 1; only S_VAR symbols may still change.
    if (drv.pass == 2 && (ip->i_type & S_VAR) == 0 && ip->i_valu != valu)
        assert2("comm7", 54);
    ip->i_valu = valu;
    return true;
}

void switchsect(int t)
{
    // Saving the size first lets a section be resumed later: with base 256 and size 32, work goes
    // on at 288.
    if (sc.DOTSCT != nullptr)
        sc.DOTSCT->s_size = uint16_t(sc.DOTVAL - sc.DOTSCT->s_base);
    if (t == 0) {
        sc.DOTSCT = nullptr;
    } else {
        if (t < S_MIN || t >= S_MIN + NSECT)
            assert2("comm6", 198);
        sc.DOTSCT = &sc.sect[t - S_MIN];
        sc.DOTVAL = uint16_t(sc.DOTSCT->s_base + sc.DOTSCT->s_size);
    }
    sc.DOTTYP = uint16_t(t);
}

void newsymb(const char* name, uint16_t type, uint16_t desc, int32_t valu)
{
    if (name != nullptr && name[0] == 0)
        name = nullptr;
    if (drv.pass == 0)
        assert2("comm6", 336);
    if (drv.pass == 1) {
        // The header counts the names in 16 bits, and a relocation record
        // refers to a name by a 16-bit index.
        if (sc.outhead.nname == 0xFFFF)
            fatal("too many names");
        sc.outhead.nname++;
        new_string(name);
        return;
    }
    Outname n{uint32_t(new_string(name)), type, desc, uint32_t(valu)};
    wr_name(&n, 1);
}

int32_t new_string(const char* name)
{
    if (name == nullptr)
        return 0;
    // The offset is the count before this name, and the count includes the closing zero: from 4,
    // AB gives 4 and leaves 7.
    int32_t r = int32_t(sc.outhead.nchar);
    int32_t len = int32_t(strlen(name)) + 1;
    if (drv.pass == 2)
        wr_string(name, len);
    sc.outhead.nchar += uint32_t(len);
    return r;
}

void sectreset()
{
    // commonblocks holds plain pointers, so the blocks must be freed before the assignment drops
    // them.
    for (Common* b : sc.commonblocks)
        delete[] b;
    sc = Sections{};
}

void new_common(Item* ip)
{
    constexpr int PERBLOCK = 2048 / sizeof(Common);
    if (sc.commonleft == 0) {
        Common* block = new (std::nothrow) Common[PERBLOCK];
        if (block == nullptr)
            fatal("out of memory");
        sc.commonblocks.push_back(block);
        sc.commonleft = PERBLOCK;
    }
    // A fresh block is used from record 0 up, as commonleft drops after the index is taken.
    Common* cp = &sc.commonblocks.back()[PERBLOCK - sc.commonleft--];
    cp->c_next = sc.commons;
    cp->c_it = ip;
    cp->c_valu = 0;
    cp->c_size = 0;
    cp->c_line = drv.lineno;
    cp->c_module = drv.modulename;
    sc.commons = cp;
}
