// Title lines of report pages, and the fixed tables of the font page frame.
#include <gtest/gtest.h>

#include <string>

#include "CurrentPage.h"
#include "PageTitle.h"
#include "report_support.h"

namespace {

using reporttest::ReportDoc;

// Gives each test an imported host and a fresh report whose title font is ready. The helpers read
// single runs of a text object, since each piece added to a title is expected to become a run of
// its own.
class TitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.ImportTables());
        // The report builder calls through the host tables, so the report can only be made after
        // the import.
        report = std::make_unique<ReportDoc>();
        ASSERT_NE(report->Doc(), nullptr);
        ASSERT_NE(report->TitleFont(), nullptr);
    }

    ASFixedMatrix RunMatrix(PDEText text, int run) {
        ASFixedMatrix matrix;
        gPDFEditReadHFT->PDETextGetTextMatrix(text, kPDETextRun, run, &matrix);
        return matrix;
    }
    ASFixedRect RunBox(PDEText text, int run) {
        ASFixedRect box;
        gPDFEditReadHFT->PDETextGetBBox(text, kPDETextRun, run, &box);
        return box;
    }
    std::string RunBytes(PDEText text, int run) {
        unsigned char buf[256];
        const ASInt32 n = gPDFEditReadHFT->PDETextGetText(text, kPDETextRun, run, buf, sizeof buf);
        return std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    std::string Kept(CPageTitleLine* line) {
        int length = -1;
        const char* buffer = line->GetBuffer(length);
        // The zero byte has to stand exactly at the reported length, neither earlier nor later.
        EXPECT_EQ(strlen(buffer), static_cast<size_t>(length));
        return std::string(buffer, static_cast<size_t>(length));
    }

    fixtures::PluginHost host;
    // Members are destroyed in reverse order, so the report closes its document while the host
    // still exists.
    std::unique_ptr<ReportDoc> report;
};

TEST_F(TitleTest, LinesStandSixteenPointsApartFromTheTop) {
    CPageTitle title(report->TitleFont(), 16.0f, 7);
    // Lines count from 1, so 0 and 8 both lie outside the seven reserved.
    EXPECT_EQ(title.GetNthLine(0), nullptr);
    EXPECT_EQ(title.GetNthLine(8), nullptr);
    for (int n = 1; n <= 7; ++n) {
        ASSERT_NE(title.GetNthLine(n), nullptr);
        EXPECT_EQ(title.GetNthLine(n)->InitialPoint()->h, FloatToFixed(50));
        EXPECT_EQ(title.GetNthLine(n)->InitialPoint()->v, FloatToFixed(776 - 16 * (n - 1)));
        EXPECT_EQ(title.GetNthLine(n)->CurrentPoint()->v, FloatToFixed(776 - 16 * (n - 1)));
    }
    // Asking for fewer lines than there are leaves the count alone; only a larger number adds
    // lines.
    title.ReserveLines(5);
    EXPECT_EQ(title.GetLineCount(), 7);
    title.ReserveLines(49);
    ASSERT_EQ(title.GetLineCount(), 49);
    EXPECT_EQ(title.GetNthLine(49)->InitialPoint()->v, FloatToFixed(8));
    // Reserved lines do not count as used until text is put on them.
    EXPECT_EQ(title.GetMaxLine(), 0);
}

TEST_F(TitleTest, SecondPieceStartsAtTheRightEdgeOfTheFirst) {
    CPageTitle title(report->TitleFont(), 16.0f, 7);
    // A length of -1 takes the whole string, and the last argument of 1 also keeps the piece in
    // the line's buffer.
    ASSERT_EQ(title.AddTextToLine(2, "Type1", -1, 0, 0, 0, 1), 0);
    ASSERT_EQ(title.AddTextToLine(2, ", Embedded", -1, fixedOne, 0, 0, 1), 0);
    PDEText text = title.GetPDEText();
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(gPDFEditReadHFT->PDETextGetNumRuns(text), 2);

    const ASFixedRect first = RunBox(text, 0);
    const ASFixedMatrix firstMatrix = RunMatrix(text, 0);
    const ASFixedMatrix second = RunMatrix(text, 1);
    EXPECT_EQ(firstMatrix.h, FloatToFixed(50));
    // The font size is carried by the matrix, so its scale is 12 rather than 1.
    EXPECT_EQ(firstMatrix.a, FloatToFixed(12));
    EXPECT_GT(first.right, FloatToFixed(50));
    // Equal to the last fixed-point unit: the second piece starts where the first one's box ends,
    // and the visible gap comes only from the comma and space in the piece itself.
    EXPECT_EQ(second.h, first.right);
    EXPECT_EQ(second.v, FloatToFixed(760));
    EXPECT_EQ(title.GetNthLine(2)->CurrentPoint()->h, RunBox(text, 1).right);
    EXPECT_EQ(Kept(title.GetNthLine(2)), "Type1, Embedded");
    EXPECT_EQ(title.GetMaxLine(), 2);
}

TEST_F(TitleTest, PieceAfterHandOverGoesIntoANewTextObjectAfterTheEarlierText) {
    CPageTitle title(report->TitleFont(), 16.0f, 7);
    title.AddTextToLine(1, "Helvetica", -1, 0, 0, 0x8000, 0);
    PDEText first = title.GetPDEText();
    // Without this reference the object might be gone after the hand-over, and a new one at the
    // same address would defeat the comparison of the two pointers below.
    gPDFEditWriteHFT->PDEAcquire(first);  // the test's own look at it after the hand-over
    const ASFixedRect firstBox = RunBox(first, 0);
    title.ReleasePDEText();
    EXPECT_EQ(title.GetPDEText(), nullptr);

    title.AddTextToLine(1, " (used in annotation)", -1, 0, 0, 0x8000, 0);
    PDEText second = title.GetPDEText();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    ASSERT_EQ(gPDFEditReadHFT->PDETextGetNumRuns(second), 1);
    // The line's current point outlives the text object, so the new object continues at 776 behind
    // the old text instead of going back to 50.
    EXPECT_EQ(RunMatrix(second, 0).h, firstBox.right);
    EXPECT_EQ(RunMatrix(second, 0).v, FloatToFixed(776));
    gPDFEditWriteHFT->PDERelease(first);
}

TEST_F(TitleTest, KeptPiecesAreConcatenatedAndTheBufferNeverOverflows) {
    CPageTitle title(report->TitleFont(), 16.0f, 7);
    CPageTitleLine* line = title.GetNthLine(3);
    title.AddTextToLine(3, "Encoding: ", -1, 0, 0, 0, 1);
    // A last argument of 0 still sets the text on the page but leaves it out of the buffer.
    title.AddTextToLine(3, "not kept", -1, 0, 0, 0, 0);
    title.AddTextToLine(3, "WinAnsiEncoding", -1, 0, 0, 0, 1);
    EXPECT_EQ(Kept(line), "Encoding: WinAnsiEncoding");

    // Only the given number of bytes is kept.
    title.AddTextToLine(4, "CIDSet table", 6, 0, 0, 0, 1);
    EXPECT_EQ(Kept(title.GetNthLine(4)), "CIDSet");

    // Far more than fits: cut so that the zero still ends the buffer.
    const std::string longPiece(600, 'a');
    title.AddTextToLine(5, longPiece.c_str(), -1, 0, 0, 0, 1);
    EXPECT_EQ(Kept(title.GetNthLine(5)), std::string(CPageTitleLine::kBookmarkBufferSize - 1, 'a'));
    // The buffer is already full, so a further piece must leave it unchanged.
    title.AddTextToLine(5, "more", -1, 0, 0, 0, 1);
    EXPECT_EQ(Kept(title.GetNthLine(5)).size(), size_t(CPageTitleLine::kBookmarkBufferSize - 1));

    // A character that does not fit whole is left out rather than split.
    title.AddTextToLine(6, std::string(510, 'b').c_str(), -1, 0, 0, 0, 1);
    // These two bytes are one character; keeping just the first would leave invalid UTF-8 at the
    // end.
    title.AddTextToLine(6, "\xC3\xA4", -1, 0, 0, 0, 1);
    EXPECT_EQ(Kept(title.GetNthLine(6)), std::string(510, 'b'));
}

TEST_F(TitleTest, TextIsSetInTheHostEncodingAndKeptAsUtf8) {
    CPageTitle title(report->TitleFont(), 16.0f, 7);
    // The literal is split because a hex escape takes every hex digit that follows, and the letter
    // e would be read as part of \x9F.
    const char* piece =
        "Gr\xC3\xB6\xC3\x9F"
        "e \xE2\x82\xAC";  // "Größe €"
    title.AddTextToLine(1, piece, -1, 0, 0, 0, 1);
    // Each multi-byte character becomes one Windows-1252 byte. The euro sign tells this apart from
    // Latin-1, which has no such character.
    EXPECT_EQ(RunBytes(title.GetPDEText(), 0),
              "Gr\xF6\xDF"
              "e \x80");
    EXPECT_EQ(Kept(title.GetNthLine(1)), piece);
}

TEST_F(TitleTest, LineThatWasNotReservedTakesNothing) {
    CPageTitle title(report->TitleFont(), 16.0f, 7);
    // A refused piece returns -1 and must leave no trace: no used line and no run in the text
    // object.
    EXPECT_EQ(title.AddTextToLine(8, "dropped", -1, 0, 0, 0, 1), -1);
    EXPECT_EQ(title.AddTextToLine(0, "dropped", -1, 0, 0, 0, 1), -1);
    EXPECT_EQ(title.GetMaxLine(), 0);
    EXPECT_EQ(gPDFEditReadHFT->PDETextGetNumRuns(title.GetPDEText()), 0);

    CPageTitle empty(report->TitleFont(), 16.0f, 0);
    EXPECT_EQ(empty.GetLineCount(), 0);
    EXPECT_EQ(empty.AddTextToLine(1, "dropped", -1, 0, 0, 0, 1), -1);
}

TEST_F(TitleTest, SizeNotes) {
    // Up to 1024 the size is given in bytes, above that in KB with one decimal. When the tenths
    // round up to a full unit the decimal is dropped: 1996 / 1024 = 1.949 gives 1.9, 1997 / 1024 =
    // 1.9502 gives 2, and 2048, which needs no rounding up, gives 2.0.
    const struct {
        long length;
        const char* note;
    } cases[] = {
        {0, ""},
        {-3, ""},
        {1, " (compressed size: 1 Bytes)"},
        {1024, " (compressed size: 1024 Bytes)"},
        {1025, " (compressed size: 1.0 KB)"},
        {1996, " (compressed size: 1.9 KB)"},
        {1997, " (compressed size: 2 KB)"},
        {2047, " (compressed size: 2 KB)"},
        {2048, " (compressed size: 2.0 KB)"},
        {23962, " (compressed size: 23.4 KB)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CCurrentFontPage::FormatSizeNote(c.length), c.note) << c.length;
    }
}

TEST(FontPageTables, GlyphNameLabelSizes) {
    // Up to seven characters get 5.0; from the eighth on, each started group of three takes off
    // 0.4.
    const struct {
        int length;
        float size;
    } cases[] = {{0, 5.0f}, {7, 5.0f}, {8, 4.6f}, {10, 4.6f}, {11, 4.2f}, {13, 4.2f}, {14, 3.8f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(CCurrentFontPage::FindFontSizeForGlyphName(c.length), c.size, 1e-5) << c.length;
    }
    // No lower bound.
    EXPECT_LT(CCurrentFontPage::FindFontSizeForGlyphName(44), 0.0f);
    // 44 characters are 37 past the seventh, which makes 13 started groups: 5.0 - 13 * 0.4 = -0.2.
    EXPECT_NEAR(CCurrentFontPage::FindFontSizeForGlyphName(44), -0.2f, 1e-4);
}

TEST(FontPageTables, UnicodeLabelsAreGroupedAndSized) {
    // Groups have four digits, or five when the surrogate flag is set. The sizes agree with the
    // glyph name table applied to the grouped label: "U+0066 0069" has 11 characters and gets 4.2,
    // while its ungrouped 10 would get 4.6.
    const struct {
        const char* label;
        unsigned short surrogate;
        const char* grouped;
        float size;
    } cases[] = {
        {"U+0041", 0, "U+0041", 5.0f},
        {"U+00660069", 0, "U+0066 0069", 4.2f},
        {"U+006600690074", 0, "U+0066 0069 0074", 3.8f},
        {"U+1F600", 1, "U+1F600", 5.0f},
        {"U+1F6001F601", 1, "U+1F600 1F601", 4.2f},
    };
    for (const auto& c : cases) {
        // The call rewrites the label in place, so it needs a copy that can be changed.
        std::string label = c.label;
        EXPECT_NEAR(CCurrentFontPage::FindFontSizeForUnicodeName(label, c.surrogate), c.size, 1e-5)
            << c.label;
        EXPECT_EQ(label, c.grouped);
    }
}

TEST(FontPageTables, StepsMoveByExactlyOnePitch) {
    // Only the sign of n counts, not its amount: 7 moves as far as 1, and 0 moves back like -5.
    const struct {
        int n;
        float dx;
        float dy;
    } cases[] = {{1, 34, -40}, {7, 34, -40}, {0, -34, 40}, {-5, -34, 40}};
    for (const auto& c : cases) {
        float x = 50, y = 640;
        CCurrentFontPage::XStep(x, c.n);
        CCurrentFontPage::YStep(y, c.n);
        // Whole numbers of this size are exact in a float, so no tolerance is needed.
        EXPECT_EQ(x, 50 + c.dx) << c.n;
        EXPECT_EQ(y, 640 + c.dy) << c.n;
    }
}

}  // namespace
