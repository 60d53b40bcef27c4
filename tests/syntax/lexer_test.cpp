// The PDF lexer: tokens and their values, the edges of hostile input, and the same reading of
// content as qpdf's tokenizer (which the interpreter used before).
#include "syntax/lexer.h"

#include <gtest/gtest.h>

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <random>
#include <string>
#include <vector>

namespace {

using pdfsyntax::Kind;
using pdfsyntax::Lexer;
using pdfsyntax::Token;

// The names stand in the order of the Kind enumerators, whose value is the index. A new kind needs
// its name at the same place, or the later ones shift and the tests report wrong kinds.
const char* KindName(Kind k) {
    static const char* const names[] = {"end", "bad", "int", "real", "bool", "null", "name", "str",
                                        "hex", "[",   "]",   "<<",   ">>",   "{",    "}",    "kw"};
    return names[static_cast<int>(k)];
}

// The tokens of text as "kind:text" items, the end left out.
std::vector<std::string> Tokens(const std::string& text, Lexer::Options options = {}) {
    Lexer lexer(text, options);
    std::vector<std::string> out;
    for (Token t = lexer.Next(); t.kind != Kind::kEnd; t = lexer.Next()) {
        std::string item = KindName(t.kind);
        // Tokens without text appear as their bare kind: "()" gives "str", a lone "/" gives
        // "name", and brackets give only their sign.
        if (!t.text.empty()) item += ":" + std::string(t.text);
        out.push_back(item);
    }
    return out;
}

// The name is used as the test's suffix, so it must be unique and free of spaces and punctuation.
// Inputs are std::string because some hold a zero byte.
struct LexCase {
    const char* name;
    std::string input;
    std::vector<std::string> tokens;
};

class LexerCases : public testing::TestWithParam<LexCase> {};

TEST_P(LexerCases, ReadsTokens) { EXPECT_EQ(Tokens(GetParam().input), GetParam().tokens); }

// Some results need working out. <414> has an odd digit count, so a 0 is added: 41 40, or "A@". In
// a string \0612 takes three octal digits, giving "1" and then a plain "2". The stray hash in /A#4
// becomes a zero byte with the 4 kept. <41x42> breaks off at the x, so 42 is then read as an
// integer and the ">" as a bad token. Words that only begin like numbers, such as 12abc, stay
// whole as keywords.
INSTANTIATE_TEST_SUITE_P(
    Syntax, LexerCases,
    testing::Values(
        LexCase{"Numbers",
                "1 -2 +3 1. .5 -.5 0012",
                {"int:1", "int:-2", "int:+3", "real:1.", "real:.5", "real:-.5", "int:0012"}},
        LexCase{"NumberLikeWords",
                "- -. . 1e5 --1 1.2.3 12abc",
                {"kw:-", "kw:-.", "kw:.", "kw:1e5", "kw:--1", "kw:1.2.3", "kw:12abc"}},
        LexCase{"Keywords",
                "true false null Tj T* '",
                {"bool:true", "bool:false", "null:null", "kw:Tj", "kw:T*", "kw:'"}},
        LexCase{"Names", "/F1 /A#20B / /a/b", {"name:F1", "name:A B", "name", "name:a", "name:b"}},
        LexCase{"NameStrayHash",
                std::string("/A#4 /B#zz /D#"),
                {std::string("name:A") + '\0' + "4", std::string("name:B") + '\0' + "zz",
                 std::string("name:D") + '\0'}},
        LexCase{"NameWithNul", "/C#00x /D", {"bad:C#00x", "name:D"}},
        LexCase{"LiteralStrings", "(a(b)c) () (x\\)y)", {"str:a(b)c", "str", "str:x)y"}},
        LexCase{
            "Escapes", "(\\n\\r\\t\\b\\f\\\\\\(\\q\\101\\0612\\7a)", {"str:\n\r\t\b\f\\(qA12\7a"}},
        LexCase{"EndsOfLine", "(a\r\nb\rc\\\r\nd\\\ne)", {"str:a\nb\ncde"}},
        LexCase{"HexStrings", "<41 42> <414> <> < 6 1 >", {"hex:AB", "hex:A@", "hex", "hex:a"}},
        LexCase{"BadHexEndsAtTheStrayByte", "<41x42> Tj", {"bad", "int:42", "bad", "kw:Tj"}},
        LexCase{"Brackets",
                "[1]<</A 2>>{}",
                {"[", "int:1", "]", "<<", "name:A", "int:2", ">>", "{", "}"}},
        LexCase{"StrayClosers", ") > >>", {"bad", "bad", ">>"}},
        LexCase{"Comments", "1 %c 2\n3 %x\r4", {"int:1", "int:3", "int:4"}},
        LexCase{"CommentAtTheEnd", "1 %c", {"int:1", "bad"}},
        LexCase{"Separators", std::string("a\vb\0c\fd", 7), {"kw:a", "kw:b", "kw:c", "kw:d"}},
        LexCase{"UnterminatedLiteral", "(abc", {"bad"}},
        LexCase{"UnterminatedEscape", "(abc\\", {"bad"}},
        LexCase{"UnterminatedHex", "<414", {"bad"}}, LexCase{"LoneOpeners", "<", {"bad"}}),
    [](const testing::TestParamInfo<LexCase>& info) { return info.param.name; });

TEST(LexerOptions, LenientHexPassesStrayBytesOver) {
    Lexer::Options lenient;
    lenient.lenientHex = true;
    // The x is skipped and leaves 41 42, "AB". The second string has no end, so it runs to the end
    // of the input, and its single digit is filled up to 0x40, "@".
    EXPECT_EQ(Tokens("<41x42> <4", lenient), (std::vector<std::string>{"hex:AB", "hex:@"}));
    Lexer lexer("<00 1x>", lenient);
    // The raw text keeps the stray bytes but not the angle brackets.
    EXPECT_EQ(lexer.Next().raw, "00 1x");
}

// Without decoding, escapes still steer the scan: the ")" after the backslash does not close the
// string. The bytes are left alone, so the carriage return is not turned into a line feed and #20
// stays as written.
TEST(LexerOptions, WithoutDecodingStringsStayAsWritten) {
    Lexer::Options raw;
    raw.decode = false;
    // A hex string has no text in this mode, hence the bare "hex".
    EXPECT_EQ(Tokens("(a\\)b\r) /A#20 <41>", raw),
              (std::vector<std::string>{"str:a\\)b\r", "name:A#20", "hex"}));
    // A backslash as the very last byte must not lead the scan past the end of the input.
    EXPECT_EQ(Tokens("(a\\", raw), (std::vector<std::string>{"bad"}));
}

TEST(LexerOffsets, TokensKnowWhereTheyStandAndSeekMovesOn) {
    Lexer lexer("  /Name (str) 12 ");
    Token t = lexer.Next();
    // Offsets are half open: "/Name" fills bytes 2 to 6, so end is 7, one past its last byte.
    EXPECT_EQ(t.start, 2u);
    EXPECT_EQ(t.end, 7u);
    t = lexer.Next();
    EXPECT_EQ(t.start, 8u);
    EXPECT_EQ(t.end, 13u);
    // Byte 14 is the "1" of 12, as the string token ended at 13 with a space after it.
    lexer.Seek(14);
    EXPECT_EQ(lexer.Next().text, "12");
    // A position beyond the input is accepted and reads as the end, and asking again keeps giving
    // the end.
    lexer.Seek(1000);
    EXPECT_EQ(lexer.Next().kind, Kind::kEnd);
    EXPECT_EQ(lexer.Next().kind, Kind::kEnd);
}

// The two parsers are judged separately because they can differ on the same text: "-.25" is a real
// but has no digits before the point, so it is no integer, while "+1.5" gives the integer 1.
TEST(LexerNumbers, ParseRealAndInteger) {
    struct Case {
        const char* text;
        bool real;
        double value;
        bool integer;
        long long whole;
    };
    // 400 nines exceed the range of a double, so even ParseReal fails. The string has to outlive
    // the table, which keeps only a pointer to it.
    const std::string huge(400, '9');
    for (const Case& c :
         std::vector<Case>{{"12", true, 12, true, 12},
                           {"+1.5", true, 1.5, true, 1},
                           {"-.25", true, -0.25, false, 0},
                           {"-9223372036854775808", true, -9.2233720368547758e18, true,
                            std::numeric_limits<long long>::min()},
                           {"9223372036854775808", true, 9.2233720368547758e18, false, 0},
                           {huge.c_str(), false, 0, false, 0}}) {
        double d = 0;
        long long i = 0;
        EXPECT_EQ(pdfsyntax::ParseReal(c.text, d), c.real) << c.text;
        // The value is compared only on success. What a failed parse leaves in the output is not
        // laid down here.
        if (c.real) {
            EXPECT_DOUBLE_EQ(d, c.value) << c.text;
        }
        EXPECT_EQ(pdfsyntax::ParseInteger(c.text, i), c.integer) << c.text;
        if (c.integer) {
            EXPECT_EQ(i, c.whole) << c.text;
        }
    }
}

// Input made to be expensive: every token still takes at least one byte, and a walk ends.
TEST(LexerHostile, EveryWalkEnds) {
    // Long runs of one opening, closing, escape or comment byte, where a scanner that rescans or
    // recurses would be slow or run out of stack.
    const std::vector<std::string> inputs = {
        std::string(1 << 20, '('),        std::string(1 << 20, '['),
        std::string(1 << 20, '<'),        std::string(1 << 20, '>'),
        std::string(1 << 20, '\\'),       "(" + std::string(1 << 20, '\\'),
        std::string(100000, '9') + " Tj", "<" + std::string(1 << 20, 'z'),
        std::string(1 << 20, '%'),        "/" + std::string(1 << 20, '#'),
    };
    for (const std::string& input : inputs) {
        Lexer lexer(input);
        size_t tokens = 0;
        size_t last = 0;
        for (Token t = lexer.Next(); t.kind != Kind::kEnd; t = lexer.Next()) {
            // The position must grow with every token. One that took no bytes would repeat
            // forever, and this assertion ends the loop at once.
            ASSERT_GT(lexer.Position(), last) << input.substr(0, 8);
            last = lexer.Position();
            ASSERT_LE(++tokens, input.size());
        }
    }
}

// The walk starts inside an array that is already open, so the first unmatched "]" is the one that
// closes it.
TEST(LexerHostile, SkipNestedEndsAtTheCloseTheEndOrAKeyword) {
    struct Case {
        std::string text;
        pdfsyntax::NestEnd end;
        size_t items;
    };
    // Balanced nesting 100000 levels deep. With one more "]" the walk has to come back to its own
    // level before it reports the close.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const Case& c :
         std::vector<Case>{{"1 [2] (s) <</A [3]>> /N] 9", pdfsyntax::NestEnd::kClosed, 3},
                           {deep + "]", pdfsyntax::NestEnd::kClosed, 0},
                           {std::string(100000, '['), pdfsyntax::NestEnd::kEnd, 0},
                           {"1 2 Tj 3]", pdfsyntax::NestEnd::kKeyword, 2}}) {
        Lexer lexer(c.text);
        size_t items = 0;
        EXPECT_EQ(pdfsyntax::SkipNested(lexer, [&](const Token&) { ++items; }), c.end);
        EXPECT_EQ(items, c.items);
    }
}

// ---- the same tokens as qpdf --------------------------------------------------------------

Kind FromQpdf(QPDFTokenizer::token_type_e type) {
    switch (type) {
        case QPDFTokenizer::tt_bad:
            return Kind::kBad;
        case QPDFTokenizer::tt_array_close:
            return Kind::kArrayClose;
        case QPDFTokenizer::tt_array_open:
            return Kind::kArrayOpen;
        case QPDFTokenizer::tt_brace_close:
            return Kind::kBraceClose;
        case QPDFTokenizer::tt_brace_open:
            return Kind::kBraceOpen;
        case QPDFTokenizer::tt_dict_close:
            return Kind::kDictClose;
        case QPDFTokenizer::tt_dict_open:
            return Kind::kDictOpen;
        case QPDFTokenizer::tt_integer:
            return Kind::kInteger;
        case QPDFTokenizer::tt_name:
            return Kind::kName;
        case QPDFTokenizer::tt_real:
            return Kind::kReal;
        case QPDFTokenizer::tt_string:
            return Kind::kString;
        case QPDFTokenizer::tt_null:
            return Kind::kNull;
        case QPDFTokenizer::tt_bool:
            return Kind::kBool;
        case QPDFTokenizer::tt_word:
            return Kind::kKeyword;
        default:
            return Kind::kEnd;
    }
}

// Compares the two readings of text; an empty string when they agree.
std::string CompareWithQpdf(const std::string& text) {
    auto input = std::make_shared<BufferInputSource>("content", text);
    QPDFTokenizer tokenizer;
    // Makes the end of the input a token of its own, which is what ends the comparison below.
    tokenizer.allowEOF();
    Lexer lexer(text);
    for (int n = 0;; ++n) {
        // The last argument lets qpdf return bad tokens instead of throwing, so broken input can
        // be compared too.
        const QPDFTokenizer::Token q = tokenizer.readToken(input, "content", true);
        const Token t = lexer.Next();
        Kind expected = FromQpdf(q.getType());
        // Folded into the plain string kind, because qpdf does not say which notation was used.
        Kind got = t.kind == Kind::kHexString ? Kind::kString : t.kind;
        std::string where = "token " + std::to_string(n) + " of '" + text + "': ";
        if (got != expected) return where + "kind " + KindName(got) + " for " + KindName(expected);
        // Reached only when the kinds agree, so both readers have come to the end together.
        if (got == Kind::kEnd) return {};
        // For bad tokens only the kind has to match, not text or offsets. The readers must still
        // go on from the same place, or a later token will differ.
        if (got == Kind::kBad) continue;
        std::string value(t.text);
        // Only brackets get through this condition. Their token text is empty, so qpdf's value is
        // taken over and the comparison below passes.
        if (got != Kind::kString && got != Kind::kName && !t.IsNumber() && got != Kind::kKeyword &&
            got != Kind::kBool && got != Kind::kNull)
            value = q.getValue();  // brackets: qpdf gives their text
        // The lexer leaves the slash off a name, while qpdf keeps it.
        if (got == Kind::kName) value = "/" + value;
        if (value != q.getValue())
            return where + "value '" + value + "' for '" + q.getValue() + "'";
        // After a read, getLastOffset() is where the token began and tell() is just past it, which
        // matches start and end.
        if (t.start != static_cast<size_t>(input->getLastOffset()) ||
            t.end != static_cast<size_t>(input->tell()))
            return where + "offsets";
    }
}

TEST(LexerAsQpdf, ContentCases) {
    // Covers typical content first, then stray hashes, mixed line ends, broken hex strings, words
    // that look like numbers, separators and an unfinished comment.
    for (const std::string& text : std::vector<std::string>{
             "q 1 0 0 1 72 720 cm BT /F1 12 Tf (Hello\\051) Tj [(a) -250 (b)] TJ ET Q",
             "/A#4 /B#zz /C#00x /D#", "(a\r\nb\\\rc\\0612) <4 1> <41x> )> >>", "1. .5 -. 1e5",
             std::string("a\vb\0c", 5), "%c\n1 %d"}) {
        EXPECT_EQ(CompareWithQpdf(text), "");
    }
}

TEST(LexerAsQpdf, RandomInput) {
    // Mostly delimiters, escapes, white space and number signs, with the letters of true, false
    // and null mixed in, so that short random texts often hit the edges of the syntax.
    const std::string alphabet = "()<>[]{}/%\\#\r\n \t\v\f01789.+-aAfFeEnrtTjxz";
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(14);
    for (int round = 0; round < 20000; ++round) {
        // Lengths run from 0 to 23, so the empty text is covered as well.
        std::string text(random() % 24, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        // A zero byte cannot stand in the alphabet, as the literal would end there. It is appended
        // in about one round of eight.
        if (random() % 8 == 0) text.push_back('\0');
        const std::string diff = CompareWithQpdf(text);
        // Stops at the first difference, whose message already holds the text that caused it.
        ASSERT_EQ(diff, "");
    }
}

}  // namespace
