// The glyph table of a simple font, read back from whole report runs: which codes are drawn,
// labelled and marked, and the removal of a TrueType font's faulty ToUnicode table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <qpdf/QPDF.hh>

#include "fixtures/font_fixtures.h"
#include "fixtures/pdf_builder.h"
#include "pages_support.h"

namespace {

using pagestest::CellX;
using pagestest::CellY;
using pagestest::PageDrawing;

struct PresenceCase {
    int code;
    const char* what;
    bool drawn;
    const char* nameLabel;     // "" when none
    const char* unicodeLabel;  // "" when none
};

// Labels of the title font at the label positions under a code's box.
std::string LabelAt(const PageDrawing& page, int code, double below) {
    std::string label;
    for (const auto& text : page.TextsAt("Helvetica", CellX(code), CellY(code) - below))
        label += text.bytes;
    return label;
}

bool HasMark(const PageDrawing& page, int code) {
    for (const auto& rect : page.RectsAt(CellX(code), CellY(code)))
        if (rect.w == 0.5 && rect.h == 0.5 && rect.r == 0 && rect.g == 0 && rect.b == 0)
            return true;
    return false;
}

TEST(SimpleFontPage, PresenceDecidesGlyphsLabelsAndMarks) {
    pagestest::ReportRunner runner;
    auto pdf = fixtures::NewDocument();
    // Symbolic, so that no standard names fill the codes the encoding leaves unnamed.
    auto font = fixtures::FontFromText(
        *pdf,
        "<< /Type /Font /Subtype /Type1 /BaseFont /PresenceTest /FirstChar 65 /LastChar 70 "
        "/Widths [500 500 500 500 500 500] /Encoding << /Differences [65 /A /.notdef 69 /E] >> "
        "/FontDescriptor << /Type /FontDescriptor /FontName /PresenceTest /Flags 4 "
        "/FontBBox [0 -200 1000 800] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 "
        "/StemV 80 >> >>");
    font.replaceKey(
        "/ToUnicode",
        pagestest::Stream(
            *pdf, pagestest::ToUnicodeCMap({{"41", "0041"}, {"42", "0042"}, {"44", "0044"}}, 1)));
    // The document uses .notdef (B), the unnamed mapped D and the unnamed unmapped F.
    auto report = runner.Run(pagestest::WriteDocument(*pdf, font, "BDF", runner.Path("in.pdf")));
    ASSERT_TRUE(report);
    auto pages = report->getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    const PageDrawing page = pagestest::ReadPage(pages[1]);

    const PresenceCase cases[] = {
        {65, "named, unused, mapped", true, "A", "U+0041"},
        {66, "named .notdef, used, mapped", false, "", ""},
        {67, "unnamed, unused, unmapped", false, "", ""},
        {68, "unnamed, used, mapped", true, "", "U+0044"},
        {69, "named, unused, unmapped", true, "E", "(missing)"},
        {70, "unnamed, used, unmapped", true, "", "(missing)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto glyphs = page.TextsAt("PresenceTest", CellX(c.code), CellY(c.code));
        ASSERT_EQ(glyphs.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_EQ(glyphs[0].bytes, std::string(1, static_cast<char>(c.code)));
            EXPECT_EQ(glyphs[0].a, 16);
        }
        EXPECT_EQ(HasMark(page, c.code), !c.drawn);
        EXPECT_EQ(LabelAt(page, c.code, 10), c.nameLabel);
        EXPECT_EQ(LabelAt(page, c.code, 15), c.unicodeLabel);
    }
    for (const auto& text : page.TextsAt("Helvetica", CellX(69), CellY(69) - 15))
        EXPECT_EQ(text.a, 5) << "(missing) is set in 5 points";
    // Outside the font's codes nothing is present either.
    EXPECT_TRUE(HasMark(page, 0));
    EXPECT_TRUE(HasMark(page, 255));
}

TEST(SimpleFontPage, TrueTypeToUnicodeOfCodesWithoutGlyphIsRemovedFromTheReportOnly) {
    pagestest::ReportRunner runner;
    auto pdf = fixtures::NewDocument();
    // Codes 68 to 70 lie in FirstChar..LastChar but have no width; the ToUnicode table maps
    // 68 all the same.
    auto font = fixtures::FontFromText(
        *pdf,
        "<< /Type /Font /Subtype /TrueType /BaseFont /RemovalTest /FirstChar 65 /LastChar 70 "
        "/Widths [600 600 600] /Encoding /WinAnsiEncoding >>");
    font.replaceKey(
        "/ToUnicode",
        pagestest::Stream(*pdf, pagestest::ToUnicodeCMap({{"41", "0041"}, {"44", "0044"}}, 1)));
    const std::string input = pagestest::WriteDocument(*pdf, font, "AB", runner.Path("in.pdf"));
    auto report = runner.Run(input);
    ASSERT_TRUE(report);
    auto pages = report->getAllPages();
    ASSERT_EQ(pages.size(), 2u);

    auto copy = pages[1].getKey("/Resources").getKey("/Font");
    bool found = false;
    for (auto& [name, dict] : copy.getDictAsMap()) {
        if (dict.getKey("/BaseFont").isName() &&
            dict.getKey("/BaseFont").getName() == "/RemovalTest") {
            found = true;
            EXPECT_FALSE(dict.hasKey("/ToUnicode")) << "the report's copy keeps its ToUnicode";
        }
    }
    EXPECT_TRUE(found);

    const PageDrawing page = pagestest::ReadPage(pages[1]);
    EXPECT_EQ(page.TitleLineIn(3, 1, 0, 0), ", ToUnicode table corrupt, removed");
    EXPECT_EQ(page.TitleLine(3), "Encoding: WinAnsiEncoding, ToUnicode table corrupt, removed");
    for (const auto& text : page.texts) EXPECT_EQ(text.bytes.rfind("U+", 0), std::string::npos);
    // The glyph of A is still there.
    EXPECT_EQ(page.TextsAt("RemovalTest", CellX(65), CellY(65)).size(), 1u);

    QPDF original;
    original.processFile(input.c_str());
    QPDFObjectHandle firstPage = original.getAllPages().at(0);
    auto originalFont = firstPage.getKey("/Resources").getKey("/Font").getKey("/F1");
    EXPECT_TRUE(originalFont.getKey("/ToUnicode").isStream());
}

}  // namespace

namespace {

// Long glyph names and Unicode values of several characters shrink until they fit their box.
TEST(SimpleFontPage, LongLabelsStayInTheirBox) {
    pagestest::ReportRunner runner;
    auto pdf = fixtures::NewDocument();
    const std::string name(22, 'm');
    auto font = fixtures::FontFromText(
        *pdf,
        "<< /Type /Font /Subtype /Type1 /BaseFont /LongNames /FirstChar 65 /LastChar 65 "
        "/Widths [500] /Encoding << /Differences [65 /" +
            name + "] >> >>");
    font.replaceKey("/ToUnicode", pagestest::Stream(*pdf, pagestest::ToUnicodeCMap(
                                                              {{"41", "0041004200430044"}}, 1)));
    auto report = runner.Run(pagestest::WriteDocument(*pdf, font, "A", runner.Path("in.pdf")));
    ASSERT_TRUE(report);
    const PageDrawing page = pagestest::ReadPage(report->getAllPages().at(1));
    // Helvetica's advance widths of the labels' characters, in thousandths of the size.
    const double nameWidth = 22 * 833;
    const double unicodeWidth = 722 + 584 + 16 * 556 + 3 * 278;
    const auto names = page.TextsAt("Helvetica", CellX(65), CellY(65) - 10);
    const auto values = page.TextsAt("Helvetica", CellX(65), CellY(65) - 15);
    ASSERT_EQ(names.size(), 1u);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(names[0].bytes, name);
    EXPECT_EQ(values[0].bytes, "U+0041 0042 0043 0044");
    EXPECT_LE(names[0].a * nameWidth / 1000, 32.01);
    EXPECT_LE(values[0].a * unicodeWidth / 1000, 32.01);
    EXPECT_GE(names[0].a, 1);
}

TEST(SimpleFontPage, GreyBoxesStayBetweenTheLabelsOfTheirRowAndOfTheRowAbove) {
    // A box reaches from the font's descent to its ascent at size 16, but never above 23 points
    // over its glyph origin (the row above has its labels down to 17 points below its origin,
    // 40 points higher) nor below 17 points under it (its own labels').
    const struct {
        int ascent, descent;
        double bottom, top;  // of the box, from the glyph origin
    } cases[] = {
        {900, -200, -3.2, 14.4},  // an ordinary font: its box is untouched
        {1900, -500, -8.0, 23.0},
        {3000, -2000, -17.0, 23.0},
    };
    for (const auto& c : cases) {
        pagestest::ReportRunner runner;
        auto pdf = fixtures::NewDocument();
        auto font = fixtures::FontFromText(
            *pdf,
            "<< /Type /Font /Subtype /TrueType /BaseFont /Tall /FirstChar 65 /LastChar 81 /Widths "
            "[600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600] "
            "/Encoding /WinAnsiEncoding >>");
        font.replaceKey("/FontDescriptor",
                        pdf->makeIndirectObject(QPDFObjectHandle::parse(
                            "<< /Type /FontDescriptor /FontName /Tall /Flags 32 /FontBBox [0 " +
                            std::to_string(c.descent) + " 1000 " + std::to_string(c.ascent) +
                            "] /ItalicAngle 0 /Ascent " + std::to_string(c.ascent) + " /Descent " +
                            std::to_string(c.descent) + " /CapHeight 700 /StemV 80 >>")));
        // A in row 4, and Q right below it in row 5.
        auto report = runner.Run(pagestest::WriteDocument(*pdf, font, "AQ", runner.Path("in.pdf")));
        ASSERT_TRUE(report) << c.ascent;
        const PageDrawing page = pagestest::ReadPage(report->getAllPages().at(1));
        for (int code : {'A', 'Q'}) {
            int boxes = 0;
            for (const auto& rect : page.rects) {
                if (rect.r != 0.875 || std::fabs(rect.x - CellX(code)) > 0.01) continue;
                const double low = std::min(rect.y, rect.y + rect.h) - CellY(code);
                const double high = std::max(rect.y, rect.y + rect.h) - CellY(code);
                if (std::fabs(low + high) / 2 > 20) continue;  // another row's box
                ++boxes;
                EXPECT_NEAR(low, c.bottom, 0.01) << c.ascent << " code " << code;
                EXPECT_NEAR(high, c.top, 0.01) << c.ascent << " code " << code;
            }
            EXPECT_EQ(boxes, 1) << c.ascent << " code " << code;
        }
    }
}

}  // namespace

// The size note of the embedded program comes from the stored stream, also on the report's
// copy of the font, whose streams have no /Length until the report is written.
TEST(SimpleFontPage, TitleGivesTheStoredSizeOfTheEmbeddedProgram) {
    pagestest::ReportRunner runner;
    auto pdf = fixtures::NewDocument();
    auto font = fixtures::FontFromText(
        *pdf,
        "<< /Type /Font /Subtype /TrueType /BaseFont /SizeTest /FirstChar 65 /LastChar 65 "
        "/Widths [500] /Encoding /WinAnsiEncoding "
        "/FontDescriptor << /Type /FontDescriptor /FontName /SizeTest /Flags 32 "
        "/FontBBox [0 -200 1000 800] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 "
        "/StemV 80 >> >>");
    font.getKey("/FontDescriptor")
        .replaceKey("/FontFile2", pagestest::Stream(*pdf, std::string(600, 'x')));
    auto report = runner.Run(pagestest::WriteDocument(*pdf, font, "A", runner.Path("in.pdf")));
    ASSERT_TRUE(report);
    const PageDrawing page = pagestest::ReadPage(report->getAllPages().back());
    EXPECT_EQ(page.TitleLine(2), "TrueType, Embedded (compressed size: 600 Bytes)");
}
