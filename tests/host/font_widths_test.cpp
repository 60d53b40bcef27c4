// Widths, extents and code lengths of loaded fonts, and the bounds of hostile font objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/font_fixtures.h"
#include "font_test_util.h"
#include "host_limits.h"

namespace {

using host::ASInt16;
using host::font::PDEFontGetWidths;
using host::font::PDEFontLoaded;

// Loads fonts from small dictionaries and checks their width table, advances, ascent, descent and
// code lengths. A dictionary goes through doc.PDE to PDEFontGetWidths, which fills 256 entries, or
// to PDEFontLoaded, whose result answers the other questions. For a composite font the CMap first
// cuts bytes into codes and maps each code to a CID, and the CID then selects a width from /W or
// the default from /DW. The last tests use oversized arrays and references that lead back to
// themselves, where loading must end and stay bounded. In a WidthCase the width -1 means that the
// code has none.
struct WidthCase {
    const char* what;
    const char* dict;
    std::vector<std::pair<int, int>> expected;  // code, width
};

// The index into /Widths is the code minus FirstChar: with FirstChar 65 and one width, code 66 has
// index 1 and gets -1 although LastChar is 70. Without /Widths a standard font goes from code to
// glyph name to metric, so 0x80 becomes Euro and then 556. A name without a metric leaves -1,
// which stays distinct from a real width of 0.
TEST(FontWidths, TableOfSimpleFonts) {
    const WidthCase cases[] = {
        {"FirstChar offsets the Widths array; -1 outside FirstChar..LastChar",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Foo /FirstChar 32 /LastChar 33 "
         "/Widths [250 333] /FontDescriptor << /Flags 32 >> >>",
         {{31, -1}, {32, 250}, {33, 333}, {34, -1}}},
        {"past the end of Widths is -1 even below LastChar",
         "<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FirstChar 65 /LastChar 70 "
         "/Widths [500] >>",
         {{65, 500}, {66, -1}, {70, -1}}},
        {"a width of 0 is a width",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Foo /FirstChar 0 /Widths [0 10] >>",
         {{0, 0}, {1, 10}, {2, -1}}},
        {"standard-14 metrics by glyph name without Widths",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
         {{65, 667}, {0x80, 556}, {0, -1}}},
        {"a code whose name the metrics lack has no width",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences "
         "[65 /nosuchglyph] >> >>",
         {{65, -1}, {66, 667}}},
        {"Symbol's built-in encoding without /Encoding",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>",
         {{0x61, 631}, {0x41, 722}}},
        {"a font that is not standard-14 and has no Widths has none",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Arial >>",
         {{65, -1}}},
    };
    fonttest::Doc doc;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto pde = doc.PDE(fixtures::FontFromText(doc.Pdf(), c.dict));
        // The pointer is used right below, so a font that could not be made ends the test here.
        ASSERT_TRUE(pde);
        ASInt16 widths[256];
        PDEFontGetWidths(pde.get(), widths);
        for (auto [code, width] : c.expected) EXPECT_EQ(widths[code], width) << "code " << code;
    }
}

// Type 3 widths are in glyph space and are brought to thousandths by the matrix: 50 * 0.01 * 1000
// is 500, and 50 * 0.001 * 1000 is 50.
TEST(FontWidths, Type3WidthsGoThroughTheFontMatrix) {
    fonttest::Doc doc;
    struct {
        const char* matrix;
        int a, b;
        double advanceA;
    } cases[] = {
        {"[0.01 0 0 0.01 0 0]", 500, 600, 500},
        {"[0.001 0 0 0.001 0 0]", 50, 60, 50},
        // A mirrored font keeps the size of its widths in the table; the advance runs left.
        {"[-0.01 0 0 0.01 0 0]", 500, 600, -500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matrix);
        auto pde = doc.PDE(fixtures::Type3Font(doc.Pdf(), c.matrix, "[50 60]"));
        ASSERT_TRUE(pde);
        ASInt16 widths[256];
        PDEFontGetWidths(pde.get(), widths);
        EXPECT_EQ(widths[65], c.a);
        EXPECT_EQ(widths[66], c.b);
        // The fixture's widths start at code 65, so an array of two ends at 66.
        EXPECT_EQ(widths[67], -1);
        auto loaded = PDEFontLoaded(pde.get());
        EXPECT_TRUE(loaded->IsType3());
        EXPECT_DOUBLE_EQ(loaded->Advance(65), c.advanceA);
    }
    // The box [0 -20 80 90] through [0.01 0 0 0.01 0 0]: 900 above, 200 below, x 1000.
    auto loaded =
        PDEFontLoaded(doc.PDE(fixtures::Type3Font(doc.Pdf(), "[0.01 0 0 0.01 0 0]", "[50]")).get());
    // The PDE font was a temporary and is released by now, so the loaded font has to live on
    // without it.
    EXPECT_DOUBLE_EQ(loaded->Ascent(), 900);
    EXPECT_DOUBLE_EQ(loaded->Descent(), -200);
}

TEST(FontWidths, WidthsAndTheMatrixTableReadOneFontMatrix) {
    // A FontMatrix that is not six numbers is no matrix: both fall back to 1/1000.
    fonttest::Doc doc;
    // A double ends near 1.8e308, and this number has 400 digits before the point.
    const std::string huge = std::string(400, '9') + ".0";  // no finite number
    // The bad matrices have five numbers, seven numbers, a name among six entries, and an
    // overflowing last entry. That last entry plays no part in a width, yet it still rules out the
    // whole matrix.
    struct {
        std::string matrix;
        double scale;
    } cases[] = {
        {"[0.0125 0 0 0.0125 0 0]", 0.0125},       {"[0.01 0 0 0.01 0]", 0.001},
        {"[0.01 0 0 0.01 0 0 0]", 0.001},          {"[0.01 0 0 /x 0 0]", 0.001},
        {"[0.01 0 0 0.01 0 " + huge + "]", 0.001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matrix);
        auto font = fixtures::Type3Font(doc.Pdf(), c.matrix, "[80]");
        // For the valid matrix this is 80 * 0.0125 * 1000 = 1000; for the fallback it is 80.
        EXPECT_DOUBLE_EQ(PDEFontLoaded(doc.PDE(font).get())->Advance(65), 80 * c.scale * 1000);
        host::ASFixedMatrix m;
        // The second reader of the same dictionary must come to the same scale, or the matrix
        // handed out would not fit the widths.
        host::font::GetFontMatrix(doc.Font(font), &m);
        EXPECT_EQ(m.a, host::FloatToFixed(c.scale));
        EXPECT_EQ(m.d, host::FloatToFixed(c.scale));
    }
}

// The sources are tried in order. Ascent and Descent of the descriptor come first; when both are 0
// they count as not given, and the top and bottom of FontBBox, 900 and -100, are used. Without a
// descriptor Helvetica's built-in metrics apply.
TEST(FontWidths, ExtentsFromDescriptorBoxOrMetrics) {
    fonttest::Doc doc;
    struct {
        const char* dict;
        double ascent, descent;
    } cases[] = {
        {"<< /Subtype /Type1 /BaseFont /X /FontDescriptor << /Ascent 700 /Descent -300 >> >>", 700,
         -300},
        {"<< /Subtype /Type1 /BaseFont /X /FontDescriptor << /Ascent 0 /Descent 0 /FontBBox "
         "[0 -100 500 900] >> >>",
         900, -100},
        {"<< /Subtype /Type1 /BaseFont /Helvetica >>", 729, -218},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dict);
        auto loaded = PDEFontLoaded(doc.PDE(fixtures::FontFromText(doc.Pdf(), c.dict)).get());
        EXPECT_DOUBLE_EQ(loaded->Ascent(), c.ascent);
        EXPECT_DOUBLE_EQ(loaded->Descent(), c.descent);
    }
}

// Gives the number of bytes that the first code in bytes takes. A std::string carries its length,
// so codes with zero bytes can be tested.
int CodeLength(const host::LoadedFont& font, const std::string& bytes) {
    return font.CodeLength(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// With Identity the two-byte code is the CID. /W has two forms: 1 [500 600] gives CID 1 the width
// 500 and CID 2 the width 600, while 10 12 700 gives 700 to each CID from 10 to 12. CID 5 is in
// neither and gets DW.
TEST(FontWidths, IdentityCompositeFont) {
    fonttest::Doc doc;
    for (const char* cmap : {"/Identity-H", "/Identity-V"}) {
        SCOPED_TRACE(cmap);
        auto pde = doc.PDE(fixtures::CompositeFont(doc.Pdf(), QPDFObjectHandle::newName(cmap),
                                                   "/DW 900 /W [1 [500 600] 10 12 700]"));
        ASSERT_TRUE(pde);
        EXPECT_TRUE(host::font::PDEFontIsMultiByte(pde.get()));
        auto loaded = PDEFontLoaded(pde.get());
        EXPECT_EQ(loaded->IsVertical(), std::string(cmap) == "/Identity-V");
        // Word spacing in PDF applies to the single-byte code 32, and Identity codes have two
        // bytes.
        EXPECT_FALSE(loaded->UsesWordSpacing());
        EXPECT_EQ(CodeLength(*loaded, std::string("\x00\x01\x00\x02", 4)), 2);
        // Half a code at the end of the text counts as one byte, so a caller moves on without
        // reading past the end.
        EXPECT_EQ(CodeLength(*loaded, std::string("\x00", 1)), 1);
        EXPECT_DOUBLE_EQ(loaded->Advance(1), 500);
        EXPECT_DOUBLE_EQ(loaded->Advance(2), 600);
        EXPECT_DOUBLE_EQ(loaded->Advance(11), 700);
        EXPECT_DOUBLE_EQ(loaded->Advance(5), 900);  // DW
        EXPECT_DOUBLE_EQ(loaded->Ascent(), 860);
        ASInt16 widths[256];
        PDEFontGetWidths(pde.get(), widths);
        EXPECT_EQ(widths[1], -1);  // no single-byte widths for a composite font
    }
}

TEST(FontWidths, PredefinedCMapHasOneAndTwoByteCodes) {
    fonttest::Doc doc;
    // 90ms-RKSJ-H maps <20>..<7D> from CID 231 and <8140>..<817E> from CID 633.
    auto loaded = PDEFontLoaded(
        doc.PDE(fixtures::CompositeFont(doc.Pdf(), QPDFObjectHandle::newName("/90ms-RKSJ-H"),
                                        "/DW 1000 /W [264 [500] 633 [250]]"))
            .get());
    // The first byte alone settles this: "A" is a complete code, and the two bytes behind it do
    // not matter.
    EXPECT_EQ(CodeLength(*loaded, "A\x81\x40"), 1);
    EXPECT_EQ(CodeLength(*loaded, "\x81\x40"), 2);
    EXPECT_EQ(CodeLength(*loaded, "\xA5"), 1);  // half-width katakana
    EXPECT_EQ(CodeLength(*loaded, "\xE0\x40"), 2);
    EXPECT_EQ(CodeLength(*loaded, "\x81"), 1);  // a truncated code never runs past the end
    // 0x41 lies 0x21 = 33 above 0x20, so its CID is 231 + 33 = 264, which /W gives 500. 0x8140 is
    // CID 633 with 250, and 0x8141 is CID 634, which /W does not list, so DW applies.
    EXPECT_DOUBLE_EQ(loaded->Advance(0x41), 500);
    EXPECT_DOUBLE_EQ(loaded->Advance(0x8140), 250);
    EXPECT_DOUBLE_EQ(loaded->Advance(0x8141), 1000);
    EXPECT_FALSE(loaded->IsVertical());

    // The vertical CMap takes its code space from its parent through usecmap.
    auto vertical =
        PDEFontLoaded(doc.PDE(fixtures::CompositeFont(
                                  doc.Pdf(), QPDFObjectHandle::newName("/90ms-RKSJ-V"), "/DW 1000"))
                          .get());
    EXPECT_TRUE(vertical->IsVertical());
    EXPECT_EQ(CodeLength(*vertical, "\x81\x40"), 2);
    EXPECT_EQ(CodeLength(*vertical, "A\x81\x40"), 1);
}

// The child knows only one-byte codes and the parent only two-byte codes, so both lengths work
// only if the two code spaces are joined. "A" maps to CID 100 in the child and gets 400; 0x8103
// maps to 200 + 3 = 203 in the parent and gets 300.
TEST(FontWidths, EmbeddedCMapFollowsUseCMap) {
    fonttest::Doc doc;
    auto parent = doc.Pdf().makeIndirectObject(
        fixtures::CMapStream(doc.Pdf(),
                             "begincmap 1 begincodespacerange <8000> <FFFF> endcodespacerange\n"
                             "1 begincidrange <8100> <81FF> 200 endcidrange endcmap",
                             "/CMapName /Parent-H"));
    auto child =
        fixtures::CMapStream(doc.Pdf(),
                             "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                             "/CMapName /Child-H def\n"
                             "1 begincodespacerange <00> <7F> endcodespacerange\n"
                             "1 begincidchar <41> 100 endcidchar endcmap",
                             "");
    // The link to the parent is made in the stream dictionary; the program text of the child has
    // no usecmap.
    child.getDict().replaceKey("/UseCMap", parent);
    auto font = fixtures::CompositeFont(doc.Pdf(), doc.Pdf().makeIndirectObject(child),
                                        "/DW 1000 /W [100 [400] 203 [300]]");
    auto loaded = PDEFontLoaded(doc.PDE(font).get());
    EXPECT_EQ(CodeLength(*loaded, "A"), 1);
    EXPECT_EQ(CodeLength(*loaded, "\x81\x03"), 2);
    EXPECT_DOUBLE_EQ(loaded->Advance(0x41), 400);
    EXPECT_DOUBLE_EQ(loaded->Advance(0x8103), 300);
    // 0x42 lies in the code space, but neither CMap maps it, so it gets the default width.
    EXPECT_DOUBLE_EQ(loaded->Advance(0x42), 1000);
    // The name Child-H is written only in the program text of the CMap, so it has to be read from
    // there.
    EXPECT_STREQ(host::font::GetEncodingName(doc.Font(font)), "Child-H");
}

TEST(FontWidths, CMapThatUsesItselfEnds) {
    fonttest::Doc doc;
    auto stream = doc.Pdf().makeIndirectObject(fixtures::CMapStream(
        doc.Pdf(), "begincodespacerange <00> <FF> endcodespacerange", "/CMapName /Loop"));
    // The stream names itself as its parent. Its own code space must still count, which makes "A"
    // a one-byte code.
    stream.getDict().replaceKey("/UseCMap", stream);
    auto loaded = PDEFontLoaded(doc.PDE(fixtures::CompositeFont(doc.Pdf(), stream, "")).get());
    EXPECT_EQ(CodeLength(*loaded, "AB"), 1);
}

TEST(FontWidths, HugeWidthArraysAreBounded) {
    fonttest::Doc doc;
    // One range over ten million CIDs: the CIDs a font can have get the width, nothing more.
    auto ranged = PDEFontLoaded(
        doc.PDE(fixtures::CompositeFont(doc.Pdf(), QPDFObjectHandle::newName("/Identity-H"),
                                        "/DW 1000 /W [0 9999999 500 -5 [700] 3 1 800]"))
            .get());
    // The range 0 to 9999999 is cut at 65535, the last CID that two bytes can express. A negative
    // start and a range running backwards from 3 to 1 follow it in /W and must be got through as
    // well.
    EXPECT_DOUBLE_EQ(ranged->Advance(0), 500);
    EXPECT_DOUBLE_EQ(ranged->Advance(65535), 500);

    // More elements than are read: an entry behind the bound counts as not given.
    auto filler = QPDFObjectHandle::newArray();
    // One array of nulls is appended again and again below, so the items to read grow past the
    // bound while little memory is used.
    for (int i = 0; i < 60000; ++i) filler.appendItem(QPDFObjectHandle::newNull());
    auto w = QPDFObjectHandle::parse("[0 [300]]");
    // Each round adds 60000 items and the loop runs until read exceeds the limit, so the nulls
    // alone outnumber the items that may be read.
    for (size_t read = 0; read <= host::limits::Current().maxWidthArrayItems; read += 60000) {
        w.appendItem(QPDFObjectHandle::newInteger(1));
        w.appendItem(filler);
    }
    // 60000 is a CID that Identity can reach, so if this entry were read, the advance below would
    // be 700 and not DW.
    w.appendItem(QPDFObjectHandle::newInteger(60000));
    w.appendItem(QPDFObjectHandle::parse("[700]"));
    auto font =
        fixtures::CompositeFont(doc.Pdf(), QPDFObjectHandle::newName("/Identity-V"), "/DW 1000");
    // The widths of a composite font belong to its descendant, not to the Type0 dictionary.
    font.getKey("/DescendantFonts").getArrayItem(0).replaceKey("/W", w);
    auto loaded = PDEFontLoaded(doc.PDE(font).get());
    EXPECT_DOUBLE_EQ(loaded->Advance(0), 300);
    EXPECT_DOUBLE_EQ(loaded->Advance(60000), 1000);
}

// The font lists itself as its descendant and carries /DW 300 and /W [0 [100]]. Following it would
// give CID 0 the width 100; instead the PDF default of 1000 applies.
TEST(FontWidths, DescendantThatIsTheFontItselfIsNotFollowed) {
    fonttest::Doc doc;
    auto font = fixtures::FontFromText(
        doc.Pdf(),
        "<< /Type /Font /Subtype /Type0 /BaseFont /Loop /Encoding /Identity-H "
        "/DW 300 /W [0 [100]] >>");
    auto array = QPDFObjectHandle::newArray();
    array.appendItem(font);
    font.replaceKey("/DescendantFonts", array);
    auto pde = doc.PDE(font);
    ASSERT_TRUE(pde);
    EXPECT_DOUBLE_EQ(PDEFontLoaded(pde.get())->Advance(0), 1000);  // no W or DW taken from it
    host::PDFont pdFont = doc.Font(font);
    // The descendant is reported as missing, so callers that walk down from font to descendant,
    // and IsEmbedded too, come to an end.
    EXPECT_EQ(host::font::GetDescendant(pdFont), nullptr);
    EXPECT_FALSE(host::font::IsEmbedded(pdFont));
}

}  // namespace
