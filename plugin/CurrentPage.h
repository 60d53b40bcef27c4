// Report pages that show one font: the common frame (page content, geometry, grid labels, glyph
// boxes, bookmarks, title block, write-back) and the page classes for simple, Type3 and
// multi-byte fonts built on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ContentEnumerator.h"
#include "Holders.h"
#include "PIMain.h"

class CFontInfo;
class CIndexToUnicodeMap;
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
    // The analysed document's font dictionary that ActivateFont's font is the copy of; set
    // before ActivateFont (CFontInfo::NameAfterObject).
    void SetOriginalFont(const CosObj& original) { m_cosOriginalFont = original; }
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
    // The font model, once ActivateFont made it; and the font's bookmark, which leads to its
    // first page.
    CFontInfo* GetFontInfo() const { return m_pFontInfo.get(); }
    PDBookmark GetFontBookmark() const { return m_fontBookmark; }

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

    // Extracts-as (only with the host's extraction service): what text extractors get where
    // the page shows no ToUnicode value, a red mark where they get nothing usable, and on
    // simple-font pages the codes the document uses, with their counts.
    struct ExtractsAsCell {
        int code = 0;           // the box is that of the code's low byte
        std::string label;      // "U+XXXX" and the source mark; empty for none
        float labelBelow = 15;  // how far below the glyph origin the label stands
        bool problem = false;   // red mark
        int uses = 0;           // how often the document uses the code
    };
    static bool ShowsExtractsAs();
    // Where a fallback label goes: the Unicode label's place (15 below the glyph origin) when
    // the page draws no Unicode label there, or under the "(missing)" the page draws where its
    // ToUnicode map lacks the code (20).
    static float FallbackLabelBelow(const CIndexToUnicodeMap* map, int code);
    // How often the document uses the code (0 without a usage record).
    int UsesOf(int code) const;
    // The cell of a code: labelled says whether the page labels the code at all, below where
    // a fallback label goes (15: the Unicode label's place; 20: under "(missing)").
    ExtractsAsCell ExtractsAsCellFor(int code, int codeLength, bool labelled, float below,
                                     int uses);
    // Draws the cells (highlights and counts only when showUses) and the legend at the foot,
    // whose line on fallback labels only when the page can show them; 0, or -1 after a host
    // error.
    int DrawExtractsAsCells(const std::vector<ExtractsAsCell>& cells, bool showUses,
                            bool showFallbacks);
    // Puts the embedded program's problem (corrupt, or of the wrong kind) on title line 6 and
    // into the page; false when there is none.
    bool DrawFontProgramLine();

    CosDoc m_cosDoc;
    CosObj m_cosFont;
    CosObj m_cosOriginalFont;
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
    std::unique_ptr<CFontInfo> m_pFontInfo;
    std::unique_ptr<CPageTitle> m_pPageTitle;
    CPresentGlyphs* m_pPresentGlyphs;
    holders::PDEHolder m_pdeRGBSpace;

private:
    // The face of the fallback labels (Helvetica-Oblique), made on first use; the title font
    // when the host has none.
    PDEFont FallbackLabelFont();
    void DrawExtractsAsLegend(bool showUses, bool showFallbacks);
    struct Box {
        float x, y, w, h;  // lower left corner, width and height
    };
    // One filled path of the boxes, with a blend mode when one is given.
    void DrawBoxes(const std::vector<Box>& boxes, const ASFixed* rgb, const char* blendMode);

    holders::PDEHolder m_pFallbackFont;
};

// A simple (single-byte) font: the 256 codes in one grid.
class CCurrentRegularFontPage : public CCurrentFontPage {
public:
    using CCurrentFontPage::CCurrentFontPage;
    // What drawing the glyphs does to a simple font's model before anything is drawn: the
    // standard glyph names for codes without one, and for a TrueType font a ToUnicode table
    // dropped when it maps codes the font has no glyph for. Also for a font only recorded.
    static void PrepareFontModel(CFontInfo& font);
    int DrawFont() override;
    int DrawFontTitle() override;
    int DrawFontGlyphs(float size) override;
    int DrawFontGlyphNames() override;
    int DrawFontGrid() override;
    int DrawBoxForSkippedGlyphs() override;
    bool IsGlyphPresent(int code) override;
    // The extracts-as cells of the 256 codes.
    int DrawFontExtractsAs();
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
    // The extracts-as cells of the current range.
    int DrawFontExtractsAs();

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
