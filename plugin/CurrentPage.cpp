// The frame of every report page that shows one font.
#include "CurrentPage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Errors.h"
#include "Extraction.h"
#include "FontInfo.h"
#include "GeneralInfoPage.h"
#include "Holders.h"
#include "PageTitle.h"
#include "PageUtil.h"
#include "Service.h"

namespace {

constexpr float kTitleLinePitch = 16.0f;
constexpr float kColumnHeadingY = 672.0f;
constexpr float kRowHeadingX = 15.0f;
constexpr ASFixed kDarkBlue = 0x8000;  // 0.5: the font name's blue
// The logo variant font pages carry.
constexpr int kFontPageLogo = 1;
// How far a row's labels (glyph name and Unicode value, with their descenders) reach below
// the glyph origin.
constexpr float kLabelDepth = 17.0f;
// Title line of the notice that the page content was refused.
constexpr int kInvalidContentLine = 4;

ASAtom Atom(const char* name) { return gCoreHFT->AtomFromString(name); }

bool IsNullObject(const CosObj& obj, const CosObj& cosNull) {
    return gCosHFT->CosObjGetType(obj) == CosNull || gCosHFT->CosObjEqual(obj, cosNull);
}

using pageutil::PDEHolder;

// Keeps a glyph's box in the band of its row, from below the row's labels up to below the
// labels of the row above: the box of a font whose extent is far taller than its glyphs
// must not cover the labels of other rows. Ordinary fonts' boxes stay as they are.
void KeepInRowBand(ASFixedRect& box, ASFixed originY) {
    const float row = std::ceil((CCurrentFontPage::kGridTop - FixedToFloat(originY)) /
                                    CCurrentFontPage::kRowPitch -
                                0.001f);
    const float baseline = CCurrentFontPage::kGridTop - CCurrentFontPage::kRowPitch * row;
    const ASFixed low = FloatToFixed(baseline - kLabelDepth);
    const ASFixed high = FloatToFixed(baseline + CCurrentFontPage::kRowPitch - kLabelDepth);
    const ASFixed top = std::max(box.top, box.bottom);
    const ASFixed bottom = std::min(box.top, box.bottom);
    box.top = std::min(top, high);
    box.bottom = std::max(bottom, low);
}

std::string Message(int id) { return Service.GetStringByID(id); }

}  // namespace

CCurrentFontPage::CCurrentFontPage(PDDoc report, PDPage page, PDEFont titleFont)
    : m_cosDoc(gPDModelHFT->PDDocGetCosDoc(report)),
      m_pTitleFont(titleFont),
      m_pdDoc(report),
      m_pdPage(page),
      m_pdeContent(nullptr),
      m_fGlyphOffsetX(0.0f),
      m_fGlyphOffsetY(0.0f),
      m_nElementIndex(-1),
      m_nDrawnGlyphs(0),
      m_pPresentGlyphs(nullptr) {}

CCurrentFontPage::~CCurrentFontPage() = default;

void CCurrentFontPage::Initialize() {
    m_cosNull = gCosHFT->CosNewNull();
    m_cosOverlayGState = gCosHFT->CosNewNull();
    m_pdeRGBSpace.Reset();
    m_pdeRGBSpace.Reset(gPDFEditWriteHFT->PDEColorSpaceCreateFromName(Atom("DeviceRGB")));

    m_cosOverlayGState = pageutil::BlendState(m_pdDoc, "Overlay");
}

void CCurrentFontPage::ActivatePage() {
    m_pdeContent = gPagePDEContentHFT->PDPageAcquirePDEContent(m_pdPage, gExtensionID);
    m_pPageTitle.reset();
    m_pPageTitle = std::make_unique<CPageTitle>(m_pTitleFont, kTitleLinePitch, kTitleLines);
    FitTitleBesideLogo(m_pPageTitle.get(), kFontPageLogo);
}

int CCurrentFontPage::ActivateFont(CosObj font, PDBookmark parent, CPresentGlyphs* usage) {
    m_cosFont = font;
    if (IsNullObject(font, m_cosNull)) return -1;
    m_pPresentGlyphs = usage;
    m_parentBookmark = parent;
    m_pFontInfo.reset();
    m_pFontInfo = std::make_unique<CFontInfo>(font, nullptr);
    m_pFontInfo->Activate();
    m_pFontInfo->NameAfterObject(m_cosOriginalFont);
    m_pFontInfo->AcquireFontProgram();
    return 0;
}

int CCurrentFontPage::DrawFont() { return 0; }

void CCurrentFontPage::InitiateTextPlacement(float x, float y, float size, ASFixedMatrix* out,
                                             TextOrientation /*orientation*/) {
    const ASFixed s = FloatToFixed(size);
    *out = ASFixedMatrix{s, 0, 0, s, FloatToFixed(x), FloatToFixed(y)};
}

int CCurrentFontPage::DrawFontGlyphs(float /*size*/) { return 0; }

int CCurrentFontPage::DrawFontGlyphNames() { return 0; }

int CCurrentFontPage::DrawBoxForSkippedGlyphs() { return 0; }

bool CCurrentFontPage::IsGlyphPresent(int /*code*/) { return false; }

ASInt32 CCurrentFontPage::HostInsertIndex() const {
    // Behind the last element: the page's elements then stand in the order they were made,
    // after the logo that was stamped before the page was activated, and also when
    // m_nElementIndex has run past the element count of a continued or rebuilt page.
    return gPDFEditReadHFT->PDEContentGetNumElems(m_pdeContent) - 1;
}

void CCurrentFontPage::AddElement(PDEElement elem) {
    PDEHolder holder(elem);
    gPDFEditWriteHFT->PDEContentAddElem(m_pdeContent, HostInsertIndex(), elem);
    ++m_nElementIndex;
}

int CCurrentFontPage::InsertTitleText() {
    PDEText text = m_pPageTitle != nullptr ? m_pPageTitle->GetPDEText() : nullptr;
    if (text == nullptr) return -1;
    gPDFEditWriteHFT->PDEContentAddElem(m_pdeContent, HostInsertIndex(), text);
    m_pPageTitle->ReleasePDEText();
    ++m_nElementIndex;
    return 0;
}

int CCurrentFontPage::CreateGlyphPage() {
    try {
        const ASInt32 pageCount = gPDModelHFT->PDDocGetNumPages(m_pdDoc);
        const ASFixedRect mediaBox{0, FloatToFixed(kPageHeight), FloatToFixed(kPageWidth), 0};
        m_pdPage = gPDModelHFT->PDDocCreatePage(m_pdDoc, pageCount - 1, mediaBox);
        if (pOrvaneLogo != nullptr) pOrvaneLogo->InsertLogo(m_pdDoc, m_pdPage, kFontPageLogo);
        const int index = gPDModelHFT->PDDocGetNumPages(m_pdDoc) - 1;
        ActivatePage();
        return index;
    } catch (...) {
        Service.ExceptionAlert("CCurrentFontPage::CreateGlyphPage");
        return -1;
    }
}

PDEContent CCurrentFontPage::AcquirePageContent() {
    m_pdeContent = gPagePDEContentHFT->PDPageAcquirePDEContent(m_pdPage, gExtensionID);
    return m_pdeContent;
}

bool CCurrentFontPage::ReleasePageContent() {
    if (m_pdeContent == nullptr) return false;
    try {
        const bool ok = gPagePDEContentHFT->PDPageSetPDEContent(m_pdPage, gExtensionID);
        gPagePDEContentHFT->PDPageReleasePDEContent(m_pdPage, gExtensionID);
        m_pdeContent = nullptr;
        return ok;
    } catch (...) {
        Service.ExceptionAlert("ReleasePageContent");
        // Give the content back all the same, so that the page is not held for ever.
        try {
            gPagePDEContentHFT->PDPageReleasePDEContent(m_pdPage, gExtensionID);
        } catch (...) {
        }
        m_pdeContent = nullptr;
        return false;
    }
}

bool CCurrentFontPage::ReleasePage() {
    bool ok = false;
    try {
        ok = ReleasePageContent();
        if (m_pdPage == nullptr) return ok;
        // The number is read while the page is still held.
        const ASInt32 pageNumber = gPDModelHFT->PDPageGetNumber(m_pdPage);
        gPDModelHFT->PDPageRelease(m_pdPage);
        m_pdPage = nullptr;
        // A page without a font model (a general-info page, or a font that could not be
        // bound) has no title block to rebuild it with: it stays as the host left it.
        if (ok || m_pFontInfo == nullptr) return ok;

        gPDModelHFT->PDDocDeletePages(m_pdDoc, pageNumber, pageNumber, nullptr, nullptr);
        if (CreateGlyphPage() < 0) return ok;
        if (pGeneralInfo != nullptr) pGeneralInfo->StartTextSegment(-1);
        DrawFontTitle();

        const char* notice = Service.GetStringByID(12);
        const int noticeLength = static_cast<int>(strlen(notice));
        m_pPageTitle->AddTextToLine(kInvalidContentLine, notice, noticeLength, fixedOne, 0, 0, 0);
        if (pGeneralInfo != nullptr) {
            pGeneralInfo->DrawLine(kInvalidContentLine, m_pTitleFont, notice, noticeLength,
                                   fixedOne, 0, 0);
        }
        if (PDEText text = m_pPageTitle->GetPDEText(); text != nullptr) {
            gPDFEditWriteHFT->PDEContentAddElem(m_pdeContent, 0, text);
            m_pPageTitle->ReleasePDEText();
        }
        gPagePDEContentHFT->PDPageSetPDEContent(m_pdPage, gExtensionID);
        gPagePDEContentHFT->PDPageReleasePDEContent(m_pdPage, gExtensionID);
        m_pdeContent = nullptr;

        UpdateFontBookmarkDestination(fixedOne, 0, 0);
        if (pGeneralInfo != nullptr) {
            PDAction action;
            if (gPDModelHFT->PDBookmarkIsValid(m_fontBookmark)) {
                action = gPDModelHFT->PDBookmarkGetAction(m_fontBookmark);
            }
            pGeneralInfo->StopTextSegment(&action);
        }
        // The replacement page was acquired when it was made; this page object is its last
        // user.
        gPDModelHFT->PDPageRelease(m_pdPage);
        m_pdPage = nullptr;
    } catch (...) {
        Service.ExceptionAlert("ReleasePage");
    }
    return ok;
}

void CCurrentFontPage::XStep(float& x, int n) { x += n > 0 ? kColumnPitch : -kColumnPitch; }

void CCurrentFontPage::YStep(float& y, int n) { y += n > 0 ? -kRowPitch : kRowPitch; }

int CCurrentFontPage::DrawFontGrid() {
    try {
        PDEGraphicState gstate;
        gPDFEditWriteHFT->PDEDefaultGState(&gstate);
        PDEHolder text(gPDFEditWriteHFT->PDETextCreate());
        int run = 0;
        char label[8];
        ASFixedMatrix matrix;
        auto addLabel = [&](float x, float y) {
            InitiateTextPlacement(x, y, kGlyphSize, &matrix, TextOrientation0);
            gPDFEditWriteHFT->PDETextAdd(
                text.Get(), kPDETextRun, run++, reinterpret_cast<const unsigned char*>(label),
                static_cast<ASInt32>(strlen(label)), m_pTitleFont, &gstate, &matrix);
        };
        for (int c = 0; c < 16; ++c) {
            snprintf(label, sizeof label, "x%1X", c);
            addLabel(kGridLeft + kColumnPitch * static_cast<float>(c), kColumnHeadingY);
        }
        for (int r = 0; r < 16; ++r) {
            snprintf(label, sizeof label, "%1Xx", r);
            addLabel(kRowHeadingX, kGridTop - kRowPitch * static_cast<float>(r));
        }
        AddElement(text.Take());
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CCurrentFontPage::DrawFontGrid");
        return -1;
    }
}

int CCurrentFontPage::DrawFontGlyphBox(ASFixedRect* rect, int r, int g, int b) {
    try {
        PDEGraphicState gstate;
        gPDFEditWriteHFT->PDEDefaultGState(&gstate);
        gstate.fillColorSpec.space = m_pdeRGBSpace.Get();
        gstate.fillColorSpec.value = PDEColorValue{{r, g, b, 0}};
        PDEExtGState overlay = nullptr;
        if (!IsNullObject(m_cosOverlayGState, m_cosNull)) {
            overlay = gPDFEditWriteHFT->PDEExtGStateCreateFromCosObj(&m_cosOverlayGState);
        }
        PDEHolder overlayHolder(overlay);
        gstate.extGState = overlay;

        PDEHolder path(gPDFEditWriteHFT->PDEPathCreate());
        gPDFEditWriteHFT->PDEElementSetGState(path.Get(), &gstate);
        gPDFEditWriteHFT->PDEPathSetPaintOp(path.Get(), kPDEFill);
        gPDFEditWriteHFT->PDEPathAddSegment(path.Get(), kPDERect, rect->left, rect->top,
                                            rect->right - rect->left, rect->bottom - rect->top, 0,
                                            0);
        gPDFEditWriteHFT->PDEPathAddSegment(path.Get(), kPDEClosePath, 0, 0, 0, 0, 0, 0);
        AddElement(path.Take());
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CCurrentFontPage::DrawFontGlyphBox");
        return -1;
    }
}

int CCurrentFontPage::DrawBoxForDrawnGlyphs() {
    try {
        // The quads come from the content as the host reads it back.
        ReleasePageContent();
        if (AcquirePageContent() == nullptr) return -1;
        const ASInt32 elementCount = gPDFEditReadHFT->PDEContentGetNumElems(m_pdeContent);
        for (ASInt32 i = 0; i < elementCount; ++i) {
            PDEElement elem = gPDFEditReadHFT->PDEContentGetElem(m_pdeContent, i);
            if (gPDFEditReadHFT->PDEObjectGetType(elem) != kPDEText) continue;
            const ASInt32 charCount = gPDFEditReadHFT->PDETextGetNumChars(elem);
            for (ASInt32 j = 0; j < charCount; ++j) {
                ASFixedQuad quad;
                gPDFEditReadHFT->PDETextGetQuad(elem, kPDETextChar, j, &quad);
                ASFixedRect box{quad.tl.h, quad.tl.v, quad.br.h, quad.br.v};
                if (box.left == box.right || box.top == box.bottom) continue;
                ASFixedMatrix origin;
                gPDFEditReadHFT->PDETextGetTextMatrix(elem, kPDETextChar, j, &origin);
                KeepInRowBand(box, origin.v);
                if (box.top > box.bottom) {
                    DrawFontGlyphBox(&box, kDrawnGlyphGrey, kDrawnGlyphGrey, kDrawnGlyphGrey);
                }
            }
        }
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CCurrentFontPage::DrawBoxForDrawnGlyphs");
        return -1;
    }
}

float CCurrentFontPage::FindFontSizeForGlyphName(int length) {
    float size = 5.0f;
    for (int k = length - 7; k > 0; k -= 3) size -= 0.4f;
    return size;
}

float CCurrentFontPage::FindFontSizeForUnicodeName(std::string& label, unsigned short surrogate) {
    size_t pos = surrogate != 0 ? 7 : 6;
    const size_t step = surrogate != 0 ? 6 : 5;
    while (label.size() > pos) {
        label.insert(pos, 1, ' ');
        pos += step;
    }
    return FindFontSizeForGlyphName(static_cast<int>(label.size()));
}

std::string CCurrentFontPage::FormatSizeNote(long length) {
    if (length <= 0) return {};
    char note[128];
    if (length <= 1024) {
        snprintf(note, sizeof note, Service.GetStringByID(72), static_cast<int>(length));
        return note;
    }
    const double kb = static_cast<double>(length) / 1024.0;
    const long roundedUp = static_cast<long>(kb + 1.0);
    if (roundedUp == static_cast<long>(kb + 0.05)) {
        snprintf(note, sizeof note, Service.GetStringByID(73), static_cast<int>(roundedUp));
    } else {
        snprintf(note, sizeof note, Service.GetStringByID(74), kb);
    }
    return note;
}

PDBookmark CCurrentFontPage::CreateFontBookmark(PDBookmark parent, const std::string& title) {
    PDBookmark bookmark;
    try {
        bookmark = gPDModelHFT->PDBookmarkAddNewChild(parent, " ");
        int length = 0;
        char* pdfTitle = m_pFontInfo != nullptr ? m_pFontInfo->GetPDFMatchText(title, &length)
                                                : Service.GetPDFMatchText(title, &length);
        {
            holders::OnExit freeTitle([&] {
                if (m_pFontInfo != nullptr) {
                    m_pFontInfo->FreePDFMatchText(pdfTitle);
                } else {
                    Service.FreePDFMatchText(pdfTitle);
                }
            });
            gPDModelHFT->PDBookmarkSetTitle(bookmark, pdfTitle, length);
        }
        PDAction action = Service.CreateViewDestinationAction(m_pdDoc, m_pdPage);
        if (gPDModelHFT->PDActionIsValid(action))
            gPDModelHFT->PDBookmarkSetAction(bookmark, action);
    } catch (...) {
        Service.ExceptionAlert("CreateFontBookmark");
    }
    return bookmark;
}

void CCurrentFontPage::CreateInfoBookmarkPack() {
    if (m_pPageTitle == nullptr) return;
    try {
        // Line 7 holds the glyph-table error, which is no property of the font.
        for (int n = 1; n < kTitleLines; ++n) {
            CPageTitleLine* line = m_pPageTitle->GetNthLine(n);
            if (line == nullptr) continue;
            int length = 0;
            const char* kept = line->GetBuffer(length);
            if (length < 1 || strstr(kept, "CID x") != nullptr) continue;
            CScopedASText text(gAcroSupportHFT->ASTextFromUnicode(kept, kUTF8));
            Service.CreateInfoBookmark(m_fontBookmark, text.Get());
        }
    } catch (...) {
        Service.ExceptionAlert("CreateInfoBookmarkPack");
    }
}

void CCurrentFontPage::UpdateFontBookmarkDestination(int r, int g, int b) {
    try {
        if (!gPDModelHFT->PDBookmarkIsValid(m_fontBookmark)) return;
        PDAction oldAction = gPDModelHFT->PDBookmarkGetAction(m_fontBookmark);
        if (!gPDModelHFT->PDActionIsValid(oldAction)) return;
        gPDModelHFT->PDViewDestDestroy(gPDModelHFT->PDActionGetDest(oldAction));
        gPDModelHFT->PDActionDestroy(oldAction);
        PDAction action = Service.CreateViewDestinationAction(m_pdDoc, m_pdPage);
        if (gPDModelHFT->PDActionIsValid(action)) {
            gPDModelHFT->PDBookmarkSetAction(m_fontBookmark, action);
        }
        PDColorValueRec colour;
        colour.space = PDDeviceRGB;
        colour.value[0] = r;
        colour.value[1] = g;
        colour.value[2] = b;
        colour.value[3] = 0;
        gPDModelHFT->PDBookmarkSetColor(m_fontBookmark, &colour);
    } catch (...) {
        Service.ExceptionAlert("UpdateFontBookmarkDestination");
    }
}

int CCurrentFontPage::DrawFontTitle() {
    if (m_pFontInfo == nullptr || m_pPageTitle == nullptr) return -1;
    CFontInfo& font = *m_pFontInfo;
    CPageTitle& title = *m_pPageTitle;
    // Writes a piece onto a title line and the same text onto the general-info entry.
    auto addLine = [&](int line, const std::string& text, int r, int g, int b, unsigned short keep,
                       PDEFont generalInfoFont) {
        title.AddTextToLine(line, text.c_str(), static_cast<int>(text.size()), r, g, b, keep);
        if (pGeneralInfo != nullptr) {
            pGeneralInfo->DrawLine(line, generalInfoFont, text.c_str(),
                                   static_cast<int>(text.size()), r, g, b);
        }
    };
    try {
        if (font.GetNthDescendantFonts(0) == nullptr) {
            std::string name = font.GetFontName() + Service.GetFontSource(font.GetPDFont());
            if (name.empty()) name = Message(13);
            PDEFont nameFont = m_pTitleFont;
            if (font.IsFarEastTitleFontNeeded(name) && font.GetCIDTitlePDEFont() != nullptr) {
                nameFont = font.GetCIDTitlePDEFont();
            }
            title.SetTitleFont(nameFont);
            addLine(1, name, 0, 0, kDarkBlue, 0, nameFont);
            title.SetTitleFont(m_pTitleFont);
        }

        std::string type = font.GetFontType();
        if (type != Message(24)) {
            if (font.IsPDFCoreFont()) type += ", " + Message(56);
            if (font.IsCompact()) type += Message(15);
            if (font.IsEmbedded()) {
                type += ", " + Message(16) + FormatSizeNote(font.GetFontFileLength());
            }
            if (font.IsOpenType()) type += Message(50);
            if (font.IsSubset()) type += ", " + Message(17);
            addLine(2, type, 0, 0, 0, 1, m_pTitleFont);
        }

        std::string encoding = Message(18) + font.GetEncoding();
        if (font.IsSymbolicGlyphs()) encoding += ", " + Message(55);
        addLine(3, encoding, 0, 0, 0, 1, m_pTitleFont);

        if (font.HasToUnicodeSection()) {
            addLine(3, Message(19) + FormatSizeNote(font.GetToUnicodeLenght()), 0, 0, 0, 1,
                    m_pTitleFont);
        } else if (font.HasErrorState(errToUnicodeCorrupt)) {
            addLine(3, FontError.GetErrorDescription(errToUnicodeCorrupt), fixedOne, 0, 0, 1,
                    m_pTitleFont);
        } else if (font.HasErrorState(errToUnicodeRemoved)) {
            addLine(3, FontError.GetErrorDescription(errToUnicodeRemoved), fixedOne, 0, 0, 1,
                    m_pTitleFont);
        }

        if (font.HasCIDSet()) addLine(4, Message(20), 0, 0, 0, 1, m_pTitleFont);
        if (font.HasCharSet()) addLine(4, Message(14), 0, 0, 0, 1, m_pTitleFont);

        if (font.HasErrorState(errGlyphTable)) {
            addLine(7, FontError.GetErrorDescription(errGlyphTable), fixedOne, 0, 0, 1,
                    m_pTitleFont);
        }

        InsertTitleText();
        return 0;
    } catch (...) {
        title.SetTitleFont(m_pTitleFont);
        Service.ExceptionAlert("CCurrentFontPage::DrawFontTitle");
        return -1;
    }
}

// ---------------------------------------------------------------------------------------
// Extracts-as.

namespace {

// Fallback labels: a blue-green of their own, set oblique.
constexpr ASFixed kFallbackRGB[3] = {0, 0x7333, 0x8CCD};  // 0, 0.45, 0.55
// Codes in use: a yellow highlighter over the box, and the count in dark orange.
constexpr ASFixed kUsedRGB[3] = {fixedOne, 0xEE14, 0x7333};  // 1, 0.93, 0.45
constexpr ASFixed kUseCountRGB[3] = {0x8CCD, 0x4CCD, 0};     // 0.55, 0.3, 0
constexpr float kUseCountSize = 5.0f;
constexpr float kMarkSide = 3.5f;
constexpr ASFixed kProblemRGB[3] = {fixedOne, 0, 0};
constexpr float kLegendSize = 6.0f;
constexpr float kLegendFirstBaseline = 11.0f;
constexpr float kLegendLineDistance = 8.0f;
// Title line of the embedded program's problems.
constexpr int kFontProgramLine = 6;
constexpr ASFixed kWarningRGB[3] = {0xC000, 0x5999, 0};  // 0.75, 0.35, 0

ASFixed Fx(float v) { return FloatToFixed(v); }

// "12", "3400", "12k", "3M": at most four characters for any count.
std::string UseCount(int uses) {
    char buf[16];
    if (uses < 10000)
        std::snprintf(buf, sizeof buf, "%d", uses);
    else if (uses < 1000000)
        std::snprintf(buf, sizeof buf, "%dk", uses / 1000);
    else
        std::snprintf(buf, sizeof buf, "%dM", uses / 1000000);
    return buf;
}

}  // namespace

bool CCurrentFontPage::ShowsExtractsAs() { return gExtractsAsHFT != nullptr; }

float CCurrentFontPage::FallbackLabelBelow(const CIndexToUnicodeMap* map, int code) {
    if (map == nullptr) return 15;
    int length = 0;
    const char* value = map->GetUnicodeValue(code, length);
    return value == nullptr || std::strcmp(value, "(null)") == 0 ? 20 : 15;
}

int CCurrentFontPage::UsesOf(int code) const {
    return m_pPresentGlyphs != nullptr ? m_pPresentGlyphs->GetIndexCount(code) : 0;
}

CCurrentFontPage::ExtractsAsCell CCurrentFontPage::ExtractsAsCellFor(int code, int codeLength,
                                                                     bool labelled, float below,
                                                                     int uses) {
    ExtractsAsCell cell;
    cell.code = code;
    cell.uses = uses;
    const CodeExtraction extraction = ExtractCode(*m_pFontInfo, code, codeLength);
    if (labelled && extraction.IsFallback()) {
        cell.label = UnicodeLabel(extraction.text) + SourceMark(extraction.source);
        cell.labelBelow = below;
    }
    // A subset program lacks the glyphs of the codes nobody uses: only a used code's missing
    // glyph is a fault.
    cell.problem = extraction.IsTextProblem() || (uses > 0 && extraction.glyphPresent == 0);
    return cell;
}

PDEFont CCurrentFontPage::FallbackLabelFont() {
    if (!m_pFallbackFont) {
        PDSysFontAttrs attrs;
        attrs.name = Atom("Helvetica-Oblique");
        PDSysFont sysFont = gPDSysFontHFT->PDFindSysFont(&attrs, sizeof(attrs), 1);
        if (sysFont != nullptr)
            m_pFallbackFont.Reset(gPDFEditWriteHFT->PDEFontCreateFromSysFont(sysFont, 3));
    }
    return m_pFallbackFont ? m_pFallbackFont.Get() : m_pTitleFont;
}

void CCurrentFontPage::DrawBoxes(const std::vector<Box>& boxes, const ASFixed* rgb,
                                 const char* blendMode) {
    if (boxes.empty()) return;
    PDEGraphicState gstate;
    gPDFEditWriteHFT->PDEDefaultGState(&gstate);
    gstate.fillColorSpec.space = m_pdeRGBSpace.Get();
    gstate.fillColorSpec.value = PDEColorValue{{rgb[0], rgb[1], rgb[2], 0}};
    PDEExtGState blend = nullptr;
    if (blendMode != nullptr) {
        CosObj state = pageutil::BlendState(m_pdDoc, blendMode);
        blend = gPDFEditWriteHFT->PDEExtGStateCreateFromCosObj(&state);
    }
    PDEHolder blendHolder(blend);
    gstate.extGState = blend;
    PDEHolder path(gPDFEditWriteHFT->PDEPathCreate());
    gPDFEditWriteHFT->PDEElementSetGState(path.Get(), &gstate);
    gPDFEditWriteHFT->PDEPathSetPaintOp(path.Get(), kPDEFill);
    for (const Box& box : boxes) {
        gPDFEditWriteHFT->PDEPathAddSegment(path.Get(), kPDERect, Fx(box.x), Fx(box.y), Fx(box.w),
                                            Fx(box.h), 0, 0);
    }
    AddElement(path.Take());
}

int CCurrentFontPage::DrawExtractsAsCells(const std::vector<ExtractsAsCell>& cells, bool showUses,
                                          bool showFallbacks) {
    try {
        std::vector<Box> highlights, marks;
        for (const ExtractsAsCell& cell : cells) {
            const float x = pageutil::CellX(cell.code), y = pageutil::CellY(cell.code);
            // The highlight covers the box from its fallback label below to the count above,
            // leaving a point free towards each neighbour.
            if (showUses && cell.uses > 0) highlights.push_back({x - 1, y - 22, 33, 39});
            // Just left of the glyph, like a bullet: the neighbour's glyph is far off.
            if (cell.problem) marks.push_back({x - 4.5f, y + 4.5f, kMarkSide, kMarkSide});
        }
        // Multiply keeps what lies beneath readable: black stays black, white turns yellow.
        DrawBoxes(highlights, kUsedRGB, "Multiply");
        DrawBoxes(marks, kProblemRGB, nullptr);

        PDEGraphicState fallbackState = pageutil::BlackRGBState(m_pdeRGBSpace.Get());
        fallbackState.fillColorSpec.value =
            PDEColorValue{{kFallbackRGB[0], kFallbackRGB[1], kFallbackRGB[2], 0}};
        PDEGraphicState countState = pageutil::BlackRGBState(m_pdeRGBSpace.Get());
        countState.fillColorSpec.value =
            PDEColorValue{{kUseCountRGB[0], kUseCountRGB[1], kUseCountRGB[2], 0}};
        PDEHolder labelText(gPDFEditWriteHFT->PDETextCreate());
        pageutil::LabelWriter labels(labelText.Get(), FallbackLabelFont());
        PDEHolder countText(gPDFEditWriteHFT->PDETextCreate());
        pageutil::LabelWriter counts(countText.Get(), m_pTitleFont);
        ASFixedMatrix matrix;
        for (const ExtractsAsCell& cell : cells) {
            const float x = pageutil::CellX(cell.code), y = pageutil::CellY(cell.code);
            if (!cell.label.empty()) {
                const float size = labels.Fit(
                    cell.label, FindFontSizeForGlyphName(static_cast<int>(cell.label.size())));
                InitiateTextPlacement(x, y - cell.labelBelow, size, &matrix, TextOrientation0);
                labels.Add(cell.label, fallbackState, matrix);
            }
            if (showUses && cell.uses > 0) {
                // Right-aligned in the box's upper right corner, where glyphs seldom reach.
                const std::string count = UseCount(cell.uses);
                const float width = counts.Width(count) * kUseCountSize;
                InitiateTextPlacement(x + 31.5f - width, y + 12, kUseCountSize, &matrix,
                                      TextOrientation0);
                counts.Add(count, countState, matrix);
            }
        }
        if (labels.Count() > 0) AddElement(labelText.Take());
        if (counts.Count() > 0) AddElement(countText.Take());
        DrawExtractsAsLegend(showUses, showFallbacks);
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CCurrentFontPage::DrawExtractsAsCells");
        return -1;
    }
}

void CCurrentFontPage::DrawExtractsAsLegend(bool showUses, bool showFallbacks) {
    static constexpr ASFixed kBlack[3] = {0, 0, 0};
    PDEFont fallbackFont = FallbackLabelFont();
    PDEHolder text(gPDFEditWriteHFT->PDETextCreate());
    int runs = 0;
    auto add = [&](CPageTitleLine& line, PDEFont font, const std::string& piece,
                   const ASFixed* rgb) {
        line.AddText(font, text.Get(), runs++, piece.c_str(), static_cast<int>(piece.size()),
                     rgb[0], rgb[1], rgb[2], 0);
    };
    // Line 1: the fallback label and the sources its mark names.
    if (showFallbacks) {
        CPageTitleLine sources(kLegendSize, kGridLeft, kLegendFirstBaseline, m_pTitleFont);
        add(sources, fallbackFont, "U+XXXX", kFallbackRGB);
        add(sources, m_pTitleFont, "  " + Message(81), kBlack);
        // Each fallback source with the message that names it.
        const std::pair<host::ExtractSource, int> kinds[] = {{host::kExtractGlyphName, 82},
                                                             {host::kExtractBuiltIn, 83},
                                                             {host::kExtractCollection, 84},
                                                             {host::kExtractFontCmap, 85},
                                                             {host::kExtractIdentity, 88}};
        for (size_t i = 0; i < std::size(kinds); ++i) {
            add(sources, fallbackFont, std::string(1, SourceMark(kinds[i].first)), kFallbackRGB);
            const std::string name = " " + Message(kinds[i].second);
            add(sources, m_pTitleFont, i + 1 < std::size(kinds) ? name + ", " : name, kBlack);
        }
    }

    // Line 2: the red mark and, on pages that show them, the codes in use.
    const float baseline = kLegendFirstBaseline - kLegendLineDistance;
    const std::vector<Box> marks{{kGridLeft, baseline, kMarkSide, kMarkSide}};
    CPageTitleLine problems(kLegendSize, kGridLeft + kMarkSide + 2, baseline, m_pTitleFont);
    add(problems, m_pTitleFont, Message(86), kBlack);
    std::vector<Box> highlights;
    if (showUses) {
        const float left = FixedToFloat(problems.CurrentPoint()->h) + 12;
        highlights.push_back({left, baseline - 1.5f, 10, kLegendSize + 1.5f});
        problems.CurrentPoint()->h = Fx(left + 2);
        add(problems, m_pTitleFont, "12", kUseCountRGB);
        problems.CurrentPoint()->h = Fx(left + 12);
        add(problems, m_pTitleFont, Message(87), kBlack);
    }
    AddElement(text.Take());
    DrawBoxes(marks, kProblemRGB, nullptr);
    DrawBoxes(highlights, kUsedRGB, "Multiply");
}

bool CCurrentFontPage::DrawFontProgramLine() {
    if (m_pFontInfo == nullptr || m_pPageTitle == nullptr) return false;
    CFontInfo& font = *m_pFontInfo;
    if (pageutil::FontFileCorrupt(font)) {
        pageutil::AddFontFileErrorLine(*m_pPageTitle);
        InsertTitleText();
        return true;
    }
    const host::FontProgramInfo* program = font.GetFontProgramInfo();
    if (!font.HasErrorState(errFontProgramKind) || program == nullptr) return false;
    const CFontInfo* descendant = font.GetNthDescendantFonts(0);
    const std::string type = descendant != nullptr ? descendant->GetFontType() : font.GetFontType();
    const std::string format(program->format, strnlen(program->format, sizeof program->format));
    const std::string text =
        FontError.GetErrorDescription(errFontProgramKind) + " (" + format + " in " + type + ")";
    m_pPageTitle->AddTextToLine(kFontProgramLine, text.c_str(), static_cast<int>(text.size()),
                                kWarningRGB[0], kWarningRGB[1], kWarningRGB[2], 1);
    if (pGeneralInfo != nullptr) {
        pGeneralInfo->DrawLine(kFontProgramLine, text.c_str(), static_cast<int>(text.size()),
                               kWarningRGB[0], kWarningRGB[1], kWarningRGB[2]);
    }
    InsertTitleText();
    return true;
}

bool CCurrentFontPage::HasGlypsWidth(int code) {
    return m_pFontInfo != nullptr && m_pFontInfo->HasGlyphWidth(code);
}

int CCurrentFontPage::GetDrawnGlyphsAmmount() { return m_nDrawnGlyphs; }

CosObj CCurrentFontPage::GetFontCosObj() { return m_cosFont; }

bool CCurrentFontPage::IsMultiByte() {
    return m_pFontInfo != nullptr && m_pFontInfo->IsMultiByte();
}

std::string CCurrentFontPage::GetFontName() {
    return m_pFontInfo != nullptr ? m_pFontInfo->GetFontName() : std::string();
}

std::string CCurrentFontPage::GetFontType() {
    return m_pFontInfo != nullptr ? m_pFontInfo->GetFontType() : std::string();
}

std::string CCurrentFontPage::GetEncoding() {
    return m_pFontInfo != nullptr ? m_pFontInfo->GetEncoding() : std::string();
}

bool CCurrentFontPage::IsEmbedded() { return m_pFontInfo != nullptr && m_pFontInfo->IsEmbedded(); }

bool CCurrentFontPage::IsSubset() { return m_pFontInfo != nullptr && m_pFontInfo->IsSubset(); }

bool CCurrentFontPage::IsSymbolBit() {
    return m_pFontInfo != nullptr && m_pFontInfo->IsSymbolicGlyphs();
}

bool CCurrentFontPage::IsCompact() { return m_pFontInfo != nullptr && m_pFontInfo->IsCompact(); }

bool CCurrentFontPage::IsOpenType() { return m_pFontInfo != nullptr && m_pFontInfo->IsOpenType(); }

bool CCurrentFontPage::HasToUnicodeSection() {
    return m_pFontInfo != nullptr && m_pFontInfo->HasToUnicodeSection();
}
