// Runs the instruction vectors captured from a real 8086 through the
// emulator: each vector sets the registers, flags and memory, executes one
// instruction (with its prefixes) and compares registers, the six flags this
// machine has, and memory with what the processor produced.
//
// Where this machine deliberately differs from the processor, a rule of the
// table RULES below skips the vector or leaves out exactly the bits that
// differ.  Everything else must agree.
//
// The vectors are read from the folder CONFORMANCE_DIR (tests/conformance/data
// in the repository): tests/<form>.json and metadata.json.  When they are
// missing the test fails and names the folder it expected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cpu.h"
#include "hooks.h"
#include "interp.h"
#include "json.h"

namespace fs = std::filesystem;

namespace {

// The registers of a vector, in this order.
enum Reg { RAX, RBX, RCX, RDX, RCS, RSS, RDS, RES, RSP, RBP, RSI, RDI, RIP, RFLAGS, NREGS };
constexpr const char *REGNAME[NREGS] = {"ax", "bx", "cx", "dx", "cs", "ss", "ds", "es",
                                        "sp", "bp", "si", "di", "ip", "flags"};
// The word registers of r that the vector's general registers are.
constexpr unsigned GENERAL[] = {AX, BX, CX, DX};
constexpr unsigned POINTER[] = {SP, BP, SI, DI};

// The flag bits this machine keeps: CF ZF SF IF DF OF.
constexpr uint16_t OURFLAGS = 0x0EC1;
// Flag-word bits with no flag here: bit 1 (1 on the 8086), PF, AF, TF, and
// bits 12-15 (1 on the 8086).  Bits 3 and 5 read 0 on both.
constexpr uint16_t NOFLAGBITS = 0xF116;

struct Vector {
    std::string form;                                   // file stem: "D3.4", "8E", ...
    std::string name;
    std::vector<uint8_t> bytes;
    uint16_t before[NREGS], after[NREGS];               // after: initial value if unchanged
    std::vector<std::pair<uint32_t, uint8_t>> ram, ramafter;

    // Prefixes: the last segment override (0 if none) and a repeat prefix.
    uint8_t override = 0, repeat = 0;
    size_t opat = 0;                                    // index of the opcode in bytes

    uint8_t opcode() const { return bytes[opat]; }
    unsigned regfield() const { return opat + 1 < bytes.size() ? (bytes[opat + 1] >> 3) & 7 : 0; }
    // The value of the segment register a segment-override prefix names.
    uint16_t overridden() const
    {
        switch (override) {
        case 0x26: return before[RES];
        case 0x2E: return before[RCS];
        case 0x36: return before[RSS];
        default: return before[RDS];
        }
    }
};

// ---- The deliberate differences --------------------------------------------

bool always(const Vector &) { return true; }
bool segfield4to7(const Vector &v) { return v.regfield() >= 4; }
bool overflowset(const Vector &v) { return v.before[RFLAGS] & 0x0800; }
// The processor took the divide trap: it ends at the vector 0000:0400.
bool dividetrap(const Vector &v) { return v.after[RCS] == 0 && v.after[RIP] == 0x400; }
bool bigdividend(const Vector &v) { return v.before[RDX] >= 0x8000; }
bool isstringop(uint8_t op) { return (op >= 0xA4 && op <= 0xA7) || (op >= 0xAA && op <= 0xAF); }
bool repnonstring(const Vector &v) { return v.repeat && !isstringop(v.opcode()); }
// The stack accesses of the instruction go to another segment here than SS.
bool stackoverridden(const Vector &v) { return v.override && v.overridden() != v.before[RSS]; }

enum Action { SKIP, MASK };

struct Rule {
    Action action;
    const char *forms;                  // file stems the rule covers, separated by spaces
    bool (*when)(const Vector &);
    uint16_t flags;                     // MASK: flag bits not compared
    Reg reg;                            // MASK: register with bits not compared...
    uint16_t regbits;                   // ...these bits
    uint16_t stackbits;                 // MASK: bits of the word at the final SS:SP not compared
    const char *reason;
};

constexpr const char *SHIFTS = "D0.4 D0.5 D0.7 D1.4 D1.5 D1.7 D2.4 D2.5 D2.7 D3.4 D3.5 D3.7";
constexpr const char *STACKUSERS =
    "06 07 0E 16 17 1E 1F 50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F 8F 9A 9C 9D C2 C3 CA CB CF E8 FF.2 FF.3 FF.6";

// One line per difference.  A vector is skipped by the first SKIP rule that
// covers it; every MASK rule that covers it applies.
const Rule RULES[] = {
    {SKIP, "27 2F 37 3F 7A 7B D4 D5 D8 FF.5", always, 0, RAX, 0, 0, "not implemented here: reported, nothing else happens"},
    {SKIP, "60 61 62 63 64 65 66 67 69 6B 6C 6D 6E 6F", always, 0, RAX, 0, 0, "8086 aliases of the conditional jumps; undefined here (reported)"},
    {SKIP, "68 6A", always, 0, RAX, 0, 0, "8086 aliases of JS and JP; here PUSH imm16 and PUSH imm8"},
    {SKIP, "C0 C1 C8 C9 D6 D9 DA DB DC DD DE DF", always, 0, RAX, 0, 0, "8086 aliases, SALC and ESC; undefined here (reported)"},
    {SKIP, "82.1 82.4 82.6 D0.6 D1.6 D2.6 D3.6 F6.1 F7.1 FF.7", always, 0, RAX, 0, 0, "group forms undefined here (reported)"},
    {SKIP, "8C 8E", segfield4to7, 0, RAX, 0, 0, "the 8086 decodes two bits of the segment field; /4-/7 are undefined here"},
    {SKIP, "CC", always, 0, RAX, 0, 0, "INT 3 ends the run"},
    {SKIP, "CD", always, 0, RAX, 0, 0, "INT n is reported: nothing is pushed and no vector is read"},
    {SKIP, "CE", overflowset, 0, RAX, 0, 0, "INTO with OF=1 is reported: nothing is pushed and no vector is read"},
    {SKIP, "F6.7 F7.7", repnonstring, 0, RAX, 0, 0, "a repeat prefix before a non-string opcode ends the run (the 8086 negates the quotient)"},
    {SKIP, "F6.6 F6.7 F7.6 F7.7", dividetrap, 0, RAX, 0, 0, "divide error: reported as interrupt 0, no trap through the vector table"},
    {SKIP, "F7.6", bigdividend, 0, RAX, 0, 0, "DIV r/m16 with a dividend of 2^31 or more ends the run"},
    {SKIP, STACKUSERS, stackoverridden, 0, RAX, 0, 0, "a segment override also redirects the stack accesses of the instruction"},
    {MASK, "9C", always, 0, RAX, 0, NOFLAGBITS, "PUSHF: no PF, AF or TF, and 0 in the other unused flag-word bits"},
    {MASK, "9F", always, 0, RAX, NOFLAGBITS << 8 & 0xFF00, 0, "LAHF: no PF or AF, and 0 in bit 1"},
    {MASK, "54", always, 0, RAX, 0, 0xFFFF, "PUSH SP pushes the value SP had before the push (8086: after)"},
    {MASK, "E4 EC", always, 0, RAX, 0x00FF, 0, "no ports: IN leaves AL as it was (the 8086's bus read 0xFF)"},
    {MASK, "E5 ED", always, 0, RAX, 0xFFFF, 0, "no ports: IN leaves AX as it was (the 8086's bus read 0xFFFF)"},
    {MASK, SHIFTS, always, 0x00C0, RAX, 0, 0, "shifts never change ZF or SF"},
};

bool covers(const Rule &rule, const std::string &form)
{
    std::string_view list = rule.forms;
    for (size_t p = 0; p < list.size();) {
        size_t e = list.find(' ', p);
        if (e == std::string_view::npos)
            e = list.size();
        if (list.substr(p, e - p) == form)
            return true;
        p = e + 1;
    }
    return false;
}

// ---- Reading the vectors ---------------------------------------------------

std::string slurp(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void readregs(const Json *regs, uint16_t out[NREGS])
{
    if (!regs)
        return;
    for (int k = 0; k < NREGS; k++)
        if (const Json *v = regs->get(REGNAME[k]))
            out[k] = uint16_t(v->num);
}

void readram(const Json *ram, std::vector<std::pair<uint32_t, uint8_t>> &out)
{
    if (!ram)
        return;
    for (const Json &pair : ram->items)
        if (pair.items.size() == 2)
            out.emplace_back(uint32_t(pair.items[0].num) & (MEMSIZE - 1), uint8_t(pair.items[1].num));
}

Vector readvector(const Json &t, const std::string &form)
{
    Vector v;
    v.form = form;
    if (const Json *n = t.get("name"))
        v.name = n->str;
    if (const Json *b = t.get("bytes"))
        for (const Json &x : b->items)
            v.bytes.push_back(uint8_t(x.num));
    const Json *init = t.get("initial"), *fin = t.get("final");
    if (!init || !fin || v.bytes.empty())
        throw std::runtime_error("vector without initial, final or bytes");
    std::fill(v.before, v.before + NREGS, 0);
    readregs(init->get("regs"), v.before);
    std::copy(v.before, v.before + NREGS, v.after);
    readregs(fin->get("regs"), v.after);
    readram(init->get("ram"), v.ram);
    readram(fin->get("ram"), v.ramafter);
    for (; v.opat < v.bytes.size(); v.opat++) {
        uint8_t b = v.bytes[v.opat];
        if (b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E)
            v.override = b;
        else if (b == 0xF2 || b == 0xF3)
            v.repeat = b;
        else
            break;
    }
    if (v.opat == v.bytes.size())
        throw std::runtime_error("vector of prefixes only");
    return v;
}

// The mask of undefined flags for a form, from the suite's metadata.
std::map<std::string, uint16_t> readmetadata(const fs::path &path)
{
    std::map<std::string, uint16_t> masks;
    Json meta = JsonReader(slurp(path)).document();
    const Json *ops = meta.get("opcodes");
    if (!ops)
        return masks;
    for (const auto &[op, entry] : ops->members) {
        if (const Json *m = entry.get("flags-mask"))
            masks[op] = uint16_t(m->num);
        if (const Json *regs = entry.get("reg"))
            for (const auto &[r, sub] : regs->members)
                if (const Json *m = sub.get("flags-mask"))
                    masks[op + "." + r] = uint16_t(m->num);
    }
    return masks;
}

// ---- Running one vector ----------------------------------------------------

std::vector<std::string> reports;
bool ended;

void record() { reports.emplace_back(cpu.errbuf); }
void recordend(int) { ended = true; }
void recordprint(int, const char *text, size_t len) { reports.emplace_back(text, len); }
void nopause(int) {}

void setup(const Vector &v)
{
    cpureset();
    resethooks();
    reports.clear();
    ended = false;
    hooks.erroutine = record;
    hooks.meldroutine = record;
    hooks.finish = recordend;
    hooks.print = recordprint;
    hooks.pause = nopause;

    for (int k = 0; k < 4; k++) {
        setreg(GENERAL[k], v.before[RAX + k]);
        setreg(POINTER[k], v.before[RSP + k]);
    }
    cpu.ss = v.before[RSS];
    cpu.ds = v.before[RDS];
    cpu.es = v.before[RES];
    gocs(v.before[RCS], v.before[RIP]);
    setflagword(v.before[RFLAGS]);
    cpu.ccvalid = 1;
    cpu.codelength = 0x7FFFFFFF;
    for (auto [a, b] : v.ram)
        cpu.m[a] = b;
}

// One whole instruction: the prefixes are passes of the cycle of their own.
void execute()
{
    step();
    while (cpu.ovr && !cpu.finished)
        step();
}

uint16_t actual(Reg k)
{
    switch (k) {
    case RAX: case RBX: case RCX: case RDX: return reg(GENERAL[k - RAX]);
    case RSP: case RBP: case RSI: case RDI: return reg(POINTER[k - RSP]);
    case RCS: return cpu.cs;
    case RSS: return cpu.ss;
    case RDS: return cpu.ds;
    case RES: return cpu.es;
    case RIP: return ip();
    default: return flagword();
    }
}

std::string hex(unsigned v, int digits)
{
    char b[16];
    snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}

std::string flagnames(uint16_t bits)
{
    static const std::pair<uint16_t, const char *> names[] = {
        {0x0001, "CF"}, {0x0040, "ZF"}, {0x0080, "SF"}, {0x0200, "IF"}, {0x0400, "DF"}, {0x0800, "OF"}};
    std::string s;
    for (auto [bit, n] : names)
        if (bits & bit)
            s += std::string(s.empty() ? "" : " ") + n;
    return s;
}

// What the rules leave out of the comparison of one vector.
struct Masks {
    uint16_t flags = 0;
    uint16_t reg[NREGS] = {};
    uint16_t stack = 0;
};

// Compares the machine with the vector's final state; returns the
// differences, one per line, or "" when they agree.
std::string compare(const Vector &v, const Masks &mk, uint16_t undefined)
{
    std::string d;
    if (ended)
        d += "  the run ended\n";
    for (const std::string &r : reports)
        d += "  reported: \"" + r + "\"\n";
    for (int k = 0; k < RFLAGS; k++) {
        uint16_t keep = uint16_t(~mk.reg[k]);
        uint16_t want = v.after[k], got = actual(Reg(k));
        if ((want & keep) != (got & keep))
            d += std::string("  ") + REGNAME[k] + ": expected " + hex(want, 4) + ", actual " + hex(got, 4) +
                 (keep != 0xFFFF ? " (compared bits " + hex(keep, 4) + ")" : "") + "\n";
    }
    uint16_t fkeep = uint16_t(OURFLAGS & undefined & ~mk.flags);
    uint16_t fwant = v.after[RFLAGS], fgot = flagword();
    if ((fwant ^ fgot) & fkeep)
        d += "  flags " + flagnames((fwant ^ fgot) & fkeep) + ": expected " + hex(fwant, 4) + ", actual " +
             hex(fgot, 4) + " (compared " + flagnames(fkeep) + ")\n";

    // The word at the final SS:SP, for the stack masks.
    uint32_t top = (uint32_t(v.after[RSS]) * 16 + v.after[RSP]) & (MEMSIZE - 1);
    for (auto [a, want] : v.ramafter) {
        uint8_t keep = 0xFF;
        if (a == top)
            keep = uint8_t(~mk.stack);
        else if (a == ((top + 1) & (MEMSIZE - 1)))
            keep = uint8_t(~mk.stack >> 8);
        uint8_t got = cpu.m[a];
        if ((got & keep) != (want & keep))
            d += "  byte at " + hex(a, 5) + ": expected " + hex(want, 2) + ", actual " + hex(got, 2) + "\n";
    }
    // Bytes written where the processor wrote nothing: every byte the vector
    // does not list started as 0 and must still be 0.
    for (auto [a, want] : v.ramafter)
        cpu.m[a] = 0;
    static const uint8_t zero[4096] = {};
    int stray = 0;
    for (uint32_t page = 0; page < MEMSIZE && stray < 4; page += sizeof zero)
        if (std::memcmp(cpu.m + page, zero, sizeof zero) != 0)
            for (uint32_t a = page; a < page + sizeof zero && stray < 4; a++)
                if (cpu.m[a]) {
                    d += "  byte at " + hex(a, 5) + " written: " + hex(cpu.m[a], 2) + " (the processor left it)\n";
                    stray++;
                }
    return d;
}

struct Count {
    int checked = 0, skipped = 0;
};

#ifndef CONFORMANCE_DIR
#error "CONFORMANCE_DIR must name the folder of the hardware vectors"
#endif

}  // namespace

TEST(Conformance, HardwareVectors)
{
    const fs::path dir = CONFORMANCE_DIR;
    ASSERT_TRUE(fs::is_directory(dir / "tests"))
        << "no hardware vectors: expected the folder " << (dir / "tests").string();
    ASSERT_TRUE(fs::is_regular_file(dir / "metadata.json"))
        << "no metadata of the hardware vectors: expected the file " << (dir / "metadata.json").string();

    std::map<std::string, uint16_t> undefined = readmetadata(dir / "metadata.json");
    std::vector<fs::path> files;
    for (const auto &e : fs::directory_iterator(dir / "tests"))
        if (e.path().extension() == ".json")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no vector files in " << (dir / "tests").string();

    std::map<std::string, Count> counts;
    std::vector<int> used(std::size(RULES));
    int failures = 0;
    for (const fs::path &file : files) {
        std::string form = file.stem().string();
        Count &count = counts[form];
        Json doc;
        try {
            doc = JsonReader(slurp(file)).document();
        } catch (const std::exception &e) {
            ADD_FAILURE() << file.string() << ": " << e.what();
            continue;
        }
        uint16_t undef = 0xFFFF;
        if (auto u = undefined.find(form); u != undefined.end())
            undef = u->second;
        else if (auto u2 = undefined.find(form.substr(0, 2)); u2 != undefined.end())
            undef = u2->second;

        for (size_t i = 0; i < doc.items.size(); i++) {
            Vector v;
            try {
                v = readvector(doc.items[i], form);
            } catch (const std::exception &e) {
                ADD_FAILURE() << file.string() << " vector " << i << ": " << e.what();
                continue;
            }
            Masks mk;
            const Rule *skip = nullptr;
            for (size_t r = 0; r < std::size(RULES) && !skip; r++) {
                const Rule &rule = RULES[r];
                if (!covers(rule, form) || !rule.when(v))
                    continue;
                used[r]++;
                if (rule.action == SKIP) {
                    skip = &rule;
                    break;
                }
                mk.flags |= rule.flags;
                mk.reg[rule.reg] |= rule.regbits;
                mk.stack |= rule.stackbits;
            }
            if (skip) {
                count.skipped++;
                continue;
            }
            count.checked++;
            setup(v);
            execute();
            std::string d = compare(v, mk, undef);
            if (!d.empty()) {
                std::string bytes;
                for (uint8_t b : v.bytes) {
                    if (!bytes.empty())
                        bytes += ' ';
                    bytes += hex(b, 2);
                }
                if (++failures <= 200)
                    ADD_FAILURE() << form << " #" << i << " \"" << v.name << "\" (bytes " << bytes << ")\n" << d;
            }
        }
    }

    // The summary: per file, then the totals and what each rule covered.
    Count total;
    printf("Hardware vectors: checked / skipped per opcode file\n");
    int column = 0;
    for (const auto &[form, c] : counts) {
        printf("  %-5s %3d / %-3d%s", form.c_str(), c.checked, c.skipped, ++column % 6 == 0 ? "\n" : "");
        total.checked += c.checked;
        total.skipped += c.skipped;
    }
    printf("%sTotal: %d vectors checked, %d skipped, %d failed, in %zu files\n", column % 6 ? "\n" : "",
           total.checked, total.skipped, failures, counts.size());
    printf("Rules (vectors covered):\n");
    for (size_t r = 0; r < std::size(RULES); r++)
        printf("  %-4s %4d  %s\n", RULES[r].action == SKIP ? "skip" : "mask", used[r], RULES[r].reason);
    fflush(stdout);
    EXPECT_EQ(failures, 0);
}
