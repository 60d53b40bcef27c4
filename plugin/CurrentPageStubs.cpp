// Temporary page classes: they show each font's title block, grid and bookmarks but draw no
// glyphs yet. Replaced by the simple-font, Type3 and multi-byte page modules.
#include "CurrentPage.h"
#include "GeneralInfoPage.h"

namespace {

// The frame every font page carries: bookmark, title (also as general-info entry), grid.
void DrawFrameOnly(CCurrentFontPage& page) {
    // Both results are ignored, so a page built this way reports success whatever the title or
    // grid returns.
    page.DrawFontTitle();
    page.DrawFontGrid();
}

}  // namespace

int CCurrentRegularFontPage::DrawFont() {
    DrawFrameOnly(*this);
    return 0;
}
int CCurrentRegularFontPage::DrawFontTitle() {
    CCurrentFontPage::DrawFontTitle();
    return 0;
}
// Zero is the success value, so a caller sees a completed step although nothing was added to the
// page.
int CCurrentRegularFontPage::DrawFontGlyphs(float) { return 0; }
int CCurrentRegularFontPage::DrawFontGlyphNames() { return 0; }
int CCurrentRegularFontPage::DrawFontGrid() {
    CCurrentFontPage::DrawFontGrid();
    return 0;
}
int CCurrentRegularFontPage::DrawBoxForSkippedGlyphs() { return 0; }
// Every code counts as absent, so a caller that draws only present codes draws none.
bool CCurrentRegularFontPage::IsGlyphPresent(int) { return false; }

// The default matrix scales by 0.001, mapping 1000 glyph units to one text unit: a width of 500
// becomes about 0.5 before the font size applies.
CCurrentType3FontPage::CCurrentType3FontPage(PDDoc report, PDPage page, PDEFont titleFont)
    : CCurrentRegularFontPage(report, page, titleFont),
      m_fontMatrix{FloatToFixed(0.001), 0, 0, FloatToFixed(0.001), 0, 0},
      m_nFontMatrixOrientation(0) {}
// The base result is passed on unchanged. The font's own matrix is not read at this point, so the
// constructor's values stay in force.
int CCurrentType3FontPage::ActivateFont(CosObj font, PDBookmark parent, CPresentGlyphs* usage) {
    return CCurrentFontPage::ActivateFont(font, parent, usage);
}
void CCurrentType3FontPage::AcquireFontMatrix() {}
void CCurrentType3FontPage::InitiateTextPlacement(float x, float y, float size, ASFixedMatrix* out,
                                                  TextOrientation o) {
    CCurrentFontPage::InitiateTextPlacement(x, y, size, out, o);
}
// Goes through the simple-font version and so ends in DrawFrameOnly with the Type3 page itself.
int CCurrentType3FontPage::DrawFont() { return CCurrentRegularFontPage::DrawFont(); }
int CCurrentType3FontPage::DrawFontTitle() { return CCurrentRegularFontPage::DrawFontTitle(); }
int CCurrentType3FontPage::DrawFontGlyphs(float) { return 0; }
int CCurrentType3FontPage::DrawBoxForDrawnGlyphs() { return 0; }

CCurrentUnicodeFontPage::CCurrentUnicodeFontPage(PDDoc report, PDPage page, PDEFont titleFont)
    : CCurrentFontPage(report, page, titleFont), m_nRangeStart(0) {}
int CCurrentUnicodeFontPage::DrawFont() {
    DrawFrameOnly(*this);
    return 0;
}
// No range reports a glyph, whatever start is asked for, which matches IsGlyphPresent below.
bool CCurrentUnicodeFontPage::HasGlyphsInRange(int) { return false; }
bool CCurrentUnicodeFontPage::IsGlyphPresent(int) { return false; }
int CCurrentUnicodeFontPage::DrawFontGlyphs(float) { return 0; }
int CCurrentUnicodeFontPage::DrawFontGlyphNames() { return 0; }
int CCurrentUnicodeFontPage::DrawFontGrid() { return CCurrentFontPage::DrawFontGrid(); }
int CCurrentUnicodeFontPage::DrawFontTitle() {
    CCurrentFontPage::DrawFontTitle();
    return 0;
}

// Reuses the frame of the multi-byte page and returns its own 0, so a different result from that
// call would not reach the caller.
int CCurrentDescendantFontPage::DrawFont() {
    CCurrentUnicodeFontPage::DrawFont();
    return 0;
}
int CCurrentDescendantFontPage::DrawFontTitle() { return CCurrentUnicodeFontPage::DrawFontTitle(); }
int CCurrentDescendantFontPage::DrawFontGlyphs(float) { return 0; }
int CCurrentDescendantFontPage::DrawBoxForSkippedGlyphs() { return 0; }
