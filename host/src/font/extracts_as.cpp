// The "ExtractsAs" table: the text a text extractor gets for a code of a font, and the state of
// the font's embedded program. Each font object is read once per document (its encoding, CMap,
// collection, CIDToGIDMap and program) into an ExtractFont, which is kept while it is among the
// fonts asked about last; the ToUnicode CMap is read on the first question that wants it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "font/cmap.h"
#include "font/collections.h"
#include "font/font_program.h"
#include "font/glyph_tables.h"
#include "font/loaded_font.h"
#include "host_limits.h"

namespace host {

namespace font {

namespace {

struct ExtractArea;

struct ExtractFont {
    QPDFObjectHandle dict;
    ExtractArea* area = nullptr;  // the document's, for its budget; null outside a document
    bool composite = false;
    bool type3 = false;
    // Simple fonts: the glyph name of each code and where it came from.
    GlyphNames names;
    std::array<ExtractSource, 256> nameSource{};
    bool dingbats = false;
    // Composite fonts: code -> CID, CID -> Unicode of the collection, CID -> glyph.
    std::shared_ptr<const CMap> cmap;
    Collection collection = Collection::None;
    bool cidToGidMap = false;        // CIDFontType2: CIDs select glyphs through CIDToGIDMap
    bool cidToGidIdentity = true;    // ... /Identity or absent
    std::vector<uint16_t> cidToGid;  // ... from its stream, by CID
    // The ToUnicode CMap, read on first use; null when the font has none that maps a code.
    bool toUnicodeRead = false;
    std::shared_ptr<const ToUnicodeMap> toUnicode;
    // The embedded program; null when there is none.
    std::unique_ptr<ProgramFacts> program;
    bool programOverBudget = false;  // not read: the document's budget was spent
    uint64_t lastUse = 0;            // the area's clock when it was last asked about
};

// What the table keeps per document (PDDocImpl::Area("extracts-as")).
struct ExtractArea : detail::DocAreaState {
    std::map<QPDFObjGen, std::unique_ptr<ExtractFont>> fonts;
    std::vector<std::unique_ptr<ExtractFont>> direct;
    size_t programBytes = 0;
    size_t glyphEntries = 0;
    uint64_t clock = 0;
};

// Direct font dictionaries are rare; only so many are remembered (beyond, each question
// reads the font anew).
constexpr size_t kMaxDirectFonts = 1024;

// Fonts of objects kept per document. Callers ask about one font at a time (every used code
// of a font, then the next font), so a font forgotten is hardly ever asked about again; kept
// until the document closed, a report of ten thousand fonts held some 10 KB of glyph names
// for each of them to the end.
constexpr size_t kKeptFonts = 64;

void ForgetLeastRecent(ExtractArea& area) {
    auto oldest = std::min_element(
        area.fonts.begin(), area.fonts.end(),
        [](const auto& a, const auto& b) { return a.second->lastUse < b.second->lastUse; });
    if (oldest != area.fonts.end()) area.fonts.erase(oldest);
}

std::string WithoutSubsetTag(const std::string& name) {
    if (name.size() > 7 && name[6] == '+' &&
        std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; })) {
        return name.substr(7);
    }
    return name;
}

bool EndsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The glyph names of a simple font's codes, as extractors build them: the named base encoding,
// else the encoding the font has built in (its program's, a standard font's own, else
// StandardEncoding, or WinAnsiEncoding for TrueType), then /Differences.
void ReadSimpleNames(ExtractFont& f, const ProgramFacts* program, SimpleEncoding* enc) {
    QPDFObjectHandle dict = f.dict;
    std::string subtype = NameOf(dict.getKey("/Subtype"));
    const EncodingEntry entry = ReadEncodingEntry(dict);
    const BaseEncoding base = entry.base;
    for (auto& n : f.names) n.clear();
    f.nameSource.fill(kExtractNone);
    auto fill = [&f](const char* const* table, ExtractSource source) {
        if (!table) return;
        for (int i = 0; i < 256; ++i) {
            if (table[i] && f.names[i].empty()) {
                f.names[i] = table[i];
                f.nameSource[i] = source;
            }
        }
    };
    if (base != BaseEncoding::None) {
        fill(EncodingTable(base), kExtractGlyphName);
    } else if (!f.type3) {
        const Std14Metrics* std14 = FindStd14(NameOf(dict.getKey("/BaseFont")));
        if (program && program->info.loads && program->hasBuiltIn) {
            for (int i = 0; i < 256; ++i) {
                if (program->builtIn[i].empty()) continue;
                f.names[i] = program->builtIn[i];
                f.nameSource[i] = kExtractBuiltIn;
            }
            // CFF programs often encode only what they use; extractors fill the rest from
            // StandardEncoding.
            if (program->cff) fill(EncodingTable(BaseEncoding::Standard), kExtractBuiltIn);
        } else if (std14 && !program) {
            BaseEncoding builtIn = BuiltInEncoding(*std14);
            fill(EncodingTable(builtIn), kExtractBuiltIn);
            // The ornaments a85..a96 that the Dingbats font program puts at 0x80..0x8D are no
            // part of the ZapfDingbats encoding extractors apply to the standard font.
            if (builtIn == BaseEncoding::ZapfDingbats) {
                for (int i = 0x7F; i <= 0xA0; ++i) {
                    f.names[i].clear();
                    f.nameSource[i] = kExtractNone;
                }
            }
        } else {
            fill(EncodingTable(subtype == "TrueType" ? BaseEncoding::WinAnsi
                                                     : BaseEncoding::Standard),
                 kExtractBuiltIn);
        }
    }
    bool differences = false;
    for (auto& [code, name] : DifferencesOf(entry.differences)) {
        f.names[code] = std::move(name);
        f.nameSource[code] = kExtractGlyphName;
        differences = true;
    }
    std::string baseFont = WithoutSubsetTag(NameOf(dict.getKey("/BaseFont")));
    f.dingbats = EndsWith(baseFont, "Dingbats") || (program && program->dingbats);
    if (enc) {
        enc->names = f.names;
        enc->hasEncoding = entry.present;
        enc->namesGlyphs = base != BaseEncoding::None || differences;
        enc->macRoman = base == BaseEncoding::MacRoman;
        QPDFObjectHandle descriptor = dict.getKey("/FontDescriptor");
        QPDFObjectHandle flags =
            descriptor.isDictionary() ? descriptor.getKey("/Flags") : QPDFObjectHandle();
        enc->symbolic = flags.isInteger() && (flags.getIntValue() & 4) != 0;
    }
}

// CIDToGIDMap of a CIDFontType2: two bytes per CID; CIDs past a short map have no glyph.
void ReadCidToGid(ExtractFont& f, QPDFObjectHandle cid) {
    f.cidToGidMap = NameOf(cid.getKey("/Subtype")) == "CIDFontType2";
    QPDFObjectHandle map = cid.getKey("/CIDToGIDMap");
    if (!f.cidToGidMap || !map.isStream()) return;
    f.cidToGidIdentity = false;
    std::string data = ReadStreamBounded(map, 2 * (size_t{limits::kMaxCid} + 1));
    f.cidToGid.resize(data.size() / 2);
    for (size_t i = 0; i < f.cidToGid.size(); ++i) {
        f.cidToGid[i] = static_cast<uint16_t>((static_cast<unsigned char>(data[2 * i]) << 8) |
                                              static_cast<unsigned char>(data[2 * i + 1]));
    }
}

bool ProgramBudgetLeft(const ExtractArea* area) {
    return !area || (area->programBytes < limits::Current().maxProgramBytesPerDocument &&
                     area->glyphEntries < limits::Current().maxProgramGlyphEntriesPerDocument);
}

void SpendBudget(ExtractArea* area, const ProgramFacts& facts) {
    if (!area) return;
    area->programBytes += static_cast<size_t>(facts.info.decodedBytes);
    area->glyphEntries +=
        facts.cidGlyph.size() + facts.glyphUnicode.size() + facts.glyphNames.size();
}

std::unique_ptr<ExtractFont> ReadFont(QPDFObjectHandle dict, ExtractArea* area) {
    auto f = std::make_unique<ExtractFont>();
    f->dict = dict;
    f->area = area;
    std::string subtype = NameOf(dict.getKey("/Subtype"));
    f->type3 = subtype == "Type3";
    QPDFObjectHandle cid;
    if (subtype == "Type0") {
        f->composite = true;
        f->cmap = CMapOf(dict);
        cid = DescendantOf(dict);
    } else if (subtype == "CIDFontType0" || subtype == "CIDFontType2") {
        // A CIDFont asked about on its own reads its codes as CIDs.
        f->composite = true;
        f->cmap = CMap::Identity(false);
        cid = dict;
    }
    if (f->composite) {
        if (!cid.isDictionary()) return f;
        QPDFObjectHandle info = cid.getKey("/CIDSystemInfo");
        if (info.isDictionary()) {
            QPDFObjectHandle reg = info.getKey("/Registry"), ord = info.getKey("/Ordering");
            if (reg.isString() && ord.isString()) {
                f->collection = CollectionOf(reg.getStringValue(), ord.getStringValue());
            }
        }
        ReadCidToGid(*f, cid);
        std::string cidSubtype = NameOf(cid.getKey("/Subtype"));
        QPDFObjectHandle descriptor = cid.getKey("/FontDescriptor");
        FontProgramKind kind = kProgramNone;
        if (ProgramStream(descriptor, &kind).isStream()) {
            if (ProgramBudgetLeft(area)) {
                f->program = ReadProgram(descriptor, cidSubtype, nullptr);
                if (f->program) SpendBudget(area, *f->program);
            } else {
                f->programOverBudget = true;
            }
        }
        return f;
    }
    QPDFObjectHandle descriptor = dict.getKey("/FontDescriptor");
    FontProgramKind kind = kProgramNone;
    if (!f->type3 && ProgramStream(descriptor, &kind).isStream()) {
        if (ProgramBudgetLeft(area)) {
            ExtractFont* raw = f.get();
            f->program = ReadProgram(descriptor, subtype,
                                     [raw](const ProgramFacts& facts, SimpleEncoding* enc) {
                                         ReadSimpleNames(*raw, &facts, enc);
                                     });
            if (f->program) SpendBudget(area, *f->program);
        } else {
            f->programOverBudget = true;
        }
    }
    // Read again with what the program turned out to be (also when it does not load).
    ReadSimpleNames(*f, f->program.get(), nullptr);
    return f;
}

// The document's record of a font dictionary, read on first use. `scratch` holds a record that
// is not kept (fonts outside a document, direct dictionaries beyond the bound).
ExtractFont& FontOf(const CosObj& font, std::unique_ptr<ExtractFont>& scratch) {
    QPDFObjectHandle dict = Unwrap(font);
    if (!dict.isDictionary()) throw Error(errBadObjectType, "font dictionary expected");
    detail::CosDocImpl* cos = CosDocOf(font);
    ExtractArea* area = cos && cos->pdDoc ? &cos->pdDoc->Area<ExtractArea>("extracts-as") : nullptr;
    if (area && dict.isIndirect()) {
        auto it = area->fonts.find(dict.getObjGen());
        if (it == area->fonts.end()) {
            std::unique_ptr<ExtractFont> read = ReadFont(dict, area);
            if (area->fonts.size() >= kKeptFonts) ForgetLeastRecent(*area);
            it = area->fonts.emplace(dict.getObjGen(), std::move(read)).first;
        }
        it->second->lastUse = ++area->clock;
        return *it->second;
    }
    if (area) {
        for (const auto& f : area->direct) {
            if (f->dict.isSameObjectAs(dict)) return *f;
        }
        if (area->direct.size() < kMaxDirectFonts) {
            area->direct.push_back(ReadFont(dict, area));
            return *area->direct.back();
        }
    }
    scratch = ReadFont(dict, area);
    return *scratch;
}

const ToUnicodeMap* ToUnicodeOf(ExtractFont& f) {
    if (!f.toUnicodeRead) {
        f.toUnicodeRead = true;
        QPDFObjectHandle stream = f.dict.getKey("/ToUnicode");
        if (stream.isStream()) {
            // Maps are kept with the font; a document of many huge ones stops at the budget
            // its programs share.
            if (f.area &&
                f.area->glyphEntries >= limits::Current().maxProgramGlyphEntriesPerDocument) {
                f.toUnicodeRead = false;
                throw Error(errLimitExceeded,
                            "ToUnicode not read: the document's fonts exceed the host's limit");
            }
            auto map = ParseToUnicode(ReadStreamBounded(stream, limits::Current().maxCMapBytes));
            if (f.area) f.area->glyphEntries += map->SegmentCount();
            if (!map->Empty()) f.toUnicode = std::move(map);
        }
    }
    return f.toUnicode.get();
}

void Set(ExtractedText* out, ExtractSource source, const uint32_t* cps, int n,
         const std::string* name) {
    out->source = source;
    out->count = std::min<int>(n, static_cast<int>(std::size(out->text)));
    for (int i = 0; i < out->count; ++i) out->text[i] = cps[i];
    if (name) std::snprintf(out->glyphName, sizeof out->glyphName, "%s", name->c_str());
}

// Code points of a glyph name, the Zapf Dingbats names included for a Dingbats font.
int NameToCodePoints(const ExtractFont& f, const std::string& name, uint32_t* cps, int max) {
    if (name.empty()) return 0;
    int n = GlyphNameToCodePoints(name, cps, max);
    if (n == 0 && f.dingbats) {
        if (uint32_t cp = ZapfDingbatsNameToCodePoint(name)) {
            cps[0] = cp;
            n = 1;
        }
    }
    return n;
}

// The program's cmap backwards, then its 'post' name, for a glyph.
bool FromProgram(const ExtractFont& f, uint16_t gid, ExtractedText* out) {
    const ProgramFacts* p = f.program.get();
    if (!p || !p->info.loads || !p->sfnt || gid == 0) return false;
    if (uint32_t u = p->UnicodeOfGlyph(gid)) {
        Set(out, kExtractFontCmap, &u, 1, nullptr);
        return true;
    }
    if (const std::string* name = p->NameOfGlyph(gid)) {
        uint32_t cps[8];
        int n = GlyphNameToCodePoints(*name, cps, 8);
        if (n > 0) {
            Set(out, kExtractFontCmap, cps, n, name);
            return true;
        }
    }
    return false;
}

bool CidOf(const ExtractFont& f, ASUns32 code, ASInt32 codeLen, uint32_t* cid) {
    if (!f.cmap) return false;
    return f.cmap->CodeToCid(code, codeLen >= 1 && codeLen <= 4 ? codeLen : 0, cid);
}

// The glyph a CID selects: through CIDToGIDMap for CIDFontType2, through the charset of a
// CID-keyed CFF program, else the CID itself.
uint16_t GlyphOfCid(const ExtractFont& f, uint32_t cid) {
    if (cid > limits::kMaxCid) return 0;
    if (f.cidToGidMap) {
        if (f.cidToGidIdentity) return static_cast<uint16_t>(cid);
        return cid < f.cidToGid.size() ? f.cidToGid[cid] : 0;
    }
    return f.program ? f.program->GlyphOfCid(cid) : static_cast<uint16_t>(cid);
}

void Extract(ExtractFont& f, ASUns32 code, ASInt32 codeLen, bool useToUnicode, ExtractedText* out) {
    uint32_t cps[8];
    if (useToUnicode) {
        if (const ToUnicodeMap* map = ToUnicodeOf(f)) {
            int n = map->Lookup(code, cps, 8);
            if (n > 0) {
                Set(out, kExtractToUnicode, cps, n, nullptr);
                return;
            }
        }
    }
    if (f.composite) {
        uint32_t cid = 0;
        if (!CidOf(f, code, codeLen, &cid)) return;
        if (uint32_t u = CollectionUnicode(f.collection, cid)) {
            Set(out, kExtractCollection, &u, 1, nullptr);
            return;
        }
        if (FromProgram(f, GlyphOfCid(f, cid), out)) return;
        // What extractors fall back on for these collections; a CID that is no character
        // (a control, a surrogate) gives nothing.
        if (f.collection == Collection::Identity && cid >= 0x20 && (cid < 0xD800 || cid > 0xDFFF) &&
            cid != 0xFFFE && cid != 0xFFFF) {
            Set(out, kExtractIdentity, &cid, 1, nullptr);
        }
        return;
    }
    if (code > 255) return;
    const std::string& name = f.names[code];
    if (int n = NameToCodePoints(f, name, cps, 8); n > 0) {
        Set(out, f.nameSource[code], cps, n, &name);
        return;
    }
    if (f.program && f.program->info.loads) FromProgram(f, f.program->codeGlyph[code], out);
}

class ExtractsAsTableImplClass final : public ExtractsAsTable {
public:
    void ExtractCode(const CosObj& font, ASUns32 code, ASInt32 codeLen, bool useToUnicode,
                     ExtractedText* out) override {
        if (!out) throw Error(errBadParameter, "no record for the extracted text");
        *out = ExtractedText{};
        Translate(errBadObject, [&] {
            std::unique_ptr<ExtractFont> scratch;
            Extract(FontOf(font, scratch), code, codeLen, useToUnicode, out);
        });
    }

    void GetFontProgramInfo(const CosObj& font, FontProgramInfo* out) override {
        if (!out) throw Error(errBadParameter, "no record for the program's state");
        *out = FontProgramInfo{};
        Translate(errBadObject, [&] {
            std::unique_ptr<ExtractFont> scratch;
            ExtractFont& f = FontOf(font, scratch);
            if (f.programOverBudget) {
                throw Error(errLimitExceeded,
                            "font program not read: the document's font programs exceed the "
                            "host's limit");
            }
            if (f.program) *out = f.program->info;
        });
    }

    ASInt32 HasGlyph(const CosObj& font, ASUns32 code, ASInt32 codeLen) override {
        return Translate(errBadObject, [&]() -> ASInt32 {
            std::unique_ptr<ExtractFont> scratch;
            ExtractFont& f = FontOf(font, scratch);
            const ProgramFacts* p = f.program.get();
            if (!p || !p->info.loads) return -1;
            if (!f.composite) return code < 256 && p->HasGlyph(p->codeGlyph[code]) ? 1 : 0;
            uint32_t cid = 0;
            if (!CidOf(f, code, codeLen, &cid)) return 0;
            return p->HasGlyph(GlyphOfCid(f, cid)) ? 1 : 0;
        });
    }
};

}  // namespace

}  // namespace font

ExtractsAsTable& ExtractsAsTableImpl() {
    static font::ExtractsAsTableImplClass table;
    return table;
}

}  // namespace host
