// What a text extractor gets for the codes of a font.
#include "Extraction.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "FontInfo.h"
#include "UnicodeSupport.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;

// The value of count hexadecimal digits at text; -1 when one of them is none.
long long HexDigits(const char* text, int count) {
    long long value = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c)) return -1;
        value = value * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

bool IsHighSurrogate(long long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(long long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool IsProblemCodePoint(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // C0, DEL and C1 controls
    if (c == kReplacement) return true;
    if (c >= 0xD800 && c <= 0xDFFF) return true;  // a surrogate on its own is no character
    if (c >= 0xE000 && c <= 0xF8FF) return true;  // Private Use Area
    if (c >= 0xF0000) return true;                // planes 15 and 16 (private), and beyond
    return false;
}

bool CodeExtraction::IsTextProblem() const {
    if (text.empty()) return true;
    for (char32_t c : text)
        if (IsProblemCodePoint(c)) return true;
    return false;
}

bool CodeExtraction::IsProblem() const { return glyphPresent == 0 || IsTextProblem(); }

std::u32string TextOfMapValue(const char* value, int length, bool surrogate) {
    std::u32string text;
    if (value == nullptr || length <= 0) return text;
    if (surrogate) {
        // Code points were written with "%X" one after the other: a whole entry of five or six
        // digits is one code point; longer ones are read five digits at a time, and the
        // FFFFFFFF the map writes for a broken pair stands for no character.
        int position = 0;
        while (position < length) {
            const int rest = length - position;
            int take = rest <= 6 ? rest : 5;
            if (rest >= 8 && std::strncmp(value + position, "FFFFFFFF", 8) == 0) take = 8;
            const long long cp = HexDigits(value + position, take);
            text.push_back(cp < 0 || cp > kLastCodePoint ? kReplacement
                                                         : static_cast<char32_t>(cp));
            position += take;
        }
        return text;
    }
    // Groups of four digits are UTF-16 units; a shorter value (or last group) is one unit.
    std::vector<long long> units;
    for (int position = 0; position < length; position += 4) {
        const int take = length - position < 4 ? length - position : 4;
        units.push_back(HexDigits(value + position, take));
    }
    for (size_t i = 0; i < units.size(); ++i) {
        const long long unit = units[i];
        if (unit < 0) {
            text.push_back(kReplacement);
        } else if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            text.push_back(
                static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
        } else {
            text.push_back(static_cast<char32_t>(unit));
        }
    }
    return text;
}

CodeExtraction ExtractCode(CFontInfo& font, int code, int codeLength) {
    CodeExtraction result;
    const CIndexToUnicodeMap* map = font.GetExtractionMap();
    int length = 0;
    const char* value = map != nullptr ? map->GetUnicodeValue(code, length) : nullptr;
    if (value != nullptr && std::strcmp(value, "(null)") != 0) {
        result.source = host::kExtractToUnicode;
        result.text = TextOfMapValue(value, length, map->IsSurrogate(code));
    }
    if (gExtractsAsHFT == nullptr || code < 0) return result;
    const ASUns32 hostCode = static_cast<ASUns32>(code);
    try {
        if (result.source == host::kExtractNone) {
            host::ExtractedText out;
            gExtractsAsHFT->ExtractCode(font.GetFontCosObj(), hostCode, codeLength, false, &out);
            result.source = out.source;
            const int count = out.count < 0 ? 0
                              : out.count > static_cast<ASInt32>(std::size(out.text))
                                  ? static_cast<int>(std::size(out.text))
                                  : out.count;
            for (int i = 0; i < count; ++i) result.text.push_back(out.text[i]);
            result.glyphName.assign(out.glyphName, strnlen(out.glyphName, sizeof out.glyphName));
            if (result.text.empty()) result.source = host::kExtractNone;
        }
        result.glyphPresent = gExtractsAsHFT->HasGlyph(font.GetFontCosObj(), hostCode, codeLength);
    } catch (const host::Error&) {
        // The service could not answer for this font: what the ToUnicode map said stands.
    }
    return result;
}

namespace {

// How each source is shown: its mark on the glyph pages and its name in the data.
struct SourceLabels {
    host::ExtractSource source;
    char mark;
    const char* name;
};
constexpr SourceLabels kSourceLabels[] = {
    {host::kExtractToUnicode, '\0', "tounicode"},
    {host::kExtractGlyphName, 'G', "glyph-name"},
    {host::kExtractBuiltIn, 'P', "built-in-encoding"},
    {host::kExtractCollection, 'R', "character-collection"},
    {host::kExtractFontCmap, 'T', "font-cmap"},
    // The data's names have none for the identity fallback; its codes read "none" there.
    {host::kExtractIdentity, 'I', "none"},
};

const SourceLabels* LabelsOf(host::ExtractSource source) {
    for (const SourceLabels& labels : kSourceLabels)
        if (labels.source == source) return &labels;
    return nullptr;
}

}  // namespace

char SourceMark(host::ExtractSource source) {
    const SourceLabels* labels = LabelsOf(source);
    return labels != nullptr ? labels->mark : '\0';
}

const char* SourceName(host::ExtractSource source) {
    const SourceLabels* labels = LabelsOf(source);
    return labels != nullptr ? labels->name : "none";
}

std::string UnicodeLabel(const std::u32string& text) {
    std::string label;
    for (char32_t c : text) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned int>(c));
        label += label.empty() ? "U+" : " ";
        label += buf;
    }
    return label;
}
