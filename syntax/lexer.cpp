/*
 * Cuts text in PDF syntax into tokens, one for each call of Next. Next skips white space and
 * comments, then chooses a reader by the first byte; the reader leaves m_pos after what it
 * consumed, bad input included, so repeated calls reach the end. A token's text is a view of the
 * input where nothing had to be decoded and otherwise of m_scratch, which later tokens overwrite,
 * so it must be copied to be kept. ParseReal and ParseInteger turn the text of number tokens into
 * values separately.
 */
#include "syntax/lexer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace pdfsyntax {

namespace {

// Bytes not listed keep class 0, the ordinary characters of words. The vertical tab has a class of
// its own: it separates tokens here but is not counted as white space.
constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> t{};
    for (unsigned char c : {'\0', '\t', '\n', '\f', '\r', ' '}) t[c] = kWhite;
    for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'}) t[c] = kDelimiter;
    t[static_cast<unsigned char>('\v')] = kSeparator;
    return t;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

// What white space is between the digits of a hex string: the separators of words.
bool IsSpaceInHex(unsigned char c) { return kClasses[c] == kWhite || kClasses[c] == kSeparator; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a word is a number: an optional sign, then digits with at most one point among or
// after them, or a point and digits. *real is set when there is a point.
bool IsNumber(std::string_view w, bool* real) {
    // "+.5" and "5." are reals and "-7" is an integer. "1.2.3", "--5" and "1e5" are refused, as
    // are "." and "-", which have no digit; ReadWord makes keywords of them.
    size_t i = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < w.size(); ++i) {
        if (IsDigit(w[i])) {
            ++digits;
        } else if (w[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    *real = point;
    return digits > 0;
}

}  // namespace

// The table as other files see it. The macros write out its 256 entries from kClasses, four blocks
// of 64, so the two cannot differ.
const uint8_t kCharClasses[256] = {
#define C(i) kClasses[i]
#define C8(i) C(i), C(i + 1), C(i + 2), C(i + 3), C(i + 4), C(i + 5), C(i + 6), C(i + 7)
#define C64(i) \
    C8(i), C8(i + 8), C8(i + 16), C8(i + 24), C8(i + 32), C8(i + 40), C8(i + 48), C8(i + 56)
    C64(0), C64(64), C64(128), C64(192)
#undef C64
#undef C8
#undef C
};

// Gives 16 for a byte that is no hex digit; callers test for values above 15.
int HexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 16;
}

// The flag is only ever set, so the caller must clear it first. The line end after a comment is
// left for the next round, which skips it as white space.
void Lexer::SkipSpaceAndComments(bool* unterminatedComment) {
    const size_t n = m_data.size();
    while (m_pos < n) {
        const unsigned char c = static_cast<unsigned char>(m_data[m_pos]);
        const uint8_t cls = kClasses[c];
        if (cls == kWhite || cls == kSeparator) {
            ++m_pos;
        } else if (c == '%') {
            while (m_pos < n && m_data[m_pos] != '\n' && m_data[m_pos] != '\r') ++m_pos;
            // A comment the input ends in is no token, but no proper end either.
            if (m_pos == n) *unterminatedComment = true;
        } else {
            return;
        }
    }
}

Token Lexer::Next() {
    bool unterminatedComment = false;
    SkipSpaceAndComments(&unterminatedComment);
    Token t;
    t.start = m_pos;
    // This comes before the end test because m_pos is already at the end. The caller gets one bad
    // token, and the next call gives kEnd.
    if (unterminatedComment) return Finish(t, Kind::kBad);
    const size_t n = m_data.size();
    if (m_pos >= n) return Finish(t, Kind::kEnd);
    const char c = m_data[m_pos];
    switch (c) {
        case '(':
            ++m_pos;
            return ReadLiteral(t);
        case '<':
            ++m_pos;
            // A second '<' opens a dictionary, so "<<" is never read as an empty or broken hex
            // string.
            if (m_pos < n && m_data[m_pos] == '<') {
                ++m_pos;
                return Finish(t, Kind::kDictOpen);
            }
            return ReadHex(t);
        case '>':
            ++m_pos;
            if (m_pos < n && m_data[m_pos] == '>') {
                ++m_pos;
                return Finish(t, Kind::kDictClose);
            }
            // A lone '>' is consumed before it is reported, so the next call moves on.
            return Finish(t, Kind::kBad);
        case ')':
            return Single(t, Kind::kBad);
        case '[':
            return Single(t, Kind::kArrayOpen);
        case ']':
            return Single(t, Kind::kArrayClose);
        case '{':
            return Single(t, Kind::kBraceOpen);
        case '}':
            return Single(t, Kind::kBraceClose);
        case '/':
            ++m_pos;
            return ReadName(t);
        default:
            return ReadWord(t);
    }
}

Token Lexer::ReadWord(Token t) {
    const size_t n = m_data.size();
    const size_t begin = m_pos;
    while (m_pos < n && !EndsWord(static_cast<unsigned char>(m_data[m_pos]))) ++m_pos;
    t.text = m_data.substr(begin, m_pos - begin);
    bool real = false;
    // "12" is an integer, "12." a real and "12a" falls through to the keywords.
    if (IsNumber(t.text, &real)) return Finish(t, real ? Kind::kReal : Kind::kInteger);
    if (t.text == "true" || t.text == "false") return Finish(t, Kind::kBool);
    if (t.text == "null") return Finish(t, Kind::kNull);
    return Finish(t, Kind::kKeyword);
}

// Names decode #xx. A '#' without two hex digits stays in the name as a zero byte followed by
// what came after it, and #00 makes the name bad, as qpdf reads them.
Token Lexer::ReadName(Token t) {
    const size_t n = m_data.size();
    const size_t begin = m_pos;
    bool escaped = false;
    while (m_pos < n && !EndsWord(static_cast<unsigned char>(m_data[m_pos]))) {
        escaped |= m_data[m_pos] == '#';
        ++m_pos;
    }
    const std::string_view raw = m_data.substr(begin, m_pos - begin);
    // Without a '#', or with decoding off, the name is given as written, as a view of the input. A
    // slash with nothing after it is a name with empty text.
    if (!escaped || !m_options.decode) {
        t.text = raw;
        return Finish(t, Kind::kName);
    }
    m_scratch.clear();
    bool bad = false;
    for (size_t i = 0; i < raw.size();) {
        if (raw[i] != '#') {
            m_scratch.push_back(raw[i++]);
            continue;
        }
        const int high = i + 1 < raw.size() ? HexDigit(static_cast<unsigned char>(raw[i + 1])) : 16;
        // "A#G1" becomes A, a zero byte, G, 1: only the '#' is consumed here and the G is read in
        // the next round.
        if (high > 15) {
            m_scratch.push_back('\0');
            i += 1;
            continue;
        }
        const int low = i + 2 < raw.size() ? HexDigit(static_cast<unsigned char>(raw[i + 2])) : 16;
        // "A#4G" becomes A, a zero byte, 4, G. The 4 is copied here, so two bytes are consumed.
        if (low > 15) {
            m_scratch.push_back('\0');
            m_scratch.push_back(raw[i + 1]);
            i += 2;
            continue;
        }
        // The three characters stay in the text as written, and the rest of the name is still
        // decoded before it is reported as bad.
        if (high == 0 && low == 0) {
            m_scratch += "#00";
            bad = true;
        } else {
            m_scratch.push_back(static_cast<char>(high * 16 + low));
        }
        i += 3;
    }
    t.text = m_scratch;
    return Finish(t, bad ? Kind::kBad : Kind::kName);
}

// A literal string: escapes decoded, an end of line in it read as one LF, parentheses balanced.
// Most strings have neither escapes nor CRs and are given as a view of the input.
Token Lexer::ReadLiteral(Token t) {
    const size_t n = m_data.size();
    const size_t begin = m_pos;
    // Starts at 1 for the parenthesis Next has consumed. In "(a(b)c)" it goes to 2 at the inner
    // one, back to 1, and reaches 0 at the last, which ends the string.
    size_t depth = 1;
    for (size_t p = begin; p < n; ++p) {
        const char c = m_data[p];
        if (c == '\\' && !m_options.decode) {
            ++p;  // the escaped byte: never a parenthesis that counts
            continue;
        }
        // Something has to be decoded, so the view will not do; the second loop starts over from
        // the beginning of the string.
        if (c == '\\' || (c == '\r' && m_options.decode)) break;
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) {
            t.text = m_data.substr(begin, p - begin);
            m_pos = p + 1;
            return Finish(t, Kind::kString);
        }
    }
    // Without decoding, the first loop ends early only at the closing parenthesis, so arriving
    // here means it is missing.
    if (!m_options.decode) {
        m_pos = n;
        return Finish(t, Kind::kBad);
    }
    m_scratch.clear();
    depth = 1;
    for (size_t p = begin; p < n;) {
        const char c = m_data[p++];
        if (c == ')' && --depth == 0) {
            t.text = m_scratch;
            m_pos = p;
            return Finish(t, Kind::kString);
        }
        if (c == '(') ++depth;
        if (c == '\r') {
            // CR and CR LF both become one LF; the LF of a pair is skipped so that it is not added
            // twice.
            m_scratch.push_back('\n');
            if (p < n && m_data[p] == '\n') ++p;
            continue;
        }
        if (c != '\\') {
            m_scratch.push_back(c);
            continue;
        }
        if (p >= n) break;
        const char e = m_data[p++];
        switch (e) {
            case 'n':
                m_scratch.push_back('\n');
                break;
            case 'r':
                m_scratch.push_back('\r');
                break;
            case 't':
                m_scratch.push_back('\t');
                break;
            case 'b':
                m_scratch.push_back('\b');
                break;
            case 'f':
                m_scratch.push_back('\f');
                break;
            // A backslash before a line end joins the two lines: neither goes into the string, and
            // CR LF counts as one line end.
            case '\n':
                break;
            case '\r':
                if (p < n && m_data[p] == '\n') ++p;
                break;
            default:
                // One to three octal digits: "\53" gives 5 * 8 + 3 = 43, a plus sign. Three digits
                // can exceed a byte, and only the low eight bits are kept: "\777" is 511 and gives
                // 255.
                if (e >= '0' && e <= '7') {
                    int code = e - '0';
                    for (int digits = 1;
                         digits < 3 && p < n && m_data[p] >= '0' && m_data[p] <= '7'; ++digits)
                        code = code * 8 + (m_data[p++] - '0');
                    if (p >= n) {  // the input ends inside the escape
                        m_pos = n;
                        return Finish(t, Kind::kBad);
                    }
                    m_scratch.push_back(static_cast<char>(code & 0xFF));
                } else {
                    // Any other escaped byte stands for itself. This covers the backslash and the
                    // parentheses, which therefore do not change depth.
                    m_scratch.push_back(e);
                }
                break;
        }
    }
    m_pos = n;
    return Finish(t, Kind::kBad);
}

Token Lexer::ReadHex(Token t) {
    const size_t n = m_data.size();
    const size_t begin = m_pos;
    m_scratch.clear();
    // The first digit of a pair waits here; -1 means none is waiting. White space may come between
    // the two digits.
    int high = -1;
    for (size_t p = begin; p < n;) {
        const unsigned char c = static_cast<unsigned char>(m_data[p++]);
        const int v = HexDigit(c);
        if (v <= 15) {
            if (high < 0) {
                high = v;
            } else {
                if (m_options.decode) m_scratch.push_back(static_cast<char>(high * 16 + v));
                high = -1;
            }
        } else if (c == '>') {
            // A missing last digit counts as 0: "<48 6>" gives the bytes 48 60.
            if (high >= 0) m_scratch.push_back(static_cast<char>(high * 16));
            t.text = m_scratch;
            t.raw = m_data.substr(begin, p - 1 - begin);
            m_pos = p;
            return Finish(t, Kind::kHexString);
        } else if (!IsSpaceInHex(c) && !m_options.lenientHex) {
            m_pos = p;  // the stray byte ends the bad string
            return Finish(t, Kind::kBad);
        }
    }
    // The closing '>' is missing. Lenient reading accepts what was collected up to the end of the
    // input as the string; strict reading calls it bad.
    m_pos = n;
    if (!m_options.lenientHex) return Finish(t, Kind::kBad);
    if (high >= 0) m_scratch.push_back(static_cast<char>(high * 16));
    t.text = m_scratch;
    t.raw = m_data.substr(begin);
    return Finish(t, Kind::kHexString);
}

bool ParseReal(std::string_view text, double& out) {
    const char* p = text.data();
    const char* end = p + text.size();
    // from_chars takes a minus sign but no plus sign, so the plus is skipped first.
    if (p != end && *p == '+') ++p;
    auto [ptr, ec] = std::from_chars(p, end, out);
    (void)ptr;
    // from_chars also reads "inf" and "nan", which isfinite turns away. Text after the number is
    // not checked, and out may have been written even when the result is false.
    return ec == std::errc() && std::isfinite(out);
}

// Reads the leading digits and ignores what follows, so "12.5" gives 12. On false, out is left as
// it was.
bool ParseInteger(std::string_view text, long long& out) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t first = i;
    unsigned long long v = 0;
    // The largest magnitude allowed: a negative number may be one larger than a positive one.
    const unsigned long long limit =
        negative ? uint64_t{1} << 63 : static_cast<uint64_t>(std::numeric_limits<long long>::max());
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const unsigned d = static_cast<unsigned>(text[i] - '0');
        // Tested before multiplying, so v cannot overflow. With v at 922337203685477580 and the
        // positive limit, a 7 still fits, while an 8 lowers the bound to 922337203685477579 and is
        // refused.
        if (v > (limit - d) / 10) return false;
        v = v * 10 + d;
    }
    if (i == first) return false;
    // Negated while unsigned, because the magnitude of the smallest long long does not fit a
    // signed one.
    out = negative ? static_cast<long long>(0 - v) : static_cast<long long>(v);
    return true;
}

}  // namespace pdfsyntax
