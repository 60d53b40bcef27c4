// Small helpers shared by the glyph-table pages: grid geometry, page-content object
// ownership, and the label text object.
#pragma once

#include <string>

#include "CurrentPage.h"
#include "Holders.h"
#include "PIMain.h"
#include "Service.h"

class CFontInfo;
class CPageTitle;

namespace pageutil {

// Releases a page-content object when the scope ends, unless it was handed on.
using PDEHolder = holders::PDEHolder;

inline std::string Message(int id) { return Service.GetStringByID(id); }

// Glyph origin of the box of a code's low byte: column c, row r at (50 + 34c, 640 - 40r).
inline float CellX(int code) {
    return CCurrentFontPage::kGridLeft +
           CCurrentFontPage::kColumnPitch * static_cast<float>(code & 15);
}
inline float CellY(int code) {
    return CCurrentFontPage::kGridTop -
           CCurrentFontPage::kRowPitch * static_cast<float>((code >> 4) & 15);
}

// The half-point square that marks a code without a glyph, at the matrix's origin.
inline ASFixedRect MarkAt(const ASFixedMatrix& m) {
    const ASFixed half = fixedOne / 2;
    return ASFixedRect{m.h, m.v, m.h + half, m.v + half};
}

// A default graphics state whose fill is DeviceRGB black.
inline PDEGraphicState BlackRGBState(PDEColorSpace rgb) {
    PDEGraphicState state;
    gPDFEditWriteHFT->PDEDefaultGState(&state);
    state.fillColorSpec.space = rgb;
    state.fillColorSpec.value = PDEColorValue{{0, 0, 0, 0}};
    return state;
}

// Collects labels as runs of one text object, in the title font.
class LabelWriter {
public:
    LabelWriter(PDEText text, PDEFont font) : m_text(text), m_font(font) {
        gPDFEditReadHFT->PDEFontGetWidths(font, m_widths);
    }
    // The size for a label: the given one, or smaller when the label would run into the next
    // box (long glyph names, Unicode values of several characters); never below 1.
    float Fit(const std::string& label, float size) const {
        constexpr float kRoom = CCurrentFontPage::kColumnPitch - 2.0f;
        constexpr float kSmallest = 1.0f;
        const float width = Width(label);
        if (width * size > kRoom) size = kRoom / width;
        return size < kSmallest ? kSmallest : size;
    }
    // The label's width at size 1.
    float Width(const std::string& label) const {
        float width = 0;
        for (unsigned char byte : label) width += m_widths[byte] > 0 ? m_widths[byte] : 556;
        return width / 1000.0f;
    }
    void Add(const std::string& label, const PDEGraphicState& state, const ASFixedMatrix& m) {
        gPDFEditWriteHFT->PDETextAdd(m_text, kPDETextRun, m_runs++,
                                     reinterpret_cast<const unsigned char*>(label.data()),
                                     static_cast<ASInt32>(label.size()), m_font, &state, &m);
    }
    int Count() const { return m_runs; }

private:
    PDEText m_text;
    PDEFont m_font;
    ASInt16 m_widths[256] = {};
    int m_runs = 0;
};

// A font without a name (Type3 fonts need none) is listed as "Unknown font", as its title
// calls it, rather than as a bookmark without a title.
inline std::string FontBookmarkTitle(const std::string& fontName) {
    return fontName.empty() ? Message(13) : fontName;
}

// "CID x%04X (%i glyph[s])" for a range start and its number of drawn glyphs.
std::string RangeText(int rangeStart, int drawn);

// Whether the font's embedded font file, or that of its first descendant (which holds a Type0
// font's descriptor), could not be decoded. Its glyphs are then not drawn: a viewer would
// show a substitute font's glyphs in their place.
bool FontFileCorrupt(const CFontInfo& font);

// Type3 fonts: a code can only be drawn when its glyph name has a glyph procedure; viewers
// complain about the others. code is 0 to 255.
bool HasGlyphProcedure(const CFontInfo& font, int code);

// Makes the rectangle of the page a link that carries the action directly, with an invisible
// border. Host failures reach the caller.
void AddLinkAnnot(PDDoc doc, PDPage page, const ASFixedRect& area, const PDAction& action);

// The graphics state of the document with the blend mode ("Overlay", "Multiply"), one for all
// pages of a report: each page made its own before, thousands of alike objects in a report of
// thousands of fonts. Host failures reach the caller.
CosObj BlendState(PDDoc doc, const char* mode);

// Lets go of the objects kept for the report document made before; call when a new report
// document is made and when a run ends.
void ForgetSharedObjects();

// Puts "embedded font file corrupt" on title line 6 and the general-info entry, in red; the
// caller inserts the title's text.
void AddFontFileErrorLine(CPageTitle& title);

}  // namespace pageutil
