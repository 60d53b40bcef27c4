// Report pages that show one font: the common frame (page content, geometry, grid labels, glyph
// boxes, bookmarks, title block, write-back) and the page classes for simple, Type3 and
// multi-byte fonts built on it.
#pragma once

#include <string>

#include "ContentEnumerator.h"
#include "PIMain.h"

class CFontInfo;
class CPageTitle;

class CCurrentFontPage {
public:
    CCurrentFontPage(PDDoc report, PDPage page, PDEFont titleFont);
    CCurrentFontPage(const CCurrentFontPage&) = delete;
    CCurrentFontPage& operator=(const CCurrentFontPage&) = delete;

    // Protocol, in this order: Initialize, ActivatePage, ActivateFont, DrawFont, ReleasePage.
    void Initialize();
    void ActivatePage();
    // 0, or -1 for a null font object.
    virtual int ActivateFont(CosObj font, PDBookmark parent, CPresentGlyphs* usage);
    virtual int DrawFont();
    virtual void InitiateTextPlacement(float x, float y, float size, ASFixedMatrix* out,
                                       TextOrientation orientation);
    virtual int DrawFontTitle();
    virtual int DrawFontGlyphs(float size);
    virtual int DrawFontGlyphNames();
    virtual int DrawFontGrid();
    virtual int DrawBoxForDrawnGlyphs();
    virtual int DrawBoxForSkippedGlyphs();
    virtual bool IsGlyphPresent(int code);
    // Virtual (after the ten operations above) so that a page class is safely deleted through
    // a pointer to this base.
    virtual ~CCurrentFontPage();
    // Writes the page back; after a refused write-back the page is rebuilt. The write-back's
    // result.
    bool ReleasePage();

    // Appends a font page (with logo) to the report and activates it; its index or -1.
    int CreateGlyphPage();
    PDEContent AcquirePageContent();
    bool ReleasePageContent();

    static void XStep(float& x, int n);
    static void YStep(float& y, int n);
    int DrawFontGlyphBox(ASFixedRect* rect, int r, int g, int b);

    PDBookmark CreateFontBookmark(PDBookmark parent, const std::string& title);
    void CreateInfoBookmarkPack();
    void UpdateFontBookmarkDestination(int r, int g, int b);

    static float FindFontSizeForGlyphName(int length);
    static float FindFontSizeForUnicodeName(std::string& label, unsigned short surrogate);
    // " (compressed size: ...)" for a stored length in bytes; empty for lengths <= 0.
    static std::string FormatSizeNote(long length);

    bool HasGlypsWidth(int code);
    int GetDrawnGlyphsAmmount();
    CosObj GetFontCosObj();
    bool IsMultiByte();
    std::string GetFontName();
    std::string GetFontType();
    std::string GetEncoding();
    bool IsEmbedded();
    bool IsSubset();
    bool IsSymbolBit();
    bool IsCompact();
    bool IsOpenType();
    bool HasToUnicodeSection();

    // Page geometry.
    static constexpr float kPageWidth = 595.0f;
    static constexpr float kPageHeight = 792.0f;
    static constexpr float kGridLeft = 50.0f;     // glyph origin x of column 0
    static constexpr float kGridTop = 640.0f;     // glyph origin y of row 0
    static constexpr float kColumnPitch = 34.0f;  // XStep
    static constexpr float kRowPitch = 40.0f;     // YStep
    static constexpr float kGlyphSize = 16.0f;
    static constexpr int kTitleLines = 7;
    static constexpr ASFixed kDrawnGlyphGrey = 0xE000;

protected:
    // Inserts a finished element into the page content behind the elements made before it
    // (and behind the logo), counts it in m_nElementIndex and releases it (also on failure).
    void AddElement(PDEElement elem);
    // Inserts the title's collected text the same way and hands it over (ReleasePDEText); -1
    // when the title holds no text.
    int InsertTitleText();
    // The host's insertion index that keeps the elements in the order they were made.
    ASInt32 HostInsertIndex() const;

    CosDoc m_cosDoc;
    CosObj m_cosFont;
    CosObj m_cosNull;
    CosObj m_cosOverlayGState;
    PDEFont m_pTitleFont;
    PDDoc m_pdDoc;
    PDPage m_pdPage;
    PDEContent m_pdeContent;
    PDBookmark m_parentBookmark;
    PDBookmark m_fontBookmark;
    float m_fGlyphOffsetX;
    float m_fGlyphOffsetY;
    int m_nElementIndex;
    int m_nDrawnGlyphs;
    CFontInfo* m_pFontInfo;
    CPageTitle* m_pPageTitle;
    CPresentGlyphs* m_pPresentGlyphs;
    PDEColorSpace m_pdeRGBSpace;
};

// A simple (single-byte) font: the 256 codes in one grid.
class CCurrentRegularFontPage : public CCurrentFontPage {
public:
    using CCurrentFontPage::CCurrentFontPage;
    int DrawFont() override;
    int DrawFontTitle() override;
    int DrawFontGlyphs(float size) override;
    int DrawFontGlyphNames() override;
    int DrawFontGrid() override;
    int DrawBoxForSkippedGlyphs() override;
    bool IsGlyphPresent(int code) override;
};

// A Type3 font: glyph size from the font matrix and the used sizes, glyphs turned as used.
class CCurrentType3FontPage : public CCurrentRegularFontPage {
public:
    CCurrentType3FontPage(PDDoc report, PDPage page, PDEFont titleFont);
    int ActivateFont(CosObj font, PDBookmark parent, CPresentGlyphs* usage) override;
    void AcquireFontMatrix();
    void InitiateTextPlacement(float x, float y, float size, ASFixedMatrix* out,
                               TextOrientation orientation) override;
    int DrawFont() override;
    int DrawFontTitle() override;
    int DrawFontGlyphs(float size) override;
    int DrawBoxForDrawnGlyphs() override;

protected:
    ASFixedMatrix m_fontMatrix;
    int m_nFontMatrixOrientation;
};

// A multi-byte font without descendant: one page per 256-code range holding a present code.
class CCurrentUnicodeFontPage : public CCurrentFontPage {
public:
    CCurrentUnicodeFontPage(PDDoc report, PDPage page, PDEFont titleFont);
    int DrawFont() override;
    bool HasGlyphsInRange(int start);
    bool IsGlyphPresent(int code) override;
    int DrawFontGlyphs(float size) override;
    int DrawFontGlyphNames() override;
    int DrawFontGrid() override;
    int DrawFontTitle() override;

protected:
    int m_nRangeStart;
};

// A Type0 font with a descendant font: adds the descendant's description and marks for codes
// without a glyph.
class CCurrentDescendantFontPage : public CCurrentUnicodeFontPage {
public:
    using CCurrentUnicodeFontPage::CCurrentUnicodeFontPage;
    int DrawFont() override;
    int DrawFontTitle() override;
    int DrawFontGlyphs(float size) override;
    int DrawBoxForSkippedGlyphs() override;
};
