// The one reader of PDF syntax at the level of tokens, shared by the host (content streams,
// CMaps, the object-size guard) and the plug-in (ToUnicode CMaps). It calls nothing of the
// host and holds no PDF objects: tokens are views of the caller's buffer or of the lexer's
// own scratch space, valid until the next token is read.
//
// Every input is hostile: each token takes at least one byte, nothing recurses, and nothing
// grows beyond the size of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pdfsyntax {

// Byte classes of PDF syntax. The vertical tab separates tokens as qpdf reads them, but it is
// no white space of PDF: an inline image's end marker is looked for between the six proper ones.
enum CharClass : uint8_t { kRegular = 0, kWhite = 1, kDelimiter = 2, kSeparator = 3 };
extern const uint8_t kCharClasses[256];

inline bool IsWhite(unsigned char c) { return kCharClasses[c] == kWhite; }
inline bool IsDelimiter(unsigned char c) { return kCharClasses[c] == kDelimiter; }
// White space, a delimiter or the vertical tab: what ends a number, name or keyword.
inline bool EndsWord(unsigned char c) { return kCharClasses[c] != kRegular; }
// 0..15, or a value above 15 for anything that is no hexadecimal digit.
int HexDigit(unsigned char c);

enum class Kind : uint8_t {
    kEnd,  // no more input
    kBad,  // a token that cannot be read: a stray ')' or '>', an unterminated string, ...
    kInteger,
    kReal,
    kBool,  // true, false
    kNull,
    kName,
    kString,     // (literal)
    kHexString,  // <hex>
    kArrayOpen,
    kArrayClose,
    kDictOpen,
    kDictClose,
    kBraceOpen,
    kBraceClose,
    kKeyword,  // any other word: an operator, begincmap, def, ...
};

struct Token {
    Kind kind = Kind::kEnd;
    size_t start = 0;  // offsets of the token's first byte and of the byte after it
    size_t end = 0;
    // Numbers, keywords: the text as written. Names: decoded, without the '/'. Strings: the
    // bytes they stand for. Empty for the others.
    std::string_view text;
    // Hex strings: the text between '<' and '>' as written (digits and white space).
    std::string_view raw;

    bool IsString() const { return kind == Kind::kString || kind == Kind::kHexString; }
    bool IsNumber() const { return kind == Kind::kInteger || kind == Kind::kReal; }
};

class Lexer {
public:
    struct Options {
        // Hex strings run to their '>' (or the end of the input) with stray bytes passed over,
        // as CMap readers take them; otherwise a stray byte ends the string as a bad token, as
        // qpdf reads content.
        bool lenientHex = false;
        // Names and strings are decoded into Token::text. Without, Token::text holds them as
        // written (hex strings: nothing), and a scan that only counts tokens copies nothing,
        // however long a string is.
        bool decode = true;
    };

    explicit Lexer(std::string_view data) : m_data(data) {}
    Lexer(std::string_view data, Options options) : m_data(data), m_options(options) {}

    Token Next();
    // Offset just after the last token read (or where Seek put it).
    size_t Position() const { return m_pos; }
    void Seek(size_t pos) { m_pos = pos < m_data.size() ? pos : m_data.size(); }
    std::string_view Data() const { return m_data; }

private:
    void SkipSpaceAndComments(bool* unterminatedComment);
    Token Finish(Token t, Kind kind) {
        t.kind = kind;
        t.end = m_pos;
        return t;
    }
    Token Single(Token t, Kind kind) {
        ++m_pos;
        return Finish(t, kind);
    }
    Token ReadLiteral(Token t);
    Token ReadHex(Token t);
    Token ReadName(Token t);
    Token ReadWord(Token t);

    std::string_view m_data;
    Options m_options;
    size_t m_pos = 0;
    std::string m_scratch;  // decoded names and strings; reused from token to token
};

// A number token's value; false when it does not fit a finite double.
bool ParseReal(std::string_view text, double& out);
// The leading integer of a number token ("-12" of "-12.5"); false without digits or on overflow.
bool ParseInteger(std::string_view text, long long& out);

enum class NestEnd { kClosed, kEnd, kKeyword };

// Reads to the close of the array or dictionary whose opening token was just read, nested ones
// included; onItem gets every other token at the outer level. A keyword ends the walk (it is
// consumed): inside an array or dictionary it shows the bracket was never closed.
template <class OnItem>
NestEnd SkipNested(Lexer& lexer, OnItem&& onItem) {
    for (size_t depth = 1;;) {
        const Token t = lexer.Next();
        switch (t.kind) {
            case Kind::kEnd:
                return NestEnd::kEnd;
            case Kind::kKeyword:
                return NestEnd::kKeyword;
            case Kind::kArrayOpen:
            case Kind::kDictOpen:
                ++depth;
                break;
            case Kind::kArrayClose:
            case Kind::kDictClose:
                if (--depth == 0) return NestEnd::kClosed;
                break;
            default:
                if (depth == 1) onItem(t);
                break;
        }
    }
}

}  // namespace pdfsyntax
