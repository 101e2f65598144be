#include "format.h"

#include <cstring>
#include <string>
#include <vector>

#include "cpu.h"
#include "hooks.h"
#include "syscal.h"

namespace {

void message(const char *text)
{
    snprintf(cpu.errbuf, sizeof cpu.errbuf, "%s", text);
    hooks.erroutine();
}

bool isfloat(int c) { return c == 'e' || c == 'f' || c == 'g' || c == 'E' || c == 'F'; }

// A format text in the image, read in place; beyond the image it reads as
// its end.  Reading moves on past the end too, so that stepping back over
// the end mark leaves the reader at the end, not on the text's last byte.
struct Text {
    uint32_t at;
    int peek() const { return at < IMAGEEND ? cpu.m[at] : 0; }
    int next() { return at < IMAGEEND ? cpu.m[at++] : (at++, 0); }
};

// Widths and precisions larger than this are taken as this.
constexpr uint32_t MAXWIDTH = 65535;

struct Conversion {
    bool minus = false, plus = false, space = false, hash = false, zero = false;
    uint32_t width = 0;
    int64_t prec = -1;
    bool lng = false;
    int letter = 0;
};

void pad(Sink &out, char c, size_t n)
{
    for (; n > 0; n--)
        out.put(c);
}

void field(Sink &out, const Conversion &cv, const char *text, size_t len)
{
    size_t fill = cv.width > len ? cv.width - len : 0;
    if (!cv.minus)
        pad(out, ' ', fill);
    for (size_t i = 0; i < len; i++)
        out.put(text[i]);
    if (cv.minus)
        pad(out, ' ', fill);
}

// One integer conversion as the standard printf writes it.
void integer(Sink &out, const Conversion &cv, uint32_t value)
{
    int c = cv.letter;
    bool upper = c == 'X';
    bool sign = c == 'd' || c == 'i' || c == 'D';
    unsigned base = c == 'o' || c == 'O' ? 8 : c == 'x' || c == 'X' ? 16 : 10;
    bool negative = sign && int32_t(value) < 0;
    uint32_t mag = negative ? uint32_t(0) - value : value;

    char digits[16];
    int nd = 0;
    for (uint32_t v = mag; v; v /= base)
        digits[nd++] = "0123456789abcdef0123456789ABCDEF"[v % base + (upper ? 16 : 0)];
    size_t prec = cv.prec < 0 ? 1 : size_t(cv.prec);
    size_t zeros = prec > size_t(nd) ? prec - nd : 0;
    if (base == 8 && cv.hash && zeros == 0 && (nd == 0 || digits[nd - 1] != '0'))
        zeros = 1;
    const char *prefix = negative ? "-" : sign && cv.plus ? "+" : sign && cv.space ? " " : "";
    if (base == 16 && cv.hash && mag != 0)
        prefix = upper ? "0X" : "0x";
    size_t len = strlen(prefix) + zeros + nd;
    size_t fill = cv.width > len ? cv.width - len : 0;
    if (cv.zero && !cv.minus && cv.prec < 0) {
        zeros += fill;
        fill = 0;
    }
    if (!cv.minus)
        pad(out, ' ', fill);
    for (const char *p = prefix; *p; p++)
        out.put(*p);
    pad(out, '0', zeros);
    while (nd > 0)
        out.put(digits[--nd]);
    if (cv.minus)
        pad(out, ' ', fill);
}

}  // namespace

// One pass over the format: the collection of the values, with its
// messages (out = nullptr), or the formatting of the collected values into
// `out` (no messages).  Running the same pass twice gives each conversion
// exactly the values that the collection took for it, and the messages come
// before any output.
static int formatpass(uint32_t fmt, int maxvalues, const char *toomany, Sink *out)
{
    Sink none;
    Sink &final = out ? *out : none;
    auto say = [&](const char *text) {
        if (!out)
            message(text);
    };
    int taken = 0;
    bool warned = false;
    auto take = [&](uint32_t &v, bool adr) {
        if (taken >= maxvalues) {
            if (!warned)
                say(toomany);
            warned = true;
            return false;
        }
        taken++;
        v = adr ? spadr() : spint();
        return true;
    };

    Text f{fmt};
    for (int c; (c = f.next()) != 0;) {
        if (c != '%') {
            final.put(char(c));
            continue;
        }
        uint32_t start = f.at - 1;
        Conversion cv;
        bool inprec = false, digits = false, starved = false, done = false;
        // A flag after the width, the precision or the size (%3-d) makes the
        // conversion one that the C library prints as it is written; its
        // values are still taken, as for any other conversion.
        bool late = false, misplaced = false;
        auto flag = [&](bool &set) {
            misplaced = misplaced || late;
            set = true;
        };
        uint32_t v = 0, high = 0;
        while (!done) {
            c = f.next();
            switch (c) {
            case 0:
                f.at--;                 // the format ends here
                done = true;
                break;
            case ' ': flag(cv.space); break;
            case '#': flag(cv.hash); break;
            case '+': flag(cv.plus); break;
            case '-': flag(cv.minus); break;
            case '.': inprec = late = true; cv.prec = 0; break;
            case '0' ... '9':
                if (c == '0' && !inprec && !digits) {
                    flag(cv.zero);
                } else if (inprec) {
                    cv.prec = std::min<int64_t>(cv.prec * 10 + (c - '0'), MAXWIDTH);
                } else {
                    digits = late = true;
                    cv.width = std::min<uint32_t>(cv.width * 10 + (c - '0'), MAXWIDTH);
                }
                break;
            case '*':
                late = true;
                if (!take(v, false))
                    starved = true;
                else if (inprec)
                    cv.prec = v;
                else
                    cv.width = v;
                break;
            case 'l': case 'L': cv.lng = late = true; break;
            case 'D': case 'O': case 'U': case 'X':
            case 'c': case 'd': case 'i': case 'o': case 'u': case 'x':
                cv.lng = cv.lng || (c >= 'A' && c <= 'Z');
                cv.letter = c;
                done = true;
                if (!take(v, false) || (cv.lng && !take(high, false))) {
                    starved = true;
                    break;
                }
                if (cv.lng)
                    v |= high << 16;
                else if (c == 'd' || c == 'i')
                    v = uint32_t(int32_t(int16_t(v)));
                break;
            case 's':
                cv.letter = c;
                done = true;
                if (!take(v, true))
                    starved = true;
                break;
            default:
                cv.letter = c;
                done = true;
                if (isfloat(c))
                    say("Floats not implemented");
                break;
            }
        }
        // Formatted output of the conversion.
        int l = cv.letter;
        if (starved || misplaced || l == 0 || isfloat(l) || !strchr("DOUXcdiouxsn%", l)) {
            // No value for it (a float, a letter this formatting does not
            // know, a value beyond the limit), or a flag out of place: the
            // conversion is shown as it is written.
            for (uint32_t p = start; p < f.at; p++)
                final.put(char(cpu.m[p]));
        } else if (l == '%') {
            final.put('%');
        } else if (l == 'n') {
            // writes nothing, and nothing is written to the program's memory
        } else if (l == 's') {
            std::string s = cstring(v);
            size_t len = cv.prec >= 0 ? std::min<size_t>(s.size(), size_t(cv.prec)) : s.size();
            field(final, cv, s.data(), len);
        } else if (l == 'c') {
            char ch = char(v);
            field(final, cv, &ch, 1);
        } else {
            integer(final, cv, v);
        }
    }
    return taken;
}

int formatcall(uint32_t fmt, int maxvalues, const char *toomany, Sink &out)
{
    uint32_t first = sys.syssp;
    formatpass(fmt, maxvalues, toomany, nullptr);
    sys.syssp = first;
    return formatpass(fmt, maxvalues, toomany, &out);
}

namespace {

// Scanning items are held in scratch buffers of this size: a text item keeps
// at most SCRATCH - 1 characters (the rest of its field is read and dropped).
constexpr size_t SCRATCH = 140;
constexpr int MAXDEST = 6;

enum class Kind { blanks, literal, number, chars, string, set, percent, skipcount, stop };

struct Directive {
    Kind kind;
    int literal = 0;                // the character of a literal
    bool suppress = false;
    uint32_t width = 0;             // 0: no maximum
    int size = 2;                   // bytes of a number
    unsigned base = 10;
    bool sign = false;              // d, D: a signed number
    bool dest = false;
    uint32_t to = 0;                // destination location
    bool negate = false;            // scan set
    bool inset[256] = {};
};

bool blank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digitvalue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// Reads one conversion after its "%" and takes its destination.
Directive conversion(Text &f, int &dests, bool &warned)
{
    Directive d;
    auto take = [&] {
        if (dests >= MAXDEST) {
            if (!warned)
                message("not more than 6 conversions in sscanf");
            warned = true;
            d.kind = Kind::stop;    // the scan stops before a seventh item
            return;
        }
        dests++;
        d.dest = true;
        d.to = spadr();
    };
    for (;;) {
        int c = f.next();
        switch (c) {
        case '*': d.suppress = true; continue;
        case '+': case '-': case '.': continue;
        case '0' ... '9': d.width = std::min<uint32_t>(d.width * 10 + (c - '0'), 1u << 24); continue;
        case 'l': case 'L': d.size = 4; continue;
        case 'h': case 'H': d.size = 1; continue;
        case 'd': case 'u': case 'D': case 'U':
        case 'o': case 'O': case 'x': case 'X':
            d.kind = Kind::number;
            d.base = c == 'o' || c == 'O' ? 8 : c == 'x' || c == 'X' ? 16 : 10;
            d.sign = c == 'd' || c == 'D';
            take();
            return d;
        case 'c': case 's':
            d.kind = c == 'c' ? Kind::chars : Kind::string;
            take();
            return d;
        case '[': {
            d.kind = Kind::set;
            take();
            // The set runs to the next "]" as in the C library's scanf: a
            // "]" right after "[" or "[^" is a member, and so is any other
            // byte up to the closing "]" (tabs too).  A format that ends
            // first ends the set there.
            if (f.peek() == '^') {
                d.negate = true;
                f.next();
            }
            int prev = -1;
            if (f.peek() == ']')
                d.inset[prev = f.next()] = true;
            for (int s; (s = f.peek()) != 0;) {
                f.next();
                if (s == ']')
                    break;
                if (s == '-' && prev >= 0 && f.peek() != ']' && f.peek() != 0) {
                    int hi = f.next();
                    for (int k = prev; k <= hi; k++)
                        d.inset[k] = true;
                    prev = -1;
                    continue;
                }
                d.inset[s] = true;
                prev = s;
            }
            return d;
        }
        case '%': d.kind = Kind::percent; return d;
        case 'n': d.kind = Kind::skipcount; return d;
        case 0:
            f.at--;
            d.kind = Kind::stop;
            return d;
        default:
            if (isfloat(c))
                message("Floats not implemented");
            d.kind = Kind::stop;    // "%i", floats, unknown letters end the scan
            return d;
        }
    }
}

void store(uint32_t to, const uint8_t *bytes, size_t n)
{
    n = room(to, n);
    memcpy(cpu.m + to, bytes, n);
}

}  // namespace

int scancall(uint32_t text, uint32_t fmt)
{
    // The collection: every directive of the format with its destination.
    std::vector<Directive> ds;
    int dests = 0;
    bool warned = false;
    Text f{fmt};
    for (int c; (c = f.next()) != 0;) {
        if (c != '%') {
            Directive d;
            d.kind = blank(c) ? Kind::blanks : Kind::literal;
            d.literal = c;
            ds.push_back(d);
            continue;
        }
        ds.push_back(conversion(f, dests, warned));
    }

    // The scanning.
    Text in{text};
    int assigned = 0, converted = 0;
    auto ended = [&] { return converted == 0 ? -1 : assigned; };
    for (const Directive &d : ds) {
        if (d.kind == Kind::blanks) {
            while (blank(in.peek()))
                in.next();
            continue;
        }
        if (d.kind == Kind::literal) {
            if (in.peek() == 0)
                return ended();
            if (in.next() != d.literal)
                return assigned;
            continue;
        }
        if (d.kind == Kind::stop)
            return assigned;
        if (d.kind == Kind::skipcount)
            continue;
        if (d.kind != Kind::chars && d.kind != Kind::set)
            while (blank(in.peek()))
                in.next();
        if (in.peek() == 0)
            return ended();
        if (d.kind == Kind::percent) {
            if (in.next() != '%')
                return assigned;
            continue;
        }
        uint32_t max = d.width ? d.width : d.kind == Kind::chars ? 1 : UINT32_MAX;
        uint8_t item[SCRATCH];
        size_t len = 0;
        if (d.kind == Kind::number) {
            uint32_t n = 0;
            bool negative = false;
            int c = in.peek();
            if ((c == '+' || c == '-') && n < max) {
                negative = c == '-';
                in.next();
                n++;
            }
            if (d.base == 16 && n + 1 < max && in.peek() == '0' && in.at + 1 < IMAGEEND
                && (cpu.m[in.at + 1] | 0x20) == 'x') {
                in.next();
                in.next();
                n += 2;
                len = 1;                                // "0x" alone reads as 0
            }
            uint64_t v = 0;
            bool over = false;
            for (; n < max && digitvalue(in.peek()) < int(d.base); n++, len++) {
                uint64_t k = uint64_t(digitvalue(in.next()));
                over = over || v > (UINT64_MAX - k) / d.base;
                v = v * d.base + k;
            }
            if (len == 0)
                return assigned;
            // A number out of range becomes the limit, as the C library's
            // conversion gives it: the largest or the smallest long for d,
            // the largest unsigned long for the others.
            constexpr uint64_t top = uint64_t(1) << 63;
            if (d.sign && (over || v > (negative ? top : top - 1)))
                v = negative ? top : top - 1;
            else if (over)
                v = UINT64_MAX;
            else if (negative)
                v = uint64_t(0) - v;
            converted++;
            if (!d.suppress) {
                uint8_t b[4];
                for (int k = 0; k < 4; k++)
                    b[k] = uint8_t(v >> 8 * k);
                store(d.to, b, size_t(d.size));
                assigned++;
            }
            continue;
        }
        for (uint32_t n = 0; n < max; n++) {
            int c = in.peek();
            if (c == 0 || (d.kind == Kind::string && blank(c))
                || (d.kind == Kind::set && d.inset[c] == d.negate))
                break;
            in.next();
            if (len < SCRATCH - 1)
                item[len++] = uint8_t(c);
        }
        if (len == 0)
            return assigned;
        converted++;
        if (!d.suppress) {
            if (d.kind != Kind::chars)
                item[len++] = 0;
            store(d.to, item, len);
            assigned++;
        }
    }
    return assigned;
}
