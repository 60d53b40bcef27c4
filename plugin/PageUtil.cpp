/*
 * Builds what the report's pages have in common, such as blend states, links, range labels and the
 * corrupt-font notice, and tells whether a font's glyphs can be drawn. Blend states and the link
 * border sit in one static cache that serves a single document at a time. The cache knows a
 * document only by its handle, so ForgetSharedObjects has to empty it between reports.
 */
#include "PageUtil.h"

#include <cstdio>
#include <map>
#include <string>

#include "Errors.h"
#include "FontInfo.h"
#include "GeneralInfoPage.h"
#include "PageTitle.h"

namespace pageutil {

namespace {

constexpr int kFontFileErrorLine = 6;

// Objects all pages of one report document share.
struct SharedObjects {
    PDDoc doc = nullptr;
    std::map<std::string, CosObj> blendStates;
    CosObj noBorder;  // the border style of links, direct; null until made
};

// Cos objects belong to the document they were made in, so a different handle drops everything
// cached; null thus works as a plain reset.
SharedObjects& SharedFor(PDDoc doc) {
    static SharedObjects shared;
    if (shared.doc != doc) {
        shared = SharedObjects{};
        shared.doc = doc;
    }
    return shared;
}

}  // namespace

CosObj BlendState(PDDoc doc, const char* mode) {
    SharedObjects& shared = SharedFor(doc);
    auto it = shared.blendStates.find(mode);
    if (it != shared.blendStates.end()) return it->second;
    // The holder releases only the page-content object; the Cos object taken from it below is what
    // the cache keeps.
    PDEHolder state(gPDFEditWriteHFT->PDEExtGStateCreateNew(gPDModelHFT->PDDocGetCosDoc(doc)));
    gPDFEditWriteHFT->PDEExtGStateSetBlendMode(state.Get(), gCoreHFT->AtomFromString(mode));
    CosObj obj = gPDFEditWriteHFT->PDEExtGStateGetCosObj(state.Get());
    shared.blendStates.emplace(mode, obj);
    return obj;
}

void ForgetSharedObjects() { SharedFor(nullptr); }

std::string RangeText(int rangeStart, int drawn) {
    char buf[128];
    // Exactly one drawn glyph takes message 51; every other count, zero included, takes 52. Text
    // beyond 127 bytes is cut.
    std::snprintf(buf, sizeof buf, Service.GetStringByID(drawn == 1 ? 51 : 52), rangeStart, drawn);
    return buf;
}

bool FontFileCorrupt(const CFontInfo& font) {
    if (font.HasErrorState(errEmbeddedFontCorrupt)) return true;
    const CFontInfo* descendant = font.GetNthDescendantFonts(0);
    return descendant != nullptr && descendant->HasErrorState(errEmbeddedFontCorrupt);
}

void AddLinkAnnot(PDDoc doc, PDPage page, const ASFixedRect& area, const PDAction& action) {
    // -2 puts the annotation at the end of the page's list.
    PDAnnot annot =
        gPDModelHFT->PDPageAddNewAnnot(page, -2, gCoreHFT->AtomFromString("Link"), &area);
    CosObj dict = gPDModelHFT->PDAnnotGetCosObj(annot);
    if (gCosHFT->CosObjGetType(dict) != CosDict) return;
    gCosHFT->CosDictPut(dict, "A", gPDModelHFT->PDActionGetCosObj(action));
    // One direct border style stands in every link of the report, written out in each.
    SharedObjects& shared = SharedFor(doc);
    // True for the first link after a reset; later links reuse the dictionary made here, whose
    // zero width hides the border.
    if (gCosHFT->CosObjGetType(shared.noBorder) != CosDict) {
        CosDoc cosDoc = gPDModelHFT->PDDocGetCosDoc(doc);
        CosObj border = gCosHFT->CosNewDict(cosDoc, false, 3);
        gCosHFT->CosDictPut(border, "Type",
                            gCosHFT->CosNewName(cosDoc, false, gCoreHFT->AtomFromString("Border")));
        gCosHFT->CosDictPut(border, "W", gCosHFT->CosNewInteger(cosDoc, false, 0));
        shared.noBorder = border;
    }
    gCosHFT->CosDictPut(dict, "BS", shared.noBorder);
}

bool HasGlyphProcedure(const CFontInfo& font, int code) {
    // The code indexes the array of glyph names, so its range is checked before the lookup.
    if (code < 0 || code > 255) return false;
    char** names = font.GetEncodingArray();
    if (names == nullptr || names[code] == nullptr) return false;
    CosObj charProcs = gCosHFT->CosDictGet(font.GetFontCosObj(), "CharProcs");
    if (gCosHFT->CosObjGetType(charProcs) != CosDict) return false;
    return gCosHFT->CosDictKnown(charProcs, names[code]);
}

void AddFontFileErrorLine(CPageTitle& title) {
    const std::string text = FontError.GetErrorDescription(errEmbeddedFontCorrupt);
    // The last argument also keeps the text in the line's bookmark buffer. A title with fewer than
    // six lines takes nothing, but the general-info line is still drawn.
    title.AddTextToLine(kFontFileErrorLine, text.c_str(), static_cast<int>(text.size()), fixedOne,
                        0, 0, 1);
    if (pGeneralInfo != nullptr) {
        pGeneralInfo->DrawLine(kFontFileErrorLine, text.c_str(), static_cast<int>(text.size()),
                               fixedOne, 0, 0);
    }
}

}  // namespace pageutil
