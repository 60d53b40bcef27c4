// The "PDModel" table: documents, pages, annotations, fonts, bookmarks and actions.

#include <algorithm>
#include <cstring>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "cos/cos_internal.h"
#include "font/font_api.h"
#include "pd/pd_internal.h"
#include "pde/content_writer.h"
#include "text/text_internal.h"

namespace host {

namespace pd {

// Serves the document-model calls of the host's function table on top of qpdf, and a second small
// table that hands out a list of strings kept with the document. Calls that need a document or
// page check the handle through DocOf or PageOf, do their qpdf work under Translate with an error
// code, and return counted handles or wrapped objects. A page handle holds a reference on its
// document, taken in NewPageHandle and given back in PDPageRelease, so releasing pages is part of
// closing a document. Names, numbers and boxes written into new dictionaries come from
// per-document caches.
detail::PDDocImpl& DocOf(PDDoc doc) {
    if (!doc || !doc->cos.qpdf) throw Error(errBadObject, "no document");
    return *doc;
}

// DocOf has already refused a null document and one without a qpdf object, so the dereference
// holds.
QPDF& QpdfOf(PDDoc doc) { return *DocOf(doc).cos.qpdf; }

detail::PDPageImpl& PageOf(PDPage page) {
    if (!page || !page->doc) throw Error(errBadObject, "no page");
    return *page;
}

PDPage NewPageHandle(PDDoc doc, QPDFObjectHandle pageDict) {
    auto* page = new detail::PDPageImpl;
    page->doc = doc;
    page->page = std::move(pageDict);
    // Paired with the ClosePDDoc call in PDPageRelease: the document has to outlive each page
    // handle that points into it.
    ++doc->refs;
    return page;
}

// Gives the zero-based position of the page. A direct dictionary has no object number to look up,
// so it is refused before qpdf is asked.
ASInt32 PageIndex(PDDoc doc, QPDFObjectHandle pageDict) {
    QPDF& q = QpdfOf(doc);
    if (!pageDict.isIndirect()) throw Error(errNoSuchPage, "page is not in the document");
    try {
        return q.findPage(pageDict);
    } catch (const std::exception&) {
        // findPage throws when the object is not in the page tree, for example when the page was
        // deleted while a handle to it was still held. Any other standard exception from the
        // lookup ends in the same error code.
        throw Error(errNoSuchPage, "page is not in the document");
    }
}

namespace {

// Per-document caches of small objects that recur in the dictionaries written here. Handles to one
// qpdf object share its contents, so a cached array must be replaced in its owner, not edited in
// place: an edit would show everywhere the array is used.
struct SharedScalars : detail::DocAreaState {
    // Distinct values kept per kind; beyond, each is a new object as before.
    static constexpr size_t kMaxValues = 65536;
    std::map<std::string, QPDFObjectHandle> names;
    // Keyed by the exact double, not by the text written: 1.00001 and 1.00002 take two entries
    // although both are written with at most four decimals.
    std::map<double, QPDFObjectHandle> reals;
    std::map<std::vector<double>, QPDFObjectHandle> arrays;
    // Starts uninitialized, which is how SharedNull knows that it still has to make the object.
    QPDFObjectHandle null;
};

// Looks the key up and calls make only on a miss. Nothing is ever evicted: once the map is full,
// the values already in it are still shared and only new ones go unstored.
template <typename Map, typename Key, typename Make>
QPDFObjectHandle Shared(Map& map, const Key& key, Make make) {
    auto it = map.find(key);
    if (it != map.end()) return it->second;
    QPDFObjectHandle made = make();
    if (map.size() < SharedScalars::kMaxValues) map.emplace(key, made);
    return made;
}

// Goes through DocOf, so each of the Shared functions throws errBadObject for a null document.
SharedScalars& ScalarsOf(PDDoc doc) { return DocOf(doc).Area<SharedScalars>("pd-scalars"); }

}  // namespace

// The name carries its leading slash, as in "/Page", because qpdf's newName expects it.
QPDFObjectHandle SharedName(PDDoc doc, const std::string& name) {
    return Shared(ScalarsOf(doc).names, name, [&] { return QPDFObjectHandle::newName(name); });
}

// Written with at most four decimals, so a third becomes 0.3333.
QPDFObjectHandle SharedReal(PDDoc doc, double value) {
    return Shared(ScalarsOf(doc).reals, value, [&] { return QPDFObjectHandle::newReal(value, 4); });
}

QPDFObjectHandle SharedNull(PDDoc doc) {
    SharedScalars& scalars = ScalarsOf(doc);
    if (!scalars.null.isInitialized()) scalars.null = QPDFObjectHandle::newNull();
    return scalars.null;
}

// The whole list is the key, so two pages of the same size get the same array object. Its elements
// come from the separate cache of reals, so building an array does not touch the map being
// searched.
QPDFObjectHandle SharedNumbers(PDDoc doc, const std::vector<double>& values) {
    return Shared(ScalarsOf(doc).arrays, values, [&] {
        auto a = QPDFObjectHandle::newArray();
        for (double v : values) a.appendItem(SharedReal(doc, v));
        return a;
    });
}

namespace {

// Turns 16.16 fixed-point values into plain numbers and puts them in the PDF order of lower left,
// then upper right corner. A right edge of 40108032 becomes 612, and a box given with top and
// bottom swapped comes out the same as one given the right way round.
std::vector<double> RectNumbers(const ASFixedRect& r) {
    auto num = [](ASFixed v) { return v / 65536.0; };
    return {num(std::min(r.left, r.right)), num(std::min(r.bottom, r.top)),
            num(std::max(r.left, r.right)), num(std::max(r.bottom, r.top))};
}

}  // namespace

// Makes a new array on each call and shares only the numbers in it, unlike SharedNumbers. The
// rectangle can therefore be edited in place without moving that of another object.
QPDFObjectHandle RectArray(PDDoc doc, const ASFixedRect& r) {
    auto a = QPDFObjectHandle::newArray();
    for (double v : RectNumbers(r)) a.appendItem(SharedReal(doc, v));
    return a;
}

// The reverse of RectArray. It accepts the corners in either order: [612 792 0 0] gives left 0,
// right 612, bottom 0 and top 792. On bad input it returns a default rectangle, so a caller that
// must tell that from a real one has to pass ok.
ASFixedRect FixedRect(QPDFObjectHandle array, bool* ok) {
    ASFixedRect r;
    double v[4] = {0, 0, 0, 0};
    bool good = array.isArray() && array.getArrayNItems() == 4;
    // The condition on good ends the loop at the first item that is not a number; one bad item
    // rejects the whole rectangle.
    for (int i = 0; good && i < 4; ++i) {
        QPDFObjectHandle item = array.getArrayItem(i);
        good = item.isNumber();
        if (good) v[i] = item.getNumericValue();
    }
    if (ok) *ok = good;
    if (!good) return r;
    r.left = FloatToFixed(std::min(v[0], v[2]));
    r.right = FloatToFixed(std::max(v[0], v[2]));
    r.bottom = FloatToFixed(std::min(v[1], v[3]));
    r.top = FloatToFixed(std::max(v[1], v[3]));
    return r;
}

}  // namespace pd

namespace {

// Without create the result is whatever the trailer holds, possibly null, so the caller has to
// test for a dictionary. With create, an /Info of another type is replaced by an empty dictionary.
QPDFObjectHandle InfoDict(QPDF& q, bool create) {
    QPDFObjectHandle trailer = q.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (info.isDictionary() || !create) return info;
    // The PDF format wants /Info in the trailer to be an indirect reference, hence not a direct
    // dictionary.
    info = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
    trailer.replaceKey("/Info", info);
    return info;
}

// A missing /Annots and one that is not an array both give an uninitialized handle, which callers
// test with isInitialized. Otherwise the handle shares the page's own array, so appending to it
// changes the page.
QPDFObjectHandle AnnotsOf(QPDFObjectHandle page) {
    QPDFObjectHandle annots = page.getKey("/Annots");
    return annots.isArray() ? annots : QPDFObjectHandle();
}

// Both the monitor and its callback are optional.
void MonitorBegin(ProgressMonitor monitor, void* data) {
    if (monitor && monitor->beginOperation) monitor->beginOperation(data);
}

void MonitorEnd(ProgressMonitor monitor, void* data) {
    if (monitor && monitor->endOperation) monitor->endOperation(data);
}

class PDModelTableImplClass final : public PDModelTable {
public:
    PDDoc PDDocOpen(ASPathName path, ASFileSys, const char* password, bool) override {
        if (!path) throw Error(errBadParameter, "no path");
        return OpenPDDoc(path->path, password);
    }

    PDDoc PDDocCreate() override { return NewPDDoc(); }

    void PDDocClose(PDDoc doc) override { ClosePDDoc(doc); }

    ASInt32 PDDocGetNumPages(PDDoc doc) override {
        QPDF& q = pd::QpdfOf(doc);
        return Translate(errDamagedPDF,
                         [&] { return static_cast<ASInt32>(q.getAllPages().size()); });
    }

    // The index is zero-based. Each call makes a separate handle with a count of its own, even for
    // the same page, and each needs its own PDPageRelease.
    PDPage PDDocAcquirePage(PDDoc doc, ASInt32 pageIndex) override {
        QPDF& q = pd::QpdfOf(doc);
        QPDFObjectHandle page = Translate(errDamagedPDF, [&] {
            const auto& pages = q.getAllPages();
            if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= pages.size()) {
                throw Error(errNoSuchPage, std::to_string(pageIndex));
            }
            return pages[static_cast<size_t>(pageIndex)];
        });
        return pd::NewPageHandle(doc, page);
    }

    // The new page goes after the zero-based afterIndex. In a document of three pages, -1 puts it
    // first, 0 puts it second, and 2 or anything larger puts it last.
    PDPage PDDocCreatePage(PDDoc doc, ASInt32 afterIndex, ASFixedRect mediaBox) override {
        QPDF& q = pd::QpdfOf(doc);
        QPDFObjectHandle page = Translate(errGeneral, [&] {
            auto dict = QPDFObjectHandle::newDictionary();
            dict.replaceKey("/Type", pd::SharedName(doc, "/Page"));
            dict.replaceKey("/MediaBox", pd::SharedNumbers(doc, pd::RectNumbers(mediaBox)));
            dict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
            // Made indirect before it is added, so that the handle returned refers to the very
            // object in the page tree and PageIndex can find it later.
            QPDFObjectHandle indirect = q.makeIndirectObject(dict);
            // qpdf's own page list rather than a copy of it as page helpers: a report of
            // thousands of fonts makes thousands of pages, and a copy for each cost seconds.
            const std::vector<QPDFObjectHandle>& all = q.getAllPages();
            if (afterIndex < 0 || all.empty()) {
                q.addPage(indirect, true);
            } else if (static_cast<size_t>(afterIndex) + 1 >= all.size()) {
                q.addPage(indirect, false);
            } else {
                // The handle is copied out first because all refers to qpdf's own list, which the
                // insertion changes.
                QPDFObjectHandle after = all[static_cast<size_t>(afterIndex)];
                q.addPageAt(indirect, false, after);
            }
            return indirect;
        });
        return pd::NewPageHandle(doc, page);
    }

    // Removes an inclusive, zero-based range. A negative or too large lastPage means the last
    // page: with ten pages, 3 and -1 remove pages 3 to 9. An empty document has no valid firstPage
    // and gives errNoSuchPage.
    void PDDocDeletePages(PDDoc doc, ASInt32 firstPage, ASInt32 lastPage, ProgressMonitor monitor,
                          void* monitorData) override {
        QPDF& q = pd::QpdfOf(doc);
        Translate(errGeneral, [&] {
            QPDFPageDocumentHelper pages(q);
            // A copy of the list, so the indexes keep naming the same pages while pages are being
            // removed.
            const auto all = pages.getAllPages();
            const auto n = static_cast<ASInt32>(all.size());
            if (lastPage < 0 || lastPage >= n) lastPage = n - 1;
            if (firstPage < 0 || firstPage >= n || firstPage > lastPage) {
                throw Error(errNoSuchPage, std::to_string(firstPage));
            }
            // Comes after the range check, so a refused range makes no monitor calls.
            MonitorBegin(monitor, monitorData);
            for (ASInt32 i = lastPage; i >= firstPage; --i) {
                pages.removePage(all[static_cast<size_t>(i)]);
            }
            MonitorEnd(monitor, monitorData);
        });
    }

    CosDoc PDDocGetCosDoc(PDDoc doc) override { return &pd::DocOf(doc).cos; }

    // The file object is made on first request and kept in the document, so later calls return the
    // same one. A document without a path gives null.
    ASFile PDDocGetFile(PDDoc doc) override {
        auto& d = pd::DocOf(doc);
        if (d.path.empty()) return nullptr;
        if (!d.file) d.file = text::NewDocFile(d.path);
        return d.file;
    }

    ASInt32 PDDocGetFlags(PDDoc doc) override {
        auto& d = pd::DocOf(doc);
        ASInt32 flags = d.repaired ? kPDDocWasRepaired : 0;
        if (d.pageTreeRebuilt) flags |= kPDDocPageTreeRebuilt;
        if (d.cos.qpdf && d.cos.qpdf->isEncrypted()) flags |= kPDDocIsEncrypted;
        return flags;
    }

    // Returns the full length of the value however much was copied, so a call with a null buffer
    // asks for the size. A terminator is added only where there is room: for a value of 5 bytes, a
    // buffer of 6 is terminated, one of 5 is filled exactly, and one of 3 gets the first 3 bytes
    // while 5 is returned.
    ASInt32 PDDocGetInfo(PDDoc doc, const char* key, char* buffer, ASInt32 bufSize) override {
        QPDF& q = pd::QpdfOf(doc);
        const std::string value = Translate(errDamagedPDF, [&] {
            QPDFObjectHandle info = InfoDict(q, false);
            if (!info.isDictionary()) return std::string();
            QPDFObjectHandle v = info.getKey(cos::NameKey(key));
            // These are the raw bytes of the string; a UTF-16 value is not converted.
            if (v.isString()) return v.getStringValue();
            // Names are given without their slash. A missing key, or a value of any other type,
            // gives an empty string.
            if (v.isName()) return v.getName().substr(1);
            return std::string();
        });
        if (buffer && bufSize > 0) {
            const size_t n = std::min(value.size(), static_cast<size_t>(bufSize));
            std::memcpy(buffer, value.data(), n);
            if (n < static_cast<size_t>(bufSize)) buffer[n] = '\0';
        }
        return static_cast<ASInt32>(value.size());
    }

    void PDDocSetInfo(PDDoc doc, const char* key, const char* bytes, ASInt32 len) override {
        QPDF& q = pd::QpdfOf(doc);
        std::string value;
        // A negative length means the bytes end at a zero byte. An explicit length allows zero
        // bytes inside, which UTF-16 text needs. Null bytes store an empty string and do not
        // remove the key.
        if (bytes) value.assign(bytes, len < 0 ? std::strlen(bytes) : static_cast<size_t>(len));
        Translate(errGeneral, [&] {
            InfoDict(q, true).replaceKey(cos::NameKey(key), QPDFObjectHandle::newString(value));
        });
    }

    void PDDocEnumFonts(PDDoc doc, ASInt32 firstPage, ASInt32 lastPage, PDFontEnumProc proc,
                        void* clientData, ProgressMonitor monitor, void* monitorData) override {
        // Called only for its check, so that a bad document throws before the monitor is told of a
        // beginning.
        pd::DocOf(doc);
        MonitorBegin(monitor, monitorData);
        // The enumeration runs the caller's proc, which may throw. The monitor is then still told
        // of the end, and the same exception goes on to the caller.
        try {
            font::EnumDocFonts(doc, firstPage, lastPage, proc, clientData);
        } catch (...) {
            MonitorEnd(monitor, monitorData);
            throw;
        }
        MonitorEnd(monitor, monitorData);
    }

    PDBookmark PDDocGetBookmarkRoot(PDDoc doc) override { return pd::BookmarkRoot(doc); }

    PDDoc PDDocOpenFromASFile(ASFile file, const char* password, bool) override {
        if (!file) throw Error(errBadParameter, "no file");
        return OpenPDDoc(file->path, password);
    }

    void PDPageAcquire(PDPage page) override { ++pd::PageOf(page).refs; }

    // Drops one reference; the last one stores the content, frees the handle and gives back the
    // document. A null page is ignored.
    void PDPageRelease(PDPage page) override {
        if (!page) return;
        if (--page->refs > 0) return;
        // Has to run while both page and document exist, since it reads the page's /Contents and
        // the document's areas. It is noexcept, so a failure there cannot keep the handle from
        // being freed.
        pde::StoreWrittenContent(page);
        // Taken out before the delete, because the pointer goes with the page.
        PDDoc doc = page->doc;
        delete page;
        // Comes last, since this may be the reference that keeps the document, and with it the
        // page's objects, alive.
        ClosePDDoc(doc);
    }

    // Looked up anew on each call, so the number follows pages inserted or deleted since the
    // handle was made.
    ASInt32 PDPageGetNumber(PDPage page) override {
        auto& p = pd::PageOf(page);
        return pd::PageIndex(p.doc, p.page);
    }

    ASFixedRect PDPageGetMediaBox(PDPage page) override {
        auto& p = pd::PageOf(page);
        return Translate(errDamagedPDF, [&] {
            bool ok = false;
            // The qpdf helper also finds a box inherited from a parent node of the page tree,
            // which reading the key from the page dictionary alone would miss.
            ASFixedRect r = pd::FixedRect(QPDFPageObjectHelper(p.page).getMediaBox(), &ok);
            if (!ok) {
                // A page without a usable media box is shown as US Letter, as viewers do.
                r = ASFixedRect{0, 792 * fixedOne, 612 * fixedOne, 0};
            }
            return r;
        });
    }

    CosObj PDPageGetCosObj(PDPage page) override {
        auto& p = pd::PageOf(page);
        return WrapCos(p.page, &p.doc->cos);
    }

    PDDoc PDPageGetDoc(PDPage page) override { return pd::PageOf(page).doc; }

    ASInt32 PDPageGetNumAnnots(PDPage page) override {
        QPDFObjectHandle annots = AnnotsOf(pd::PageOf(page).page);
        return annots.isInitialized() ? static_cast<ASInt32>(annots.getArrayNItems()) : 0;
    }

    // An index out of range throws, but the entry itself is not examined: the annotation returned
    // may turn out not to be a dictionary, which PDAnnotIsValid tells.
    PDAnnot PDPageGetAnnot(PDPage page, ASInt32 index) override {
        auto& p = pd::PageOf(page);
        QPDFObjectHandle annots = AnnotsOf(p.page);
        if (!annots.isInitialized() || index < 0 || index >= annots.getArrayNItems()) {
            throw Error(errBadParameter, "no annotation " + std::to_string(index));
        }
        return PDAnnot{WrapCos(annots.getArrayItem(index), &p.doc->cos), p.doc};
    }

    PDAnnot PDPageAddNewAnnot(PDPage page, ASInt32 addAfter, ASAtom subtype,
                              const ASFixedRect* rect) override {
        auto& p = pd::PageOf(page);
        QPDF& q = pd::QpdfOf(p.doc);
        const std::string name = AtomName(subtype);
        if (name.empty()) throw Error(errBadParameter, "no annotation subtype");
        QPDFObjectHandle annot = Translate(errGeneral, [&] {
            auto dict = QPDFObjectHandle::newDictionary();
            dict.replaceKey("/Type", pd::SharedName(p.doc, "/Annot"));
            // Atoms hold the subtype without a slash; it is added here and taken off again in
            // PDAnnotGetSubtype.
            dict.replaceKey("/Subtype", pd::SharedName(p.doc, "/" + name));
            dict.replaceKey("/Rect", pd::RectArray(p.doc, rect ? *rect : ASFixedRect{}));
            dict.replaceKey("/P", p.page);
            QPDFObjectHandle indirect = q.makeIndirectObject(dict);
            QPDFObjectHandle annots = AnnotsOf(p.page);
            // An /Annots that is not an array counts as missing and is replaced.
            if (!annots.isInitialized()) {
                annots = QPDFObjectHandle::newArray();
                // The page and the local handle share this array, so the item added below reaches
                // the page without setting the key again.
                p.page.replaceKey("/Annots", annots);
            }
            const int n = annots.getArrayNItems();
            // addAfter -2 appends; -1 puts it first; an index past the end appends.
            if (addAfter == -2 || addAfter + 1 >= n) {
                annots.appendItem(indirect);
            } else {
                // With three annotations, addAfter 0 inserts at index 1 and -1 at index 0. Values
                // below -2 are clamped to the front as well.
                annots.insertItem(std::max(addAfter + 1, 0), indirect);
            }
            return indirect;
        });
        return PDAnnot{WrapCos(annot, &p.doc->cos), p.doc};
    }

    bool PDAnnotIsValid(const PDAnnot& annot) override {
        QPDFObjectHandle oh = Unwrap(annot.obj);
        return oh.isInitialized() && oh.isDictionary();
    }

    // An object that is not a dictionary throws, while an annotation without a name as its
    // /Subtype gives ASAtomNull.
    ASAtom PDAnnotGetSubtype(const PDAnnot& annot) override {
        QPDFObjectHandle oh = Unwrap(annot.obj);
        if (!oh.isDictionary()) throw Error(errBadObject, "invalid annotation");
        QPDFObjectHandle subtype = oh.getKey("/Subtype");
        if (!subtype.isName()) return ASAtomNull;
        return Intern(subtype.getName().substr(1).c_str());
    }

    bool PDAnnotEqual(const PDAnnot& a, const PDAnnot& b) override {
        return CosTableImpl().CosObjEqual(a.obj, b.obj);
    }

    CosObj PDAnnotGetCosObj(const PDAnnot& annot) override { return annot.obj; }

    PDFont PDFontFromCosObj(const CosObj& fontDict) override { return font::FromCosObj(fontDict); }
    CosObj PDFontGetCosObj(PDFont font) override { return font::GetCosObj(font); }
    void PDFontGetName(PDFont font, bool flag, ASText out) override {
        font::GetName(font, flag, out);
    }
    ASAtom PDFontGetSubtype(PDFont font) override { return font::GetSubtype(font); }
    const char* PDFontGetEncodingName(PDFont font) override { return font::GetEncodingName(font); }
    char** PDFontGetEncodingArray(PDFont font) override { return font::GetEncodingArray(font); }
    void PDFontFreeEncodingArray(PDFont font, char** array) override {
        font::FreeEncodingArray(font, array);
    }
    bool PDFontIsEmbedded(PDFont font) override { return font::IsEmbedded(font); }
    PDFont PDFontGetDescendant(PDFont font) override { return font::GetDescendant(font); }
    void PDFontGetFontMatrix(PDFont font, ASFixedMatrix* matrix) override {
        font::GetFontMatrix(font, matrix);
    }
    ASInt32 PDFontXlateToUCS(PDFont font, const unsigned char* bytes, ASInt32 len,
                             unsigned char* out, ASInt32 outSize) override {
        return font::XlateToUCS(font, bytes, len, out, outSize);
    }

    PDBookmark PDBookmarkAddNewChild(const PDBookmark& parent, const char* title) override {
        return pd::BookmarkAddNewChild(parent, title ? title : "");
    }

    // The text is converted by ToPDText first, whereas PDBookmarkSetTitle passes its bytes on as
    // they are.
    void PDBookmarkSetTitleASText(const PDBookmark& bm, ASText title) override {
        if (!title) throw Error(errBadParameter, "no title");
        pd::BookmarkSetTitle(bm, text::ToPDText(title->chars));
    }

    void PDBookmarkSetTitle(const PDBookmark& bm, const char* bytes, ASInt32 len) override {
        std::string title;
        // Same length rule as in PDDocSetInfo: negative means zero-terminated, and null bytes give
        // an empty title.
        if (bytes) title.assign(bytes, len < 0 ? std::strlen(bytes) : static_cast<size_t>(len));
        pd::BookmarkSetTitle(bm, title);
    }

    void PDBookmarkSetColor(const PDBookmark& bm, const PDColorValueRec* color) override {
        pd::BookmarkSetColor(bm, color);
    }

    PDAction PDBookmarkGetAction(const PDBookmark& bm) override {
        return pd::BookmarkGetAction(bm);
    }

    void PDBookmarkSetAction(const PDBookmark& bm, const PDAction& action) override {
        pd::BookmarkSetAction(bm, action);
    }

    bool PDBookmarkIsValid(const PDBookmark& bm) override { return pd::BookmarkIsValid(bm); }

    bool PDActionIsValid(const PDAction& action) override { return pd::ActionIsValid(action); }

    PDAction PDActionNewFromDest(PDDoc doc, const PDViewDestination& dest, PDDoc destDoc) override {
        return pd::ActionNewFromDest(doc, dest, destDoc);
    }

    PDViewDestination PDActionGetDest(const PDAction& action) override {
        return pd::ActionGetDest(action);
    }

    void PDActionDestroy(const PDAction& action) override { pd::DestroyObject(action.obj); }

    CosObj PDActionGetCosObj(const PDAction& action) override { return action.obj; }

    PDViewDestination PDViewDestCreate(PDDoc doc, PDPage page, ASAtom fitType,
                                       const ASFixedRect* rect, ASFixed zoom,
                                       ASInt32 pageNum) override {
        return pd::ViewDestCreate(doc, page, fitType, rect, zoom, pageNum);
    }

    bool PDViewDestIsValid(const PDViewDestination& dest) override {
        return pd::ViewDestIsValid(dest);
    }

    void PDViewDestDestroy(const PDViewDestination& dest) override { pd::DestroyObject(dest.obj); }
};

class UnreadPartsTableImplClass final : public UnreadPartsTable {
public:
    ASInt32 PDDocGetNumUnreadParts(PDDoc doc) override {
        const std::vector<std::string>* parts = PartsOf(doc);
        // A document without such a state counts as having no parts. The count is capped so that
        // it fits the signed 32-bit result.
        return parts ? static_cast<ASInt32>(std::min<size_t>(parts->size(), INT32_MAX)) : 0;
    }

    // Returns -1 for an index out of range, otherwise the full length of the part, so that a
    // caller can see that its buffer was too short.
    ASInt32 PDDocGetUnreadPart(PDDoc doc, ASInt32 index, char* buffer, ASInt32 bufSize) override {
        const std::vector<std::string>* parts = PartsOf(doc);
        if (!parts || index < 0 || static_cast<size_t>(index) >= parts->size()) return -1;
        const std::string& part = (*parts)[static_cast<size_t>(index)];
        if (buffer && bufSize > 0) {
            // Unlike in PDDocGetInfo, one byte is kept back for the terminator, so whatever is
            // copied is terminated. A part of 10 bytes and a buffer of 4 give 3 bytes and the
            // terminator, and 10 is returned.
            const size_t n = std::min(part.size(), static_cast<size_t>(bufSize) - 1);
            std::memcpy(buffer, part.data(), n);
            buffer[n] = '\0';
        }
        return static_cast<ASInt32>(std::min<size_t>(part.size(), INT32_MAX));
    }

private:
    // The result points into the list held by the document's state, so it is for use within the
    // call and not for keeping. It is null when there is no state.
    static const std::vector<std::string>* PartsOf(PDDoc doc) {
        auto state = cos::StateOf(pd::DocOf(doc).cos.qpdf.get());
        return state ? &state->Unread() : nullptr;
    }
};

}  // namespace

// One instance serves the whole process, made on the first call. The class has no fields; whatever
// changes lives in the document and page handles.
PDModelTable& PDModelTableImpl() {
    static PDModelTableImplClass table;
    return table;
}

UnreadPartsTable& UnreadPartsTableImpl() {
    static UnreadPartsTableImplClass table;
    return table;
}

}  // namespace host
