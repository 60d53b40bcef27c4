// The glyph tables of multi-byte fonts: one report page per 256-code range that holds a present
// code, with a range bookmark each; Type0 fonts with a descendant font add its description.
#include <cstdio>
#include <cstring>
#include <string>

#include "CurrentPage.h"
#include "Errors.h"
#include "FontInfo.h"
#include "GeneralInfoPage.h"
#include "PageTitle.h"
#include "PageUtil.h"
#include "ProgressBar.h"
#include "Service.h"

// Walks the 256 ranges of a multi-byte font's code space and gives each range that holds a present
// code its own report page. DrawFont runs the sequence and sets m_nRangeStart and m_nDrawnGlyphs,
// which the drawing methods share. Glyphs go first, because their count feeds the range text on
// the page and in the bookmark. The same presence test decides which codes get a glyph, a label
// and an extracts-as cell. The descendant class keeps this sequence and overrides single steps
// through virtual calls, adding the descendant font's title lines and marks for absent codes.
extern CProgressBar* pProgressBar;

using namespace pageutil;

namespace {

// Two-byte codes run from 0x0000 to 0xFFFF: 256 ranges of 256 codes.
constexpr int kRangeCount = 256;
constexpr int kRangeSize = 256;
constexpr ASFixed kGrey = 0x8000;
// ASFixed is 16.16 fixed point, so 0x8000 is 0.5. This is the blue component alone; callers pass
// it after zero red and green.
constexpr ASFixed kDarkBlue = 0x8000;

// The string for the id serves as the printf format, so it has to take exactly one string
// argument. Output beyond 1023 characters is cut off.
std::string Format(int id, const std::string& arg) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, Service.GetStringByID(id), arg.c_str());
    return buf;
}

}  // namespace

CCurrentUnicodeFontPage::CCurrentUnicodeFontPage(PDDoc report, PDPage page, PDEFont titleFont)
    : CCurrentFontPage(report, page, titleFont), m_nRangeStart(0) {}

// Picks the best evidence at hand. A usage record decides alone when there is one; without it a
// code counts as present if the ToUnicode map has a value for it, and without a map if the font
// gives it a width. Page creation, glyphs, labels and marks all rest on this answer, so a change
// here moves them together.
bool CCurrentUnicodeFontPage::IsGlyphPresent(int code) {
    CFontInfo& font = *m_pFontInfo;
    CIndexToUnicodeMap* map = font.HasToUnicodeSection() ? font.GetBFCharMap() : nullptr;
    if (m_pPresentGlyphs == nullptr) {
        if (map != nullptr) return map->HasUnicodeValue(code);
        return HasGlypsWidth(code);
    }
    return m_pPresentGlyphs->HasIndex(code);
}

// Stops at the first present code; start is the range's first code, such as 0x0300 for range 3,
// which covers 0x0300 to 0x03FF.
bool CCurrentUnicodeFontPage::HasGlyphsInRange(int start) {
    for (int code = start; code < start + kRangeSize; ++code) {
        if (IsGlyphPresent(code)) return true;
    }
    return false;
}

int CCurrentUnicodeFontPage::DrawFont() {
    // Made before the loop can change pages, so that it belongs to the font's first page; the
    // range bookmarks below become its children.
    m_fontBookmark = CreateFontBookmark(m_parentBookmark, FontBookmarkTitle(GetFontName()));
    bool nothingDrawn = true;
    bool pageUsed = false;
    for (int i = 0; i < kRangeCount; ++i) {
        // Reset for each range, since DrawFontGlyphs only adds to it.
        m_nDrawnGlyphs = 0;
        m_nRangeStart = i * kRangeSize;
        if (HasGlyphsInRange(m_nRangeStart)) {
            nothingDrawn = false;
            const bool firstPage = !pageUsed;
            // The first used range draws on the page that is already active. Later ones write that
            // page back and append a new one; if either step fails, the remaining ranges are
            // dropped. The last page stays open for the caller's ReleasePage.
            if (pageUsed) {
                if (!ReleasePage() || CreateGlyphPage() < 0) break;
            }
            DrawFontGlyphs(kGlyphSize);
            // The glyphs are written back and the content is acquired again before boxes, labels
            // and title are added. If the write-back fails, this range gets none of them, but its
            // page still counts as used.
            if (ReleasePageContent()) {
                AcquirePageContent();
                DrawBoxForDrawnGlyphs();
                DrawBoxForSkippedGlyphs();
                DrawFontGlyphNames();
                if (firstPage && pGeneralInfo != nullptr) pGeneralInfo->StartTextSegment(-1);
                DrawFontTitle();
                if (firstPage && pGeneralInfo != nullptr) {
                    PDAction action = gPDModelHFT->PDBookmarkGetAction(m_fontBookmark);
                    pGeneralInfo->StopTextSegment(&action);
                }
                DrawFontGrid();
                DrawFontExtractsAs();
                if (firstPage) CreateInfoBookmarkPack();
                // Has to follow DrawFontGlyphs, whose count goes into the bookmark's text.
                CreateFontBookmark(m_fontBookmark, RangeText(m_nRangeStart, m_nDrawnGlyphs));
            }
            pageUsed = true;
        }
        // Checked after empty ranges too, so a cancelled run stops without scanning the rest of
        // the code space.
        if (pProgressBar != nullptr && !pProgressBar->IsActive()) break;
    }
    // No range held a present code: the font is flagged with a glyph table error and its title is
    // still drawn on the page already active.
    if (nothingDrawn) {
        m_pFontInfo->AddErrorState(errGlyphTable);
        DrawFontTitle();
        if (pGeneralInfo != nullptr) {
            PDAction action = gPDModelHFT->PDBookmarkGetAction(m_fontBookmark);
            pGeneralInfo->StopTextSegment(&action);
        }
    }
    return 0;
}

// Collects the range's glyphs in one text element. A corrupt font program gives -4 before anything
// is drawn, which leaves the drawn count at 0.
int CCurrentUnicodeFontPage::DrawFontGlyphs(float size) {
    if (FontFileCorrupt(*m_pFontInfo)) return -4;
    try {
        PDEGraphicState plain;
        gPDFEditWriteHFT->PDEDefaultGState(&plain);
        PDEGraphicState rgb;
        gPDFEditWriteHFT->PDEDefaultGState(&rgb);
        rgb.fillColorSpec.space = m_pdeRGBSpace.Get();
        PDEHolder text(gPDFEditWriteHFT->PDETextCreate());
        const bool vertical = m_pFontInfo->IsVerticalEncoding();
        // Vertical fonts place a glyph by its top centre instead of its left baseline point.
        // Moving the origin by half the size and 0.88 of it keeps the glyph in its cell: at size
        // 16, 8 to the right and 14.08 up.
        const float dx = vertical ? 0.5f * size : 0.0f;
        const float dy = vertical ? 0.88f * size : 0.0f;
        PDEFont font = m_pFontInfo->GetPDEFont();
        ASFixedMatrix matrix;
        int chars = 0;
        for (int code = m_nRangeStart; code < m_nRangeStart + kRangeSize; ++code) {
            InitiateTextPlacement(CellX(code) + dx, CellY(code) + dy, size, &matrix,
                                  TextOrientation0);
            if (!IsGlyphPresent(code)) continue;
            // Each code goes out with the length its code space gives it: a one-byte code of
            // a mixed-width CMap written as two bytes would show as two glyphs.
            const int length = gPDFEditReadHFT->PDEFontGetCodeLength(font, code);
            unsigned char bytes[4] = {0, 0, 0, 0};
            // Writes the code with its high byte first: 0x1234 with length 2 becomes 12 34, and
            // 0x41 with length 1 becomes the single byte 41.
            for (int b = 0; b < length && b < 4; ++b) {
                bytes[b] = static_cast<unsigned char>(code >> (8 * (length - 1 - b)));
            }
            // With a usage record, presence already means use, so all glyphs take the RGB state;
            // without one they all take the plain state.
            const bool used = m_pPresentGlyphs != nullptr && m_pPresentGlyphs->HasIndex(code);
            gPDFEditWriteHFT->PDETextAdd(text.Get(), kPDETextChar, chars++, bytes, length, font,
                                         used ? &rgb : &plain, &matrix);
            ++m_nDrawnGlyphs;
        }
        // Take gives the element up to AddElement, which releases it even on failure. Until then
        // the holder frees it if a call throws.
        AddElement(text.Take());
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CCurrentUnicodeFontPage::DrawFontGlyphs");
        return -1;
    }
}

int CCurrentUnicodeFontPage::DrawFontGlyphNames() {
    CIndexToUnicodeMap* map = m_pFontInfo->GetBFCharMap();
    if (map == nullptr) return -1;
    try {
        PDEGraphicState state = BlackRGBState(m_pdeRGBSpace.Get());
        PDEHolder text(gPDFEditWriteHFT->PDETextCreate());
        LabelWriter labels(text.Get(), m_pTitleFont);
        ASFixedMatrix matrix;
        for (int code = m_nRangeStart; code < m_nRangeStart + kRangeSize; ++code) {
            if (!IsGlyphPresent(code)) continue;
            int length = 0;
            const char* value = map->GetUnicodeValue(code, length);
            std::string label = Message(27);
            float size = 5.0f;
            // A null pointer and the literal text "(null)" both mean that the map has no value;
            // the label then stays Message(27) at size 5.
            if (value != nullptr && std::strcmp(value, "(null)") != 0) {
                label = "U+" + std::string(value, static_cast<size_t>(length));
                size = FindFontSizeForUnicodeName(label, map->IsSurrogate(code) ? 1 : 0);
            }
            // The label has to be final here, because Fit's size goes into the matrix that Add
            // then uses.
            InitiateTextPlacement(CellX(code), CellY(code) - 15, labels.Fit(label, size), &matrix,
                                  TextOrientation0);
            labels.Add(label, state, matrix);
        }
        AddElement(text.Take());
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CCurrentUnicodeFontPage::DrawFontGlyphNames");
        return -1;
    }
}

int CCurrentUnicodeFontPage::DrawFontGrid() {
    try {
        CCurrentFontPage::DrawFontGrid();
        int line = m_pPageTitle->GetMaxLine() + 1;
        std::string text = RangeText(m_nRangeStart, m_nDrawnGlyphs);
        unsigned short keep = 1;
        // The last title line stands so close above the column headings that its text runs
        // into them: the range then continues the line above, left out of that line's info
        // bookmark.
        if (line >= kTitleLines) {
            line = m_pPageTitle->GetMaxLine();
            text = "  " + text;
            keep = 0;
        }
        m_pPageTitle->AddTextToLine(line, text.c_str(), static_cast<int>(text.size()), kGrey, kGrey,
                                    kGrey, keep);
        if (m_pPageTitle->GetPDEText() != nullptr) InsertTitleText();
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CCurrentUnicodeFontPage::DrawFontGrid");
        return -1;
    }
}

int CCurrentUnicodeFontPage::DrawFontTitle() {
    try {
        CCurrentFontPage::DrawFontTitle();
        DrawFontProgramLine();
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CCurrentUnicodeFontPage::DrawFontTitle");
        return -1;
    }
}

int CCurrentUnicodeFontPage::DrawFontExtractsAs() {
    if (!ShowsExtractsAs()) return 0;
    try {
        CIndexToUnicodeMap* map = m_pFontInfo->GetBFCharMap();
        PDEFont font = m_pFontInfo->GetPDEFont();
        std::vector<ExtractsAsCell> cells;
        for (int code = m_nRangeStart; code < m_nRangeStart + kRangeSize; ++code) {
            if (!IsGlyphPresent(code)) continue;
            // Without a table the label's place is free; where the table lacks the code the
            // page says "(missing)" there and the fallback goes below.
            const float below = FallbackLabelBelow(map, code);
            const int uses = UsesOf(code);
            // Passes true for labelled because DrawFontGlyphNames labels each present code
            // whenever there is a map.
            cells.push_back(ExtractsAsCellFor(
                code, gPDFEditReadHFT->PDEFontGetCodeLength(font, code), true, below, uses));
        }
        // Every code on these pages is one the document uses: no highlights needed.
        return DrawExtractsAsCells(cells, false, true);
    } catch (...) {
        Service.ExceptionAlert("CCurrentUnicodeFontPage::DrawFontExtractsAs");
        return -1;
    }
}

// The inherited loop reaches this class's title, glyph and mark methods through virtual calls.
int CCurrentDescendantFontPage::DrawFont() {
    CCurrentUnicodeFontPage::DrawFont();
    return 0;
}

int CCurrentDescendantFontPage::DrawFontGlyphs(float size) {
    CCurrentUnicodeFontPage::DrawFontGlyphs(size);
    return 0;
}

// Adds the descendant's name, type and character collection to the lines the base class wrote, and
// sends the same lines to the general info page when there is one.
int CCurrentDescendantFontPage::DrawFontTitle() {
    CCurrentUnicodeFontPage::DrawFontTitle();
    CFontInfo* descendant = m_pFontInfo->GetNthDescendantFonts(0);
    if (descendant == nullptr) return 0;

    int nameLine = 3, typeLine = 4, collectionLine = 6;
    std::string type;
    if (GetFontType() == "Type0") {
        // For a Type0 font the descendant's lines take places 1, 2 and 4, otherwise 3, 4 and 6.
        // Embedding, file size and subset notes come from the outer font's model and are added
        // only for Type0.
        nameLine = 1, typeLine = 2, collectionLine = 4;
        type = descendant->GetFontType();
        if (IsEmbedded()) {
            type += ", " + Message(16) + FormatSizeNote(m_pFontInfo->GetFontFileLength());
        }
        if (IsSubset()) type += ", " + Message(17);
    } else {
        type = Format(28, descendant->GetFontType());
    }

    // A descendant without a name of its own (its BaseFont is optional in practice) is
    // named after its Type0 font, so that the page still says which font it shows.
    std::string fontName = descendant->GetFontName();
    if (fontName.empty()) fontName = FontBookmarkTitle(GetFontName());
    const std::string name = fontName + Service.GetFontSource(m_pFontInfo->GetPDFont());
    // The name may need a font other than the title font to be shown. The switch covers this one
    // line only, and the title font is set back right after it, before the other lines are added.
    if (m_pFontInfo->IsFarEastTitleFontNeeded(name)) {
        m_pPageTitle->SetTitleFont(m_pFontInfo->GetCIDTitlePDEFont());
        if (pGeneralInfo != nullptr) {
            pGeneralInfo->DrawLine(nameLine, m_pFontInfo->GetCIDTitlePDEFont(), name.c_str(),
                                   static_cast<int>(name.size()), 0, 0, kDarkBlue);
        }
    } else if (pGeneralInfo != nullptr) {
        pGeneralInfo->DrawLine(nameLine, name.c_str(), static_cast<int>(name.size()), 0, 0,
                               kDarkBlue);
    }
    m_pPageTitle->AddTextToLine(nameLine, name.c_str(), static_cast<int>(name.size()), 0, 0,
                                kDarkBlue, 1);
    m_pPageTitle->SetTitleFont(m_pTitleFont);

    Font_CIDSystemInfo collection;
    collection.supplement = 0;
    if (m_pFontInfo->GetCIDSystemInfo(&collection)) {
        // A CIDSet or CharSet moves the collection down one line, for example from 4 to 5 for a
        // Type0 font.
        if (m_pFontInfo->HasCIDSet() || m_pFontInfo->HasCharSet()) ++collectionLine;
        char buf[512];
        std::snprintf(buf, sizeof buf, Service.GetStringByID(29), collection.registry.c_str(),
                      collection.ordering.c_str(), collection.supplement);
        const std::string text = buf;
        m_pPageTitle->AddTextToLine(collectionLine, text.c_str(), static_cast<int>(text.size()), 0,
                                    0, 0, 1);
        if (pGeneralInfo != nullptr) {
            pGeneralInfo->DrawLine(collectionLine, text.c_str(), static_cast<int>(text.size()), 0,
                                   0, 0);
        }
    }

    m_pPageTitle->AddTextToLine(typeLine, type.c_str(), static_cast<int>(type.size()), 0, 0, 0, 1);
    if (pGeneralInfo != nullptr) {
        pGeneralInfo->DrawLine(typeLine, type.c_str(), static_cast<int>(type.size()), 0, 0, 0);
    }
    InsertTitleText();
    return 0;
}

// Puts a black mark in the cell of each code in the range that IsGlyphPresent rejects, so the
// marks are the exact complement of the glyphs drawn.
int CCurrentDescendantFontPage::DrawBoxForSkippedGlyphs() {
    try {
        ASFixedMatrix matrix;
        for (int code = m_nRangeStart; code < m_nRangeStart + kRangeSize; ++code) {
            if (IsGlyphPresent(code)) continue;
            InitiateTextPlacement(CellX(code), CellY(code), kGlyphSize, &matrix, TextOrientation0);
            ASFixedRect mark = MarkAt(matrix);
            DrawFontGlyphBox(&mark, 0, 0, 0);
        }
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CCurrentDescendantFontPage::DrawBoxForSkippedGlyphs");
        return -1;
    }
}
