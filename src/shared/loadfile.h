// The load file (.88): header, section, relocation and name records, the
// little-endian integers they are made of, the readers the loader uses and a
// writer that lays out a whole file.  Only this module and the side-file
// module know byte positions; everything else passes records.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr uint16_t MAGIC = 0x0201;          // 513, the first word of every load file

// Sizes of the records in the file.
constexpr uint32_t HEADERSIZE = 20;
constexpr uint32_t SECTIONSIZE = 20;
constexpr uint32_t RELOCSIZE = 8;
constexpr uint32_t NAMESIZE = 12;

// Header record (the assembler keeps it in `outhead`).
struct Outhead {
    uint16_t magic;         // MAGIC
    uint16_t stamp;         // 0, ignored
    uint16_t flags;         // bit 2: names remained undefined after the first pass
    uint16_t nsect;         // number of section records
    uint16_t nrelo;         // number of relocation records
    uint16_t nname;         // number of name records
    uint32_t nemit;         // sum of the file lengths of all sections
    uint32_t nchar;         // size of the string area
};

// Section record; section k has section type k + 2.
struct Outsect {
    uint32_t base;          // offset of its first byte in its segment (sections 0, 1)
    uint32_t size;          // length in memory, reserved space included
    uint32_t foff;          // file offset of its contents
    uint32_t flen;          // bytes of contents in the file
    uint32_t align;         // alignment of its first byte, at least 2
};

// Relocation record.
struct Outrelo {
    uint8_t kind;           // bits 0-2 width in bytes, bit 3 relative to the next address
    uint8_t sect;           // section type of the section holding the field
    uint16_t name;          // index of the name whose value is added
    uint32_t addr;          // offset of the field in its section
};

// Name record.
struct Outname {
    uint32_t soff;          // file offset of its text, 0 for none
    uint16_t type;          // bits 0-6 section type, bit 7 global, bits 8-15 kind
    uint16_t desc;          // line of a .LINE record, description of .SYMB/.SYMD
    uint32_t value;
};

// The in-memory records have exactly the size and field order of the file
// records, but they are always converted field by field: never copied whole.
static_assert(sizeof(Outhead) == HEADERSIZE);
static_assert(sizeof(Outsect) == SECTIONSIZE);
static_assert(sizeof(Outrelo) == RELOCSIZE);
static_assert(sizeof(Outname) == NAMESIZE);

// Little-endian integers, whatever the host's byte order.
inline uint16_t le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t *p) { return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16; }
inline void putle16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void putle32(uint8_t *p, uint32_t v)
{
    putle16(p, uint16_t(v));
    putle16(p + 2, uint16_t(v >> 16));
}

// Each record to and from its bytes in the file (out/in: exactly the
// record's size).
void putrecord(uint8_t *out, const Outhead &h);
void putrecord(uint8_t *out, const Outsect &s);
void putrecord(uint8_t *out, const Outrelo &r);
void putrecord(uint8_t *out, const Outname &n);
Outhead getheadrecord(const uint8_t *in);
Outsect getsectrecord(const uint8_t *in);
Outrelo getrelorecord(const uint8_t *in);
Outname getnamerecord(const uint8_t *in);

// The readers of the loader.  `lfptr` counts the bytes consumed through them;
// a byte missing at the end of the file reads as 0xFF (as the stream's EOF
// taken to 8 bits) and sets `ended`, so that a truncated file can be told
// from one that merely holds 0xFF bytes.
struct Loadin {
    FILE *prog;             // the open load file
    int32_t lfptr;
    bool ended;
};
extern Loadin loadin;

int getbyte(FILE *f);       // one byte, 0-255; adds 1 to lfptr
uint16_t getsh(FILE *f);    // b0 + 256 b1; adds 2 to lfptr
uint32_t getint(FILE *f);   // b0 + 2^8 b1 + 2^16 b2 + 2^24 b3; adds 4 to lfptr

// Appends little-endian integers and records to a byte vector.
struct Recordwriter {
    std::vector<uint8_t> bytes;
    void put8(uint8_t v) { bytes.push_back(v); }
    void put16(uint16_t v);
    void put32(uint32_t v);
    template <typename Record> void put(const Record &r)
    {
        uint8_t b[sizeof(Record)];
        putrecord(b, r);
        bytes.insert(bytes.end(), b, b + sizeof b);
    }
};

// A whole load file as parts; `bytes` lays it out the way the assembler
// writes it: counts, file offsets, file lengths, the emitted size and the
// string offsets are computed, everything else is taken as given.
struct Loadname {
    std::string text;       // written to the string area with its NUL
    bool hastext = true;    // false: string offset 0, no text (a .LINE record)
    uint16_t type = 0;
    uint16_t desc = 0;
    uint32_t value = 0;
};

struct Loadsection {
    uint32_t base = 0;
    uint32_t size = 0;      // 0: the length of the contents
    uint32_t align = 2;
    std::vector<uint8_t> contents;
};

struct Loadfile {
    uint16_t magic = MAGIC;
    uint16_t stamp = 0;
    uint16_t flags = 0;
    std::vector<Loadsection> sections;
    std::vector<Outrelo> relocs;
    std::vector<Loadname> names;

    std::vector<uint8_t> bytes() const;
    bool write(const std::string &path) const;  // false when the file cannot be written
};
