// Title lines of report pages.
#include "PageTitle.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr float kLineFontSize = 12.0f;
constexpr float kLineLeft = 50.0f;
constexpr float kFirstBaseline = 776.0f;
// Lines stand 16 points apart whatever pitch the title was made with.
constexpr float kLineDistance = 16.0f;
// How far the text of a line reaches below its baseline and above it, in parts of its size
// (the Latin title font's descenders and accented capitals, rounded up): enough to tell
// whether a line passes beside a graphic.
constexpr float kTextDescent = 0.25f;
constexpr float kTextAscent = 1.0f;
// Room left between text and a graphic it must not run into.
constexpr float kAvoidGap = 6.0f;
// U+2026, where a shortened piece was cut.
constexpr char kEllipsis[] = "\xE2\x80\xA6";
// Width (in thousandths of the size) of a code the font gives none for, and of a two-byte
// code of a multi-byte font: wide enough that text never runs further than measured.
constexpr float kUnknownWidth = 1000.0f;

PDEColorSpace NewRGBSpace() {
    return gPDFEditWriteHFT->PDEColorSpaceCreateFromName(gCoreHFT->AtomFromString("DeviceRGB"));
}

// Bytes of the piece up to `length`, but never past its terminating zero.
int PieceLength(const char* piece, int length) {
    if (piece == nullptr || length <= 0) return 0;
    return static_cast<int>(strnlen(piece, static_cast<size_t>(length)));
}

// The bytes a title line sets UTF-8 text in: Windows-1252 for the Latin title font, UTF-16
// for a CJK one; the host picks the encoding that holds the text, preferring the
// application's own.
std::string HostBytes(const char* text, int length) {
    holders::TextHolder hostText(gAcroSupportHFT->ASTextFromSizedUnicode(text, kUTF8, length));
    std::string bytes;
    const ASHostEncoding encoding = gAcroSupportHFT->ASTextGetBestEncoding(
        hostText.Get(), gAcroViewHFT->AVAppGetLanguageEncoding());
    ASInt32 byteCount = 0;
    const char* encoded = gAcroSupportHFT->ASTextGetEncoded(hostText.Get(), encoding, &byteCount);
    if (encoded != nullptr && byteCount > 0) bytes.assign(encoded, static_cast<size_t>(byteCount));
    return bytes;
}

// Widths of text set in one font at one size, as the host gives them for the font's codes.
class TextMeasure {
public:
    TextMeasure(PDEFont font, float size)
        : m_bMultiByte(gPDFEditReadHFT->PDEFontIsMultiByte(font)), m_fSize(size) {
        if (!m_bMultiByte) gPDFEditReadHFT->PDEFontGetWidths(font, m_widths);
    }
    float Width(const std::string& utf8) const {
        const std::string bytes = HostBytes(utf8.data(), static_cast<int>(utf8.size()));
        float units = 0;
        if (m_bMultiByte) {
            units = static_cast<float>((bytes.size() + 1) / 2) * kUnknownWidth;
        } else {
            for (unsigned char byte : bytes)
                units += m_widths[byte] >= 0 ? m_widths[byte] : kUnknownWidth;
        }
        return units * m_fSize / 1000.0f;
    }

private:
    bool m_bMultiByte;
    float m_fSize;
    ASInt16 m_widths[256] = {};
};

}  // namespace

CPageTitleLine::CPageTitleLine(float size, float x, float y, PDEFont font)
    : m_fBaseline(y),
      m_fLeft(x),
      m_fFontSize(size),
      m_nBufferLength(0),
      m_bookmarkBuffer{},
      m_pFont(font) {
    TextPlacement(x, y);
    m_initialPoint.h = m_textMatrix.h;
    m_initialPoint.v = m_textMatrix.v;
    m_currentPoint = m_initialPoint;
    m_pdeRGBSpace.Reset(NewRGBSpace());
}

CPageTitleLine::~CPageTitleLine() = default;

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
    gstate.fillColorSpec.space = m_pdeRGBSpace.Get();
    gstate.fillColorSpec.value = PDEColorValue{{r, g, b, 0}};

    m_pFont = font;
    TextPlacement();

    const int pieceLength = PieceLength(piece, length);
    if (pieceLength > 0) {
        const std::string bytes = HostBytes(piece, pieceLength);
        gPDFEditWriteHFT->PDETextAdd(
            text, kPDETextRun, runIndex, reinterpret_cast<const unsigned char*>(bytes.data()),
            static_cast<ASInt32>(bytes.size()), m_pFont, &gstate, &m_textMatrix);
    }
    if (keep != 0) KeepText(piece, pieceLength);

    if (pieceLength > 0) {
        ASFixedRect bbox;
        gPDFEditReadHFT->PDETextGetBBox(text, kPDETextRun, runIndex, &bbox);
        m_currentPoint.h = bbox.right;
    }
    return 0;
}

void CPageTitleLine::KeepText(const char* piece, int length) {
    // Kept text that does not fit is cut (at a character boundary), so that the buffer always
    // ends in its zero.
    int count = PieceLength(piece, length);
    const int room = kBookmarkBufferSize - 1 - m_nBufferLength;
    if (count > room) {
        count = room > 0 ? room : 0;
        while (count > 0 && (static_cast<unsigned char>(piece[count]) & 0xC0) == 0x80) --count;
    }
    if (count > 0) {
        memcpy(m_bookmarkBuffer + m_nBufferLength, piece, static_cast<size_t>(count));
        m_nBufferLength += count;
        m_bookmarkBuffer[m_nBufferLength] = '\0';
    }
}

float CPageTitleLine::TextBottom() const { return m_fBaseline - kTextDescent * m_fFontSize; }

float CPageTitleLine::TextTop() const { return m_fBaseline + kTextAscent * m_fFontSize; }

std::string CPageTitleLine::FitToLine(PDEFont font, const char* piece, int length) const {
    std::string text(piece != nullptr ? piece : "",
                     static_cast<size_t>(PieceLength(piece, length)));
    if (m_fRightLimit <= 0 || text.empty() || font == nullptr) return text;
    const float room = m_fRightLimit - FixedToFloat(m_currentPoint.h);
    const TextMeasure measure(font, m_fFontSize);
    if (measure.Width(text) <= room) return text;

    // The start of the piece up to a cut, without the spaces before it, and the ellipsis.
    auto shortened = [&](size_t cut) {
        std::string start = text.substr(0, cut);
        while (!start.empty() && start.back() == ' ') start.pop_back();
        return start + kEllipsis;
    };
    // Cuts go before a character. A longer start is never narrower, so the longest one that
    // fits is found by halving.
    std::vector<size_t> cuts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
    std::string fitted;
    size_t low = 0, high = cuts.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        std::string candidate = shortened(cuts[middle]);
        if (measure.Width(candidate) <= room) {
            fitted = std::move(candidate);
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return fitted;
}

char* CPageTitleLine::GetBuffer(int& length) {
    length = m_nBufferLength;
    return m_bookmarkBuffer;
}

ASFixedPoint* CPageTitleLine::InitialPoint() { return &m_initialPoint; }

ASFixedPoint* CPageTitleLine::CurrentPoint() { return &m_currentPoint; }

CPageTitle::CPageTitle(PDEFont font, float pitch, int lineCount)
    : m_fLinePitch(pitch),
      m_nRunCount(0),
      m_nMaxLine(0),
      m_pTitleFont(font),
      m_pdeText(gPDFEditWriteHFT->PDETextCreate()) {
    if (lineCount >= 1) ReserveLines(lineCount);
}

// The lines go first, then the text object (the members' order).
CPageTitle::~CPageTitle() = default;

void CPageTitle::ReserveLines(int count) {
    for (int i = GetLineCount(); i < count; ++i) {
        m_lines.push_back(std::make_unique<CPageTitleLine>(
            kLineFontSize, kLineLeft, kFirstBaseline - kLineDistance * static_cast<float>(i),
            m_pTitleFont));
        if (m_fTextRight > 0) ApplyTextArea(*m_lines.back());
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
    // A piece that would run past the line's end is shortened on the page; the bookmark buffer
    // keeps it whole.
    const std::string shown = line->FitToLine(m_pTitleFont, piece, length);
    if (shown != std::string(piece, static_cast<size_t>(PieceLength(piece, length)))) {
        if (keep != 0) line->KeepText(piece, length);
        keep = 0;
        if (shown.empty()) return 0;
        piece = shown.c_str();
        length = static_cast<int>(shown.size());
    }
    if (!m_pdeText) m_pdeText.Reset(gPDFEditWriteHFT->PDETextCreate());
    const int runIndex = m_nRunCount++;
    return line->AddText(m_pTitleFont, m_pdeText.Get(), runIndex, piece, length, r, g, b, keep);
}

PDEText CPageTitle::GetPDEText() { return m_pdeText.Get(); }

void CPageTitle::ReleasePDEText() {
    m_pdeText.Reset();
    m_nRunCount = 0;
}

void CPageTitle::SetTitleFont(PDEFont font) { m_pTitleFont = font; }

int CPageTitle::GetMaxLine() { return m_nMaxLine; }

void CPageTitle::SetTextArea(float right, const ASFixedRect* avoid) {
    m_fTextRight = right;
    m_bAvoid = avoid != nullptr;
    if (avoid != nullptr) m_avoid = *avoid;
    for (auto& line : m_lines) ApplyTextArea(*line);
}

void CPageTitle::ApplyTextArea(CPageTitleLine& line) const {
    float right = m_fTextRight;
    if (m_bAvoid) {
        const float left = FixedToFloat(m_avoid.left);
        const float top = std::max(FixedToFloat(m_avoid.top), FixedToFloat(m_avoid.bottom));
        const float bottom = std::min(FixedToFloat(m_avoid.top), FixedToFloat(m_avoid.bottom));
        const bool beside = line.TextBottom() < top && line.TextTop() > bottom &&
                            left > FixedToFloat(line.InitialPoint()->h);
        if (beside) right = std::min(right, left - kAvoidGap);
    }
    line.SetRightLimit(right);
}
