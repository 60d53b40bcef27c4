/*
 * Opens the bytes of an embedded font with FreeType and copies what the host needs into
 * ProgramFacts, so no face outlives a call. ReadProgram finds and decodes the stream, and
 * ReadProgramBytes does the rest under the library's mutex. Order matters there: the container
 * flags come first, then the built-in encoding, which the caller's encoding callback may consult,
 * then the glyphs of codes or CIDs, then Unicode and names, and last the verdict on the kind. The
 * lookup methods of ProgramFacts are binary searches and rely on the readers leaving their tables
 * sorted.
 */
#include "font/font_program.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "font/cmap.h"
#include "font/glyph_tables.h"
#include "host_limits.h"

namespace host::font {

namespace {

// One FreeType library for the process, made on first use. Opening faces is serialised: the
// library object is not meant for concurrent use.
struct Library {
    // Null when FreeType could not start; Face then opens nothing and the program is reported as
    // not loading.
    FT_Library lib = nullptr;
    // Held by ReadProgramBytes from before a face is opened until after it is closed.
    std::mutex mutex;
    Library() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~Library() {
        if (lib) FT_Done_FreeType(lib);
    }
};

Library& TheLibrary() {
    // A function-local static is initialised once even when several threads arrive together, so
    // the mutex exists before it is first locked.
    static Library library;
    return library;
}

// A face over bytes the caller keeps alive; closed with the object.
class Face {
public:
    Face(FT_Library lib, const std::string& data) {
        // The size is passed on as FT_Long, which has 32 bits on some platforms, so longer data is
        // refused rather than cut by the cast.
        if (!lib || data.empty() || data.size() > static_cast<size_t>(INT32_MAX)) return;
        // FreeType reads from this memory for as long as the face is open and takes no copy. Index
        // 0 picks the first face of a collection.
        if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(data.data()),
                               static_cast<FT_Long>(data.size()), 0, &m_face) != 0) {
            m_face = nullptr;
        }
    }
    ~Face() {
        if (m_face) FT_Done_Face(m_face);
    }
    // A copy would close the same FT_Face twice.
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    FT_Face Get() const { return m_face; }

private:
    FT_Face m_face = nullptr;
};

// Decides the path in ReadProgramBytes: these subtypes get a glyph for each of 256 codes, other
// subtypes go to ReadCidGlyphs.
bool IsSimpleSubtype(const std::string& subtype) {
    return subtype == "Type1" || subtype == "MMType1" || subtype == "TrueType" ||
           subtype == "Type3";
}

// Whether the stream's kind suits the font's subtype, and FreeType's reading suits the kind.
bool KindMatches(FontProgramKind kind, const std::string& subtype, const ProgramFacts& facts) {
    // Two tests in turn: the first switch compares the stream's kind with the font's subtype, the
    // second compares the kind with what FreeType found in the bytes.
    bool type1ish = subtype == "Type1" || subtype == "MMType1";
    bool stream = false;
    switch (kind) {
        case kProgramType1:
            stream = type1ish;
            break;
        case kProgramTrueType:
            stream = subtype == "TrueType" || subtype == "CIDFontType2";
            break;
        case kProgramType1C:
            stream = type1ish;
            break;
        case kProgramCIDType0C:
            stream = subtype == "CIDFontType0";
            break;
        case kProgramOpenType:
            // An OpenType stream passes here for any named subtype but Type3; the second switch
            // then looks at its outlines.
            stream = subtype != "Type3" && !subtype.empty();
            break;
        default:
            stream = false;
    }
    // With a program that did not load there is no format to compare, so the answer rests on the
    // kind and the subtype alone.
    if (!stream || !facts.info.loads) return stream;
    std::string format = facts.info.format;
    switch (kind) {
        case kProgramType1:
            return format == "Type 1";
        case kProgramTrueType:
            // An OpenType file with CFF outlines is an sfnt too, so the outline flag is needed to
            // turn it away here.
            return facts.sfnt && facts.trueType;
        case kProgramType1C:
        case kProgramCIDType0C:
            // FreeType reports "CFF" for bare CFF data and for CFF inside OpenType; the sfnt flag
            // tells them apart.
            return format == "CFF" && !facts.sfnt;
        case kProgramOpenType:
            // CFF outlines serve every kind of font; TrueType outlines only TrueType fonts.
            return facts.sfnt && (facts.cff || subtype == "TrueType" || subtype == "CIDFontType2");
        default:
            return false;
    }
}

// A negative encoding accepts any encoding of the platform. The first match in the face's own
// order wins; null when there is none.
FT_CharMap FindCharmap(FT_Face face, int platform, int encoding) {
    for (FT_Int i = 0; i < face->num_charmaps; ++i) {
        FT_CharMap cm = face->charmaps[i];
        if (cm->platform_id == platform && (encoding < 0 || cm->encoding_id == encoding)) return cm;
    }
    return nullptr;
}

// The Unicode cmap of an sfnt: (3,10), (3,1), then any (0,x).
FT_CharMap UnicodeCharmap(FT_Face face) {
    // The UCS-4 subtable goes first because it can map code points above U+FFFF, which (3,1)
    // cannot.
    if (FT_CharMap cm = FindCharmap(face, TT_PLATFORM_MICROSOFT, TT_MS_ID_UCS_4)) return cm;
    if (FT_CharMap cm = FindCharmap(face, TT_PLATFORM_MICROSOFT, TT_MS_ID_UNICODE_CS)) return cm;
    return FindCharmap(face, TT_PLATFORM_APPLE_UNICODE, -1);
}

uint16_t CharIndex(FT_Face face, FT_CharMap cm, FT_ULong code) {
    // Selecting a charmap changes the face, so it is done again for each lookup and callers may
    // switch between subtables freely. A null charmap gives 0, which lets callers pass on a failed
    // search unchecked.
    if (!cm || FT_Set_Charmap(face, cm) != 0) return 0;
    FT_UInt gid = FT_Get_Char_Index(face, code);
    // The tables of ProgramFacts hold 16-bit glyph numbers; a larger one becomes 0, no glyph,
    // instead of wrapping to a wrong one.
    return gid < 65536 ? static_cast<uint16_t>(gid) : 0;
}

uint16_t NameIndex(FT_Face face, const std::string& name) {
    // Codes without a glyph name arrive here as empty strings and select nothing.
    if (name.empty() || !FT_HAS_GLYPH_NAMES(face)) return 0;
    FT_UInt gid = FT_Get_Name_Index(face, name.c_str());
    return gid < 65536 ? static_cast<uint16_t>(gid) : 0;
}

std::string GlyphName(FT_Face face, FT_UInt gid) {
    char buf[128] = {};
    if (FT_Get_Glyph_Name(face, gid, buf, sizeof buf) != 0) return {};
    // The length is bounded by the buffer; a name longer than 127 characters comes back cut.
    return std::string(buf, strnlen(buf, sizeof buf));
}

// The encoding a Type 1 or CFF program has built in: FreeType offers it as an Adobe charmap.
void ReadBuiltIn(FT_Face face, ProgramFacts& facts) {
    FT_CharMap cm = nullptr;
    // The outer loop runs over the encodings, so a custom encoding is preferred wherever it stands
    // in the face's list of charmaps.
    for (FT_Encoding enc : {FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_ADOBE_STANDARD,
                            FT_ENCODING_ADOBE_EXPERT, FT_ENCODING_ADOBE_LATIN_1}) {
        for (FT_Int i = 0; i < face->num_charmaps && !cm; ++i) {
            if (face->charmaps[i]->encoding == enc) cm = face->charmaps[i];
        }
        if (cm) break;
    }
    if (!cm || FT_Set_Charmap(face, cm) != 0) return;
    for (int code = 0; code < 256; ++code) {
        FT_UInt gid = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
        // Glyph 0 is .notdef; such codes keep an empty name.
        if (gid == 0) continue;
        std::string name = GlyphName(face, gid);
        if (name.empty() || name == ".notdef") continue;
        facts.builtIn[code] = std::move(name);
        // Set with the first real name, so a charmap that leads to nothing but .notdef counts as
        // no built-in encoding.
        facts.hasBuiltIn = true;
    }
}

// Mac OS Roman code of a glyph name; -1 when the encoding has none.
int MacRomanCode(const std::string& name) {
    // A linear search by name; where the table has a name twice, the lower code is returned. Null
    // slots are codes without a glyph.
    const char* const* table = EncodingTable(BaseEncoding::MacRoman);
    for (int code = 0; code < 256; ++code) {
        if (table[code] && name == table[code]) return code;
    }
    return -1;
}

// The glyph of each code of a simple font, as renderers choose it: TrueType programs through
// their cmap subtables (the font's encoding decides which and how), others by glyph name.
void ReadSimpleGlyphs(FT_Face face, const SimpleEncoding& enc, ProgramFacts& facts) {
    if (!facts.trueType) {
        // Only an sfnt, here OpenType with CFF outlines, gets the cmap as a second chance after
        // the glyph names.
        FT_CharMap unicode = facts.sfnt ? UnicodeCharmap(face) : nullptr;
        for (int code = 0; code < 256; ++code) {
            const std::string& name = enc.names[code];
            uint16_t gid = NameIndex(face, name);
            if (gid == 0 && unicode && !name.empty()) {
                uint32_t cps[4];
                // Only a name that means exactly one character can be looked up in a cmap. "f_i"
                // gives two code points and is left without a glyph unless the program itself has
                // that name.
                if (GlyphNameToCodePoints(name, cps, 4) == 1)
                    gid = CharIndex(face, unicode, cps[0]);
            }
            facts.codeGlyph[code] = gid;
        }
        return;
    }
    // Each of the three may be null. The choice below checks the subtable it needs before it
    // settles on a route.
    FT_CharMap unicode = UnicodeCharmap(face);
    FT_CharMap symbol = FindCharmap(face, TT_PLATFORM_MICROSOFT, TT_MS_ID_SYMBOL_CS);
    FT_CharMap mac = FindCharmap(face, TT_PLATFORM_MACINTOSH, TT_MAC_ID_ROMAN);
    enum { kNone, kByUnicode, kByMacName, kSymbolCodes, kMacCodes, kAnyCodes } route = kNone;
    // The Symbolic flag and the subtables present decide together. A nonsymbolic font goes by name
    // through Unicode, a symbolic one by code through (3,0), and MacRomanEncoding with a (1,0)
    // cmap comes before both.
    if (enc.hasEncoding) {
        if (enc.macRoman && mac) {
            route = kByMacName;
        } else if (!enc.symbolic && unicode) {
            route = kByUnicode;
        } else if (enc.symbolic && symbol) {
            route = kSymbolCodes;
        } else if (enc.symbolic && !enc.namesGlyphs && mac) {
            // An /Encoding that gives no glyph names (an unknown name, an empty dictionary)
            // leaves a symbolic font's codes to its (1,0) cmap, as renderers draw them.
            route = kMacCodes;
        } else if (mac) {
            // Reached by nonsymbolic fonts without a Unicode cmap, and by symbolic fonts whose
            // encoding names glyphs but which lack a (3,0) cmap.
            route = kByMacName;
        }
    }
    // Without an /Encoding, or when its subtable is missing, the code itself is looked up. A
    // nonsymbolic font whose one subtable is (3,0) ends here with kSymbolCodes.
    if (route == kNone) {
        if (mac) {
            route = kMacCodes;
        } else if (symbol) {
            route = kSymbolCodes;
        } else if (unicode) {
            route = kAnyCodes;
        }
    }
    for (int code = 0; code < 256; ++code) {
        const std::string& name = enc.names[code];
        uint16_t gid = 0;
        switch (route) {
            case kByUnicode: {
                uint32_t cps[4];
                if (GlyphNameToCodePoints(name, cps, 4) == 1)
                    gid = CharIndex(face, unicode, cps[0]);
                break;
            }
            case kByMacName: {
                int mc = MacRomanCode(name);
                if (mc >= 0) gid = CharIndex(face, mac, static_cast<FT_ULong>(mc));
                break;
            }
            case kSymbolCodes:
                // Symbol cmaps often keep their codes in the private use area. Code 0x41 is tried
                // as 0x0041, 0xF041, 0xF141 and 0xF241, and the first that has a glyph is taken.
                for (FT_ULong high : {0x0000ul, 0xF000ul, 0xF100ul, 0xF200ul}) {
                    if ((gid = CharIndex(face, symbol, high | static_cast<FT_ULong>(code)))) break;
                }
                break;
            case kMacCodes:
                gid = CharIndex(face, mac, static_cast<FT_ULong>(code));
                break;
            case kAnyCodes:
                gid = CharIndex(face, unicode, static_cast<FT_ULong>(code));
                // Fonts that put their symbols at U+F000 and up in a Unicode cmap are reached by
                // this second try.
                if (!gid) gid = CharIndex(face, unicode, 0xF000ul | static_cast<FT_ULong>(code));
                break;
            case kNone:
                break;
        }
        // A name the cmap route cannot map is looked up among the 'post' names.
        if (gid == 0) gid = NameIndex(face, name);
        facts.codeGlyph[code] = gid;
    }
}

void ReadCidGlyphs(FT_Face face, ProgramFacts& facts) {
    FT_Bool cidKeyed = 0;
    // When FreeType cannot answer or says no, cidKeyed stays false and GlyphOfCid takes the CID as
    // the glyph number.
    if (FT_Get_CID_Is_Internally_CID_Keyed(face, &cidKeyed) != 0 || !cidKeyed) return;
    facts.cidKeyed = true;
    // FreeType counts a CID-keyed font's glyphs up to its highest CID (it loads glyphs by CID);
    // the glyphs it really has are those its charset gives a CID.
    FT_Long n = std::min<FT_Long>(face->num_glyphs, limits::kMaxProgramGlyphsRead);
    // Reserved once for the whole loop; the clamp keeps a negative count from becoming a huge
    // size.
    facts.cidGlyph.reserve(static_cast<size_t>(std::max<FT_Long>(n, 0)));
    ASInt32 count = 0;
    for (FT_Long gid = 0; gid < n; ++gid) {
        FT_UInt cid = 0;
        if (FT_Get_CID_From_Glyph_Index(face, static_cast<FT_UInt>(gid), &cid) != 0) continue;
        // One past the last glyph that has a CID. If glyphs 0 to 99 answer and later ones fail,
        // the count becomes 100.
        count = static_cast<ASInt32>(gid + 1);
        // The glyph exists, so it is counted above, but no lookup can ask for such a CID.
        if (cid > limits::kMaxCid) continue;
        facts.cidGlyph.emplace_back(static_cast<uint16_t>(cid), static_cast<uint16_t>(gid));
    }
    // Replaces the count taken from the face in ReadProgramBytes; HasGlyph uses it as its upper
    // bound.
    facts.info.glyphCount = count;
    facts.cidGlyph.shrink_to_fit();
    // Stable: where a broken charset names a CID twice, its first glyph serves it.
    std::stable_sort(facts.cidGlyph.begin(), facts.cidGlyph.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

// The cmap read backwards (glyph -> the lowest code point mapped to it), then the 'post' names
// of TrueType glyphs the cmap leaves out.
void ReadGlyphUnicode(FT_Face face, ProgramFacts& facts) {
    if (!facts.sfnt) return;
    if (FT_CharMap cm = UnicodeCharmap(face); cm && FT_Set_Charmap(face, cm) == 0) {
        FT_UInt gid = 0;
        size_t entries = 0;
        // Limits the cmap entries visited, including those skipped below, so a huge cmap cannot
        // hold up the reading.
        const size_t maxEntries = limits::Current().maxProgramCmapEntries;
        for (FT_ULong c = FT_Get_First_Char(face, &gid); gid != 0 && entries < maxEntries;
             c = FT_Get_Next_Char(face, c, &gid), ++entries) {
            // Leaves out glyphs that do not fit 16 bits, surrogates and values beyond Unicode.
            if (gid >= 65536 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) continue;
            facts.glyphUnicode.emplace_back(static_cast<uint16_t>(gid), static_cast<uint32_t>(c));
        }
        // Codes come in rising order: after a stable sort by glyph the first of each glyph
        // is its lowest code point.
        std::stable_sort(facts.glyphUnicode.begin(), facts.glyphUnicode.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Keeps the first entry of each glyph. If U+0020 and U+00A0 both map to glyph 3, U+0020
        // stays.
        facts.glyphUnicode.erase(
            std::unique(facts.glyphUnicode.begin(), facts.glyphUnicode.end(),
                        [](const auto& a, const auto& b) { return a.first == b.first; }),
            facts.glyphUnicode.end());
        facts.glyphUnicode.shrink_to_fit();
    }
    if (!facts.trueType || !FT_HAS_GLYPH_NAMES(face)) return;
    FT_Long n = std::min<FT_Long>(face->num_glyphs, limits::kMaxProgramGlyphsRead);
    // Starts at 1 because glyph 0 is .notdef. Rising glyph numbers leave glyphNames sorted, as
    // NameOfGlyph needs.
    for (FT_Long gid = 1; gid < n; ++gid) {
        // This lookup needs glyphUnicode already sorted, so the cmap part has to come first.
        if (facts.UnicodeOfGlyph(static_cast<uint16_t>(gid))) continue;
        std::string name = GlyphName(face, static_cast<FT_UInt>(gid));
        uint32_t cps[4];
        if (name.empty() || GlyphNameToCodePoints(name, cps, 4) == 0) continue;
        facts.glyphNames.emplace_back(static_cast<uint16_t>(gid), std::move(name));
    }
}

bool LooksLikeDingbats(FT_Face face) {
    // Either name may be null in a face, hence the test before the string calls.
    auto has = [](const char* s) {
        return s && (std::strstr(s, "Dingbats") || std::strcmp(s, "D050000L") == 0);
    };
    return has(face->family_name) || has(FT_Get_Postscript_Name(face));
}

}  // namespace

uint16_t ProgramFacts::GlyphOfCid(uint32_t cid) const {
    // Checked before the cast to 16 bits, which would otherwise turn a large CID into a small
    // valid one.
    if (cid > limits::kMaxCid) return 0;
    if (!cidKeyed) return static_cast<uint16_t>(cid);
    // lower_bound stops at the first entry of a CID, which after the stable sort is the lowest
    // glyph carrying it.
    auto it = std::lower_bound(cidGlyph.begin(), cidGlyph.end(), cid,
                               [](const auto& e, uint32_t c) { return e.first < c; });
    return it != cidGlyph.end() && it->first == cid ? it->second : 0;
}

uint32_t ProgramFacts::UnicodeOfGlyph(uint16_t glyph) const {
    auto it = std::lower_bound(glyphUnicode.begin(), glyphUnicode.end(), glyph,
                               [](const auto& e, uint16_t g) { return e.first < g; });
    return it != glyphUnicode.end() && it->first == glyph ? it->second : 0;
}

// The pointer leads into glyphNames and is good as long as these facts live and the table is
// unchanged.
const std::string* ProgramFacts::NameOfGlyph(uint16_t glyph) const {
    auto it = std::lower_bound(glyphNames.begin(), glyphNames.end(), glyph,
                               [](const auto& e, uint16_t g) { return e.first < g; });
    return it != glyphNames.end() && it->first == glyph ? &it->second : nullptr;
}

// Tries the three keys in a fixed order and sets the kind on every path, so a caller may read it
// even when the handle is null.
QPDFObjectHandle ProgramStream(QPDFObjectHandle descriptor, FontProgramKind* kind) {
    *kind = kProgramNone;
    if (!descriptor.isDictionary()) return QPDFObjectHandle();
    if (QPDFObjectHandle s = descriptor.getKey("/FontFile"); s.isStream()) {
        *kind = kProgramType1;
        return s;
    }
    if (QPDFObjectHandle s = descriptor.getKey("/FontFile2"); s.isStream()) {
        *kind = kProgramTrueType;
        return s;
    }
    if (QPDFObjectHandle s = descriptor.getKey("/FontFile3"); s.isStream()) {
        // A missing or other subtype gives kProgramUnknown. The stream is still returned and read,
        // but KindMatches refuses that kind.
        std::string sub = NameOf(s.getDict().getKey("/Subtype"));
        *kind = sub == "Type1C"          ? kProgramType1C
                : sub == "CIDFontType0C" ? kProgramCIDType0C
                : sub == "OpenType"      ? kProgramOpenType
                                         : kProgramUnknown;
        return s;
    }
    return QPDFObjectHandle();
}

// Takes the bytes by value because the face reads from them until it closes at the end of this
// call.
std::unique_ptr<ProgramFacts> ReadProgramBytes(std::string data, FontProgramKind kind,
                                               const std::string& subtype,
                                               const SimpleEncodingProc& encoding) {
    auto facts = std::make_unique<ProgramFacts>();
    facts->info.kind = kind;
    facts->info.decodedBytes = static_cast<long long>(data.size());
    Library& library = TheLibrary();
    // Declared before the face, so the face is closed while the lock is still held.
    std::lock_guard<std::mutex> lock(library.mutex);
    Face face(library.lib, data);
    FT_Face f = face.Get();
    // A face without glyphs is treated like one that did not open: the flags stay false and the
    // tables empty.
    if (f && f->num_glyphs > 0) {
        facts->info.loads = true;
        facts->info.glyphCount = static_cast<ASInt32>(std::min<FT_Long>(f->num_glyphs, INT32_MAX));
        const char* format = FT_Get_Font_Format(f);
        std::snprintf(facts->info.format, sizeof facts->info.format, "%s", format ? format : "");
        facts->sfnt = FT_IS_SFNT(f);
        facts->cff = std::strcmp(facts->info.format, "CFF") == 0;
        facts->trueType = facts->sfnt && std::strcmp(facts->info.format, "TrueType") == 0;
        facts->dingbats = LooksLikeDingbats(f);
        // Has to run before the callback below, which may take the names of codes from builtIn.
        if (!facts->sfnt || facts->cff) ReadBuiltIn(f, *facts);
        if (IsSimpleSubtype(subtype)) {
            SimpleEncoding enc;
            // Runs with the library mutex held. The mutex is not recursive, so the callback must
            // not read another font program.
            if (encoding) encoding(*facts, &enc);
            ReadSimpleGlyphs(f, enc, *facts);
        } else {
            ReadCidGlyphs(f, *facts);
        }
        ReadGlyphUnicode(f, *facts);
    }
    // Outside the block above so that a program that did not load gets its verdict too; it must
    // follow the flags it reads.
    facts->info.kindMatches = KindMatches(kind, subtype, *facts);
    return facts;
}

std::unique_ptr<ProgramFacts> ReadProgram(QPDFObjectHandle descriptor, const std::string& subtype,
                                          const SimpleEncodingProc& encoding) {
    FontProgramKind kind = kProgramNone;
    QPDFObjectHandle stream = ProgramStream(descriptor, &kind);
    // The one case that returns null; bytes that do not load still give facts.
    if (!stream.isStream()) return nullptr;
    return ReadProgramBytes(ReadStreamBounded(stream, limits::Current().maxDecodedStreamBytes),
                            kind, subtype, encoding);
}

}  // namespace host::font
