// The lexer: symbol records and their hash table, local numeric labels,
// and the token file that passes 1 and 2 read instead of the source.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tokens.h"

// Symbol record; the keyword table uses the same layout (type = token
// code).  i_hand identifies a record in the token file: it is the index of
// the record in the record store, valid only within the run that wrote the
// file (keywords, which never travel as handles, have -1).
struct Item {
    Item* i_next;
    uint16_t i_type;
    int32_t i_valu;
    const char* i_name;
    int32_t i_hand;
};

extern Item keytab[];  // ends with a record of type 0

constexpr int H_SIZE = 307;    // buckets per half of the hash table
constexpr int H_KEY = 0;       // keywords: buckets 0..306
constexpr int H_LOCAL = 307;   // the module's own symbols: 307..613
constexpr int IDENTMAX = 80;   // characters of a name that count
constexpr int NUMMAX = 20;     // characters of a numeric literal
constexpr int ITEMSPERBLOCK = 2048 / 32;
constexpr int NAMEBLOCK = 2048;

// Local numeric labels of one digit.
struct Fblabel {
    Item* head;   // chain of definitions in source order, linked by i_next
    Item* tail;
    Item* back;   // most recent definition (Nb)
    Item* forw;   // next definition (Nf)
};

struct Lexer {
    std::array<Item*, 2 * H_SIZE> hashtab;
    int hashindex;   // bucket on which the last item_search ended
    int peekc;       // pushed-back character, -1 when none
    std::vector<char> stringbuf;
    int32_t stringlen;
    std::array<Fblabel, 10> fb;

    std::vector<Item*> itemblocks;   // record store
    int32_t nitems;
    std::vector<char*> nameblocks;   // name store
    char* namefree;
    int32_t nameleft;
};
// Never destroyed: the records it holds live until the process ends.
extern Lexer& lx;

int nextchar();
int hash(const char* name);
Item* item_search(const char* name);
void item_insert(Item* ip, int h);
Item* item_alloc(uint16_t type);
Item* item(int32_t handle);   // the record of a handle from the token file
const char* remember(const char* name);
Item* fb_alloc(int n);
Item* fb_shift(int n);
void putval(int c);
int getval(int c);

// Start of the run: empty hash table, keywords chained in.
void lexreset();
// Frees the record and name stores.
void lexfree();
void enterkeywords();
