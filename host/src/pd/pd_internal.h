// Shared pieces of the document model (host/src/pd).
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "internal.h"

namespace host::pd {

detail::PDDocImpl& DocOf(PDDoc doc);
QPDF& QpdfOf(PDDoc doc);
detail::PDPageImpl& PageOf(PDPage page);
// A new page handle (one reference) that keeps its document open.
PDPage NewPageHandle(PDDoc doc, QPDFObjectHandle pageDict);
// The 0-based index of a page dictionary in its document; errNoSuchPage when absent.
ASInt32 PageIndex(PDDoc doc, QPDFObjectHandle pageDict);

// Names, numbers and null for the objects a document's pages, links, bookmarks and
// destinations are made of, one object per document and value. qpdf takes some 200 bytes for
// each number and name, and a report of thousands of fonts makes tens of thousands of such
// objects of the same few values (/Type /Annot, a media box, a colour): a scalar cannot change,
// so one object serves every place it stands in, and is written out in each as before.
QPDFObjectHandle SharedName(PDDoc doc, const std::string& name);
QPDFObjectHandle SharedReal(PDDoc doc, double value);  // written with up to four decimals
QPDFObjectHandle SharedNull(PDDoc doc);
// An array of such numbers, one per document and values, for arrays that the host never
// changes in place once made (bookmark colours, the media boxes of new pages).
QPDFObjectHandle SharedNumbers(PDDoc doc, const std::vector<double>& values);

// Rectangles: PDF [llx lly urx ury] <-> ASFixedRect (normalised).
QPDFObjectHandle RectArray(PDDoc doc, const ASFixedRect& rect);
ASFixedRect FixedRect(QPDFObjectHandle array, bool* ok = nullptr);

// Outline, actions and destinations (pd_outline.cpp).
PDBookmark BookmarkRoot(PDDoc doc);
PDBookmark BookmarkAddNewChild(const PDBookmark& parent, const std::string& title);
void BookmarkSetTitle(const PDBookmark& bm, const std::string& bytes);
void BookmarkSetColor(const PDBookmark& bm, const PDColorValueRec* color);
PDAction BookmarkGetAction(const PDBookmark& bm);
void BookmarkSetAction(const PDBookmark& bm, const PDAction& action);
bool BookmarkIsValid(const PDBookmark& bm);
bool ActionIsValid(const PDAction& action);
PDAction ActionNewFromDest(PDDoc doc, const PDViewDestination& dest, PDDoc destDoc);
PDViewDestination ActionGetDest(const PDAction& action);
void DestroyObject(const CosObj& obj);
PDViewDestination ViewDestCreate(PDDoc doc, PDPage page, ASAtom fitType, const ASFixedRect* rect,
                                 ASFixed zoom, ASInt32 pageNum);
bool ViewDestIsValid(const PDViewDestination& dest);

}  // namespace host::pd
