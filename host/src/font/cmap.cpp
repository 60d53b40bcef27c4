/*
 * Turns CMap text, from a directory of predefined files or from a PDF stream, into tables that cut
 * a string into codes and map codes to cids or to Unicode. The text runs through
 * pdfsyntax::ReadCMap, whose callbacks collect raw entries; the builders then put them in order
 * and hand out the result as a pointer to const. A CMap is a list of levels, its own first and
 * those copied from its parent behind, so a child's mapping is found before its parent's. Lookups
 * are binary searches and depend on the order set while building. Predefined CMaps are shared
 * through a process-wide cache behind a mutex, while embedded ones are built anew on each call.
 */
#include "font/cmap.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "cos/cos_internal.h"
#include "host_limits.h"
#include "syntax/cmap_reader.h"

#ifndef GLYPHALYZER_CMAP_DIR
// Applies unless the build defines the macro. FindPredefinedFile looks in the subdirectories of
// this path, not among the files directly in it.
#define GLYPHALYZER_CMAP_DIR "/usr/share/poppler/cMap"
#endif

namespace host::font {

namespace {

// Reads the bytes as one big-endian number: 81 40 gives 0x8140. An empty string gives 0, and of
// more than four bytes the last four remain.
uint32_t CodeValue(const std::string& bytes) {
    uint32_t v = 0;
    for (unsigned char b : bytes) v = (v << 8) | b;
    return v;
}

// What one CMap's text says about itself.
struct Parsed {
    CMap::Level level;
    std::string name;
    // Empty when the text names no parent.
    std::string useCMap;
    bool vertical = false;
};

// Takes the code space, the cid mappings and the definitions of one CMap's text.
class CidCMapHandler final : public pdfsyntax::CMapHandler {
public:
    CidCMapHandler(Parsed& p, size_t entryBudget) : m_p(p), m_budget(entryBudget) {}

    bool CodeSpace(const pdfsyntax::CMapToken& lo, const pdfsyntax::CMapToken& hi) override {
        // Both ends need the same length because CodeLength compares a code with them byte by
        // byte.
        if (!lo.IsCode() || !hi.IsCode() || lo.text.size() != hi.text.size()) return true;
        if (m_p.level.codespace.size() >= limits::Current().maxCodespaceRanges) return true;
        CMap::CodeRange r;
        // Copied whole from a zero-filled buffer of the array's size: IsCode() bounds the length,
        // but GCC's -O3 cannot see that and warns of writes past the end of a byte loop.
        uint8_t low[sizeof r.low] = {}, high[sizeof r.high] = {};
        const size_t n = std::min(lo.text.size(), sizeof low);
        std::memcpy(low, lo.text.data(), n);
        std::memcpy(high, hi.text.data(), n);
        std::memcpy(r.low, low, sizeof low);
        std::memcpy(r.high, high, sizeof high);
        r.bytes = static_cast<int>(n);
        m_p.level.codespace.push_back(r);
        return true;
    }
    bool Cid(const pdfsyntax::CMapToken& lo, const pdfsyntax::CMapToken& hi,
             const pdfsyntax::CMapToken& cid) override {
        long long value = 0;
        if (!lo.IsCode() || !hi.IsCode() || !cid.Integer(&value)) return true;
        // Checks the first cid of the range only; CodeToCid checks the cid it computes for a code
        // further in.
        if (value < 0 || value > limits::kMaxCid) return true;
        // The budget counts kept entries, so refused ones do not use it up.
        if (m_entries >= m_budget) return true;
        CMap::CidRange r;
        r.bytes = static_cast<int>(lo.text.size());
        r.low = lo.Value();
        r.high = hi.Value();
        r.cid = static_cast<uint32_t>(value);
        if (r.high < r.low) return true;
        m_p.level.cids.push_back(r);
        ++m_entries;
        return true;
    }
    // A later usecmap replaces an earlier one, so one parent at most is remembered.
    void UseCMap(std::string_view name) override { m_p.useCMap = name; }
    void Def(std::string_view key, const pdfsyntax::CMapToken& value) override {
        long long mode = 0;
        // The last WMode in the text decides: a 0 after a 1 makes the CMap horizontal again.
        if (key == "WMode" && value.Integer(&mode)) m_p.vertical = mode == 1;
        if (key == "CMapName" && value.kind == pdfsyntax::Kind::kName) m_p.name = value.text;
    }

private:
    Parsed& m_p;
    size_t m_budget;
    size_t m_entries = 0;
};

Parsed ParseCMapText(const std::string& text, size_t entryBudget) {
    Parsed p;
    CidCMapHandler handler(p, entryBudget);
    pdfsyntax::ReadCMap(
        text, pdfsyntax::kCodeSpaceSections | pdfsyntax::kCidSections | pdfsyntax::kDefinitions,
        handler);
    // CodeToCid searches with this same order, by code length and then by first code; the two
    // comparisons must change together.
    auto byStart = [](const auto& a, const auto& b) {
        if (a.bytes != b.bytes) return a.bytes < b.bytes;
        return a.low < b.low;
    };
    // Stable, so of two ranges with the same start the later in the text stays behind the earlier.
    // CodeToCid steps backwards and meets it first: code 20 mapped to cid 1 and then to cid 34
    // gives 34.
    std::stable_sort(p.level.cids.begin(), p.level.cids.end(), byStart);
    return p;
}

// The name becomes a path component in FindPredefinedFile, so it may hold no slash and may not
// begin with a dot: "UniJIS-UTF16-H" passes, ".." and "../x" do not.
bool IsPlainCMapName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // isalnum is undefined for negative values, hence the cast.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ||
               c == '+';
    });
}

// A file longer than maxBytes is cut without notice, and one that cannot be opened gives the same
// empty string as an empty file. The whole maxBytes is allocated first and then shrunk to what was
// read.
std::string ReadFileBounded(const std::filesystem::path& path, size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string data(maxBytes, '\0');
    in.read(data.data(), static_cast<std::streamsize>(maxBytes));
    data.resize(static_cast<size_t>(in.gcount()));
    return data;
}

std::filesystem::path FindPredefinedFile(const std::string& name) {
    std::error_code ec;
    std::filesystem::path root(GLYPHALYZER_CMAP_DIR);
    int dirs = 0;
    // Stops after 64 entries, plain files included. A failed probe in the body leaves ec set, but
    // increment overwrites it before the condition tests it, so one missing candidate does not end
    // the search.
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end && dirs < 64;
         it.increment(ec), ++dirs) {
        if (!it->is_directory(ec)) continue;
        std::filesystem::path candidate = it->path() / name;
        // Directory order is unspecified, so when two subdirectories hold the name, whichever
        // comes first is taken.
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return {};
}

size_t EntryCount(const std::vector<CMap::Level>& levels) {
    size_t n = 0;
    for (const auto& l : levels) n += l.cids.size();
    return n;
}

}  // namespace

class CMapBuilder {
public:
    static std::shared_ptr<CMap> FromParsed(Parsed p) {
        auto cmap = std::make_shared<CMap>();
        cmap->m_name = std::move(p.name);
        cmap->m_vertical = p.vertical;
        cmap->m_levels.push_back(std::move(p.level));
        return cmap;
    }
    // Copies the parent's levels behind those already present. The limits cover the child and all
    // its ancestors together, so a chain of parents cannot grow past what one CMap may hold.
    static void AppendParent(CMap& cmap, const CMap& parent) {
        size_t codespace = 0;
        for (const auto& l : cmap.m_levels) codespace += l.codespace.size();
        // The inner min keeps the unsigned subtraction from wrapping: with a limit of 100 and 120
        // entries present it gives 100 - 100 = 0.
        size_t budget = limits::Current().maxCMapEntries -
                        std::min(limits::Current().maxCMapEntries, EntryCount(cmap.m_levels));
        for (const auto& l : parent.m_levels) {
            CMap::Level copy;
            size_t take = std::min(l.codespace.size(),
                                   limits::Current().maxCodespaceRanges -
                                       std::min(limits::Current().maxCodespaceRanges, codespace));
            copy.codespace.assign(l.codespace.begin(), l.codespace.begin() + take);
            codespace += take;
            // The front part of a sorted list is still sorted, so a cut level remains searchable;
            // it loses its longest and highest codes.
            size_t cids = std::min(l.cids.size(), budget);
            copy.cids.assign(l.cids.begin(), l.cids.begin() + cids);
            budget -= cids;
            cmap.m_levels.push_back(std::move(copy));
        }
    }
    static void SetName(CMap& cmap, const std::string& name) { cmap.m_name = name; }
    static void SetVertical(CMap& cmap) { cmap.m_vertical = true; }
    // The single two-byte range makes CodeLength take two bytes at a time. No cid ranges are
    // stored, since m_identity makes CodeToCid return the code itself.
    static std::shared_ptr<const CMap> Identity(bool vertical) {
        auto cmap = std::make_shared<CMap>();
        cmap->m_name = vertical ? "Identity-V" : "Identity-H";
        cmap->m_vertical = vertical;
        cmap->m_identity = true;
        CMap::Level level;
        CMap::CodeRange r;
        r.bytes = 2;
        r.high[0] = r.high[1] = 0xFF;
        level.codespace.push_back(r);
        cmap->m_levels.push_back(std::move(level));
        return cmap;
    }
    static std::shared_ptr<const CMap> LoadPredefined(const std::string& name, int depth);
    static std::shared_ptr<const CMap> LoadEmbedded(QPDFObjectHandle stream, int depth,
                                                    std::set<QPDFObjGen>& seen);
};

std::shared_ptr<const CMap> CMap::Identity(bool vertical) {
    // Local statics are built once, even with several threads calling, and all callers share the
    // two objects.
    static const auto h = CMapBuilder::Identity(false);
    static const auto v = CMapBuilder::Identity(true);
    return vertical ? v : h;
}

bool CMap::HasCidMapping() const {
    // An identity CMap maps codes without having any stored ranges, so the flag has to be asked
    // first.
    return m_identity || std::any_of(m_levels.begin(), m_levels.end(),
                                     [](const Level& l) { return !l.cids.empty(); });
}

// Gives the length of the next code, shortest match first, and never more than len; it is 0 only
// for empty input. With ranges <00>-<80> and <8140>-<9FFC>, 81 40 gives 2, 81 20 also gives 2
// because its first byte fits the longer range, and FF gives 1, the shortest known length.
int CMap::CodeLength(const unsigned char* bytes, size_t len) const {
    if (len == 0) return 0;
    int maxLen = static_cast<int>(std::min<size_t>(len, 4));
    int partial = 0;
    int shortest = 0;
    for (int n = 1; n <= 4; ++n) {
        for (const Level& level : m_levels) {
            for (const CodeRange& r : level.codespace) {
                if (r.bytes != n) continue;
                if (shortest == 0) shortest = n;
                if (bytes[0] < r.low[0] || bytes[0] > r.high[0]) continue;
                // Noted before the length test below, so a code cut off by the end of the string
                // still counts as begun.
                if (partial == 0) partial = n;
                if (n > maxLen) continue;
                bool inside = true;
                // Each byte has its own bounds: 82 30 lies between 8140 and 9FFC as a number, yet
                // is outside because 30 is below 40.
                for (int i = 1; i < n && inside; ++i) {
                    inside = bytes[i] >= r.low[i] && bytes[i] <= r.high[i];
                }
                if (inside) return n;
            }
        }
    }
    // No range holds the code: take as many bytes as the ranges that begin with its first
    // byte have, else the shortest code the CMap knows (two bytes when it knows none).
    int n = partial ? partial : (shortest ? shortest : 2);
    return std::min(n, maxLen);
}

// A bytes value of 0 means the code's length is unknown, and lengths one to four are tried in
// turn. On false, *cid is left as it was.
bool CMap::CodeToCid(uint32_t code, int bytes, uint32_t* cid) const {
    if (m_identity) {
        if (code > limits::kMaxCid) return false;
        *cid = code;
        return true;
    }
    for (const Level& level : m_levels) {
        for (int n = 1; n <= 4; ++n) {
            // A code too large for n bytes cannot be one of that length: 0x100 skips n = 1. The n
            // < 4 test comes first because shifting a 32-bit value by 32 is undefined.
            if (n < 4 && code >= (1u << (8 * n))) continue;
            if (bytes != 0 && n != bytes) continue;
            CidRange key;
            key.bytes = n;
            key.low = code;
            // Finds the first range that starts after the code, so the candidates lie just before
            // it.
            auto it = std::upper_bound(level.cids.begin(), level.cids.end(), key,
                                       [](const CidRange& a, const CidRange& b) {
                                           if (a.bytes != b.bytes) return a.bytes < b.bytes;
                                           return a.low < b.low;
                                       });
            // Ranges of one CMap do not overlap in practice; a few steps back find the one
            // that holds the code even when a damaged one does.
            for (int back = 0; back < 8 && it != level.cids.begin(); ++back) {
                --it;
                // Ranges of another length begin here, and none further back can match.
                if (it->bytes != n) break;
                if (code >= it->low && code <= it->high) {
                    // Added in 64 bits so that a large cid cannot wrap. A range from 0x20 with cid
                    // 100 gives 105 for code 0x25.
                    uint64_t value = uint64_t{it->cid} + (code - it->low);
                    // Ends the whole search; parent levels are not tried for this code.
                    if (value > limits::kMaxCid) return false;
                    *cid = static_cast<uint32_t>(value);
                    return true;
                }
            }
        }
    }
    return false;
}

std::shared_ptr<const CMap> CMapBuilder::LoadPredefined(const std::string& name, int depth) {
    // Answered before any file is looked for, so the identity CMaps work without the directory.
    if (name == "Identity-H" || name == "Identity-V") return CMap::Identity(name == "Identity-V");
    // The name must be checked before it is used to build a path.
    if (!IsPlainCMapName(name) || depth > limits::Current().maxUseCMapDepth) return nullptr;
    std::filesystem::path file = FindPredefinedFile(name);
    if (file.empty()) return nullptr;
    Parsed p = ParseCMapText(ReadFileBounded(file, limits::Current().maxCMapBytes),
                             limits::Current().maxCMapEntries);
    // Copied now because p is moved from on the next line.
    std::string parent = p.useCMap;
    auto cmap = FromParsed(std::move(p));
    if (cmap->m_name.empty()) cmap->m_name = name;
    // A name ending in "-V" makes the CMap vertical even when its text sets no WMode.
    if (name.size() > 2 && name.compare(name.size() - 2, 2, "-V") == 0) cmap->m_vertical = true;
    if (name == "V") cmap->m_vertical = true;
    // A CMap naming itself is stopped here; a longer loop, such as A using B using A, ends at the
    // depth limit. A parent that cannot be loaded leaves the child with its own mappings.
    if (!parent.empty() && parent != name) {
        if (auto up = LoadPredefined(parent, depth + 1)) AppendParent(*cmap, *up);
    }
    return cmap;
}

std::shared_ptr<const CMap> CMapBuilder::LoadEmbedded(QPDFObjectHandle stream, int depth,
                                                      std::set<QPDFObjGen>& seen) {
    if (!stream.isStream() || depth > limits::Current().maxUseCMapDepth) return nullptr;
    // Each indirect stream is loaded once per chain, so a /UseCMap loop ends: the repeated stream
    // gives null and counts as no parent.
    if (stream.isIndirect() && !seen.insert(stream.getObjGen()).second) return nullptr;
    QPDFObjectHandle dict = stream.getDict();
    Parsed p = ParseCMapText(ReadStreamBounded(stream, limits::Current().maxCMapBytes),
                             limits::Current().maxCMapEntries);
    std::string textParent = p.useCMap;
    auto cmap = FromParsed(std::move(p));
    QPDFObjectHandle nameObj = dict.getKey("/CMapName");
    // QPDF names keep their leading slash, which is removed here. The dictionary's name replaces
    // the one from the text.
    if (nameObj.isName()) cmap->m_name = nameObj.getName().substr(1);
    QPDFObjectHandle wmode = dict.getKey("/WMode");
    // Can only switch vertical on: a /WMode of 0 does not undo a WMode of 1 from the text.
    if (wmode.isInteger() && wmode.getIntValue() == 1) cmap->m_vertical = true;
    QPDFObjectHandle use = dict.getKey("/UseCMap");
    std::shared_ptr<const CMap> parent;
    // The dictionary's /UseCMap goes before the text's usecmap, which is used only when the entry
    // is neither a name nor a stream. If the dictionary's parent fails to load, the text's is not
    // tried.
    if (use.isName()) {
        parent = PredefinedCMap(use.getName().substr(1));
    } else if (use.isStream()) {
        parent = LoadEmbedded(use, depth + 1, seen);
    } else if (!textParent.empty()) {
        parent = PredefinedCMap(textParent);
    }
    if (parent) AppendParent(*cmap, *parent);
    return cmap;
}

std::shared_ptr<const CMap> PredefinedCMap(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const CMap>> cache;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = cache.find(name);
        if (it != cache.end()) return it->second;
    }
    // Loaded without the lock, so reading a file does not hold up other threads. Two of them may
    // load the same name at once; emplace then keeps the first, and each returns its own equal
    // copy.
    auto cmap = CMapBuilder::LoadPredefined(name, 0);
    std::lock_guard<std::mutex> lock(mutex);
    // Names come from documents: only plain names are cached, and only so many.
    if (IsPlainCMapName(name) && cache.size() < 1024) cache.emplace(name, cmap);
    return cmap;
}

std::shared_ptr<const CMap> EmbeddedCMap(QPDFObjectHandle stream) {
    std::set<QPDFObjGen> seen;
    return CMapBuilder::LoadEmbedded(stream, 0, seen);
}

class ToUnicodeBuilder {
public:
    // One mapping as the text states it: codes low..high, the first one to units.
    struct Raw {
        uint32_t low;
        uint32_t high;
        // An index into the shared units vector, not a pointer, because the vector moves as it
        // grows.
        uint32_t offset;
        uint32_t count;
    };

    // UTF-16 units of a destination string: a string of one or two bytes is one value (some
    // producers write <41>); longer ones are big-endian units, a stray last byte dropped.
    // Ligatures beyond this many units are cut.
    static constexpr size_t kMaxUnits = 16;
    static bool AddUnits(const std::string& bytes, std::vector<uint16_t>& units, uint32_t* count) {
        size_t before = units.size();
        // An empty destination adds no mapping, so an earlier one for the same code stays in
        // force.
        if (bytes.empty()) return false;
        if (bytes.size() <= 2) {
            // <41> and <0041> both become the unit 0041.
            units.push_back(static_cast<uint16_t>(CodeValue(bytes)));
        } else {
            for (size_t i = 0; i + 1 < bytes.size() && units.size() - before < kMaxUnits; i += 2) {
                units.push_back(static_cast<uint16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                                      static_cast<unsigned char>(bytes[i + 1])));
            }
        }
        *count = static_cast<uint32_t>(units.size() - before);
        return true;
    }

    // The mappings of bfchar and bfrange sections in the order of the text.
    class Collector final : public pdfsyntax::CMapHandler {
    public:
        Collector(std::vector<Raw>& raw, std::vector<uint16_t>& units)
            : m_raw(raw), m_units(units) {}
        bool BfChar(const pdfsyntax::CMapToken& src, const pdfsyntax::CMapToken& dst) override {
            if (src.IsCode()) Add(src.Value(), src.Value(), dst);
            return true;
        }
        bool BfRange(const pdfsyntax::CMapToken& lo, const pdfsyntax::CMapToken& hi,
                     const pdfsyntax::CMapToken& dst) override {
            if (Valid(lo, hi)) Add(lo.Value(), hi.Value(), dst);
            return true;
        }
        // One string per code of the range; strings beyond its end map nothing.
        bool BfRangeItem(const pdfsyntax::CMapToken& lo, const pdfsyntax::CMapToken& hi,
                         uint64_t index, const pdfsyntax::CMapToken& dst) override {
            // In 64 bits, so a large index cannot wrap round to a code inside the range.
            const uint64_t c = uint64_t{lo.Value()} + index;
            if (Valid(lo, hi) && c <= hi.Value())
                Add(static_cast<uint32_t>(c), static_cast<uint32_t>(c), dst);
            return true;
        }

    private:
        static bool Valid(const pdfsyntax::CMapToken& lo, const pdfsyntax::CMapToken& hi) {
            return lo.IsCode() && hi.IsCode() && lo.Value() <= hi.Value();
        }
        void Add(uint32_t low, uint32_t high, const pdfsyntax::CMapToken& dst) {
            if (m_raw.size() >= limits::Current().maxCMapEntries || !dst.IsHex()) return;
            // The offset must be taken before AddUnits appends, as it marks where the new units
            // begin.
            Raw r{low, high, static_cast<uint32_t>(m_units.size()), 0};
            if (AddUnits(dst.text, m_units, &r.count)) m_raw.push_back(r);
        }
        std::vector<Raw>& m_raw;
        std::vector<uint16_t>& m_units;
    };

    static std::shared_ptr<const ToUnicodeMap> Parse(const std::string& text) {
        std::vector<Raw> raw;
        auto map = std::make_shared<ToUnicodeMap>();
        Collector collector(raw, map->m_units);
        pdfsyntax::ReadCMap(text, pdfsyntax::kBfCharSections | pdfsyntax::kBfRangeSections,
                            collector);
        // Later mappings win: take them first and give earlier ones only what is left.
        std::map<uint32_t, ToUnicodeMap::Segment> segments;
        for (auto r = raw.rbegin(); r != raw.rend(); ++r) {
            uint64_t cur = r->low;
            auto after = segments.upper_bound(r->low);
            if (after != segments.begin()) {
                auto before = std::prev(after);
                // A segment that starts at or before this range may cover its beginning, so
                // filling starts after it. The 64-bit cur lets a segment ending at FFFFFFFF push
                // it past r->high, which ends the loop instead of wrapping to 0.
                if (before->second.high >= r->low) cur = uint64_t{before->second.high} + 1;
            }
            while (cur <= r->high) {
                auto next = segments.lower_bound(static_cast<uint32_t>(cur));
                bool blocked = next != segments.end() && next->first <= r->high;
                // The subtraction cannot start from 0: a segment beginning at code 0 would have
                // been the one before, and cur would already be past it.
                uint64_t end = blocked ? uint64_t{next->first} - 1 : r->high;
                // False when the next segment starts right at cur and leaves no gap to fill.
                if (end >= cur) {
                    ToUnicodeMap::Segment seg;
                    seg.low = static_cast<uint32_t>(cur);
                    seg.high = static_cast<uint32_t>(end);
                    // The start of the whole range, not of this piece, so code 17 in the example
                    // still counts from 10.
                    seg.base = r->low;
                    seg.offset = r->offset;
                    seg.count = r->count;
                    segments.emplace(seg.low, seg);
                }
                if (!blocked) break;
                cur = uint64_t{next->second.high} + 1;
            }
        }
        map->m_segments.reserve(segments.size());
        // The map's order leaves the segments sorted by first code, as the search in Lookup needs.
        for (const auto& [low, seg] : segments) map->m_segments.push_back(seg);
        return map;
    }
};

// Writes up to maxOut code points and returns how many; 0 means no usable mapping. Longer results
// are cut at maxOut.
int ToUnicodeMap::Lookup(uint32_t code, uint32_t* out, int maxOut) const {
    if (maxOut <= 0) return 0;
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), code,
                               [](uint32_t c, const Segment& s) { return c < s.low; });
    if (it == m_segments.begin()) return 0;
    --it;
    if (code > it->high || it->count == 0) return 0;
    const uint16_t* units = m_units.data() + it->offset;
    // Within a range only the last unit counts up: with codes 20 to 22 mapped to 0066 0069, code
    // 21 gives 0066 006A.
    uint32_t last = uint32_t{units[it->count - 1]} + (code - it->base);
    if (it->count == 1) {
        // A single value counted up past FFFF goes on into the planes beyond.
        if (last > 0x10FFFF || (last >= 0xD800 && last <= 0xDFFF)) return 0;
        out[0] = last;
        return 1;
    }
    // In a longer string the last value must still be a single UTF-16 unit, so counting past FFFF
    // gives no mapping.
    if (last > 0xFFFF) return 0;
    int n = 0;
    for (uint32_t i = 0; i < it->count && n < maxOut; ++i) {
        uint32_t u = i + 1 == it->count ? last : units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < it->count) {
            // The low half of a pair may be the unit that counts up, so it has to come from last:
            // D83D DE00 gives 1F600, and the next code of the range 1F601.
            uint32_t lo = i + 2 == it->count ? last : units[i + 1];
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                out[n++] = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) continue;  // a lone surrogate is no character
        out[n++] = u;
    }
    return n;
}

// Text without any usable mapping gives an empty map, not null, and Lookup on it returns 0.
std::shared_ptr<const ToUnicodeMap> ParseToUnicode(const std::string& text) {
    return ToUnicodeBuilder::Parse(text);
}

std::string ReadStreamBounded(QPDFObjectHandle stream, size_t maxBytes) {
    return cos::BoundedStreamData(stream, maxBytes);
}

}  // namespace host::font
