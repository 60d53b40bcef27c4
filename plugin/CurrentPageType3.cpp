// The glyph table of a Type3 font: the simple-font grid, with the glyph size chosen from the
// font matrix, the font box and the sizes the document uses, and each glyph turned the way the
// document shows it.
#include <cmath>

#include "CurrentPage.h"
#include "FontInfo.h"
#include "PageUtil.h"
#include "Service.h"

using namespace pageutil;

namespace {

// Boxes over drawn glyphs never grow wider than this (points), whatever the width says.
constexpr float kWidestGlyphBox = 19.2f;

// Sizes and scales come from logarithms of values the document chooses; a zero, negative or
// otherwise meaningless input must still give a finite, positive result.
float FiniteOr(double value, float fallback) {
    return std::isfinite(value) && value > 0 ? static_cast<float>(value) : fallback;
}

}  // namespace

CCurrentType3FontPage::CCurrentType3FontPage(PDDoc report, PDPage page, PDEFont titleFont)
    : CCurrentRegularFontPage(report, page, titleFont),
      m_fontMatrix{FloatToFixed(0.001), 0, 0, FloatToFixed(0.001), 0, 0},
      m_nFontMatrixOrientation(TextOrientation0) {}

int CCurrentType3FontPage::ActivateFont(CosObj font, PDBookmark parent, CPresentGlyphs* usage) {
    const int result = CCurrentFontPage::ActivateFont(font, parent, usage);
    if (result == 0) AcquireFontMatrix();
    return result;
}

void CCurrentType3FontPage::AcquireFontMatrix() {
    try {
        if (!gCosHFT->CosDictKnown(m_cosFont, "FontMatrix")) return;
        gPDModelHFT->PDFontGetFontMatrix(m_pFontInfo->GetPDFont(), &m_fontMatrix);
        const ASFixedMatrix& m = m_fontMatrix;
        if (m.a > 0 && m.d > 0) {
            m_nFontMatrixOrientation = TextOrientation0;
        } else if (m.a > 0 && m.d < 0) {
            m_nFontMatrixOrientation = TextOrientation180;
        } else if (m.b > 0 && m.c > 0) {
            m_nFontMatrixOrientation = TextOrientation90;
        } else if (m.b > 0 && m.c < 0) {
            m_nFontMatrixOrientation = TextOrientation270;
        }
    } catch (...) {
        Service.ExceptionAlert("CCurrentType3FontPage::AcquireFontMatrix");
    }
}

void CCurrentType3FontPage::InitiateTextPlacement(float x, float y, float size, ASFixedMatrix* out,
                                                  TextOrientation orientation) {
    const ASFixed s = FloatToFixed(size);
    int used = TextOrientation0;
    if (orientation == TextOrientationUndefined && m_pPresentGlyphs != nullptr) {
        used = m_pPresentGlyphs->GetTextOrientation();
    }
    *out = ASFixedMatrix{s, 0, 0, s, FloatToFixed(x), FloatToFixed(y)};
    switch (used) {
        case TextOrientation90:
            *out = ASFixedMatrix{0, s, s, 0, out->h, out->v};
            break;
        case TextOrientation180:
            *out = ASFixedMatrix{s, 0, 0, -s, out->h, out->v};
            // A glyph flipped by the page hangs below its baseline: lift it into its box,
            // unless the font matrix flips it back already.
            if (m_nFontMatrixOrientation != TextOrientation180) out->v = FloatToFixed(y + 16);
            break;
        case TextOrientation270:
            *out = ASFixedMatrix{0, s, -s, 0, out->h, out->v};
            break;
        default:
            break;
    }
}

int CCurrentType3FontPage::DrawFont() { return CCurrentRegularFontPage::DrawFont(); }

int CCurrentType3FontPage::DrawFontTitle() { return CCurrentRegularFontPage::DrawFontTitle(); }

int CCurrentType3FontPage::DrawFontGlyphs(float size) {
    try {
        float S = size;
        const TextOrientation used =
            m_pPresentGlyphs != nullptr ? m_pPresentGlyphs->GetTextOrientation() : TextOrientation0;
        const auto fontOrientation = static_cast<TextOrientation>(m_nFontMatrixOrientation);
        const float* box = m_pFontInfo->OrientateFontBox(fontOrientation, fontOrientation ^ used);
        if (m_pPresentGlyphs != nullptr) {
            const float fa = FixedToFloat(m_fontMatrix.a);
            const float maxS = m_pPresentGlyphs->GetMaxFontSize();
            const float minS = m_pPresentGlyphs->GetMinFontSize();
            float ref = std::fabs(S - maxS) > std::fabs(S - minS) ? minS : maxS;
            // A size the document never gave (no size recorded, or size 0) says nothing.
            if (!(ref > 0)) ref = size;
            const float M = std::max(std::fabs(box[3] - box[1]), std::fabs(box[2] - box[0]));
            if (M == 0) {
                S = FiniteOr(16.0 / (static_cast<double>(fa) * m_pFontInfo->GetMaxWidth()), S);
            } else {
                const float Lref = std::log10(ref);
                const float g = std::log10(M * fa);
                if (g > 0) {
                    const float t = static_cast<float>(S * std::pow(10.0, -g));
                    const float L = std::log10(t);
                    if (std::fabs(L) > std::fabs(Lref)) {
                        float diff = L - Lref;
                        if (L * diff < 0) diff = -diff;
                        S = FiniteOr((t * std::pow(10.0, diff) + t) / 2, S);
                    } else {
                        S = ref;
                    }
                } else if (std::isfinite(g)) {
                    S = FiniteOr(S * std::pow(10.0, std::trunc(g)), S);
                }
            }
        }
        m_fGlyphOffsetX = 0;
        m_fGlyphOffsetY = m_pFontInfo->GetFontBoxOffset(kGlyphSize);
        if (!std::isfinite(m_fGlyphOffsetY)) m_fGlyphOffsetY = 0;
        return CCurrentRegularFontPage::DrawFontGlyphs(S);
    } catch (...) {
        Service.ExceptionAlert("CCurrentType3FontPage::DrawFontGlyphs");
        return -1;
    }
}

int CCurrentType3FontPage::DrawBoxForDrawnGlyphs() {
    try {
        const float fa = FixedToFloat(m_fontMatrix.a);
        double k = 1;
        if (m_pPresentGlyphs != nullptr && m_pPresentGlyphs->GetMaxFontSize() > 0) {
            const float la = std::log10(fa);
            const float lm = std::log10(m_pPresentGlyphs->GetMaxFontSize());
            const float l16 = std::log10(16.0f);
            const double exponent = lm < 0 ? std::trunc(lm - l16) : std::trunc(l16 / (lm * la));
            k = std::isfinite(exponent) ? std::pow(10.0, exponent) : 1;
            if (!std::isfinite(k) || k <= 0) k = 1;
        }
        ASFixedMatrix matrix;
        for (int code = 0; code < 256; ++code) {
            if (!IsGlyphPresent(code)) continue;
            InitiateTextPlacement(CellX(code), CellY(code), kGlyphSize, &matrix, TextOrientation0);
            // A code the document uses outside FirstChar..LastChar has no width, but its cell
            // must still stand out from the unused ones: it gets a square box.
            float g = kGlyphSize;
            if (HasGlypsWidth(code)) {
                const int width = m_pFontInfo->GetGlyphWidth(code);
                g = static_cast<float>(k * width * kGlyphSize * fa);
                if (!std::isfinite(g)) continue;
                // Mirrored font matrices give negative widths; they are capped like the others.
                g = std::min(std::fabs(g), kWidestGlyphBox);
            } else if (m_pPresentGlyphs == nullptr || !m_pPresentGlyphs->HasIndex(code)) {
                continue;
            }
            ASFixedRect rect{matrix.h, matrix.v, matrix.h + FloatToFixed(g),
                             matrix.v + FloatToFixed(kGlyphSize)};
            DrawFontGlyphBox(&rect, kDrawnGlyphGrey, kDrawnGlyphGrey, kDrawnGlyphGrey);
        }
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CCurrentType3FontPage::DrawBoxForDrawnGlyphs");
        return -1;
    }
}
