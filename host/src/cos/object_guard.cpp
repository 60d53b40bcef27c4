// Objects too large for qpdf to build. qpdf builds every element of an object when the object is
// first read, and reads all objects of an object stream at once after decoding the stream whole
// in memory; one object of a hostile file could cost gigabytes that way, and many objects each
// within the bounds as much together. Before anything else is read, the objects of a document
// are measured with a plain scan of their text; those beyond the bounds, and those beyond what
// the document's budget has left, are made null.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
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

// The elements of the value that starts here, counted up to one beyond `limit`: each number,
// name, string, keyword, array and dictionary is one.
size_t CountValueElements(pdfsyntax::Lexer& in, size_t limit) {
    size_t elements = 0;
    int depth = 0;
    for (;;) {
        // Keywords inside an array or dictionary are counted like any element: qpdf reads on
        // past a stray one. A stream's dictionary closes before its data.
        const pdfsyntax::Token token = in.Next();
        if (AtEnd(token, in)) return elements;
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

// The elements of the value that starts at offset, with `room` bytes to the next object,
// counted up to one beyond the bound. Each element takes at least a byte: a value with room
// for more than the bound is counted as qpdf reads it, on to its end wherever that is; a
// smaller one within its room, so that a value without an end costs its room and no more.
size_t CountObjectElements(const char* file, size_t size, size_t value, size_t room) {
    if (value >= size) return 0;
    const size_t limit = limits::Current().maxObjectElements;
    const size_t scanned = room > limit ? size - value : std::min(room, size - value);
    pdfsyntax::Lexer in = CountingLexer(std::string_view(file + value, scanned));
    return CountValueElements(in, limit);
}

// The objects of each object stream, by the stream's number, as the cross-references say.
using ObjectStreams = std::map<int, std::vector<QPDFObjGen>>;

// Makes an object null, saying why; for an object stream, which objects go with it.
void MakeNull(QPDF& q, DocState& state, QPDFObjGen og, const std::string& why,
              const ObjectStreams& objectStreams) {
    q.replaceObject(og, QPDFObjectHandle::newNull());
    std::string what = ObjectText(og) + " read as null: " + why;
    if (auto members = objectStreams.find(og.getObj());
        og.getGen() == 0 && members != objectStreams.end()) {
        state.NoteNulledObjectStream(og.getObj());
        constexpr size_t kNamed = 5;
        what += "; so are the objects in it (";
        for (size_t i = 0; i < members->second.size() && i < kNamed; ++i)
            what += (i > 0 ? ", " : "") + members->second[i].unparse(' ');
        if (members->second.size() > kNamed)
            what += " and " + std::to_string(members->second.size() - kNamed) + " more";
        what += ")";
    }
    RecordWarning(q.getFilename() + ": " + what);
    state.NoteUnread(what);
}

// An object or object stream as the budget sees it: what qpdf would build of it.
struct Measured {
    QPDFObjGen og;
    size_t elements;
    bool objectStream;
};

// Admits the measured objects to the document's budget, the smallest first: what a document
// cannot hold is given up in its largest pieces, and the many small objects that make its pages
// and fonts are kept. Those that do not fit are made null.
void AdmitToBudget(QPDF& q, DocState& state, std::vector<Measured> measured,
                   const ObjectStreams& objectStreams) {
    std::stable_sort(measured.begin(), measured.end(),
                     [](const Measured& a, const Measured& b) { return a.elements < b.elements; });
    for (const Measured& m : measured) {
        if (state.Take(m.elements * limits::kBytesPerElement)) continue;
        state.NoteBudgetSpent();
        MakeNull(q, state, m.og,
                 std::string(m.objectStream ? "an object stream of " : "") +
                     std::to_string(m.elements) +
                     " elements, more than is left of the memory allowed for the document's "
                     "objects (" +
                     SizeText(limits::Current().maxDocumentMemoryBytes) + ")",
                 objectStreams);
    }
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

// The objects qpdf finds when it rebuilds the cross-reference table of a damaged file: every
// "n g obj" at the start of a line, the last one of a number winning. Those of more elements
// than the bound are made null, the others measured.
void MeasureFoundObjects(QPDF& q, DocState& state, const char* file, size_t size,
                         const ObjectStreams& objectStreams, std::vector<Measured>& measured) {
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
    for (size_t pos = 0; pos < size;) {
        QPDFObjGen og;
        size_t value = 0;
        if (ReadObjectHeader(file, size, pos, &og, &value)) {
            close(pos);
            found.erase(og);  // a later object of the number replaces the earlier one
            previous = Found{value, og};
        }
        while (pos < size && file[pos] != '\n' && file[pos] != '\r') ++pos;
        ++pos;
    }
    close(size);
    for (const auto& [og, value] : found) {
        const size_t elements = CountObjectElements(file, size, value.first, value.second);
        if (elements > limits::Current().maxObjectElements) {
            MakeNull(q, state, og, TooManyElements(), objectStreams);
        } else {
            measured.push_back({og, elements, false});
        }
    }
}

}  // namespace

void NullOversizedObjects(QPDF& q, const std::string& path, DocState& state) {
    std::vector<std::pair<qpdf_offset_t, QPDFObjGen>> located;
    ObjectStreams objectStreams;
    const auto& xref = q.getXRefTable();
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
                    MakeNull(q, state, og, TooManyElements(), objectStreams);
                } else {
                    measured.push_back({og, elements, false});
                }
            }
        }
        i = next;
    }
    if (rebuilt && file) {
        // The objects as qpdf will find them take the place of those the table names.
        measured.clear();
        MeasureFoundObjects(q, state, file, size, objectStreams, measured);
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
                measured.push_back({og, elements, true});
            }
        }
        if (!why.empty()) MakeNull(q, state, og, why, objectStreams);
    }
    AdmitToBudget(q, state, std::move(measured), objectStreams);
}

}  // namespace host::cos
