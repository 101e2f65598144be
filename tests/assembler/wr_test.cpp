// The load-file writer: areas written interleaved land where the layout of
// the file puts them, block by block.
#include "helpers.h"

#include <random>

#include "loadfile.h"
#include "wr.h"

namespace {

// A load file with sections of the given content lengths, relocations and
// names, filled with recognisable bytes.
Loadfile sample(std::vector<size_t> lengths, int nrelo, int nname)
{
    Loadfile lf;
    for (size_t k = 0; k < lengths.size(); k++) {
        Loadsection s;
        for (size_t i = 0; i < lengths[k]; i++)
            s.contents.push_back(uint8_t(i * 7 + k * 31));
        s.size = uint32_t(lengths[k] + 10 * k);   // some reserved space at the end
        s.align = 2 << k;
        lf.sections.push_back(s);
    }
    for (int i = 0; i < nrelo; i++)
        lf.relocs.push_back(Outrelo{uint8_t(1 + i % 2), uint8_t(2 + i % 4), uint16_t(i), uint32_t(i * 3)});
    for (int i = 0; i < nname; i++) {
        Loadname n;
        n.text = "name" + std::to_string(i);
        // Names 0, 5, 10 and so on have no text, which covers entries whose string offset is 0.
        n.hastext = i % 5 != 0;
        n.type = uint16_t(i & 0xFF);
        n.desc = uint16_t(i);
        n.value = uint32_t(i * 1000);
        lf.names.push_back(n);
    }
    return lf;
}

// Writes lf through the writer, with the section bytes, relocations and
// names interleaved in a random order of random-sized pieces.
void writeinterleaved(const Loadfile& lf, const std::string& path, unsigned seed)
{
    // The expected image supplies the header and section records, so what is under test is where
    // the writer puts things. The caller compares the finished file with the same image.
    std::vector<uint8_t> expect = lf.bytes();
    Outhead h = getheadrecord(expect.data());
    // A failed assertion returns from this function alone; the caller goes on.
    ASSERT_EQ(wr_open(path.c_str()), 1);
    wr_ohead(h);
    for (size_t k = 0; k < lf.sections.size(); k++) {
        Outsect s = getsectrecord(expect.data() + HEADERSIZE + SECTIONSIZE * k);
        wr_sect(&s, 1);
    }
    // Texts start after the header, the section records, the contents, the relocations and the
    // names. soff is the offset of the next text to be written.
    uint32_t soff = HEADERSIZE + SECTIONSIZE * h.nsect + h.nemit + RELOCSIZE * h.nrelo + NAMESIZE * h.nname;
    // Progress by area: the sections come first, then one entry for the relocations and one for
    // the names. Sections count bytes, the other two count records.
    std::vector<size_t> done(lf.sections.size() + 2, 0);
    // A fixed seed gives the same order of pieces on each run, so a failure can be repeated.
    std::mt19937 rnd(seed);
    for (;;) {
        std::vector<size_t> open;
        for (size_t a = 0; a < done.size(); a++) {
            size_t total = a < lf.sections.size() ? lf.sections[a].contents.size()
                         : a == lf.sections.size() ? lf.relocs.size() : lf.names.size();
            if (done[a] < total)
                open.push_back(a);
        }
        if (open.empty())
            break;
        size_t a = open[rnd() % open.size()];
        size_t piece = 1 + rnd() % 9000;
        if (a < lf.sections.size()) {
            const std::vector<uint8_t>& c = lf.sections[a].contents;
            // wr_putc writes to the section chosen last, so it is chosen again for each piece. The
            // writer must resume where that section's previous piece ended.
            wr_outsect(int(a));
            for (; piece > 0 && done[a] < c.size(); piece--)
                wr_putc(c[done[a]++]);
        } else if (a == lf.sections.size()) {
            // At least one record and at most 9000 / 8 + 1 = 1126, cut to what is left, so each
            // turn makes progress and the loop ends.
            size_t n = std::min(piece / 8 + 1, lf.relocs.size() - done[a]);
            wr_relo(&lf.relocs[done[a]], int(n));
            done[a] += n;
        } else {
            for (piece = piece / 12 + 1; piece > 0 && done[a] < lf.names.size(); piece--) {
                const Loadname& ln = lf.names[done[a]++];
                Outname n{ln.hastext ? soff : 0, ln.type, ln.desc, ln.value};
                wr_name(&n, 1);
                if (ln.hastext) {
                    wr_string(ln.text.c_str(), int32_t(ln.text.size() + 1));
                    // The text is written right after its name, which keeps the texts in the order
                    // of their offsets. With the closing zero, name1 takes 6 bytes, so the next
                    // text starts 6 further on.
                    soff += uint32_t(ln.text.size() + 1);
                }
            }
        }
    }
    wr_close();
}

TEST(Writer, InterleavedSectionsLandInTheirAreas)
{
    Scratch s;
    std::string path = (s / "x.88").string();
    // The cases include empty sections, which never get a turn, and sections longer than the
    // largest piece of 9000 bytes, which need several.
    const struct {
        std::vector<size_t> lengths;
        int nrelo, nname;
        int32_t chunk;
    } cases[] = {
        {{5}, 0, 0, BUFSIZE},
        {{100}, 3, 4, BUFSIZE},
        {{20000, 7, 40000, 16387}, 3000, 2000, BUFSIZE},
        {{16384, 0, 16384, 1, 0, 50000}, 5000, 3000, BUFSIZE},
        {{70000, 30000, 20000}, 100, 10, 1000},           // direct writes in small pieces
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        Loadfile lf = sample(c.lengths, c.nrelo, c.nname);
        wr.maxchunk = c.chunk;
        writeinterleaved(lf, path, seed++);
        // The limit is global state and would otherwise carry over into later tests.
        wr.maxchunk = BUFSIZE;
        std::string got = readfile(path);
        std::vector<uint8_t> expect = lf.bytes();
        // Checked first, because the comparison below reads as many bytes from got as expect
        // holds.
        ASSERT_EQ(got.size(), expect.size());
        EXPECT_TRUE(std::equal(expect.begin(), expect.end(), reinterpret_cast<const uint8_t*>(got.data())));
    }
}

TEST(Writer, SectionsInTheOrder2032)
{
    Scratch s;
    std::string path = (s / "y.88").string();
    Loadfile lf = sample({3, 0, 4, 5}, 0, 0);
    std::vector<uint8_t> expect = lf.bytes();
    Outhead h = getheadrecord(expect.data());
    ASSERT_EQ(wr_open(path.c_str()), 1);
    wr_ohead(h);
    for (int k = 0; k < 4; k++) {
        Outsect o = getsectrecord(expect.data() + HEADERSIZE + SECTIONSIZE * k);
        wr_sect(&o, 1);
    }
    // Section 2 is written in two turns, with sections 0 and 3 in between; its bytes 2 and 3 must
    // follow its bytes 0 and 1. Section 1 is empty and is not chosen at all.
    const std::pair<int, std::vector<int>> order[] = {{2, {0, 1}}, {0, {0, 1, 2}}, {3, {0, 1, 2, 3, 4}}, {2, {2, 3}}};
    for (const auto& [sect, idx] : order) {
        wr_outsect(sect);
        for (int i : idx)
            wr_putc(lf.sections[size_t(sect)].contents[size_t(i)]);
    }
    wr_close();
    std::string got = readfile(path);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), expect);
}

TEST(Writer, ARefusedWriteIsFatal)
{
    // The device /dev/full can be opened but refuses the data, so the failure comes up while
    // writing or closing.
    EXPECT_EXIT(
        {
            ASSERT_EQ(wr_open("/dev/full"), 1);
            wr_ohead(Outhead{MAGIC, 0, 0, 0, 0, 0, 0, 0});
            wr_close();
        },
        testing::ExitedWithCode(1), "write error \\(fatal\\)");
    // A file that cannot be opened is reported by the result 0 and does not end the program.
    EXPECT_EQ(wr_open("/nonexistent/dir/x.88"), 0);
}

}  // namespace
