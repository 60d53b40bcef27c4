// The glyph tables of multi-byte fonts, read back from whole report runs: one page per used
// 256-code range with its bookmark, codes written with their code space's length, vertical
// placement, and the descendant font's title lines.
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

QPDFObjectHandle Name(const char* name) { return QPDFObjectHandle::newName(name); }

// The report of a document that shows the bytes in a composite font over a non-embedded
// CIDFontType0 "TestCID" (Adobe-Japan1-2) with the encoding.
std::shared_ptr<QPDF> CompositeReport(pagestest::ReportRunner& runner, const char* encoding,
                                      const std::string& bytes,
                                      void (*adjust)(QPDF&, QPDFObjectHandle) = nullptr) {
    auto pdf = fixtures::NewDocument();
    auto font = fixtures::CompositeFont(*pdf, Name(encoding), "/DW 1000");
    if (adjust != nullptr) adjust(*pdf, font);
    return runner.Run(pagestest::WriteDocument(*pdf, font, bytes, runner.Path("in.pdf")));
}

// The glyphs of the composite font on a page.
std::vector<pagestest::Shown> Glyphs(const PageDrawing& page) {
    std::vector<pagestest::Shown> out;
    for (const auto& text : page.texts)
        if (text.font == "TestCID") out.push_back(text);
    return out;
}

TEST(MultiByteFontPages, OnePagePerUsedRangeWithItsBookmark) {
    pagestest::ReportRunner runner;
    auto report = CompositeReport(
        runner, "/Identity-H", std::string("\x00\x41\x30\x42", 4),
        [](QPDF& pdf, QPDFObjectHandle font) {
            font.replaceKey("/ToUnicode", pagestest::Stream(pdf, pagestest::ToUnicodeCMap(
                                                                     {{"0041", "0041"}}, 2)));
        });
    ASSERT_TRUE(report);
    auto pages = report->getAllPages();
    ASSERT_EQ(pages.size(), 3u);  // general info, ranges 0x0000 and 0x3000

    const auto bookmarks = pagestest::Bookmarks(*report);
    const auto* font = pagestest::FindBookmark(bookmarks, "TestCID");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->page, 1);
    std::vector<std::pair<std::string, int>> ranges;
    for (const auto& kid : font->kids)
        if (kid.title.rfind("CID x", 0) == 0) ranges.emplace_back(kid.title, kid.page);
    const std::vector<std::pair<std::string, int>> expected = {{"CID x0000 (1 glyph)", 1},
                                                               {"CID x3000 (1 glyph)", 2}};
    EXPECT_EQ(ranges, expected);
    // Only the first range page feeds the general-info entry, which links to it.
    EXPECT_EQ(pagestest::LinkTargets(*report), std::vector<int>{1});

    const PageDrawing first = pagestest::ReadPage(pages[1]);
    const PageDrawing second = pagestest::ReadPage(pages[2]);
    ASSERT_EQ(Glyphs(first).size(), 1u);
    EXPECT_EQ(Glyphs(first)[0].bytes, std::string("\x00\x41", 2));
    EXPECT_NEAR(Glyphs(first)[0].e, CellX(0x41), 0.01);
    EXPECT_NEAR(Glyphs(first)[0].f, CellY(0x41), 0.01);
    ASSERT_EQ(Glyphs(second).size(), 1u);
    EXPECT_EQ(Glyphs(second)[0].bytes, std::string("\x30\x42", 2));
    EXPECT_NEAR(Glyphs(second)[0].e, CellX(0x42), 0.01);

    // Every range page carries the title block and its grey range line after it.
    for (const PageDrawing* page : {&first, &second}) {
        EXPECT_EQ(page->TitleLine(1), "TestCID");
        EXPECT_EQ(page->TitleLine(2), "CIDFontType0");
    }
    EXPECT_EQ(first.TitleLineIn(5, 0.5, 0.5, 0.5), "CID x0000 (1 glyph)");
    EXPECT_EQ(second.TitleLineIn(5, 0.5, 0.5, 0.5), "CID x3000 (1 glyph)");
    // The mapped code has its Unicode label, the unmapped one "(missing)".
    EXPECT_EQ(first.TextsAt("Helvetica", CellX(0x41), CellY(0x41) - 15).at(0).bytes, "U+0041");
    EXPECT_EQ(second.TextsAt("Helvetica", CellX(0x42), CellY(0x42) - 15).at(0).bytes, "(missing)");
    // Absent codes of a descendant font's page get the black mark.
    bool marked = false;
    for (const auto& rect : first.RectsAt(CellX(0x42), CellY(0x42)))
        marked = marked || (rect.w == 0.5 && rect.r == 0);
    EXPECT_TRUE(marked);
}

TEST(MultiByteFontPages, CodesOfTheLastRangeGetTheirPage) {
    pagestest::ReportRunner runner;
    auto report = CompositeReport(runner, "/Identity-H", "\xFF\x41");
    ASSERT_TRUE(report);
    auto pages = report->getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    const PageDrawing page = pagestest::ReadPage(pages[1]);
    ASSERT_EQ(Glyphs(page).size(), 1u);
    EXPECT_EQ(Glyphs(page)[0].bytes, "\xFF\x41");
    EXPECT_EQ(page.TitleLine(7), "");
    EXPECT_EQ(page.TitleLineIn(5, 0.5, 0.5, 0.5), "CID xFF00 (1 glyph)");
}

TEST(MultiByteFontPages, CodesAreWrittenWithTheLengthOfTheirCodeSpace) {
    pagestest::ReportRunner runner;
    // 90ms-RKSJ-H reads 0x41 as a one-byte code and 0x83 0x41 as a two-byte one.
    auto report = CompositeReport(runner, "/90ms-RKSJ-H", "A\x83\x41");
    ASSERT_TRUE(report);
    auto pages = report->getAllPages();
    ASSERT_EQ(pages.size(), 3u);
    const auto low = Glyphs(pagestest::ReadPage(pages[1]));
    const auto high = Glyphs(pagestest::ReadPage(pages[2]));
    ASSERT_EQ(low.size(), 1u);
    EXPECT_EQ(low[0].bytes, "A");
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0].bytes, "\x83\x41");
}

TEST(MultiByteFontPages, VerticalGlyphsSitRightOfAndAboveTheBoxOrigin) {
    pagestest::ReportRunner runner;
    auto report = CompositeReport(runner, "/Identity-V", std::string("\x00\x41", 2));
    ASSERT_TRUE(report);
    const PageDrawing page = pagestest::ReadPage(report->getAllPages().at(1));
    const auto glyphs = Glyphs(page);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_NEAR(glyphs[0].e, CellX(0x41) + 8, 0.01);
    EXPECT_NEAR(glyphs[0].f, CellY(0x41) + 14.08, 0.01);
    EXPECT_EQ(glyphs[0].a, 16);
    // Without a ToUnicode map there are no labels under the boxes.
    EXPECT_TRUE(page.TextsAt("Helvetica", CellX(0x41), CellY(0x41) - 15).empty());
}

TEST(MultiByteFontPages, DescendantTitleNamesItsTablesAndCollection) {
    pagestest::ReportRunner runner;
    auto report = CompositeReport(
        runner, "/Identity-H", std::string("\x00\x41", 2), [](QPDF& pdf, QPDFObjectHandle font) {
            font.getKey("/DescendantFonts")
                .getArrayItem(0)
                .getKey("/FontDescriptor")
                .replaceKey("/CIDSet", pagestest::Stream(pdf, std::string("\xFF\xFF", 2)));
        });
    ASSERT_TRUE(report);
    const PageDrawing page = pagestest::ReadPage(report->getAllPages().at(1));
    EXPECT_EQ(page.TitleLineIn(1, 0, 0, 0.5), "TestCID");
    EXPECT_EQ(page.TitleLine(2), "CIDFontType0");
    EXPECT_EQ(page.TitleLine(3), "Encoding: Identity-H");
    EXPECT_EQ(page.TitleLine(4), "CIDSet table");
    EXPECT_EQ(page.TitleLine(5), "Character collection: Adobe-Japan1-2");
    EXPECT_EQ(page.TitleLineIn(6, 0.5, 0.5, 0.5), "CID x0000 (1 glyph)");
}

}  // namespace

// A font without a name is listed as the title calls it; a descendant without a name of its
// own takes its Type0 font's; a Type3 font, which needs no name, is named after its object
// ("%R" stands for its " (12 0 R)").
TEST(FontPages, FontsWithoutNameAreListedAsUnknownFont) {
    struct Case {
        const char* what;
        QPDFObjectHandle (*font)(QPDF&);
        std::string line1;
        std::string bookmark;
    };
    const Case cases[] = {
        {"Type3 without /Name",
         [](QPDF& pdf) {
             auto font = fixtures::Type3Font(pdf, "[0.001 0 0 0.001 0 0]", "[500 600]");
             font.removeKey("/Name");
             return font;
         },
         "Unknown font%R", "Unknown font%R"},
        {"Type3 with /Name",
         [](QPDF& pdf) { return fixtures::Type3Font(pdf, "[0.001 0 0 0.001 0 0]", "[500 600]"); },
         "T3", "T3"},
        {"descendant without /BaseFont",
         [](QPDF& pdf) {
             auto font = fixtures::CompositeFont(pdf, Name("/Identity-H"), "/DW 1000");
             font.getKey("/DescendantFonts").getArrayItem(0).removeKey("/BaseFont");
             return font;
         },
         "TestCID", "TestCID"},
        {"Type0 and descendant without /BaseFont",
         [](QPDF& pdf) {
             auto font = fixtures::CompositeFont(pdf, Name("/Identity-H"), "/DW 1000");
             font.getKey("/DescendantFonts").getArrayItem(0).removeKey("/BaseFont");
             font.removeKey("/BaseFont");
             return font;
         },
         "Unknown font", "Unknown font"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pagestest::ReportRunner runner;
        auto pdf = fixtures::NewDocument();
        const std::string input = pagestest::WriteDocument(
            *pdf, c.font(*pdf), std::string("\x00\x41", 2), runner.Path("in.pdf"));
        auto report = runner.Run(input);
        ASSERT_TRUE(report);
        // The font's object in the file the report was made of.
        QPDF written;
        written.processFile(input.c_str());
        QPDFObjectHandle page = written.getAllPages().at(0);
        const QPDFObjGen object =
            page.getKey("/Resources").getKey("/Font").getKey("/F1").getObjGen();
        auto expand = [&](std::string text) {
            const size_t at = text.find("%R");
            if (at != std::string::npos)
                text.replace(at, 2,
                             " (" + std::to_string(object.getObj()) + " " +
                                 std::to_string(object.getGen()) + " R)");
            return text;
        };
        const auto bookmarks = pagestest::Bookmarks(*report);
        const auto* font = pagestest::FindBookmark(bookmarks, expand(c.bookmark));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->page, 1);
        EXPECT_EQ(pagestest::ReadPage(report->getAllPages().at(1)).TitleLine(1), expand(c.line1));
    }
}

// A FontFile3 whose filter gives no byte is not drawn from: the viewer would show a substitute
// font's glyphs. The title says why the grid stays empty, and the labels remain.
TEST(FontPages, CorruptFontFilesAreNotDrawnFrom) {
    struct Case {
        const char* what;
        QPDFObjectHandle (*font)(QPDF&, QPDFObjectHandle file);
        std::string bytes;
        int code;
        int line;           // the title line of the notice
        const char* range;  // the range text that follows it, grey
    };
    const Case cases[] = {
        {"Type1C",
         [](QPDF& pdf, QPDFObjectHandle file) {
             file.getDict().replaceKey("/Subtype", Name("/Type1C"));
             auto font = fixtures::FontFromText(
                 pdf,
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Broken /FirstChar 65 /LastChar 65 "
                 "/Widths [500] /Encoding /WinAnsiEncoding /FontDescriptor << /Type "
                 "/FontDescriptor /FontName /Broken /Flags 32 /FontBBox [0 -200 1000 800] "
                 "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >> >>");
             font.getKey("/FontDescriptor").replaceKey("/FontFile3", file);
             return font;
         },
         "A", 0x41, 6, ""},
        {"CIDFontType0C of a descendant",
         [](QPDF& pdf, QPDFObjectHandle file) {
             file.getDict().replaceKey("/Subtype", Name("/CIDFontType0C"));
             auto font = fixtures::CompositeFont(pdf, Name("/Identity-H"), "/DW 1000");
             // With a CIDSet the title uses lines 1 to 6.
             auto descriptor =
                 font.getKey("/DescendantFonts").getArrayItem(0).getKey("/FontDescriptor");
             descriptor.replaceKey("/FontFile3", file);
             descriptor.replaceKey("/CIDSet", pagestest::Stream(pdf, std::string("\xFF", 1)));
             font.getKey("/DescendantFonts")
                 .getArrayItem(0)
                 .replaceKey("/BaseFont", Name("/Broken"));
             font.replaceKey("/ToUnicode", pagestest::Stream(pdf, pagestest::ToUnicodeCMap(
                                                                      {{"0041", "0041"}}, 2)));
             return font;
         },
         std::string("\x00\x41", 2), 0x41, 6, "  CID x0000 (0 glyphs)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pagestest::ReportRunner runner;
        auto pdf = fixtures::NewDocument();
        // Stored as Flate, but not Flate data at all.
        auto file = pagestest::Stream(*pdf, "this is no deflate stream");
        file.getDict().replaceKey("/Filter", Name("/FlateDecode"));
        auto report = runner.Run(
            pagestest::WriteDocument(*pdf, c.font(*pdf, file), c.bytes, runner.Path("in.pdf")));
        ASSERT_TRUE(report);
        QPDFObjectHandle fontPage = report->getAllPages().at(1);
        const PageDrawing page = pagestest::ReadPage(fontPage);
        EXPECT_EQ(page.TitleLineIn(c.line, 1, 0, 0), "embedded font file corrupt");
        // Title line 7 would run into the column headings.
        EXPECT_EQ(page.TitleLineIn(c.line, 0.5, 0.5, 0.5), c.range);
        EXPECT_EQ(page.TitleLine(7), "");
        const auto bookmarks = pagestest::Bookmarks(*report);
        ASSERT_EQ(bookmarks.size(), 2u);
        bool notice = false;
        for (const auto& kid : bookmarks[1].kids)
            notice = notice || kid.title == "embedded font file corrupt";
        EXPECT_TRUE(notice);
        for (const auto& text : page.texts) {
            EXPECT_FALSE(text.font != "Helvetica" && std::fabs(text.e - CellX(c.code)) < 0.1 &&
                         std::fabs(text.f - CellY(c.code)) < 0.1)
                << "a glyph was drawn in " << text.font;
        }
        EXPECT_FALSE(page.TextsAt("Helvetica", CellX(c.code), CellY(c.code) - 15).empty() &&
                     page.TextsAt("Helvetica", CellX(c.code), CellY(c.code) - 10).empty())
            << "the code lost its labels";
    }
}
