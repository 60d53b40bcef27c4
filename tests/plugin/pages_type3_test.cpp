// The glyph table of a Type3 font, read back from whole report runs: the font matrix and the
// document's orientation turn the glyphs, the widths size the grey boxes, and only codes with
// a glyph procedure are drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <qpdf/QPDF.hh>

#include "fixtures/font_fixtures.h"
#include "fixtures/pdf_builder.h"
#include "pages_support.h"

namespace {

using pagestest::CellX;
using pagestest::CellY;
using pagestest::PageDrawing;

// The font's page of a report of a document that shows "AB" in the Type3 font.
PageDrawing Type3Page(QPDFObjectHandle (*makeFont)(QPDF&), const std::string& textMatrix,
                      std::shared_ptr<QPDF>* keep = nullptr) {
    pagestest::ReportRunner runner;
    auto pdf = fixtures::NewDocument();
    auto font = makeFont(*pdf);
    auto report =
        runner.Run(pagestest::WriteDocument(*pdf, font, "AB", runner.Path("in.pdf"), textMatrix));
    if (!report) return {};
    auto pages = report->getAllPages();
    EXPECT_EQ(pages.size(), 2u);
    if (keep != nullptr) *keep = report;
    return pages.size() == 2u ? pagestest::ReadPage(pages[1]) : PageDrawing{};
}

QPDFObjectHandle PlainMatrix(QPDF& pdf) {
    return fixtures::Type3Font(pdf, "[0.001 0 0 0.001 0 0]", "[500 1500]");
}
QPDFObjectHandle FlippedMatrix(QPDF& pdf) {
    return fixtures::Type3Font(pdf, "[0.001 0 0 -0.001 0 0]", "[500 1500]");
}
QPDFObjectHandle NoMatrix(QPDF& pdf) {
    auto font = fixtures::Type3Font(pdf, "[0.001 0 0 0.001 0 0]", "[500 1500]");
    font.removeKey("/FontMatrix");
    return font;
}

// The glyph drawn in the box of the code; fails the test when there is not exactly one.
pagestest::Shown GlyphIn(const PageDrawing& page, int code) {
    std::vector<pagestest::Shown> found;
    for (const auto& text : page.texts)
        if (text.font == "T3" && std::fabs(text.e - CellX(code)) < 0.1) found.push_back(text);
    EXPECT_EQ(found.size(), 1u) << "code " << code;
    return found.empty() ? pagestest::Shown{} : found[0];
}

struct OrientationCase {
    const char* what;
    QPDFObjectHandle (*font)(QPDF&);
    const char* textMatrix;
    bool flipped;  // the glyph matrix has a negative d
    double rise;   // the glyph origin's height above the box origin
};

// The font box [0 -20 80 90] of an upright glyph reaches 20/110 of its height below the
// baseline: at 16 points the glyph is raised by that much so that it sits in its box.
constexpr double kDescentRise = 16.0 * 20.0 / 110.0;

class Type3Orientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(Type3Orientation, GlyphsAreTurnedAsTheDocumentShowsThem) {
    const OrientationCase& c = GetParam();
    const PageDrawing page = Type3Page(c.font, c.textMatrix);
    const auto glyph = GlyphIn(page, 65);
    EXPECT_EQ(glyph.bytes, "A");
    EXPECT_EQ(glyph.b, 0);
    EXPECT_EQ(glyph.c, 0);
    EXPECT_GT(glyph.a, 0);
    EXPECT_EQ(glyph.d < 0, c.flipped);
    EXPECT_NEAR(std::fabs(glyph.a), std::fabs(glyph.d), 1e-3);
    // A font box of 110 units at 0.001 is smaller than a point: the requested 16 stays.
    EXPECT_NEAR(std::fabs(glyph.a), 16, 0.01);
    EXPECT_NEAR(glyph.f - CellY(65), c.rise, 0.01);
    EXPECT_NEAR(glyph.e, CellX(65), 0.01);
    // Labels and marks stay upright.
    for (const auto& text : page.texts) {
        if (text.font == "Helvetica") {
            EXPECT_GT(text.d, 0) << text.bytes;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Type3Orientation,
    ::testing::Values(
        OrientationCase{"upright matrix, upright text", PlainMatrix, "1 0 0 1 72 700", false,
                        kDescentRise},
        OrientationCase{"no matrix keeps 0.001 and orientation 0", NoMatrix, "1 0 0 1 72 700",
                        false, kDescentRise},
        // The page flips the text and the font flips it back: drawn flipped, not lifted.
        OrientationCase{"flipped matrix, flipped text", FlippedMatrix, "1 0 0 -1 72 700", true,
                        kDescentRise},
        // A glyph the page alone flips hangs below its baseline and is lifted into its box.
        OrientationCase{"upright matrix, flipped text", PlainMatrix, "1 0 0 -1 72 700", true, 16}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(Type3FontPage, BoxesFollowTheWidthsAndStopAt19Point2) {
    for (auto makeFont : {PlainMatrix, NoMatrix}) {
        const PageDrawing page = Type3Page(makeFont, "1 0 0 1 72 700");
        const double expected[] = {8.0, 19.2};  // widths 500 and 1500 at the used size 12
        for (int i = 0; i < 2; ++i) {
            const int code = 65 + i;
            std::vector<pagestest::Filled> grey;
            for (const auto& rect : page.RectsAt(CellX(code), CellY(code)))
                if (rect.r == 0.875) grey.push_back(rect);
            ASSERT_EQ(grey.size(), 1u) << "code " << code;
            // The font matrix is kept in 16.16 fixed point, which puts 0.001 a little off.
            EXPECT_NEAR(grey[0].w, expected[i], 0.1) << "code " << code;
            EXPECT_EQ(grey[0].h, 16);
        }
    }
}

TEST(Type3FontPage, EmptyFontBoxSizesGlyphsByTheWidestGlyph) {
    const PageDrawing page = Type3Page(
        [](QPDF& pdf) {
            auto font = fixtures::Type3Font(pdf, "[0.001 0 0 0.001 0 0]", "[1000 500]");
            font.replaceKey("/FontBBox", QPDFObjectHandle::parse("[0 0 0 0]"));
            return font;
        },
        "1 0 0 1 72 700");
    // 16 / (0.001 * 1000), with the matrix kept in 16.16 fixed point.
    EXPECT_NEAR(GlyphIn(page, 65).a, 16, 0.2);
    EXPECT_NEAR(GlyphIn(page, 66).a, 16, 0.2);
}

TEST(Type3FontPage, CodesWithoutGlyphProcedureAreMarkedNotDrawn) {
    pagestest::ReportRunner runner;
    auto pdf = fixtures::NewDocument();
    auto font = fixtures::Type3Font(*pdf, "[0.001 0 0 0.001 0 0]", "[500 600 700]");
    // C is named and used, but has no glyph procedure.
    font.getKey("/Encoding").replaceKey("/Differences", QPDFObjectHandle::parse("[65 /A /B /C]"));
    auto report = runner.Run(pagestest::WriteDocument(*pdf, font, "ABC", runner.Path("in.pdf")));
    ASSERT_TRUE(report);
    const PageDrawing page = pagestest::ReadPage(report->getAllPages().at(1));

    GlyphIn(page, 65);
    GlyphIn(page, 66);
    for (const auto& text : page.texts) EXPECT_FALSE(text.font == "T3" && text.bytes == "C");
    bool marked = false;
    for (const auto& rect : page.RectsAt(CellX(67), CellY(67)))
        marked = marked || (rect.w == 0.5 && rect.r == 0);
    EXPECT_TRUE(marked);
    // Its name still tells which glyph is missing.
    ASSERT_EQ(page.TextsAt("Helvetica", CellX(67), CellY(67) - 10).size(), 1u);
    EXPECT_EQ(page.TextsAt("Helvetica", CellX(67), CellY(67) - 10)[0].bytes, "C");
}

}  // namespace
