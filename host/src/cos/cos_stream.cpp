// Bounded reading of stream data.

#include <algorithm>
#include <qpdf/Pipeline.hh>
#include <stdexcept>

#include "cos/cos_internal.h"
#include "host_limits.h"

namespace host::cos {

namespace {

// Reads a stream's data through a qpdf pipeline that appends to a string and throws as soon as
// more arrives than its cap allows. Both readers first empty the warnings waiting on the qpdf
// objects involved, so that what is there afterwards was raised by this read alone. The sink's
// flag then decides the path: a cut is told once and the decoders' own complaints dropped, while
// an uncut read has its warnings recorded. StreamData gives up data that raised any warning,
// whereas BoundedStreamData keeps what it got. KeepOpenStream then charges the bytes to the
// document's budget.
struct LimitReached : std::runtime_error {
    LimitReached() : std::runtime_error("decoded stream data limit reached") {}
};

// Collects up to a fixed number of bytes, then stops the decoder by throwing, so that a
// small stream that inflates without end costs no more than the bound.
class BoundedSink final : public Pipeline {
public:
    BoundedSink(std::string& out, size_t cap)
        : Pipeline("bounded sink", nullptr), m_out(out), m_cap(cap) {}
    void write(unsigned char const* data, size_t len) override {
        // Cannot wrap as long as the string is no longer than the cap at the start: each write
        // adds at most the room left. With a cap of 10 and 8 bytes held, a write of 5 appends 2
        // and throws. Data that ends exactly at the cap does not count as cut.
        const size_t room = m_cap - m_out.size();
        if (len > room) {
            m_out.append(reinterpret_cast<const char*>(data), room);
            // Set before the throw because the callers catch every std::exception alike and tell a
            // cut from a decoding failure by this flag only.
            m_full = true;
            throw LimitReached();
        }
        m_out.append(reinterpret_cast<const char*>(data), len);
    }
    void finish() override {}
    bool Full() const { return m_full; }

private:
    std::string& m_out;
    size_t m_cap;
    bool m_full = false;
};

// An empty filter array counts as no filter, so its data is described as long rather than as
// inflating.
bool HasFilters(QPDFObjectHandle& stream) {
    QPDFObjectHandle filter = stream.getDict().getKey("/Filter");
    return filter.isName() || (filter.isArray() && filter.getArrayNItems() > 0);
}

// The qpdf objects a stream's data is read through: the stream's own and, for a copy of
// another document's stream, that document's, whose decoder does the work.
std::vector<QPDF*> ReadersOf(QPDFObjectHandle& stream) {
    std::vector<QPDF*> readers;
    if (QPDF* owner = stream.getOwningQPDF()) readers.push_back(owner);
    // A stream that is not a copy has its own document as origin; the comparison keeps that
    // document from being listed twice.
    if (auto origin = OriginOf(stream).first; origin && &origin->Qpdf() != stream.getOwningQPDF())
        readers.push_back(&origin->Qpdf());
    return readers;
}

void DiscardWarnings(const std::vector<QPDF*>& readers) {
    // getWarnings empties qpdf's list as it returns it, so calling it and ignoring the result is
    // what discards them.
    for (QPDF* reader : readers)
        if (reader->anyWarnings()) reader->getWarnings();
}

// Data cut at the cap: the decoders' complaints about being stopped are our own doing and
// are dropped; what happened is said once, naming the object as the file numbers it.
void NoteCut(QPDFObjectHandle& stream, const std::vector<QPDF*>& readers, size_t cap,
             bool filtered) {
    DiscardWarnings(readers);
    auto [state, og] = OriginOf(stream);
    const std::string what = ObjectText(og) + ": stream data " +
                             (filtered ? "inflates past " : "is longer than ") + SizeText(cap) +
                             "; the rest is not read";
    RecordWarning(what);
    // The note goes to the document the stream first came from, which for a copy is not the one it
    // is read in.
    if (state) state->NoteUnread(what);
}

// Records the warnings that reading a stream's data raised; how many. A copy's are raised in
// the document it was copied into ("empty PDF", a report) and are told of the original object.
size_t RecordReadWarnings(QPDFObjectHandle& stream, const std::vector<QPDF*>& readers) {
    const QPDFObjGen og = stream.isIndirect() ? stream.getObjGen() : QPDFObjGen();
    const auto origin = OriginOf(stream);
    const bool copy = origin.first && origin.second != og;
    size_t count = 0;
    for (QPDF* reader : readers) {
        for (const auto& w : TakeWarnings(*reader)) {
            // The detail leaves out the file and object that what() puts in front, since for a
            // copy those would name the wrong place.
            RecordWarning(copy ? ObjectText(origin.second) + ": " + w.getMessageDetail()
                               : std::string(w.what()));
            ++count;
        }
    }
    return count;
}

}  // namespace

std::string SizeText(size_t bytes) {
    // Only exact multiples are shortened: 3145728 gives "3 MB", 2048 gives "2 KB" and 1536 stays
    // "1536 bytes". Zero divides evenly by everything, hence the test that sends it to the last
    // line.
    if (bytes > 0 && bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes > 0 && bytes % (size_t{1} << 10) == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

std::string ObjectText(QPDFObjGen og) {
    return og.isIndirect() ? "object " + og.unparse(' ') : std::string("a stream");
}

std::vector<QPDFExc> TakeWarnings(QPDF& qpdf) {
    std::vector<QPDFExc> warnings;
    if (!qpdf.anyWarnings()) return warnings;
    warnings = qpdf.getWarnings();
    std::shared_ptr<DocState> state = StateOf(&qpdf);
    if (!state) return warnings;
    static const std::string kPrefix = "supposed object stream ";
    static const std::string kSuffix = " is not a stream";
    // Recognises qpdf's complaint about an object stream that was made null on purpose, which has
    // been reported already. "supposed object stream 12 is not a stream" yields "12", and the
    // document's state is asked whether 12 was nulled.
    auto echo = [&](const QPDFExc& w) {
        const std::string& detail = w.getMessageDetail();
        // Demanding at least one character between prefix and suffix also keeps the length
        // arithmetic below from wrapping.
        if (detail.size() <= kPrefix.size() + kSuffix.size() ||
            detail.compare(0, kPrefix.size(), kPrefix) != 0 ||
            detail.compare(detail.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
            return false;
        const std::string number =
            detail.substr(kPrefix.size(), detail.size() - kPrefix.size() - kSuffix.size());
        // Nine digits at most, so std::stoi stays within int and cannot throw.
        if (number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
            return false;
        return state->IsNulledObjectStream(std::stoi(number));
    };
    warnings.erase(std::remove_if(warnings.begin(), warnings.end(), echo), warnings.end());
    return warnings;
}

void DrainWarnings(QPDF& qpdf) {
    for (const auto& w : TakeWarnings(qpdf)) RecordWarning(w.what());
}

// A cut at the cap still sets *ok, so a caller that must know about it has to compare the size
// with the cap. *ok stays false, with an empty result, for a non-stream, a failed read or one that
// raised warnings.
std::string StreamData(QPDFObjectHandle stream, bool decoded, bool* ok, bool noteCut) {
    if (ok) *ok = false;
    std::string out;
    if (!stream.isInitialized() || !stream.isStream()) return out;
    const std::vector<QPDF*> readers = ReadersOf(stream);
    for (QPDF* reader : readers) DrainWarnings(*reader);
    const size_t cap = limits::Current().maxDecodedStreamBytes;
    BoundedSink sink(out, cap);
    bool attempted = false;
    bool success = false;
    try {
        success = stream.pipeStreamData(&sink, &attempted, 0,
                                        decoded ? qpdf_dl_specialized : qpdf_dl_none);
    } catch (const std::exception&) {
        success = false;
    }
    const bool hasFilters = decoded && HasFilters(stream);
    if (sink.Full()) {
        if (noteCut) {
            NoteCut(stream, readers, cap, hasFilters);
        } else {
            DiscardWarnings(readers);
        }
        if (ok) *ok = true;
        return out;
    }
    const size_t newWarnings = RecordReadWarnings(stream, readers);
    // If filters are present but decoding was not attempted, the string holds still encoded bytes,
    // which must not pass for decoded data.
    if (!success || newWarnings > 0 || (hasFilters && !attempted)) {
        out.clear();
        return out;
    }
    if (ok) *ok = true;
    return out;
}

void KeepOpenStream(QPDFObjectHandle stream, ASStmRec& stm) {
    if (stm.data.empty()) return;
    std::shared_ptr<DocState> owner = StateOf(stream.getOwningQPDF());
    if (!owner) return;
    // The charge is remembered in the record so that ASStmClose can give the same number of bytes
    // back.
    if (owner->Take(stm.data.size())) {
        stm.charged = owner;
        return;
    }
    // Over budget, the open stream stays usable but reads as empty, and nothing is charged for it.
    stm.data.clear();
    auto [state, og] = OriginOf(stream);
    const std::string what =
        ObjectText(og) +
        ": stream data not read: more than is left of the memory allowed for the document (" +
        SizeText(limits::Current().maxDocumentMemoryBytes) + ")";
    RecordWarning(what);
    if (state) state->NoteUnread(what);
}

std::string BoundedStreamData(QPDFObjectHandle stream, size_t maxBytes) {
    std::string out;
    if (!stream.isInitialized() || !stream.isStream()) return out;
    const std::vector<QPDF*> readers = ReadersOf(stream);
    for (QPDF* reader : readers) DrainWarnings(*reader);
    BoundedSink sink(out, maxBytes);
    try {
        // Decodes only the general-purpose filters, with qpdf's warnings suppressed for the read.
        // The returned success is not looked at: partial data is kept unless an exception other
        // than the cap's ends the read.
        stream.pipeStreamData(&sink, 0, qpdf_dl_generalized, true, false);
    } catch (const std::exception&) {
        if (!sink.Full()) out.clear();
    }
    if (sink.Full()) {
        NoteCut(stream, readers, maxBytes, HasFilters(stream));
    } else {
        RecordReadWarnings(stream, readers);
    }
    return out;
}

}  // namespace host::cos
