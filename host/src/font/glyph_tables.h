// Generated data of the font area: the Adobe Glyph List, the base encodings of simple fonts
// and the metrics of the standard-14 fonts (tools/gen_glyph_tables.py, gen_std14_metrics.py).
#pragma once

#include <cstdint>
#include <string_view>

namespace host::font {

// Base encodings a simple font can name (or has built in).
enum class BaseEncoding { None, Standard, WinAnsi, MacRoman, MacExpert, Symbol, ZapfDingbats };

// The encoding of an /Encoding or /BaseEncoding name; None for any other name.
BaseEncoding EncodingFromName(std::string_view name);
// 256 glyph names, null where the encoding has no glyph; null for BaseEncoding::None.
const char* const* EncodingTable(BaseEncoding enc);

// Code points of a glyph name: the Adobe Glyph List, then the uniXXXX[XXXX...] and
// uXXXX[XX] forms; a suffix after '.' is dropped and '_' joins ligature components. Writes at
// most maxOut code points; returns how many (0 for an unknown name).
int GlyphNameToCodePoints(std::string_view name, uint32_t* out, int maxOut);
// Code point of a ZapfDingbats glyph name (a1..a206, the ITC Zapf Dingbats Glyph List), which
// the Adobe Glyph List lacks; 0 for any other name. Symbol's glyph names are all in the Adobe
// Glyph List.
uint32_t ZapfDingbatsNameToCodePoint(std::string_view name);

// The name is held in the entry, not pointed to: a pointer in each of the ten thousand
// entries would make the loader relocate, and so keep in memory, every table of every font
// at start, where only the tables of fonts a document uses are ever read.
struct Std14Glyph {
    char name[22];  // the longest standard-14 glyph name has 21 characters
    int width;
};

struct Std14Metrics {
    const char* name;     // the standard name, e.g. "Helvetica"
    const char* urwName;  // the metric-compatible font the values come from
    const Std14Glyph* glyphs;
    int count;
    int bbox[4];
    int ascender;
    int descender;
};

// Metrics of a standard-14 font by its exact name; null for any other name.
const Std14Metrics* FindStd14(std::string_view name);
// All 14, sorted by name.
const Std14Metrics* Std14Begin();
const Std14Metrics* Std14End();
// Advance width of a glyph; -1 when the font has no glyph of that name.
int Std14Width(const Std14Metrics& metrics, std::string_view glyph);
// The encoding a standard-14 font has built in: Symbol and ZapfDingbats their own, every
// other one StandardEncoding.
BaseEncoding BuiltInEncoding(const Std14Metrics& metrics);

}  // namespace host::font
