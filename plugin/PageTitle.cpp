// Title lines of report pages.
#include "PageTitle.h"

#include <cstring>

namespace {

constexpr float kLineFontSize = 12.0f;
constexpr float kLineLeft = 50.0f;
constexpr float kFirstBaseline = 776.0f;
// Lines stand 16 points apart whatever pitch the title was made with.
constexpr float kLineDistance = 16.0f;

PDEColorSpace NewRGBSpace() {
    return gPDFEditWriteHFT->PDEColorSpaceCreateFromName(gCoreHFT->AtomFromString("DeviceRGB"));
}

// Bytes of the piece up to `length`, but never past its terminating zero.
int PieceLength(const char* piece, int length) {
    if (piece == nullptr || length <= 0) return 0;
    return static_cast<int>(strnlen(piece, static_cast<size_t>(length)));
}

}  // namespace

CPageTitleLine::CPageTitleLine(float size, float x, float y, PDEFont font)
    : m_fBaseline(y),
      m_fLeft(x),
      m_fFontSize(size),
      m_nBufferLength(0),
      m_bookmarkBuffer{},
      m_pFont(font),
      m_pdeRGBSpace(nullptr) {
    TextPlacement(x, y);
    m_initialPoint.h = m_textMatrix.h;
    m_initialPoint.v = m_textMatrix.v;
    m_currentPoint = m_initialPoint;
    m_pdeRGBSpace = NewRGBSpace();
}

CPageTitleLine::~CPageTitleLine() {
    if (m_pdeRGBSpace == nullptr) return;
    try {
        gPDFEditWriteHFT->PDERelease(m_pdeRGBSpace);
    } catch (...) {
    }
}

void CPageTitleLine::TextPlacement(float x, float y) {
    const ASFixed size = FloatToFixed(m_fFontSize);
    m_textMatrix = ASFixedMatrix{size, 0, 0, size, FloatToFixed(x), FloatToFixed(y)};
}

void CPageTitleLine::TextPlacement() {
    const ASFixed size = FloatToFixed(m_fFontSize);
    m_textMatrix = ASFixedMatrix{size, 0, 0, size, m_currentPoint.h, m_currentPoint.v};
}

int CPageTitleLine::AddText(PDEFont font, PDEText text, int runIndex, const char* piece, int length,
                            int r, int g, int b, unsigned short keep) {
    PDEGraphicState gstate;
    gPDFEditWriteHFT->PDEDefaultGState(&gstate);
    gstate.fillColorSpec.space = m_pdeRGBSpace;
    gstate.fillColorSpec.value = PDEColorValue{{r, g, b, 0}};

    m_pFont = font;
    TextPlacement();

    const int pieceLength = PieceLength(piece, length);
    if (pieceLength > 0) {
        // The title font sets host-encoded bytes: Windows-1252 for the Latin font, UTF-16 for
        // a CJK one; the host picks the encoding that holds the text, preferring the
        // application's own.
        ASText hostText = gAcroSupportHFT->ASTextFromSizedUnicode(piece, kUTF8, pieceLength);
        try {
            const ASHostEncoding encoding = gAcroSupportHFT->ASTextGetBestEncoding(
                hostText, gAcroViewHFT->AVAppGetLanguageEncoding());
            ASInt32 byteCount = 0;
            const char* bytes = gAcroSupportHFT->ASTextGetEncoded(hostText, encoding, &byteCount);
            gPDFEditWriteHFT->PDETextAdd(text, kPDETextRun, runIndex,
                                         reinterpret_cast<const unsigned char*>(bytes), byteCount,
                                         m_pFont, &gstate, &m_textMatrix);
        } catch (...) {
            gAcroSupportHFT->ASTextDestroy(hostText);
            throw;
        }
        gAcroSupportHFT->ASTextDestroy(hostText);
    }

    if (keep != 0 && pieceLength > 0) {
        // Kept text that does not fit is cut (at a character boundary), so that the buffer
        // always ends in its zero.
        int count = pieceLength;
        const int room = kBookmarkBufferSize - 1 - m_nBufferLength;
        if (count > room) {
            count = room > 0 ? room : 0;
            while (count > 0 && (static_cast<unsigned char>(piece[count]) & 0xC0) == 0x80) {
                --count;
            }
        }
        if (count > 0) {
            memcpy(m_bookmarkBuffer + m_nBufferLength, piece, static_cast<size_t>(count));
            m_nBufferLength += count;
            m_bookmarkBuffer[m_nBufferLength] = '\0';
        }
    }

    if (pieceLength > 0) {
        ASFixedRect bbox;
        gPDFEditReadHFT->PDETextGetBBox(text, kPDETextRun, runIndex, &bbox);
        m_currentPoint.h = bbox.right;
    }
    return 0;
}

char* CPageTitleLine::GetBuffer(int& length) {
    length = m_nBufferLength;
    return m_bookmarkBuffer;
}

ASFixedPoint* CPageTitleLine::InitialPoint() { return &m_initialPoint; }

ASFixedPoint* CPageTitleLine::CurrentPoint() { return &m_currentPoint; }

CPageTitle::CPageTitle(PDEFont font, float pitch, int lineCount)
    : m_fLinePitch(pitch), m_nRunCount(0), m_nMaxLine(0), m_pTitleFont(font), m_pdeText(nullptr) {
    m_pdeText = gPDFEditWriteHFT->PDETextCreate();
    if (lineCount >= 1) ReserveLines(lineCount);
}

CPageTitle::~CPageTitle() {
    m_lines.clear();
    try {
        ReleasePDEText();
    } catch (...) {
    }
}

void CPageTitle::ReserveLines(int count) {
    for (int i = GetLineCount(); i < count; ++i) {
        m_lines.push_back(std::make_unique<CPageTitleLine>(
            kLineFontSize, kLineLeft, kFirstBaseline - kLineDistance * static_cast<float>(i),
            m_pTitleFont));
    }
}

CPageTitleLine* CPageTitle::GetNthLine(int n) {
    if (n < 1 || n > GetLineCount()) return nullptr;
    return m_lines[static_cast<size_t>(n - 1)].get();
}

int CPageTitle::AddTextToLine(int n, const char* piece, int length, int r, int g, int b,
                              unsigned short keep) {
    if (piece == nullptr) piece = "";
    if (length < 0) length = static_cast<int>(strlen(piece));
    CPageTitleLine* line = GetNthLine(n);
    if (line == nullptr) return -1;
    if (n > m_nMaxLine) m_nMaxLine = n;
    // An empty piece draws nothing; it must not take a run index that no run fills.
    if (PieceLength(piece, length) == 0) return 0;
    if (m_pdeText == nullptr) m_pdeText = gPDFEditWriteHFT->PDETextCreate();
    const int runIndex = m_nRunCount++;
    return line->AddText(m_pTitleFont, m_pdeText, runIndex, piece, length, r, g, b, keep);
}

PDEText CPageTitle::GetPDEText() { return m_pdeText; }

void CPageTitle::ReleasePDEText() {
    if (m_pdeText != nullptr) {
        PDEText text = m_pdeText;
        m_pdeText = nullptr;
        m_nRunCount = 0;
        gPDFEditWriteHFT->PDERelease(text);
    }
    m_nRunCount = 0;
}

void CPageTitle::SetTitleFont(PDEFont font) { m_pTitleFont = font; }

int CPageTitle::GetMaxLine() { return m_nMaxLine; }
