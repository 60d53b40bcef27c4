// The report document builder: title font, report document, one page per used font, and the
// window the report opens in.
#pragma once

#include <string>
#include <vector>

#include "FontRecord.h"
#include "Holders.h"
#include "PIMain.h"

class CCurrentFontPage;
class CFontPresentGlyphs;
class CPresentGlyphs;

class CGlyphalyzer {
public:
    CGlyphalyzer();
    ~CGlyphalyzer();
    CGlyphalyzer(const CGlyphalyzer&) = delete;
    CGlyphalyzer& operator=(const CGlyphalyzer&) = delete;

    // Chooses the title font; throws host::Error when no title font can be had.
    void InitializeGlyphalyzer();
    // The report document, or null.
    PDDoc CreateGlyphPDF(std::string docName, CFontPresentGlyphs* pGlyphStore);
    PDEFont GetTitleFont();
    // Fonts of fontArray that the glyph store holds a usage record for.
    int FontsInUse();
    // The page's drawing result, or -1 (no page for unused fonts).
    int AddPageToGlyphPDF(PDFont font);
    // Index of the new page, or -1.
    int CreateGlyphPage();
    int OpenGlyphAVDoc();
    // The window the report opened in; null until OpenGlyphAVDoc succeeded.
    AVDoc GetGlyphAVDoc() const;

    // When no report document is wanted: the records alone, each font's model built on a
    // copy of its dictionary in a scratch document and prepared as its pages would prepare
    // it, so that the records say what the report would. Cheap next to drawing the pages.
    // False when the scratch document cannot be made (reported).
    bool PrepareRecordsOnly(std::string docName, CFontPresentGlyphs* pGlyphStore);
    // The record of a used font, made without a page; -1 for unused fonts and failures.
    int AddFontRecordOnly(PDFont font);

    // What the run found: the document's record (filled by the report command) and one
    // record per font page made, in page order, with the bookmark of the font's first page.
    ReportRecord& GetReportRecord() { return m_record; }
    const std::vector<PDBookmark>& GetFontBookmarks() const { return m_fontBookmarks; }

private:
    // The usage record of a font and its dictionary; null for a font the document does not use.
    CPresentGlyphs* UsageOf(PDFont font, CosObj* fontDict);
    // The record of the font the page shows, once its pages are drawn.
    void AddFontRecord(const CCurrentFontPage& page, const CosObj& fontDict,
                       const CPresentGlyphs* usage, const std::string& remark);

    AVDoc m_avGlyphDoc = nullptr;
    PDDoc m_pdGlyphDoc = nullptr;
    CosDoc m_cosGlyphDoc = nullptr;
    CosObj m_cosNull;
    holders::PDEHolder m_pdeTitleFont;
    PDPage m_pdCurrentPage = nullptr;
    PDBookmark m_bmRoot;
    std::string m_strDocName;
    std::string m_strTitle;
    CFontPresentGlyphs* m_pGlyphStore = nullptr;
    holders::DocHolder m_pdScratchDoc;  // the font copies of a run without report
    ReportRecord m_record;
    std::vector<PDBookmark> m_fontBookmarks;
};
