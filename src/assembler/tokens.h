// Token codes shared by the lexer, the token file and the grammar.
//
// The numbers are fixed: they are the parser's terminal numbers, and the
// token file stores every code of 256 and above as one byte (code - 128),
// so all of them must lie in 256..383.  Single characters are their own
// code (1..127); 0 is the end of input.
//
// The grammar declares the same terminals with the same numbers.  Bison
// writes its own enum for them, so the grammar file gives its names a
// prefix (%define api.token.prefix) and checks each one against this
// header with a static_assert; a code can then never drift.
#pragma once

#include <cstdint>

enum Token : int {
    tok_string = 257,  // text in stringbuf, length in stringlen
    tok_ident = 258,   // symbol record handle
    tok_fblabel = 259, // symbol record handle of a local numeric label
    tok_code1 = 260,   // 1, 2 or 4 raw bytes, most significant first
    tok_code2 = 261,
    tok_code4 = 262,
    // 263..266: a number stored with 0..3 bytes in the token file;
    // never given to the parser.
    tok_num0 = 263,
    tok_number = 267,  // 32-bit value (and: a number stored with 4 bytes)

    // Directive keywords; the value is the keyword's value.
    tok_dot = 268,
    tok_extern = 269,
    tok_data = 270,
    tok_ascii = 271,
    tok_sect = 272,
    tok_comm = 273,
    tok_base = 274,
    tok_symb = 275,
    tok_symd = 276,
    tok_align = 277,
    tok_assert = 278,
    tok_space = 279,
    tok_line = 280,
    tok_file = 281,
    tok_list = 282,

    // Two-character operators; no value.
    tok_eq = 283,      // ==
    tok_ne = 284,      // <>
    tok_le = 285,      // <=
    tok_ge = 286,      // >=
    tok_shl = 287,     // <<
    tok_shr = 288,     // >>
    tok_oror = 289,    // ||
    tok_andand = 290,  // &&

    // Instruction and register keywords; the value is the keyword's value.
    tok_reg16 = 291,
    tok_reg8 = 292,
    tok_sreg = 293,
    tok_prefix = 294,
    tok_op1 = 295,
    tok_op2 = 296,
    tok_jcond = 297,
    tok_pushpop = 298,
    tok_inout = 299,
    tok_arith = 300,
    tok_shift = 301,
    tok_incdec = 302,
    tok_unary = 303,
    tok_jmpcall = 304,
    tok_far = 305,
    tok_lea = 306,
    // 307 is not used.
    tok_esc = 308,
    tok_int = 309,
    tok_ret = 310,
    tok_xchg = 311,
    tok_test = 312,
    tok_mov = 313,
    tok_imul = 314,
};

// The value the lexer passes with a token: a pair of 32-bit words.  The
// first carries a number, a symbol record handle, a keyword value (low 16
// bits) or the raw bytes of a code token; strings travel in stringbuf.
// The grammar may use the second word for an expression's type.
struct Yystype {
    int32_t y_word;
    int32_t y_word2;
};

extern Yystype yylval;

int yylex();
int yyparse();
