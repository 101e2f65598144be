// The internal consistency checks: each ends the run with its module and
// number when the passes disagree or a caller breaks a rule.
#include "emit.h"
#include "enc.h"
#include "helpers.h"
#include "span.h"

namespace {

void insection(int pass)
{
    freshstate();
    snprintf(drv.modulename, sizeof drv.modulename, "m");
    drv.lineno = 7;
    drv.pass = pass;
    Item* text = item_alloc(S_UND);
    text->i_name = remember(".TEXT");
    sc.outhead.nsect = 1;
    sc.sect[0] = Section{0, 0, 0, 0, 2, 0, text, 0};
    switchsect(S_MIN);
}

TEST(Checks, ModuleAndNumber)
{
    const struct {
        const char* check;
        void (*run)();
    } cases[] = {
        {"comm6, 336", [] { insection(0); newsymb("x", 2, 0, 0); }},
        {"comm6, 198", [] { insection(0); switchsect(S_ABS); }},
        {"comm6, 255", [] { insection(1); newrelo(S_EXT | 2, RELO2); }},
        {"comm6, 287", [] { insection(2); newrelo(S_UND, RELO2); }},
        {"comm6, 293", [] { insection(2); newrelo(9, RELO2); }},
        {"comm6, 108", [] { insection(1); newsect(item_alloc(S_UND)); }},
        {"comm7, 324", [] { insection(0); emitx(1, 3); }},
        {"comm7, 54", [] {
             insection(2);
             Item* ip = item_alloc(2);
             ip->i_valu = 4;
             store(ip, 5);
         }},
        {"comm6, 93", [] {
             insection(1);
             Item* ip = item_alloc(2);
             ip->i_valu = 10;   // pass 0 put it at 10; nothing was gained since
             sc.DOTVAL = 8;
             newlabel(ip);
         }},
        {"comm7, 225", [] {
             insection(0);
             small(false, 1);  // pass 0: the table grows, the long form
             drv.pass = 1;
             bitreset();
             small(true, 1);   // pass 1: the short form
             drv.pass = 2;
             bitreset();
             small(false, 1);  // pass 2: no longer fits
         }},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(c.run(), testing::ExitedWithCode(1),
                    "^\"m\", line 7: assertion failed \\(" + std::string(c.check) + "\\) \\(fatal\\)\n$")
            << c.check;
}

// A stored value that may change (an equate of a difference) is no check.
TEST(Checks, VariableValuesMayChange)
{
    insection(2);
    Item* ip = item_alloc(S_ABS | S_VAR);
    ip->i_valu = 4;
    EXPECT_TRUE(store(ip, 5));
    EXPECT_EQ(ip->i_valu, 5);
    EXPECT_FALSE(store(item_alloc(S_UND), 1));   // an undefined symbol keeps no value
}

}  // namespace
