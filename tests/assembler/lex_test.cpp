// The lexer: numbers, names, local labels, strings and escapes, operators,
// code tokens, and the token file that passes 1 and 2 read back.
#include "helpers.h"

#include <unistd.h>
#include <vector>

namespace {

// One token as the tests compare it. Equality takes in all three fields, so a token without a
// value must carry 0 and a token without text an empty string.
struct Tok {
    int code;
    int32_t value;
    std::string text;   // strings
    bool operator==(const Tok&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Tok& t)
{
    return os << "{" << t.code << ", " << t.value << ", \"" << t.text << "\"}";
}

// yylex returns just the code and leaves the rest in globals, so this must run before the next
// call of yylex. Plain characters (below 256) and the operators from tok_eq to tok_andand keep
// value 0; for them yylval may still hold the value of an earlier token.
Tok current(int code)
{
    Tok t{code, 0, ""};
    if (code == tok_string)
        t.text.assign(lx.stringbuf.data(), size_t(lx.stringlen));
    else if (code >= 256 && !(code >= tok_eq && code <= tok_andand))
        t.value = yylval.y_word;
    return t;
}

class Lex : public testing::Test {
protected:
    void SetUp() override
    {
        freshstate();
        drv.tempfile = tmpfile();
    }
    void TearDown() override
    {
        if (drv.input != nullptr)
            fclose(drv.input);
        fclose(drv.tempfile);
        // The driver's state outlives the test, and lex0 closes any input that is not null, so a
        // pointer left here could be closed twice.
        drv.input = drv.tempfile = nullptr;
    }

    // Lexes text in pass 0; the messages go to err.
    std::vector<Tok> lex0(const std::string& text, bool capture = true)
    {
        // Names and local labels are not reset here: a second call within one test sees the
        // records that the first one made, which LocalLabels depends on.
        drv.pass = 0;
        if (drv.input != nullptr)
            fclose(drv.input);
        drv.input = textstream(text);
        // A character read ahead from the previous text must not become the start of this one.
        lx.peekc = -1;
        // Flushed before the cut, since bytes still buffered would otherwise reach the file after
        // it. The rewind then makes the new tokens start at offset 0.
        fflush(drv.tempfile);
        EXPECT_EQ(ftruncate(fileno(drv.tempfile), 0), 0);
        rewind(drv.tempfile);
        std::vector<Tok> toks;
        // Without capture the messages reach the real standard error, where the exit tests look
        // for them.
        if (capture)
            testing::internal::CaptureStderr();
        for (int t; (t = yylex()) != 0;)
            toks.push_back(current(t));
        if (capture)
            err = testing::internal::GetCapturedStderr();
        return toks;
    }

    // Reads the token file back as pass 1 does.
    std::vector<Tok> lex1()
    {
        drv.pass = 1;
        // Besides going back to the first token, this is the repositioning that a stream needs
        // between writing and reading.
        rewind(drv.tempfile);
        std::vector<Tok> toks;
        for (int t; (t = yylex()) != 0;)
            toks.push_back(current(t));
        return toks;
    }

    // The tokens of text, checked to read back the same from the token file.
    std::vector<Tok> roundtrip(const std::string& text)
    {
        // err keeps the messages of pass 0, because lex1 captures nothing. Afterwards drv.pass is
        // 1.
        std::vector<Tok> toks = lex0(text);
        EXPECT_EQ(lex1(), toks) << text;
        return toks;
    }

    std::string err;
};

TEST_F(Lex, Numbers)
{
    // Values wrap in 32 bits: 4294967295 reads as -1 and 0x100000000 as 0. A digit too large for
    // the radix is reported but still counted: 12a gives 12 * 10 + 10 = 130, 0b12 gives 1 * 2 + 2
    // = 4, and 09 gives 9.
    const struct {
        const char* text;
        int32_t value;
        const char* err;
    } cases[] = {
        {"0x1F", 31, ""}, {"0X1f", 31, ""}, {"017", 15, ""}, {"0b101", 5, ""},
        {"0x1b", 27, ""}, {"123", 123, ""}, {"0", 0, ""}, {"0x", 0, ""},
        {"4294967295", -1, ""}, {"0xFFFFFFFF", -1, ""}, {"0x100000000", 0, ""},
        {"09", 9, "digit exceeds radix"}, {"12a", 130, "digit exceeds radix"},
        {"0b12", 4, "digit exceeds radix"},
    };
    for (const auto& c : cases) {
        drv.nerrors = 0;
        std::vector<Tok> t = roundtrip(c.text);
        ASSERT_EQ(t.size(), 1u) << c.text;
        EXPECT_EQ(t[0], (Tok{tok_number, c.value, ""})) << c.text;
        EXPECT_EQ(err, *c.err ? std::string("orvan: ") + c.err + "\n" : "") << c.text;
    }
}

TEST_F(Lex, NamesAndKeywords)
{
    std::vector<Tok> t = roundtrip("MOV AX , CALL . .TEXT _x1 lbl lbl mov\n");
    ASSERT_EQ(t.size(), 11u);
    EXPECT_EQ(t[0], (Tok{tok_mov, 1, ""}));
    EXPECT_EQ(t[1], (Tok{tok_reg16, 0, ""}));
    EXPECT_EQ(t[2], (Tok{',', 0, ""}));
    EXPECT_EQ(t[3], (Tok{tok_jmpcall, 0xE810, ""}));   // a 16-bit value stays unsigned
    EXPECT_EQ(t[4], (Tok{tok_dot, 0, ""}));
    for (int i : {5, 6, 7, 8, 9})
        EXPECT_EQ(t[i].code, tok_ident);
    EXPECT_EQ(t[7].value, t[8].value);                 // one record per name
    EXPECT_STREQ(item(t[5].value)->i_name, ".TEXT");
    EXPECT_STREQ(item(t[9].value)->i_name, "mov");     // keywords are upper case only
    // The new names are .TEXT, _x1, lbl and mov; the second lbl finds the record of the first and
    // does not count again.
    EXPECT_EQ(drv.unresolved, 4);
    EXPECT_EQ(t[10], (Tok{'\n', 0, ""}));
}

TEST_F(Lex, NamesCountByTheirFirst80Characters)
{
    std::string a(80, 'a');
    // The third name is 79 letters and a z, 80 in all, so it differs within the part that counts.
    // The first two differ at character 81, which is dropped.
    std::vector<Tok> t = lex0(a + "x " + a + "y " + a.substr(1) + "z");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].value, t[1].value);
    EXPECT_NE(t[0].value, t[2].value);
    EXPECT_EQ(strlen(item(t[0].value)->i_name), 80u);
}

TEST_F(Lex, LocalLabels)
{
    // 1f before the first definition, 1b after it, 1f again after it.
    std::vector<Tok> t = lex0("1f");
    Item* first = item(t[0].value);
    // Defining the label turns the record that 1f was waiting for into the one that 1b means, and
    // returns it. A later 1f then needs a new record.
    EXPECT_EQ(fb_shift(1), first);                     // the definition "1:"
    t = lex0("1b 1f 1f");
    EXPECT_EQ(item(t[0].value), first);
    Item* second = item(t[1].value);
    EXPECT_NE(second, first);
    EXPECT_EQ(t[2].value, t[1].value);
    EXPECT_EQ(fb_shift(1), second);

    // The next pass meets the same records in the same order.
    drv.pass = 1;
    // The records of digit 1 are chained from head. Starting forw there again replays the
    // definitions: each fb_shift returns the current record and steps to the next, with null after
    // the last.
    lx.fb[1].forw = lx.fb[1].head;
    EXPECT_EQ(lx.fb[1].forw, first);
    EXPECT_EQ(fb_shift(1), first);
    EXPECT_EQ(lx.fb[1].forw, second);
    EXPECT_EQ(fb_shift(1), second);
    EXPECT_EQ(lx.fb[1].forw, nullptr);
}

// Only the second character makes a forward reference.
TEST_F(Lex, ForwardReferenceWithMoreText)
{
    std::vector<Tok> t = lex0("1f 1ff 1fxf");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].code, tok_fblabel);
    EXPECT_EQ(t[1].value, t[0].value);
    EXPECT_EQ(t[2].value, t[0].value);
    EXPECT_EQ(err, "");
}

TEST_F(Lex, BadLocalLabels)
{
    // These fail for different reasons, such as two digits before the f or a backward reference
    // with no definition yet. Each still yields one label token, so the caller sees a label and a
    // single error.
    for (const char* text : {"12f", "1b", "0b", "1bf", "3xb"}) {
        drv.nerrors = 0;
        std::vector<Tok> t = lex0(text);
        ASSERT_EQ(t.size(), 1u) << text;
        EXPECT_EQ(t[0].code, tok_fblabel) << text;
        EXPECT_EQ(err, "orvan: bad numeric label\n") << text;
        EXPECT_EQ(drv.nerrors, 1) << text;
    }
    // Once label 0 is defined, 0b is a good backward reference. Without a binary digit after it,
    // it is not taken for the prefix of a number such as 0b101.
    fb_shift(0);
    EXPECT_EQ(lex0("0b")[0].value, lx.fb[0].back->i_hand);
    EXPECT_EQ(err, "");
}

TEST_F(Lex, StringsAndEscapes)
{
    // An octal escape takes at most three digits: \1234 is octal 123, the letter S, followed by a
    // 4. An unknown escape such as \q stands for its character. The expected text with a zero byte
    // inside needs its length, 6, given.
    const struct {
        const char* src;
        std::string text;
    } cases[] = {
        {"\"abc\"", "abc"},
        {"'x'", "x"},
        {"'a\"b'", "a\"b"},
        {"\"\\n\\t\\r\\b\\f\\'\\\"\\\\\\q\"", "\n\t\r\b\f'\"\\q"},
        {"\"\\101\\7x\\0\\1234\"", std::string("A\ax\0S4", 6)},
        {"\"\"", ""},
    };
    for (const auto& c : cases) {
        std::vector<Tok> t = roundtrip(c.src);
        ASSERT_EQ(t.size(), 1u) << c.src;
        EXPECT_EQ(t[0], (Tok{tok_string, 0, c.text})) << c.src;
        EXPECT_EQ(err, "") << c.src;
    }
}

TEST_F(Lex, ALongStringGrows)
{
    std::string body(1000, 'q');
    std::vector<Tok> t = roundtrip("\"" + body + "\"");
    EXPECT_EQ(t[0].text, body);
    // The text fills indexes 0 to 999, and a zero byte follows it.
    EXPECT_EQ(lx.stringbuf[1000], 0);
}

TEST_F(Lex, UnterminatedStringsKeepTheLineEnd)
{
    // A backslash before the line end does not continue the string, and one at the end of the
    // input adds nothing, so the text is abc in all four cases.
    for (const char* src : {"\"abc\n;", "\"abc\\\n;", "'abc", "\"abc\\"}) {
        drv.nerrors = 0;
        std::vector<Tok> t = lex0(src);
        ASSERT_GE(t.size(), 1u) << src;
        EXPECT_EQ(t[0], (Tok{tok_string, 0, "abc"})) << src;
        EXPECT_EQ(err, "orvan: non-terminated string\n") << src;
        EXPECT_EQ(drv.nerrors, 1);
        // The line end is handed back as a token of its own, so the statement still ends there.
        // Where the input simply stops, no token follows.
        if (strchr(src, '\n') != nullptr) {
            std::vector<Tok> rest(t.begin() + 1, t.end());
            EXPECT_EQ(rest, (std::vector<Tok>{{'\n', 0, ""}, {';', 0, ""}})) << src;
        } else {
            EXPECT_EQ(t.size(), 1u) << src;
        }
    }
}

TEST_F(Lex, OperatorsCommentsAndCharacters)
{
    std::vector<Tok> t = roundtrip("== <> <= >= << >> || && < = > & | ( ) [ ] + - ~ ^ # ! comment == \n:");
    std::vector<int> codes;
    for (const Tok& k : t)
        codes.push_back(k.code);
    // The codes 283 to 290 are the two-character operators in the order of the text. The == inside
    // the comment yields nothing, but the line end after it does.
    EXPECT_EQ(codes, (std::vector<int>{283, 284, 285, 286, 287, 288, 289, 290, '<', '=', '>', '&', '|',
                                       '(', ')', '[', ']', '+', '-', '~', '^', '#', '\n', ':'}));
    EXPECT_TRUE(lex0("! only a comment").empty());
}

TEST_F(Lex, CodeTokens)
{
    // A byte 1, 2 or 3 announces one, two or four bytes of code, high byte first. The length is
    // given because the text holds zero bytes: 2 + 3 + 5 + 1 = 11.
    std::vector<Tok> t = roundtrip(std::string("\x01\xab\x02\x12\x34\x03\x80\x00\x00\x01\n", 11));
    EXPECT_EQ(t, (std::vector<Tok>{{tok_code1, 0xAB, ""},
                                   {tok_code2, 0x1234, ""},
                                   {tok_code4, int32_t(0x80000001), ""},
                                   {'\n', 0, ""}}));
}

TEST_F(Lex, TokenFileEncoding)
{
    // The bytes each token takes in the token file.
    const struct {
        std::string src;
        long size;
    } cases[] = {
        {"0", 1}, {"255", 2}, {"256", 3}, {"65536", 4}, {"16777216", 5}, {"0xFFFFFFFF", 5},
        {"x", 5}, {"1f", 5}, {"\"ab\"", 1 + 2 + 2}, {"\"\"", 2},
        {"MOV", 3}, {".BYTE", 3}, {"<<", 1}, {";", 1},
        {std::string("\x01\x05", 2), 2}, {std::string("\x02\x01\x02", 3), 3},
        {std::string("\x03\x01\x02\x03\x04", 5), 5},
    };
    for (const auto& c : cases) {
        std::vector<Tok> t = roundtrip(c.src);
        EXPECT_EQ(t.size(), 1u) << c.src;
        drv.pass = 0;
        // Reading back stopped at the end of the file, so the position is the number of bytes
        // written.
        EXPECT_EQ(ftell(drv.tempfile), c.size) << c.src;
    }
}

TEST_F(Lex, EveryKeywordReadsBackWithItsValue)
{
    std::string src;
    // The table ends at the entry with type 0. The spaces keep neighbouring names apart.
    for (Item* ip = keytab; ip->i_type != 0; ip++)
        src += std::string(ip->i_name) + " ";
    std::vector<Tok> t = roundtrip(src);
    size_t k = 0;
    for (Item* ip = keytab; ip->i_type != 0; ip++, k++) {
        ASSERT_LT(k, t.size());
        EXPECT_EQ(t[k], (Tok{ip->i_type, ip->i_valu, ""})) << ip->i_name;
    }
    EXPECT_EQ(k, t.size());
}

TEST_F(Lex, FatalInput)
{
    const struct {
        std::string src;
        const char* msg;
    } cases[] = {
        {"mov \x80", "non-ascii character"},
        {"123456789012345678901", "number too long"},
        {std::string("\x02\x01", 2), "unexpected EOF in compact input"},
    };
    // The lexer exits in a child process, so the parent's state stays usable for the next case.
    for (const auto& c : cases)
        EXPECT_EXIT(lex0(c.src, false), testing::ExitedWithCode(1), std::string(c.msg) + " \\(fatal\\)") << c.src;
    EXPECT_EQ(lex0("12345678901234567890").size(), 1u);   // 20 characters do
}

TEST_F(Lex, PutvalRejectsCodesOutsideTheFileRange)
{
    EXPECT_EXIT(putval(400), testing::ExitedWithCode(1), "assertion failed \\(comm5, 78\\) \\(fatal\\)");
    EXPECT_EXIT(putval('a'), testing::ExitedWithCode(1), "assertion failed \\(comm5, 78\\)");
}

TEST(Hash, BucketsAndHalves)
{
    freshstate();
    EXPECT_EQ(hash("A"), 65);
    // 65 * 4 + 66 is 326, which leaves 19 after division by 307.
    EXPECT_EQ(hash("AB"), (65 * 4 + 66) % 307);
    // h * 4 + c in 16 bits, c a signed byte.
    EXPECT_EQ(hash("\xff"), 65535 % 307);
    EXPECT_NE(item_search("MOV"), nullptr);
    EXPECT_LT(lx.hashindex, H_LOCAL);
    EXPECT_EQ(item_search("nothing"), nullptr);
    // A search that fails still sets hashindex, to the name's bucket in the upper half of the
    // table; keywords are found in the lower half.
    EXPECT_EQ(lx.hashindex, H_LOCAL + hash("nothing"));
}

}  // namespace
