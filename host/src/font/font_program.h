// Embedded font programs, read with FreeType: whether and as what they load, which glyph a code
// or CID selects (the way renderers choose it), the program's built-in encoding and the Unicode
// its cmap and glyph names give. A program is opened once; what the host needs of it is taken
// into ProgramFacts and the FreeType face is closed at once, so that a document with many
// large programs holds only these facts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <utility>
#include <vector>

#include "font/loaded_font.h"
#include "host/tables.h"

namespace host::font {

struct ProgramFacts {
    FontProgramInfo info;
    bool sfnt = false;      // TrueType or OpenType container
    bool trueType = false;  // TrueType outlines (glyf)
    bool cff = false;       // CFF outlines, bare or in OpenType
    bool cidKeyed = false;  // a CID-keyed CFF: CIDs select glyphs through its charset
    bool dingbats = false;  // the program is a Zapf Dingbats font (by its names)
    // Type 1 and CFF: the program's own encoding (empty names where it has none).
    bool hasBuiltIn = false;
    GlyphNames builtIn;
    // Simple fonts: the glyph each code selects, 0 where none.
    std::array<uint16_t, 256> codeGlyph{};
    // CID-keyed CFF: (CID, glyph), sorted by CID.
    std::vector<std::pair<uint16_t, uint16_t>> cidGlyph;
    // TrueType and OpenType: the Unicode the program's cmap gives a glyph (the lowest code
    // point mapped to it), sorted by glyph.
    std::vector<std::pair<uint16_t, uint32_t>> glyphUnicode;
    // TrueType: the 'post' names of glyphs the cmap does not map, when they name a character;
    // sorted by glyph.
    std::vector<std::pair<uint16_t, std::string>> glyphNames;

    // The glyph of a CID: charset for CID-keyed CFF, else the CID itself (CIDFontType2 fonts map
    // CIDs through CIDToGIDMap before asking). 0 when none.
    uint16_t GlyphOfCid(uint32_t cid) const;
    // Whether the glyph exists in the program (and is not .notdef).
    bool HasGlyph(uint32_t glyph) const {
        return info.loads && glyph > 0 && glyph < static_cast<uint32_t>(info.glyphCount);
    }
    // Unicode of a glyph from the cmap; 0 when none.
    uint32_t UnicodeOfGlyph(uint16_t glyph) const;
    // The 'post' name of a glyph the cmap does not map; null when none.
    const std::string* NameOfGlyph(uint16_t glyph) const;
};

// What a simple font says about its codes, for choosing their glyphs.
struct SimpleEncoding {
    GlyphNames names;          // the glyph name of each code, empty where none
    bool hasEncoding = false;  // the font has an /Encoding entry
    bool namesGlyphs = false;  // ... naming a base encoding or holding /Differences
    bool macRoman = false;     // ... naming MacRomanEncoding (itself or as BaseEncoding)
    bool symbolic = false;     // the descriptor's Symbolic flag
};
using SimpleEncodingProc = std::function<void(const ProgramFacts& facts, SimpleEncoding* out)>;

// The embedded program of a font descriptor (FontFile, FontFile2 or FontFile3: the first that
// is a stream); a null handle when it embeds none.
QPDFObjectHandle ProgramStream(QPDFObjectHandle descriptor, FontProgramKind* kind);

// Reads the program of a font descriptor for a font of the subtype (the descendant's for a
// Type0 font). For a simple font, `encoding` is called with the facts read so far (the built-in
// encoding known) to give the names of its codes. Null when the descriptor embeds no program.
// A program that does not load gives facts that say so; this never throws for bad bytes.
std::unique_ptr<ProgramFacts> ReadProgram(QPDFObjectHandle descriptor, const std::string& subtype,
                                          const SimpleEncodingProc& encoding);
// The same for program bytes already decoded (the fuzz target's way in).
std::unique_ptr<ProgramFacts> ReadProgramBytes(std::string data, FontProgramKind kind,
                                               const std::string& subtype,
                                               const SimpleEncodingProc& encoding);

}  // namespace host::font
