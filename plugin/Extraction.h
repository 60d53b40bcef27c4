// What a text extractor gets for the codes of a font: the font's own ToUnicode map first, then
// the fallbacks that the host's "ExtractsAs" service knows (glyph names, character
// collections, the embedded program's cmap). Without that service only the ToUnicode map
// answers.
#pragma once

#include <string>

#include "PIMain.h"

class CFontInfo;

// What a text extractor gets for one code of a font.
struct CodeExtraction {
    host::ExtractSource source = host::kExtractNone;
    std::u32string text;    // empty when nothing
    std::string glyphName;  // the name it came from, if any
    int glyphPresent = -1;  // 1/0 from the embedded program, -1 unknown

    // Nothing, U+FFFD, a control character, the Private Use Area or no character at all
    // (a lone surrogate, beyond U+10FFFF) anywhere in the text, or glyphPresent == 0.
    bool IsProblem() const;
    // The same, without the glyph: what a text extractor makes of the code.
    bool IsTextProblem() const;
    // Whether the value comes from a fallback rather than from the ToUnicode map.
    bool IsFallback() const {
        return source != host::kExtractNone && source != host::kExtractToUnicode;
    }
};

// A code point that text extraction does not turn into readable text.
bool IsProblemCodePoint(char32_t c);

// The font's own ToUnicode first (as the page labels read it, CFontInfo::GetBFCharMap; the
// document's table also when the report's copy has lost it), then the host's fallbacks
// (ExtractsAs table, when present). codeLength is the code's length in bytes (1 for simple
// fonts).
CodeExtraction ExtractCode(CFontInfo& font, int code, int codeLength);

// The code points of a ToUnicode map value as the map keeps it: hexadecimal UTF-16 units,
// or, for an entry the map marked as surrogate, the code points written one after the other.
std::u32string TextOfMapValue(const char* value, int length, bool surrogate);

// The one-letter mark of a fallback source drawn after "U+XXXX" (and in the legend); '\0' for
// the ToUnicode map and for nothing. The marks are no hexadecimal digits, so that "U+0041G"
// cannot be read as a longer value.
char SourceMark(host::ExtractSource source);
// The source's name in the results as data ("tounicode", "glyph-name", ...; "none" for nothing).
const char* SourceName(host::ExtractSource source);

// "U+XXXX" (several values joined with a space, as the existing labels are grouped) for the
// text; empty for empty text.
std::string UnicodeLabel(const std::u32string& text);
