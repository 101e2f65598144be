// Sections, commons and the header of the load file being built, with the
// operations the driver needs at the end of every pass.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lex.h"
#include "loadfile.h"

// Symbol type bits.
constexpr uint16_t S_TYP = 0x007F;   // section part: 0 undefined, 1 absolute, 2.. a section
constexpr uint16_t S_UND = 0x0000;
constexpr uint16_t S_ABS = 0x0001;
constexpr uint16_t S_MIN = 0x0002;   // type number of the first section
constexpr uint16_t S_EXT = 0x0080;   // external
constexpr uint16_t S_SCT = 0x0100;   // section symbol (name-table entries only)
constexpr uint16_t S_VAR = 0x0200;   // value may differ between passes
constexpr uint16_t S_COM = 0x1000;   // common not yet placed

constexpr uint16_t S_DOT = 0x0400;   // expression marks only: derived from "."

constexpr int NSECT = 64;   // the section table; one more is fatal "too many sections"


struct Section {
    uint16_t s_base;   // start address; always 0
    uint16_t s_size;   // bytes so far (saved when the section is left)
    int32_t s_comm;    // bytes of local commons placed after the contents
    uint16_t s_zero;   // bytes reserved since the last emitted byte
    uint16_t s_lign;   // alignment
    int32_t s_foff;    // file offset of the contents (pass 2)
    Item* s_item;      // the section's name
    uint16_t s_gain;   // bytes saved so far in pass 1
};

struct Common {
    Common* c_next;
    Item* c_it;
    int32_t c_valu;
    int32_t c_size;          // bytes of a local common (from the end of pass 0)
    long c_line;             // where it was first declared
    std::string c_module;
};

struct Sections {
    std::array<Section, NSECT> sect;
    Section* DOTSCT;   // current section, or none
    uint16_t DOTTYP;   // its type number, or 0
    uint16_t DOTVAL;   // location counter
    Common* commons;   // newest first
    Outhead outhead{MAGIC, 0, 0, 0, 0, 0, 0, 0};
    // 1 + the name-table index of the external or common symbol met in the
    // expression being read in pass 2; 0 when none is pending.
    int32_t relonami;
    int lastsect = -1;   // section of the last byte given to the writer
    std::vector<Common*> commonblocks;   // the store of common-list nodes
    int commonleft = 0;
};
extern Sections sc;

// Relocation record kinds.
constexpr int RELO1 = 1, RELO2 = 2, RELO4 = 4, RELPC = 8;

void newident(Item* ip, uint16_t type);
void newlabel(Item* ip);
void newequate(Item* ip, uint16_t type);
void newsect(Item* ip);
void newbase();
void newcomm(Item* ip, int32_t size);
void switchsect(int t);
void align(int32_t n);
void advance(int32_t n);
void newrelo(uint16_t type, int flags);
int32_t load(const Item* ip);
bool store(Item* ip, int32_t valu);
void newsymb(const char* name, uint16_t type, uint16_t desc, int32_t valu);
int32_t new_string(const char* name);
void new_common(Item* ip);
// Frees the common-list store; no section, no common, an empty header.
void sectreset();
