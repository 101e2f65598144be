// A small reader for the JSON of the hardware vectors: objects, arrays,
// integers, strings, true, false and null.  Enough for the vector files and
// their metadata; not a general-purpose parser (fractions and exponents are
// read but kept as their integer part).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Json {
    // A member of an object.  (Declared here and defined below: the standard
    // library may not hold a pair with a member of a type not yet complete.)
    struct Member;

    enum Kind { NUL, BOOL, NUM, STR, ARR, OBJ } kind = NUL;
    int64_t num = 0;
    std::string str;
    std::vector<Json> items;                            // ARR
    std::vector<Member> members;                        // OBJ, in file order

    // The member `key` of an object, or nullptr.
    const Json *get(std::string_view key) const;
};

struct Json::Member {
    std::string key;
    Json value;
};

inline const Json *Json::get(std::string_view key) const
{
    for (const auto &[k, v] : members)
        if (k == key)
            return &v;
    return nullptr;
}

class JsonReader {
public:
    explicit JsonReader(std::string_view text) : s(text) {}

    // Reads the one value of the whole text.
    Json document()
    {
        Json v = value();
        space();
        if (p != s.size())
            fail("text after the value");
        return v;
    }

private:
    std::string_view s;
    size_t p = 0;

    [[noreturn]] void fail(const char *what) const
    {
        throw std::runtime_error(std::string("JSON: ") + what + " at byte " + std::to_string(p));
    }

    void space()
    {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\n' || s[p] == '\r' || s[p] == '\t'))
            p++;
    }

    bool eat(char c)
    {
        space();
        if (p < s.size() && s[p] == c) {
            p++;
            return true;
        }
        return false;
    }

    void expect(char c)
    {
        if (!eat(c))
            fail((std::string("expected '") + c + "'").c_str());
    }

    bool word(std::string_view w)
    {
        if (s.substr(p, w.size()) != w)
            return false;
        p += w.size();
        return true;
    }

    Json value()
    {
        space();
        if (p >= s.size())
            fail("unexpected end");
        Json v;
        char c = s[p];
        if (c == '{') {
            p++;
            v.kind = Json::OBJ;
            if (eat('}'))
                return v;
            do {
                space();
                std::string key = string();
                expect(':');
                v.members.push_back({std::move(key), value()});
            } while (eat(','));
            expect('}');
        } else if (c == '[') {
            p++;
            v.kind = Json::ARR;
            if (eat(']'))
                return v;
            do
                v.items.push_back(value());
            while (eat(','));
            expect(']');
        } else if (c == '"') {
            v.kind = Json::STR;
            v.str = string();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            v.kind = Json::NUM;
            v.num = number();
        } else if (word("true")) {
            v.kind = Json::BOOL;
            v.num = 1;
        } else if (word("false")) {
            v.kind = Json::BOOL;
        } else if (!word("null")) {
            fail("unexpected character");
        }
        return v;
    }

    int64_t number()
    {
        bool neg = s[p] == '-';
        if (neg)
            p++;
        size_t start = p;
        int64_t n = 0;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
            if (n > (INT64_MAX - 9) / 10)
                fail("number too large");
            n = n * 10 + (s[p++] - '0');
        }
        if (p == start)
            fail("digit expected");
        if (p < s.size() && s[p] == '.')
            for (p++; p < s.size() && s[p] >= '0' && s[p] <= '9'; p++) {}
        if (p < s.size() && (s[p] == 'e' || s[p] == 'E'))
            fail("exponents are not supported");
        return neg ? -n : n;
    }

    // A string; \uXXXX escapes outside ASCII become '?'.
    std::string string()
    {
        if (p >= s.size() || s[p] != '"')
            fail("string expected");
        p++;
        std::string out;
        while (true) {
            if (p >= s.size())
                fail("unterminated string");
            char c = s[p++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (p >= s.size())
                fail("unterminated escape");
            char e = s[p++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                if (p + 4 > s.size())
                    fail("short \\u escape");
                unsigned code = std::stoul(std::string(s.substr(p, 4)), nullptr, 16);
                p += 4;
                out += code < 0x80 ? char(code) : '?';
                break;
            }
            default: out += e; break;
            }
        }
    }
};
