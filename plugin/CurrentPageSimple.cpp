// The glyph table of a simple (single-byte) font: all 256 codes in one grid.
#include <cstdio>
#include <cstring>
#include <string>

#include "CurrentPage.h"
#include "Errors.h"
#include "Extraction.h"
#include "FontInfo.h"
#include "GeneralInfoPage.h"
#include "PageTitle.h"
#include "PageUtil.h"
#include "Service.h"

using namespace pageutil;

// Fills one page with a grid of 256 cells, one per code, in layers: glyphs first, then boxes and
// marks, labels, title, grid, bookmarks and extraction cells. IsGlyphPresent decides for the
// glyph, mark and label steps whether a code counts as having a glyph, so they have to agree with
// it. All steps share the font model in m_pFontInfo, and DrawFontGlyphs must come first because it
// prepares that model and may drop its ToUnicode table. Drawing steps catch their own exceptions
// and report -1, and a failed glyph step leaves a page with only a title.
int CCurrentRegularFontPage::DrawFont() {
    m_fontBookmark = CreateFontBookmark(m_parentBookmark, FontBookmarkTitle(GetFontName()));
    PDAction action = gPDModelHFT->PDBookmarkGetAction(m_fontBookmark);

    const int result = DrawFontGlyphs(kGlyphSize);
    // The content is released only when the glyphs were drawn. A refused release takes the same
    // branch with result still 0, so the caller learns of it from errGlyphTable and not from the
    // return value.
    if (result != 0 || !ReleasePageContent()) {
        m_pFontInfo->AddErrorState(errGlyphTable);
        // After a refused write-back the content was given back; take it again so that the
        // title has a page to go on (the page is rebuilt by ReleasePage all the same).
        if (m_pdeContent == nullptr) AcquirePageContent();
        DrawFontTitle();
        return result;
    }
    // The release above gave the page content back, so the layers below need it acquired again.
    AcquirePageContent();
    DrawBoxForDrawnGlyphs();
    DrawBoxForSkippedGlyphs();
    DrawFontGlyphNames();
    if (pGeneralInfo != nullptr) pGeneralInfo->StartTextSegment(-1);
    DrawFontTitle();
    if (pGeneralInfo != nullptr) pGeneralInfo->StopTextSegment(&action);
    DrawFontGrid();
    CreateInfoBookmarkPack();
    DrawFontExtractsAs();
    return result;
}

// The base title is drawn before the try block, so a failure in the font program line costs only
// that line and the method still returns 0.
int CCurrentRegularFontPage::DrawFontTitle() {
    CCurrentFontPage::DrawFontTitle();
    try {
        DrawFontProgramLine();
    } catch (...) {
        Service.ExceptionAlert("CCurrentFontPage::DrawFontTitle");
    }
    return 0;
}

int CCurrentRegularFontPage::DrawFontGrid() {
    CCurrentFontPage::DrawFontGrid();
    return 0;
}

// The tests run from strongest to weakest evidence. An encoding entry settles the matter alone:
// .notdef means absent, another name means present even without a width. A code without an entry
// needs support from its width, the ToUnicode map or the document's usage.
bool CCurrentRegularFontPage::IsGlyphPresent(int code) {
    CFontInfo& font = *m_pFontInfo;
    if (font.HasEncoding(code) && font.IsNotdefEncoding(code)) return false;
    if (font.HasEncoding(code)) return true;
    CIndexToUnicodeMap* map = font.HasToUnicodeSection() ? font.GetBFCharMap() : nullptr;
    // A width alone is enough only when there is neither a map nor usage data. With usage data and
    // no map, code 65 with a width but no entry counts as present only if HasIndex(65) holds.
    if (map == nullptr && m_pPresentGlyphs == nullptr && HasGlypsWidth(code)) return true;
    if (map != nullptr && font.GetFontType() == Message(25) && map->HasUnicodeValue(code) &&
        HasGlypsWidth(code)) {
        return true;
    }
    return m_pPresentGlyphs != nullptr && m_pPresentGlyphs->HasIndex(code);
}

void CCurrentRegularFontPage::PrepareFontModel(CFontInfo& font) {
    font.AssignStandardEncodingNames();
    CIndexToUnicodeMap* map = font.HasToUnicodeSection() ? font.GetBFCharMap() : nullptr;

    // A TrueType font whose ToUnicode table maps a code the font has no glyph for makes
    // viewers extract text that is not on the page: the report's copy loses the table.
    if (font.GetFontType() == Message(25) && map != nullptr && map->GetSize() > 0) {
        // Clamping keeps the scan inside the single-byte range: -1 to 300 becomes 0 to 255. If the
        // last code lies below the first, the loop does not run and the table stays.
        const int first = std::max(font.FirstChar(), 0);
        const int last = std::min(font.LastChar(), 255);
        for (int code = first; code <= last; ++code) {
            // A missing width stands for a missing glyph here. One such code with a Unicode value
            // condemns the whole table, and the break also ensures that map is not used after the
            // section is cleared.
            if (font.HasGlyphWidth(code) || !map->HasUnicodeValue(code)) continue;
            CosObj fontDict = font.GetFontCosObj();
            if (gCosHFT->CosDictKnown(fontDict, "ToUnicode")) {
                gCosHFT->CosDictRemove(fontDict, "ToUnicode");
            }
            font.ClearToUnicodeSection();
            // DrawFontExtractsAs checks this state to leave out its labels.
            font.AddErrorState(errToUnicodeRemoved);
            break;
        }
    }
}

int CCurrentRegularFontPage::DrawFontGlyphs(float size) {
    try {
        CFontInfo& font = *m_pFontInfo;
        const bool type3 = font.GetFontType() == Message(26);
        PrepareFontModel(font);

        // Labels, marks and the title still show what the font holds.
        if (FontFileCorrupt(font)) return 0;

        PDEGraphicState gstate;
        gPDFEditWriteHFT->PDEDefaultGState(&gstate);
        const bool embedded = font.IsEmbedded();
        ASFixedMatrix matrix;
        for (int code = 0; code < 256; ++code) {
            // The undefined orientation lets the Type3 placement turn glyphs the way the document
            // uses them, while marks and labels ask for TextOrientation0. The offsets shift only
            // the glyph, not its cell.
            InitiateTextPlacement(CellX(code) - m_fGlyphOffsetX, CellY(code) - m_fGlyphOffsetY,
                                  size, &matrix, TextOrientationUndefined);
            if ((font.IsNotdefEncoding(code) && !embedded) || !IsGlyphPresent(code)) continue;
            if (type3 && !HasGlyphProcedure(font, code)) continue;
            unsigned char byte = 0;
            Service.GetIndexAsUns8(code, 1, &byte);
            PDEHolder text(gPDFEditWriteHFT->PDETextCreate());
            gPDFEditWriteHFT->PDETextAdd(text.Get(), kPDETextChar, 0, &byte, 1, font.GetPDEFont(),
                                         &gstate, &matrix);
            ++m_nDrawnGlyphs;
            AddElement(text.Take());
        }
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CCurrentRegularFontPage::DrawFontGlyphs");
        return -1;
    }
}

int CCurrentRegularFontPage::DrawBoxForSkippedGlyphs() {
    try {
        // A Type3 code without a glyph procedure was not drawn: it is marked like a code
        // without a glyph, even when the document uses it.
        const bool type3 = m_pFontInfo->GetFontType() == Message(26);
        ASFixedMatrix matrix;
        for (int code = 0; code < 256; ++code) {
            // For other font types this marks exactly the codes IsGlyphPresent rejects. A named
            // Type3 code without a procedure passes that test but fails the second, so it gets a
            // black mark too.
            if (IsGlyphPresent(code) && !(type3 && !HasGlyphProcedure(*m_pFontInfo, code)))
                continue;
            InitiateTextPlacement(CellX(code), CellY(code), kGlyphSize, &matrix, TextOrientation0);
            ASFixedRect mark = MarkAt(matrix);
            DrawFontGlyphBox(&mark, 0, 0, 0);
        }
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CCurrentRegularFontPage::DrawBoxForSkippedGlyphs");
        return -1;
    }
}

// Each cell can hold two labels, the encoding name 10 units below the cell position and the
// Unicode value 15 below. A named code may get both, a code without an entry only the second, and
// a .notdef or absent named code neither.
int CCurrentRegularFontPage::DrawFontGlyphNames() {
    try {
        CFontInfo& font = *m_pFontInfo;
        CIndexToUnicodeMap* map = font.GetBFCharMap();
        PDEGraphicState nameState = BlackRGBState(m_pdeRGBSpace.Get());
        PDEGraphicState unicodeState = BlackRGBState(m_pdeRGBSpace.Get());
        font.AssignStandardEncodingNames();
        char** names = font.GetEncodingArray();
        PDEHolder text(gPDFEditWriteHFT->PDETextCreate());
        LabelWriter labels(text.Get(), m_pTitleFont);
        ASFixedMatrix matrix;
        const bool hasToUnicode = font.HasToUnicodeSection();

        for (int code = 0; code < 256; ++code) {
            const float x = CellX(code), y = CellY(code);
            if (font.HasEncoding(code)) {
                if (!IsGlyphPresent(code) || font.IsNotdefEncoding(code)) continue;
                const std::string name = names[code];
                const float size =
                    labels.Fit(name, FindFontSizeForGlyphName(static_cast<int>(name.size())));
                InitiateTextPlacement(x, y - 10, size, &matrix, TextOrientation0);
                labels.Add(name, nameState, matrix);
            }
            if (!hasToUnicode) continue;

            std::string label;
            float size = 5.0f;
            if (map != nullptr) {
                int length = 0;
                const char* value = map->GetUnicodeValue(code, length);
                // The text "(null)" counts as no value. A value "0041" of length 4 becomes
                // "U+0041"; without a value, a present code gets a message instead and an absent
                // one stays empty and is skipped.
                if (value != nullptr && std::strcmp(value, "(null)") != 0) {
                    label = "U+" + std::string(value, static_cast<size_t>(length));
                    size = FindFontSizeForUnicodeName(label, map->IsSurrogate(code) ? 1 : 0);
                } else if (IsGlyphPresent(code)) {
                    label = Message(27);
                }
            } else {
                unsigned char byte = static_cast<unsigned char>(code);
                unsigned char utf16[2] = {0, 0};
                // With a ToUnicode section but no map, the host translates the byte, and 0 is
                // taken as success. The buffer holds one UTF-16 unit, high byte first: 0x20 and
                // 0xAC print as "U+20AC".
                if (gPDModelHFT->PDFontXlateToUCS(font.GetPDFont(), &byte, 1, utf16, 2) == 0) {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "U+%02X%02X", utf16[0], utf16[1]);
                    label = buf;
                    size = FindFontSizeForUnicodeName(label, 0);
                }
            }
            if (label.empty()) continue;
            InitiateTextPlacement(x, y - 15, labels.Fit(label, size), &matrix, TextOrientation0);
            labels.Add(label, unicodeState, matrix);
        }
        // All labels share one text element, and the label writer holds its raw pointer, so it is
        // handed over only after the last label.
        AddElement(text.Take());
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CCurrentRegularFontPage::DrawFontGlyphNames");
        return -1;
    }
}

int CCurrentRegularFontPage::DrawFontExtractsAs() {
    if (!ShowsExtractsAs()) return 0;
    try {
        CFontInfo& font = *m_pFontInfo;
        // A table the report removed from its copy shows none of its values, and no others
        // in their place: the title says why the page has no Unicode labels.
        const bool labels = !font.HasErrorState(errToUnicodeRemoved);
        CIndexToUnicodeMap* map = font.HasToUnicodeSection() ? font.GetBFCharMap() : nullptr;
        std::vector<ExtractsAsCell> cells;
        for (int code = 0; code < 256; ++code) {
            const int uses = UsesOf(code);
            // The codes that carry labels: present, and not named .notdef.
            const bool labelled = IsGlyphPresent(code) && !font.IsNotdefEncoding(code);
            // A code the document uses keeps its cell even when it carries no label, for example a
            // .notdef code used three times.
            if (!labelled && uses == 0) continue;
            // Where the table has no value the page says "(missing)"; the fallback goes below.
            const float below = FallbackLabelBelow(map, code);
            cells.push_back(ExtractsAsCellFor(code, 1, labelled && labels, below, uses));
        }
        return DrawExtractsAsCells(cells, true, labels);
    } catch (...) {
        Service.ExceptionAlert("CCurrentRegularFontPage::DrawFontExtractsAs");
        return -1;
    }
}
