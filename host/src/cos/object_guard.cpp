// Objects too large for qpdf to build. qpdf builds every element of an object when the object is
// first read, and reads all objects of an object stream at once after decoding the stream whole
// in memory; one object of a hostile file could cost gigabytes that way, and many objects each
// within the bounds as much together. Before anything else is read, the objects of a document
// are measured with a plain scan of their text; those beyond the bounds, and those beyond what
// the document's budget has left, are made null. Before even qpdf reads the file, the objects it
// declares are counted: qpdf holds an entry for each.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "cos/cos_internal.h"
#include "host_limits.h"
#include "syntax/lexer.h"

namespace host::cos {

namespace {

using pdfsyntax::IsDelimiter;
using pdfsyntax::IsWhite;
using pdfsyntax::Kind;

// Tokens counted, never decoded; hex strings run to their '>' whatever they hold.
pdfsyntax::Lexer CountingLexer(std::string_view data) {
    pdfsyntax::Lexer::Options options;
    options.lenientHex = true;
    options.decode = false;
    return pdfsyntax::Lexer(data, options);
}

// The end of the data: no token, or a comment the data ends in.
bool AtEnd(const pdfsyntax::Token& t, const pdfsyntax::Lexer& lexer) {
    return t.kind == Kind::kEnd || t.start >= lexer.Data().size();
}

bool IsOpen(Kind k) { return k == Kind::kArrayOpen || k == Kind::kDictOpen; }
bool IsClose(Kind k) { return k == Kind::kArrayClose || k == Kind::kDictClose; }

// Reads "n g obj" at offset (after white space), looking at no more than a few dozen bytes, as
// qpdf does when it looks for an object. Sets *value to where the object's value starts.
bool ReadObjectHeader(const char* file, size_t size, size_t offset, QPDFObjGen* og, size_t* value) {
    const size_t end = std::min(size, offset + 64);
    size_t pos = offset;
    auto skipWhite = [&] {
        size_t from = pos;
        while (pos < end && IsWhite(static_cast<unsigned char>(file[pos]))) ++pos;
        return pos > from;
    };
    auto number = [&](int* out) {
        size_t from = pos;
        long long n = 0;
        while (pos < end && pos - from < 9 && file[pos] >= '0' && file[pos] <= '9')
            n = n * 10 + (file[pos++] - '0');
        *out = static_cast<int>(n);
        return pos > from;
    };
    int numbers[2];
    skipWhite();
    if (!number(&numbers[0]) || !skipWhite() || !number(&numbers[1]) || !skipWhite()) return false;
    if (end - pos < 3 || std::memcmp(file + pos, "obj", 3) != 0) return false;
    pos += 3;
    if (pos < size && !IsWhite(static_cast<unsigned char>(file[pos])) &&
        !IsDelimiter(static_cast<unsigned char>(file[pos])))
        return false;
    *og = QPDFObjGen(numbers[0], numbers[1]);
    *value = pos;
    return true;
}

// Finds the references ("n g R") among the tokens it is shown, and whether each is the value of
// a page tree's /Pages or /Kids: those lead to the pages themselves.
class ReferenceFinder {
public:
    template <typename OnReference>
    void See(const pdfsyntax::Token& token, OnReference&& onReference) {
        if (token.kind == Kind::kKeyword && token.text == "R" && m_integers >= 2) {
            long long number = 0, generation = 0;
            if (pdfsyntax::ParseInteger(m_number, number) &&
                pdfsyntax::ParseInteger(m_generation, generation) && number > 0 &&
                number <= kMaxNumber && generation >= 0 && generation <= kMaxNumber)
                onReference(QPDFObjGen(static_cast<int>(number), static_cast<int>(generation)),
                            m_pageTreeKey);
            m_integers = 0;
            return;
        }
        if (token.kind == Kind::kInteger) {
            m_number = m_generation;
            m_generation = token.text;
            ++m_integers;
            return;
        }
        m_integers = 0;
        if (token.kind == Kind::kName) {
            std::string_view name = token.text;
            if (!name.empty() && name.front() == '/') name.remove_prefix(1);
            m_pageTreeKey = name == "Pages" || name == "Kids";
        }
    }

private:
    static constexpr long long kMaxNumber = std::numeric_limits<int>::max();
    std::string_view m_number, m_generation;
    int m_integers = 0;
    bool m_pageTreeKey = false;
};

// The elements of the value that starts here, counted up to one beyond `limit`: each number,
// name, string, keyword, array and dictionary is one. Each token of the value is shown to
// onToken.
template <typename OnToken>
size_t WalkValue(pdfsyntax::Lexer& in, size_t limit, OnToken&& onToken) {
    size_t elements = 0;
    int depth = 0;
    for (;;) {
        // Keywords inside an array or dictionary are counted like any element: qpdf reads on
        // past a stray one. A stream's dictionary closes before its data.
        const pdfsyntax::Token token = in.Next();
        if (AtEnd(token, in)) return elements;
        onToken(token);
        if (IsClose(token.kind)) {
            if (depth <= 1) return elements;
            --depth;
            continue;
        }
        if (++elements > limit) return elements;
        if (IsOpen(token.kind)) {
            ++depth;
        } else if (depth == 0) {
            return elements;  // a plain value (or the first number of a reference)
        }
    }
}

size_t CountValueElements(pdfsyntax::Lexer& in, size_t limit) {
    return WalkValue(in, limit, [](const pdfsyntax::Token&) {});
}

// The elements of all objects of decoded object-stream data (its header included), counted up
// to one beyond `limit`.
size_t CountAllElements(const std::string& data, size_t limit) {
    pdfsyntax::Lexer in = CountingLexer(data);
    size_t elements = 0;
    for (pdfsyntax::Token token = in.Next(); !AtEnd(token, in); token = in.Next()) {
        if (!IsClose(token.kind) && ++elements > limit) break;
    }
    return elements;
}

// The text of the value that starts at offset, with `room` bytes to the next object, as far as
// it is read. Each element takes at least a byte: a value with room for more than the bound is
// read as qpdf reads it, on to its end wherever that is; a smaller one within its room, so that
// a value without an end costs its room and no more.
std::string_view ValueText(const char* file, size_t size, size_t value, size_t room) {
    if (value >= size) return {};
    const size_t scanned =
        room > limits::Current().maxObjectElements ? size - value : std::min(room, size - value);
    return std::string_view(file + value, scanned);
}

// The elements of that value, counted up to one beyond the bound.
size_t CountObjectElements(const char* file, size_t size, size_t value, size_t room) {
    pdfsyntax::Lexer in = CountingLexer(ValueText(file, size, value, room));
    return CountValueElements(in, limits::Current().maxObjectElements);
}

// qpdf's cross-reference table, which it hands out only as a copy: one is made, and passed on.
using CrossReferences = std::map<QPDFObjGen, QPDFXRefEntry>;

// The objects of each object stream, by the stream's number, as the cross-references say.
using ObjectStreams = std::map<int, std::vector<QPDFObjGen>>;

// Makes objects null, saying why; for an object stream, which objects go with it. The first
// hundred are named one by one, in a warning and in the document's list of what was left
// unread; of the rest, which a hostile file can make millions, only their number is told.
class Nulling {
public:
    Nulling(QPDF& q, DocState& state, const ObjectStreams& objectStreams)
        : m_q(q), m_state(state), m_objectStreams(objectStreams) {}

    void Null(QPDFObjGen og, const std::string& why) {
        m_q.replaceObject(og, QPDFObjectHandle::newNull());
        auto members = m_objectStreams.find(og.getObj());
        const bool objectStream = og.getGen() == 0 && members != m_objectStreams.end();
        if (objectStream) m_state.NoteNulledObjectStream(og.getObj());
        if (++m_nulled > kNamed) return;
        std::string what = ObjectText(og) + " read as null: " + why;
        if (objectStream) {
            constexpr size_t kMembersNamed = 5;
            what += "; so are the objects in it (";
            for (size_t i = 0; i < members->second.size() && i < kMembersNamed; ++i)
                what += (i > 0 ? ", " : "") + members->second[i].unparse(' ');
            if (members->second.size() > kMembersNamed)
                what += " and " + std::to_string(members->second.size() - kMembersNamed) + " more";
            what += ")";
        }
        Tell(what);
    }

    // Tells how many were left unnamed.
    void Finish() {
        if (m_nulled <= kNamed) return;
        Tell(std::to_string(m_nulled - kNamed) +
             " more objects read as null, each for one of the reasons above");
    }

private:
    static constexpr size_t kNamed = 100;
    void Tell(const std::string& what) {
        RecordWarning(m_q.getFilename() + ": " + what);
        m_state.NoteUnread(what);
    }

    QPDF& m_q;
    DocState& m_state;
    const ObjectStreams& m_objectStreams;
    size_t m_nulled = 0;
};

// An object or object stream as the budget sees it: what qpdf would build of it. For an object
// of the file's own, where its value starts and the room to the next object.
struct Measured {
    QPDFObjGen og;
    uint32_t elements = 0;  // no more than the bound of one object
    bool objectStream = false;
    bool seen = false;  // admitted, or made null
    size_t value = 0;
    size_t room = 0;
};

Measured OwnObject(QPDFObjGen og, size_t elements, size_t value, size_t room) {
    Measured m;
    m.og = og;
    m.elements = static_cast<uint32_t>(elements);
    m.value = value;
    m.room = room;
    return m;
}

bool operator<(const Measured& a, const Measured& b) {
    return std::tie(a.og, a.objectStream) < std::tie(b.og, b.objectStream);
}

// Admits the measured objects to the document's budget. First what the catalog reaches, the
// page tree before all else: without those the document cannot be opened at all, and a file
// can hold any number of objects that nothing uses. Then the rest the smallest first: what a
// document cannot hold is given up in its largest pieces. Those that do not fit are made null.
void AdmitToBudget(QPDF& q, DocState& state, const CrossReferences& xref,
                   std::vector<Measured> measured, Nulling& nulling, const char* file,
                   size_t size) {
    std::sort(measured.begin(), measured.end());
    auto find = [&](QPDFObjGen og, bool objectStream) -> Measured* {
        Measured key;
        key.og = og;
        key.objectStream = objectStream;
        auto it = std::lower_bound(measured.begin(), measured.end(), key);
        return it != measured.end() && it->og == og && it->objectStream == objectStream ? &*it
                                                                                        : nullptr;
    };
    auto admit = [&](Measured& m) {
        m.seen = true;
        if (state.Take(size_t{m.elements} * limits::kBytesPerElement)) return true;
        state.NoteBudgetSpent();
        nulling.Null(m.og, std::string(m.objectStream ? "an object stream of " : "") +
                               std::to_string(m.elements) +
                               " elements, more than is left of the memory allowed for the "
                               "document's objects (" +
                               SizeText(limits::Current().maxDocumentMemoryBytes) + ")");
        return false;
    };

    // Each object is admitted once and only what an admitted object refers to is queued, so
    // the queue stays within the budget's count of elements.
    std::deque<QPDFObjGen> reached;
    for (const char* key : {"/Root", "/Info"}) {
        QPDFObjectHandle entry = q.getTrailer().getKey(key);
        if (entry.isIndirect()) reached.push_back(entry.getObjGen());
    }
    std::vector<QPDFObjGen> front, back;
    auto onReference = [&](QPDFObjGen og, bool pageTree) {
        (pageTree ? front : back).push_back(og);
    };
    while (!reached.empty()) {
        const QPDFObjGen og = reached.front();
        reached.pop_front();
        Measured* m = find(og, false);
        if (!m) {
            auto entry = xref.find(og);
            if (entry == xref.end() || entry->second.getType() != 2) continue;
            m = find(QPDFObjGen(entry->second.getObjStreamNumber(), 0), true);
        }
        if (!m || m->seen || !admit(*m)) continue;
        front.clear();
        back.clear();
        ReferenceFinder finder;
        auto see = [&](const pdfsyntax::Token& token) { finder.See(token, onReference); };
        if (m->objectStream) {
            bool ok = false;
            const std::string data =
                StreamData(q.getObjectByID(m->og.getObj(), 0), true, &ok, false);
            pdfsyntax::Lexer in = CountingLexer(data);
            for (pdfsyntax::Token token = in.Next(); !AtEnd(token, in); token = in.Next())
                see(token);
        } else {
            pdfsyntax::Lexer in = CountingLexer(ValueText(file, size, m->value, m->room));
            WalkValue(in, limits::Current().maxObjectElements, see);
        }
        reached.insert(reached.begin(), front.begin(), front.end());
        reached.insert(reached.end(), back.begin(), back.end());
    }

    std::vector<Measured*> rest;
    for (Measured& m : measured)
        if (!m.seen) rest.push_back(&m);
    std::stable_sort(rest.begin(), rest.end(), [](const Measured* a, const Measured* b) {
        return a->elements < b->elements;
    });
    for (Measured* m : rest) admit(*m);
}

std::string TooManyElements() {
    return "more than " + std::to_string(limits::Current().maxObjectElements) + " elements";
}

// A read-only mapping of a whole file.
class MappedFile {
public:
    explicit MappedFile(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size > 0) {
            void* data =
                ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (data != MAP_FAILED) {
                m_data = static_cast<const char*>(data);
                m_size = static_cast<size_t>(st.st_size);
            }
        }
        ::close(fd);
    }
    ~MappedFile() {
        if (m_data) ::munmap(const_cast<char*>(m_data), m_size);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    const char* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    const char* m_data = nullptr;
    size_t m_size = 0;
};

// Calls onHeader(offset, object, value start) for each "n g obj" at the start of a line, where
// qpdf looks for objects when it rebuilds the cross-references of a damaged file.
template <typename OnHeader>
void ForEachObjectHeader(const char* file, size_t size, OnHeader&& onHeader) {
    for (size_t pos = 0; pos < size;) {
        QPDFObjGen og;
        size_t value = 0;
        if (ReadObjectHeader(file, size, pos, &og, &value)) onHeader(pos, og, value);
        while (pos < size && file[pos] != '\n' && file[pos] != '\r') ++pos;
        ++pos;
    }
}

// The objects qpdf finds when it rebuilds the cross-reference table of a damaged file: every
// "n g obj" at the start of a line, the last one of a number winning. Those of more elements
// than the bound are made null, the others measured.
void MeasureFoundObjects(Nulling& nulling, const char* file, size_t size,
                         std::vector<Measured>& measured) {
    struct Found {
        size_t value;
        QPDFObjGen og;
    };
    // Where the values start, and the room to the next object.
    std::map<QPDFObjGen, std::pair<size_t, size_t>> found;
    std::optional<Found> previous;
    auto close = [&](size_t end) {
        if (previous && end > previous->value)
            found[previous->og] = {previous->value, end - previous->value};
    };
    ForEachObjectHeader(file, size, [&](size_t pos, QPDFObjGen og, size_t value) {
        close(pos);
        found.erase(og);  // a later object of the number replaces the earlier one
        previous = Found{value, og};
    });
    close(size);
    for (const auto& [og, value] : found) {
        const size_t elements = CountObjectElements(file, size, value.first, value.second);
        if (elements > limits::Current().maxObjectElements) {
            nulling.Null(og, TooManyElements());
        } else {
            measured.push_back(OwnObject(og, elements, value.first, value.second));
        }
    }
}

// Entries are counted no further than this: far beyond any bound, and no sum overflows.
constexpr long long kMaxEntriesCounted = 1LL << 40;

// The keys of the dictionary after a section of cross-references that lead on: /Prev and
// /XRefStm (further sections), /Size and /Index (the entries of a cross-reference stream).
struct SectionKeys {
    std::optional<long long> prev, xrefStm, size;
    std::optional<long long> indexed;  // the counts of /Index, summed
};

SectionKeys ReadSectionKeys(std::string_view text) {
    SectionKeys keys;
    pdfsyntax::Lexer in = CountingLexer(text);
    // A trailer holds a handful of keys; the bound only stops a dictionary without an end.
    constexpr int kMaxTokens = 100'000;
    int depth = 0, tokens = 0;
    auto next = [&] {
        pdfsyntax::Token t = in.Next();
        ++tokens;
        if (IsOpen(t.kind)) ++depth;
        if (IsClose(t.kind)) --depth;
        return t;
    };
    auto integer = [](const pdfsyntax::Token& t) -> std::optional<long long> {
        long long n = 0;
        if (t.kind != Kind::kInteger || !pdfsyntax::ParseInteger(t.text, n) || n < 0)
            return std::nullopt;
        return n;
    };
    if (next().kind != Kind::kDictOpen) return keys;
    while (depth > 0 && tokens < kMaxTokens) {
        const pdfsyntax::Token t = next();
        if (AtEnd(t, in)) break;
        if (depth != 1 || t.kind != Kind::kName) continue;
        std::string_view key = t.text;
        if (!key.empty() && key.front() == '/') key.remove_prefix(1);
        if (key == "Index") {
            if (next().kind != Kind::kArrayOpen) continue;
            long long sum = 0;
            for (bool count = false; tokens < kMaxTokens; count = !count) {
                const std::optional<long long> n = integer(next());
                if (!n) break;
                if (count) sum = std::min(sum + *n, kMaxEntriesCounted);
            }
            keys.indexed = sum;
        } else if (key == "Prev" || key == "XRefStm" || key == "Size") {
            (key == "Prev"   ? keys.prev
             : key == "Size" ? keys.size
                             : keys.xrefStm) = integer(next());
        }
    }
    return keys;
}

// The entries qpdf will hold for the cross-references of a file: those its sections declare,
// followed from the last as qpdf follows them, and, for when qpdf rebuilds them, every
// "n g obj" at the start of a line. A cross-reference stream declares its entries in a few
// bytes however many they are, and compressed data holds millions in a few kilobytes.
size_t CrossReferenceEntries(const char* file, size_t size) {
    const std::string_view data(file, size);
    size_t declared = 0;
    const size_t at = data.rfind("startxref");
    if (at != std::string_view::npos && size - at <= 1024) {
        pdfsyntax::Lexer in = CountingLexer(data.substr(at + 9));
        const pdfsyntax::Token first = in.Next();
        long long offset = 0;
        std::vector<size_t> pending;
        if (first.kind == Kind::kInteger && pdfsyntax::ParseInteger(first.text, offset) &&
            offset >= 0)
            pending.push_back(static_cast<size_t>(offset));
        // Real files have a section for each update; a chain of more is not followed further.
        constexpr size_t kMaxSections = 64;
        std::set<size_t> visited;
        while (!pending.empty() && visited.size() < kMaxSections) {
            const size_t pos = pending.back();
            pending.pop_back();
            if (pos >= size || !visited.insert(pos).second) continue;
            pdfsyntax::Lexer section = CountingLexer(data.substr(pos));
            const pdfsyntax::Token t = section.Next();
            SectionKeys keys;
            if (t.kind == Kind::kKeyword && t.text == "xref") {
                // A table: each entry takes 20 bytes up to its trailer.
                const size_t trailer = data.find("trailer", pos);
                if (trailer == std::string_view::npos) continue;
                declared += (trailer - pos) / 20;
                keys = ReadSectionKeys(data.substr(trailer + 7));
            } else {
                QPDFObjGen og;
                size_t value = 0;
                if (!ReadObjectHeader(file, size, pos, &og, &value)) continue;
                keys = ReadSectionKeys(data.substr(value));
                declared +=
                    static_cast<size_t>(keys.indexed ? *keys.indexed : keys.size.value_or(0));
            }
            for (const auto& further : {keys.prev, keys.xrefStm})
                if (further) pending.push_back(static_cast<size_t>(*further));
            declared = std::min(declared, static_cast<size_t>(kMaxEntriesCounted));
        }
    }
    size_t headers = 0;
    ForEachObjectHeader(file, size, [&](size_t, QPDFObjGen, size_t) { ++headers; });
    return std::max(declared, headers);
}

}  // namespace

void NullOversizedObjects(QPDF& q, const std::string& path, DocState& state) {
    std::vector<std::pair<qpdf_offset_t, QPDFObjGen>> located;
    ObjectStreams objectStreams;
    const CrossReferences xref = q.getXRefTable();
    for (const auto& [og, entry] : xref) {
        if (entry.getType() == 1) {
            located.emplace_back(entry.getOffset(), og);
        } else if (entry.getType() == 2) {
            objectStreams[entry.getObjStreamNumber()].push_back(og);
        }
    }
    std::sort(located.begin(), located.end());

    const MappedFile mapped(path);
    const char* file = mapped.Data();
    const size_t size = mapped.Size();
    Nulling nulling(q, state, objectStreams);
    std::vector<Measured> measured;
    bool rebuilt = false;  // qpdf will rebuild the cross-references when it reads the objects
    for (size_t i = 0; i < located.size();) {
        const qpdf_offset_t offset = located[i].first;
        size_t next = i;
        while (next < located.size() && located[next].first == offset) ++next;
        const size_t end = next < located.size() ? static_cast<size_t>(located[next].first) : size;
        QPDFObjGen og;
        size_t value = 0;
        const bool header = offset > 0 && file && static_cast<size_t>(offset) < size &&
                            ReadObjectHeader(file, size, static_cast<size_t>(offset), &og, &value);
        for (size_t k = i; k < next; ++k) {
            if (offset == 0) continue;  // qpdf reads these as null
            if (!header || located[k].second != og) {
                rebuilt = true;
            } else if (end > value) {
                const size_t elements = CountObjectElements(file, size, value, end - value);
                if (elements > limits::Current().maxObjectElements) {
                    nulling.Null(og, TooManyElements());
                } else {
                    measured.push_back(OwnObject(og, elements, value, end - value));
                }
            }
        }
        i = next;
    }
    decltype(located)().swap(located);  // a few dozen megabytes for a file of a million objects
    if (rebuilt && file) {
        // The objects as qpdf will find them take the place of those the table names.
        measured.clear();
        MeasureFoundObjects(nulling, file, size, measured);
    }

    // An object stream that is made null leaves every object in it null.
    size_t decoded = 0;
    for (const auto& [number, members] : objectStreams) {
        const QPDFObjGen og(number, 0);
        auto entry = xref.find(og);
        if (entry == xref.end()) continue;  // no such object: qpdf finds nothing in it
        std::string why;
        if (entry->second.getType() != 1) {
            // Not a stream of its own in the file: reading it would decode another object
            // stream before that one was measured.
            why = "an object stream kept inside another object stream";
        } else if (decoded >= limits::Current().maxObjectStreamBytesPerDocument) {
            why = "object streams of the document decode to more than " +
                  std::to_string(limits::Current().maxObjectStreamBytesPerDocument) + " bytes";
        } else {
            QPDFObjectHandle stream = q.getObjectByID(number, 0);
            if (!stream.isStream()) continue;  // qpdf reports that itself
            bool ok = false;
            const std::string data = StreamData(stream, true, &ok, false);
            decoded += data.size();
            if (!ok) continue;  // undecodable: qpdf gives up on it as well
            if (data.size() >= limits::Current().maxDecodedStreamBytes) {
                why = "an object stream decoding to " +
                      std::to_string(limits::Current().maxDecodedStreamBytes) + " bytes or more";
            } else if (const size_t elements =
                           CountAllElements(data, limits::Current().maxObjectElements);
                       elements > limits::Current().maxObjectElements) {
                why = "an object stream of more than " +
                      std::to_string(limits::Current().maxObjectElements) + " elements";
            } else {
                Measured m;
                m.og = og;
                m.objectStream = true;
                m.elements = static_cast<uint32_t>(elements);
                measured.push_back(m);
            }
        }
        if (!why.empty()) nulling.Null(og, why);
    }
    AdmitToBudget(q, state, xref, std::move(measured), nulling, file, size);
    nulling.Finish();
}

void RefuseTooManyObjects(const std::string& path) {
    const MappedFile mapped(path);
    if (!mapped.Data()) return;  // qpdf says what is wrong with it
    const size_t entries = CrossReferenceEntries(mapped.Data(), mapped.Size());
    const size_t bound = limits::Current().maxCrossReferenceEntries;
    if (entries > bound)
        throw Error(errLimitExceeded, path + ": it declares " + std::to_string(entries) +
                                          " objects, more than the " + std::to_string(bound) +
                                          " a document may have");
}

}  // namespace host::cos
