// Low-level object helpers the other host areas share (host/src/cos).
#pragma once

#include <map>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "internal.h"

namespace host {

namespace cos {

// What one document, opened or created, has spent of its memory budget
// (Limits::maxDocumentMemoryBytes), the parts of it that were left unread, and which of its
// streams are copies of another document's. One per document, from its opening to its closing.
class DocState {
public:
    DocState(QPDF& qpdf, size_t budget) : m_qpdf(&qpdf), m_left(budget) {}
    QPDF& Qpdf() const { return *m_qpdf; }

    // Takes bytes from what is left; false, and nothing taken, when they do not fit.
    bool Take(size_t bytes);
    void Give(size_t bytes) { m_left += bytes; }

    // A part of the document left unread ("object 12 0: ..."), kept once each, in order. The
    // caller gives the warning.
    void NoteUnread(const std::string& what);
    const std::vector<std::string>& Unread() const { return m_unread; }

    // Whether an object was made null because the budget had not enough left for it.
    void NoteBudgetSpent() { m_budgetSpent = true; }
    bool BudgetSpent() const { return m_budgetSpent; }

    // An object stream made null when the document was opened: qpdf's complaint that it is no
    // stream, each time an object in it is looked for, is our own doing.
    void NoteNulledObjectStream(int number) { m_nulledObjectStreams.insert(number); }
    bool IsNulledObjectStream(int number) const { return m_nulledObjectStreams.count(number) > 0; }

    // The stream `local` of this document is a copy of the stream `original` of `from`.
    void NoteCopy(QPDFObjGen local, const std::shared_ptr<DocState>& from, QPDFObjGen original);
    // Where the data of this document's stream `local` comes from: the document and object it
    // was copied from while that is open, else none.
    std::pair<std::shared_ptr<DocState>, QPDFObjGen> CopiedFrom(QPDFObjGen local) const;

private:
    QPDF* m_qpdf;
    size_t m_left;
    bool m_budgetSpent = false;
    std::vector<std::string> m_unread;
    std::set<std::string> m_unreadSeen;
    std::set<int> m_nulledObjectStreams;
    std::map<QPDFObjGen, std::pair<std::weak_ptr<DocState>, QPDFObjGen>> m_copies;
};

// The states of the open documents, by the qpdf that holds their objects. OpenPDDoc and
// NewPDDoc register a document, ClosePDDoc drops it.
void RegisterDoc(std::shared_ptr<DocState> state);
void UnregisterDoc(const QPDF* qpdf);
// Null for a qpdf that holds no open document.
std::shared_ptr<DocState> StateOf(const QPDF* qpdf);

// The document and object number that a stream's data belongs to, as its reader sees them:
// for a copy of another open document's stream, that stream. A null state for a stream of
// no open document.
std::pair<std::shared_ptr<DocState>, QPDFObjGen> OriginOf(QPDFObjectHandle stream);

}  // namespace cos

// An opened stream: its whole (bounded) data, read front to back, and what its data takes of
// its document's budget until it is closed.
struct ASStmRec {
    std::string data;
    size_t pos = 0;
    std::shared_ptr<cos::DocState> charged;
};

namespace cos {

// The data of a stream, decoded (filtered) or as stored (after decryption). At most
// limits::Current().maxDecodedStreamBytes are kept: data cut there is a part of the document
// left unread, said once as a warning naming the object (unless noteCut is false, for a caller
// that gives up the whole stream and says so itself). A stream whose filters qpdf cannot apply,
// or that fails while decoding, gives no data and *ok = false (when ok is given). Never throws
// for broken data; qpdf's warnings go to RecordWarning.
std::string StreamData(QPDFObjectHandle stream, bool decoded, bool* ok = nullptr,
                       bool noteCut = true);

// The data of a stream decoded with the generalized filters, at most maxBytes of it; the data
// read so far when the decoding fails part way, none when qpdf cannot start it. A stream cut at
// maxBytes is a part of its document left unread, said once as a warning naming the object.
std::string BoundedStreamData(QPDFObjectHandle stream, size_t maxBytes);

// Takes what an opened stream's data holds in memory from its document's budget until the
// stream is closed (ASStmRec::charged gives it back). Data beyond what is left is given up: the
// stream reads empty, a part of the document left unread.
void KeepOpenStream(QPDFObjectHandle stream, ASStmRec& stm);

// Moves the warnings qpdf has collected for a document into the host's warning list.
void DrainWarnings(QPDF& qpdf);
// The warnings qpdf has collected for a document, taken from it, without those that only echo
// what the host did on purpose (an object stream it made null).
std::vector<QPDFExc> TakeWarnings(QPDF& qpdf);

// Makes null, with a warning each, the objects of a document just opened from the file at path
// that would cost qpdf too much to build (see Limits::maxObjectElements): an object of more
// elements than the bound, and an object stream that decodes to the stream cap or holds more
// elements than the bound (all objects in it read as null then). The others are admitted to the
// document's budget (Limits::maxDocumentMemoryBytes), objects and object streams alike: what the
// catalog reaches first, the page tree before the rest of it, then the others the smallest
// first; those that do not fit read as null as well. Each object made null is a part
// of the document left unread. Call it before any object is read.
void NullOversizedObjects(QPDF& qpdf, const std::string& path, DocState& state);

// Throws host::Error errLimitExceeded for a file that declares more objects than
// Limits::maxCrossReferenceEntries, before qpdf reads its cross-references: qpdf holds each
// entry in memory whether or not there is an object behind it. Call it before qpdf reads the
// file.
void RefuseTooManyObjects(const std::string& path);

// "64 MB", "128 KB" or "1000 bytes".
std::string SizeText(size_t bytes);
// "object 12 0" as the file numbers it; "a stream" for a direct one.
std::string ObjectText(QPDFObjGen og);

// "/Key" for "Key"; a key that already starts with '/' is kept.
std::string NameKey(const char* key);

// The dictionary of a dictionary or a stream; throws errBadObjectType for anything else.
QPDFObjectHandle DictOf(const CosObj& obj);

}  // namespace cos
}  // namespace host
