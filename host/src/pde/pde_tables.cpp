// The page-content tables: "PDFEditRead", "PDFEditWrite", "PagePDEContent" and "ContentWarnings".
#include <algorithm>
#include <cmath>
#include <set>

#include "pde/content_writer.h"
#include "pde/interpreter.h"

namespace host {

namespace pde {
namespace {

// Page content held by clients, per document: the same content for the same page object and
// client until the client gives it back as often as it took it.
struct HeldContent : detail::DocAreaState {
    struct Entry {
        Ref<ContentObj> content;
        // Acquisitions not yet given back. The entry is erased when this falls to zero.
        int count = 0;
        bool partial = false;  // cut short by the work budget: never written back
        ContentWarnings warnings;
    };
    // Keyed by page object and client, so two clients reading one page get separate contents and
    // do not see each other's edits.
    std::map<std::pair<QPDFObjGen, ExtensionID>, Entry> entries;
};

// Content read outside page contents, per document: the operators spent on it, and the streams
// (with the resources they were read with) whose read ran out of budget.
struct OutsideReads : detail::DocAreaState {
    uint64_t operators = 0;
    // The resources are part of the key because the same stream can take a different amount of
    // work with other resources.
    std::set<std::pair<QPDFObjGen, QPDFObjGen>> exhausted;
};

// An uninitialized handle, such as resources that were not given, maps to the default id, so it
// can still be part of a key.
QPDFObjGen IdOf(QPDFObjectHandle oh) { return oh.isInitialized() ? oh.getObjGen() : QPDFObjGen(); }

// A stream's content read outside the page contents (an appearance, a form), charged to the
// document's budget for such reads: kTooLarge at once when that is spent or when the same stream
// with the same resources ran out before.
ReadResult ReadOutsidePage(QPDFObjectHandle stream, QPDFObjectHandle resources, const Matrix& ctm,
                           detail::CosDocImpl* doc) {
    // Without a PDDoc there is no place to keep a running total, so such a read gets the page
    // budget alone and is not charged.
    if (!doc || !doc->pdDoc) return ReadStreamContent(stream, resources, ctm, doc);
    auto& reads = doc->pdDoc->Area<OutsideReads>("pde-outside");
    const std::pair<QPDFObjGen, QPDFObjGen> key{IdOf(stream), IdOf(resources)};
    // Refusing when the total has reached the limit also keeps the subtraction below from
    // wrapping: the budget passed on is at least 1.
    if (reads.operators >= limits::Current().maxOutsidePageOperatorsPerDocument ||
        reads.exhausted.count(key)) {
        ReadResult refused;
        // A refused read still carries an empty content object, so callers can look at the status
        // without testing content for null first.
        refused.content = Ref<ContentObj>::Adopt(new ContentObj);
        refused.status = ReadStatus::kTooLarge;
        return refused;
    }
    ReadResult result =
        ReadStreamContent(stream, resources, ctm, doc, HostFonts(), true,
                          limits::Current().maxOutsidePageOperatorsPerDocument - reads.operators);
    // Operators are charged whatever the status, so failed and truncated reads use up the budget
    // too.
    reads.operators += result.operators;
    // Direct objects have no id of their own and would share one key, so only an indirect stream
    // is remembered.
    if (result.status == ReadStatus::kTooLarge && stream.isIndirect()) reads.exhausted.insert(key);
    return result;
}

detail::PDPageImpl* CheckPage(PDPage page) {
    if (!page || !page->doc) throw Error(errBadParameter, "null page");
    return page;
}

// Returns null when the client holds nothing for the page, and makes no entry. The pointer is into
// a std::map, so it stays good while other entries come and go, until this one is erased.
HeldContent::Entry* FindHeld(PDPage page, ExtensionID client) {
    auto& held = page->doc->Area<HeldContent>("pde");
    auto it = held.entries.find({page->page.getObjGen(), client});
    return it == held.entries.end() ? nullptr : &it->second;
}

// A text item: a run or a character.
struct Item {
    // Borrowed from the handle the client passed in; an Item is used within one call and holds no
    // reference.
    const TextObj* text;
    bool run;
    size_t index;
};

// Every item query goes through here, so the helpers below can index without checks of their own.
// With 3 runs, run indices 0 to 2 pass; an empty text object refuses every index.
Item ItemOf(PDEText handle, ASInt32 flags, ASInt32 index) {
    const TextObj* text = AsText(handle);
    size_t count;
    if (flags == kPDETextRun) {
        count = text->runs.size();
    } else if (flags == kPDETextChar) {
        count = text->chars.size();
    } else {
        throw Error(errBadParameter, "unknown text item kind");
    }
    if (index < 0 || static_cast<size_t>(index) >= count)
        throw Error(errBadParameter, "text item index out of range");
    return {text, flags == kPDETextRun, static_cast<size_t>(index)};
}

const TextRun& RunOf(const Item& item) { return item.text->runs[item.index]; }
const TextChar& CharOf(const Item& item) { return item.text->chars[item.index]; }

// A run's quad joins the left corners of its first character to the right corners of its last.
// Characters between them are not looked at, unlike in ItemBBox.
void ItemQuad(const Item& item, ASFixedQuad* quad) {
    if (!item.run) {
        CharQuad(*item.text, CharOf(item), quad);
        return;
    }
    const TextRun& run = RunOf(item);
    // A run without characters has no last character, and charCount - 1 would wrap. It collapses
    // to the point where the run starts.
    if (run.charCount == 0) {
        ASFixedPoint p{FloatToFixed(run.trm.e), FloatToFixed(run.trm.f)};
        *quad = {p, p, p, p};
        return;
    }
    ASFixedQuad first, last;
    CharQuad(*item.text, item.text->chars[run.firstChar], &first);
    CharQuad(*item.text, item.text->chars[run.firstChar + run.charCount - 1], &last);
    *quad = {first.tl, last.tr, first.bl, last.br};
}

// The first point sets the rectangle. Starting from zeros instead would stretch every box to the
// page origin.
void Extend(ASFixedRect& r, const ASFixedPoint& p, bool& first) {
    if (first) {
        r = {p.h, p.v, p.h, p.v};
        first = false;
        return;
    }
    r.left = std::min(r.left, p.h);
    r.right = std::max(r.right, p.h);
    r.bottom = std::min(r.bottom, p.v);
    r.top = std::max(r.top, p.v);
}

// Upright bounds over all four corners of every character, so rotated text is covered as well. An
// empty run gives a rectangle of no size at its start.
void ItemBBox(const Item& item, ASFixedRect* bbox) {
    bool first = true;
    ASFixedRect r;
    auto add = [&](const ASFixedQuad& q) {
        for (const ASFixedPoint& p : {q.tl, q.tr, q.bl, q.br}) Extend(r, p, first);
    };
    ASFixedQuad q;
    if (!item.run || RunOf(item).charCount == 0) {
        ItemQuad(item, &q);
        add(q);
    } else {
        const TextRun& run = RunOf(item);
        for (uint32_t i = 0; i < run.charCount; ++i) {
            CharQuad(*item.text, item.text->chars[run.firstChar + i], &q);
            add(q);
        }
    }
    *bbox = r;
}

void ReadFormContent(FormObj* form) {
    if (form->contentRead) return;
    // Set before the read, so a form whose read fails or throws is not read again: later calls
    // find the flag set and a null content.
    form->contentRead = true;
    // Null resources select the form's own. The form's placement is passed as ctm and the stream's
    // /Matrix is applied ahead of it, so the elements come out in the coordinates the form was
    // placed in.
    ReadResult result = ReadOutsidePage(form->xobject, QPDFObjectHandle(), form->matrix, form->doc);
    // Content that was cut short or unreadable is dropped, which the client sees as a null
    // content.
    if (result.status == ReadStatus::kOk) form->content = std::move(result.content);
}

// A stream object of the subtype given; errBadObjectType for anything else.
QPDFObjectHandle XObjectOf(const CosObj* obj, const char* subtype) {
    if (!obj) throw Error(errBadParameter);
    QPDFObjectHandle oh = Unwrap(*obj);
    if (!oh.isStream()) throw Error(errBadObjectType, "not a stream");
    QPDFObjectHandle st = oh.getDict().getKey("/Subtype");
    // A missing /Subtype reads as a null object, fails isName and is refused like a wrong one.
    if (!st.isName() || st.getName() != subtype) throw Error(errBadObjectType, "not an XObject");
    return oh;
}

// The read side of the API. Handles to elements, fonts and contents are returned without adding a
// reference: they belong to the object asked and last as long as it keeps them. A client that
// wants one for longer must call PDEAcquire.
class ReadTable final : public PDFEditReadTable {
public:
    ASInt32 PDEContentGetNumElems(PDEContent content) override {
        return static_cast<ASInt32>(AsContent(content)->elems.size());
    }
    PDEElement PDEContentGetElem(PDEContent content, ASInt32 index) override {
        const ContentObj* c = AsContent(content);
        if (index < 0 || static_cast<size_t>(index) >= c->elems.size())
            throw Error(errBadParameter, "element index out of range");
        return c->elems[static_cast<size_t>(index)].get();
    }
    PDEType PDEObjectGetType(PDEObject obj) override { return Check(obj)->type; }
    void PDEElementGetMatrix(PDEElement elem, ASFixedMatrix* matrix) override {
        const Element* e = AsElement(elem);
        if (matrix) *matrix = ToFixed(e->matrix);
    }

    ASInt32 PDETextGetNumRuns(PDEText text) override {
        return static_cast<ASInt32>(AsText(text)->runs.size());
    }
    ASInt32 PDETextGetNumChars(PDEText text) override {
        return static_cast<ASInt32>(AsText(text)->chars.size());
    }
    ASInt32 PDETextGetNumItems(PDEText text, ASInt32 flags) override {
        if (flags == kPDETextRun) return PDETextGetNumRuns(text);
        if (flags == kPDETextChar) return PDETextGetNumChars(text);
        throw Error(errBadParameter, "unknown text item kind");
    }
    PDEFont PDETextGetFont(PDEText text, ASInt32 flags, ASInt32 index) override {
        Item item = ItemOf(text, flags, index);
        // A character stores no font, only its run's index, so the font is looked up through the
        // run.
        uint32_t font = item.run ? RunOf(item).font : item.text->RunOf(CharOf(item)).font;
        return item.text->fonts[font].font.get();
    }
    // Returns the item's full byte count, even when less was copied, so a client can ask for the
    // size with a null buffer first. For a 5-byte item and a bufSize of 3, three bytes are copied
    // and 5 is returned. No terminator is written.
    ASInt32 PDETextGetText(PDEText text, ASInt32 flags, ASInt32 index, unsigned char* buf,
                           ASInt32 bufSize) override {
        Item item = ItemOf(text, flags, index);
        size_t offset = item.run ? RunOf(item).byteOffset : CharOf(item).byteOffset;
        size_t count = item.run ? RunOf(item).byteCount : CharOf(item).byteCount;
        if (buf && bufSize > 0) {
            size_t n = std::min(count, static_cast<size_t>(bufSize));
            std::copy_n(item.text->bytes.data() + offset, n, buf);
        }
        return static_cast<ASInt32>(count);
    }
    void PDETextGetTextMatrix(PDEText text, ASInt32 flags, ASInt32 index,
                              ASFixedMatrix* matrix) override {
        Item item = ItemOf(text, flags, index);
        // The index has been checked by now, so a bad item throws even when no matrix is wanted.
        if (!matrix) return;
        if (item.run) {
            *matrix = ToFixed(RunOf(item).trm);
            return;
        }
        // As ToFixed(CharMatrix(ch)): the run's scale, the character's own position.
        const TextChar& ch = CharOf(item);
        const ASFixed* scale = item.text->RunOf(ch).fixedScale;
        *matrix = {scale[0], scale[1], scale[2], scale[3], FloatToFixed(ch.e), FloatToFixed(ch.f)};
    }
    void PDETextGetQuad(PDEText text, ASInt32 flags, ASInt32 index, ASFixedQuad* quad) override {
        Item item = ItemOf(text, flags, index);
        if (quad) ItemQuad(item, quad);
    }
    void PDETextGetBBox(PDEText text, ASInt32 flags, ASInt32 index, ASFixedRect* bbox) override {
        Item item = ItemOf(text, flags, index);
        if (bbox) ItemBBox(item, bbox);
    }

    PDEContent PDEContainerGetContent(PDEContainer container) override {
        auto* c = static_cast<ContainerObj*>(Check(container));
        if (c->type != kPDEContainer) throw Error(errBadObjectType);
        return c->content.get();
    }
    PDEContent PDEFormGetContent(PDEForm form) override {
        auto* f = static_cast<FormObj*>(Check(form));
        if (f->type != kPDEForm) throw Error(errBadObjectType);
        // Reading is put off until the first request, so forms that no client opens cost nothing
        // from the document's budget. A null result means that the content could not be had.
        Translate(errBadContent, [&] { ReadFormContent(f); });
        return f->content.get();
    }
    CosObj PDEFormGetCosObj(PDEForm form) override {
        auto* f = static_cast<FormObj*>(Check(form));
        if (f->type != kPDEForm) throw Error(errBadObjectType);
        return WrapCos(f->xobject, f->doc);
    }
    bool PDEImageIsCosObj(PDEImage image) override {
        auto* i = static_cast<ImageObj*>(Check(image));
        if (i->type != kPDEImage) throw Error(errBadObjectType);
        // An inline image has no XObject, so its handle is not a stream and the answer is false.
        return i->xobject.isStream();
    }
    CosObj PDEImageGetCosObj(PDEImage image) override {
        auto* i = static_cast<ImageObj*>(Check(image));
        if (i->type != kPDEImage) throw Error(errBadObjectType);
        // An inline image yields an empty CosObj rather than an error; PDEImageIsCosObj tells the
        // two kinds apart beforehand.
        if (!i->xobject.isStream()) return CosObj();
        return WrapCos(i->xobject, i->doc);
    }

    void PDEFontGetCosObj(PDEFont font, CosObj* out) override { font::PDEFontGetCosObj(font, out); }
    bool PDEFontIsMultiByte(PDEFont font) override { return font::PDEFontIsMultiByte(font); }
    void PDEFontGetWidths(PDEFont font, ASInt16* widths) override {
        font::PDEFontGetWidths(font, widths);
    }
};

// The write side of the API. Objects created here start with one reference that belongs to the
// caller, who gives it back with PDERelease. Putting an object into another adds a reference and
// leaves the caller's in place.
class WriteTable final : public PDFEditWriteTable {
public:
    void PDEAcquire(PDEObject obj) override { AddRef(obj); }
    void PDERelease(PDEObject obj) override { Release(obj); }

    PDEContent PDEContentCreateFromCosObj(const CosObj* stream, const CosObj* resources) override {
        if (!stream) throw Error(errBadParameter);
        return Translate(errBadContent, [&]() -> PDEContent {
            QPDFObjectHandle oh = Unwrap(*stream);
            if (!oh.isStream()) throw Error(errBadObjectType, "content is not a stream");
            QPDFObjectHandle st = oh.getDict().getKey("/Subtype");
            // Only a stream marked as an image is refused here. One without a /Subtype passes,
            // since plain content streams carry none.
            if (st.isName() && st.getName() == "/Image")
                throw Error(errBadContent, "an image has no page content");
            QPDFObjectHandle res = resources ? Unwrap(*resources) : QPDFObjectHandle();
            ReadResult result = ReadOutsidePage(oh, res, Matrix{}, CosDocOf(*stream));
            // Unlike a page, a stream read only in part is refused as a whole; the partial content
            // is released as the exception leaves.
            if (result.status == ReadStatus::kUnreadable) throw Error(errBadContent);
            if (result.status == ReadStatus::kTooLarge)
                throw Error(errLimitExceeded, "content too large");
            // Detach passes the reference to the caller. Returning get() would leave a dangling
            // handle once result is destroyed.
            return result.content.Detach();
        });
    }
    PDEContent PDEContentCreate() override { return new ContentObj; }
    void PDEContentAddElem(PDEContent content, ASInt32 addAfterIndex, PDEElement elem) override {
        ContentObj* c = AsContent(content);
        Element* e = AsElement(elem);
        size_t pos;
        if (addAfterIndex == kPDEBeforeFirst) {
            pos = 0;
        } else if (addAfterIndex == kPDEAfterLast) {
            pos = c->elems.size();
        } else if (addAfterIndex >= 0) {
            // The element goes behind the one at the index: in a list of 5, index 2 inserts at
            // position 3. An index past the end, such as 9, is clamped to 5 and appends.
            pos = std::min(static_cast<size_t>(addAfterIndex) + 1, c->elems.size());
        } else {
            throw Error(errBadParameter, "bad insertion index");
        }
        // The content takes its own reference, so the caller still has to release the one it
        // holds. One element may stand in several contents.
        c->elems.insert(c->elems.begin() + static_cast<std::ptrdiff_t>(pos),
                        Ref<Element>::Share(e));
    }

    void PDEDefaultGState(PDEGraphicState* state) override {
        if (state) *state = PDEGraphicState{};
    }
    // Each call makes a new object, even for the same name. Names come without a slash, and only
    // the three device families are known.
    PDEColorSpace PDEColorSpaceCreateFromName(ASAtom family) override {
        std::string name = AtomName(family);
        if (name == "DeviceRGB") return new ColorSpaceObj(ColorSpaceObj::kRGB);
        if (name == "DeviceGray") return new ColorSpaceObj(ColorSpaceObj::kGray);
        if (name == "DeviceCMYK") return new ColorSpaceObj(ColorSpaceObj::kCMYK);
        throw Error(errNotSupported, "colour space " + name);
    }
    PDEExtGState PDEExtGStateCreateNew(CosDoc doc) override {
        if (!doc || !doc->qpdf) throw Error(errBadParameter);
        return Translate(errGeneral, [&]() -> PDEExtGState {
            // Made indirect so that it has an object number and can be referred to from resource
            // dictionaries.
            QPDFObjectHandle dict =
                doc->qpdf->makeIndirectObject(QPDFObjectHandle::parse("<< /Type /ExtGState >>"));
            return new ExtGStateObj(dict, doc);
        });
    }
    // Changes the dictionary in place, so elements already painted with this state take the new
    // mode too. The atom comes without a slash: Multiply is stored as /Multiply.
    void PDEExtGStateSetBlendMode(PDEExtGState state, ASAtom mode) override {
        ExtGStateObj* s = AsExtGState(state);
        std::string name = AtomName(mode);
        if (name.empty()) throw Error(errBadParameter, "blend mode");
        s->dict.replaceKey("/BM", QPDFObjectHandle::newName("/" + name));
    }
    CosObj PDEExtGStateGetCosObj(PDEExtGState state) override {
        ExtGStateObj* s = AsExtGState(state);
        return WrapCos(s->dict, s->doc);
    }
    PDEExtGState PDEExtGStateCreateFromCosObj(const CosObj* obj) override {
        if (!obj) throw Error(errBadParameter);
        QPDFObjectHandle dict = Unwrap(*obj);
        if (!dict.isDictionary()) throw Error(errBadObjectType, "not a dictionary");
        // The handle refers to the client's dictionary and does not copy it, so a later
        // PDEExtGStateSetBlendMode changes that dictionary.
        return new ExtGStateObj(dict, CosDocOf(*obj));
    }

    PDEText PDETextCreate() override { return new TextObj; }
    void PDETextAdd(PDEText text, ASInt32 flags, ASInt32 index, const unsigned char* bytes,
                    ASInt32 len, PDEFont font, const PDEGraphicState* gstate,
                    const ASFixedMatrix* textMatrix) override {
        TextObj* t = AsText(text);
        // The arguments are checked before the text object is touched, so a refused call adds no
        // font or state slot. Zero bytes are allowed and give a run without characters.
        if (len < 0 || (len > 0 && !bytes)) throw Error(errBadParameter, "text bytes");
        if (Check(font)->type != kPDEFont) throw Error(errBadObjectType, "not a font");
        if (flags != kPDETextRun && flags != kPDETextChar)
            throw Error(errBadParameter, "unknown text item kind");
        std::shared_ptr<LoadedFont> loaded = font::PDEFontLoaded(font);
        uint32_t fontIndex = t->FontIndex(font, loaded);
        uint32_t gsIndex = t->GStateIndex(FromPDEGraphicState(gstate));
        Matrix m = textMatrix ? FromFixed(*textMatrix) : Matrix{};
        // A run goes before the run at index; a character before the run holding character
        // index. Indices at or past the end append.
        size_t runIndex = t->runs.size();
        if (index >= 0 && flags == kPDETextRun) {
            runIndex = std::min(static_cast<size_t>(index), t->runs.size());
        } else if (index >= 0) {
            for (size_t r = 0; r < t->runs.size(); ++r) {
                // With runs of 4 and 3 characters, index 5 fails 4 > 5 and passes 7 > 5, so the
                // new run goes in before the second run, at character 4; a run is never split.
                // Empty runs on the way are passed over.
                if (t->runs[r].firstChar + t->runs[r].charCount > static_cast<uint32_t>(index)) {
                    runIndex = r;
                    break;
                }
            }
        }
        // For kPDETextChar all the bytes form a single character, whatever code lengths the font
        // would give.
        t->InsertRun(runIndex, bytes, static_cast<size_t>(len), fontIndex, gsIndex, m,
                     flags == kPDETextChar);
    }

    PDEPath PDEPathCreate() override { return new PathObj; }
    void PDEPathSetPaintOp(PDEPath path, ASInt32 op) override { AsPath(path)->paintOp = op; }
    void PDEPathAddSegment(PDEPath path, ASInt32 segType, ASFixed x1, ASFixed y1, ASFixed x2,
                           ASFixed y2, ASFixed x3, ASFixed y3) override {
        PathObj* p = AsPath(path);
        if (segType < kPDEMoveTo || segType > kPDEClosePath)
            throw Error(errBadParameter, "path segment type");
        // All six numbers are stored for every segment type, including those a type has no use
        // for.
        p->segments.push_back({segType,
                               {FixedToFloat(x1), FixedToFloat(y1), FixedToFloat(x2),
                                FixedToFloat(y2), FixedToFloat(x3), FixedToFloat(y3)}});
    }
    void PDEElementSetGState(PDEElement elem, const PDEGraphicState* state) override {
        Element* e = AsElement(elem);
        e->gstate = FromPDEGraphicState(state);
        if (e->type == kPDEText) {
            // A text object's items take the state too.
            auto* t = static_cast<TextObj*>(e);
            // The list shrinks to one state, so every run must be pointed at slot 0; an old index
            // would reach past its end.
            t->gstates.assign(1, e->gstate);
            for (auto& run : t->runs) run.gstate = 0;
        }
    }

    PDEForm PDEFormCreateFromCosObj(const CosObj* xobject, const CosObj* attrs,
                                    const ASFixedMatrix* matrix) override {
        (void)attrs;
        QPDFObjectHandle oh =
            Translate(errBadObjectType, [&] { return XObjectOf(xobject, "/Form"); });
        // Nothing is read yet: contentRead stays false and the first PDEFormGetContent does the
        // work. The matrix, identity when none is given, must be in place by then because that
        // read uses it.
        auto* form = new FormObj;
        form->xobject = oh;
        form->doc = CosDocOf(*xobject);
        if (matrix) form->matrix = FromFixed(*matrix);
        return form;
    }
    PDEImage PDEImageCreateFromCosObj(const CosObj* xobject, const ASFixedMatrix* matrix,
                                      PDEColorSpace space, PDEImage base) override {
        (void)space;
        (void)base;
        QPDFObjectHandle oh =
            Translate(errBadObjectType, [&] { return XObjectOf(xobject, "/Image"); });
        auto* image = new ImageObj;
        image->xobject = oh;
        image->doc = CosDocOf(*xobject);
        if (matrix) image->matrix = FromFixed(*matrix);
        return image;
    }

    PDEFont PDEFontCreateFromCosObj(const CosObj* fontDict) override {
        return font::PDEFontFromCosObj(fontDict);
    }
    PDEFont PDEFontCreateFromSysFont(PDSysFont sysFont, ASInt32 flags) override {
        return font::PDEFontFromSysFont(sysFont, flags);
    }

private:
    static PathObj* AsPath(PDEObject obj) {
        if (Check(obj)->type != kPDEPath) throw Error(errBadObjectType, "not a path");
        return static_cast<PathObj*>(obj);
    }
};

// Lends page contents to clients by count. A client acquires, may edit the elements, writes them
// back with PDPageSetPDEContent while still holding them, and then releases as often as it
// acquired. The contents live in the document's area, not in this table.
class PageContentTable final : public PagePDEContentTable {
public:
    PDEContent PDPageAcquirePDEContent(PDPage page, ExtensionID client) override {
        CheckPage(page);
        // A repeated acquire gives the same object, including edits not yet written, and does not
        // parse the page again.
        if (auto* held = FindHeld(page, client)) {
            ++held->count;
            return held->content.get();
        }
        ReadResult result;
        try {
            result = ReadPageContent(page->page, &page->doc->cos);
        } catch (const Error&) {
            // Host errors pass through with their own code; this handler stands first so that no
            // later one can turn them into a null result.
            throw;
        } catch (const std::bad_alloc&) {
            throw Error(errOutOfMemory);
        } catch (const std::exception&) {
            return nullptr;  // damaged beyond reading: the page is inaccessible
        }
        // A page whose content cannot be decoded is inaccessible. One that exceeds the work
        // budget keeps what was read before, followed by a form whose content cannot be had:
        // a client walking it finds both what the page shows and that it is incomplete.
        if (result.status == ReadStatus::kUnreadable) return nullptr;
        const bool partial = result.status == ReadStatus::kTooLarge;
        if (partial) {
            auto cut = Ref<FormObj>::Adopt(new FormObj);
            cut->doc = &page->doc->cos;
            // Marks the content as already read, so PDEFormGetContent returns null at once and
            // does not try to read the form's empty XObject.
            cut->contentRead = true;
            // Detach and Adopt move the one reference from the form type to the element type
            // without changing the count.
            result.content->elems.push_back(Ref<Element>::Adopt(cut.Detach()));
        }
        auto& held = page->doc->Area<HeldContent>("pde");
        auto& entry = held.entries[{page->page.getObjGen(), client}];
        entry.content = std::move(result.content);
        entry.count = 1;
        entry.partial = partial;
        entry.warnings = result.warnings;
        // The entry keeps the reference and the client gets a borrowed handle, to be given back
        // with PDPageReleasePDEContent, not PDERelease.
        return entry.content.get();
    }

    // Writes what the client holds and leaves the hold count alone, so a release is still due.
    // False means that nothing was written: writes are turned off, the client holds no content, or
    // the content is partial.
    bool PDPageSetPDEContent(PDPage page, ExtensionID client) override {
        CheckPage(page);
        if (CurrentConfig().refuseContentWrites) return false;
        auto* held = FindHeld(page, client);
        if (!held || held->partial) return false;  // would drop the rest of the page
        Translate(errGeneral, [&] { SetPageContent(page, *held->content); });
        return true;
    }

    void PDPageReleasePDEContent(PDPage page, ExtensionID client) override {
        CheckPage(page);
        auto& held = page->doc->Area<HeldContent>("pde");
        auto it = held.entries.find({page->page.getObjGen(), client});
        // A release without a matching acquire is ignored.
        if (it == held.entries.end()) return;
        // After two acquires the first release leaves a count of 1 and the second erases the
        // entry. Edits that were not written back are then gone for the next acquire.
        if (--it->second.count <= 0) held.entries.erase(it);
    }
};

// Reports the counts stored when the page was read; nothing is parsed here. They can be had only
// while the client holds the page's content, and otherwise the calls return false and leave out
// unchanged.
class ContentWarningsTableImplClass final : public ContentWarningsTable {
public:
    bool PDPageGetContentWarnings(PDPage page, ExtensionID client,
                                  PDEContentWarnings* out) override {
        CheckPage(page);
        if (!out) throw Error(errBadParameter);
        const HeldContent::Entry* held = FindHeld(page, client);
        if (!held) return false;
        out->syntaxErrors = held->warnings.syntaxErrors;
        out->unknownOperators = held->warnings.unknownOperators;
        out->missingResources = held->warnings.missingResources;
        return true;
    }
    bool PDPageGetUnreadableResources(PDPage page, ExtensionID client, ASUns32* out) override {
        CheckPage(page);
        if (!out) throw Error(errBadParameter);
        const HeldContent::Entry* held = FindHeld(page, client);
        // These are already counted in missingResources, so the two numbers must not be added
        // together.
        if (!held) return false;
        *out = held->warnings.unreadableResources;
        return true;
    }
};

}  // namespace
}  // namespace pde

// This getter and the three below each return one table for the whole process, built on the first
// call. The tables have no data members; what must last between calls is kept with the document or
// in the objects.
PDFEditReadTable& PDFEditReadTableImpl() {
    static pde::ReadTable table;
    return table;
}

PDFEditWriteTable& PDFEditWriteTableImpl() {
    static pde::WriteTable table;
    return table;
}

PagePDEContentTable& PagePDEContentTableImpl() {
    static pde::PageContentTable table;
    return table;
}

ContentWarningsTable& ContentWarningsTableImpl() {
    static pde::ContentWarningsTableImplClass table;
    return table;
}

}  // namespace host
