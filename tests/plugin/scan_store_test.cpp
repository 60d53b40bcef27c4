// The glyph usage store: orientations, sizes, counts, the orientation combination, font
// identity and the inaccessible-pages notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ContentEnumerator.h"
#include "GeneralInfoPage.h"
#include "PIMain.h"
#include "Service.h"
#include "fixtures/pdf_builder.h"
#include "fixtures/plugin_host.h"
#include "report_support.h"

namespace {

// 1.0 as an ASFixed, which keeps 16 bits for the fraction.
constexpr ASFixed kOne = 65536;

// Turns plain numbers into fixed-point entries: M(12, 0, 0, -12) has a = 786432 and d = -786432.
// The cast cuts off what does not fit the fraction, which does not matter for the whole numbers
// used here.
ASFixedMatrix M(double a, double b, double c, double d) {
    ASFixedMatrix m;
    m.a = static_cast<ASFixed>(a * kOne);
    m.b = static_cast<ASFixed>(b * kOne);
    m.c = static_cast<ASFixed>(c * kOne);
    m.d = static_cast<ASFixed>(d * kOne);
    return m;
}

// Feeds the matrices to one fresh record in the order given. The record gets an empty CosObj, as
// orientation does not depend on a font.
TextOrientation OrientationOf(std::vector<ASFixedMatrix> matrices) {
    CPresentGlyphs record{CosObj()};
    for (auto& m : matrices) record.CollectOrientation(&m);
    return record.GetTextOrientation();
}

TEST(GlyphUsageStore, OrientationOfOneMatrixFollowsTheSignsOfItsEntries) {
    // The cases that match a rule have either a > 0, where the sign of d chooses between 0 and
    // 180, or b > 0, where the sign of c chooses between 90 and 270. With a and b both positive,
    // as in the skewed case, the answer is 0 again.
    struct Case {
        ASFixedMatrix m;
        TextOrientation expected;
    } cases[] = {
        {M(1, 0, 0, 1), TextOrientation0},
        {M(12, 0, 0, -12), TextOrientation180},
        {M(0, 1, 1, 0), TextOrientation90},
        {M(0, 1, -1, 0), TextOrientation270},  // a rotation by 90 degrees in PDF terms
        {M(-1, 0, 0, -1), TextOrientation0},   // a < 0 matches no rule
        {M(0, -1, 1, 0), TextOrientation0},    // b < 0 matches no rule
        {M(6, 6, -6, 6), TextOrientation0},    // skewed
        {M(-1, 0, 0, 1), TextOrientation0},
        {M(0, 0, 0, 0), TextOrientation0},
    };
    // A failure prints the entries in fixed point, so a 12 in the table appears as 786432.
    for (auto& c : cases)
        EXPECT_EQ(OrientationOf({c.m}), c.expected)
            << c.m.a << " " << c.m.b << " " << c.m.c << " " << c.m.d;
    // A record that has seen no matrix is told apart from one whose matrix matched no rule, which
    // gives TextOrientation0.
    EXPECT_EQ(OrientationOf({}), TextOrientationUndefined);
}

TEST(GlyphUsageStore, OrientationBecomesMixedAtTheFirstDisagreementAndStays) {
    // The scale plays no part: 1 and 2 on the diagonal agree.
    EXPECT_EQ(OrientationOf({M(1, 0, 0, 1), M(2, 0, 0, 2)}), TextOrientation0);
    EXPECT_EQ(OrientationOf({M(1, 0, 0, 1), M(1, 0, 0, -1)}), TextOrientationMixed);
    // Two more upright matrices after the disagreement do not outvote it, and the last one does
    // not replace it.
    EXPECT_EQ(OrientationOf({M(1, 0, 0, 1), M(1, 0, 0, -1), M(1, 0, 0, 1), M(1, 0, 0, 1)}),
              TextOrientationMixed);
    EXPECT_EQ(OrientationOf({M(0, 1, -1, 0), M(0, 3, -3, 0)}), TextOrientation270);
}

TEST(GlyphUsageStore, SizesAndCounts) {
    CPresentGlyphs record{CosObj()};
    // -1 stands for "no size yet". It cannot be 0, because 0 is a size that fields really have.
    EXPECT_EQ(record.GetMaxFontSize(), -1.0f);
    EXPECT_EQ(record.GetMinFontSize(), -1.0f);
    record.CollectFontSize(12);
    // The first size sets both ends; a minimum still compared with -1 would stay at -1.
    EXPECT_EQ(record.GetMaxFontSize(), 12.0f);
    EXPECT_EQ(record.GetMinFontSize(), 12.0f);
    record.CollectFontSize(20);
    record.CollectFontSize(0);  // auto-sized form fields count like any size
    EXPECT_EQ(record.GetMaxFontSize(), 20.0f);
    EXPECT_EQ(record.GetMinFontSize(), 0.0f);

    for (int i = 0; i < 3; ++i) record.AddIndex(65);
    // A two-byte code is one key. Were it split into 0x41 and 0x42, code 66 would be present and
    // the count of 65 would be 4 instead of 3.
    record.AddIndex(0x4142);
    EXPECT_TRUE(record.HasIndex(65));
    EXPECT_FALSE(record.HasIndex(66));
    EXPECT_EQ(record.GetIndexCount(65), 3);
    // The map has one entry per distinct code, so four additions leave two: 65 and 0x4142.
    EXPECT_EQ(record.GetIndexMap().size(), 2u);
}

// The pages a code is shown on are kept as runs: whatever order they come in, the set gives
// them back ascending and without repeats, and merging joins runs that touch or overlap.
TEST(GlyphUsageStore, PageSetsKeepPagesAscendingWithoutRepeats) {
    struct Case {
        std::vector<int> added;
        std::vector<int> merged;
        std::vector<int> expected;
    };
    // In {7, 3, 5, 3, 4, 0} the 4 arrives last between 3 and 5 and has to close the gap, while the
    // second 3 changes nothing. The cases at both ends of int catch a neighbour test that computes
    // page + 1 or page - 1 and overflows.
    const Case cases[] = {
        {{}, {}, {}},
        {{0, 0, 1, 2, 2, 5}, {}, {0, 1, 2, 5}},
        {{7, 3, 5, 3, 4, 0}, {}, {0, 3, 4, 5, 7}},
        {{0, 1, 2, 8, 9}, {3, 4, 7, 20}, {0, 1, 2, 3, 4, 7, 8, 9, 20}},
        {{5}, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}},
        {{2147483646, 2147483647}, {0, 2147483647}, {0, 2147483646, 2147483647}},
        // One run, grown at either end, then meeting or missing another.
        {{5, 4, 6, 3, 6}, {}, {3, 4, 5, 6}},
        {{5, 6}, {7, 8}, {5, 6, 7, 8}},
        {{5, 6}, {8}, {5, 6, 8}},
        {{}, {2, 3}, {2, 3}},
        {{-2147483647 - 1, -2147483647}, {2147483647}, {-2147483647 - 1, -2147483647, 2147483647}},
    };
    for (const Case& c : cases) {
        // A new pair for each case, so no pages carry over from the one before.
        CPageSet set, other;
        for (int page : c.added) set.Add(page);
        for (int page : c.merged) other.Add(page);
        set.Merge(other);
        EXPECT_EQ(set.ToVector(), c.expected);
        // size counts pages, not runs: {0, 1, 2, 5} is two runs but has size 4.
        EXPECT_EQ(set.size(), c.expected.size());
        EXPECT_EQ(set.empty(), c.expected.empty());
    }
}

// Sets of many scattered pages are kept in the more compact of two forms and change form as
// pages come; whatever the form and the order, the pages are those added, and a copy stays
// what it was when the set it was copied from changes.
TEST(GlyphUsageStore, PageSetsGiveBackThePagesAddedInEitherForm) {
    // Includes last if a step lands on it: every(0, 5099, 3) ends at 5097 and has 1700 pages. The
    // counter is a long long so that the step past a last near the top of int cannot overflow.
    auto every = [](int first, int last, int step) {
        std::vector<int> pages;
        for (long long page = first; page <= last; page += step) pages.push_back(int(page));
        return pages;
    };
    // Simply appends; order and repeats are kept, so the result can serve as the order in which
    // pages are added.
    auto join = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto reversed = [](std::vector<int> a) {
        std::reverse(a.begin(), a.end());
        return a;
    };
    struct Case {
        const char* what;
        std::vector<int> added;
        std::vector<int> merged;
    };
    // Some merges should also change what form pays off. The even pages to 3000 and the odd ones
    // to 5099 join into one unbroken run from 0 to 3001, followed by the scattered odd pages from
    // 3003 on.
    const Case cases[] = {
        {"scattered, ascending", every(0, 5099, 3), {}},
        {"scattered, descending", reversed(every(1, 5099, 7)), {}},
        {"scattered, then a far page", join(every(0, 999, 2), {2147483647}), {}},
        {"scattered, then a page before the first", join(every(700, 2000, 2), {3, 0, 640}), {}},
        {"negative pages among scattered ones", join(every(0, 400, 2), {-5, -1}), {}},
        {"two scattered sets merged", every(0, 3000, 2), every(1, 5099, 2)},
        {"scattered and runs merged", every(100, 2000, 3), {0, 1, 2, 3, 4, 5000, 5001}},
        {"runs and scattered merged", {0, 1, 2, 3, 4, 5000}, every(100, 2000, 3)},
        {"scattered sets far apart merged", every(0, 600, 2), every(2000000000, 2000000600, 2)},
        {"one run", every(10, 20, 1), {}},
        {"one run merged into one", every(10, 20, 1), every(21, 30, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPageSet set, other;
        for (int page : c.added) set.Add(page);
        for (int page : c.merged) other.Add(page);
        // Copied before the merge, with its pages also written out to a vector that shares nothing
        // with either set.
        const CPageSet before = set;
        const std::vector<int> beforePages = before.ToVector();
        set.Merge(other);
        // May change how the pages are stored but not which they are; the checks below run on the
        // compacted set.
        set.Compact();
        // The reference is worked out without CPageSet: all pages in one vector, sorted and freed
        // of repeats.
        std::vector<int> expected = join(c.added, c.merged);
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(set.ToVector(), expected);
        EXPECT_EQ(set.size(), expected.size());
        // The copy taken before the merge still has the pages it had.
        EXPECT_EQ(before.ToVector(), beforePages);
        // The same independence the other way round: now the copy changes and the original must
        // not. 2147483646 is next to the far page of one case, and -7 lies before the first page
        // of every case.
        CPageSet copy = set;
        copy.Add(2147483646);
        copy.Add(-7);
        EXPECT_EQ(set.ToVector(), expected);
        // Two pages were added, less those the set already had. None of the cases contains either,
        // so the size grows by 2; the counts keep the sum right should a new case hold one.
        EXPECT_EQ(copy.size(),
                  expected.size() + 2 - size_t(std::count(expected.begin(), expected.end(), -7)) -
                      size_t(std::count(expected.begin(), expected.end(), 2147483646)));
    }
}

TEST(GlyphUsageStore, CombiningOrientations) {
    const TextOrientation U = TextOrientationUndefined, X = TextOrientationMixed,
                          O0 = TextOrientation0, O90 = TextOrientation90, O180 = TextOrientation180,
                          O270 = TextOrientation270;
    // Mixed yields to the other operand, and two of them give 0. A 180 with a 0 gives 180, two
    // 180s cancel out to 0, and the remaining pairs, such as 90 with 90 or 180 with undefined,
    // give 0 too.
    struct Case {
        TextOrientation a, b, expected;
    } cases[] = {
        {O0, O0, O0},    {O0, O180, O180}, {O180, O0, O180}, {O180, O180, O0}, {X, O90, O90},
        {X, O180, O180}, {X, U, U},        {O270, X, O270},  {O0, X, O0},      {U, X, U},
        {X, X, O0},      {O90, O0, O0},    {O0, O90, O0},    {O90, O90, O0},   {O270, O270, O0},
        {O90, O270, O0}, {U, O0, O0},      {O180, U, O0},    {U, U, O0},       {O180, O90, O0},
    };
    // The ^ here is an operator of the enum's own, not a bitwise one: with that, O0 ^ O0 = O0
    // would make O0 zero, and O90 ^ O0 would then be O90 and not O0.
    for (auto& c : cases) EXPECT_EQ(c.a ^ c.b, c.expected) << c.a << " ^ " << c.b;
}

TEST(GlyphUsageStore, EffectiveFontSizeOfAMatrix) {
    CContentEnumerator enumerator;
    // The size expected is the largest of the four entries: 24 for M(24, 0, 0, 12), and 6 for the
    // skewed matrix, where the length of a row would be about 8.49.
    struct Case {
        ASFixedMatrix m;
        float expected;
    } cases[] = {
        {M(12, 0, 0, 12), 12}, {M(12, 0, 0, -12), 12}, {M(0, 12, -12, 0), 12},
        {M(6, 6, -6, 6), 6},   {M(24, 0, 0, 12), 24},  // 200 percent horizontal scaling
        {M(0, 0, 0, 0), 0},    {M(-3, 0, 0, 10), 10},
    };
    for (auto& c : cases) EXPECT_FLOAT_EQ(enumerator.GetTextFontSize(&c.m), c.expected);
}

class StoreWithHost : public ::testing::Test {
protected:
    // The tests call the global tables directly. A failed import is fatal here, and then the test
    // body does not run.
    void SetUp() override { ASSERT_TRUE(m_host.ImportTables()); }
    fixtures::PluginHost m_host;
};

TEST_F(StoreWithHost, InaccessiblePagesNoticeTexts) {
    // Fixed to their exact wording first, so that the cases below can use them as expected texts.
    // The leading blank lets them continue a line already begun.
    const std::string whole = Service.GetStringByID(48);
    const std::string following = Service.GetStringByID(49);
    ASSERT_EQ(whole, " in the whole document");
    ASSERT_EQ(following, " on the following pages:");

    std::vector<int> twenty, twentyThree, fortyOne;
    std::string oneToTwenty, twentyOneToFourty;
    // Page indices count from 0, the printed numbers from 1. Index 40 goes into the list of pages
    // but into neither text, since page 41 is written out as "41" in its case.
    for (int i = 0; i < 41; ++i) {
        if (i < 20) twenty.push_back(i);
        if (i < 23) twentyThree.push_back(i);
        fortyOne.push_back(i);
        // A reference, so that the += below extends the chosen string itself.
        std::string& group = i < 20 ? oneToTwenty : twentyOneToFourty;
        if (i < 40) group += (group.empty() ? "" : ", ") + std::to_string(i + 1);
    }
    using Lines = std::vector<std::pair<int, std::string>>;
    // Expected are pairs of line offset and text. Numbers come in groups of twenty: a full group
    // starts on the line after the notice, and a short group with no full one before it stays on
    // the notice's line, at offset 0.
    struct Case {
        std::vector<int> pages;
        int pageCount;
        Lines expected;
    } cases[] = {
        {{2}, 5, {{0, following}, {0, "3"}}},
        {{0, 1, 2}, 3, {{0, whole}}},
        {{0, 4, 9}, 12, {{0, following}, {0, "1, 5, 10"}}},
        {twenty, 30, {{0, following}, {1, oneToTwenty}}},
        // A short group after full lines gets a line of its own.
        {twentyThree, 30, {{0, following}, {1, oneToTwenty}, {2, "21, 22, 23"}}},
        {fortyOne, 50, {{0, following}, {1, oneToTwenty}, {2, twentyOneToFourty}, {3, "41"}}},
    };
    for (auto& c : cases) {
        Lines got;
        // Reduced to offset and text, the two things the table describes.
        for (auto& t : BuildUnaccessiblePagesNotice(c.pages, c.pageCount).texts)
            got.emplace_back(t.lineOffset, t.text);
        EXPECT_EQ(got, c.expected) << c.pages.size() << " of " << c.pageCount;
    }
}

TEST_F(StoreWithHost, FontsAreIdentifiedByTheirDictionary) {
    auto pdf = fixtures::NewDocument();
    auto fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", fixtures::StandardFont(*pdf, "Helvetica"));
    fonts.replaceKey("/F2", fixtures::StandardFont(*pdf, "Courier"));
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    fixtures::AddPage(*pdf, "", resources);
    auto dir = fixtures::TempDir("scan-store");
    auto path = fixtures::Write(*pdf, dir + "/fonts.pdf");

    AVDoc view = m_host.Host().OpenActiveDocument(path, "", 0);
    PDDoc doc = gAcroViewHFT->AVDocGetPDDoc(view);
    PDPage page = gPDModelHFT->PDDocAcquirePage(doc, 0);
    CosObj fontDict = gCosHFT->CosDictGet(
        gCosHFT->CosDictGet(gCosHFT->CosDictGet(gPDModelHFT->PDPageGetCosObj(page), "Resources"),
                            "Font"),
        "F1");
    CosObj otherDict = gCosHFT->CosDictGet(
        gCosHFT->CosDictGet(gCosHFT->CosDictGet(gPDModelHFT->PDPageGetCosObj(page), "Resources"),
                            "Font"),
        "F2");
    // Two handles made separately from the F1 dictionary, and one for F2. The store has to treat
    // the first two as one font although they were created by different calls.
    PDEFont first = gPDFEditWriteHFT->PDEFontCreateFromCosObj(&fontDict);
    PDEFont again = gPDFEditWriteHFT->PDEFontCreateFromCosObj(&fontDict);
    PDEFont other = gPDFEditWriteHFT->PDEFontCreateFromCosObj(&otherDict);
    ASSERT_TRUE(first && again && other);
    {
        // The block ends the store before the fonts are released and the document is closed.
        CFontPresentGlyphs store(&doc);
        ASFixedMatrix upright = M(10, 0, 0, 10);
        // Size and orientation of a font without a record are dropped.
        store.CollectFontSize(&other, 30);
        store.CollectOrientation(&other, &upright);
        EXPECT_FALSE(store.FontHasIndex(&other, 65));
        EXPECT_EQ(store.FindFontGlyphStorage(otherDict), nullptr);

        // Adding a code is what creates a record. After these calls the first record has 65 twice
        // and 67 once, the second has 66 once.
        store.AddIndexToFont(&first, 65);
        store.AddIndexToFont(&other, 66);
        store.AddIndexToFont(&again, 67);  // another handle of the same dictionary
        store.CollectFontSize(&again, 10);
        store.AddIndexToFont(&first, 65);
        ASSERT_EQ(store.GetRecords().size(), 2u);
        CPresentGlyphs* record = store.FindFontGlyphStorage(fontDict);
        ASSERT_NE(record, nullptr);
        // Records stand in the order in which their fonts first got a code, so Helvetica is number
        // 0 although Courier was the first to be offered a size.
        EXPECT_EQ(record, store.GetRecords()[0]);
        EXPECT_EQ(record, store.FindFontGlyphStorage(&again));
        EXPECT_EQ(record->GetIndexCount(65), 2);
        EXPECT_TRUE(store.FontHasIndex(&again, 67));
        EXPECT_FALSE(store.FontHasIndex(&first, 66));
        EXPECT_EQ(record->GetMaxFontSize(), 10.0f);
        // Still without a size: the 30 offered before the record existed was not kept for later,
        // and the 10 went to the other font.
        EXPECT_EQ(store.GetRecords()[1]->GetMaxFontSize(), -1.0f);
        EXPECT_EQ(store.FindFontGlyphStorage(otherDict), store.GetRecords()[1]);
        EXPECT_EQ(store.CanAccessContent(), 0);
    }
    // Each of the three creations is matched by one release, also the two for the same dictionary.
    gPDFEditWriteHFT->PDERelease(first);
    gPDFEditWriteHFT->PDERelease(again);
    gPDFEditWriteHFT->PDERelease(other);
    gPDModelHFT->PDPageRelease(page);
    m_host.Host().CloseActiveDocument();
}

TEST_F(StoreWithHost, InaccessiblePagesNoticeContinuesTheGeneralInfoLine) {
    auto pdf = fixtures::NewDocument();
    // More pages than are reported below, so that the notice lists numbers instead of naming the
    // whole document.
    for (int i = 0; i < 30; ++i) fixtures::AddPage(*pdf, "");
    auto path = fixtures::Write(*pdf, fixtures::TempDir("scan-notice") + "/thirty.pdf");
    AVDoc view = m_host.Host().OpenActiveDocument(path, "", 0);
    PDDoc doc = gAcroViewHFT->AVDocGetPDDoc(view);

    reporttest::ReportGlobals globals;
    reporttest::ReportDoc report;
    ASSERT_EQ(pGeneralInfo->Activate(report.Doc(), report.TitleFont()), 0);
    CFontPresentGlyphs store(&doc);
    // Indices 0 to 22, shown as 1 to 23: one full group of twenty and a rest of three.
    for (int i = 0; i < 23; ++i) store.AddUnaccessiblePageNum(i);
    pGeneralInfo->StartTextSegment(-1);
    // Kept so that the line count can be checked relative to wherever the segment starts.
    const int start = pGeneralInfo->GetSegment()->GetStartLine();
    const std::string unaccessible = Service.GetStringByID(21);
    // 65536 is 1.0 for the red component, with green and blue 0. The notice is recognised by this
    // colour when the saved report is read back.
    pGeneralInfo->DrawLine(5, unaccessible.c_str(), -1, 65536, 0, 0);
    // Given the same line as the text just drawn, so that " on the following pages:" continues it.
    store.UnaccessiblePagesAlert(5);
    // The notice's line, one line of twenty numbers, one of the remaining three.
    EXPECT_EQ(pGeneralInfo->GetSegment()->GetMaxLine(), start + 6);
    // The segment is closed and the page released before the report is saved and read.
    pGeneralInfo->StopTextSegment(nullptr);
    pGeneralInfo->Release();

    auto saved = report.SaveAndRead(m_host.Host(), "scan-notice");
    std::vector<std::string> red;
    // Picks the notice out of whatever else the page shows; the order of the texts is kept and
    // compared below.
    for (auto& shown : reporttest::ShownTexts(saved->getAllPages().at(0)))
        if (shown.r == 1 && shown.g == 0 && shown.b == 0) red.push_back(shown.bytes);
    std::string twenty;
    for (int i = 1; i <= 20; ++i) twenty += (i > 1 ? ", " : "") + std::to_string(i);
    // The first text was drawn by the test itself, the other three by the store's notice.
    EXPECT_EQ(red, (std::vector<std::string>{unaccessible, " on the following pages:", twenty,
                                             "21, 22, 23"}));
    m_host.Host().CloseActiveDocument();
}

}  // namespace
