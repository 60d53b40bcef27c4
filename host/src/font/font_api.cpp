// The font operations of the PDModel and page-content tables, system fonts and the
// "PDSysFont" table.
#include "font/font_api.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "font/cmap.h"
#include "font/loaded_font.h"
#include "host_limits.h"
#include "pde/pde_api.h"

namespace host {

namespace detail {

// A system font of the catalogue: a standard-14 font, or a CJK font named after the
// candidates of the far-east title font, made as a non-embedded CID font of its collection.
struct PDSysFontImpl {
    const char* name;
    const font::Std14Metrics* std14;  // null for the CJK fonts
    const char* ordering;             // CJK: "Japan1", "Korea1", "CNS1", "GB1"
    const char* cmap;                 // CJK: the UCS-2 CMap of the collection
    int supplement;
};

}  // namespace detail

namespace font {

namespace {

// A PDEFont: a loaded font plus where its dictionary lives.
struct PDEFontObject final : detail::PDEObjectImpl {
    PDEFontObject() : PDEObjectImpl(kPDEFont) {}
    // Shared with whoever calls PDEFontLoaded, so the loaded font can outlive this object.
    std::shared_ptr<LoadedFont> loaded;
    QPDFObjectHandle dict;
    detail::CosDocImpl* doc = nullptr;  // null for system fonts
    // Set by PDEFontFromSysFont alone. When set, PDEFontDictFor ignores dict and builds or reuses
    // a dictionary for the target document, because a system font's own dictionary belongs to
    // none.
    const detail::PDSysFontImpl* sys = nullptr;
};

// Source row for the CJK entries of SysFonts. Ordering, CMap and supplement have to fit together,
// since MakeSysFontDict writes them into the font dictionary without checking one against another.
struct CjkFont {
    const char* name;
    const char* ordering;
    const char* cmap;
    int supplement;
};

// Names are compared exactly by FindSysFont, blanks included, so they are kept here as callers ask
// for them. The blanks are removed only when the dictionary is made.
constexpr CjkFont kCjkFonts[] = {
    {"KozGoPro-Medium", "Japan1", "UniJIS-UCS2-H", 2},
    {"KozMinProVI-Regular", "Japan1", "UniJIS-UCS2-H", 2},
    {"Hiragino Mincho Pro W3", "Japan1", "UniJIS-UCS2-H", 2},
    {"AdobeMyungjoStd-Medium", "Korea1", "UniKS-UCS2-H", 1},
    {"AppleMyungjo Regular", "Korea1", "UniKS-UCS2-H", 1},
    {"AdobeMingStd-Light", "CNS1", "UniCNS-UCS2-H", 0},
    {"Apple LiSung Light", "CNS1", "UniCNS-UCS2-H", 0},
    {"AdobeSongStd-Light", "GB1", "UniGB-UCS2-H", 2},
    {"STSong Regular", "GB1", "UniGB-UCS2-H", 2},
};

// The vector is filled once, inside the initializer of the static, and stays unchanged afterwards.
// That matters because the addresses of its elements are handed out as PDSysFont handles and also
// serve as keys in madeDicts; adding entries later could move them and leave those pointers
// dangling.
const std::vector<detail::PDSysFontImpl>& SysFonts() {
    static const std::vector<detail::PDSysFontImpl> fonts = [] {
        std::vector<detail::PDSysFontImpl> v;
        for (const Std14Metrics* m = Std14Begin(); m != Std14End(); ++m) {
            v.push_back({m->name, m, nullptr, nullptr, 0});
        }
        for (const CjkFont& c : kCjkFonts) {
            v.push_back({c.name, nullptr, c.ordering, c.cmap, c.supplement});
        }
        return v;
    }();
    return fonts;
}

QPDFObjectHandle Name(const std::string& name) { return QPDFObjectHandle::newName("/" + name); }

// The font dictionary of a system font. With a document, its parts are indirect objects of it.
QPDFObjectHandle MakeSysFontDict(const detail::PDSysFontImpl& sys, QPDF* pdf) {
    // With a null pdf the parts stay direct and are nested in one another, which is what
    // PDEFontFromSysFont uses to load a font before any document is known.
    auto indirect = [pdf](QPDFObjectHandle oh) { return pdf ? pdf->makeIndirectObject(oh) : oh; };
    QPDFObjectHandle font = QPDFObjectHandle::newDictionary();
    font.replaceKey("/Type", Name("Font"));
    if (sys.std14) {
        std::string name = sys.std14->name;
        font.replaceKey("/Subtype", Name("Type1"));
        font.replaceKey("/BaseFont", Name(name));
        // Symbol and ZapfDingbats have their own built-in encodings. WinAnsiEncoding would map
        // their codes to Latin glyph names that these fonts do not hold.
        if (name != "Symbol" && name != "ZapfDingbats") {
            font.replaceKey("/Encoding", Name("WinAnsiEncoding"));
        }
        return indirect(font);
    }
    // PostScript names have no blanks.
    std::string base = sys.name;
    // "Hiragino Mincho Pro W3" becomes "HiraginoMinchoProW3". The result is used for the
    // descriptor, the CID font and, with the CMap name added, the Type0 font, so the three names
    // agree.
    base.erase(std::remove(base.begin(), base.end(), ' '), base.end());
    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    info.replaceKey("/Registry", QPDFObjectHandle::newString("Adobe"));
    info.replaceKey("/Ordering", QPDFObjectHandle::newString(sys.ordering));
    info.replaceKey("/Supplement", QPDFObjectHandle::newInteger(sys.supplement));
    QPDFObjectHandle descriptor = QPDFObjectHandle::newDictionary();
    descriptor.replaceKey("/Type", Name("FontDescriptor"));
    descriptor.replaceKey("/FontName", Name(base));
    descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(4));
    descriptor.replaceKey("/FontBBox", QPDFObjectHandle::parse("[-100 -150 1100 1000]"));
    descriptor.replaceKey("/ItalicAngle", QPDFObjectHandle::newInteger(0));
    descriptor.replaceKey("/Ascent", QPDFObjectHandle::newInteger(880));
    descriptor.replaceKey("/Descent", QPDFObjectHandle::newInteger(-120));
    descriptor.replaceKey("/CapHeight", QPDFObjectHandle::newInteger(700));
    descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(80));
    QPDFObjectHandle cid = QPDFObjectHandle::newDictionary();
    cid.replaceKey("/Type", Name("Font"));
    cid.replaceKey("/Subtype", Name("CIDFontType0"));
    cid.replaceKey("/BaseFont", Name(base));
    cid.replaceKey("/CIDSystemInfo", info);
    cid.replaceKey("/FontDescriptor", indirect(descriptor));
    // No /W array is written, so this default width of 1000, one em, applies to each CID of the
    // font.
    cid.replaceKey("/DW", QPDFObjectHandle::newInteger(1000));
    font.replaceKey("/Subtype", Name("Type0"));
    // The Type0 name is the CID font's name, a hyphen and the CMap, for example
    // "AdobeSongStd-Light-UniGB-UCS2-H".
    font.replaceKey("/BaseFont", Name(base + "-" + sys.cmap));
    font.replaceKey("/Encoding", Name(sys.cmap));
    QPDFObjectHandle descendants = QPDFObjectHandle::newArray();
    descendants.appendItem(indirect(cid));
    font.replaceKey("/DescendantFonts", descendants);
    return indirect(font);
}

detail::PDFontImpl* Checked(PDFont font) {
    if (!font) throw Error(errBadObject, "null font");
    return font;
}

// A PDEFont pointer may refer to another kind of page-content object, so the dynamic type is
// tested as well. Null and a wrong type give different error codes.
PDEFontObject* Checked(PDEFont font) {
    if (!font) throw Error(errBadObject, "null font");
    auto* obj = dynamic_cast<PDEFontObject*>(font);
    if (!obj) throw Error(errBadObjectType, "not a font");
    return obj;
}

// The handle of a font dictionary of a document (made on first use).
PDFont HandleFor(detail::PDDocImpl* doc, QPDFObjectHandle dict) {
    // Handles belong to the document's font area, not to the caller. Both containers hold them
    // through unique_ptr, so a PDFont keeps its address when more are added.
    FontArea& area = doc->Area<FontArea>("font");
    if (dict.isIndirect()) {
        // The object and generation number identify an indirect font, so two references to one
        // object yield the same PDFont and callers can compare handles by pointer. The lookup
        // creates an empty slot, filled just below.
        auto& slot = area.fonts[dict.getObjGen()];
        if (!slot) {
            slot = std::make_unique<detail::PDFontImpl>();
            slot->doc = doc;
            slot->dict = dict;
        }
        return slot.get();
    }
    // A direct dictionary has no object number to look up, so the list is searched for the same
    // underlying object. Two direct dictionaries with equal content remain two fonts.
    for (const auto& f : area.directFonts) {
        if (f->dict.isSameObjectAs(dict)) return f.get();
    }
    auto f = std::make_unique<detail::PDFontImpl>();
    f->doc = doc;
    f->dict = dict;
    area.directFonts.push_back(std::move(f));
    return area.directFonts.back().get();
}

// Checks lead bytes, truncation and continuation bytes. The empty string passes.
bool IsValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // The number of continuation bytes follows from the top bits of the lead byte: 0x41 gives
        // 0, 0xC3 gives 1, 0xE3 gives 2 and 0xF0 gives 3. A stray continuation byte such as 0x80
        // gives -1 and is refused.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // 0xC0 and 0xC1 could only start overlong forms of ASCII. The last test catches a sequence
        // cut off by the end: for the single byte 0xC3, i + extra is 1 and the size is 1, so it
        // fails. For a one-byte character the bound is raised by one, so the test cannot fail
        // there.
        if (extra < 0 || (extra == 1 && c < 0xC2) || i + extra >= s.size() + (extra ? 0 : 1)) {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        }
        i += extra + 1;
    }
    return true;
}

// Name bytes as text: UTF-8 when they are, else one character per byte (Latin-1).
void SetText(ASText out, const std::string& bytes) {
    std::string utf8;
    if (IsValidUtf8(bytes)) {
        utf8 = bytes;
    } else {
        for (unsigned char c : bytes) {
            if (c < 0x80) {
                utf8.push_back(static_cast<char>(c));
            } else {
                // A Latin-1 byte from 0x80 up has the same number as its code point and needs two
                // UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
                utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
                utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
    }
    AcroSupportTableImpl().ASTextSetUnicode(out, utf8.c_str(), kUTF8);
}

bool HasFontFile(QPDFObjectHandle fontDict) {
    QPDFObjectHandle descriptor = fontDict.getKey("/FontDescriptor");
    if (!descriptor.isDictionary()) return false;
    for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"}) {
        if (descriptor.getKey(key).isStream()) return true;
    }
    return false;
}

// Writes one code point as big-endian UTF-16 and returns the bytes used, or -1 when room is too
// small, in which case nothing is written. XlateToUCS adds up the results to find the next
// position.
int PutUtf16(uint32_t cp, unsigned char* out, int room) {
    if (cp < 0x10000) {
        if (room < 2) return -1;
        out[0] = static_cast<unsigned char>(cp >> 8);
        out[1] = static_cast<unsigned char>(cp);
        return 2;
    }
    if (room < 4) return -1;
    // Above the BMP the 20 bits left after subtracting 0x10000 are split into two halves of ten.
    // U+1F600 gives v = 0xF600, hi = 0xD83D and lo = 0xDE00, written as D8 3D DE 00.
    uint32_t v = cp - 0x10000;
    uint32_t hi = 0xD800 + (v >> 10), lo = 0xDC00 + (v & 0x3FF);
    out[0] = static_cast<unsigned char>(hi >> 8);
    out[1] = static_cast<unsigned char>(hi);
    out[2] = static_cast<unsigned char>(lo >> 8);
    out[3] = static_cast<unsigned char>(lo);
    return 4;
}

// Walks the resources of a document's pages for fonts, each object once.
class FontWalker {
public:
    FontWalker(detail::PDDocImpl* doc, PDFontEnumProc proc, void* clientData)
        : m_doc(doc), m_proc(proc), m_clientData(clientData) {}

    bool Stopped() const { return m_stopped; }

    // Reports the fonts of one resource dictionary, then follows its form XObjects into their own
    // resources one level deeper. The type is tested before Visit, so entries that are no
    // dictionaries do not use up the object budget.
    void Resources(QPDFObjectHandle resources, int depth) {
        if (m_stopped || !resources.isDictionary() || !Visit(resources, depth)) return;
        QPDFObjectHandle fonts = resources.getKey("/Font");
        // The /Font dictionary is visited separately from the resources around it, because several
        // resource dictionaries may refer to the same one. A second meeting skips it whole.
        if (fonts.isDictionary() && Visit(fonts, depth)) {
            for (auto [key, font] : fonts.getDictAsMap()) {
                if (m_stopped) return;
                if (!font.isDictionary()) continue;
                Font(font, depth);
            }
        }
        QPDFObjectHandle xobjects = resources.getKey("/XObject");
        if (xobjects.isDictionary() && Visit(xobjects, depth)) {
            for (const auto& [key, xobject] : xobjects.getDictAsMap()) {
                if (m_stopped) return;
                QPDFObjectHandle x = xobject;
                if (!x.isStream() || NameOf(x.getDict().getKey("/Subtype")) != "Form") continue;
                // This also ends cycles: a form whose resources list the form itself is already in
                // m_seen when it is met again, so the recursion goes no further.
                if (!Visit(x, depth)) continue;
                Resources(x.getDict().getKey("/Resources"), depth + 1);
            }
        }
    }

    // Fonts used only in annotation appearances, such as those of form fields, are not reachable
    // from the page's resources, so EnumDocFonts calls this after Resources for each page. Both
    // share the same seen set and budget.
    void Annotations(QPDFObjectHandle page, int depth) {
        QPDFObjectHandle annots = page.getKey("/Annots");
        if (!annots.isArray()) return;
        int n = annots.getArrayNItems();
        for (int i = 0; i < n && !m_stopped; ++i) {
            QPDFObjectHandle annot = annots.getArrayItem(i);
            if (!annot.isDictionary() || !Visit(annot, depth)) continue;
            QPDFObjectHandle ap = annot.getKey("/AP");
            if (!ap.isDictionary()) continue;
            for (const char* kind : {"/N", "/R", "/D"}) {
                QPDFObjectHandle entry = ap.getKey(kind);
                // An appearance entry is either one stream or a dictionary of streams by state, as
                // for a check box with /Yes and /Off. Each state is walked, not just the one
                // currently shown.
                if (entry.isStream()) {
                    Appearance(entry, depth);
                } else if (entry.isDictionary()) {
                    for (auto [state, stream] : entry.getDictAsMap()) {
                        if (m_stopped) return;
                        if (stream.isStream()) Appearance(stream, depth);
                    }
                }
            }
        }
    }

private:
    void Appearance(QPDFObjectHandle stream, int depth) {
        if (!Visit(stream, depth)) return;
        Resources(stream.getDict().getKey("/Resources"), depth + 1);
    }

    void Font(QPDFObjectHandle font, int depth) {
        if (!Visit(font, depth)) return;
        PDFont handle = HandleFor(m_doc, font);
        // Visit lets direct objects through each time, so a direct font can arrive here more than
        // once. The set of reported handles keeps the callback to one call per font.
        if (m_reported.insert(handle).second) {
            PDFontFlags flags;
            if (m_proc && !m_proc(handle, &flags, m_clientData)) {
                // A false result from the callback ends the whole enumeration: the loops here test
                // this flag, and EnumDocFonts reads it through Stopped before each page.
                m_stopped = true;
                return;
            }
        }
        // The glyph procedures of a Type3 font draw with resources of their own, which may name
        // further fonts. The font itself has been reported before its resources are entered.
        if (NameOf(font.getKey("/Subtype")) == "Type3") {
            Resources(font.getKey("/Resources"), depth + 1);
        }
    }

    // True the first time an object is met within the bounds of the walk.
    bool Visit(QPDFObjectHandle obj, int depth) {
        // The depth test comes before the object is recorded, so one refused for being too deep is
        // not marked as seen and can still be walked when a shorter path leads to it.
        if (depth > limits::Current().maxFontResourceNesting) return false;
        // Repeated meetings count too, and the count runs on across pages. With a limit of N, the
        // first N calls pass this test and the next one records a warning and stops the walk.
        if (++m_visits > limits::Current().maxFontEnumObjects) {
            if (!m_stopped) RecordWarning("font enumeration stopped: too many objects");
            m_stopped = true;
            return false;
        }
        // Direct objects have no number to remember. Depth and the object budget are what bound
        // the walk through them.
        if (!obj.isIndirect()) return true;
        return m_seen.insert(obj.getObjGen()).second;
    }

    detail::PDDocImpl* m_doc;
    PDFontEnumProc m_proc;
    void* m_clientData;
    std::set<QPDFObjGen> m_seen;
    std::set<PDFont> m_reported;
    size_t m_visits = 0;
    bool m_stopped = false;
};

// Resources may be inherited from the page tree, so the nearest /Resources dictionary on the way
// up through /Parent wins. The step limit ends the climb if the parents form a loop. If none is
// found the handle is uninitialized, which FontWalker::Resources ignores as no dictionary.
QPDFObjectHandle InheritedResources(QPDFObjectHandle page) {
    QPDFObjectHandle node = page;
    for (int i = 0; i < limits::Current().maxInheritDepth && node.isDictionary(); ++i) {
        QPDFObjectHandle res = node.getKey("/Resources");
        if (res.isDictionary()) return res;
        node = node.getKey("/Parent");
    }
    return QPDFObjectHandle();
}

}  // namespace

// Any dictionary of a document has a handle, a font or not: the font model asks for the handle
// before it asks whether a page-content font can be made, and the queries of a handle of a
// dictionary that is no font answer "none" (no name, no subtype, no encoding). Only what is not
// a dictionary at all is refused.
PDFont FromCosObj(const CosObj& fontDict) {
    QPDFObjectHandle dict = Unwrap(fontDict);
    if (!fontDict.Impl() || dict.isNull()) throw Error(errBadObject, "null font dictionary");
    return Translate(errBadObject, [&]() -> PDFont {
        if (!dict.isDictionary()) throw Error(errBadObjectType, "font is not a dictionary");
        detail::CosDocImpl* cos = CosDocOf(fontDict);
        if (!cos || !cos->pdDoc) throw Error(errBadParameter, "font is not in a document");
        return HandleFor(cos->pdDoc, dict);
    });
}

CosObj GetCosObj(PDFont font) {
    Checked(font);
    return WrapCos(font->dict, &font->doc->cos);
}

// With flag set, the font's key in the AcroForm default resources is preferred. If the font is not
// listed there, or flag is false, the name comes from /BaseFont, and for a Type3 font without one
// from /Name. A font with none of these gets empty text rather than an error.
void GetName(PDFont font, bool flag, ASText out) {
    Checked(font);
    if (!out) throw Error(errBadParameter, "no text to write the font name into");
    std::string name = Translate(errBadObject, [&]() -> std::string {
        QPDFObjectHandle dict = font->dict;
        if (flag) {
            QPDFObjectHandle fonts =
                font->doc->cos.qpdf->getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font");
            if (fonts.isDictionary()) {
                for (auto [key, value] : fonts.getDictAsMap()) {
                    // Keys carry their leading slash, which is cut off: "/Helv" is returned as
                    // "Helv".
                    if (SameObject(value, dict)) return key.substr(1);
                }
            }
        }
        QPDFObjectHandle base = dict.getKey("/BaseFont");
        if (base.isName()) return NameOf(base);
        if (NameOf(dict.getKey("/Subtype")) == "Type3") return NameOf(dict.getKey("/Name"));
        return std::string();
    });
    SetText(out, name);
}

// A dictionary without a subtype gives ASAtomNull, not an error, since FromCosObj also makes
// handles for dictionaries that are no fonts.
ASAtom GetSubtype(PDFont font) {
    Checked(font);
    std::string subtype =
        Translate(errBadObject, [&] { return NameOf(font->dict.getKey("/Subtype")); });
    return subtype.empty() ? ASAtomNull : Intern(subtype.c_str());
}

// The returned pointer refers to a string kept in the handle, so the caller must not free it. Null
// means there is no named encoding, for instance when a simple font has an encoding dictionary.
const char* GetEncodingName(PDFont font) {
    Checked(font);
    // The answer is read once and kept, so a later change of /Encoding is not noticed. The flag is
    // set after the read, so a call that throws leaves it unset and the next call tries again.
    if (!font->encodingNameRead) {
        Translate(errBadObject, [&] {
            QPDFObjectHandle enc = font->dict.getKey("/Encoding");
            if (enc.isName()) {
                font->encodingName = NameOf(enc);
                font->hasEncodingName = true;
            } else if (enc.isStream() && NameOf(font->dict.getKey("/Subtype")) == "Type0") {
                std::string name = NameOf(enc.getDict().getKey("/CMapName"));
                // The stream dictionary's /CMapName is tried first because it is cheap to read;
                // only without it is the embedded CMap loaded for its name.
                if (name.empty()) {
                    if (auto cmap = EmbeddedCMap(enc)) name = cmap->Name();
                }
                font->encodingName = name;
                font->hasEncodingName = !name.empty();
            }
        });
        font->encodingNameRead = true;
    }
    return font->hasEncodingName ? font->encodingName.c_str() : nullptr;
}

// Returns null for a Type0 font, whose codes are not limited to one byte, and when EncodingOf
// finds no encoding. Otherwise the caller owns the result and returns it through
// FreeEncodingArray.
char** GetEncodingArray(PDFont font) {
    Checked(font);
    GlyphNames names;
    bool has = Translate(errBadObject, [&] {
        if (NameOf(font->dict.getKey("/Subtype")) == "Type0") return false;
        return EncodingOf(font->dict, false, &names);
    });
    if (!has) return nullptr;
    // One block: the 256 pointers, then the names they point to.
    size_t bytes = 256 * sizeof(char*);
    // Each name takes its length plus a terminating zero, and empty names take nothing. "A" and
    // "space" together add 2 + 6 = 8 bytes to the pointers.
    for (const auto& n : names) bytes += n.empty() ? 0 : n.size() + 1;
    // The zero fill leaves a null pointer for each code without a glyph name, as the loop below
    // skips those codes.
    auto** array = static_cast<char**>(std::calloc(1, bytes));
    if (!array) throw Error(errOutOfMemory);
    char* text = reinterpret_cast<char*>(array + 256);
    for (int i = 0; i < 256; ++i) {
        if (names[i].empty()) continue;
        std::memcpy(text, names[i].c_str(), names[i].size() + 1);
        array[i] = text;
        text += names[i].size() + 1;
    }
    return array;
}

// One call frees everything because the names lie in the same block as the pointers. They must not
// be freed singly.
void FreeEncodingArray(PDFont, char** array) { std::free(array); }

// A Type0 font has no descriptor of its own, so the font file is looked for in the descendant as
// well.
bool IsEmbedded(PDFont font) {
    Checked(font);
    return Translate(errBadObject, [&] {
        if (HasFontFile(font->dict)) return true;
        QPDFObjectHandle descendant = DescendantOf(font->dict);
        return descendant.isDictionary() && HasFontFile(descendant);
    });
}

// Null means that the font has no descendant dictionary, as with simple fonts. The handle comes
// from the same font area as the parent's, so repeated calls return the same pointer for an
// indirect descendant.
PDFont GetDescendant(PDFont font) {
    Checked(font);
    QPDFObjectHandle descendant = Translate(errBadObject, [&] { return DescendantOf(font->dict); });
    return descendant.isDictionary() ? HandleFor(font->doc, descendant) : nullptr;
}

void GetFontMatrix(PDFont font, ASFixedMatrix* matrix) {
    Checked(font);
    if (!matrix) throw Error(errBadParameter, "no matrix");
    // Starts from the usual scale of 1000 glyph units to one text space unit; entries that
    // FontMatrixOf does not overwrite keep these values.
    double m[6] = {0.001, 0, 0, 0.001, 0, 0};
    Translate(errBadObject, [&] { FontMatrixOf(font->dict, m); });
    *matrix = ASFixedMatrix{FloatToFixed(m[0]), FloatToFixed(m[1]), FloatToFixed(m[2]),
                            FloatToFixed(m[3]), FloatToFixed(m[4]), FloatToFixed(m[5])};
}

// Returns 0 on success and 1 when the code cannot be translated or out is too small; the output is
// big-endian UTF-16. The number of bytes written is not returned. After a 1, out may already hold
// the first code points of a longer result.
ASInt32 XlateToUCS(PDFont font, const unsigned char* bytes, ASInt32 len, unsigned char* out,
                   ASInt32 outSize) {
    Checked(font);
    if (!bytes || len <= 0 || !out || outSize <= 0) return 1;
    return Translate(errBadObject, [&]() -> ASInt32 {
        QPDFObjectHandle dict = font->dict;
        if (NameOf(dict.getKey("/Subtype")) == "Type0") {
            // Codes of the Unicode CMaps are UTF-16 themselves.
            std::string cmap = NameOf(dict.getKey("/Encoding"));
            // Matches names such as "UniJIS-UCS2-H" and "UniJIS-UTF16-H". "Identity-H" fails the
            // first test and "UniJIS-UTF32-H" the second, as their codes are not UTF-16.
            bool utf16 = cmap.rfind("Uni", 0) == 0 && (cmap.find("-UCS2-") != std::string::npos ||
                                                       cmap.find("-UTF16-") != std::string::npos);
            // The codes are copied unchanged, so the length must be whole 16-bit units and fit in
            // out: 4 bytes need an outSize of at least 4, and 3 bytes are refused.
            if (!utf16 || len % 2 != 0 || len > outSize) return 1;
            std::memcpy(out, bytes, static_cast<size_t>(len));
            return 0;
        }
        // Filled on the first call and kept in the handle, as callers tend to translate many codes
        // one after another. GetEncodingArray passes a different flag to EncodingOf and so does
        // not use this copy.
        if (!font->glyphNames) {
            auto names = std::make_unique<GlyphNames>();
            EncodingOf(dict, NameOf(dict.getKey("/Subtype")) != "Type3", names.get());
            font->glyphNames = std::move(names);
        }
        // A simple font's code is one byte, so just the first byte is translated, whatever len is.
        const std::string& name = (*font->glyphNames)[bytes[0]];
        uint32_t cps[4];
        int n = GlyphNameToCodePoints(name, cps, 4);
        if (n == 0) return 1;
        int written = 0;
        // One glyph name may stand for several code points, as with a ligature, so up to four are
        // written one after another, each given the room that is left.
        for (int i = 0; i < n; ++i) {
            int w = PutUtf16(cps[i], out + written, outSize - written);
            if (w < 0) return 1;
            written += w;
        }
        return 0;
    });
}

// Page numbers start at 0 and both ends are included. They are clamped to the document: with 3
// pages, a range of 1 to 9 walks pages 1 and 2, and a range wholly outside walks none.
void EnumDocFonts(PDDoc doc, ASInt32 firstPage, ASInt32 lastPage, PDFontEnumProc proc,
                  void* clientData) {
    if (!doc) throw Error(errBadObject, "null document");
    std::vector<QPDFObjectHandle> pages =
        Translate(errDamagedPDF, [&] { return doc->cos.qpdf->getAllPages(); });
    if (pages.empty()) return;
    ASInt32 count = static_cast<ASInt32>(std::min<size_t>(pages.size(), INT32_MAX));
    ASInt32 first = std::max<ASInt32>(firstPage, 0);
    ASInt32 last = std::min<ASInt32>(lastPage, count - 1);
    // One walker serves all pages, so a font shared between pages is reported once, at the first
    // page in the range that leads to it.
    FontWalker walker(doc, proc, clientData);
    for (ASInt32 i = first; i <= last && !walker.Stopped(); ++i) {
        try {
            walker.Resources(InheritedResources(pages[static_cast<size_t>(i)]), 0);
            walker.Annotations(pages[static_cast<size_t>(i)], 0);
        } catch (const Error&) {
            // Host errors, including those thrown by the callback, go on to the caller and end the
            // enumeration. Other standard exceptions are handled further down and cost only the
            // rest of the page.
            throw;
        } catch (const std::bad_alloc&) {
            throw Error(errOutOfMemory);
        } catch (const std::exception& e) {
            // A damaged object costs the fonts behind it, not the rest of the document.
            RecordWarning(std::string("fonts of page ") + std::to_string(i + 1) +
                          " partly unreadable: " + e.what());
        }
    }
}

// A null pointer is an error, while an object that is no dictionary or no usable font gives a null
// result, which callers have to test for.
PDEFont PDEFontFromCosObj(const CosObj* fontDict) {
    if (!fontDict) throw Error(errBadParameter, "no font dictionary");
    QPDFObjectHandle dict = Unwrap(*fontDict);
    if (!dict.isDictionary()) return nullptr;
    detail::CosDocImpl* doc = CosDocOf(*fontDict);
    auto loaded = LoadFont(doc, dict);
    if (!loaded) return nullptr;
    auto* obj = new PDEFontObject;
    obj->loaded = std::move(loaded);
    obj->dict = dict;
    obj->doc = doc;
    return obj;
}

// The dictionary made here is direct and belongs to no document, so doc stays null. A dictionary
// for use in a file is made later by PDEFontDictFor. The second parameter has no effect.
PDEFont PDEFontFromSysFont(PDSysFont sysFont, ASInt32) {
    if (!sysFont) throw Error(errNoSuchFont, "no system font");
    QPDFObjectHandle dict = MakeSysFontDict(*sysFont, nullptr);
    auto loaded = LoadFont(nullptr, dict);
    if (!loaded) throw Error(errNoSuchFont, sysFont->name);
    auto* obj = new PDEFontObject;
    obj->loaded = std::move(loaded);
    obj->dict = dict;
    obj->sys = sysFont;
    return obj;
}

void PDEFontGetCosObj(PDEFont font, CosObj* out) {
    PDEFontObject* obj = Checked(font);
    if (!out) throw Error(errBadParameter, "no object to write into");
    *out = WrapCos(obj->dict, obj->doc);
}

bool PDEFontIsMultiByte(PDEFont font) { return Checked(font)->loaded->IsMultiByte(); }

void PDEFontGetWidths(PDEFont font, ASInt16* widths) {
    PDEFontObject* obj = Checked(font);
    if (!widths) throw Error(errBadParameter, "no width array");
    Widths256(*obj->loaded, widths);
}

std::shared_ptr<LoadedFont> PDEFontLoaded(PDEFont font) { return Checked(font)->loaded; }

// Tries three sources in order: the font's own dictionary if it already lives in doc, one made
// earlier for doc, and a new one. Content written to doc can refer only to objects of doc, so a
// dictionary from elsewhere is never returned as it is.
QPDFObjectHandle PDEFontDictFor(PDEFont font, detail::CosDocImpl* doc) {
    PDEFontObject* obj = Checked(font);
    if (!doc || !doc->qpdf) throw Error(errBadParameter, "no document");
    return Translate(errGeneral, [&]() -> QPDFObjectHandle {
        if (!obj->sys && (obj->doc == doc || obj->dict.getOwningQPDF() == doc->qpdf.get())) {
            return obj->dict;
        }
        FontArea* area = AreaOf(doc);
        const void* key = obj->sys ? static_cast<const void*>(obj->sys)
                                   : static_cast<const void*>(obj->loaded.get());
        if (area) {
            auto it = area->madeDicts.find(key);
            if (it != area->madeDicts.end()) return it->second;
        }
        QPDFObjectHandle made;
        if (obj->sys) {
            made = MakeSysFontDict(*obj->sys, doc->qpdf.get());
        } else if (obj->dict.isIndirect()) {
            // qpdf copies only indirect objects between documents, together with what they refer
            // to. That is why a direct dictionary of another document ends in an error below.
            made = doc->qpdf->copyForeignObject(obj->dict);
        } else {
            throw Error(errNotSupported, "direct font dictionary of another document");
        }
        if (area) area->madeDicts.emplace(key, made);
        return made;
    });
}

// The name must match exactly, including case and blanks: "AppleMyungjo Regular" is found,
// "AppleMyungjo" is not. An unknown or empty name gives null. The size and flags are not used.
PDSysFont FindSysFont(const PDSysFontAttrs* attrs, ASUns32, ASUns32) {
    if (!attrs) throw Error(errBadParameter, "no font attributes");
    const char* name = AtomName(attrs->name);
    if (!name || !*name) return nullptr;
    for (const auto& f : SysFonts()) {
        // The handle type is not const, but it points into the shared catalogue, so nothing may be
        // written through it.
        if (std::strcmp(f.name, name) == 0) return const_cast<detail::PDSysFontImpl*>(&f);
    }
    return nullptr;
}

// For a name that stands for several code points only the first is returned; XlateToUCS gives them
// all, up to four.
uint32_t GlyphNameToUnicode(const char* name) {
    if (!name) return 0;
    uint32_t cps[4];
    return GlyphNameToCodePoints(name, cps, 4) > 0 ? cps[0] : 0;
}

}  // namespace font

namespace {
class SysFontTable final : public PDSysFontTable {
public:
    PDSysFont PDFindSysFont(const PDSysFontAttrs* attrs, ASUns32 attrsSize,
                            ASUns32 flags) override {
        return font::FindSysFont(attrs, attrsSize, flags);
    }
};
}  // namespace

// The table is made on the first call and lives until the program ends. It holds no state, so all
// callers can share it.
PDSysFontTable& PDSysFontTableImpl() {
    static SysFontTable table;
    return table;
}

}  // namespace host
