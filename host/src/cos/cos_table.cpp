// The "Cos" table: low-level PDF objects on qpdf object handles.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <qpdf/QPDFObjGen.hh>
#include <set>
#include <vector>

#include "cos/cos_internal.h"
#include "host/font_entries.h"
#include "internal.h"

namespace host {

namespace {

// Levels of direct objects a copy follows; real objects nest a handful.
constexpr int kMaxCopyDepth = 500;

// String bytes handed out by CosStringValue stay valid while the document is open, even
// when the caller's CosObj was a temporary.
struct CosStrings : detail::DocAreaState {
    // Keyed by the address of qpdf's underlying object. The handle in each entry keeps that object
    // alive, so the address cannot come to mean another one, and map nodes do not move when
    // entries are added, so pointers into the strings hold.
    std::map<const void*, std::pair<QPDFObjectHandle, std::string>> bytes;
};

// Direct objects of a document that CosObjCopy made indirect there, so that copying the same
// direct object again finds qpdf's earlier copy.
struct MadeIndirect : detail::DocAreaState {
    // For each direct object's address, the object itself and the indirect object made from it.
    std::map<const void*, std::pair<QPDFObjectHandle, QPDFObjectHandle>> byObject;
};

// The caller must have checked that doc has both its pdDoc and its qpdf. The first call for an
// object fills the slot; later calls return the same indirect object, which lets qpdf recognise it
// as already copied.
QPDFObjectHandle IndirectInSource(detail::CosDocImpl* doc, QPDFObjectHandle oh) {
    auto& slot = doc->pdDoc->Area<MadeIndirect>("cos-indirect").byObject[oh.getObjectPtr()];
    if (!slot.second.isInitialized()) {
        slot.first = oh;  // keeps the address from being reused by another object
        slot.second = doc->qpdf->makeIndirectObject(oh);
    }
    return slot.second;
}

// Tells the document a copy went to which of its new streams are copies of which streams of
// the original's document, so that what is said of their data names the objects of the file
// they came from. The two are walked side by side, each object of the original once; objects
// the copy shares with the original are not followed.
void NoteCopiedStreams(QPDFObjectHandle original, QPDFObjectHandle copy) {
    std::shared_ptr<cos::DocState> from = cos::StateOf(original.getOwningQPDF());
    std::shared_ptr<cos::DocState> to = cos::StateOf(copy.getOwningQPDF());
    // With either document unregistered there is nowhere to keep the link, and the copy simply
    // goes without it.
    if (!from || !to) return;
    struct Step {
        QPDFObjectHandle original;
        QPDFObjectHandle copy;
        int depth;
    };
    auto container = [](QPDFObjectHandle& oh) {
        return oh.isDictionary() || oh.isArray() || oh.isStream();
    };
    // A stack of its own rather than recursion, so deep nesting costs heap and not call stack.
    std::vector<Step> steps{{original, copy, 0}};
    std::set<QPDFObjGen> seen;
    while (!steps.empty()) {
        Step step = std::move(steps.back());
        steps.pop_back();
        QPDFObjectHandle& o = step.original;
        QPDFObjectHandle& c = step.copy;
        if (step.depth > kMaxCopyDepth) continue;
        if (o.isIndirect()) {
            if (c.isIndirect() && c.getOwningQPDF() == o.getOwningQPDF() &&
                c.getObjGen() == o.getObjGen())
                continue;
            // Also what ends cycles, such as a page whose /Parent leads back to it through /Kids.
            // Direct objects have no number to remember and are held by the depth bound instead.
            if (!seen.insert(o.getObjGen()).second) continue;
        }
        if (o.isStream()) {
            if (!c.isStream()) continue;
            if (o.isIndirect() && c.isIndirect()) to->NoteCopy(c.getObjGen(), from, o.getObjGen());
            // A stream's dictionary can lead to further streams, an image's /SMask for instance,
            // so it is walked as well.
            steps.push_back({o.getDict(), c.getDict(), step.depth + 1});
        } else if (o.isDictionary()) {
            if (!c.isDictionary()) continue;
            // Scalars cannot lead to a stream and are kept off the stack.
            for (auto& [key, value] : o.ditems())
                if (container(value)) steps.push_back({value, c.getKey(key), step.depth + 1});
        } else if (o.isArray()) {
            if (!c.isArray()) continue;
            const int n = std::min(o.getArrayNItems(), c.getArrayNItems());
            for (int i = 0; i < n; ++i) {
                QPDFObjectHandle item = o.getArrayItem(i);
                if (container(item)) steps.push_back({item, c.getArrayItem(i), step.depth + 1});
            }
        }
    }
}

CosStrings& StringsFor(detail::CosDocImpl* doc) {
    // Objects without a document have no closing that could release their strings, so these are
    // held until the program ends.
    static CosStrings docless;
    if (doc && doc->pdDoc) return doc->pdDoc->Area<CosStrings>("cos");
    return docless;
}

// Marked noreturn so that a function may end in this call without returning a value.
[[noreturn]] void WrongType(const char* wanted) { throw Error(errBadObjectType, wanted); }

QPDFObjectHandle ArrayOf(const CosObj& obj) {
    QPDFObjectHandle oh = Unwrap(obj);
    if (!oh.isArray()) WrongType("array expected");
    return oh;
}

QPDFObjectHandle StreamOf(const CosObj& obj) {
    QPDFObjectHandle oh = Unwrap(obj);
    if (!oh.isStream()) WrongType("stream expected");
    return oh;
}

bool IsNullish(QPDFObjectHandle oh) {
    // An empty handle, a PDF null and an object whose qpdf document is gone are treated alike by
    // the callers.
    return !oh.isInitialized() || oh.isNull() || oh.isDestroyed();
}

QPDF& QpdfOf(CosDoc doc) {
    if (!doc || !doc->qpdf) throw Error(errBadParameter, "no document");
    return *doc->qpdf;
}

// Only an indirect object needs a document to live in; a direct one may be made with a null doc,
// which is then merely carried along.
CosObj NewObject(CosDoc doc, bool indirect, QPDFObjectHandle oh) {
    if (indirect) {
        return Translate(errGeneral,
                         [&] { return WrapCos(QpdfOf(doc).makeIndirectObject(oh), doc); });
    }
    return WrapCos(oh, doc);
}

// Copies the direct structure of an object into dest; indirect objects of other documents
// are copied with qpdf's foreign-object copy (which follows their references once each),
// indirect objects of dest itself are shared.
QPDFObjectHandle CopyDirect(QPDF& dest, QPDFObjectHandle oh, int depth) {
    // Throws rather than cutting the copy short, since a silently incomplete copy would look like
    // a good one.
    if (depth > kMaxCopyDepth) throw Error(errLimitExceeded, "object nesting too deep");
    if (oh.isIndirect()) {
        // Returning the reference untouched is also what keeps cycles in dest from being followed.
        if (oh.getOwningQPDF() == &dest) return oh;
        return dest.copyForeignObject(oh);
    }
    if (oh.isArray()) {
        auto out = QPDFObjectHandle::newArray();
        for (auto& item : oh.getArrayAsVector()) out.appendItem(CopyDirect(dest, item, depth + 1));
        return out;
    }
    if (oh.isDictionary()) {
        auto out = QPDFObjectHandle::newDictionary();
        for (auto& [key, value] : oh.getDictAsMap()) {
            out.replaceKey(key, CopyDirect(dest, value, depth + 1));
        }
        return out;
    }
    // Scalars get a new underlying object too, so a copy is not the same object as its original in
    // the eyes of CosObjEqual.
    return oh.unsafeShallowCopy();
}

class CosTableImplClass final : public CosTable {
public:
    CosObj CosNewNull() override { return CosObj(); }

    // Compares identity, not content: two direct integers made separately are unequal even if both
    // hold 5. Nulls of every sort equal each other.
    bool CosObjEqual(const CosObj& a, const CosObj& b) override {
        QPDFObjectHandle x = Unwrap(a);
        QPDFObjectHandle y = Unwrap(b);
        const bool xNull = IsNullish(x);
        const bool yNull = IsNullish(y);
        if (xNull || yNull) return xNull && yNull;
        // An indirect object equals only the same number and generation in the same document, so a
        // direct object never equals an indirect one.
        if (x.isIndirect() || y.isIndirect()) {
            return x.isIndirect() && y.isIndirect() && x.getOwningQPDF() == y.getOwningQPDF() &&
                   x.getObjGen() == y.getObjGen();
        }
        return x.isSameObjectAs(y);
    }

    // Follows the cases of CosObjEqual one by one, because equal objects must hash alike. A change
    // to one method needs the matching change in the other.
    size_t CosObjHash(const CosObj& obj) override {
        QPDFObjectHandle oh = Unwrap(obj);
        if (IsNullish(oh)) return 0;
        if (oh.isIndirect()) {
            const QPDFObjGen og = oh.getObjGen();
            const size_t doc = std::hash<const void*>()(oh.getOwningQPDF());
            // The number is widened before the shift so that large ones do not overflow int.
            // Object 12 generation 0 gives 12 * 65536 = 786432, and the multiplication spreads
            // such regular values over the whole word before the document's hash is mixed in.
            return doc ^ (std::hash<long long>()((static_cast<long long>(og.getObj()) << 16) ^
                                                 og.getGen()) *
                          0x9E3779B97F4A7C15ull);
        }
        // Direct objects are the same object exactly when they share the underlying value.
        return std::hash<const void*>()(oh.getObjectPtr());
    }

    ASInt32 CosObjGetID(const CosObj& obj) override {
        QPDFObjectHandle oh = Unwrap(obj);
        // Zero stands for "no number", as no indirect object is numbered 0. A reference that
        // resolves to null gives 0 as well, although CosObjIsIndirect says true for it.
        if (IsNullish(oh) || !oh.isIndirect()) return 0;
        return oh.getObjGen().getObj();
    }

    ASInt32 CosObjGetGeneration(const CosObj& obj) override {
        QPDFObjectHandle oh = Unwrap(obj);
        if (IsNullish(oh) || !oh.isIndirect()) return 0;
        return oh.getObjGen().getGen();
    }

    CosType CosObjGetType(const CosObj& obj) override {
        QPDFObjectHandle oh = Unwrap(obj);
        if (IsNullish(oh)) return CosNull;
        // Asking for the type may make qpdf read the object from the file, so its exceptions are
        // turned into host errors here. Kinds that are none of those listed come out as null.
        return Translate(errBadObject, [&] {
            if (oh.isInteger()) return CosInteger;
            if (oh.isReal()) return CosReal;
            if (oh.isBool()) return CosBoolean;
            if (oh.isName()) return CosName;
            if (oh.isString()) return CosString;
            if (oh.isDictionary()) return CosDict;
            if (oh.isArray()) return CosArray;
            if (oh.isStream()) return CosStream;
            return CosNull;
        });
    }

    bool CosObjIsIndirect(const CosObj& obj) override {
        QPDFObjectHandle oh = Unwrap(obj);
        return oh.isInitialized() && oh.isIndirect();
    }

    CosDoc CosObjGetDoc(const CosObj& obj) override {
        CosDoc doc = CosDocOf(obj);
        if (!doc) throw Error(errBadObject, "object belongs to no document");
        return doc;
    }

    ASInt32 CosIntegerValue(const CosObj& obj) override {
        QPDFObjectHandle oh = Unwrap(obj);
        if (oh.isInteger()) {
            const long long v = oh.getIntValue();
            // Values beyond 32 bits are clamped, not wrapped: 3000000000 becomes 2147483647.
            if (v > std::numeric_limits<ASInt32>::max()) return std::numeric_limits<ASInt32>::max();
            if (v < std::numeric_limits<ASInt32>::min()) return std::numeric_limits<ASInt32>::min();
            return static_cast<ASInt32>(v);
        }
        // The same rule the font model applies to the numbers of font entries it reads.
        if (oh.isReal()) return entries::IntegerValue(oh.getNumericValue());
        WrongType("number expected");
    }

    // Takes integers and reals alike, as CosFloatValue does, and fails on the same types.
    ASFixed CosFixedValue(const CosObj& obj) override { return FloatToFixed(CosFloatValue(obj)); }

    double CosFloatValue(const CosObj& obj) override {
        QPDFObjectHandle oh = Unwrap(obj);
        if (!oh.isNumber()) WrongType("number expected");
        return Translate(errBadObjectType, [&] { return oh.getNumericValue(); });
    }

    bool CosBooleanValue(const CosObj& obj) override {
        QPDFObjectHandle oh = Unwrap(obj);
        if (!oh.isBool()) WrongType("boolean expected");
        return oh.getBoolValue();
    }

    ASAtom CosNameValue(const CosObj& obj) override {
        QPDFObjectHandle oh = Unwrap(obj);
        if (!oh.isName()) WrongType("name expected");
        const std::string name = oh.getName();
        // qpdf keeps the slash in a name and atoms go without it: "/Type" is interned as "Type",
        // and a lone "/" as the empty string.
        return Intern(name.size() > 1 ? name.c_str() + 1 : "");
    }

    const char* CosStringValue(const CosObj& obj, ASInt32* len) override {
        QPDFObjectHandle oh = Unwrap(obj);
        if (!oh.isString()) WrongType("string expected");
        std::string value = oh.getStringValue();
        // The slot belongs to the object, so asking again for the same string gives the same
        // pointer.
        auto& slot = StringsFor(CosDocOf(obj)).bytes[oh.getObjectPtr()];
        // Rewritten only when the value differs, since assigning would invalidate a pointer handed
        // out earlier. Holding the handle pins the address that serves as the key.
        if (!slot.first.isInitialized() || slot.second != value) {
            slot.first = oh;
            slot.second = std::move(value);
        }
        // PDF strings may contain zero bytes, so the length and not the terminator tells where the
        // value ends.
        if (len) *len = static_cast<ASInt32>(slot.second.size());
        return slot.second.c_str();
    }

    char* CosCopyStringValue(const CosObj& obj, ASInt32* len) override {
        QPDFObjectHandle oh = Unwrap(obj);
        if (!oh.isString()) WrongType("string expected");
        const std::string value = oh.getStringValue();
        // The caller owns the copy and must release it with free. The extra byte holds a
        // terminator that *len does not count, and it keeps the request above zero for an empty
        // string.
        char* copy = static_cast<char*>(std::malloc(value.size() + 1));
        if (!copy) throw Error(errOutOfMemory);
        std::memcpy(copy, value.data(), value.size());
        copy[value.size()] = '\0';
        if (len) *len = static_cast<ASInt32>(value.size());
        return copy;
    }

    bool CosDictKnown(const CosObj& dict, const char* key) override {
        return cos::DictOf(dict).hasKey(cos::NameKey(key));
    }

    CosObj CosDictGet(const CosObj& dict, const char* key) override {
        QPDFObjectHandle d = cos::DictOf(dict);
        // A missing key comes back as a null object rather than an error, still tied to the
        // dictionary's document.
        return Translate(errBadObject,
                         [&] { return WrapCos(d.getKey(cos::NameKey(key)), CosDocOf(dict)); });
    }

    void CosDictPut(const CosObj& dict, const char* key, const CosObj& value) override {
        QPDFObjectHandle d = cos::DictOf(dict);
        QPDFObjectHandle v = Unwrap(value);
        // The dictionary shares the value's underlying object instead of copying it. An empty
        // CosObj arrives as null, and qpdf treats putting a null as removing the key.
        Translate(errBadParameter, [&] { d.replaceKey(cos::NameKey(key), v); });
    }

    void CosDictRemove(const CosObj& dict, const char* key) override {
        QPDFObjectHandle d = cos::DictOf(dict);
        Translate(errBadParameter, [&] { d.removeKey(cos::NameKey(key)); });
    }

    bool CosObjEnum(const CosObj& dict, CosObjEnumProc proc, void* clientData) override {
        QPDFObjectHandle d = cos::DictOf(dict);
        if (!proc) throw Error(errBadParameter, "no callback");
        CosDoc doc = CosDocOf(dict);
        // A snapshot, so that the callback may change the dictionary.
        const auto entries = d.getDictAsMap();
        for (auto [key, value] : entries) {
            // In PDF a null value means the same as an absent key, so the callback is not shown
            // it.
            if (value.isNull()) continue;
            // The callback stops the walk by returning false, which is also what the method then
            // returns. Keys are passed as direct name objects, not as text.
            if (!proc(WrapCos(QPDFObjectHandle::newName(key), doc), WrapCos(value, doc),
                      clientData)) {
                return false;
            }
        }
        return true;
    }

    ASInt32 CosArrayLength(const CosObj& array) override {
        return static_cast<ASInt32>(ArrayOf(array).getArrayNItems());
    }

    CosObj CosArrayGet(const CosObj& array, ASInt32 index) override {
        QPDFObjectHandle a = ArrayOf(array);
        // An index out of range gives a null object, not an error.
        if (index < 0 || index >= a.getArrayNItems()) return CosObj();
        return WrapCos(a.getArrayItem(index), CosDocOf(array));
    }

    void CosArrayInsert(const CosObj& array, ASInt32 pos, const CosObj& value) override {
        QPDFObjectHandle a = ArrayOf(array);
        QPDFObjectHandle v = Unwrap(value);
        if (!v.isInitialized()) v = QPDFObjectHandle::newNull();
        const int n = a.getArrayNItems();
        // Positions are clamped rather than refused. In an array of 3, -1 inserts before the first
        // item, 1 before the second, and 3 or 7 both append.
        if (pos < 0) pos = 0;
        Translate(errBadParameter, [&] {
            if (pos >= n) {
                a.appendItem(v);
            } else {
                a.insertItem(pos, v);
            }
        });
    }

    CosObj CosStreamDict(const CosObj& stream) override {
        return WrapCos(StreamOf(stream).getDict(), CosDocOf(stream));
    }

    ASInt32 CosStreamLength(const CosObj& stream) override {
        QPDFObjectHandle s = StreamOf(stream);
        QPDFObjectHandle length = s.getDict().getKey("/Length");
        // A usable declared length is returned without reading the data. One that is negative or
        // too large for the result is passed over, and the bytes are counted below.
        if (length.isInteger() && length.getIntValue() >= 0 &&
            length.getIntValue() <= std::numeric_limits<ASInt32>::max()) {
            return static_cast<ASInt32>(length.getIntValue());
        }
        // A stream made in memory has no /Length until it is written.
        bool ok = false;
        // Counts the bytes as stored, before any decoding, and no further than the cap on stream
        // data. A failed read leaves the string empty, so the length is then 0.
        const std::string raw = cos::StreamData(s, false, &ok);
        return static_cast<ASInt32>(raw.size());
    }

    ASStm CosStreamOpenStm(const CosObj& stream, CosStreamOpenMode mode) override {
        QPDFObjectHandle s = StreamOf(stream);
        // The caller owns the result and must hand it to ASStmClose.
        auto* stm = new ASStmRec;
        // All the data is read here, at opening, so later changes to the stream object do not show
        // in what is read. A failed read gives an empty stream instead of an error.
        stm->data = cos::StreamData(s, mode == cosOpenFiltered);
        // Has to follow the read, because the charge is the size of the data, and it may empty the
        // record if the budget cannot bear it.
        cos::KeepOpenStream(s, *stm);
        return stm;
    }

    ASInt32 ASStmRead(char* buf, ASInt32 elemSize, ASInt32 count, ASStm stm) override {
        if (!stm || !buf || elemSize <= 0 || count <= 0) return 0;
        // The position moves only by bytes that were there, so it never passes the size and this
        // cannot wrap.
        const size_t left = stm->data.size() - stm->pos;
        // Only whole elements are delivered. With 10 bytes left, elements of 4 and a count of 5,
        // two elements or 8 bytes are copied; the last 2 bytes stay unread, and asking for 4 again
        // returns 0.
        const size_t whole = left / static_cast<size_t>(elemSize);
        const size_t n = std::min(whole, static_cast<size_t>(count));
        // Cannot overflow: n is no more than left / elemSize, so the product is at most left.
        const size_t bytes = n * static_cast<size_t>(elemSize);
        if (bytes) std::memcpy(buf, stm->data.data() + stm->pos, bytes);
        stm->pos += bytes;
        return static_cast<ASInt32>(n);
    }

    void ASStmClose(ASStm stm) override {
        // Gives back what KeepOpenStream took, which is right only while the data keeps the size
        // it had then. Streams that were not charged skip this, and a null stream is accepted.
        if (stm && stm->charged) stm->charged->Give(stm->data.size());
        delete stm;
    }

    CosObj CosNewName(CosDoc doc, bool indirect, ASAtom name) override {
        // Puts back the slash that CosNameValue takes off.
        return NewObject(doc, indirect,
                         QPDFObjectHandle::newName("/" + std::string(AtomName(name))));
    }

    CosObj CosNewInteger(CosDoc doc, bool indirect, ASInt32 value) override {
        return NewObject(doc, indirect, QPDFObjectHandle::newInteger(value));
    }

    CosObj CosNewFixed(CosDoc doc, bool indirect, ASFixed value) override {
        // A fixed number counts in units of 1/65536, so 98304 becomes 1.5. Five decimals tell
        // neighbouring values apart, as one unit is about 0.000015.
        return NewObject(doc, indirect, QPDFObjectHandle::newReal(value / 65536.0, 5));
    }

    CosObj CosNewBoolean(CosDoc doc, bool indirect, bool value) override {
        return NewObject(doc, indirect, QPDFObjectHandle::newBool(value));
    }

    CosObj CosNewString(CosDoc doc, bool indirect, const char* bytes, ASInt32 len) override {
        std::string value;
        // A negative length means the bytes end at their first zero; with a length given, zeros
        // inside are kept. Null bytes make an empty string whatever the length.
        if (bytes) value.assign(bytes, len < 0 ? std::strlen(bytes) : static_cast<size_t>(len));
        return NewObject(doc, indirect, QPDFObjectHandle::newString(value));
    }

    CosObj CosNewDict(CosDoc doc, bool indirect, ASInt32) override {
        return NewObject(doc, indirect, QPDFObjectHandle::newDictionary());
    }

    CosObj CosNewArray(CosDoc doc, bool indirect, ASInt32) override {
        return NewObject(doc, indirect, QPDFObjectHandle::newArray());
    }

    // The route depends on where the object lives, because qpdf copies between documents only what
    // is indirect, while CopyDirect hands back an indirect object of dest unchanged. The steps
    // after the copy then bring the result to the form the caller asked for.
    CosObj CosObjCopy(const CosObj& obj, CosDoc dest, bool indirect) override {
        QPDF& to = QpdfOf(dest);
        QPDFObjectHandle oh = Unwrap(obj);
        // Null copies to an object without a document, even when an indirect one was asked for.
        if (IsNullish(oh)) return CosObj();
        return Translate(errGeneral, [&] {
            QPDFObjectHandle copy;
            // Tested before the stream case, since copyStream makes its copy in the stream's own
            // document and would leave a foreign one there.
            if (oh.isIndirect() && oh.getOwningQPDF() != &to) {
                copy = to.copyForeignObject(oh);
            } else if (oh.isStream()) {
                copy = oh.copyStream();
            } else if (oh.isIndirect()) {
                // A copy inside the same document: new direct parts, shared references.
                copy = CopyDirect(to, oh.unsafeShallowCopy(), 0);
            } else if (CosDoc src = CosDocOf(obj); src && src->pdDoc && src->qpdf &&
                                                   src->qpdf.get() != &to &&
                                                   (oh.isDictionary() || oh.isArray())) {
                // qpdf copies only indirect objects across documents: make the object
                // indirect in the source's memory (never in its file) and copy that.
                copy = to.copyForeignObject(IndirectInSource(src, oh));
            } else {
                // What is left is a direct object already at home in dest, one without a source
                // document, or a scalar. Its structure is rebuilt, and references within it go
                // through CopyDirect's own rules.
                copy = CopyDirect(to, oh, 0);
            }
            NoteCopiedStreams(oh, copy);
            // The foreign and stream copies are indirect already; wrapping them again would only
            // make a second object.
            if (indirect && !copy.isIndirect()) copy = to.makeIndirectObject(copy);
            // A foreign copy comes back indirect even if a direct one is wanted, so its top level
            // is rebuilt as direct. Streams are left alone, because PDF allows them only as
            // indirect objects.
            if (!indirect && copy.isIndirect() && !copy.isStream()) {
                copy = CopyDirect(to, copy.unsafeShallowCopy(), 0);
            }
            // Warnings raised in dest by the copying are recorded now, so that they are not taken
            // for those of a later operation.
            cos::DrainWarnings(to);
            return WrapCos(copy, dest);
        });
    }

    CosObj CosDocGetRoot(CosDoc doc) override {
        // Looked up outside Translate, so a missing document is reported as a bad parameter and
        // not as a damaged file.
        QPDF& q = QpdfOf(doc);
        return Translate(errDamagedPDF, [&] { return WrapCos(q.getRoot(), doc); });
    }

    CosObj CosDocGetInfoDict(CosDoc doc) override {
        QPDF& q = QpdfOf(doc);
        // A document without /Info gives a null object.
        return Translate(errDamagedPDF,
                         [&] { return WrapCos(q.getTrailer().getKey("/Info"), doc); });
    }
};

}  // namespace

namespace cos {

// Callers may write a key either way: "Type" and "/Type" both become "/Type", the form qpdf's
// dictionaries use.
std::string NameKey(const char* key) {
    if (!key) throw Error(errBadParameter, "no key");
    if (key[0] == '/') return key;
    return std::string("/") + key;
}

QPDFObjectHandle DictOf(const CosObj& obj) {
    QPDFObjectHandle oh = Unwrap(obj);
    if (oh.isDictionary()) return oh;
    // Lets the dictionary calls work on a stream directly. getDict shares the stream's own
    // dictionary, so a key put through it changes the stream.
    if (oh.isStream()) return oh.getDict();
    throw Error(errBadObjectType, "dictionary expected");
}

}  // namespace cos

CosObj WrapCos(QPDFObjectHandle oh, detail::CosDocImpl* doc) {
    // An empty handle becomes an object without an implementation, so code that holds one through
    // Impl() finds an initialized handle. doc may be null for objects outside any document.
    if (!oh.isInitialized()) return CosObj();
    auto impl = std::make_shared<detail::CosImpl>();
    impl->oh = std::move(oh);
    impl->doc = doc;
    return CosObj(std::move(impl));
}

// The returned handle shares the underlying object, which is why the methods that modify arrays
// and dictionaries can work on it and have the change show in the caller's object.
QPDFObjectHandle Unwrap(const CosObj& obj) {
    if (!obj.Impl()) return QPDFObjectHandle::newNull();
    return obj.Impl()->oh;
}

detail::CosDocImpl* CosDocOf(const CosObj& obj) { return obj.Impl() ? obj.Impl()->doc : nullptr; }

CosTable& CosTableImpl() {
    // One table serves all documents. It has no fields, and what must outlive a call is kept in
    // the document's areas or, for strings without a document, in StringsFor.
    static CosTableImplClass table;
    return table;
}

}  // namespace host
