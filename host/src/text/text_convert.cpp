// Unicode conversions of host text: UTF-8, UTF-16, PDFDocEncoding and Windows-1252.

#include <array>

#include "text/text_internal.h"

namespace host::text {

namespace {

// Converts text between byte encodings and UTF-32 code points, which every conversion passes
// through. The Unicode decoders and encoders put U+FFFD in place of malformed input instead of
// failing. The single-byte encoders return false for a character they cannot hold and leave the
// fallback to their caller; ToPDText then switches the whole string to UTF-16. Apart from
// ToPDText, the encoders write no byte-order mark, and only FromPDText looks for one when
// decoding.
constexpr char32_t kReplacement = 0xFFFD;

// PDFDocEncoding bytes whose characters differ from Latin-1: 0x18..0x1F and 0x80..0xA0.
constexpr std::array<char32_t, 8> kPdfDocLow = {0x02D8, 0x02C7, 0x02C6, 0x02D9,
                                                0x02DD, 0x02DB, 0x02DA, 0x02DC};
// Indexed by byte minus 0x80. The 33rd entry covers 0xA0, which is the euro sign here and not the
// no-break space of Latin-1.
constexpr std::array<char32_t, 33> kPdfDocHigh = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x009F, 0x20AC};

// Windows-1252 0x80..0x9F; the five unassigned bytes keep their C1 control meaning, as
// Windows itself maps them.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUTF16(std::string& out, char32_t c, bool bigEndian) {
    auto unit = [&](uint16_t u) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        if (bigEndian) {
            out.push_back(hi);
            out.push_back(lo);
        } else {
            out.push_back(lo);
            out.push_back(hi);
        }
    };
    // Must come before the split below, which is valid only up to U+10FFFF; a lone surrogate would
    // yield malformed UTF-16.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c >= 0x10000) {
        // The 20 bits left after the subtraction are shared between two units. U+1F600 leaves
        // 0xF600: the upper bits 0x3D give D83D, the lower ten 0x200 give DE00.
        c -= 0x10000;
        unit(static_cast<uint16_t>(0xD800 + (c >> 10)));
        unit(static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        unit(static_cast<uint16_t>(c));
    }
}

}  // namespace

// Each rejected lead byte or stray continuation byte gives one U+FFFD and decoding resumes at the
// very next byte, so a truncated E2 82 at the end gives two.
std::u32string FromUTF8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t min = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            // `min` is the smallest code point that needs this length. It lets the check below
            // refuse overlong forms: C0 80 decodes to 0, which is less than 0x80.
            extra = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, min = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // `i + extra` is the index of the last continuation byte, so this keeps the loop below
        // inside the string.
        if (i + extra >= s.size()) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (cb & 0x3F);
        }
        // Well-formed bits can still spell a forbidden value: ED A0 80 gives the surrogate D800,
        // and F4 90 80 80 gives 0x110000.
        if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(kReplacement);
            // Steps over the lead byte alone, because the byte that broke the sequence may start a
            // character: C3 41 gives U+FFFD and then "A".
            ++i;
            continue;
        }
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

std::string ToUTF8(std::u32string_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) {
        // Keeps surrogates and values out of range from being written as invalid UTF-8.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Four, six and six bits: U+20AC splits into 2, 2 and 0x2C, giving E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u32string FromUTF16(std::string_view bytes, bool bigEndian) {
    std::u32string out;
    out.reserve(bytes.size() / 2);
    auto unit = [&](size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    // An odd last byte is dropped, 5 bytes becoming 4, so that reading a unit's second byte stays
    // in bounds.
    const size_t n = bytes.size() & ~size_t{1};
    for (size_t i = 0; i < n; i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 2 < n) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Reverses the split in AppendUTF16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600. The extra step then passes over the low half.
                out.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A surrogate that found no partner becomes U+FFFD; the unit after it is still read on its
        // own.
        out.push_back(u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
    }
    return out;
}

std::string ToUTF16(std::u32string_view chars, bool bigEndian) {
    std::string out;
    out.reserve(chars.size() * 2);
    for (char32_t c : chars) AppendUTF16(out, c, bigEndian);
    return out;
}

std::string ToUTF16BE(std::u32string_view chars) { return ToUTF16(chars, true); }

char32_t PdfDocToUnicode(unsigned char b) {
    if (b >= 0x18 && b <= 0x1F) return kPdfDocLow[b - 0x18];
    if (b >= 0x80 && b <= 0xA0) return kPdfDocHigh[b - 0x80];
    return b;
}

// Leaves `out` untouched when it returns false.
bool UnicodeToPdfDoc(char32_t c, unsigned char& out) {
    // These ranges stand for themselves. U+00A0 is left out because its byte means the euro sign,
    // and since neither table holds it, it has no PDFDocEncoding byte.
    if ((c < 0x18) || (c >= 0x20 && c < 0x80) || (c > 0xA0 && c <= 0xFF)) {
        out = static_cast<unsigned char>(c);
        return true;
    }
    for (size_t i = 0; i < kPdfDocLow.size(); ++i) {
        if (kPdfDocLow[i] == c) {
            out = static_cast<unsigned char>(0x18 + i);
            return true;
        }
    }
    for (size_t i = 0; i < kPdfDocHigh.size(); ++i) {
        if (kPdfDocHigh[i] == c) {
            // The position gives the byte back: U+20AC is found at index 32, hence 0xA0.
            out = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

char32_t Cp1252ToUnicode(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F) return kCp1252High[b - 0x80];
    return b;
}

bool UnicodeToCp1252(char32_t c, unsigned char& out) {
    // The gap from 0x80 to 0x9F goes through the table: U+0081 is found there and maps to itself,
    // whereas U+0080 is refused because byte 0x80 is the euro sign.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        out = static_cast<unsigned char>(c);
        return true;
    }
    for (size_t i = 0; i < kCp1252High.size(); ++i) {
        if (kCp1252High[i] == c) {
            out = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// A byte-order mark chooses the encoding and is removed; without one, each byte is read as
// PDFDocEncoding. The marks must be tested first, as their bytes are also valid PDFDocEncoding
// characters.
std::u32string FromPDText(std::string_view bytes) {
    if (bytes.size() >= 2) {
        const auto a = static_cast<unsigned char>(bytes[0]);
        const auto b = static_cast<unsigned char>(bytes[1]);
        if (a == 0xFE && b == 0xFF) return FromUTF16(bytes.substr(2), true);
        if (a == 0xFF && b == 0xFE) return FromUTF16(bytes.substr(2), false);
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return FromUTF8(bytes.substr(3));
    std::u32string out;
    out.reserve(bytes.size());
    for (char ch : bytes) out.push_back(PdfDocToUnicode(static_cast<unsigned char>(ch)));
    return out;
}

std::string ToPDText(std::u32string_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) {
        unsigned char b = 0;
        // One character without a byte is enough to drop what was collected and write the entire
        // text as marked UTF-16BE, since the two encodings cannot be mixed in one string.
        if (!UnicodeToPdfDoc(c, b)) return "\xFE\xFF" + ToUTF16(chars, true);
        out.push_back(static_cast<char>(b));
    }
    // Bytes that look like a byte-order mark would be read back as UTF-16.
    if (out.size() >= 2 &&
        ((out[0] == '\xFE' && out[1] == '\xFF') || (out[0] == '\xFF' && out[1] == '\xFE'))) {
        // For example, U+00FE U+00FF would come out as the bare bytes FE FF and read back as empty
        // text; instead it is written as FE FF 00 FE 00 FF.
        return "\xFE\xFF" + ToUTF16(chars, true);
    }
    return out;
}

}  // namespace host::text
