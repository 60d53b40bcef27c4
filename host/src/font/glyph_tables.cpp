/*
 * Looks up glyph names, encodings and standard-14 metrics in generated tables that are included
 * straight into this file. The name lookups are binary searches, so the generated tables must stay
 * sorted by name in plain byte order. Turning a glyph name into code points works in layers: the
 * suffix is dropped, the name is split at '_', and each component is tried in the glyph list
 * before its hexadecimal forms.
 */
#include "font/glyph_tables.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace host::font {

namespace {

struct AglEntry {
    const char* name;
    int count;
    uint32_t cps[4];
};

struct DingbatEntry {
    const char* name;
    uint32_t cp;
};

#include "font/glyph_tables.inc"
#include "font/std14_metrics.inc"

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Expects digits that passed IsUpperHex; other characters would give a meaningless value. "0041"
// gives 0x41.
uint32_t HexValue(std::string_view digits) {
    uint32_t v = 0;
    for (char c : digits) v = v * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    return v;
}

bool IsSurrogate(uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// One ligature component (no '_', no suffix).
int ComponentToCodePoints(std::string_view name, uint32_t* out, int maxOut) {
    if (name.empty() || maxOut <= 0) return 0;
    // The glyph list comes before the hexadecimal forms, so a listed name that starts with "u" is
    // found here.
    auto it = std::lower_bound(
        std::begin(kAglEntries), std::end(kAglEntries), name,
        [](const AglEntry& e, std::string_view n) { return std::string_view(e.name) < n; });
    if (it != std::end(kAglEntries) && std::string_view(it->name) == name) {
        // An entry with more code points than there is room for is cut to maxOut.
        int n = std::min(it->count, maxOut);
        std::copy(it->cps, it->cps + n, out);
        return n;
    }
    // "uni" and groups of four digits, one code point each: "uni00410042" has eight digits and
    // gives U+0041 and U+0042.
    if (name.size() >= 7 && name.substr(0, 3) == "uni" && (name.size() - 3) % 4 == 0) {
        std::string_view digits = name.substr(3);
        if (!std::all_of(digits.begin(), digits.end(), IsUpperHex)) return 0;
        int n = 0;
        for (size_t i = 0; i < digits.size() && n < maxOut; i += 4) {
            uint32_t cp = HexValue(digits.substr(i, 4));
            // One surrogate makes the whole name unknown, even if earlier groups were already
            // written to out.
            if (IsSurrogate(cp)) return 0;
            out[n++] = cp;
        }
        return n;
    }
    // "u" and four to six digits, as in "u1F600". Ordinary words of that length fail the digit
    // test below.
    if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
        std::string_view digits = name.substr(1);
        if (!std::all_of(digits.begin(), digits.end(), IsUpperHex)) return 0;
        uint32_t cp = HexValue(digits);
        // Six digits can go up to FFFFFF, beyond the last Unicode code point.
        if (IsSurrogate(cp) || cp > 0x10FFFF) return 0;
        out[0] = cp;
        return 1;
    }
    return 0;
}

}  // namespace

BaseEncoding EncodingFromName(std::string_view name) {
    if (name == "StandardEncoding") return BaseEncoding::Standard;
    if (name == "WinAnsiEncoding") return BaseEncoding::WinAnsi;
    if (name == "MacRomanEncoding") return BaseEncoding::MacRoman;
    if (name == "MacExpertEncoding") return BaseEncoding::MacExpert;
    return BaseEncoding::None;
}

// Symbol and ZapfDingbats have tables here although EncodingFromName does not return them; they
// come from BuiltInEncoding.
const char* const* EncodingTable(BaseEncoding enc) {
    switch (enc) {
        case BaseEncoding::Standard:
            return kStandardEncoding;
        case BaseEncoding::WinAnsi:
            return kWinAnsiEncoding;
        case BaseEncoding::MacRoman:
            return kMacRomanEncoding;
        case BaseEncoding::MacExpert:
            return kMacExpertEncoding;
        case BaseEncoding::Symbol:
            return kSymbolEncoding;
        case BaseEncoding::ZapfDingbats:
            return kZapfDingbatsEncoding;
        case BaseEncoding::None:
            break;
    }
    return nullptr;
}

int GlyphNameToCodePoints(std::string_view name, uint32_t* out, int maxOut) {
    // Without a dot the whole name stays. ".notdef" becomes empty and so gives 0.
    name = name.substr(0, name.find('.'));
    int n = 0;
    while (!name.empty() && n < maxOut) {
        size_t cut = name.find('_');
        // The next component is written behind the earlier ones, into the room left. "f_i" fills
        // out[0] and out[1].
        int got = ComponentToCodePoints(name.substr(0, cut), out + n, maxOut - n);
        // One unknown component makes the whole name unknown, so callers must go by the count and
        // not by what stands in out.
        if (got == 0) return 0;
        n += got;
        if (cut == std::string_view::npos) break;
        name.remove_prefix(cut + 1);
    }
    return n;
}

uint32_t ZapfDingbatsNameToCodePoint(std::string_view name) {
    // Exact match only; suffixes and ligature joins are not taken apart here.
    auto it = std::lower_bound(
        std::begin(kZapfDingbatsNames), std::end(kZapfDingbatsNames), name,
        [](const DingbatEntry& e, std::string_view n) { return std::string_view(e.name) < n; });
    if (it != std::end(kZapfDingbatsNames) && std::string_view(it->name) == name) return it->cp;
    return 0;
}

const Std14Metrics* FindStd14(std::string_view name) {
    auto it = std::lower_bound(
        std::begin(kStd14Metrics), std::end(kStd14Metrics), name,
        [](const Std14Metrics& m, std::string_view n) { return std::string_view(m.name) < n; });
    if (it != std::end(kStd14Metrics) && std::string_view(it->name) == name) return &*it;
    return nullptr;
}

const Std14Metrics* Std14Begin() { return std::begin(kStd14Metrics); }
const Std14Metrics* Std14End() { return std::end(kStd14Metrics); }

int Std14Width(const Std14Metrics& metrics, std::string_view glyph) {
    const Std14Glyph* end = metrics.glyphs + metrics.count;
    // The glyphs of a font are searched within its own count entries, which have to be sorted by
    // name. A width of 0 is a real answer, so a missing glyph gives -1.
    auto it = std::lower_bound(
        metrics.glyphs, end, glyph,
        [](const Std14Glyph& g, std::string_view n) { return std::string_view(g.name) < n; });
    if (it != end && std::string_view(it->name) == glyph) return it->width;
    return -1;
}

BaseEncoding BuiltInEncoding(const Std14Metrics& metrics) {
    std::string_view name = metrics.name;
    if (name == "Symbol") return BaseEncoding::Symbol;
    if (name == "ZapfDingbats") return BaseEncoding::ZapfDingbats;
    return BaseEncoding::Standard;
}

}  // namespace host::font
