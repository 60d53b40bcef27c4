// The report document builder: title font, report document, one page per used font, and the
// window the report opens in.
#pragma once

#include <string>

#include "PIMain.h"

class CFontPresentGlyphs;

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

private:
    AVDoc m_avGlyphDoc = nullptr;
    PDDoc m_pdGlyphDoc = nullptr;
    CosDoc m_cosGlyphDoc = nullptr;
    CosObj m_cosNull;
    PDEFont m_pdeTitleFont = nullptr;
    PDPage m_pdCurrentPage = nullptr;
    PDBookmark m_bmRoot;
    std::string m_strDocName;
    std::string m_strTitle;
    CFontPresentGlyphs* m_pGlyphStore = nullptr;
};
