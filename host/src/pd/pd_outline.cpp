// Bookmarks (the document outline), go-to actions and view destinations as plain PDF
// objects; qpdf reads outlines but does not build them.

#include <algorithm>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <set>

#include "cos/cos_internal.h"
#include "host_limits.h"
#include "pd/pd_internal.h"

namespace host::pd {

namespace {

// Null when the catalog has no outline, so callers test isDictionary before using it.
QPDFObjectHandle Outlines(PDDoc doc) { return QpdfOf(doc).getRoot().getKey("/Outlines"); }

// The document stored with the handle wins. Only a handle without one is traced back through its
// CosDoc to the pdDoc pointer that NewDocImpl sets.
PDDoc DocOfObject(const CosObj& obj, PDDoc given) {
    if (given) return given;
    CosDoc cos = CosDocOf(obj);
    if (!cos || !cos->pdDoc) throw Error(errBadObject, "object belongs to no document");
    return cos->pdDoc;
}

QPDFObjectHandle ItemOf(const PDBookmark& bm) {
    QPDFObjectHandle item = Unwrap(bm.obj);
    if (!item.isDictionary()) throw Error(errBadObject, "invalid bookmark");
    return item;
}

// Without an outline dictionary the answer is false and nothing is compared.
bool IsOutlineRoot(PDDoc doc, QPDFObjectHandle item) {
    QPDFObjectHandle root = Outlines(doc);
    return root.isDictionary() &&
           CosTableImpl().CosObjEqual(WrapCos(root, &doc->cos), WrapCos(item, &doc->cos));
}

// A new closed child of node: an open node (or the outline root) shows one more item, and
// so do its open ancestors; the first closed one would show one more when opened.
void CountNewChild(PDDoc doc, QPDFObjectHandle node) {
    // Guards against a /Parent loop. Direct nodes have no object number to remember, so for them
    // only the step limit ends the walk.
    std::set<QPDFObjGen> seen;
    for (int step = 0; step < limits::Current().maxParentChain && node.isDictionary(); ++step) {
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second) break;
        QPDFObjectHandle countObj = node.getKey("/Count");
        // A missing or non-integer /Count reads as 0, which for any node but the root means
        // closed: its first child makes it -1, its second -2.
        const long long count = countObj.isInteger() ? countObj.getIntValue() : 0;
        // A node without a /Parent dictionary is treated as a root, since there is nothing above
        // it to update.
        const bool root = IsOutlineRoot(doc, node) || !node.getKey("/Parent").isDictionary();
        if (root || count > 0) {
            // With a root at 3 and an open child at 1, adding below that child gives 2 and then 4
            // at the root.
            node.replaceKey("/Count", QPDFObjectHandle::newInteger(count + 1));
            if (root) break;
            node = node.getKey("/Parent");
            continue;
        }
        // The negative count grows in magnitude and the walk ends: what is added under a closed
        // node is not visible, so the counts above it stay right.
        node.replaceKey("/Count", QPDFObjectHandle::newInteger(count - 1));
        break;
    }
}

// Turns a 16.16 fixed value into a colour component: 32768 gives 0.5, 131072 is cut to 1 and
// negatives become 0.
double Unit(ASFixed v) { return std::clamp(v / 65536.0, 0.0, 1.0); }

}  // namespace

// Creates the outline on first use, so even asking for the root can change the document. The new
// dictionary is stored in the catalog, and later calls find that same object.
PDBookmark BookmarkRoot(PDDoc doc) {
    QPDF& q = QpdfOf(doc);
    return Translate(errGeneral, [&] {
        QPDFObjectHandle catalog = q.getRoot();
        QPDFObjectHandle outlines = catalog.getKey("/Outlines");
        if (!outlines.isDictionary()) {
            auto dict = QPDFObjectHandle::newDictionary();
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
            dict.replaceKey("/Count", QPDFObjectHandle::newInteger(0));
            outlines = q.makeIndirectObject(dict);
            catalog.replaceKey("/Outlines", outlines);
        }
        return PDBookmark{WrapCos(outlines, &doc->cos), doc};
    });
}

// Appends the title as the last child of the parent. The new item gets no /Count of its own, which
// makes it a closed item without children.
PDBookmark BookmarkAddNewChild(const PDBookmark& parent, const std::string& title) {
    QPDFObjectHandle p = ItemOf(parent);
    PDDoc doc = DocOfObject(parent.obj, parent.doc);
    QPDF& q = QpdfOf(doc);
    return Translate(errGeneral, [&] {
        auto dict = QPDFObjectHandle::newDictionary();
        dict.replaceKey("/Title", QPDFObjectHandle::newString(title));
        dict.replaceKey("/Parent", p);
        // Made indirect before it is linked: parent, siblings and item refer to each other in
        // circles, which only indirect references can express.
        QPDFObjectHandle item = q.makeIndirectObject(dict);
        QPDFObjectHandle last = p.getKey("/Last");
        // An existing last child is chained to the new one in both directions and /First stays.
        // Without one, the new item becomes both /First and /Last.
        if (last.isDictionary()) {
            last.replaceKey("/Next", item);
            item.replaceKey("/Prev", last);
        } else {
            p.replaceKey("/First", item);
        }
        p.replaceKey("/Last", item);
        CountNewChild(doc, p);
        return PDBookmark{WrapCos(item, &doc->cos), doc};
    });
}

// The bytes go into the string object as they are, so the caller must already have encoded them as
// a PDF text string.
void BookmarkSetTitle(const PDBookmark& bm, const std::string& bytes) {
    QPDFObjectHandle item = ItemOf(bm);
    Translate(errGeneral, [&] { item.replaceKey("/Title", QPDFObjectHandle::newString(bytes)); });
}

void BookmarkSetColor(const PDBookmark& bm, const PDColorValueRec* color) {
    QPDFObjectHandle item = ItemOf(bm);
    PDDoc doc = DocOfObject(bm.obj, bm.doc);
    if (!color) throw Error(errBadParameter, "no colour");
    double rgb[3] = {0, 0, 0};
    const ASFixed* v = color->value;
    switch (color->space) {
        case PDDeviceGray:
            rgb[0] = rgb[1] = rgb[2] = Unit(v[0]);
            break;
        case PDDeviceRGB:
            for (int i = 0; i < 3; ++i) rgb[i] = Unit(v[i]);
            break;
        case PDDeviceCMYK:
            // Each ink is reduced together with black: cyan 0.2 and black 0.5 give red 0.8 * 0.5 =
            // 0.4.
            for (int i = 0; i < 3; ++i) rgb[i] = (1.0 - Unit(v[i])) * (1.0 - Unit(v[3]));
            break;
        default:
            throw Error(errBadParameter, "unknown colour space");
    }
    Translate(errGeneral, [&] {
        // The array may be shared by other bookmarks of the same colour, so a colour is changed by
        // replacing /C, never by editing the array.
        item.replaceKey("/C", SharedNumbers(doc, {rgb[0], rgb[1], rgb[2]}));
    });
}

// A bookmark without an action dictionary yields an empty object, not an error. One that has only
// a /Dest counts as having no action here.
PDAction BookmarkGetAction(const PDBookmark& bm) {
    QPDFObjectHandle item = ItemOf(bm);
    PDDoc doc = DocOfObject(bm.obj, bm.doc);
    QPDFObjectHandle action = item.getKey("/A");
    return PDAction{action.isDictionary() ? WrapCos(action, &doc->cos) : CosObj(), doc};
}

// Passing an action that is not a dictionary clears /A and leaves any /Dest as it was.
void BookmarkSetAction(const PDBookmark& bm, const PDAction& action) {
    QPDFObjectHandle item = ItemOf(bm);
    QPDFObjectHandle a = Unwrap(action.obj);
    Translate(errBadParameter, [&] {
        if (a.isDictionary()) {
            item.replaceKey("/A", a);
            // An outline item has either an action or a destination.
            item.removeKey("/Dest");
        } else {
            item.removeKey("/A");
        }
    });
}

// Tests without throwing, unlike ItemOf. Any dictionary passes; whether it hangs in the outline is
// not checked.
bool BookmarkIsValid(const PDBookmark& bm) {
    QPDFObjectHandle item = Unwrap(bm.obj);
    return item.isInitialized() && item.isDictionary();
}

bool ActionIsValid(const PDAction& action) {
    QPDFObjectHandle a = Unwrap(action.obj);
    return a.isInitialized() && a.isDictionary();
}

PDAction ActionNewFromDest(PDDoc doc, const PDViewDestination& dest, PDDoc) {
    QPDF& q = QpdfOf(doc);
    QPDFObjectHandle d = Unwrap(dest.obj);
    // Besides explicit arrays, names and strings are accepted: they are named destinations, stored
    // unresolved and looked up by ActionGetDest.
    if (!(d.isArray() || d.isName() || d.isString())) {
        throw Error(errBadParameter, "invalid destination");
    }
    return Translate(errBadParameter, [&] {
        auto dict = QPDFObjectHandle::newDictionary();
        dict.replaceKey("/Type", SharedName(doc, "/Action"));
        dict.replaceKey("/S", SharedName(doc, "/GoTo"));
        dict.replaceKey("/D", d);
        // Indirect, so that bookmarks and links that share it also see it destroyed.
        return PDAction{WrapCos(q.makeIndirectObject(dict), &doc->cos), doc};
    });
}

PDViewDestination ActionGetDest(const PDAction& action) {
    QPDFObjectHandle a = Unwrap(action.obj);
    if (!a.isDictionary()) throw Error(errBadObject, "invalid action");
    PDDoc doc = DocOfObject(action.obj, action.doc);
    return Translate(errDamagedPDF, [&] {
        QPDFObjectHandle d = a.getKey("/D");
        if (d.isName() || d.isString()) {
            // A named destination: the catalog's /Dests dictionary or the /Dests name tree.
            QPDFObjectHandle catalog = QpdfOf(doc).getRoot();
            QPDFObjectHandle found;
            QPDFObjectHandle dests = catalog.getKey("/Dests");
            // Names are looked up only in the catalog's dictionary, strings only in the name tree
            // below. getName keeps the leading slash, as dictionary keys do.
            if (d.isName() && dests.isDictionary()) found = dests.getKey(d.getName());
            QPDFObjectHandle tree = catalog.getKey("/Names").getKey("/Dests");
            if ((!found.isInitialized() || found.isNull()) && d.isString() && tree.isDictionary()) {
                QPDFNameTreeObjectHelper names(tree, QpdfOf(doc));
                names.findObject(d.getUTF8Value(), found);
            }
            // A name that was not found becomes null and so ends as an empty destination rather
            // than an exception.
            d = found.isInitialized() ? found : QPDFObjectHandle::newNull();
        }
        // A named destination may be a dictionary that holds the real array under its own /D.
        if (d.isDictionary()) d = d.getKey("/D");
        return PDViewDestination{d.isNull() ? CosObj() : WrapCos(d, &doc->cos), doc};
    });
}

void DestroyObject(const CosObj& obj) {
    QPDFObjectHandle oh = Unwrap(obj);
    if (!oh.isInitialized() || oh.isNull()) return;
    Translate(errGeneral, [&] {
        if (oh.isIndirect()) {
            // Replacing the object under its number turns every reference to it into null. Direct
            // containers have no number and are emptied in place instead; direct scalars are left
            // alone.
            oh.getOwningQPDF()->replaceObject(oh.getObjGen(), QPDFObjectHandle::newNull());
        } else if (oh.isDictionary()) {
            for (const auto& key : oh.getKeys()) oh.removeKey(key);
        } else if (oh.isArray()) {
            oh.setArrayFromVector({});
        }
    });
}

PDViewDestination ViewDestCreate(PDDoc doc, PDPage page, ASAtom fitType, const ASFixedRect* rect,
                                 ASFixed zoom, ASInt32 pageNum) {
    QPDF& q = QpdfOf(doc);
    QPDFObjectHandle pageDict;
    if (page) {
        // Compares the underlying QPDF, because a page reference has meaning only inside the file
        // that owns the page.
        if (PageOf(page).doc->cos.qpdf != doc->cos.qpdf) {
            throw Error(errBadParameter, "page of another document");
        }
        pageDict = page->page;
    } else {
        const auto& pages = Translate(
            errDamagedPDF, [&]() -> const auto& { return q.getAllPages(); });
        // Used only when no page handle is given. The number is 0-based, so three pages allow 0 to
        // 2; negatives are refused before the cast would make them huge.
        if (pageNum < 0 || static_cast<size_t>(pageNum) >= pages.size()) {
            throw Error(errNoSuchPage, std::to_string(pageNum));
        }
        pageDict = pages[static_cast<size_t>(pageNum)];
    }
    std::string fit = AtomName(fitType);
    if (fit.empty()) fit = "XYZ";
    // Without a rectangle the Fit variants that need coordinates get 0, whereas XYZ writes null,
    // which keeps the reader's current position.
    const ASFixedRect r = rect ? *rect : ASFixedRect{};
    auto num = [doc](ASFixed v) { return SharedReal(doc, v / 65536.0); };
    auto dest = QPDFObjectHandle::newArray();
    dest.appendItem(pageDict);
    dest.appendItem(SharedName(doc, "/" + fit));
    if (fit == "XYZ") {
        dest.appendItem(rect ? num(r.left) : SharedNull(doc));
        dest.appendItem(rect ? num(r.top) : SharedNull(doc));
        // The most negative fixed value asks to keep the reader's zoom.
        dest.appendItem(zoom == fixedNegativeInfinity ? SharedNull(doc) : num(zoom));
    } else if (fit == "FitH" || fit == "FitBH") {
        dest.appendItem(num(r.top));
    } else if (fit == "FitV" || fit == "FitBV") {
        dest.appendItem(num(r.left));
    } else if (fit == "FitR") {
        // FitR takes its operands in the order left, bottom, right, top.
        dest.appendItem(num(r.left));
        dest.appendItem(num(r.bottom));
        dest.appendItem(num(r.right));
        dest.appendItem(num(r.top));
    } else if (fit != "Fit" && fit != "FitB") {
        // Fit and FitB need no operands, so only unknown names end here, before any object has
        // been added to the document.
        throw Error(errBadParameter, "unknown fit type " + fit);
    }
    return Translate(errGeneral, [&] {
        return PDViewDestination{WrapCos(q.makeIndirectObject(dest), &doc->cos), doc};
    });
}

bool ViewDestIsValid(const PDViewDestination& dest) {
    QPDFObjectHandle d = Unwrap(dest.obj);
    // The shortest explicit destination is a page and a fit name. Named destinations fail this
    // test although ActionNewFromDest takes them.
    if (!d.isInitialized() || !d.isArray() || d.getArrayNItems() < 2) return false;
    QPDFObjectHandle target = d.getArrayItem(0);
    // An integer target is a page number, the form used for destinations in another file.
    return (target.isDictionary() || target.isInteger()) && d.getArrayItem(1).isName();
}

}  // namespace host::pd
