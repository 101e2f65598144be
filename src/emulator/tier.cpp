// Translated blocks for the runs of the simulator and the tracer.  The
// interpreter decodes every instruction it executes: the opcode through a
// table of handlers, the ModR/M byte through another, the address through a
// third.  A block decodes a run of instructions once, up to the next
// transfer of control, into Ops that name their handler and carry their
// operands, and executes them one after the other.  The common instructions
// have ops of their own (moves, the arithmetic families, INC, DEC, PUSH,
// POP, the jumps, LOOP, CALL and RET near, the string instructions without
// a prefix, shifts, MUL and DIV of a register, and a compare with the jump
// after it as one); the shifts and group 3 with other operands call the
// interpreter's handler for them, and any other instruction the
// interpreter itself.  The ops reuse the interpreter's operations (alu,
// inc, condition, push, shift, div...), so that results and the flag
// record are the same; what differs is only where the operands come from.
//
// A block is used only while memory holds the bytes it was made from, and
// while the instructions in it lie below fastend.  Every store notes whether
// it reaches decoded bytes (tier.h); then, and after anything the host did,
// a block compares its bytes again before it runs.  A store into the
// block's own bytes ends it after the instruction that stored, so that the
// next instruction is decoded from the new bytes, as the interpreter would.
// A single step never comes here: it is the interpreter's alone.
#include "tier.h"

#include <cstring>

#include "arith.h"
#include "control.h"
#include "cpu.h"
#include "shift.h"
#include "store.h"

Tier tier;

constexpr uint32_t BLOCKROOM = sizeof(Block) + (Block::MAXOPS + 1) * sizeof(Op);

// A program that keeps rewriting its code is left to the interpreter: each
// change costs a new decoding, and a block that is not used twice gains
// nothing.
constexpr uint64_t REMADELIMIT = 10000;

void tierclear()
{
    for (uint32_t p : tier.marked)
        tier.index[p] = 0;
    memset(tier.codemap, 0, sizeof tier.codemap);
    tier.marked.clear();
    tier.used = 8;
    tier.remade = 0;
    tier.off = false;
}

// The blocks' relative targets were worked out in the code segment they
// were decoded in: a block compares it again in the next epoch.
void cschanged() { tier.epoch++; }

static void setindex(uint32_t p, uint32_t v)
{
    if (tier.index[p] == 0)
        tier.marked.push_back(p);
    tier.index[p] = v;
}

// Whether memory still holds the block's bytes.
static bool unchanged(const Block *b)
{
    const uint8_t *p = cpu.m + b->start;
    for (uint32_t k = 0; k < b->len; k += 8) {
        uint64_t v;
        memcpy(&v, p + k, 8);
        uint64_t x = v ^ b->bytes[k / 8];
        if (b->len - k < 8)
            x &= (uint64_t(1) << 8 * (b->len - k)) - 1;
        if (x)
            return false;
    }
    return true;
}

// The operation kinds, in the order of the runner's label table: first
// those without a memory operand, then those with one, all of them in each
// of the five forms of an address (MemForm) in turn.
enum Kind : uint16_t {
    EXIT, INTERP, NOP, MOVRRW, MOVRRB, MOVRIW, MOVRIB,
    INCR, DECR, PUSHR, POPR, JMP, CALL, RET, RETN, CBWOP, CWDOP, PUSHCALL, POPRET,
    LOOPNZ, LOOPZ, LOOPCX, JCXZ,
    JO, JNO, JB, JAE, JE, JNE, JBE, JA, JS, JNS, JL, JGE, JLE, JG,
    TESTRRW, TESTRRB, TESTRIW, TESTRIB,
    MOVSB, MOVSW, CMPSB, CMPSW, STOSB, STOSW, LODSB, LODSW, SCASB, SCASW,
    // The interpreter's own handlers, called directly.
    SHIFTB1, SHIFTW1, SHIFTBCL, SHIFTWCL, GROUP3B, GROUP3W,
    // A compare, INC or DEC and the conditional jump after it, as one.
    FUSED,                      // + first * 14 + condition (Fusing, JO..JG)
    ALUREG = FUSED + 6 * 14,    // + (o * 2 + byte) * 2 + (RR or RI)
    // Shifts and rotates of a register: + o * 4 + (by 1: 0, by CL: 2) + byte.
    SHIFTREG = ALUREG + 32,
    // MUL, IMUL, DIV and IDIV of a register: + (o - 4) * 2 + byte.
    MULDIVREG = SHIFTREG + 32,
    MEMKINDS = MULDIVREG + 8,
};
enum MemKind {
    MOVMRW, MOVMRB, MOVRMW, MOVRMB, MOVMIW, MOVMIB, LEA, TESTMRW, TESTMRB,
    ALUMEM,                     // + (o * 2 + byte) * 3 + (MR, RM or MI)
    MEMKINDCOUNT = ALUMEM + 48,
};
// A memory operand's address: d alone; a base register and d (in DS, or in
// SS for BP); a base and an index register and d (likewise).
enum MemForm { DIRECT, BASE, BASESS, BASEINDEX, BASEINDEXSS, MEMFORMS };
enum AluForm { RR = 0, RI = 1, MR = 0, RM = 1, MI = 2 };
enum Fusing { CMPRRW, CMPRRB, CMPRIW, CMPRIB, INCJ, DECJ };
constexpr int aluop(unsigned o, bool byte, AluForm f) { return ALUREG + (int(o) * 2 + byte) * 2 + f; }
constexpr int memop(int k, int form) { return MEMKINDS + form * MEMKINDCOUNT + k; }
constexpr int alumem(unsigned o, bool byte, AluForm f, int form)
{
    return memop(ALUMEM + (int(o) * 2 + byte) * 3 + f, form);
}
constexpr int KINDS = MEMKINDS + int(MEMKINDCOUNT) * int(MEMFORMS);

// The runner comes in two instances, for the simulator's run and for the
// tracer's; the ops name labels of one of them.  `labels` is the table of
// the instance in use, and a change of instance forgets every block.
static const void *const *labelsfor[2];
static const void *const *labels;
template <bool tracing> static void runblocks(bool init);

// The operands of ModR/M value v: a register r/m operand in base, a memory
// one as base, index and displacement (read at q).  Returns the form of the
// memory operand's address.
static int operands(Op &op, uint8_t v, bool byte, uint32_t q)
{
    const Modrm &e = MODRM[v];
    op.reg = byte ? e.regb : e.regwat;
    if (!e.memory) {
        op.base = byte ? e.rmb : e.rmwat;
        return DIRECT;
    }
    op.base = e.base;
    op.index = e.index;
    if (e.disp == 1)
        op.d = uint16_t(int8_t(cpu.m[q]));
    else if (e.disp == 2)
        op.d = word(cpu.m + q);
    if (e.basemask == 0)
        return DIRECT;
    if (e.indexmask == 0)
        return e.stack ? BASESS : BASE;
    return e.stack ? BASEINDEXSS : BASEINDEX;
}

// The length of an instruction left to the interpreter: the opcode, a
// ModR/M byte and its displacement, an immediate.  The block goes on after
// it only when the interpreter leaves pcx there, so a length that is not
// what the interpreter reads (an undefined opcode, say) only ends the block.
static uint32_t interplength(const uint8_t *c)
{
    unsigned opcode = c[0];
    bool modrm = (opcode < 0x40 && (opcode & 7) < 4) || (opcode >= 0x80 && opcode <= 0x8F) ||
                 (opcode >= 0xC4 && opcode <= 0xC7) || (opcode >= 0xD0 && opcode <= 0xD3) ||
                 (opcode >= 0xD8 && opcode <= 0xDF) || opcode == 0xF6 || opcode == 0xF7 || opcode >= 0xFE;
    uint32_t n = modrm ? 2 + (c[1] < 0xC0 ? MODRM[c[1]].disp : 0) : 1;
    unsigned reg = (c[1] >> 3) & 7;
    if ((opcode < 0x40 && (opcode & 7) == 4) || opcode == 0x6A || (opcode >= 0x70 && opcode <= 0x7F) ||
        opcode == 0x80 || opcode == 0x82 || opcode == 0x83 || opcode == 0xA8 || (opcode >= 0xB0 && opcode <= 0xB7) ||
        opcode == 0xC6 || opcode == 0xCD || opcode == 0xD4 || opcode == 0xD5 || (opcode >= 0xE0 && opcode <= 0xE7) ||
        opcode == 0xEB || (opcode == 0xF6 && reg < 2))
        n += 1;
    else if ((opcode < 0x40 && (opcode & 7) == 5) || opcode == 0x68 || opcode == 0x81 ||
             (opcode >= 0xA0 && opcode <= 0xA3) || opcode == 0xA9 || (opcode >= 0xB8 && opcode <= 0xBF) ||
             opcode == 0xC2 || opcode == 0xC7 || opcode == 0xCA || opcode == 0xE8 || opcode == 0xE9 ||
             (opcode == 0xF7 && reg < 2))
        n += 2;
    else if (opcode == 0x9A || opcode == 0xEA)
        n += 4;
    return n;
}

// Whether the block ends after an instruction left to the interpreter: it
// transfers control, ends the run, calls out, or is a prefix.
static bool endsblock(const uint8_t *c)
{
    switch (c[0]) {
    case 0x0F: case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x9A: case 0x9B:
    case 0xCA: case 0xCB: case 0xCC: case 0xCD: case 0xCE: case 0xCF: case 0xEA:
    case 0xF0: case 0xF2: case 0xF3: case 0xF4:
        return true;
    case 0xFF:
        return ((c[1] >> 3) & 7) >= 2 && ((c[1] >> 3) & 7) <= 5;
    default:
        return false;
    }
}

// Decodes the instruction at q into op; returns its length.  *ends: it
// ends the block.
static uint32_t decodeone(uint32_t q, Op &op, bool *ends)
{
    const uint8_t *c = cpu.m + q;
    unsigned opcode = c[0];
    *ends = false;
    int kind = -1, form = DIRECT;
    uint32_t len = 1;
    // ModR/M forms: length of the ModR/M byte and its displacement.
    auto modrm = [&](bool byte) {
        uint8_t v = c[1];
        form = operands(op, v, byte, q + 2);
        return 2 + (v < 0xC0 ? MODRM[v].disp : 0);
    };
    bool memory = c[1] < 0xC0;          // for the opcodes with a ModR/M byte
    if (opcode < 0x40 && (opcode & 7) < 6) {
        unsigned o = opcode >> 3, f = opcode & 7;
        bool byte = !(f & 1);
        if (f < 4) {
            len = modrm(byte);
            if (!memory) {
                kind = aluop(o, byte, RR);
                // The destination (first operand) in base.
                if (f >= 2)
                    std::swap(op.base, op.reg);
            } else {
                kind = alumem(o, byte, f < 2 ? MR : RM, form);
            }
        } else {
            op.base = byte ? uint8_t(AL) : uint8_t(2 * AX);
            op.imm = byte ? c[1] : word(c + 1);
            len = byte ? 2 : 3;
            kind = aluop(o, byte, RI);
        }
    } else if (opcode >= 0x40 && opcode < 0x60) {
        op.reg = uint8_t(2 * WORDREG[opcode & 7]);
        kind = opcode < 0x48 ? INCR : opcode < 0x50 ? DECR : opcode < 0x58 ? PUSHR : POPR;
    } else if (opcode >= 0x70 && opcode < 0x80 && opcode != 0x7A && opcode != 0x7B) {
        static const Kind jumps[16] = {JO, JNO, JB, JAE, JE, JNE, JBE, JA, JS, JNS, JO, JO, JL, JGE, JLE, JG};
        kind = jumps[opcode & 15];
        op.d = uint16_t(int8_t(c[1]));
        len = 2;
        *ends = true;
    } else if (opcode >= 0x80 && opcode <= 0x83 && opcode != 0x82) {
        bool byte = opcode == 0x80;
        unsigned o = (c[1] >> 3) & 7;
        len = modrm(byte);
        if (opcode == 0x81) {
            op.imm = word(c + len);
            len += 2;
        } else {
            op.imm = byte ? c[len] : uint16_t(int8_t(c[len]));
            len += 1;
        }
        kind = memory ? alumem(o, byte, MI, form) : aluop(o, byte, RI);
    } else if (opcode == 0x84 || opcode == 0x85) {
        bool byte = opcode == 0x84;
        len = modrm(byte);
        kind = memory ? memop(byte ? TESTMRB : TESTMRW, form) : (byte ? TESTRRB : TESTRRW);
    } else if (opcode >= 0x88 && opcode <= 0x8B) {
        bool byte = !(opcode & 1);
        len = modrm(byte);
        if (!memory) {
            kind = byte ? MOVRRB : MOVRRW;
            if (opcode >= 0x8A)             // to the reg operand from r/m
                std::swap(op.base, op.reg);
        } else if (opcode < 0x8A) {
            kind = memop(byte ? MOVMRB : MOVMRW, form);
        } else {
            kind = memop(byte ? MOVRMB : MOVRMW, form);
        }
    } else if (opcode == 0x8D && memory) {
        len = modrm(false);
        kind = memop(LEA, form);
    } else if (opcode == 0x90) {
        kind = NOP;
    } else if (opcode == 0x98 || opcode == 0x99) {
        kind = opcode == 0x98 ? CBWOP : CWDOP;
    } else if (opcode >= 0xA0 && opcode <= 0xA3) {
        bool byte = !(opcode & 1);
        op.reg = byte ? uint8_t(AL) : uint8_t(2 * AX);
        op.d = word(c + 1);             // DS:d
        len = 3;
        kind = memop(opcode < 0xA2 ? (byte ? MOVRMB : MOVRMW) : (byte ? MOVMRB : MOVMRW), DIRECT);
    } else if (opcode == 0xA8 || opcode == 0xA9) {
        bool byte = opcode == 0xA8;
        op.base = byte ? uint8_t(AL) : uint8_t(2 * AX);
        op.imm = byte ? c[1] : word(c + 1);
        len = byte ? 2 : 3;
        kind = byte ? TESTRIB : TESTRIW;
    } else if (opcode >= 0xB0 && opcode <= 0xBF) {
        bool byte = opcode < 0xB8;
        op.base = byte ? BYTEREG[opcode & 7] : uint8_t(2 * WORDREG[opcode & 7]);
        op.imm = byte ? c[1] : word(c + 1);
        len = byte ? 2 : 3;
        kind = byte ? MOVRIB : MOVRIW;
    } else if (opcode == 0xC2 || opcode == 0xC3) {
        kind = opcode == 0xC3 ? RET : RETN;
        if (opcode == 0xC2) {
            op.imm = word(c + 1);
            len = 3;
        }
        *ends = true;
    } else if (opcode == 0xC6 || opcode == 0xC7) {
        bool byte = opcode == 0xC6;
        len = modrm(byte);
        op.imm = byte ? c[len] : word(c + len);
        len += byte ? 1 : 2;
        kind = memory ? memop(byte ? MOVMIB : MOVMIW, form) : (byte ? MOVRIB : MOVRIW);
    } else if (opcode >= 0xE0 && opcode <= 0xE3) {
        static const Kind loops[4] = {LOOPNZ, LOOPZ, LOOPCX, JCXZ};
        kind = loops[opcode & 3];
        op.d = uint16_t(int8_t(c[1]));
        len = 2;
        *ends = true;
    } else if (opcode == 0xE8 || opcode == 0xE9 || opcode == 0xEB) {
        kind = opcode == 0xE8 ? CALL : JMP;
        op.d = opcode == 0xEB ? uint16_t(int8_t(c[1])) : word(c + 1);
        len = opcode == 0xEB ? 2 : 3;
        *ends = true;
    }
    if (kind < 0 && c[1] >= 0xC0 && ((opcode >= 0xD0 && opcode <= 0xD3) || opcode == 0xF6 || opcode == 0xF7)) {
        // A register operand: shifts and rotates (not the spare /6), MUL,
        // IMUL, DIV and IDIV.
        bool byte = !(opcode & 1);
        unsigned o = (c[1] >> 3) & 7;
        if (opcode <= 0xD3 && o != 6)
            kind = SHIFTREG + int(o) * 4 + (opcode >= 0xD2 ? 2 : 0) + byte;
        else if (opcode >= 0xF6 && o >= 4)
            kind = MULDIVREG + int(o - 4) * 2 + byte;
        if (kind >= 0)
            len = modrm(byte);
    }
    if (kind < 0) {
        // The string instructions without a prefix by ops of their own;
        // the other shifts and group 3 (TEST, NOT, NEG, MUL, IMUL, DIV,
        // IDIV) by the interpreter's own handlers; any other instruction by
        // the interpreter.
        static const int direct[] = {
            MOVSB, MOVSW, CMPSB, CMPSW, -1, -1, STOSB, STOSW, LODSB, LODSW, SCASB, SCASW,   // A4-AF
            SHIFTB1, SHIFTW1, SHIFTBCL, SHIFTWCL,                                           // D0-D3
            GROUP3B, GROUP3W,                                                               // F6, F7
        };
        int k = opcode >= 0xA4 && opcode <= 0xAF ? direct[opcode - 0xA4]
                : opcode >= 0xD0 && opcode <= 0xD3 ? direct[12 + opcode - 0xD0]
                : opcode == 0xF6 || opcode == 0xF7 ? direct[16 + opcode - 0xF6] : -1;
        op = Op{};
        kind = k >= 0 ? k : INTERP;
        op.imm = uint16_t(opcode);
        len = interplength(c);
        *ends = endsblock(c);
    }
    op.h = labels[kind];
    op.pc = q + len;
    return len;
}

// Decodes the block that starts at p, or returns nullptr when the
// instruction there is not translated.
static Block *translate(uint32_t p)
{
    if (tier.used + BLOCKROOM > Tier::ARENASIZE)
        tierclear();
    Block *b = reinterpret_cast<Block *>(tier.arena + tier.used);
    Op *ops = b->ops();
    uint32_t q = p, n = 0, count = 0;
    uint16_t through[Block::MAXOPS];    // instructions up to each op
    bool ends = false;
    while (!ends && n < Block::MAXOPS && q < cpu.fastend && q - p <= Block::MAXBYTES - 6) {
        Op op{};
        uint32_t len = decodeone(q, op, &ends);
        if (!len)
            break;
        op.len = uint8_t(len);
        b->last = q;
        q += len;
        count++;
        // A conditional jump right after a compare, INC or DEC joins it.
        int first = op.h == labels[aluop(OPCMP, false, RR)]   ? CMPRRW
                    : op.h == labels[aluop(OPCMP, true, RR)]  ? CMPRRB
                    : op.h == labels[aluop(OPCMP, false, RI)] ? CMPRIW
                    : op.h == labels[aluop(OPCMP, true, RI)]  ? CMPRIB
                    : op.h == labels[INCR]                    ? INCJ
                    : op.h == labels[DECR]                    ? DECJ
                                                              : -1;
        uint8_t next = cpu.m[q];
        if (first >= 0 && !ends && q < cpu.fastend && q + 2 - p <= Block::MAXBYTES && next >= 0x70 && next <= 0x7F && next != 0x7A && next != 0x7B) {
            op.h = labels[FUSED + first * 14 + (next & 15) - (next >= 0x7C ? 2 : 0)];
            op.d = uint16_t(int8_t(cpu.m[q + 1]));
            b->last = q;
            q += 2;
            op.pc = q;
            ends = true;
            count++;
        }
        // PUSH before a near CALL and POP before RET: SP is read once for
        // both.  (Not of SP itself, which the second would have to read.)
        bool push = op.h == labels[PUSHR], pop = op.h == labels[POPR];
        if ((push || pop) && op.reg != 2 * SP && !ends && q < cpu.fastend &&
            next == (push ? 0xE8 : 0xC3) && q + (push ? 3 : 1) - p <= Block::MAXBYTES) {
            op.h = labels[push ? PUSHCALL : POPRET];
            op.len = push ? 3 : 1;      // the second's, as CALL and RET have it
            if (push)
                op.d = word(cpu.m + q + 1);
            b->last = q;
            q += op.len;
            op.pc = q;
            ends = true;
            count++;
        }
        through[n] = uint16_t(count);
        ops[n++] = op;
    }
    if (n == 0)
        return nullptr;
    // An exit after the last op: where the block is cut short, and after an
    // instruction left to the interpreter that ended where it was expected
    // to (the block goes on to its next op).
    Op exit{};
    exit.h = labels[EXIT];
    exit.pc = q;
    ops[n] = exit;
    b->start = p;
    b->len = uint16_t(q - p);
    b->count = uint16_t(count);
    memset(b->bytes, 0, sizeof b->bytes);
    memcpy(b->bytes, cpu.m + p, b->len);
    b->cs16 = cpu.cs16;
    for (uint32_t k = 0; k <= n; k++) {
        // A relative transfer's destination wraps within the code segment.
        ops[k].target = cpu.cs16 + uint16_t(ops[k].pc - cpu.cs16 + ops[k].d);
        ops[k].bstart = p;
        ops[k].blen = uint8_t(b->len);
        ops[k].rest = uint16_t(k < n ? count - through[k] : 0);
    }
    b->epoch = tier.epoch;
    // The granules of its bytes, and of the byte before them (a word stored
    // there reaches the first; before position 0 it is the last byte below
    // 1 MB), below 1 MB and in the tail beyond it.  The last bytes of a
    // block at the top of memory lie in the tail: they are those at 0 on.
    auto mark = [](uint32_t g) {
        g %= MEMSIZE / 16;
        tier.codemap[g] = 1;
        if (g < MIRRORSIZE / 16)
            tier.codemap[g + MEMSIZE / 16] = 1;
    };
    mark(((p + MEMSIZE - 1) % MEMSIZE) >> 4);
    for (uint32_t g = p >> 4; g <= (q - 1) >> 4; g++)
        mark(g);
    tier.used += uint32_t(sizeof(Block) + (n + 1) * sizeof(Op));
    return b;
}

// The block to run at p when its entry is not a block of this epoch:
// compared or decoded; nullptr: the interpreter.
[[gnu::noinline]] static Block *blockat(uint32_t p)
{
    uint32_t e = tier.index[p];
    if (e == Tier::NONE)
        return nullptr;
    if (e != 0) {
        Block *b = reinterpret_cast<Block *>(tier.arena + e);
        bool same = unchanged(b);
        if (same && b->cs16 == cpu.cs16) {
            b->epoch = tier.epoch;
            return b->last < cpu.fastend ? b : nullptr;
        }
        // Only a change of the bytes counts towards giving up.
        if (!same && ++tier.remade > REMADELIMIT) {
            tier.off = true;
            return nullptr;
        }
    }
    // translate may forget every block first (the arena is full): the entry
    // for p is made afterwards.
    Block *b = translate(p);
    setindex(p, b ? uint32_t(reinterpret_cast<uint8_t *>(b) - tier.arena) : Tier::NONE);
    return b;
}

// Whether a store at physical address a reaches the bytes of op's block
// (positions beyond 1 MB, the store's or the block's, are taken as those
// they wrap to).
HOT bool inblock(const Op *op, uint32_t a) { return ((a - op->bstart) & (MEMSIZE - 1)) < op->blen; }
HOT bool inblockw(const Op *op, uint32_t a) { return inblock(op, a) || inblock(op, a + 1); }

// The offset of the memory operand of op, in address form f, and its
// physical address.
template <int f> HOT uint16_t eaof(const Op *op)
{
    uint16_t ea = op->d;
    if (f != DIRECT)
        ea = uint16_t(ea + word(cpu.r + op->base));
    if (f == BASEINDEX || f == BASEINDEXSS)
        ea = uint16_t(ea + word(cpu.r + op->index));
    return ea;
}
template <int f> HOT uint32_t physof(const Op *op)
{
    return uint32_t(f == BASESS || f == BASEINDEXSS ? cpu.ss : cpu.ds) * 16 + eaof<f>(op);
}

// The register r/m operand of op, as the interpreter's handlers take it.
template <typename T> HOT Operands regoperand(const Op *op)
{
    uint8_t *p = cpu.r + op->base;
    return Operands{op->base, sizeof(T) == 1 ? uint16_t(*p) : word(p), 0, p, nullptr, false};
}

// Whether a store of a byte or a word at a may reach decoded bytes.
HOT bool incode(uint32_t a) { return tier.codemap[a >> 4]; }

void tierrun(bool tracing)
{
    if (tier.off)
        return;
    if (tracing != tier.tracing || !labels) {
        tierclear();
        tier.tracing = tracing;
        labels = labelsfor[tracing];
    }
    if (tracing)
        runblocks<true>(false);
    else
        runblocks<false>(false);
}

template <bool tracing> static void runblocks(bool init)
{
    // The label table, in the order of the kinds.
#define ALUREGS(o) &&rr##o##w, &&ri##o##w, &&rr##o##b, &&ri##o##b
#define ALUMEMS(o, f) &&mr##o##w##f, &&rm##o##w##f, &&mi##o##w##f, &&mr##o##b##f, &&rm##o##b##f, &&mi##o##b##f
#define MEMLABELS(f)                                                                                  \
    &&movmrw##f, &&movmrb##f, &&movrmw##f, &&movrmb##f, &&movmiw##f, &&movmib##f, &&lea##f,            \
    &&testmrw##f, &&testmrb##f,                                                                       \
    ALUMEMS(0, f), ALUMEMS(1, f), ALUMEMS(2, f), ALUMEMS(3, f), ALUMEMS(4, f), ALUMEMS(5, f),         \
    ALUMEMS(6, f), ALUMEMS(7, f)
    static const void *const table[] = {
        &&exit, &&interp, &&nop, &&movrrw, &&movrrb, &&movriw, &&movrib,
        &&incr, &&decr, &&pushr, &&popr, &&jmp, &&call, &&ret, &&retn, &&cbwop, &&cwdop, &&pushcall, &&popret,
        &&loopnz, &&loopz, &&loopcx, &&jcxz,
        &&jo, &&jno, &&jb, &&jae, &&je, &&jne, &&jbe, &&ja, &&js, &&jns, &&jl, &&jge, &&jle, &&jg,
        &&testrrw, &&testrrb, &&testriw, &&testrib,
        &&movsb, &&movsw, &&cmpsb, &&cmpsw, &&stosb, &&stosw, &&lodsb, &&lodsw, &&scasb, &&scasw,
        &&shiftb1, &&shiftw1, &&shiftbcl, &&shiftwcl, &&group3b, &&group3w,
#define CONDITIONS(f) &&f##jo, &&f##jno, &&f##jb, &&f##jae, &&f##je, &&f##jne, &&f##jbe, &&f##ja, \
                      &&f##js, &&f##jns, &&f##jl, &&f##jge, &&f##jle, &&f##jg
        CONDITIONS(cmprrw), CONDITIONS(cmprrb), CONDITIONS(cmpriw), CONDITIONS(cmprib),
        CONDITIONS(incj), CONDITIONS(decj),
#undef CONDITIONS
        ALUREGS(0), ALUREGS(1), ALUREGS(2), ALUREGS(3), ALUREGS(4), ALUREGS(5), ALUREGS(6), ALUREGS(7),
#define SHIFTREGS(o) &&sh##o##w1, &&sh##o##b1, &&sh##o##wcl, &&sh##o##bcl
        SHIFTREGS(0), SHIFTREGS(1), SHIFTREGS(2), SHIFTREGS(3), SHIFTREGS(4), SHIFTREGS(5),
        &&interp, &&interp, &&interp, &&interp,       // /6 is spare: never decoded as one
        SHIFTREGS(7),
#undef SHIFTREGS
        &&mulw, &&mulb, &&imulw, &&imulb, &&divw, &&divb, &&idivw, &&idivb,
        MEMLABELS(DIRECT), MEMLABELS(BASE), MEMLABELS(BASESS), MEMLABELS(BASEINDEX), MEMLABELS(BASEINDEXSS),
    };
#undef MEMLABELS
#undef ALUMEMS
#undef ALUREGS
    static_assert(sizeof table / sizeof table[0] == KINDS);
    if (init) {
        labelsfor[tracing] = table;
        return;
    }
    const Op *op;

    // Register operand k (a byte offset in r); the memory operand of form f.
#define R(k) (cpu.r + (k))
#define PHYS(f) physof<f>(op)
#define NEXTOP do { op++; goto *op->h; } while (0)
    // Goes on at position pc: with the block there when it is one of this
    // epoch and lies below fastend.  Each exit has its own copy, and with it
    // its own indirect jump, which the processor predicts better than one
    // jump shared by all.
#define GO(pc)                                                               \
    do {                                                                     \
        uint32_t p_ = (pc);                                                  \
        PCX = p_;                                                            \
        uint32_t e_ = tier.index[p_];                                        \
        if (e_ - 1 >= Tier::NONE - 1) [[unlikely]]                          \
            goto slowtop;                                                    \
        Block *b_ = reinterpret_cast<Block *>(tier.arena + e_);              \
        if (b_->epoch != tier.epoch) [[unlikely]]                            \
            goto slowtop;                                                    \
        if (b_->last >= cpu.fastend) [[unlikely]]                            \
            return;                                                          \
        ENTER(b_);                                                           \
    } while (0)
    // Enters block b.  The tracer's run counts its instructions down before
    // it runs; one that leaves the block early gives back those it did not
    // run (EARLY).
#define ENTER(b)                                                             \
    do {                                                                     \
        if (tracing) {                                                       \
            if (cpu.tick < int32_t((b)->count))                              \
                return;                                                      \
            cpu.tick -= (b)->count;                                          \
        }                                                                    \
        op = (b)->ops();                                                     \
        goto *op->h;                                                         \
    } while (0)
#define EARLY(pc)                                                            \
    do {                                                                     \
        cpu.tick += op->rest;                                                \
        GO(pc);                                                              \
    } while (0)
    // Leaves the block at its end with the next instruction at pc.
#define LEAVE(pc) GO(pc)
    // After a store at a: the block goes on unless its bytes were reached.
    // A store into decoded bytes starts a new epoch.
#define STORED(a, size)                                                      \
    do {                                                                     \
        if (incode(a)) [[unlikely]] {                                        \
            tierwritten();                                                   \
            if (size == 2 ? inblockw(op, a) : inblock(op, a))                \
                EARLY(op->pc);                                               \
        }                                                                    \
        NEXTOP;                                                              \
    } while (0)
    // After an operation that may have evaluated a record with an invalid
    // operator, which reports and ends the run.
#define EVALUATED do { if (cpu.fastend == 0) EARLY(op->pc); } while (0)
    // A relative transfer from the next instruction, within CS.
#define TARGET op->target
#define CARRYIN(o) (o == OPADC || o == OPSBB)

    GO(PCX);
slowtop:
    {
        Block *b;
        if (PCX >= cpu.fastend || tier.off || !(b = blockat(PCX)))
            return;
        ENTER(b);
    }

exit: LEAVE(op->pc);
    // The interpreter executes the instruction from its opcode on, through
    // the whole opcode map or by one handler of its (or, with pcx at the
    // instruction's end, one operation of it: CALLED).  The block goes on
    // if it ended where the next op begins, stored nothing into decoded
    // bytes, called nothing outside and left fastend as it was.
#define CALLED(label, from, call)                                            \
    label: {                                                                 \
        uint64_t epoch = tier.epoch;                                         \
        uint32_t end = cpu.fastend;                                          \
        PCX = (from);                                                        \
        call;                                                                \
        if (PCX == op->pc && tier.epoch == epoch && cpu.fastend == end)      \
            NEXTOP;                                                          \
        EARLY(PCX);                                                          \
    }
#define BYINTERPRETER(label, call) CALLED(label, op->pc - op->len + 1, call)
    BYINTERPRETER(interp, interpone(op->imm))
    BYINTERPRETER(shiftb1, shiftgroup<uint8_t>(0xD0, false))
    BYINTERPRETER(shiftw1, shiftgroup<uint16_t>(0xD1, false))
    BYINTERPRETER(shiftbcl, shiftgroup<uint8_t>(0xD2, true))
    BYINTERPRETER(shiftwcl, shiftgroup<uint16_t>(0xD3, true))
    BYINTERPRETER(group3b, group3<uint8_t>(0xF6))
    BYINTERPRETER(group3w, group3<uint16_t>(0xF7))
#undef BYINTERPRETER
nop: NEXTOP;

    // The string instructions without a prefix: one step from DS:SI to
    // ES:DI, which move by the width (backwards when DF is set).  A word is
    // copied a byte at a time, as the interpreter copies it.
#define STEP(w) uint16_t(cpu.dirf ? -(w) : (w))
#define SOURCE (uint32_t(cpu.ds) * 16 + reg(SI))
#define DESTINATION (uint32_t(cpu.es) * 16 + reg(DI))
#define ADVANCE(k, w) setreg(k, uint16_t(reg(k) + STEP(w)))
movsb: {
    uint32_t a = DESTINATION;
    cpu.m[a] = cpu.m[SOURCE];
    ADVANCE(SI, 1); ADVANCE(DI, 1);
    STORED(a, 1);
}
movsw: {
    uint32_t a = DESTINATION, b = SOURCE;
    cpu.m[a] = cpu.m[b];
    cpu.m[a + 1] = cpu.m[b + 1];
    ADVANCE(SI, 2); ADVANCE(DI, 2);
    STORED(a, 2);
}
stosb: {
    uint32_t a = DESTINATION;
    cpu.m[a] = cpu.r[AL];
    ADVANCE(DI, 1);
    STORED(a, 1);
}
stosw: {
    uint32_t a = DESTINATION;
    putword(cpu.m + a, reg(AX));
    ADVANCE(DI, 2);
    STORED(a, 2);
}
lodsb: cpu.r[AL] = cpu.m[SOURCE]; ADVANCE(SI, 1); NEXTOP;
lodsw: setreg(AX, word(cpu.m + SOURCE)); ADVANCE(SI, 2); NEXTOP;
cmpsb: {
    uint8_t a = cpu.m[SOURCE], b = cpu.m[DESTINATION];
    ADVANCE(SI, 1); ADVANCE(DI, 1);
    sub<uint8_t>(a, b);
    NEXTOP;
}
cmpsw: {
    uint16_t a = word(cpu.m + SOURCE), b = word(cpu.m + DESTINATION);
    ADVANCE(SI, 2); ADVANCE(DI, 2);
    sub<uint16_t>(a, b);
    NEXTOP;
}
scasb: sub<uint8_t>(cpu.r[AL], cpu.m[DESTINATION]); ADVANCE(DI, 1); NEXTOP;
scasw: sub<uint16_t>(reg(AX), word(cpu.m + DESTINATION)); ADVANCE(DI, 2); NEXTOP;
#undef ADVANCE
#undef DESTINATION
#undef SOURCE
#undef STEP

movrrw: putword(R(op->base), word(R(op->reg))); NEXTOP;
movrrb: *R(op->base) = *R(op->reg); NEXTOP;
movriw: putword(R(op->base), op->imm); NEXTOP;
movrib: *R(op->base) = uint8_t(op->imm); NEXTOP;

incr: carrynow(); putword(R(op->reg), inc<uint16_t>(word(R(op->reg)))); EVALUATED; NEXTOP;
decr: carrynow(); putword(R(op->reg), dec<uint16_t>(word(R(op->reg)))); EVALUATED; NEXTOP;
pushr: {
    uint64_t epoch = tier.epoch;
    push(word(R(op->reg)));
    if (tier.epoch != epoch && inblockw(op, uint32_t(cpu.ss) * 16 + reg(SP)))
        EARLY(op->pc);
    NEXTOP;
}
popr: { uint16_t v = pop(); putword(R(op->reg), v); } NEXTOP;
cbwop: cbw(); NEXTOP;
cwdop: cwd(); NEXTOP;

jmp: LEAVE(TARGET);
    // The tracer hears of calls and returns as from the interpreter: before
    // anything else, with pcx after the opcode.
#define FOLLOW(how)                                                          \
    do {                                                                     \
        if (tracing) {                                                       \
            PCX = op->pc - op->len + 1;                                      \
            follow(how);                                                     \
        }                                                                    \
    } while (0)
call:
    FOLLOW(1);
    push(uint16_t(op->pc - cpu.cs16));
    LEAVE(TARGET);
ret: {
    FOLLOW(-1);
    uint16_t o = pop();
    LEAVE(cpu.cs16 + o);
}
retn: {
    FOLLOW(-1);
    uint16_t o = pop();
    setreg(SP, uint16_t(reg(SP) + op->imm));
    LEAVE(cpu.cs16 + o);
}
    // PUSH and CALL: a push into the block's own bytes (the CALL's) ends
    // the block before the CALL, which then runs from its new bytes.
pushcall: {
    uint16_t v = word(R(op->reg));
    uint16_t sp = uint16_t(reg(SP) - 2);
    setreg(SP, sp);
    uint32_t a = uint32_t(cpu.ss) * 16 + sp;
    putword(cpu.m + a, v);
    if (incode(a)) [[unlikely]] {
        tierwritten();
        if (inblockw(op, a)) {
            if (tracing)
                cpu.tick += 1;          // the CALL was counted with the block
            EARLY(op->pc - op->len);
        }
    }
    uint64_t epoch = tier.epoch;
    FOLLOW(1);
    if (tracing && tier.epoch != epoch)
        sp = reg(SP);                   // the tracer was called: it may have moved SP
    sp = uint16_t(sp - 2);
    setreg(SP, sp);
    uint8_t *r = at(cpu.ss, sp);
    putword(r, uint16_t(op->pc - cpu.cs16));
    noted(r);
    LEAVE(TARGET);
}
popret: {
    uint16_t sp = reg(SP);
    putword(R(op->reg), word(at(cpu.ss, sp)));
    sp = uint16_t(sp + 2);
    setreg(SP, sp);
    uint64_t epoch = tier.epoch;
    FOLLOW(-1);
    if (tracing && tier.epoch != epoch)
        sp = reg(SP);
    uint16_t o = word(at(cpu.ss, sp));
    setreg(SP, uint16_t(sp + 2));
    LEAVE(cpu.cs16 + o);
}
#undef FOLLOW

#define LOOPWHILE(label, zero)                                               \
    label: {                                                                 \
        uint16_t cx = uint16_t(reg(CX) - 1);                                 \
        setreg(CX, cx);                                                      \
        flagsnow();                                                          \
        if (cx != 0 && cpu.zerof == (zero))                                  \
            LEAVE(TARGET);                                                   \
        LEAVE(op->pc);                                                       \
    }
    LOOPWHILE(loopnz, 0) LOOPWHILE(loopz, 1)
#undef LOOPWHILE
loopcx: {
    uint16_t cx = uint16_t(reg(CX) - 1);
    setreg(CX, cx);
    if (cx != 0)
        LEAVE(TARGET);
    LEAVE(op->pc);
}
jcxz:
    if (reg(CX) == 0)
        LEAVE(TARGET);
    LEAVE(op->pc);

#define JCC(label, opcode)                                                   \
    label:                                                                   \
        if (condition<opcode>())                                             \
            LEAVE(TARGET);                                                   \
        LEAVE(op->pc);
    JCC(jo, 0x70) JCC(jno, 0x71) JCC(jb, 0x72) JCC(jae, 0x73) JCC(je, 0x74) JCC(jne, 0x75)
    JCC(jbe, 0x76) JCC(ja, 0x77) JCC(js, 0x78) JCC(jns, 0x79) JCC(jl, 0x7C) JCC(jge, 0x7D)
    JCC(jle, 0x7E) JCC(jg, 0x7F)
#undef JCC

testrrw: logic<uint16_t>(uint16_t(word(R(op->base)) & word(R(op->reg)))); NEXTOP;
testrrb: logic<uint8_t>(uint8_t(*R(op->base) & *R(op->reg))); NEXTOP;
testriw: logic<uint16_t>(uint16_t(word(R(op->base)) & op->imm)); NEXTOP;
testrib: logic<uint8_t>(uint8_t(*R(op->base) & op->imm)); NEXTOP;

    // A compare, INC or DEC with the conditional jump after it: the record
    // is stored as ever, and the condition taken from the operands.
    // A compare of first and second (of type T)...
#define FUSECMP(label, T, first, second, opcode)                             \
    label: {                                                                 \
        T a = first, b = second;                                             \
        sub<T>(a, b);                                                        \
        if (holds<opcode>(rulesub<T>(a, b, 0)))                              \
            LEAVE(TARGET);                                                   \
        LEAVE(op->pc);                                                       \
    }
    // ...INC or DEC (step): it reads CF first, and a record found invalid
    // then ends the run before the jump.
#define FUSESTEP(label, step, rule, opcode)                                  \
    label: {                                                                 \
        carrynow();                                                          \
        uint16_t v = word(R(op->reg));                                       \
        putword(R(op->reg), step<uint16_t>(v));                              \
        if (cpu.fastend == 0) {                                              \
            cpu.tick += 1;                                                   \
            GO(op->pc - 2);                                                  \
        }                                                                    \
        if (holds<opcode>(rule<uint16_t>(v)))                                \
            LEAVE(TARGET);                                                   \
        LEAVE(op->pc);                                                       \
    }
#define FUSE(j, opcode)                                                                  \
    FUSECMP(cmprrw##j, uint16_t, word(R(op->base)), word(R(op->reg)), opcode)             \
    FUSECMP(cmprrb##j, uint8_t, *R(op->base), *R(op->reg), opcode)                        \
    FUSECMP(cmpriw##j, uint16_t, word(R(op->base)), op->imm, opcode)                      \
    FUSECMP(cmprib##j, uint8_t, *R(op->base), uint8_t(op->imm), opcode)                   \
    FUSESTEP(incj##j, inc, ruleinc, opcode)                                               \
    FUSESTEP(decj##j, dec, ruledec, opcode)
    FUSE(jo, 0x70) FUSE(jno, 0x71) FUSE(jb, 0x72) FUSE(jae, 0x73) FUSE(je, 0x74) FUSE(jne, 0x75)
    FUSE(jbe, 0x76) FUSE(ja, 0x77) FUSE(js, 0x78) FUSE(jns, 0x79) FUSE(jl, 0x7C) FUSE(jge, 0x7D)
    FUSE(jle, 0x7E) FUSE(jg, 0x7F)
#undef FUSE
#undef FUSESTEP
#undef FUSECMP

    // The arithmetic family o with register operands: register and
    // register (the first operand, also the destination, in base), register
    // and immediate.  CMP stores nothing; ADC and SBB read CF first and may
    // evaluate a record.
#define ALUREG(o)                                                            \
    rr##o##w: {                                                              \
        uint16_t v = alu<uint16_t>(o, word(R(op->base)), word(R(op->reg)));  \
        if (o != OPCMP) putword(R(op->base), v);                             \
        if (CARRYIN(o)) EVALUATED;                                           \
        NEXTOP;                                                              \
    }                                                                        \
    rr##o##b: {                                                              \
        uint8_t v = alu<uint8_t>(o, *R(op->base), *R(op->reg));              \
        if (o != OPCMP) *R(op->base) = v;                                    \
        if (CARRYIN(o)) EVALUATED;                                           \
        NEXTOP;                                                              \
    }                                                                        \
    ri##o##w: {                                                              \
        uint16_t v = alu<uint16_t>(o, word(R(op->base)), op->imm);           \
        if (o != OPCMP) putword(R(op->base), v);                             \
        if (CARRYIN(o)) EVALUATED;                                           \
        NEXTOP;                                                              \
    }                                                                        \
    ri##o##b: {                                                              \
        uint8_t v = alu<uint8_t>(o, *R(op->base), uint8_t(op->imm));         \
        if (o != OPCMP) *R(op->base) = v;                                    \
        if (CARRYIN(o)) EVALUATED;                                           \
        NEXTOP;                                                              \
    }
    ALUREG(0) ALUREG(1) ALUREG(2) ALUREG(3) ALUREG(4) ALUREG(5) ALUREG(6) ALUREG(7)
#undef ALUREG

    // Shifts and rotates of a register by 1 or by CL.  Reading the flags
    // may evaluate the start record, which can end the run.
#define SHIFTREG(o)                                                          \
    sh##o##w1: shift<uint16_t, o>(regoperand<uint16_t>(op), false); EVALUATED; NEXTOP; \
    sh##o##b1: shift<uint8_t, o>(regoperand<uint8_t>(op), false); EVALUATED; NEXTOP; \
    sh##o##wcl: shift<uint16_t, o>(regoperand<uint16_t>(op), true); EVALUATED; NEXTOP; \
    sh##o##bcl: shift<uint8_t, o>(regoperand<uint8_t>(op), true); EVALUATED; NEXTOP;
    SHIFTREG(0) SHIFTREG(1) SHIFTREG(2) SHIFTREG(3) SHIFTREG(4) SHIFTREG(5) SHIFTREG(7)
#undef SHIFTREG

mulw: mul<uint16_t>(regoperand<uint16_t>(op), false); NEXTOP;
mulb: mul<uint8_t>(regoperand<uint8_t>(op), false); NEXTOP;
imulw: mul<uint16_t>(regoperand<uint16_t>(op), true); NEXTOP;
imulb: mul<uint8_t>(regoperand<uint8_t>(op), true); NEXTOP;
    // A division error is reported from the end of the instruction, as by
    // the interpreter.
    CALLED(divw, op->pc, div<uint16_t>(regoperand<uint16_t>(op), false))
    CALLED(divb, op->pc, div<uint8_t>(regoperand<uint8_t>(op), false))
    CALLED(idivw, op->pc, div<uint16_t>(regoperand<uint16_t>(op), true))
    CALLED(idivb, op->pc, div<uint8_t>(regoperand<uint8_t>(op), true))
#undef CALLED

    // The same with a memory operand: memory and register (memory the first
    // operand and the destination), register and memory, memory and
    // immediate.
#define ALUMEM(o, f)                                                         \
    mr##o##w##f: {                                                           \
        uint32_t a = PHYS(f);                                                \
        uint16_t v = alu<uint16_t>(o, word(cpu.m + a), word(R(op->reg)));    \
        if (o == OPCMP) NEXTOP;                                              \
        putword(cpu.m + a, v);                                               \
        if (CARRYIN(o)) EVALUATED;                                           \
        STORED(a, 2);                                                        \
    }                                                                        \
    mr##o##b##f: {                                                           \
        uint32_t a = PHYS(f);                                                \
        uint8_t v = alu<uint8_t>(o, cpu.m[a], *R(op->reg));                  \
        if (o == OPCMP) NEXTOP;                                              \
        cpu.m[a] = v;                                                        \
        if (CARRYIN(o)) EVALUATED;                                           \
        STORED(a, 1);                                                        \
    }                                                                        \
    rm##o##w##f: {                                                           \
        uint16_t v = alu<uint16_t>(o, word(R(op->reg)), word(cpu.m + PHYS(f))); \
        if (o != OPCMP) putword(R(op->reg), v);                              \
        if (CARRYIN(o)) EVALUATED;                                           \
        NEXTOP;                                                              \
    }                                                                        \
    rm##o##b##f: {                                                           \
        uint8_t v = alu<uint8_t>(o, *R(op->reg), cpu.m[PHYS(f)]);            \
        if (o != OPCMP) *R(op->reg) = v;                                     \
        if (CARRYIN(o)) EVALUATED;                                           \
        NEXTOP;                                                              \
    }                                                                        \
    mi##o##w##f: {                                                           \
        uint32_t a = PHYS(f);                                                \
        uint16_t v = alu<uint16_t>(o, word(cpu.m + a), op->imm);             \
        if (o == OPCMP) NEXTOP;                                              \
        putword(cpu.m + a, v);                                               \
        if (CARRYIN(o)) EVALUATED;                                           \
        STORED(a, 2);                                                        \
    }                                                                        \
    mi##o##b##f: {                                                           \
        uint32_t a = PHYS(f);                                                \
        uint8_t v = alu<uint8_t>(o, cpu.m[a], uint8_t(op->imm));             \
        if (o == OPCMP) NEXTOP;                                              \
        cpu.m[a] = v;                                                        \
        if (CARRYIN(o)) EVALUATED;                                           \
        STORED(a, 1);                                                        \
    }

    // Every operation with a memory operand, in address form f.
#define MEMBODIES(f)                                                         \
    movmrw##f: { uint32_t a = PHYS(f); putword(cpu.m + a, word(R(op->reg))); STORED(a, 2); } \
    movmrb##f: { uint32_t a = PHYS(f); cpu.m[a] = *R(op->reg); STORED(a, 1); } \
    movrmw##f: putword(R(op->reg), word(cpu.m + PHYS(f))); NEXTOP;          \
    movrmb##f: *R(op->reg) = cpu.m[PHYS(f)]; NEXTOP;                        \
    /* The word is copied from the instruction's own bytes, a byte at a    \
       time, as the interpreter does: a store over its own immediate then  \
       gives the same word. */                                               \
    movmiw##f: { uint32_t a = PHYS(f); xstore(cpu.m + a, cpu.m + op->pc - 2); STORED(a, 2); } \
    movmib##f: { uint32_t a = PHYS(f); cpu.m[a] = uint8_t(op->imm); STORED(a, 1); } \
    lea##f: putword(R(op->reg), eaof<f>(op)); NEXTOP;                          \
    testmrw##f: logic<uint16_t>(uint16_t(word(cpu.m + PHYS(f)) & word(R(op->reg)))); NEXTOP; \
    testmrb##f: logic<uint8_t>(uint8_t(cpu.m[PHYS(f)] & *R(op->reg))); NEXTOP; \
    ALUMEM(0, f) ALUMEM(1, f) ALUMEM(2, f) ALUMEM(3, f) ALUMEM(4, f) ALUMEM(5, f) ALUMEM(6, f) ALUMEM(7, f)

    MEMBODIES(DIRECT) MEMBODIES(BASE) MEMBODIES(BASESS) MEMBODIES(BASEINDEX) MEMBODIES(BASEINDEXSS)
#undef MEMBODIES
#undef ALUMEM
}

// The label tables are taken from the runners once, before anything decodes.
[[gnu::constructor]] static void tierlabels()
{
    runblocks<false>(true);
    runblocks<true>(true);
}
