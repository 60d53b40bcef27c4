/*
 * Turns PDF font dictionaries into LoadedFont objects that answer how codes are cut from a string,
 * how far each advances and how high the font reaches. SimpleFont serves one-byte fonts with a
 * table by code, CompositeFont goes from code to CID through a CMap and then to a width. LoadFont
 * is the way in: it keeps loaded fonts in the document's FontArea, indirect dictionaries by object
 * number and direct ones by identity. The helpers in between read names, numbers, matrices and
 * encodings tolerantly, so malformed entries fall back to defaults.
 */
#include "font/loaded_font.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "font/cmap.h"
#include "host/font_entries.h"
#include "host_limits.h"

namespace host {

namespace font {

namespace {

// In thousandths of text space, like the widths; used when neither the dictionary nor standard
// metrics give an extent.
constexpr double kDefaultAscent = 800;
constexpr double kDefaultDescent = -200;
// Composite fonts without a usable descriptor: the ideographic em box.
constexpr double kDefaultCidAscent = 880;
constexpr double kDefaultCidDescent = -120;

// How the host reads objects for the entry readers it shares with the plug-in.
struct QpdfAccess {
    using Obj = QPDFObjectHandle;
    // Unlike NumberOf this passes on values that are not finite; ExtentOf tests those of a box
    // with Finite.
    bool Number(Obj obj, double* value) const {
        if (!obj.isNumber()) return false;
        *value = obj.getNumericValue();
        return true;
    }
    bool Integer(Obj obj, long long* value) const {
        if (!obj.isInteger()) return false;
        *value = obj.getIntValue();
        return true;
    }
    bool IsArray(Obj obj) const { return obj.isArray(); }
    size_t Length(Obj array) const {
        return static_cast<size_t>(std::max(0, array.getArrayNItems()));
    }
    Obj Item(Obj array, size_t index) const { return array.getArrayItem(static_cast<int>(index)); }
    // The shared readers name keys without the slash that qpdf expects.
    Obj Key(Obj dict, const char* key) const { return dict.getKey(std::string("/") + key); }
};

// Rounds, then holds the value to the 16-bit range: 40000 becomes 32767 instead of wrapping.
ASInt16 ToInt16(double v) {
    v = std::round(v);
    return static_cast<ASInt16>(std::clamp(v, -32768.0, 32767.0));
}

// Ascent and descent from a descriptor, else from a box [llx lly urx ury]; false when
// neither gives a usable extent.
bool ExtentOf(QPDFObjectHandle descriptor, QPDFObjectHandle bbox, double* ascent, double* descent) {
    // The descriptor counts only if it has both numbers and the ascent lies above the descent. The
    // outputs are written on success alone, so callers can preset their defaults.
    double a = 0, d = 0;
    if (descriptor.isDictionary() && NumberOf(descriptor.getKey("/Ascent"), &a) &&
        NumberOf(descriptor.getKey("/Descent"), &d) && a > d) {
        *ascent = a;
        *descent = std::min(d, 0.0);
        return true;
    }
    const entries::Box box = entries::ReadBox(QpdfAccess{}, bbox);
    // Only the heights count here, so a box with odd x values still gives them.
    if (box.count == 4 && box.Finite(1) && box.Finite(3) && box.value[3] > box.value[1]) {
        *ascent = box.value[3];
        *descent = std::min(box.value[1], 0.0);
        return true;
    }
    return false;
}

// Gives a null handle without a descriptor, which ExtentOf reads as no box.
QPDFObjectHandle DescriptorBox(QPDFObjectHandle descriptor) {
    return descriptor.isDictionary() ? descriptor.getKey("/FontBBox") : QPDFObjectHandle();
}

// A font with one-byte codes. Widths are kept in thousandths of text space for every subtype, so
// Type3 widths are scaled by the font matrix when they are read.
class SimpleFont final : public LoadedFont {
public:
    explicit SimpleFont(QPDFObjectHandle dict) : m_dict(std::move(dict)) {
        std::string subtype = NameOf(m_dict.getKey("/Subtype"));
        m_type3 = subtype == "Type3";
        double matrix[6];
        FontMatrixOf(m_dict, matrix);
        // -1 marks a code without a width; it must be in place before either source fills the
        // table.
        m_widths.fill(-1);
        QPDFObjectHandle descriptor = m_dict.getKey("/FontDescriptor");
        double missing = 0;
        if (descriptor.isDictionary() && NumberOf(descriptor.getKey("/MissingWidth"), &missing)) {
            // Type3 widths are in glyph space. With a matrix[0] of 0.01 the factor is 10, so a
            // width of 50 becomes 500.
            m_missing = missing * (m_type3 ? matrix[0] * 1000 : 1);
        }
        QPDFObjectHandle widths = m_dict.getKey("/Widths");
        const Std14Metrics* std14 =
            m_type3 ? nullptr : FindStd14(NameOf(m_dict.getKey("/BaseFont")));
        // A /Widths array wins even for a standard font. Codes it leaves out get the missing
        // width, not the standard one.
        if (widths.isArray()) {
            ReadWidths(widths, m_type3 ? matrix[0] * 1000 : 1.0);
        } else if (std14) {
            GlyphNames names;
            // Asks for the built-in encoding too, so that a standard font without /Encoding still
            // gets names to look up.
            EncodingOf(m_dict, true, &names);
            for (int code = 0; code < 256; ++code) {
                if (names[code].empty()) continue;
                int w = Std14Width(*std14, names[code]);
                // A glyph the metrics lack leaves the code at -1, and Advance falls back to the
                // missing width.
                if (w >= 0) m_widths[code] = w;
            }
        }
        // For fonts other than Type3 the sources are tried in this order: the descriptor's ascent
        // and descent, the font dictionary's own box, the descriptor's box, the standard metrics.
        // The defaults stay if none serves.
        if (m_type3) {
            ReadType3Extent(matrix);
        } else if (!ExtentOf(descriptor, m_dict.getKey("/FontBBox"), &m_ascent, &m_descent) &&
                   !ExtentOf(QPDFObjectHandle(), DescriptorBox(descriptor), &m_ascent,
                             &m_descent) &&
                   std14) {
            m_ascent = std14->ascender;
            m_descent = std14->descender;
        }
    }

    bool IsMultiByte() const override { return false; }
    bool IsType3() const override { return m_type3; }
    bool IsVertical() const override { return false; }
    int CodeLength(const unsigned char*, size_t len) const override { return len > 0 ? 1 : 0; }
    double Advance(uint32_t code) const override {
        // The exact comparison works because ReadWidths keeps -1 out of the table as a real width.
        // Codes above 255 get the missing width.
        if (code < 256 && m_widths[code] != -1) return m_widths[code];
        return m_missing;
    }
    double Ascent() const override { return m_ascent; }
    double Descent() const override { return m_descent; }
    bool UsesWordSpacing() const override { return true; }
    QPDFObjectHandle Dict() const override { return m_dict; }

    // Negative widths are given by their size, -500 as 500, so that -1 in the result can only mean
    // no width.
    void Widths(ASInt16* out) const {
        for (int i = 0; i < 256; ++i) {
            out[i] = m_widths[i] == -1 ? ASInt16{-1} : ToInt16(std::fabs(m_widths[i]));
        }
    }

private:
    // Item i belongs to code FirstChar + i: with FirstChar 32, item 33 is code 65. Codes are
    // computed as doubles, so an extreme FirstChar cannot overflow an integer.
    void ReadWidths(QPDFObjectHandle widths, double scale) {
        const entries::CodeRange range = entries::ReadCodeRange(QpdfAccess{}, m_dict);
        const auto first = static_cast<double>(range.first);
        const auto last = static_cast<double>(range.last);
        int n = widths.getArrayNItems();
        for (int i = 0; i < n; ++i) {
            double code = first + i;
            // Codes rise with i, so nothing after this one can be in range, while a negative
            // FirstChar reaches valid codes later and is just skipped.
            if (code > 255 || code > last) break;
            if (code < 0) continue;
            double w = 0;
            // An item that is no finite number leaves its code without a width.
            if (!NumberOf(widths.getArrayItem(i), &w)) continue;
            double scaled = w * scale;
            // -1 means "no width" in the table; a real width of -1 is one unit off.
            m_widths[static_cast<int>(code)] = scaled == -1 ? -1.0001 : scaled;
        }
    }

    // All four corners are taken because the matrix may turn or flip the glyphs. With m[3] =
    // -0.001, the other entries 0 or without effect on y, and a box from -200 to 800, the y values
    // are 0.2 and -0.8, so the ascent is 200 and the descent -800.
    void ReadType3Extent(const double* m) {
        const entries::Box box = entries::ReadBox(QpdfAccess{}, m_dict.getKey("/FontBBox"));
        if (!box.Complete()) return;
        const auto& b = box.value;
        // The y of the box's corners in text space (x 1000).
        double ys[4] = {m[1] * b[0] + m[3] * b[1] + m[5], m[1] * b[2] + m[3] * b[1] + m[5],
                        m[1] * b[0] + m[3] * b[3] + m[5], m[1] * b[2] + m[3] * b[3] + m[5]};
        double top = *std::max_element(ys, ys + 4) * 1000;
        double bottom = *std::min_element(ys, ys + 4) * 1000;
        // A flat or overflowing box is passed over and the defaults stay.
        if (std::isfinite(top) && std::isfinite(bottom) && top > bottom) {
            m_ascent = top;
            m_descent = std::min(bottom, 0.0);
        }
    }

    mutable QPDFObjectHandle m_dict;
    bool m_type3 = false;
    std::array<double, 256> m_widths{};
    double m_missing = 0;
    double m_ascent = kDefaultAscent;
    double m_descent = kDefaultDescent;
};

// A font with codes of one or more bytes. Advance takes a code to a CID through the CMap, then to
// a width from /W or to /DW.
class CompositeFont final : public LoadedFont {
public:
    // A CIDFont dictionary on its own (a Type0 font's descendant, made into a page-content
    // font by the report's font model) reads its codes as two-byte CIDs.
    CompositeFont(QPDFObjectHandle dict, bool cidFontItself) : m_dict(std::move(dict)) {
        std::string encName = cidFontItself ? "Identity-H" : NameOf(m_dict.getKey("/Encoding"));
        // May be null when no CMap can be had; CodeLength and Advance both allow for that.
        m_cmap = cidFontItself ? PredefinedCMap(encName) : CMapOf(m_dict);
        // The name is checked as well as the CMap, so a font naming a "-V" encoding counts as
        // vertical even if its CMap was not found.
        m_vertical = (m_cmap && m_cmap->IsVertical()) || encName == "V" ||
                     (encName.size() > 2 && encName.compare(encName.size() - 2, 2, "-V") == 0);
        QPDFObjectHandle cid = cidFontItself ? m_dict : DescendantOf(m_dict);
        // Without a usable descendant the font still works, with the default width of 1000 and the
        // default extents.
        if (!cid.isDictionary()) return;
        double dw = 0;
        if (NumberOf(cid.getKey("/DW"), &dw)) m_dw = dw;
        ReadW(cid.getKey("/W"));
        QPDFObjectHandle descriptor = cid.getKey("/FontDescriptor");
        // The result can be ignored because a failed call leaves both defaults untouched.
        ExtentOf(descriptor, DescriptorBox(descriptor), &m_ascent, &m_descent);
    }

    bool IsMultiByte() const override { return true; }
    bool IsType3() const override { return false; }
    bool IsVertical() const override { return m_vertical; }
    int CodeLength(const unsigned char* bytes, size_t len) const override {
        if (len == 0) return 0;
        // Without a CMap codes are taken as two bytes; a single byte left at the end is a code of
        // its own, so the caller still moves on.
        if (!m_cmap) return static_cast<int>(std::min<size_t>(len, 2));
        return m_cmap->CodeLength(bytes, len);
    }
    double Advance(uint32_t code) const override {
        uint32_t cid = 0;
        // The size test covers CIDs above the highest one in /W and an empty table; NaN marks gaps
        // below it.
        if (m_cmap && m_cmap->CodeToCid(code, &cid) && cid < m_widths.size() &&
            !std::isnan(m_widths[cid])) {
            return m_widths[cid];
        }
        return m_dw;
    }
    double Ascent() const override { return m_ascent; }
    double Descent() const override { return m_descent; }
    bool UsesWordSpacing() const override { return false; }
    QPDFObjectHandle Dict() const override { return m_dict; }

private:
    // Both ends are included, so a single CID has first equal to last.
    struct Segment {
        uint32_t first;
        uint32_t last;
        float width;
    };

    // The entries of /W as segments in array order, widths exact (they place the text).
    struct Segments {
        std::vector<Segment> list;
        bool Open() const { return true; }
        void Cut() {}
        void List(uint32_t, uint32_t) {}
        void ListWidth(uint32_t cid, const double* width) {
            // A null or infinite width records nothing, so that CID keeps an earlier entry's width
            // or falls to /DW.
            if (width && std::isfinite(*width))
                list.push_back({cid, cid, static_cast<float>(*width)});
        }
        void Range(uint32_t first, uint32_t last, double width) {
            // A range that runs backwards is dropped here, since ReadW relies on last not being
            // below first.
            if (last >= first && std::isfinite(width)) {
                list.push_back({first, last, static_cast<float>(width)});
            }
        }
    };

    // Reads /W into a table by CID. Later entries win where entries overlap; the work is
    // bounded by the number of array elements read and by the CIDs a font can have.
    void ReadW(QPDFObjectHandle w) {
        Segments read;
        entries::ReadCidWidths(
            QpdfAccess{}, w, {limits::Current().maxWidthArrayItems, double{limits::kMaxCid}}, read);
        const std::vector<Segment>& segments = read.list;
        if (segments.empty()) return;
        uint32_t top = 0;
        for (const Segment& s : segments) top = std::max(top, s.last);
        // NaN stands for not given, because 0 and negative numbers are possible widths.
        m_widths.assign(size_t{top} + 1, NAN);
        // "next CID not yet set", path-compressed, so every CID is written once.
        std::vector<uint32_t> next(size_t{top} + 2);
        // At the start each CID is its own next free one. The extra slot top + 1 is never set, so
        // a search that runs past the last CID stops there.
        std::iota(next.begin(), next.end(), 0u);
        auto find = [&next](uint32_t x) {
            while (next[x] != x) {
                // Shortens the chain on the way, so repeated searches over long filled stretches
                // stay cheap.
                next[x] = next[next[x]];
                x = next[x];
            }
            return x;
        };
        // Runs backwards, so the last entry is written first and earlier ones fill what is left.
        // With 10-20 at 500 followed by 15 at 700, CID 15 gets 700, then 10-14 and 16-20 get 500.
        for (auto s = segments.rbegin(); s != segments.rend(); ++s) {
            for (uint32_t cid = find(s->first); cid <= s->last; cid = find(cid + 1)) {
                m_widths[cid] = s->width;
                next[cid] = cid + 1;
            }
        }
    }

    mutable QPDFObjectHandle m_dict;
    std::shared_ptr<const CMap> m_cmap;
    bool m_vertical = false;
    double m_dw = 1000;
    std::vector<float> m_widths;  // by CID; NaN where /W gives none
    double m_ascent = kDefaultCidAscent;
    double m_descent = kDefaultCidDescent;
};

}  // namespace

// Null without an open document; LoadFont then loads without a cache. The key "font" is the one
// ForgetFonts erases.
FontArea* AreaOf(detail::CosDocImpl* doc) {
    if (!doc || !doc->pdDoc) return nullptr;
    return &doc->pdDoc->Area<FontArea>("font");
}

// Drops the leading slash, "/Type3" becoming "Type3". Anything but a name gives an empty string,
// which matches no subtype.
std::string NameOf(QPDFObjectHandle obj) {
    if (!obj.isName()) return {};
    std::string name = obj.getName();
    return name.empty() ? name : name.substr(1);
}

// Leaves the value alone on failure; callers rely on that to keep their defaults.
bool NumberOf(QPDFObjectHandle obj, double* value) {
    if (!obj.isNumber()) return false;
    double v = obj.getNumericValue();
    if (!std::isfinite(v)) return false;
    *value = v;
    return true;
}

bool SameObject(QPDFObjectHandle a, QPDFObjectHandle b) {
    // Indirect objects are the same if number, generation and owning file agree, since two files
    // can use equal numbers. One direct and one indirect handle never match.
    if (a.isIndirect() || b.isIndirect()) {
        return a.isIndirect() && b.isIndirect() && a.getObjGen() == b.getObjGen() &&
               a.getOwningQPDF() == b.getOwningQPDF();
    }
    return a.isSameObjectAs(b);
}

QPDFObjectHandle DescendantOf(QPDFObjectHandle fontDict) {
    QPDFObjectHandle fonts = fontDict.getKey("/DescendantFonts");
    if (!fonts.isArray() || fonts.getArrayNItems() < 1) return QPDFObjectHandle();
    QPDFObjectHandle first = fonts.getArrayItem(0);
    // A font that lists itself as its descendant is refused, or its own dictionary would be read
    // as the CIDFont.
    if (!first.isDictionary() || SameObject(first, fontDict)) return QPDFObjectHandle();
    return first;
}

// Null when /Encoding is neither a stream nor a name.
std::shared_ptr<const CMap> CMapOf(QPDFObjectHandle type0Dict) {
    QPDFObjectHandle enc = type0Dict.getKey("/Encoding");
    if (enc.isStream()) return EmbeddedCMap(enc);
    std::string name = NameOf(enc);
    return name.empty() ? nullptr : PredefinedCMap(name);
}

// Writes six numbers in every case. Only a Type3 font can replace the usual thousandth matrix.
void FontMatrixOf(QPDFObjectHandle fontDict, double* m) {
    const double kThousandth[6] = {0.001, 0, 0, 0.001, 0, 0};
    std::copy(kThousandth, kThousandth + 6, m);
    if (NameOf(fontDict.getKey("/Subtype")) != "Type3") return;
    QPDFObjectHandle fm = fontDict.getKey("/FontMatrix");
    if (!fm.isArray() || fm.getArrayNItems() != 6) return;
    double v[6];
    for (int i = 0; i < 6; ++i) {
        // One bad number keeps the whole default; the values are gathered in v first so that no
        // mixture results.
        if (!NumberOf(fm.getArrayItem(i), &v[i])) return;
    }
    std::copy(v, v + 6, m);
}

EncodingEntry ReadEncodingEntry(QPDFObjectHandle fontDict) {
    EncodingEntry entry;
    QPDFObjectHandle enc = fontDict.getKey("/Encoding");
    if (enc.isName()) {
        // Set even for a name that is not a known encoding: present with base None tells that
        // apart from a font without /Encoding.
        entry.present = true;
        entry.base = EncodingFromName(NameOf(enc));
    } else if (enc.isDictionary()) {
        entry.present = true;
        entry.base = EncodingFromName(NameOf(enc.getKey("/BaseEncoding")));
        entry.differences = enc.getKey("/Differences");
    }
    return entry;
}

bool EncodingOf(QPDFObjectHandle fontDict, bool withBuiltIn, GlyphNames* names) {
    // Done first so that names from an earlier use do not survive, also when the result is false.
    for (auto& n : *names) n.clear();
    std::string subtype = NameOf(fontDict.getKey("/Subtype"));
    const EncodingEntry entry = ReadEncodingEntry(fontDict);
    if (!entry.present && !withBuiltIn) return false;
    BaseEncoding base = entry.base;
    // Falls back to a built-in encoding when the entry names no known base. Type3 and Type0 fonts
    // have no such default and keep empty names.
    if (base == BaseEncoding::None && withBuiltIn && subtype != "Type3" && subtype != "Type0") {
        const Std14Metrics* std14 = FindStd14(NameOf(fontDict.getKey("/BaseFont")));
        base = std14 ? BuiltInEncoding(*std14) : BaseEncoding::Standard;
    }
    if (const char* const* table = EncodingTable(base)) {
        for (int i = 0; i < 256; ++i) {
            if (table[i]) (*names)[i] = table[i];
        }
    }
    // Applied after the base so that differences override it. Where a code occurs twice, the later
    // name wins.
    for (auto& [code, name] : DifferencesOf(entry.differences)) (*names)[code] = std::move(name);
    return true;
}

// A number sets the code and each name takes the next one: [65 /A /B 97 /a] gives 65 A, 66 B and
// 97 a.
std::vector<std::pair<int, std::string>> DifferencesOf(QPDFObjectHandle differences) {
    std::vector<std::pair<int, std::string>> out;
    if (!differences.isArray()) return out;
    // Names before the first number have no code and are dropped.
    long long code = -1;
    int n = differences.getArrayNItems();
    for (int i = 0; i < n; ++i) {
        QPDFObjectHandle item = differences.getArrayItem(i);
        if (item.isInteger()) {
            code = item.getIntValue();
        } else if (item.isName()) {
            if (code >= 0 && code < 256) out.emplace_back(static_cast<int>(code), NameOf(item));
            // The code goes on counting past 255, so surplus names are dropped instead of wrapping
            // round to low codes. After a negative number, names are ignored until the next
            // number.
            if (code >= 0) ++code;
        }
    }
    return out;
}

void Widths256(const LoadedFont& font, ASInt16* widths) {
    if (auto simple = dynamic_cast<const SimpleFont*>(&font)) {
        simple->Widths(widths);
        return;
    }
    // Composite fonts have no table by one-byte code, so all 256 entries say no width.
    std::fill(widths, widths + 256, ASInt16{-1});
}

// A font no page-content font and no content holds any more is only the cache's. A document
// of thousands of fonts used a page each (a report of the fonts of another) would otherwise
// hold every font it ever loaded; one whose fonts recur on every page has fewer than this
// many and forgets none.
void ForgetUnusedFonts(FontArea& area) {
    for (auto it = area.loaded.begin(); it != area.loaded.end();) {
        // A use count of 1 means that the cache is the sole owner. Null entries are fonts that
        // failed to load; they stay, so that the failure is not repeated.
        if (it->second && it->second.use_count() == 1) {
            it = area.loaded.erase(it);
        } else {
            ++it;
        }
    }
    // Waits until the cache has doubled before the next sweep, so the cost stays small per font
    // loaded: with 5000 left, the next comes at 10000 or at kKeptUnusedFonts, whichever is more.
    area.forgetAt = std::max(kKeptUnusedFonts, 2 * area.loaded.size());
}

std::shared_ptr<LoadedFont> LoadUncached(QPDFObjectHandle dict) {
    if (!dict.isDictionary()) return nullptr;
    std::string subtype = NameOf(dict.getKey("/Subtype"));
    if (subtype == "Type1" || subtype == "MMType1" || subtype == "TrueType" || subtype == "Type3") {
        return std::make_shared<SimpleFont>(dict);
    }
    if (subtype == "Type0") return std::make_shared<CompositeFont>(dict, false);
    if (subtype == "CIDFontType0" || subtype == "CIDFontType2") {
        // A bare CIDFont has no /Encoding of its own; the flag makes the constructor read it with
        // Identity-H.
        return std::make_shared<CompositeFont>(dict, true);
    }
    return nullptr;
}

}  // namespace font

// The same dictionary gives the same object while the cache holds it. Null means no dictionary, an
// unsupported subtype or a font that could not be read.
std::shared_ptr<LoadedFont> LoadFont(detail::CosDocImpl* doc, QPDFObjectHandle fontDict) {
    if (!fontDict.isDictionary()) return nullptr;
    font::FontArea* area = font::AreaOf(doc);
    auto load = [&fontDict]() -> std::shared_ptr<LoadedFont> {
        try {
            return font::LoadUncached(fontDict);
        } catch (const std::bad_alloc&) {
            throw Error(errOutOfMemory);
        } catch (const std::exception& e) {
            // One malformed font becomes a warning and a null result, and the caller can go on
            // with the document.
            RecordWarning(std::string("font not usable: ") + e.what());
            return nullptr;
        }
    };
    if (!area) return load();
    if (fontDict.isIndirect()) {
        auto it = area->loaded.find(fontDict.getObjGen());
        // May be null for a font that failed before; it is not tried again and gives no second
        // warning.
        if (it != area->loaded.end()) return it->second;
        auto loaded = load();
        // The sweep comes before the new font is put in; the cache would be among its owners
        // afterwards, and iterators into the map do not survive this call.
        if (area->loaded.size() >= std::max(font::kKeptUnusedFonts, area->forgetAt))
            font::ForgetUnusedFonts(*area);
        area->loaded.emplace(fontDict.getObjGen(), loaded);
        return loaded;
    }
    // Direct dictionaries have no object number to serve as a key, so they are searched one by one
    // by identity.
    for (const auto& [dict, loaded] : area->loadedDirect) {
        if (dict.isSameObjectAs(fontDict)) return loaded;
    }
    auto loaded = load();
    // Direct font dictionaries are rare; only so many are remembered.
    if (area->loadedDirect.size() < 4096) area->loadedDirect.emplace_back(fontDict, loaded);
    return loaded;
}

// Drops the document's whole font area with both caches. Fonts still held elsewhere live on
// through their shared pointers.
void ForgetFonts(detail::CosDocImpl* doc) {
    if (doc && doc->pdDoc) doc->pdDoc->areas.erase("font");
}

}  // namespace host
