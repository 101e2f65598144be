// The keyword table: every keyword in upper case with its token code and
// value.  The records have the symbol-record layout; their links are set
// when they are chained into the keyword half of the hash table.
#include "lex.h"

namespace {
// Builds one record from a token code, a value and a name, in that order, while Item itself has
// the link first and the handle last. Being constexpr and given constants, it lets the whole table
// be initialized statically, so the records are complete before code in another source file can
// walk them. The value has to fit in 16 bits: inident masks it with 0xFFFF and putval writes just
// its two low bytes to the token file. CALL shows the order: 0xE810 goes out as 0x10, 0xE8 and
// getval joins the two again.
constexpr Item K(int type, int32_t value, const char* name)
{
    // The null link is only a start value: item_insert overwrites it when enterkeywords chains the
    // record. The handle -1 cannot pass the range check in item, so a keyword that ended up in the
    // token file as an identifier would be refused instead of naming some other record. Keywords
    // travel by token code and value, for which inident uses i_type and i_valu and leaves i_hand
    // alone. The cast is needed because a braced initializer does not accept narrowing from an int
    // parameter; a token code therefore has to stay within 16 bits.
    return Item{nullptr, uint16_t(type), value, name, -1};
}
}  // namespace

// The array is not const because enterkeywords writes the links into the records themselves. That
// loop stops at the first record of type 0, so new keywords belong before the last line and need a
// non-zero token code. Order matters only for equal names, where the later record would be found
// first, since item_insert puts each one at the head of its chain. Comparison is by strcmp, so
// case counts, and a dot can only come first, because inident accepts none further on. Synonyms
// simply repeat code and value: JB, JC and JNAE all give 0x72.
Item keytab[] = {
    K(tok_dot, 0, "."),
    K(tok_extern, 0, ".DEFINE"), K(tok_extern, 0, ".EXTERN"),
    K(tok_data, 1, ".DATA1"), K(tok_data, 2, ".DATA2"), K(tok_data, 4, ".DATA4"),
    K(tok_data, 1, ".BYTE"), K(tok_data, 2, ".WORD"), K(tok_data, 4, ".LONG"),
    K(tok_ascii, 0, ".ASCII"), K(tok_ascii, 1, ".ASCIZ"),
    K(tok_sect, 0, ".SECT"),
    K(tok_comm, 0, ".COMM"),
    K(tok_base, 0, ".BASE"),
    K(tok_symb, 0, ".SYMB"),
    K(tok_symd, 0, ".SYMD"),
    K(tok_align, 0, ".ALIGN"),
    K(tok_assert, 0, ".ASSERT"),
    K(tok_space, 0, ".SPACE"),
    K(tok_line, 0, ".LINE"),
    K(tok_file, 0, ".FILE"),
    K(tok_list, 0, ".NOLIST"), K(tok_list, 1, ".LIST"),

    K(tok_reg16, 0, "AX"), K(tok_reg16, 1, "CX"), K(tok_reg16, 2, "DX"), K(tok_reg16, 3, "BX"),
    K(tok_reg16, 4, "SP"), K(tok_reg16, 5, "BP"), K(tok_reg16, 6, "SI"), K(tok_reg16, 7, "DI"),
    K(tok_reg8, 0, "AL"), K(tok_reg8, 1, "CL"), K(tok_reg8, 2, "DL"), K(tok_reg8, 3, "BL"),
    K(tok_reg8, 4, "AH"), K(tok_reg8, 5, "CH"), K(tok_reg8, 6, "DH"), K(tok_reg8, 7, "BH"),
    K(tok_sreg, 0, "ES"), K(tok_sreg, 1, "CS"), K(tok_sreg, 2, "SS"), K(tok_sreg, 3, "DS"),

    K(tok_prefix, 0x26, "ESEG"), K(tok_prefix, 0x2E, "CSEG"), K(tok_prefix, 0x36, "SSEG"),
    K(tok_prefix, 0x3E, "DSEG"), K(tok_prefix, 0xF0, "LOCK"),
    K(tok_prefix, 0xF2, "REP"),   // the same byte as REPNE
    K(tok_prefix, 0xF2, "REPNE"), K(tok_prefix, 0xF2, "REPNZ"),
    K(tok_prefix, 0xF3, "REPE"), K(tok_prefix, 0xF3, "REPZ"),

    K(tok_op1, 0x27, "DAA"), K(tok_op1, 0x2F, "DAS"), K(tok_op1, 0x37, "AAA"), K(tok_op1, 0x3F, "AAS"),
    K(tok_op1, 0x90, "NOP"), K(tok_op1, 0x98, "CBW"), K(tok_op1, 0x99, "CWD"), K(tok_op1, 0x9B, "WAIT"),
    K(tok_op1, 0x9C, "PUSHF"), K(tok_op1, 0x9D, "POPF"), K(tok_op1, 0x9E, "SAHF"), K(tok_op1, 0x9F, "LAHF"),
    K(tok_op1, 0xA4, "MOVSB"), K(tok_op1, 0xA5, "MOVS"), K(tok_op1, 0xA5, "MOVSW"),
    K(tok_op1, 0xA6, "CMPSB"), K(tok_op1, 0xA7, "CMPS"), K(tok_op1, 0xA7, "CMPSW"),
    K(tok_op1, 0xAA, "STOSB"), K(tok_op1, 0xAB, "STOS"), K(tok_op1, 0xAB, "STOSW"),
    K(tok_op1, 0xAC, "LODSB"), K(tok_op1, 0xAD, "LODS"), K(tok_op1, 0xAD, "LODSW"),
    K(tok_op1, 0xAE, "SCASB"), K(tok_op1, 0xAF, "SCAS"), K(tok_op1, 0xAF, "SCASW"),
    K(tok_op1, 0xCE, "INTO"), K(tok_op1, 0xCF, "IRET"), K(tok_op1, 0xD7, "XLAT"), K(tok_op1, 0xF4, "HLT"),
    K(tok_op1, 0xF5, "CMC"), K(tok_op1, 0xF8, "CLC"), K(tok_op1, 0xF9, "STC"), K(tok_op1, 0xFA, "CLI"),
    K(tok_op1, 0xFB, "STI"), K(tok_op1, 0xFC, "CLD"), K(tok_op1, 0xFD, "STD"),
    K(tok_op1, 0x0F, "SYS"),   // the system-call trap

    K(tok_op2, 0x0AD4, "AAM"), K(tok_op2, 0x0AD5, "AAD"),

    K(tok_jcond, 0xE0, "LOOPNE"), K(tok_jcond, 0xE0, "LOOPNZ"),
    K(tok_jcond, 0xE1, "LOOPE"), K(tok_jcond, 0xE1, "LOOPZ"),
    K(tok_jcond, 0xE2, "LOOP"), K(tok_jcond, 0xE3, "JCXZ"),
    K(tok_jcond, 0x70, "JO"), K(tok_jcond, 0x71, "JNO"),
    K(tok_jcond, 0x72, "JB"), K(tok_jcond, 0x72, "JC"), K(tok_jcond, 0x72, "JNAE"),
    K(tok_jcond, 0x73, "JAE"), K(tok_jcond, 0x73, "JNB"), K(tok_jcond, 0x73, "JNC"),
    K(tok_jcond, 0x74, "JE"), K(tok_jcond, 0x74, "JZ"),
    K(tok_jcond, 0x75, "JNE"), K(tok_jcond, 0x75, "JNZ"),
    K(tok_jcond, 0x76, "JBE"), K(tok_jcond, 0x76, "JNA"),
    K(tok_jcond, 0x77, "JA"), K(tok_jcond, 0x77, "JNBE"),
    K(tok_jcond, 0x78, "JS"), K(tok_jcond, 0x79, "JNS"),
    K(tok_jcond, 0x7A, "JP"), K(tok_jcond, 0x7A, "JPE"),
    K(tok_jcond, 0x7B, "JNP"), K(tok_jcond, 0x7B, "JPO"),
    K(tok_jcond, 0x7C, "JL"), K(tok_jcond, 0x7C, "JNGE"),
    K(tok_jcond, 0x7D, "JGE"), K(tok_jcond, 0x7D, "JNL"),
    K(tok_jcond, 0x7E, "JLE"), K(tok_jcond, 0x7E, "JNG"),
    K(tok_jcond, 0x7F, "JG"), K(tok_jcond, 0x7F, "JNLE"),

    K(tok_pushpop, 0, "PUSH"), K(tok_pushpop, 1, "POP"),
    K(tok_inout, 0xE4, "INB"), K(tok_inout, 0xE5, "IN"), K(tok_inout, 0xE5, "INW"),
    K(tok_inout, 0xE6, "OUTB"), K(tok_inout, 0xE7, "OUT"), K(tok_inout, 0xE7, "OUTW"),

    K(tok_arith, 0x00, "ADDB"), K(tok_arith, 0x01, "ADD"), K(tok_arith, 0x08, "ORB"), K(tok_arith, 0x09, "OR"),
    K(tok_arith, 0x10, "ADCB"), K(tok_arith, 0x11, "ADC"), K(tok_arith, 0x18, "SBBB"), K(tok_arith, 0x19, "SBB"),
    K(tok_arith, 0x20, "ANDB"), K(tok_arith, 0x21, "AND"), K(tok_arith, 0x28, "SUBB"), K(tok_arith, 0x29, "SUB"),
    K(tok_arith, 0x30, "XORB"), K(tok_arith, 0x31, "XOR"), K(tok_arith, 0x38, "CMPB"), K(tok_arith, 0x39, "CMP"),

    K(tok_shift, 0x00, "ROLB"), K(tok_shift, 0x01, "ROL"), K(tok_shift, 0x08, "RORB"), K(tok_shift, 0x09, "ROR"),
    K(tok_shift, 0x10, "RCLB"), K(tok_shift, 0x11, "RCL"), K(tok_shift, 0x18, "RCRB"), K(tok_shift, 0x19, "RCR"),
    K(tok_shift, 0x20, "SALB"), K(tok_shift, 0x20, "SHLB"), K(tok_shift, 0x21, "SAL"), K(tok_shift, 0x21, "SHL"),
    K(tok_shift, 0x28, "SHRB"), K(tok_shift, 0x29, "SHR"), K(tok_shift, 0x38, "SARB"), K(tok_shift, 0x39, "SAR"),

    K(tok_incdec, 0x00, "INCB"), K(tok_incdec, 0x01, "INC"), K(tok_incdec, 0x08, "DECB"), K(tok_incdec, 0x09, "DEC"),

    K(tok_unary, 0x10, "NOTB"), K(tok_unary, 0x11, "NOT"), K(tok_unary, 0x18, "NEGB"), K(tok_unary, 0x19, "NEG"),
    K(tok_unary, 0x20, "MULB"), K(tok_unary, 0x21, "MUL"), K(tok_unary, 0x28, "IMULB"),
    K(tok_unary, 0x30, "DIVB"), K(tok_unary, 0x31, "DIV"), K(tok_unary, 0x38, "IDIVB"), K(tok_unary, 0x39, "IDIV"),

    K(tok_jmpcall, 0xE810, "CALL"), K(tok_jmpcall, 0xE920, "JMP"),
    K(tok_far, 0x9A18, "CALLF"), K(tok_far, 0xEA28, "JMPF"),
    K(tok_lea, 0x8D, "LEA"), K(tok_lea, 0xC4, "LES"), K(tok_lea, 0xC5, "LDS"),
    K(tok_esc, 0, "ESC"),
    K(tok_int, 0, "INT"),
    K(tok_ret, 0xC3, "RET"), K(tok_ret, 0xCB, "RETF"),
    K(tok_xchg, 0, "XCHGB"), K(tok_xchg, 1, "XCHG"),
    K(tok_test, 0, "TESTB"), K(tok_test, 1, "TEST"),
    K(tok_mov, 0, "MOVB"), K(tok_mov, 1, "MOV"), K(tok_mov, 1, "MOVW"),
    K(tok_imul, 0x29, "IMUL"),

    K(0, 0, nullptr),
};
