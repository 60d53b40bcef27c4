// The report document builder.
#include "Glyphalyzer.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ContentEnumerator.h"
#include "CurrentPage.h"
#include "FontInfo.h"
#include "GeneralInfoPage.h"
#include "GlyphalyzerMenu.h"
#include "Holders.h"
#include "PageUtil.h"
#include "Service.h"
#include "Type3Resources.h"

namespace {

// Sets one document information entry from UTF-8 text, as a PDF text string.
void SetInfoText(PDDoc doc, const char* key, const std::string& text) {
    int length = 0;
    char* bytes = Service.GetPDFMatchText(text, &length);
    holders::OnExit freeBytes([bytes] { Service.FreePDFMatchText(bytes); });
    gPDModelHFT->PDDocSetInfo(doc, key, bytes, length);
}

}  // namespace

CGlyphalyzer::CGlyphalyzer() : m_strTitle(Service.GetStringByID(30)) {}

CGlyphalyzer::~CGlyphalyzer() {
    m_pdScratchDoc.Reset();
    m_pdeTitleFont.Reset();
}

void CGlyphalyzer::InitializeGlyphalyzer() {
    m_cosNull = gCosHFT->CosNewNull();
    PDSysFont sysFont = nullptr;
    for (const char* name : {"Helvetica", "Arial", "Verdana", "Geneva"}) {
        PDSysFontAttrs attrs;
        attrs.name = gCoreHFT->AtomFromString(name);
        sysFont = gPDSysFontHFT->PDFindSysFont(&attrs, sizeof(attrs), 1);
        if (sysFont) break;
    }
    // Without a title font no report text can be set: the run has to end.
    if (!sysFont)
        throw host::Error(errNoSuchFont, "no title font (Helvetica, Arial, Verdana, Geneva)");
    m_pdeTitleFont.Reset(gPDFEditWriteHFT->PDEFontCreateFromSysFont(sysFont, 3));
}

PDDoc CGlyphalyzer::CreateGlyphPDF(std::string docName, CFontPresentGlyphs* pGlyphStore) {
    try {
        // A half-made report is of no use to anyone: it is given back unless it is finished.
        pageutil::ForgetSharedObjects();
        holders::DocHolder report(gPDModelHFT->PDDocCreate());
        if (!report) return nullptr;
        m_pdGlyphDoc = report.Get();
        m_cosGlyphDoc = gPDModelHFT->PDDocGetCosDoc(m_pdGlyphDoc);
        m_bmRoot = gPDModelHFT->PDDocGetBookmarkRoot(m_pdGlyphDoc);
        m_strDocName = docName;
        m_strTitle = std::string(Service.GetStringByID(31)) + m_strDocName;

        char creator[256];
        std::snprintf(creator, sizeof(creator), "%s %s %s", "Orvane Glyphalyzer", "2.0",
                      Service.GetPlatform().c_str());
        SetInfoText(m_pdGlyphDoc, "Creator", creator);
        SetInfoText(m_pdGlyphDoc, "Producer", Service.GetStringByID(45));
        SetInfoText(m_pdGlyphDoc, "Subject", m_strTitle);

        m_pGlyphStore = pGlyphStore;
        // One record per font page: grown one by one, the records would take up to twice
        // their room, a few megabytes in a report of thousands of fonts.
        m_record.fonts.reserve(fontArray.size());
        return report.Take();  // the caller's from here on
    } catch (...) {
        Service.ExceptionAlert("CreateGlyphPDF");
    }
    m_pdGlyphDoc = nullptr;
    m_cosGlyphDoc = nullptr;
    return nullptr;
}

PDEFont CGlyphalyzer::GetTitleFont() { return m_pdeTitleFont.Get(); }

AVDoc CGlyphalyzer::GetGlyphAVDoc() const { return m_avGlyphDoc; }

int CGlyphalyzer::FontsInUse() {
    if (!m_pGlyphStore) return 0;
    int count = 0;
    for (PDFont font : fontArray) {
        if (!font) continue;
        CosObj fontDict = gPDModelHFT->PDFontGetCosObj(font);
        if (gCosHFT->CosObjEqual(fontDict, m_cosNull)) continue;
        if (m_pGlyphStore->FindFontGlyphStorage(fontDict)) ++count;
    }
    return count;
}

int CGlyphalyzer::CreateGlyphPage() {
    try {
        ASFixedRect mediaBox;
        mediaBox.left = FloatToFixed(0);
        mediaBox.bottom = FloatToFixed(0);
        mediaBox.right = FloatToFixed(595);
        mediaBox.top = FloatToFixed(792);
        ASInt32 pages = gPDModelHFT->PDDocGetNumPages(m_pdGlyphDoc);
        m_pdCurrentPage =
            gPDModelHFT->PDDocCreatePage(m_pdGlyphDoc, pages > 0 ? pages - 1 : -1, mediaBox);
        if (pOrvaneLogo) pOrvaneLogo->InsertLogo(m_pdGlyphDoc, m_pdCurrentPage, 1);
        return gPDModelHFT->PDDocGetNumPages(m_pdGlyphDoc) - 1;
    } catch (...) {
        Service.ExceptionAlert("CreateGlyphPage");
    }
    return -1;
}

CPresentGlyphs* CGlyphalyzer::UsageOf(PDFont font, CosObj* fontDict) {
    if (!font) return nullptr;
    *fontDict = gPDModelHFT->PDFontGetCosObj(font);
    if (gCosHFT->CosObjEqual(*fontDict, m_cosNull)) return nullptr;
    return m_pGlyphStore ? m_pGlyphStore->FindFontGlyphStorage(*fontDict) : nullptr;
}

int CGlyphalyzer::AddPageToGlyphPDF(PDFont font) {
    int result = -1;
    try {
        if (!m_pdGlyphDoc) return -1;
        CosObj fontDict;
        CPresentGlyphs* usage = UsageOf(font, &fontDict);
        if (!usage) return -1;

        CosObj fontCopy = gCosHFT->CosObjCopy(fontDict, m_cosGlyphDoc, true);
        const std::vector<CosObj> useResources = usage->GetUseResources();
        if (!useResources.empty()) {
            // Glyph procedures without resources of their own take them from where the font
            // is used; on the font's page in the report they would find none of them.
            try {
                GiveType3FontResources(fontDict, fontCopy, useResources, m_cosGlyphDoc);
            } catch (...) {
                // The page is made all the same; its glyphs then draw as they did before.
            }
        }

        std::string remark = Service.GetFontSource(&font);
        if (!remark.empty()) {
            PDFont reportFont = gPDModelHFT->PDFontFromCosObj(fontCopy);
            fontSourceTable.emplace(reportFont, remark);
        }

        // Without its own new page the font would be drawn over the previous font's page.
        if (CreateGlyphPage() < 0) return -1;

        holders::PDEHolder pdeFont(gPDFEditWriteHFT->PDEFontCreateFromCosObj(&fontCopy));
        if (!pdeFont) {
            // The page keeps only its logo.
            PDPage page = m_pdCurrentPage;
            m_pdCurrentPage = nullptr;
            gPDModelHFT->PDPageRelease(page);
            return -1;
        }

        {
            std::unique_ptr<CCurrentFontPage> page;
            if (gPDFEditReadHFT->PDEFontIsMultiByte(pdeFont.Get())) {
                if (gPDModelHFT->PDFontGetDescendant(font))
                    page = std::make_unique<CCurrentDescendantFontPage>(
                        m_pdGlyphDoc, m_pdCurrentPage, m_pdeTitleFont.Get());
                else
                    page = std::make_unique<CCurrentUnicodeFontPage>(m_pdGlyphDoc, m_pdCurrentPage,
                                                                     m_pdeTitleFont.Get());
            } else {
                const char* subtype = gCoreHFT->AtomGetString(gPDModelHFT->PDFontGetSubtype(font));
                if (subtype && std::string(subtype) == Service.GetStringByID(26))
                    page = std::make_unique<CCurrentType3FontPage>(m_pdGlyphDoc, m_pdCurrentPage,
                                                                   m_pdeTitleFont.Get());
                else
                    page = std::make_unique<CCurrentRegularFontPage>(m_pdGlyphDoc, m_pdCurrentPage,
                                                                     m_pdeTitleFont.Get());
            }
            // The page object releases the page when it is done with it.
            m_pdCurrentPage = nullptr;
            page->Initialize();
            page->ActivatePage();
            page->SetOriginalFont(fontDict);
            page->ActivateFont(fontCopy, m_bmRoot, usage);
            result = page->DrawFont();
            page->ReleasePage();
            AddFontRecord(*page, fontDict, usage, remark);
        }
        usage->ReleaseCodes();
    } catch (...) {
        Service.ExceptionAlert("AddPageToGlyphPDF");
        return -1;
    }
    return result;
}

namespace {

// Where besides page content the remark of GetFontSource says a font is used.
std::string UsedIn(const std::string& remark) {
    if (remark == Service.GetStringByID(78)) return "form-field";
    if (remark == Service.GetStringByID(79)) return "annotation";
    return {};
}

}  // namespace

bool CGlyphalyzer::PrepareRecordsOnly(std::string docName, CFontPresentGlyphs* pGlyphStore) {
    try {
        m_cosNull = gCosHFT->CosNewNull();
        m_pdScratchDoc.Reset(gPDModelHFT->PDDocCreate());
        m_strDocName = std::move(docName);
        m_pGlyphStore = pGlyphStore;
        m_record.fonts.reserve(fontArray.size());
        return static_cast<bool>(m_pdScratchDoc);
    } catch (...) {
        Service.ExceptionAlert("PrepareRecordsOnly");
    }
    return false;
}

int CGlyphalyzer::AddFontRecordOnly(PDFont font) {
    try {
        if (!m_pdScratchDoc) return -1;
        CosObj fontDict;
        CPresentGlyphs* usage = UsageOf(font, &fontDict);
        if (!usage) return -1;

        CosObj fontCopy =
            gCosHFT->CosObjCopy(fontDict, gPDModelHFT->PDDocGetCosDoc(m_pdScratchDoc.Get()), true);
        const std::string remark = Service.GetFontSource(&font);

        // As for a font page: only a font the host makes a PDEFont of gets one, and the page
        // records its model whether or not activating it went all the way.
        holders::PDEHolder pdeFont(gPDFEditWriteHFT->PDEFontCreateFromCosObj(&fontCopy));
        if (!pdeFont) return -1;
        {
            CFontInfo model(fontCopy, nullptr);
            model.Activate();
            model.NameAfterObject(fontDict);
            model.AcquireFontProgram();
            if (!gPDFEditReadHFT->PDEFontIsMultiByte(pdeFont.Get()))
                CCurrentRegularFontPage::PrepareFontModel(model);
            m_record.fonts.push_back(BuildFontRecord(model, usage, fontDict, UsedIn(remark)));
        }
        usage->ReleaseCodes();
        return 0;
    } catch (...) {
        Service.ExceptionAlert("AddFontRecord");
    }
    return -1;
}

void CGlyphalyzer::AddFontRecord(const CCurrentFontPage& page, const CosObj& fontDict,
                                 const CPresentGlyphs* usage, const std::string& remark) {
    if (page.GetFontInfo() == nullptr) return;
    try {
        m_record.fonts.push_back(
            BuildFontRecord(*page.GetFontInfo(), usage, fontDict, UsedIn(remark)));
        m_fontBookmarks.push_back(page.GetFontBookmark());
    } catch (...) {
        Service.ExceptionAlert("AddFontRecord");
    }
}

int CGlyphalyzer::OpenGlyphAVDoc() {
    try {
        CScopedASText title(gAcroSupportHFT->ASTextFromUnicode(m_strTitle.c_str(), kUTF8));
        AVDocViewDef viewDef;
        viewDef.bringToFront = true;
        viewDef.usePageViewInfo = true;
        viewDef.layoutMode = 1;  // single page
        viewDef.pageNum = 0;
        viewDef.zoomType = 1;  // fit page
        viewDef.useOverViewInfo = true;
        viewDef.overViewMode = 3;  // bookmarks
        viewDef.overViewSize = 250;
        AVDocOpenParams params;
        params.useViewType = true;
        params.viewType = "AVDocView";
        params.useViewDef = true;
        params.viewDef = &viewDef;
        m_avGlyphDoc =
            gAcroViewHFT->AVDocOpenFromPDDocWithParams(m_pdGlyphDoc, title.Get(), &params);
    } catch (...) {
        Service.ExceptionAlert("OpenGlyphAVDoc");
    }
    return -1;
}
