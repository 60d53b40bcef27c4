// What each code extracts as, read back from whole report runs: fallback labels where no
// Unicode label is drawn, red marks for codes that extract to nothing usable, the codes in use
// with their counts, the legend, and the state of the embedded font program in the title.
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

constexpr double kNear = 0.1;
const char* const kFallbackFont = "Helvetica-Oblique";

bool Near(double a, double b, double tolerance = kNear) { return std::fabs(a - b) < tolerance; }

QPDFObjectHandle Name(const char* name) { return QPDFObjectHandle::newName(name); }

// The texts of a font at a point below a code's glyph origin, joined.
std::string TextAt(const PageDrawing& page, const std::string& font, int code, double below) {
    std::string text;
    for (const auto& shown : page.TextsAt(font, CellX(code), CellY(code) - below))
        text += shown.bytes;
    return text;
}

// The red square just left of the code's glyph.
bool HasRedMark(const PageDrawing& page, int code) {
    for (const auto& rect : page.RectsAt(CellX(code) - 4.5, CellY(code) + 4.5))
        if (rect.r == 1 && rect.g == 0 && rect.b == 0 && Near(rect.w, 3.5)) return true;
    return false;
}

// The yellow highlight over the code's box.
bool IsHighlighted(const PageDrawing& page, int code) {
    for (const auto& rect : page.RectsAt(CellX(code) - 1, CellY(code) - 22))
        if (Near(rect.w, 33) && Near(rect.h, 39) && rect.r == 1 && rect.b < 0.5) return true;
    return false;
}

// The use count in the box's upper right corner, in dark orange; empty when none.
std::string CountIn(const PageDrawing& page, int code) {
    for (const auto& text : page.texts) {
        if (text.font == "Helvetica" && Near(text.f, CellY(code) + 12) &&
            text.e > CellX(code) + 20 && text.e < CellX(code) + 32 && Near(text.r, 0.55, 0.01) &&
            Near(text.g, 0.3, 0.01) && text.bl == 0)
            return text.bytes;
    }
    return "";
}

// The texts of the legend line at the baseline, joined in content order.
std::string LegendLine(const PageDrawing& page, double baseline) {
    std::string line;
    for (const auto& text : page.texts)
        if (Near(text.f, baseline) && Near(text.a, 6)) line += text.bytes;
    return line;
}

struct CellCase {
    int code;
    const char* what;
    const char* label;       // the title font's text in the Unicode label's place
    const char* fallback;    // the fallback label there
    const char* fallback20;  // the fallback label under "(missing)"
    bool red;
    const char* count;  // "" when the code is not in use
};

void CheckCells(const PageDrawing& page, const std::vector<CellCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TextAt(page, "Helvetica", c.code, 15), c.label);
        EXPECT_EQ(TextAt(page, kFallbackFont, c.code, 15), c.fallback);
        EXPECT_EQ(TextAt(page, kFallbackFont, c.code, 20), c.fallback20);
        EXPECT_EQ(HasRedMark(page, c.code), c.red);
        EXPECT_EQ(CountIn(page, c.code), c.count);
        EXPECT_EQ(IsHighlighted(page, c.code), *c.count != '\0');
    }
}

// The page of a simple Type1 font (not embedded, symbolic so that no standard names fill the
// gaps) with the /Differences and, unless empty, a ToUnicode table, in a document showing text.
PageDrawing SimpleFontPage(pagestest::ReportRunner& runner, const std::string& differences,
                           const std::vector<std::pair<std::string, std::string>>& toUnicode,
                           const std::string& text) {
    auto pdf = fixtures::NewDocument();
    auto font = fixtures::FontFromText(
        *pdf,
        "<< /Type /Font /Subtype /Type1 /BaseFont /ExtractTest /FirstChar 65 /LastChar 69 "
        "/Widths [500 500 500 500 500] /Encoding << /Differences [" +
            differences +
            "] >> /FontDescriptor << /Type /FontDescriptor /FontName /ExtractTest /Flags 4 "
            "/FontBBox [0 -200 1000 800] /ItalicAngle 0 /Ascent 800 /Descent -200 "
            "/CapHeight 700 /StemV 80 >> >>");
    if (!toUnicode.empty())
        font.replaceKey("/ToUnicode",
                        pagestest::Stream(*pdf, pagestest::ToUnicodeCMap(toUnicode, 1)));
    auto report = runner.Run(pagestest::WriteDocument(*pdf, font, text, runner.Path("in.pdf")));
    if (!report) return {};
    return pagestest::ReadPage(report->getAllPages().back());
}

TEST(ExtractsAs, SimpleFontWithoutToUnicodeShowsWhatTheGlyphNamesGive) {
    pagestest::ReportRunner runner;
    const PageDrawing page =
        SimpleFontPage(runner, "65 /A /uni20AC /g7 /f_i /E", {}, "AACAAAAAAAAAAA");
    CheckCells(page, {
                         {65, "a name of the glyph list, used", "", "U+0041G", "", false, "13"},
                         {66, "a uniXXXX name", "", "U+20ACG", "", false, ""},
                         {67, "a name nothing knows, used", "", "", "", true, "1"},
                         {68, "a ligature name", "", "U+0066 0069G", "", false, ""},
                         {69, "unused", "", "U+0045G", "", false, ""},
                     });
    // The fallback labels have a colour of their own.
    const auto labels = page.TextsAt(kFallbackFont, CellX(65), CellY(65) - 15);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_TRUE(Near(labels[0].r, 0) && Near(labels[0].g, 0.45, 0.01) &&
                Near(labels[0].bl, 0.55, 0.01));
    // Codes the font does not name, the document does not use: still nothing.
    EXPECT_EQ(TextAt(page, kFallbackFont, 70, 15), "");
    EXPECT_FALSE(HasRedMark(page, 70));
}

TEST(ExtractsAs, ToUnicodeLabelsStayAndTheirProblemsAreMarked) {
    pagestest::ReportRunner runner;
    const PageDrawing page =
        SimpleFontPage(runner, "65 /A /B /C /D /E",
                       {{"41", "0041"}, {"42", "E000"}, {"43", "FFFD"}, {"44", "0001"}}, "ABE");
    CheckCells(page,
               {
                   {65, "mapped", "U+0041", "", "", false, "1"},
                   {66, "mapped into the Private Use Area", "U+E000", "", "", true, "1"},
                   {67, "mapped to U+FFFD", "U+FFFD", "", "", true, ""},
                   {68, "mapped to a control character", "U+0001", "", "", true, ""},
                   {69, "not mapped: under (missing)", "(missing)", "", "U+0045G", false, "1"},
               });
    // The ToUnicode labels are drawn as they always were.
    const auto label = page.TextsAt("Helvetica", CellX(65), CellY(65) - 15);
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].a, 5);
    EXPECT_TRUE(label[0].r == 0 && label[0].g == 0 && label[0].bl == 0);
}

TEST(ExtractsAs, LegendInTheReportsLanguage) {
    struct Case {
        const char* language;
        const char* sources;
        const char* problems;
    };
    const Case cases[] = {
        {"ENU",
         "U+XXXX  extracted without ToUnicode, from G glyph name, P built-in encoding, "
         "R character collection, T font program cmap/post, I the CID itself",
         "extracts to nothing, U+FFFD, a control or private-use character, or no glyph12uses in "
         "the document"},
        {"DEU",
         "U+XXXX  ohne ToUnicode extrahiert, aus G Glyphenname, P interne Kodierung, "
         "R Character Collection, T cmap/post des Fontprogramms, I die CID selbst",
         "extrahiert zu nichts, U+FFFD, Steuer- oder Private-Use-Zeichen, oder Glyphe "
         "fehlt12Verwendungen im Dokument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        fixtures::PluginHostOptions options;
        options.language = c.language;
        pagestest::ReportRunner runner(options);
        const PageDrawing page = SimpleFontPage(runner, "65 /A", {}, "A");
        EXPECT_EQ(LegendLine(page, 11), c.sources);
        EXPECT_EQ(LegendLine(page, 3), c.problems);
        bool redMark = false;
        for (const auto& rect : page.RectsAt(50, 3)) redMark = redMark || rect.r == 1;
        EXPECT_TRUE(redMark);
    }
}

// Without the host's extraction service the page is what it always was.
TEST(ExtractsAs, WithoutTheServiceNothingIsAdded) {
    fixtures::PluginHostOptions options;
    options.omittedTables = {"ExtractsAs"};
    pagestest::ReportRunner runner(options);
    const PageDrawing page = SimpleFontPage(runner, "65 /A /g7", {{"41", "E000"}}, "AB");
    EXPECT_EQ(TextAt(page, "Helvetica", 65, 15), "U+E000");
    for (const auto& text : page.texts) {
        EXPECT_NE(text.font, kFallbackFont) << text.bytes;
        EXPECT_FALSE(Near(text.a, 6)) << "legend text " << text.bytes;
    }
    for (const auto& rect : page.rects) EXPECT_FALSE(rect.r == 1 && rect.g < 1) << rect.x;
}

TEST(ExtractsAs, Type3PagesMarkTheCodesInUse) {
    pagestest::ReportRunner runner;
    auto pdf = fixtures::NewDocument();
    auto font = fixtures::Type3Font(*pdf, "[0.001 0 0 0.001 0 0]", "[500 600]");
    auto report = runner.Run(pagestest::WriteDocument(*pdf, font, "BBB", runner.Path("in.pdf")));
    ASSERT_TRUE(report);
    const PageDrawing page = pagestest::ReadPage(report->getAllPages().back());
    CheckCells(page, {
                         {65, "named A, unused", "", "U+0041G", "", false, ""},
                         {66, "named B, used three times", "", "U+0042G", "", false, "3"},
                     });
}

// A multi-byte font without ToUnicode: the character collection gives the text, in the place
// that the page leaves free.
TEST(ExtractsAs, CollectionOfAMultiByteFontWithoutToUnicode) {
    pagestest::ReportRunner runner;
    auto pdf = fixtures::NewDocument();
    auto font = fixtures::CompositeFont(*pdf, Name("/Identity-H"), "/DW 1000");
    // CID 34 of Adobe-Japan1 is "A".
    auto report = runner.Run(
        pagestest::WriteDocument(*pdf, font, std::string("\x00\x22", 2), runner.Path("in.pdf")));
    ASSERT_TRUE(report);
    const PageDrawing page = pagestest::ReadPage(report->getAllPages().back());
    CheckCells(page, {{0x22, "CID 34", "", "U+0041R", "", false, ""}});
}

// The embedded DejaVu Sans program as a CIDFontType2 under Identity-H, with a ToUnicode table
// that gives every code a letter.
QPDFObjectHandle EmbeddedCIDTrueType(QPDF& pdf) {
    auto program = fixtures::EmbeddedTrueType(pdf).getKey("/FontDescriptor").getKey("/FontFile2");
    auto descriptor = QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 "
        "1232] /ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 >>");
    descriptor.replaceKey("/FontFile2", program);
    auto descendant = fixtures::FontFromText(
        pdf,
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << "
        "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 /CIDToGIDMap "
        "/Identity >>");
    descendant.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));
    auto font = fixtures::FontFromText(
        pdf, "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H >>");
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({descendant}));
    font.replaceKey(
        "/ToUnicode",
        pagestest::Stream(pdf, pagestest::ToUnicodeCMap({{"0024", "0041"}, {"EFF0", "0042"}}, 2)));
    return font;
}

TEST(ExtractsAs, UsedCodeWhoseGlyphTheProgramLacksIsMarked) {
    pagestest::ReportRunner runner;
    auto pdf = fixtures::NewDocument();
    auto font = EmbeddedCIDTrueType(*pdf);
    // Glyph 36 is in the program; glyph 0xEFF0 lies far beyond its glyph count.
    auto report = runner.Run(pagestest::WriteDocument(
        *pdf, font, std::string("\x00\x24\xEF\xF0", 4), runner.Path("in.pdf")));
    ASSERT_TRUE(report);
    // The last two pages: the ranges 0x0000 and 0xEF00.
    auto pages = report->getAllPages();
    ASSERT_GE(pages.size(), 3u);
    CheckCells(pagestest::ReadPage(pages[pages.size() - 2]),
               {{0x24, "glyph present", "U+0041", "", "", false, ""}});
    CheckCells(pagestest::ReadPage(pages.back()),
               {{0xEFF0, "glyph missing", "U+0042", "", "", true, ""}});
}

// Every embedded program is loaded: one that does not load is corrupt whatever its kind, one
// of the wrong kind is a warning; both on title line 6.
TEST(ExtractsAs, FontProgramProblemsInTheTitle) {
    struct Case {
        const char* what;
        QPDFObjectHandle (*font)(QPDF&);
        std::string bytes;
        double r, g, b;
        const char* line6;
    };
    const Case cases[] = {
        {"FontFile2 that is no TrueType program",
         [](QPDF& pdf) {
             auto font = fixtures::EmbeddedTrueType(pdf);
             font.getKey("/FontDescriptor")
                 .replaceKey("/FontFile2", pagestest::Stream(pdf, "this is no font program"));
             return font;
         },
         "A", 1, 0, 0, "embedded font file corrupt"},
        {"FontFile that is no Type 1 program",
         [](QPDF& pdf) {
             auto font = fixtures::FontFromText(
                 pdf,
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Broken /FirstChar 65 /LastChar 65 "
                 "/Widths [500] /Encoding /WinAnsiEncoding /FontDescriptor << /Type "
                 "/FontDescriptor /FontName /Broken /Flags 32 /FontBBox [0 -200 1000 800] "
                 "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >> >>");
             font.getKey("/FontDescriptor")
                 .replaceKey("/FontFile", pagestest::Stream(pdf, "this is no font program"));
             return font;
         },
         "A", 1, 0, 0, "embedded font file corrupt"},
        {"TrueType program in a CIDFontType0",
         [](QPDF& pdf) {
             auto program =
                 fixtures::EmbeddedTrueType(pdf).getKey("/FontDescriptor").getKey("/FontFile2");
             auto font = fixtures::CompositeFont(pdf, Name("/Identity-H"), "/DW 1000");
             auto descendant = font.getKey("/DescendantFonts").getArrayItem(0);
             auto descriptor = QPDFObjectHandle::parse(
                 "<< /Type /FontDescriptor /FontName /TestCID /Flags 32 /FontBBox [0 -200 1000 "
                 "800] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>");
             descriptor.replaceKey("/FontFile2", program);
             descendant.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));
             return font;
         },
         std::string("\x00\x24", 2), 0.75, 0.35, 0,
         "font program does not match the font type (TrueType in CIDFontType0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pagestest::ReportRunner runner;
        auto pdf = fixtures::NewDocument();
        auto report = runner.Run(
            pagestest::WriteDocument(*pdf, c.font(*pdf), c.bytes, runner.Path("in.pdf")));
        ASSERT_TRUE(report);
        const PageDrawing page = pagestest::ReadPage(report->getAllPages().back());
        EXPECT_EQ(page.TitleLineIn(6, c.r, c.g, c.b), c.line6);
        // The general-info entry says it too.
        const PageDrawing info = pagestest::ReadPage(report->getAllPages().at(0));
        bool listed = false;
        for (const auto& text : info.texts) listed = listed || text.bytes == c.line6;
        EXPECT_TRUE(listed);
        if (c.r == 1) {
            // Nothing is drawn from a program that does not load: a viewer would show a
            // substitute's glyphs.
            for (const auto& text : page.texts)
                EXPECT_FALSE(text.font != "Helvetica" && text.font != kFallbackFont &&
                             Near(text.f, CellY(0x41)))
                    << "a glyph was drawn in " << text.font;
        }
    }
}

}  // namespace
