#include "sect.h"

#include <cstring>
#include <new>

#include "diag.h"
#include "driver.h"
#include "wr.h"

Sections sc;

void switchsect(int t)
{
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
    int32_t r = int32_t(sc.outhead.nchar);
    int32_t len = int32_t(strlen(name)) + 1;
    if (drv.pass == 2)
        wr_string(name, len);
    sc.outhead.nchar += uint32_t(len);
    return r;
}

void new_common(Item* ip)
{
    static Common* block = nullptr;
    static int left = 0;
    if (left == 0) {
        block = new (std::nothrow) Common[2048 / sizeof(Common)];
        if (block == nullptr)
            fatal("out of memory");
        left = 2048 / sizeof(Common);
    }
    Common* cp = block++;
    left--;
    cp->c_next = sc.commons;
    cp->c_it = ip;
    cp->c_valu = 0;
    sc.commons = cp;
}
