/*
 * Converts load-file records to and from little-endian bytes, reads integers from a stream and
 * lays out a whole file in memory. The stream readers build on one another down to getbyte, which
 * keeps the shared position and end mark in loadin. Loadfile::bytes adds up the totals first,
 * because the header comes before what it counts; write then puts the finished bytes out in one
 * call.
 */
#include "loadfile.h"

Loadin loadin;

void putrecord(uint8_t *out, const Outhead &h)
{
    putle16(out, h.magic);
    putle16(out + 2, h.stamp);
    putle16(out + 4, h.flags);
    putle16(out + 6, h.nsect);
    putle16(out + 8, h.nrelo);
    putle16(out + 10, h.nname);
    putle32(out + 12, h.nemit);
    putle32(out + 16, h.nchar);
}

void putrecord(uint8_t *out, const Outsect &s)
{
    putle32(out, s.base);
    putle32(out + 4, s.size);
    putle32(out + 8, s.foff);
    putle32(out + 12, s.flen);
    putle32(out + 16, s.align);
}

void putrecord(uint8_t *out, const Outrelo &r)
{
    out[0] = r.kind;
    out[1] = r.sect;
    putle16(out + 2, r.name);
    putle32(out + 4, r.addr);
}

void putrecord(uint8_t *out, const Outname &n)
{
    putle32(out, n.soff);
    putle16(out + 4, n.type);
    putle16(out + 6, n.desc);
    putle32(out + 8, n.value);
}

Outhead getheadrecord(const uint8_t *in)
{
    return Outhead{le16(in), le16(in + 2), le16(in + 4), le16(in + 6),
                   le16(in + 8), le16(in + 10), le32(in + 12), le32(in + 16)};
}

Outsect getsectrecord(const uint8_t *in)
{
    return Outsect{le32(in), le32(in + 4), le32(in + 8), le32(in + 12), le32(in + 16)};
}

Outrelo getrelorecord(const uint8_t *in) { return Outrelo{in[0], in[1], le16(in + 2), le32(in + 4)}; }

Outname getnamerecord(const uint8_t *in) { return Outname{le32(in), le16(in + 4), le16(in + 6), le32(in + 8)}; }

int getbyte(FILE *f)
{
    // Counted before the read, so the position also advances for bytes missing at the end.
    loadin.lfptr++;
    int c = f ? getc(f) : EOF;
    if (c == EOF) {
        loadin.ended = true;
        return 0xFF;
    }
    return c;
}

uint16_t getsh(FILE *f)
{
    // The low byte is read in its own statement, because the operands of | have no fixed order of
    // evaluation.
    int b0 = getbyte(f);
    return uint16_t(b0 | getbyte(f) << 8);
}

uint32_t getint(FILE *f)
{
    uint32_t lo = getsh(f);
    return lo | uint32_t(getsh(f)) << 16;
}

void Recordwriter::put16(uint16_t v)
{
    uint8_t b[2];
    putle16(b, v);
    bytes.insert(bytes.end(), b, b + 2);
}

void Recordwriter::put32(uint32_t v)
{
    uint8_t b[4];
    putle32(b, v);
    bytes.insert(bytes.end(), b, b + 4);
}

std::vector<uint8_t> Loadfile::bytes() const
{
    uint32_t nsect = uint32_t(sections.size());
    uint32_t emitted = 0, nchar = 0;
    for (const Loadsection &s : sections)
        emitted += uint32_t(s.contents.size());
    for (const Loadname &n : names)
        if (n.hastext)
            nchar += uint32_t(n.text.size() + 1);

    Recordwriter w;
    w.put(Outhead{magic, stamp, flags, uint16_t(nsect), uint16_t(relocs.size()), uint16_t(names.size()),
                  emitted, nchar});
    // Contents start right after the section records: with two sections, at 20 + 20 * 2 = 60.
    uint32_t foff = HEADERSIZE + SECTIONSIZE * nsect;
    for (const Loadsection &s : sections) {
        uint32_t flen = uint32_t(s.contents.size());
        w.put(Outsect{s.base, s.size ? s.size : flen, foff, flen, s.align});
        foff += flen;
    }
    for (const Loadsection &s : sections)
        w.bytes.insert(w.bytes.end(), s.contents.begin(), s.contents.end());
    for (const Outrelo &r : relocs)
        w.put(r);
    // foff now stands at the end of the contents. With foff 70, one relocation and two names, the
    // strings start at 70 + 8 + 24 = 102.
    uint32_t soff = foff + RELOCSIZE * uint32_t(relocs.size()) + NAMESIZE * uint32_t(names.size());
    for (const Loadname &n : names) {
        w.put(Outname{n.hastext ? soff : 0, n.type, n.desc, n.value});
        if (n.hastext)
            soff += uint32_t(n.text.size() + 1);
    }
    // The same order and the same test as in the name records, or the string offsets given out
    // there would not match.
    for (const Loadname &n : names)
        if (n.hastext)
            w.bytes.insert(w.bytes.end(), n.text.c_str(), n.text.c_str() + n.text.size() + 1);
    return w.bytes;
}

bool Loadfile::write(const std::string &path) const
{
    std::vector<uint8_t> b = bytes();
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    // Closing comes first in the test, so the file is closed even after a short write, and an
    // error in the last flush counts as failure.
    return fclose(f) == 0 && ok;
}
