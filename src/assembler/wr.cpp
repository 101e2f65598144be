#include "wr.h"

#include <cstring>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

#include "diag.h"

Writer wr;

namespace {

// Writes n bytes at the stream's position in pieces of at most maxchunk
// bytes; a piece not written whole is fatal.
void direct(Part& p, const char* buf, int32_t n)
{
    while (n > 0) {
        int32_t k = n < wr.maxchunk ? n : wr.maxchunk;
        ssize_t w = pwrite(wr.fd, buf, size_t(k), p.pos);
        if (w != k)
            wr_fatal();
        p.pos += k;
        buf += k;
        n -= k;
    }
}

void flush(Part& p)
{
    direct(p, p.pbegin, int32_t(p.pnow - p.pbegin));
    p.cnt = BUFSIZE;
    p.pnow = p.pbegin = p.pbuf;
}

// Positions stream i at file position pos.  The buffers of the section
// streams end on a block boundary of the file.
void position(int i, int32_t pos)
{
    Part& p = wr.parts[i];
    p.pos = pos;
    p.cnt = i <= PARTEMIT2 ? BUFSIZE - pos % BUFSIZE : BUFSIZE;
    p.pnow = p.pbegin = p.pbuf + (BUFSIZE - p.cnt);
}

void putbuf(int i, const char* buf, int32_t n)
{
    Part& p = wr.parts[i];
    if (p.cnt < BUFSIZE) {
        // Data in the buffer, or it starts inside a block: complete the block.
        if (n <= p.cnt) {
            memcpy(p.pnow, buf, size_t(n));
            p.pnow += n;
            p.cnt -= n;
            if (p.cnt > 0)
                return;
            n = 0;
        } else {
            int32_t k = p.cnt;
            flush(p);
            direct(p, buf, k);
            buf += k;
            n -= k;
        }
    }
    // The buffer is full, or empty at a block boundary.
    flush(p);
    int32_t whole = n - n % BUFSIZE;
    direct(p, buf, whole);
    memcpy(p.pnow, buf + whole, size_t(n - whole));
    p.pnow += n - whole;
    p.cnt -= n - whole;
}

template <typename Record>
void putrecords(int i, const Record* r, int n)
{
    uint8_t b[sizeof(Record)];
    for (int k = 0; k < n; k++) {
        putrecord(b, r[k]);
        putbuf(i, reinterpret_cast<const char*>(b), sizeof b);
    }
}

int streamof(int section)
{
    return section < PARTEMIT2 ? section : PARTEMIT2;
}

}  // namespace

// One descriptor serves all six streams, each writing at its own position:
// the file is opened once, so it is either created and open or not there at
// all, and its permission bits (the umask may make it read-only) do not
// matter once it is open.
int wr_open(const char* name)
{
    int fd = open(name, O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return 0;
    wr.fd = fd;
    for (Part& p : wr.parts) {
        p.cnt = BUFSIZE;
        p.pnow = p.pbegin = p.pbuf;
        p.pos = 0;
    }
    wr.offcnt = 0;
    wr.sectionnr = 0;
    wr.stream2 = -1;
    return 1;
}

void wr_ohead(const Outhead& h)
{
    position(PARTEMIT, 0);
    int32_t relo = int32_t(HEADERSIZE + SECTIONSIZE * h.nsect + h.nemit);
    int32_t name = relo + int32_t(RELOCSIZE) * h.nrelo;
    wr.nameoff = name;
    wr.nrelo = h.nrelo;
    wr.nname = h.nname;
    wr.written = 0;
    position(PARTRELO, relo);
    position(PARTNAME, name);
    position(PARTCHAR, name + int32_t(NAMESIZE) * h.nname);
    putrecords(PARTEMIT, &h, 1);
}

void wr_sect(const Outsect* s, int n)
{
    for (int k = 0; k < n; k++) {
        int sect = wr.offcnt++;
        if (sect == 1 || sect == 2) {
            position(sect, int32_t(s[k].foff));
            if (sect == 2)
                wr.stream2 = 2;
        }
        if (sect < int(wr.offset.size()))
            wr.offset[sect] = int32_t(s[k].foff);
    }
    putrecords(PARTEMIT, s, n);
}

void wr_outsect(int index)
{
    if (index >= PARTEMIT2 && index != wr.stream2) {
        Part& p = wr.parts[PARTEMIT2];
        flush(p);
        if (wr.stream2 >= 0)
            wr.offset[wr.stream2] = p.pos;
        position(PARTEMIT2, wr.offset[index]);
        wr.stream2 = index;
    }
    wr.sectionnr = index;
}

void wr_putc(int c)
{
    Part& p = wr.parts[streamof(wr.sectionnr)];
    if (p.cnt == 0)
        flush(p);
    *p.pnow++ = char(c);
    p.cnt--;
}

void wr_relo(const Outrelo* r, int n)
{
    putrecords(PARTRELO, r, n);
    wr.written += n;
}

void wr_name(const Outname* n, int cnt)
{
    putrecords(PARTNAME, n, cnt);
}

void wr_string(const char* text, int32_t len)
{
    putbuf(PARTCHAR, text, len);
}

// A value that the first pass took for relocatable can turn out, in the
// second, to be PC-relative within its own section (a jump to an equate
// defined further on): then no record is written for it, and the header and
// the names were placed for more records than there are.  The names and
// their texts move down over the hole, the texts' file offsets with them,
// and the header gets the true count.
static void closeup()
{
    int32_t hole = int32_t(RELOCSIZE) * (wr.nrelo - wr.written);
    int fd = wr.fd;
    off_t end = lseek(fd, 0, SEEK_END);
    if (end < wr.nameoff)
        wr_fatal();
    std::vector<uint8_t> tail(size_t(end - wr.nameoff));
    if (pread(fd, tail.data(), tail.size(), wr.nameoff) != ssize_t(tail.size()))
        wr_fatal();
    for (size_t k = 0; k + NAMESIZE <= tail.size() && k < NAMESIZE * size_t(wr.nname); k += NAMESIZE) {
        uint32_t soff = le32(&tail[k]);
        if (soff != 0)
            putle32(&tail[k], soff - uint32_t(hole));
    }
    uint8_t count[2];
    putle16(count, uint16_t(wr.written));
    if (pwrite(fd, tail.data(), tail.size(), wr.nameoff - hole) != ssize_t(tail.size()) ||
        pwrite(fd, count, 2, 8) != 2 || ftruncate(fd, end - hole) != 0)
        wr_fatal();
}

void wr_close()
{
    for (Part& p : wr.parts)
        flush(p);
    if (wr.written < wr.nrelo)
        closeup();
    int fd = wr.fd;
    wr.fd = -1;
    if (close(fd) != 0)
        wr_fatal();
}

void wr_abandon()
{
    if (wr.fd < 0)
        return;
    close(wr.fd);
    wr.fd = -1;
}
