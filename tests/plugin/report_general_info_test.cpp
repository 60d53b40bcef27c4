// The general-info pages: segments, continuation pages, links and the heading.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "GeneralInfoPage.h"
#include "PageTitle.h"
#include "Service.h"
#include "report_support.h"

namespace {

using reporttest::ReportDoc;
using reporttest::ReportGlobals;

// The tests in this fixture release pGeneralInfo themselves, because those that save the document
// have to do so first. SetUp leaves the first page activated and empty, with no segment open.
class GeneralInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.ImportTables());
        report = std::make_unique<ReportDoc>();
        ASSERT_NE(report->Doc(), nullptr);
        ASSERT_EQ(pGeneralInfo->Activate(report->Doc(), report->TitleFont()), 0);
    }

    // Writes `count` lines as one segment from `start` (<= 0: the current line).
    void Segment(int start, int count, PDAction* action = nullptr) {
        pGeneralInfo->StartTextSegment(start);
        for (int i = 1; i <= count; ++i) {
            const std::string text = "line " + std::to_string(i);
            // The result is 0 even for a line below the end of the page, which is dropped; the
            // test that overruns the page depends on this.
            EXPECT_EQ(pGeneralInfo->DrawLine(i, text.c_str(), -1, 0, 0, 0), 0);
        }
        pGeneralInfo->StopTextSegment(action);
    }
    // Here n counts from the top of the page, unlike the numbers given to DrawLine, and it refers
    // to the page that is current at the time of the call.
    CPageTitleLine* Line(int n) {
        return pGeneralInfo->GetPageObject()->GetPageTitle()->GetNthLine(n);
    }
    CosObj PageObj(int index) { return reporttest::PageCosObj(report->Doc(), index); }

    fixtures::PluginHost host;
    ReportGlobals globals;
    std::unique_ptr<ReportDoc> report;
};

TEST_F(GeneralInfoTest, SegmentsFollowEachOtherAfterOneEmptyLine) {
    // The next segment starts two lines below the last one used: 4 + 2 = 6 and 5 + 2 = 7.
    const struct {
        int headerLines;
        int nextStart;
    } cases[] = {{4, 6}, {5, 7}};
    // Undoes the activation from SetUp, since each case activates the same document anew.
    pGeneralInfo->Release();
    for (const auto& c : cases) {
        ASSERT_EQ(pGeneralInfo->Activate(report->Doc(), report->TitleFont()), 0);
        EXPECT_EQ(pGeneralInfo->GetCurrentLine(), 1);
        // Without an open segment nothing can be drawn, and the call reports -1.
        EXPECT_EQ(pGeneralInfo->DrawLine(1, "no segment", -1, 0, 0, 0), -1);
        Segment(1, c.headerLines);
        EXPECT_EQ(pGeneralInfo->GetCurrentLine(), c.nextStart);
        // A start of -1 means to go on at the current line.
        pGeneralInfo->StartTextSegment(-1);
        EXPECT_EQ(pGeneralInfo->GetSegment()->GetStartLine(), c.nextStart);
        pGeneralInfo->DrawLine(3, "third line", -1, 0, 0, 0);
        EXPECT_EQ(pGeneralInfo->GetSegment()->GetCurrentLine(), c.nextStart + 2);
        EXPECT_EQ(pGeneralInfo->GetSegment()->GetMaxLine(), c.nextStart + 2);
        pGeneralInfo->StopTextSegment(nullptr);
        EXPECT_EQ(pGeneralInfo->GetCurrentLine(), c.nextStart + 4);
        pGeneralInfo->Release();
        // Release puts the position back to its starting values, so that nothing of one report
        // carries over into the next activation.
        EXPECT_EQ(pGeneralInfo->GetCurrentLine(), 1);
        EXPECT_EQ(pGeneralInfo->GetInsertPosition(), -1);
    }
}

TEST_F(GeneralInfoTest, FullPageContinuesOnANewPageInFrontOfTheFontPages) {
    Segment(1, 4);
    ASSERT_EQ(reporttest::AddFontPage(report->Doc()), 1);
    // Remembered so that the font page can be recognised after the new page has pushed it from
    // index 1 to index 2.
    const CosObj fontPage = PageObj(1);

    // Line 42 still leaves room for seven lines.
    pGeneralInfo->StartTextSegment(42);
    EXPECT_EQ(gPDModelHFT->PDDocGetNumPages(report->Doc()), 2);
    pGeneralInfo->StopTextSegment(nullptr);

    pGeneralInfo->StartTextSegment(43);
    ASSERT_EQ(gPDModelHFT->PDDocGetNumPages(report->Doc()), 3);
    EXPECT_EQ(gPDModelHFT->PDPageGetNumber(pGeneralInfo->GetPage()), 1);
    EXPECT_EQ(pGeneralInfo->GetSegment()->GetStartLine(), 2);
    EXPECT_EQ(pGeneralInfo->GetCurrentLine(), 2);
    EXPECT_TRUE(gCosHFT->CosObjEqual(PageObj(2), fontPage));
    pGeneralInfo->DrawLine(1, "Helvetica", -1, 0, 0, 0);
    pGeneralInfo->StopTextSegment(nullptr);
    pGeneralInfo->Release();

    auto pdf = report->SaveAndRead(host.Host(), "gi-continued");
    auto pages = pdf->getAllPages();
    ASSERT_EQ(pages.size(), 3u);
    auto box = pages[1].getKey("/MediaBox").getArrayAsVector();
    ASSERT_EQ(box.size(), 4u);
    EXPECT_EQ(box[2].getNumericValue(), 595);
    EXPECT_EQ(box[3].getNumericValue(), 792);
    // The continuation page holds the new segment, line 1 stays empty.
    const auto texts = reporttest::ShownTexts(pages[1]);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].bytes, "Helvetica");
    // The font page has stayed empty, so the continued text did not end up on it.
    EXPECT_TRUE(reporttest::ShownTexts(pages[2]).empty());
}

TEST_F(GeneralInfoTest, FontSegmentLinksToItsPageWithAnInvisibleBorder) {
    Segment(1, 4);
    PDPage fontPage = reporttest::NewFontPage(report->Doc());
    PDAction action = Service.CreateViewDestinationAction(report->Doc(), fontPage);
    ASSERT_TRUE(gPDModelHFT->PDActionIsValid(action));

    pGeneralInfo->StartTextSegment(-1);  // line 6
    // 0x8000 is one half in 16.16 fixed point; the last three arguments are red, green and blue.
    pGeneralInfo->DrawLine(1, "Helvetica", -1, 0, 0, 0x8000);
    pGeneralInfo->DrawLine(2, "Type1, PDF core font, and a longer second line", -1, 0, 0, 0);
    pGeneralInfo->DrawLine(3, "Encoding: x", -1, 0, 0, 0);
    // The link is as wide as the longer of the segment's first and last lines. The value is copied
    // here, while the page object is still held.
    const ASFixed right = std::max(Line(6)->CurrentPoint()->h, Line(8)->CurrentPoint()->h);
    // Without a longer middle line the test could not tell whether that line is left out of the
    // width.
    EXPECT_GT(Line(7)->CurrentPoint()->h, right);  // the middle line does not count
    pGeneralInfo->StopTextSegment(&action);

    PDPage infoPage = pGeneralInfo->GetPage();
    ASSERT_EQ(gPDModelHFT->PDPageGetNumAnnots(infoPage), 1);
    CosObj annot = gPDModelHFT->PDAnnotGetCosObj(gPDModelHFT->PDPageGetAnnot(infoPage, 0));
    EXPECT_TRUE(gCosHFT->CosObjEqual(gCosHFT->CosDictGet(annot, "A"),
                                     gPDModelHFT->PDActionGetCosObj(action)));
    pGeneralInfo->Release();
    gPDModelHFT->PDPageRelease(fontPage);

    auto pdf = report->SaveAndRead(host.Host(), "gi-link");
    auto pages = pdf->getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    auto annots = pages[0].getKey("/Annots");
    ASSERT_TRUE(annots.isArray());
    ASSERT_EQ(annots.getArrayNItems(), 1);
    auto link = annots.getArrayItem(0);
    EXPECT_EQ(link.getKey("/Subtype").getName(), "/Link");
    EXPECT_EQ(link.getKey("/BS").getKey("/Type").getName(), "/Border");
    // A border width of 0 keeps the link from being outlined on the page.
    EXPECT_EQ(link.getKey("/BS").getKey("/W").getNumericValue(), 0);
    EXPECT_FALSE(link.getKey("/BS").isIndirect());
    // The action leads to the font page.
    auto dest = link.getKey("/A").getKey("/D");
    ASSERT_TRUE(dest.isArray());
    EXPECT_EQ(dest.getArrayItem(0).getObjGen(), pages[1].getObjGen());

    auto rect = link.getKey("/Rect").getArrayAsVector();
    ASSERT_EQ(rect.size(), 4u);
    // The corners of a PDF rectangle may come in either order, so they are sorted before the
    // comparison.
    const double x0 = std::min(rect[0].getNumericValue(), rect[2].getNumericValue());
    const double x1 = std::max(rect[0].getNumericValue(), rect[2].getNumericValue());
    const double y0 = std::min(rect[1].getNumericValue(), rect[3].getNumericValue());
    const double y1 = std::max(rect[1].getNumericValue(), rect[3].getNumericValue());
    EXPECT_NEAR(x0, 50, 0.01);
    EXPECT_NEAR(x1, FixedToFloat(right), 0.01);
    EXPECT_NEAR(y1, 776 - 16 * 4, 0.01);  // baseline of line 5, above the segment
    EXPECT_NEAR(y0, 776 - 16 * 7, 0.01);  // baseline of line 8, its last line
}

TEST_F(GeneralInfoTest, OnlyTheFirstLineOfTheFirstPageIsHeadingBlue) {
    pGeneralInfo->StartTextSegment(1);
    // The lines are passed in as black, so the blue found below was put in by the page itself.
    pGeneralInfo->DrawLine(1, "General Info", -1, 0, 0, 0);
    pGeneralInfo->DrawLine(2, "Fonts from sample.pdf", -1, 0, 0, 0);
    pGeneralInfo->StopTextSegment(nullptr);
    pGeneralInfo->StartTextSegment(-1);
    pGeneralInfo->DrawLine(1, "Helvetica", -1, 0, 0, 0);
    // A colour given by the caller reaches the page unchanged; fixedOne is full red.
    pGeneralInfo->DrawLine(2, "warning", -1, fixedOne, 0, 0);
    pGeneralInfo->StopTextSegment(nullptr);
    pGeneralInfo->Release();

    auto pdf = report->SaveAndRead(host.Host(), "gi-heading");
    const auto texts = reporttest::ShownTexts(pdf->getAllPages().at(0));
    const struct {
        const char* text;
        double r, g, b;
    } expected[] = {{"General Info", 0, 0, 1},
                    {"Fonts from sample.pdf", 0, 0, 0},
                    {"Helvetica", 0, 0, 0},
                    {"warning", 1, 0, 0}};
    // A fatal check, because the loop below uses the same index for both arrays.
    ASSERT_EQ(texts.size(), std::size(expected));
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].bytes, expected[i].text);
        EXPECT_EQ(texts[i].r, expected[i].r) << expected[i].text;
        EXPECT_EQ(texts[i].g, expected[i].g) << expected[i].text;
        EXPECT_EQ(texts[i].b, expected[i].b) << expected[i].text;
    }
}

TEST_F(GeneralInfoTest, LinesBeyondThePageAreDroppedAndTheLinkEndsAtTheLastLine) {
    Segment(1, 4);
    PDPage fontPage = reporttest::NewFontPage(report->Doc());
    PDAction action = Service.CreateViewDestinationAction(report->Doc(), fontPage);
    // The action is all that is needed from here on, so the page reference can go early.
    gPDModelHFT->PDPageRelease(fontPage);

    // Lines 40 to 51: the last two do not exist.
    Segment(40, 12, &action);
    EXPECT_EQ(pGeneralInfo->GetCurrentLine(), 53);
    PDPage infoPage = pGeneralInfo->GetPage();
    ASSERT_EQ(gPDModelHFT->PDPageGetNumAnnots(infoPage), 1);
    pGeneralInfo->StartTextSegment(-1);
    EXPECT_EQ(gPDModelHFT->PDDocGetNumPages(report->Doc()), 3);
    pGeneralInfo->StopTextSegment(nullptr);
    pGeneralInfo->Release();

    auto pdf = report->SaveAndRead(host.Host(), "gi-overflow");
    auto page = pdf->getAllPages().at(0);
    auto rect = page.getKey("/Annots").getArrayItem(0).getKey("/Rect").getArrayAsVector();
    const double y0 = std::min(rect[1].getNumericValue(), rect[3].getNumericValue());
    EXPECT_NEAR(y0, 8, 0.01);  // line 49
    size_t shown = 0;
    for (const auto& text : reporttest::ShownTexts(page)) {
        if (text.bytes.rfind("line ", 0) == 0) ++shown;
    }
    EXPECT_EQ(shown, 4u + 10u);
}

TEST_F(GeneralInfoTest, LongLinesStopBeforeTheLogoAndTheRightMargin) {
    // With the shipped logo, which stands at the top right of general-info pages.
    pGeneralInfo->Release();
    // The file has to be checked before the page is activated, because activation is what places
    // the logo on it.
    ASSERT_EQ(pOrvaneLogo->CheckLogoFile(reporttest::PluginFolder()), 0);
    ASSERT_EQ(pGeneralInfo->Activate(report->Doc(), report->TitleFont()), 0);
    ASFixedRect logo;
    // Variant 0 is the logo of the general-info pages, variant 1 that of the font pages.
    ASSERT_TRUE(pOrvaneLogo->GetLogoBox(0, &logo));
    const float logoLeft = FixedToFloat(logo.left);
    ASSERT_GT(logoLeft, 300.0f);
    ASSERT_LT(FixedToFloat(logo.bottom), 776.0f - 16.0f);  // beside lines 1 and 2 at least

    const std::string longText(160, 'n');
    // Where no logo stands in the way, the limit is 545, the page width of 595 less a margin of
    // 50. The third case has a piece in front, so its text gets only what is left of the line; the
    // last one fits and must stay whole.
    const struct {
        int line;
        std::string before;  // a piece drawn first on the line
        std::string text;
        float end;  // where the line must end
        bool shortened;
    } cases[] = {
        {2, "", "Fonts from " + longText, logoLeft, true},
        {4, "", "Producer: " + longText, 545.0f, true},
        {5, "Encoding: ", "custom, " + longText, 545.0f, true},
        {6, "", "Type1, PDF core font", 545.0f, false},
    };
    pGeneralInfo->StartTextSegment(1);
    for (const auto& c : cases) {
        if (!c.before.empty()) pGeneralInfo->DrawLine(c.line, c.before.c_str(), -1, 0, 0, 0);
        pGeneralInfo->DrawLine(c.line, c.text.c_str(), -1, 0, 0, 0);
        const float end = FixedToFloat(Line(c.line)->CurrentPoint()->h);
        EXPECT_LE(end, c.end) << c.text;
        // Cut after the last character that fits, not earlier.
        if (c.shortened) {
            // The upper bound alone would also accept text cut far too short, so the end must lie
            // within 20 points of the limit.
            EXPECT_GT(end, c.end - 20.0f) << c.text;
        }
    }
    pGeneralInfo->StopTextSegment(nullptr);
    pGeneralInfo->Release();

    auto pdf = report->SaveAndRead(host.Host(), "gi-long");
    const auto texts = reporttest::ShownTexts(pdf->getAllPages().at(0));
    for (const auto& c : cases) {
        // A shortened text differs from the original at its end, so the lines are found by their
        // first ten characters.
        auto shown = std::find_if(texts.begin(), texts.end(), [&](const auto& text) {
            return text.bytes.compare(0, 10, c.text, 0, 10) == 0;
        });
        ASSERT_NE(shown, texts.end()) << c.text;
        if (!c.shortened) {
            EXPECT_EQ(shown->bytes, c.text);
            continue;
        }
        // The start of the text and an ellipsis (WinAnsi 0x85).
        ASSERT_GT(shown->bytes.size(), 11u) << c.text;
        EXPECT_EQ(shown->bytes.back(), '\x85') << c.text;
        // All but the last byte, which is the ellipsis, must equal the start of the original text.
        EXPECT_EQ(
            c.text.compare(0, shown->bytes.size() - 1, shown->bytes, 0, shown->bytes.size() - 1), 0)
            << shown->bytes;
    }
}

}  // namespace
