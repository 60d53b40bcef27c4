/*
 * Collects the resources that a Type3 font's glyph procedures name and attaches copies of them to
 * the report's copy of the font. The walk starts at the source font, scans its content streams for
 * name tokens and looks each name up in the dictionaries of the place of use. Fonts, forms and
 * patterns found without resources of their own are scanned in the same way. The copies then go
 * into one new resource dictionary, shared by the font copy and by those dependent resources. The
 * plug-in limits bound nesting, streams, bytes, names and resources, so reaching one gives a
 * partial result rather than a failure.
 */
#include "Type3Resources.h"

#include <algorithm>
#include <cstring>

#include "Holders.h"
#include "PluginLimits.h"

namespace {

// Longer names are not names a resource dictionary can hold.
constexpr size_t kMaxNameLength = 127;

// The resource kinds a content stream names.
const char* const kCategories[] = {"Font",    "XObject", "ExtGState", "ColorSpace",
                                   "Pattern", "Shading", "Properties"};

bool IsWhite(unsigned char c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// strchr also matches the terminating zero of its string, so a zero byte has to be excluded here;
// IsWhite accounts for it.
bool IsDelimiter(unsigned char c) { return c != 0 && std::strchr("()<>[]{}/%", c) != nullptr; }

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

CosType TypeOf(const CosObj& obj) { return gCosHFT->CosObjGetType(obj); }

// Gives the empty string for a missing key or a value that is not a name, so callers can compare
// the result directly.
std::string NameValue(const CosObj& dict, const char* key) {
    CosObj value = gCosHFT->CosDictGet(dict, key);
    if (TypeOf(value) != CosName) return {};
    const char* text = gCoreHFT->AtomGetString(gCosHFT->CosNameValue(value));
    return text ? text : "";
}

bool HasOwnResources(const CosObj& obj) {
    return TypeOf(gCosHFT->CosDictGet(obj, "Resources")) == CosDict;
}

// Whether a resource draws content that takes its resources from where it is used: a Type3
// font, a form or a pattern without resources of its own.
bool TakesUseResources(const char* category, const CosObj& obj) {
    const CosType type = TypeOf(obj);
    // A stream can be asked for its Resources like a dictionary, because the entry sits in the
    // stream's attributes.
    if ((type != CosDict && type != CosStream) || HasOwnResources(obj)) return false;
    if (std::strcmp(category, "Font") == 0)
        return type == CosDict && NameValue(obj, "Subtype") == "Type3";
    if (std::strcmp(category, "XObject") == 0)
        return type == CosStream && NameValue(obj, "Subtype") == "Form";
    // A pattern that is a plain dictionary, such as a shading pattern, has no content stream and
    // so takes nothing from the place of use.
    return std::strcmp(category, "Pattern") == 0 && type == CosStream;
}

bool AddStream(CosObj /*key*/, CosObj value, void* clientData) {
    auto* streams = static_cast<std::vector<CosObj>*>(clientData);
    if (TypeOf(value) == CosStream) streams->push_back(value);
    // Returning false ends the enumeration once the limit is reached. Entries that are not streams
    // are passed over.
    return streams->size() < static_cast<size_t>(CurrentPluginLimits().maxType3Streams);
}

// The content streams of such a resource: a Type3 font's glyph procedures, or the stream
// itself.
std::vector<CosObj> ContentStreams(const CosObj& obj) {
    std::vector<CosObj> streams;
    if (TypeOf(obj) == CosStream) {
        streams.push_back(obj);
    } else {
        CosObj procs = gCosHFT->CosDictGet(obj, "CharProcs");
        if (TypeOf(procs) == CosDict) gCosHFT->CosObjEnum(procs, AddStream, &streams);
    }
    return streams;
}

// Finds what a font's glyph procedures name in the resources of the place of use, and what
// the Type3 fonts, forms and patterns found there name in turn.
class ResourceGatherer {
public:
    struct Resource {
        const char* category;
        std::string name;
        CosObj value;
        // Set while gathering and read again when the copies are linked to the new dictionary.
        bool takesUseResources;
    };

    explicit ResourceGatherer(const std::vector<CosObj>& useResources)
        : m_useResources(useResources) {}

    void Visit(const CosObj& obj, int depth) {
        const PluginLimits& limits = CurrentPluginLimits();
        if (depth > limits.maxType3Nesting) return;
        // Comparing with the objects already seen ends cycles, such as a form that names itself,
        // and spares a second scan of a shared one.
        for (const CosObj& seen : m_visited)
            if (gCosHFT->CosObjEqual(seen, obj)) return;
        m_visited.push_back(obj);

        std::set<std::string> names;
        for (const CosObj& stream : ContentStreams(obj)) {
            // Both counters run over the whole walk, not over one object, so nested forms draw on
            // the same allowance as the font.
            if (m_nStreams >= limits.maxType3Streams || m_nBytes >= limits.maxType3StreamBytes)
                break;
            ++m_nStreams;
            const std::string data = Read(stream, limits.maxType3StreamBytes - m_nBytes);
            m_nBytes += static_cast<long long>(data.size());
            CollectContentNames(data.data(), data.size(), names, limits.maxType3Names);
        }
        for (const std::string& name : names) {
            // A name is looked up once: the place of use answers the same for every font.
            if (m_lookedUp.size() >= limits.maxType3Names || !m_lookedUp.insert(name).second)
                continue;
            // The scan keeps names without their operators, so it is unknown which kind is meant.
            // Each name is tried in every category, and one name may yield both a font and a form.
            for (const char* category : kCategories) {
                if (m_resources.size() >= limits.maxType3Resources) return;
                CosObj value = Lookup(category, name);
                if (TypeOf(value) == CosNull) continue;
                const bool dependent = TakesUseResources(category, value);
                m_resources.push_back({category, name, value, dependent});
                // The recursion appends to m_resources and may move its elements; value is a local
                // copy and stays valid.
                if (dependent) Visit(value, depth + 1);
            }
        }
    }

    const std::vector<Resource>& Resources() const { return m_resources; }

private:
    // The first dictionary of the place of use, innermost first, that names the resource.
    CosObj Lookup(const char* category, const std::string& name) const {
        // A dictionary that lacks the category or the name does not end the search; the next outer
        // one is asked.
        for (const CosObj& resources : m_useResources) {
            CosObj group = gCosHFT->CosDictGet(resources, category);
            if (TypeOf(group) == CosDict && gCosHFT->CosDictKnown(group, name.c_str()))
                return gCosHFT->CosDictGet(group, name.c_str());
        }
        return CosObj();
    }

    static std::string Read(const CosObj& stream, long long room) {
        std::string data;
        holders::StmHolder stm(gCosHFT->CosStreamOpenStm(stream, cosOpenFiltered));
        char buffer[16 * 1024];
        while (static_cast<long long>(data.size()) < room) {
            // Asking for no more than the remaining room keeps the total within the limit: with
            // 20000 bytes of room, the reads ask for at most 16384 bytes and then for what is
            // left.
            const auto want = static_cast<ASInt32>(
                std::min<long long>(sizeof buffer, room - static_cast<long long>(data.size())));
            const ASInt32 got = gCosHFT->ASStmRead(buffer, 1, want, stm.Get());
            if (got <= 0) break;
            data.append(buffer, static_cast<size_t>(std::min(got, want)));
        }
        return data;
    }

    // Held by reference: the caller's vector must outlive the gatherer.
    const std::vector<CosObj>& m_useResources;
    std::vector<CosObj> m_visited;
    std::set<std::string> m_lookedUp;
    std::vector<Resource> m_resources;
    int m_nStreams = 0;
    long long m_nBytes = 0;
};

}  // namespace

void CollectContentNames(const char* data, size_t length, std::set<std::string>& names,
                         size_t limit) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    // The limit counts names already in the set on entry, so several streams can share one set and
    // one limit.
    while (i < length && names.size() < limit) {
        const unsigned char c = p[i];
        if (IsWhite(c)) {
            ++i;
        } else if (c == '%') {
            while (i < length && p[i] != '\n' && p[i] != '\r') ++i;
        } else if (c == '(') {
            // A string, with nested parentheses and escapes.
            int depth = 0;
            // The first step sees the opening parenthesis itself and raises depth to 1. "(a(b)c)"
            // goes 1, 2, 1, 0 and ends at the last parenthesis; a backslash skips the byte after
            // it, so "\)" does not close.
            for (; i < length; ++i) {
                if (p[i] == '\\') {
                    ++i;
                } else if (p[i] == '(') {
                    ++depth;
                } else if (p[i] == ')' && --depth == 0) {
                    ++i;
                    break;
                }
            }
        } else if (c == '<') {
            if (i + 1 < length && p[i + 1] == '<') {
                // Only the two brackets of a dictionary are skipped, so names inside it are still
                // collected. A hex string is skipped whole.
                i += 2;
            } else {
                while (i < length && p[i] != '>') ++i;
                ++i;
            }
        } else if (c == '/') {
            std::string name;
            for (++i; i < length && !IsWhite(p[i]) && !IsDelimiter(p[i]);) {
                unsigned char ch = p[i++];
                // Decodes the #xx form so that the name matches its dictionary key: "/A#42"
                // becomes "AB". A "#" without two hex digits behind it stays as it is.
                if (ch == '#' && i + 1 < length && HexValue(p[i]) >= 0 && HexValue(p[i + 1]) >= 0) {
                    ch = static_cast<unsigned char>(HexValue(p[i]) * 16 + HexValue(p[i + 1]));
                    i += 2;
                }
                // Growth stops at 128 characters, one over the maximum. That marks the name as too
                // long, and it is dropped below instead of being cut to a different name.
                if (name.size() <= kMaxNameLength) name.push_back(static_cast<char>(ch));
            }
            // A zero byte, possible through "#00", would cut the name short when it is looked up
            // as a C string.
            if (!name.empty() && name.size() <= kMaxNameLength &&
                name.find('\0') == std::string::npos)
                names.insert(name);
        } else if (IsDelimiter(c)) {
            ++i;
        } else {
            // An operator or a number.
            const size_t start = i;
            while (i < length && !IsWhite(p[i]) && !IsDelimiter(p[i])) ++i;
            if (i - start == 2 && p[start] == 'I' && p[start + 1] == 'D') {
                // Inline image data runs up to an "EI" that stands alone.
                for (++i; i + 1 < length; ++i) {
                    if (p[i] == 'E' && p[i + 1] == 'I' && IsWhite(p[i - 1]) &&
                        (i + 2 == length || IsWhite(p[i + 2]) || IsDelimiter(p[i + 2])))
                        break;
                }
                // Moves behind "EI". Without one, the index passes the end and the outer loop
                // finishes.
                i += 2;
            }
        }
    }
}

int GiveType3FontResources(const CosObj& font, const CosObj& copy,
                           const std::vector<CosObj>& useResources, CosDoc report) {
    // In these cases the copy stays untouched; resources it already has are not merged with
    // others.
    if (useResources.empty() || TypeOf(copy) != CosDict || HasOwnResources(copy)) return 0;
    ResourceGatherer gatherer(useResources);
    gatherer.Visit(font, 0);
    const auto& found = gatherer.Resources();
    if (found.empty()) return 0;

    // Made indirect because several objects refer to it: the font copy and each dependent
    // resource. They may be linked while it is still being filled, since they refer to the same
    // object.
    CosObj resources = gCosHFT->CosNewDict(report, true, 8);
    for (const char* category : kCategories) {
        CosObj group;
        for (const auto& resource : found) {
            // Comparing pointers is enough, because each category pointer was taken from
            // kCategories itself.
            if (resource.category != category) continue;
            // The group is made with its first member, so categories without a match leave no
            // empty dictionary.
            if (TypeOf(group) == CosNull) group = gCosHFT->CosNewDict(report, false, 4);
            // The copy is indirect exactly when the source value is.
            CosObj value = gCosHFT->CosObjCopy(resource.value, report,
                                               gCosHFT->CosObjIsIndirect(resource.value));
            // What the procedures draw with takes its resources from the same place.
            if (resource.takesUseResources && !HasOwnResources(value))
                gCosHFT->CosDictPut(value, "Resources", resources);
            gCosHFT->CosDictPut(group, resource.name.c_str(), value);
        }
        if (TypeOf(group) != CosNull) gCosHFT->CosDictPut(resources, category, group);
    }
    gCosHFT->CosDictPut(copy, "Resources", resources);
    return static_cast<int>(found.size());
}
