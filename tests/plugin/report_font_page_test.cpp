// The font page frame: binding a font, the title block, grid labels, drawn-glyph boxes,
// bookmarks, and the rebuild of a page whose content the host refuses.
#include <gtest/gtest.h>

#include <string>

#include "CurrentPage.h"
#include "Errors.h"
#include "GeneralInfoPage.h"
#include "PageTitle.h"
#include "Service.h"
#include "internal.h"
#include "report_support.h"

namespace {

using reporttest::ReportDoc;
using reporttest::ReportGlobals;

// A font page that draws what every font page draws besides its glyphs: the font bookmark, the
// title block as a general-info entry linked to the page, and the info bookmarks.
class FramePage : public CCurrentFontPage {
public:
    using CCurrentFontPage::CCurrentFontPage;
    // The action is read off the font bookmark before the segment opens, because StopTextSegment
    // needs it to link the entry to the page that the bookmark leads to. The info bookmarks come
    // last, since they are made from the title lines that DrawFontTitle has kept by then.
    int DrawFont() override {
        m_fontBookmark = CreateFontBookmark(m_parentBookmark, GetFontName());
        PDAction action = gPDModelHFT->PDBookmarkGetAction(m_fontBookmark);
        pGeneralInfo->StartTextSegment(-1);
        // The result is held until the end, so that the segment is closed and the bookmarks are
        // made even when the title could not be drawn.
        const int result = DrawFontTitle();
        pGeneralInfo->StopTextSegment(&action);
        CreateInfoBookmarkPack();
        return result;
    }
    CPageTitle* Title() { return m_pPageTitle.get(); }
    PDPage Page() { return m_pdPage; }
    PDBookmark FontBookmark() { return m_fontBookmark; }
    PDEContent Content() { return m_pdeContent; }
    int ElementIndex() { return m_nElementIndex; }
};

// A host that refuses every edited page content, with the plug-in's state set up as for a run.
class RefusingHost {
public:
    RefusingHost() {
        host::HostConfig config;
        config.refuseContentWrites = true;
        config.ui = &ui;
        m_host = std::make_unique<host::Host>(config);
        ok = ImportHostTables(&host::CoreTableImpl());
        // Service is a global, so assigning a fresh object drops whatever an earlier test left in
        // it before the language and the strings are loaded.
        Service = CService();
        Service.CatchLanguage();
        Service.PreloadResourceStrings();
        FontError.Initialize();
    }
    host::Host& Host() { return *m_host; }

    // Declared ahead of m_host on purpose: it exists before the host is given its address, and it
    // is destroyed after the host.
    fixtures::RecordingUi ui;
    bool ok = false;

private:
    std::unique_ptr<host::Host> m_host;
};

// Gives the text that title line n has kept. The string is built from pointer and length, so it
// does not depend on a terminating zero. An empty result only means that nothing was kept; text
// may still have been drawn on the line, as the font name and the notice are.
std::string Kept(CPageTitle* title, int n) {
    int length = 0;
    const char* kept = title->GetNthLine(n)->GetBuffer(length);
    return std::string(kept, static_cast<size_t>(length));
}

// Runs one set-up on either host; HostT only has to offer a member ok that tells whether the
// tables were imported. After SetUp the document holds one general-info page at index 0 and one
// font page at index 1.
template <typename HostT>
class FramePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.ok);
        report = std::make_unique<ReportDoc>();
        ASSERT_NE(report->Doc(), nullptr);
        ASSERT_EQ(pGeneralInfo->Activate(report->Doc(), report->TitleFont()), 0);
        pGeneralInfo->StartTextSegment(1);
        for (int line = 1; line <= 4; ++line) pGeneralInfo->DrawLine(line, "header", -1, 0, 0, 0);
        pGeneralInfo->StopTextSegment(nullptr);
        fontPage = reporttest::NewFontPage(report->Doc());
        // Remembered so that a test can tell later whether the page at this place in the document
        // is still the same one.
        fontPageObj = gPDModelHFT->PDPageGetCosObj(fontPage);
        page = std::make_unique<FramePage>(report->Doc(), fontPage, report->TitleFont());
        page->Initialize();
        page->ActivatePage();
    }
    void TearDown() override {
        // TearDown also runs after a SetUp that stopped at a failed assertion, and after tests
        // that released or reset the page themselves, hence the null checks. The font page goes
        // before the general-info page.
        if (page != nullptr && page->Page() != nullptr) page->ReleasePage();
        page.reset();
        if (pGeneralInfo != nullptr) pGeneralInfo->Release();
    }
    // Walks the children of the first outline item and returns their titles in order. On the way
    // it checks that each is mid-grey and that its destination names the same page as the font
    // bookmark does.
    std::vector<std::string> InfoBookmarks(QPDF& pdf) {
        std::vector<std::string> titles;
        auto fontMark = pdf.getRoot().getKey("/Outlines").getKey("/First");
        EXPECT_TRUE(fontMark.isDictionary());
        // qpdf gives a null object for a missing key, so the last item ends the loop, and a font
        // bookmark without children yields an empty list.
        for (auto item = fontMark.getKey("/First"); item.isDictionary();
             item = item.getKey("/Next")) {
            titles.push_back(item.getKey("/Title").getUTF8Value());
            auto colour = item.getKey("/C").getArrayAsVector();
            EXPECT_EQ(colour.size(), 3u);
            for (auto& c : colour) EXPECT_NEAR(c.getNumericValue(), 0.5, 1e-4);
            // Item 0 of a destination array is the page. Comparing object and generation numbers
            // shows that it is the same page, not merely an equal one.
            EXPECT_EQ(item.getKey("/A").getKey("/D").getArrayItem(0).getObjGen(),
                      fontMark.getKey("/A").getKey("/D").getArrayItem(0).getObjGen());
        }
        return titles;
    }

    // Members are destroyed in reverse order, so the page and the report go first and the host,
    // whose tables they call, goes last. Keep host at the top.
    HostT host;
    ReportGlobals globals;
    std::unique_ptr<ReportDoc> report;
    PDPage fontPage = nullptr;
    CosObj fontPageObj;
    std::unique_ptr<FramePage> page;
};

struct ImportedHost : fixtures::PluginHost {
    // The import runs in the constructor, so that the fixture can test ok in the same way as on
    // RefusingHost.
    ImportedHost() { ok = ImportTables(); }
    bool ok = false;
};

using FontPageTest = FramePageTest<ImportedHost>;
using RefusedPageTest = FramePageTest<RefusingHost>;

// A default-constructed object and a Cos null are both turned down with -1. As neither call bound
// a font, drawing the title fails as well.
TEST_F(FontPageTest, NullFontIsNotBound) {
    EXPECT_EQ(page->ActivateFont(CosObj(), report->Root(), nullptr), -1);
    EXPECT_EQ(page->ActivateFont(gCosHFT->CosNewNull(), report->Root(), nullptr), -1);
    EXPECT_EQ(page->DrawFontTitle(), -1);
}

TEST_F(FontPageTest, TitleBlockOfACoreFontOnThePageTheEntryAndTheBookmarks) {
    ASSERT_EQ(page->ActivateFont(reporttest::StandardFontDict(report->Doc(), "Helvetica"),
                                 report->Root(), nullptr),
              0);
    EXPECT_EQ(page->DrawFont(), 0);
    EXPECT_EQ(Kept(page->Title(), 1), "");  // the name is not kept
    EXPECT_EQ(Kept(page->Title(), 2), "Type1, PDF core font");
    EXPECT_EQ(Kept(page->Title(), 3), "Encoding: WinAnsiEncoding");
    EXPECT_EQ(Kept(page->Title(), 4), "");
    EXPECT_EQ(page->ElementIndex(), 0);
    EXPECT_TRUE(page->ReleasePage());
    EXPECT_EQ(pGeneralInfo->GetCurrentLine(), 10);
    // Released here and not left to TearDown, because the document is saved and read back next.
    pGeneralInfo->Release();
    EXPECT_TRUE(host.Ui().confirms.empty());

    auto pdf = report->SaveAndRead(host.Host(), "frame-title");
    auto pages = pdf->getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    // b is the blue component: the font name is drawn in half blue and the other two lines in
    // black, on the font page and in the general-info entry alike.
    const struct {
        const char* text;
        double b;
    } lines[] = {{"Helvetica", 0.5}, {"Type1, PDF core font", 0}, {"Encoding: WinAnsiEncoding", 0}};
    const auto onPage = reporttest::ShownTexts(pages[1]);
    const auto inEntry = reporttest::ShownTexts(pages[0]);
    ASSERT_EQ(onPage.size(), 3u);
    // The four header lines come first on the general-info page, so the entry's lines begin at
    // index 4.
    ASSERT_EQ(inEntry.size(), 4u + 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(onPage[i].bytes, lines[i].text);
        EXPECT_EQ(inEntry[4 + i].bytes, lines[i].text);
        EXPECT_NEAR(onPage[i].b, lines[i].b, 1e-4);
        EXPECT_NEAR(inEntry[4 + i].b, lines[i].b, 1e-4);
    }
    auto link = pages[0].getKey("/Annots").getArrayItem(0);
    EXPECT_EQ(link.getKey("/A").getKey("/D").getArrayItem(0).getObjGen(), pages[1].getObjGen());
    EXPECT_EQ(pdf->getRoot().getKey("/Outlines").getKey("/First").getKey("/Title").getUTF8Value(),
              "Helvetica");
    EXPECT_EQ(InfoBookmarks(*pdf),
              (std::vector<std::string>{"Type1, PDF core font", "Encoding: WinAnsiEncoding"}));
}

TEST_F(FontPageTest, GridLabelsStandAtTheHeadsOfColumnsAndRows) {
    EXPECT_EQ(page->DrawFontGrid(), 0);
    EXPECT_EQ(page->ElementIndex(), 0);
    ASSERT_EQ(gPDFEditReadHFT->PDEContentGetNumElems(page->Content()), 1);
    PDEText grid = gPDFEditReadHFT->PDEContentGetElem(page->Content(), 0);
    // The whole grid is one text element, with one run for each label: 16 column heads, then 16
    // row heads.
    ASSERT_EQ(gPDFEditReadHFT->PDETextGetNumRuns(grid), 32);
    // The first and last label of each group fix the spacing: columns stand (560 - 50) / 15 = 34
    // apart and rows (640 - 40) / 15 = 40 apart.
    const struct {
        int run;
        const char* text;
        float x, y;
    } cases[] = {{0, "x0", 50, 672}, {15, "xF", 560, 672}, {16, "0x", 15, 640}, {31, "Fx", 15, 40}};
    for (const auto& c : cases) {
        unsigned char bytes[8];
        // The call returns the number of bytes it copied, and the string is built from that count
        // instead of relying on a terminator.
        const ASInt32 n = gPDFEditReadHFT->PDETextGetText(grid, kPDETextRun, c.run, bytes, 8);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(n)), c.text);
        ASFixedMatrix m;
        gPDFEditReadHFT->PDETextGetTextMatrix(grid, kPDETextRun, c.run, &m);
        EXPECT_EQ(m.h, FloatToFixed(c.x)) << c.text;
        EXPECT_EQ(m.v, FloatToFixed(c.y)) << c.text;
        EXPECT_EQ(m.a, FloatToFixed(16)) << c.text;
    }
    EXPECT_TRUE(page->ReleasePage());
}

TEST_F(FontPageTest, DrawnGlyphsGetGreyBoxesUnlessTheirQuadIsFlat) {
    PDEGraphicState gstate;
    gPDFEditWriteHFT->PDEDefaultGState(&gstate);
    PDEText glyphs = gPDFEditWriteHFT->PDETextCreate();
    // Scale 16 at (50, 640), which is the first cell of the grid: the column of x0 and the row of
    // 0x.
    ASFixedMatrix upright{FloatToFixed(16), 0, 0, FloatToFixed(16), FloatToFixed(50),
                          FloatToFixed(640)};
    // With a, b, c and d all zero the glyph shrinks to a point, so its quad has no area. It stands
    // at x = 84, one column further, which lets the saved operators tell whose box was drawn.
    ASFixedMatrix flat{0, 0, 0, 0, FloatToFixed(84), FloatToFixed(640)};
    const unsigned char a = 'A', b = 'B';
    gPDFEditWriteHFT->PDETextAdd(glyphs, kPDETextChar, 0, &a, 1, report->TitleFont(), &gstate,
                                 &upright);
    gPDFEditWriteHFT->PDETextAdd(glyphs, kPDETextChar, 1, &b, 1, report->TitleFont(), &gstate,
                                 &flat);
    gPDFEditWriteHFT->PDEContentAddElem(page->Content(), kPDEBeforeFirst, glyphs);
    // Gives up only the reference from PDETextCreate; the content holds its own.
    gPDFEditWriteHFT->PDERelease(glyphs);

    EXPECT_EQ(page->DrawBoxForDrawnGlyphs(), 0);
    // The glyph text is element 0, and the boxes are added behind it as a single path.
    ASSERT_EQ(gPDFEditReadHFT->PDEContentGetNumElems(page->Content()), 2);
    EXPECT_EQ(
        gPDFEditReadHFT->PDEObjectGetType(gPDFEditReadHFT->PDEContentGetElem(page->Content(), 1)),
        kPDEPath);
    EXPECT_TRUE(page->ReleasePage());

    auto pdf = report->SaveAndRead(host.Host(), "frame-boxes");
    int boxes = 0;
    for (const auto& op : reporttest::Operators(pdf->getAllPages().at(1))) {
        // Counts the rectangle operators. The size test comes first because op.size() - 3 would
        // wrap around for a shorter string.
        if (op.size() > 3 && op.compare(op.size() - 3, 3, " re") == 0) {
            ++boxes;
            // The box starts at x = 50, so it belongs to the upright glyph and not to the flat one
            // at 84.
            EXPECT_EQ(op.rfind("50 ", 0), 0u) << op;
        }
    }
    EXPECT_EQ(boxes, 1);
}

TEST_F(RefusedPageTest, RefusedFontPageIsRebuiltWithTheNoticeAndARedBookmark) {
    ASSERT_EQ(page->ActivateFont(reporttest::StandardFontDict(report->Doc(), "Helvetica"),
                                 report->Root(), nullptr),
              0);
    // Drawing succeeds on this host too; the refusal only shows when the page is released.
    ASSERT_EQ(page->DrawFont(), 0);
    PDPage infoPage = pGeneralInfo->GetPage();
    ASSERT_EQ(gPDModelHFT->PDPageGetNumAnnots(infoPage), 1);
    EXPECT_EQ(pGeneralInfo->GetCurrentLine(), 10);

    // False tells the caller that the content was refused, even though a replacement page has been
    // made by then.
    EXPECT_FALSE(page->ReleasePage());
    EXPECT_TRUE(host.ui.confirms.empty());

    // The page was replaced by a new last page.
    ASSERT_EQ(gPDModelHFT->PDDocGetNumPages(report->Doc()), 2);
    PDPage rebuilt = gPDModelHFT->PDDocAcquirePage(report->Doc(), 1);
    const CosObj rebuiltObj = gPDModelHFT->PDPageGetCosObj(rebuilt);
    // Only the page reference is given back; the Cos object belongs to the document and stays
    // usable for the comparisons below.
    gPDModelHFT->PDPageRelease(rebuilt);
    EXPECT_FALSE(gCosHFT->CosObjEqual(rebuiltObj, fontPageObj));

    // Its title again, and the notice on line 4, not kept for bookmarks.
    EXPECT_EQ(Kept(page->Title(), 2), "Type1, PDF core font");
    EXPECT_EQ(Kept(page->Title(), 4), "");
    CPageTitleLine* notice = page->Title()->GetNthLine(4);
    // The notice is not kept, so the sign of it is the current point, which has moved right of
    // where the line begins.
    EXPECT_GT(notice->CurrentPoint()->h, notice->InitialPoint()->h);

    // The font bookmark is red and leads to the new page.
    const CosObj mark = page->FontBookmark().obj;
    // The colour is read as red, green, blue. Both 0 and 1 are exact in fixed point, so the values
    // can be compared without a tolerance.
    const CosObj colour = gCosHFT->CosDictGet(mark, "C");
    ASSERT_EQ(gCosHFT->CosArrayLength(colour), 3);
    EXPECT_EQ(gCosHFT->CosFloatValue(gCosHFT->CosArrayGet(colour, 0)), 1.0);
    EXPECT_EQ(gCosHFT->CosFloatValue(gCosHFT->CosArrayGet(colour, 1)), 0.0);
    EXPECT_EQ(gCosHFT->CosFloatValue(gCosHFT->CosArrayGet(colour, 2)), 0.0);
    const CosObj action = gCosHFT->CosDictGet(mark, "A");
    EXPECT_TRUE(gCosHFT->CosObjEqual(gCosHFT->CosArrayGet(gCosHFT->CosDictGet(action, "D"), 0),
                                     rebuiltObj));

    // A second general-info entry, with the notice on its line 4, links to the new page.
    ASSERT_EQ(gPDModelHFT->PDPageGetNumAnnots(infoPage), 2);
    const CosObj link = gPDModelHFT->PDAnnotGetCosObj(gPDModelHFT->PDPageGetAnnot(infoPage, 1));
    EXPECT_TRUE(gCosHFT->CosObjEqual(gCosHFT->CosDictGet(link, "A"), action));
    CPageTitleLine* entryNotice = pGeneralInfo->GetPageObject()->GetPageTitle()->GetNthLine(13);
    EXPECT_GT(entryNotice->CurrentPoint()->h, entryNotice->InitialPoint()->h);
    EXPECT_EQ(pGeneralInfo->GetCurrentLine(), 15);
}

TEST_F(RefusedPageTest, RefusedGeneralInfoPageStaysInPlace) {
    page->ReleasePage();
    page.reset();
    // Counted after the font page has been released, so that the comparison below covers only what
    // releasing the general-info page does.
    const int pages = gPDModelHFT->PDDocGetNumPages(report->Doc());
    pGeneralInfo->Release();
    EXPECT_EQ(gPDModelHFT->PDDocGetNumPages(report->Doc()), pages);
    PDPage first = gPDModelHFT->PDDocAcquirePage(report->Doc(), 0);
    EXPECT_EQ(gPDModelHFT->PDPageGetNumber(first), 0);
    gPDModelHFT->PDPageRelease(first);
    EXPECT_TRUE(host.ui.confirms.empty());
    EXPECT_TRUE(host.ui.notes.empty());
}

}  // namespace
