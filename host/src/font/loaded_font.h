// The font area's own view of font dictionaries: loading (LoadedFont implementations), the
// per-document state, and the readings of font dictionaries that several operations share.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "font/font_api.h"
#include "font/glyph_tables.h"

namespace host::detail {

// A font of a document as PDFont handle: one per font dictionary and document.
struct PDFontImpl {
    PDDocImpl* doc = nullptr;
    QPDFObjectHandle dict;
    // Filled on first use: the text behind GetEncodingName's pointer.
    bool encodingNameRead = false;
    bool hasEncodingName = false;
    std::string encodingName;
    // The glyph names behind codes for XlateToUCS, built in part by the font's built-in
    // encoding; made on first use.
    std::unique_ptr<std::array<std::string, 256>> glyphNames;
};

}  // namespace host::detail

namespace host::font {

// What the font area keeps per document (PDDocImpl::Area("font")).
struct FontArea : detail::DocAreaState {
    std::map<QPDFObjGen, std::shared_ptr<LoadedFont>> loaded;
    size_t forgetAt = 0;  // the size of `loaded` at which unused fonts are forgotten next
    std::vector<std::pair<QPDFObjectHandle, std::shared_ptr<LoadedFont>>> loadedDirect;
    std::map<QPDFObjGen, std::unique_ptr<detail::PDFontImpl>> fonts;
    std::vector<std::unique_ptr<detail::PDFontImpl>> directFonts;
    // Dictionaries made in this document for fonts of elsewhere (system fonts), by their key.
    std::map<const void*, QPDFObjectHandle> madeDicts;
};

// The document's font state; null for a store without a document.
FontArea* AreaOf(detail::CosDocImpl* doc);

// Loaded fonts of objects a document keeps before it forgets those nothing else holds; when
// most of them are in use (one page of thousands of fonts) it looks again at twice as many.
constexpr size_t kKeptUnusedFonts = 256;
void ForgetUnusedFonts(FontArea& area);

// The name without its slash; empty when the object is not a name.
std::string NameOf(QPDFObjectHandle obj);
// A finite number; false for anything else.
bool NumberOf(QPDFObjectHandle obj, double* value);
// Same object: the same indirect object, or the very same direct one.
bool SameObject(QPDFObjectHandle a, QPDFObjectHandle b);
// The first element of DescendantFonts when it is a dictionary other than the font itself.
QPDFObjectHandle DescendantOf(QPDFObjectHandle fontDict);

class CMap;
// The CMap a Type0 font's /Encoding names (a predefined CMap) or embeds (a stream); null when
// it gives none.
std::shared_ptr<const CMap> CMapOf(QPDFObjectHandle type0Dict);

// A font's FontMatrix into m[6]: a Type3 font's own when it is an array of six finite numbers,
// else 1/1000 (every other font's, and a Type3 font's whose matrix is unusable).
void FontMatrixOf(QPDFObjectHandle fontDict, double* m);

// Glyph names of the 256 codes; empty where none.
using GlyphNames = std::array<std::string, 256>;
// A simple font's /Encoding entry: the base encoding it names (directly, or as a dictionary's
// /BaseEncoding) and the dictionary's /Differences. Where the font names no base, the font
// model and the text extractors fill in different built-in encodings, so each caller decides.
struct EncodingEntry {
    bool present = false;  // a name or a dictionary
    BaseEncoding base = BaseEncoding::None;
    QPDFObjectHandle differences;  // null unless the entry is a dictionary
};
EncodingEntry ReadEncodingEntry(QPDFObjectHandle fontDict);
// The font's encoding. withBuiltIn false: the base encoding the font names (/Encoding or
// /BaseEncoding) overlaid by /Differences, false when the font has no /Encoding at all. true:
// where the font names no base, the standard-14 font's built-in encoding or StandardEncoding
// (TrueType and Type1; Type3 has none).
bool EncodingOf(QPDFObjectHandle fontDict, bool withBuiltIn, GlyphNames* names);

// The (code, glyph name) pairs of a /Differences array in their order, codes outside 0..255
// left out; empty when it is not an array.
std::vector<std::pair<int, std::string>> DifferencesOf(QPDFObjectHandle differences);

// Widths of codes 0..255 in 1000-unit text space for simple fonts; -1 where none; every entry
// -1 for a composite font.
void Widths256(const LoadedFont& font, ASInt16* widths);

// Loads a font dictionary without caching; null when it is not a usable font.
std::shared_ptr<LoadedFont> LoadUncached(QPDFObjectHandle dict);

}  // namespace host::font
