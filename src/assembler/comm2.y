/* The grammar of the assembly language and its actions.  The same actions
 * run in every pass; they ask for the pass only where one must differ.
 *
 * Semantic values are Yystype pairs: for an expression y_word is the value
 * and y_word2 the type (symbol type bits plus the marks S_VAR and S_DOT);
 * for a token the lexer's value.
 */
%code requires {
#include "tokens.h"
}

%code {
#include <cstdint>
#include <cstdio>
#include <string>

#include "diag.h"
#include "driver.h"
#include "emit.h"
#include "enc.h"
#include "lex.h"
#include "sect.h"

/* A stack of 200 states, never grown. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 200

namespace {

/* State of the statement being parsed. */
struct Gram {
    int datasize;           /* item size of the data directive being read */
    const Item* lastsym;    /* the last symbol met in an expression */
    std::string name;       /* the string operand of .SYMB, .SYMD, .FILE */
    int32_t hllino;         /* high-level line number of .LINE and .FILE */
};
Gram gr;

void yyerror(const char*)
{
    /* Syntax errors are reported by the error productions. */
}

Yystype expr(int32_t value, int type)
{
    return Yystype{value, type};
}

enum Rule { R_ADD, R_SUB, R_CMP, R_OTHER };

/* The type of a binary operation's result. */
int combine(Rule rule, int t1, int t2)
{
    switch (rule) {
    case R_ADD:
        if (t1 == S_ABS)
            return t2;
        if (t2 == S_ABS)
            return t1;
        break;
    case R_SUB:
        if (t2 == S_ABS)
            return t1;
        if ((t1 & ~S_DOT) == (t2 & ~S_DOT) && t1 != S_UND)
            return S_ABS | S_VAR;
        break;
    case R_CMP:
        if (t1 == S_ABS && t2 == S_ABS)
            return S_ABS;
        if (((t1 & ~S_DOT) == (t2 & ~S_DOT) && t1 != S_UND) || t1 == S_ABS || t2 == S_ABS)
            return S_ABS | S_VAR;
        break;
    case R_OTHER:
        if (t1 == S_ABS && t2 == S_ABS)
            return S_ABS;
        break;
    }
    if (drv.pass != 0)
        serror("illegal operator");
    return S_UND;
}

/* Arithmetic in 32 bits that wraps like the machine's. */
int32_t wrap(int64_t v)
{
    return int32_t(uint32_t(uint64_t(v)));
}

/* Quotient and remainder truncated toward zero; a zero divisor gives 0.
 * Computed in 64 bits, so the one quotient that overflows 32 bits wraps
 * instead of trapping. */
int32_t divide(int32_t a, int32_t b, bool rem)
{
    if (b == 0) {
        if (drv.pass == 2)
            serror("divide by zero");
        return 0;
    }
    return wrap(rem ? int64_t(a) % b : int64_t(a) / b);
}

/* The end-of-line listing step. */
void listeol(bool withtext)
{
    if (drv.listflag) {
        listline(withtext);
    } else if (drv.listtemp) {
        drv.listflag = drv.listtemp;
        drv.listeoln = 1;
    }
}

/* End of a source line: listing, then no relocation may still be pending. */
void endline(int check)
{
    listeol(true);
    if (sc.relonami != 0)
        assert2("comm2", check);
}

const char* savedname()
{
    return gr.name.empty() ? nullptr : gr.name.c_str();
}

/* An operand read into slot 2. */
void operand(int mode, Yystype e)
{
    opnd.s2 = Slot{mode, uint16_t(e.y_word2), e.y_word, sc.relonami};
    sc.relonami = 0;
}

void regoperand(int mode)
{
    opnd.s2 = Slot{mode, S_ABS, 0, 0};
}

/* r/m codes of the index registers: (r) alone and (r1)(r2). */
int single(int r)
{
    switch (r) {
    case 3: return 7;   /* BX */
    case 5: return 6;   /* BP */
    case 6: return 4;   /* SI */
    case 7: return 5;   /* DI */
    default: return M_BAD;
    }
}

int pair(int r1, int r2)
{
    if ((r1 == 3 || r1 == 5) && (r2 == 6 || r2 == 7))
        return (r1 == 5 ? 2 : 0) + (r2 == 7 ? 1 : 0);
    return M_BAD;
}

/* The F6/F7 group with one operand. */
void unary(int v)
{
    regsize(v);
    emit1(0xF6 + (v & 1));
    ea_1(v & 0x38);
}

}  // namespace
}

%define api.value.type {Yystype}

/* Every pass starts with no symbol met and high-level line 0. */
%initial-action { gr = Gram{}; }
%define api.token.prefix {T_}

/* The terminal numbers are the token codes of tokens.h; bison's own
 * invalid-token code is kept out of their range. */
%token YYUNDEF 400
%token tok_string 257 tok_ident 258 tok_fblabel 259
%token tok_code1 260 tok_code2 261 tok_code4 262
%token tok_number 267
%token tok_dot 268 tok_extern 269 tok_data 270 tok_ascii 271 tok_sect 272
%token tok_comm 273 tok_base 274 tok_symb 275 tok_symd 276 tok_align 277
%token tok_assert 278 tok_space 279 tok_line 280 tok_file 281 tok_list 282
%token tok_eq 283 tok_ne 284 tok_le 285 tok_ge 286
%token tok_shl 287 tok_shr 288 tok_oror 289 tok_andand 290
%token tok_reg16 291 tok_reg8 292 tok_sreg 293 tok_prefix 294
%token tok_op1 295 tok_op2 296 tok_jcond 297 tok_pushpop 298 tok_inout 299
%token tok_arith 300 tok_shift 301 tok_incdec 302 tok_unary 303
%token tok_jmpcall 304 tok_far 305 tok_lea 306
%token tok_esc 308 tok_int 309 tok_ret 310 tok_xchg 311 tok_test 312
%token tok_mov 313 tok_imul 314
%token UNARY 401   /* precedence of the unary operators only */

%left tok_oror
%left tok_andand
%left '|'
%left '^'
%left '&'
%left tok_eq tok_ne
%left '<' '>' tok_le tok_ge
%left tok_shl tok_shr
%left '+' '-'
%left '*' '/' '%'
%precedence UNARY

/* One conflict: in ".SYMB name, expr , x" the x could be either optional
 * second operand; it is shifted, so it is the first.  A new conflict fails
 * the build. */
%expect 1

%%

program
    : %empty
    | program tok_ident ':'
        {
            Item* ip = item($2.y_word);
            newident(ip, sc.DOTTYP);
            newlabel(ip);
        }
    | program tok_number ':'
        {
            int32_t n = $2.y_word;
            if (n < 0 || n > 9) {
                serror("bad f/b label");
                n = 0;
            }
            newlabel(fb_shift(int(n)));
        }
    | program tok_code1 { emit1($2.y_word & 0xFF); listeol(false); }
    | program tok_code2 { emit2($2.y_word); listeol(false); }
    | program tok_code4 { emit4($2.y_word); listeol(false); }
    | program statement ';'
    | program statement '\n'
        {
            drv.lineno++;
            endline(129);
        }
    | program '#' tok_number tok_string '\n'
        {
            drv.lineno = $3.y_word;
            snprintf(drv.modulename, sizeof drv.modulename, "%s", lx.stringbuf.data());
            endline(133);
        }
    | program error '\n'
        {
            serror("syntax error");
            yyerrok;
            drv.lineno++;
            endline(137);
        }
    ;

statement
    : %empty
    | tok_ident '=' expression
        {
            Item* ip = item($1.y_word);
            if (drv.listflag & 1)
                drv.listcolm = uint16_t(drv.listcolm + printx(4, uint32_t($3.y_word)));
            newequate(ip, uint16_t($3.y_word2));
            store(ip, $3.y_word);
        }
    | tok_list
        {
            if ($1.y_word)
                drv.listtemp = drv.listmode;
            else if ((drv.dflag & 01000) == 0)
                drv.listtemp = 0;
        }
    | tok_sect tok_ident { newsect(item($2.y_word)); }
    | tok_comm tok_ident ',' absolute
        {
            if (drv.pass == 0)
                newcomm(item($2.y_word), $4.y_word);
        }
    | tok_base absolute
        {
            if (drv.pass == 0)
                newbase();
        }
    | tok_assert expression
        {
            if (drv.pass == 2 && $2.y_word == 0)
                warning("assertion failed");
        }
    | tok_symb name ',' expression optsecond optsecond
        {
            int type = $4.y_word2;
            int32_t value = $4.y_word;
            if (drv.pass != 0 && (drv.sflag & 010)) {
                if (drv.pass == 2 && (type & S_TYP) == S_UND)
                    serror("expression undefined");
                if (type & S_COM) {
                    type = 0x7F;
                    value = new_string(gr.lastsym != nullptr ? gr.lastsym->i_name : nullptr);
                }
                newsymb(savedname(), uint16_t($5.y_word * 256 + (type & 0xFF)), uint16_t($6.y_word), value);
            }
            /* The entry takes no relocation record: a reference left by
             * an undefined or common name is dropped here. */
            sc.relonami = 0;
        }
    | tok_symd name ',' absolute ',' absolute
        {
            if (drv.pass != 0 && (drv.sflag & 010))
                newsymb(savedname(), uint16_t($4.y_word * 256 + (sc.DOTTYP & 0xFF)), uint16_t($6.y_word),
                        sc.DOTVAL);
        }
    | tok_line optabsolute
        {
            if (drv.pass != 0 && (drv.sflag & 020)) {
                gr.hllino = $2.y_word != 0 ? $2.y_word : gr.hllino + 1;
                newsymb(nullptr, uint16_t(sc.DOTTYP + 0x200), uint16_t(gr.hllino), sc.DOTVAL);
            }
        }
    | tok_file name
        {
            if (drv.pass != 0 && (drv.sflag & 020)) {
                gr.hllino = 0;
                newsymb(savedname(), uint16_t(sc.DOTTYP + 0x300), 0, sc.DOTVAL);
            }
        }
    | tok_extern namelist
    | tok_align optabsolute { align($2.y_word); }
    | tok_space absolute
        {
            if (sc.DOTSCT == nullptr)
                nosect();
            advance($2.y_word);
            sc.DOTSCT->s_zero = uint16_t(sc.DOTSCT->s_zero + $2.y_word);
        }
    | tok_data { gr.datasize = $1.y_word; } datalist
    | tok_ascii tok_string { emitstr($1.y_word != 0); }
    | prefixes instruction
    ;

name
    : tok_string { gr.name.assign(lx.stringbuf.data(), size_t(lx.stringlen)); }
    ;

namelist
    : tok_ident { item($1.y_word)->i_type |= S_EXT; }
    | namelist ',' tok_ident { item($3.y_word)->i_type |= S_EXT; }
    ;

datalist
    : datum
    | datalist ',' datum
    ;

datum
    : expression
        {
            newrelo(uint16_t($1.y_word2), gr.datasize);
            emitx($1.y_word, gr.datasize);
        }
    ;

prefixes
    : %empty
    | prefixes tok_prefix { emit1($2.y_word); }
    ;

instruction
    : tok_op1 { emit1($1.y_word); }
    | tok_op2 { emit2($1.y_word); }
    | tok_jcond expression { branch($1.y_word, uint16_t($2.y_word2), $2.y_word); }
    | tok_pushpop operand { pushop($1.y_word); }
    | tok_inout expression
        {
            emit1($1.y_word);
            newrelo(uint16_t($2.y_word2), RELO1);
            emit1($2.y_word & 0xFF);
        }
    | tok_inout tok_reg16
        {
            if ($2.y_word != 2)
                serror("register error");
            emit1($1.y_word + 8);
        }
    | tok_arith operands { addop($1.y_word); }
    | tok_shift operands { rolop($1.y_word); }
    | tok_incdec operand { incop($1.y_word); }
    | tok_imul operands { imul($1.y_word); }
    | tok_imul operand { unary($1.y_word); }
    | tok_unary operand { unary($1.y_word); }
    | tok_jmpcall operand { callop($1.y_word); }
    | tok_far expression ':' expression
        {
            emit1(($1.y_word >> 8) & 0xFF);
            newrelo(uint16_t($4.y_word2), RELO2);
            emit2($4.y_word);
            newrelo(uint16_t($2.y_word2), RELO2);
            emit2($2.y_word);
        }
    | tok_far memory
        {
            emit1(0xFF);
            ea_2($1.y_word & 0xFF);
        }
    | tok_lea tok_reg16 ',' memory
        {
            emit1($1.y_word);
            ea_2($2.y_word * 8);
        }
    | tok_esc absolute ',' memory
        {
            int32_t n = $2.y_word;
            if (n < 0 || n > 63)
                nofit();
            emit1((0xD8 | (n >> 3)) & 0xFF);
            ea_2((n & 7) * 8);
        }
    | tok_int absolute
        {
            if ($2.y_word == 3) {
                emit1(0xCC);
            } else {
                emit1(0xCD);
                emit1($2.y_word & 0xFF);
            }
        }
    | tok_ret { emit1($1.y_word); }
    | tok_ret expression
        {
            emit1($1.y_word - 1);
            newrelo(uint16_t($2.y_word2), RELO2);
            emit2($2.y_word);
        }
    | tok_xchg operands { xchg($1.y_word); }
    | tok_test operands { test($1.y_word); }
    | tok_mov operands { mov($1.y_word); }
    ;

operand
    : operand2 { opnd.s1 = opnd.s2; }
    ;

operands
    : operand ',' operand2
    ;

operand2
    : memory
    | tok_reg8 { regoperand(M_REG8 + $1.y_word); }
    | tok_reg16 { regoperand(M_REG16 + $1.y_word); }
    | tok_sreg { regoperand(M_SREG + $1.y_word); }
    | expression { operand(M_IMM, $1); }
    ;

memory
    : '(' expression ')' { operand(M_DIRECT, $2); }
    | index
        {
            opnd.s2.typ = S_ABS;
            opnd.s2.val = 0;
            opnd.s2.rel = 0;
            indexed();
        }
    | expression index
        {
            opnd.s2.typ = uint16_t($1.y_word2);
            opnd.s2.val = $1.y_word;
            opnd.s2.rel = sc.relonami;
            sc.relonami = 0;
            indexed();
        }
    ;

index
    : '(' tok_reg16 ')' { opnd.s2.mode = single($2.y_word); }
    | '(' tok_reg16 ')' '(' tok_reg16 ')' { opnd.s2.mode = pair($2.y_word, $5.y_word); }
    ;

absolute
    : expression
        {
            if (($1.y_word2 & ~S_EXT) != S_ABS)
                serror("must be absolute");
            $$ = $1;
        }
    ;

optabsolute
    : %empty { $$ = expr(0, S_ABS); }
    | absolute
    ;

optsecond
    : %empty { $$ = expr(0, S_ABS); }
    | ',' absolute { $$ = $2; }
    ;

/* An expression has no error alternative of its own: recovering inside an
 * expression let the parser discard the line feed after a bad operand, so
 * that the next line was swallowed and every later line number was off by
 * one.  A bad expression is a bad line, reported once as "syntax error". */
expression
    : tok_number { $$ = expr($1.y_word, S_ABS); }
    | tok_ident
        {
            const Item* ip = item($1.y_word);
            $$ = expr(load(ip), ip->i_type & ~S_EXT);
            gr.lastsym = ip;
        }
    | tok_fblabel
        {
            const Item* ip = item($1.y_word);
            $$ = expr(load(ip), ip->i_type & ~S_EXT);
            gr.lastsym = ip;
        }
    | tok_string
        {
            if (lx.stringlen != 1)
                serror("too many chars");
            $$ = expr(static_cast<signed char>(lx.stringbuf[0]), S_ABS);
        }
    | '[' expression ']' { $$ = $2; }
    | expression tok_oror expression
        { $$ = expr($1.y_word != 0 || $3.y_word != 0, combine(R_OTHER, $1.y_word2, $3.y_word2)); }
    | expression tok_andand expression
        { $$ = expr($1.y_word != 0 && $3.y_word != 0, combine(R_OTHER, $1.y_word2, $3.y_word2)); }
    | expression '|' expression
        { $$ = expr($1.y_word | $3.y_word, combine(R_OTHER, $1.y_word2, $3.y_word2)); }
    | expression '^' expression
        { $$ = expr($1.y_word ^ $3.y_word, combine(R_OTHER, $1.y_word2, $3.y_word2)); }
    | expression '&' expression
        { $$ = expr($1.y_word & $3.y_word, combine(R_OTHER, $1.y_word2, $3.y_word2)); }
    | expression tok_eq expression
        { $$ = expr($1.y_word == $3.y_word, combine(R_CMP, $1.y_word2, $3.y_word2)); }
    | expression tok_ne expression
        { $$ = expr($1.y_word != $3.y_word, combine(R_CMP, $1.y_word2, $3.y_word2)); }
    | expression '<' expression
        { $$ = expr($1.y_word < $3.y_word, combine(R_CMP, $1.y_word2, $3.y_word2)); }
    | expression '>' expression
        { $$ = expr($1.y_word > $3.y_word, combine(R_CMP, $1.y_word2, $3.y_word2)); }
    | expression tok_le expression
        { $$ = expr($1.y_word <= $3.y_word, combine(R_CMP, $1.y_word2, $3.y_word2)); }
    | expression tok_ge expression
        { $$ = expr($1.y_word >= $3.y_word, combine(R_CMP, $1.y_word2, $3.y_word2)); }
    | expression tok_shl expression
        { $$ = expr(wrap(int64_t(uint32_t($1.y_word)) << ($3.y_word & 31)), combine(R_OTHER, $1.y_word2, $3.y_word2)); }
    | expression tok_shr expression
        { $$ = expr($1.y_word >> ($3.y_word & 31), combine(R_OTHER, $1.y_word2, $3.y_word2)); }
    | expression '+' expression
        { $$ = expr(wrap(int64_t($1.y_word) + $3.y_word), combine(R_ADD, $1.y_word2, $3.y_word2)); }
    | expression '-' expression
        { $$ = expr(wrap(int64_t($1.y_word) - $3.y_word), combine(R_SUB, $1.y_word2, $3.y_word2)); }
    | expression '*' expression
        { $$ = expr(wrap(int64_t($1.y_word) * $3.y_word), combine(R_OTHER, $1.y_word2, $3.y_word2)); }
    | expression '/' expression
        { $$ = expr(divide($1.y_word, $3.y_word, false), combine(R_OTHER, $1.y_word2, $3.y_word2)); }
    | expression '%' expression
        { $$ = expr(divide($1.y_word, $3.y_word, true), combine(R_OTHER, $1.y_word2, $3.y_word2)); }
    | '+' expression %prec UNARY { $$ = expr($2.y_word, combine(R_OTHER, S_ABS, $2.y_word2)); }
    | '-' expression %prec UNARY { $$ = expr(wrap(-int64_t($2.y_word)), combine(R_OTHER, S_ABS, $2.y_word2)); }
    | '~' expression %prec UNARY { $$ = expr(~$2.y_word, combine(R_OTHER, S_ABS, $2.y_word2)); }
    | tok_dot { $$ = expr(sc.DOTVAL, sc.DOTTYP | S_DOT); }
    ;

%%

/* The grammar's terminal numbers are the token codes. */
constexpr bool pinned(yytokentype t, Token k)
{
    return int(t) == int(k);
}
static_assert(T_YYUNDEF < 256 || T_YYUNDEF > 383);
static_assert(pinned(T_tok_string, tok_string));
static_assert(pinned(T_tok_ident, tok_ident));
static_assert(pinned(T_tok_fblabel, tok_fblabel));
static_assert(pinned(T_tok_code1, tok_code1));
static_assert(pinned(T_tok_code2, tok_code2));
static_assert(pinned(T_tok_code4, tok_code4));
static_assert(pinned(T_tok_number, tok_number));
static_assert(pinned(T_tok_dot, tok_dot));
static_assert(pinned(T_tok_extern, tok_extern));
static_assert(pinned(T_tok_data, tok_data));
static_assert(pinned(T_tok_ascii, tok_ascii));
static_assert(pinned(T_tok_sect, tok_sect));
static_assert(pinned(T_tok_comm, tok_comm));
static_assert(pinned(T_tok_base, tok_base));
static_assert(pinned(T_tok_symb, tok_symb));
static_assert(pinned(T_tok_symd, tok_symd));
static_assert(pinned(T_tok_align, tok_align));
static_assert(pinned(T_tok_assert, tok_assert));
static_assert(pinned(T_tok_space, tok_space));
static_assert(pinned(T_tok_line, tok_line));
static_assert(pinned(T_tok_file, tok_file));
static_assert(pinned(T_tok_list, tok_list));
static_assert(pinned(T_tok_eq, tok_eq));
static_assert(pinned(T_tok_ne, tok_ne));
static_assert(pinned(T_tok_le, tok_le));
static_assert(pinned(T_tok_ge, tok_ge));
static_assert(pinned(T_tok_shl, tok_shl));
static_assert(pinned(T_tok_shr, tok_shr));
static_assert(pinned(T_tok_oror, tok_oror));
static_assert(pinned(T_tok_andand, tok_andand));
static_assert(pinned(T_tok_reg16, tok_reg16));
static_assert(pinned(T_tok_reg8, tok_reg8));
static_assert(pinned(T_tok_sreg, tok_sreg));
static_assert(pinned(T_tok_prefix, tok_prefix));
static_assert(pinned(T_tok_op1, tok_op1));
static_assert(pinned(T_tok_op2, tok_op2));
static_assert(pinned(T_tok_jcond, tok_jcond));
static_assert(pinned(T_tok_pushpop, tok_pushpop));
static_assert(pinned(T_tok_inout, tok_inout));
static_assert(pinned(T_tok_arith, tok_arith));
static_assert(pinned(T_tok_shift, tok_shift));
static_assert(pinned(T_tok_incdec, tok_incdec));
static_assert(pinned(T_tok_unary, tok_unary));
static_assert(pinned(T_tok_jmpcall, tok_jmpcall));
static_assert(pinned(T_tok_far, tok_far));
static_assert(pinned(T_tok_lea, tok_lea));
static_assert(pinned(T_tok_esc, tok_esc));
static_assert(pinned(T_tok_int, tok_int));
static_assert(pinned(T_tok_ret, tok_ret));
static_assert(pinned(T_tok_xchg, tok_xchg));
static_assert(pinned(T_tok_test, tok_test));
static_assert(pinned(T_tok_mov, tok_mov));
static_assert(pinned(T_tok_imul, tok_imul));
