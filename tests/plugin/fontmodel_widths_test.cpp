// Glyph widths of simple fonts, of CID fonts from their W arrays, and of Type0 fonts from
// their descendants.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "font/font_api.h"
#include "fontmodel_support.h"

namespace {

using fmtest::FontDocument;
using Widths = std::vector<ASInt16>;

class GlyphWidths : public fmtest::FontModelTest {
protected:
    // A Type0 font with the encoding over one descendant with the W array.
    static std::string Composite(FontDocument& doc, const std::string& encoding,
                                 const std::string& w) {
        return doc.AddFont("<< /Type /Font /Subtype /Type0 /BaseFont /Comp /Encoding " + encoding +
                           " /DescendantFonts [" + Descendant(doc, w) + "] >>");
    }
    static std::string Descendant(FontDocument& doc, const std::string& w) {
        return doc.Object(
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Comp /CIDSystemInfo << /Registry "
            "(Adobe) /Ordering (Identity) /Supplement 0 >> /W " +
            w + " >>");
    }
};

TEST_F(GlyphWidths, SimpleFontsHave256) {
    FontDocument doc;
    std::string font = doc.AddFont(
        "<< /Type /Font /Subtype /TrueType /BaseFont /Plain /FirstChar 65 /LastChar 66 "
        "/Widths [0 500] /FontDescriptor " +
        doc.Object("<< /Type /FontDescriptor /FontName /Plain /Flags 32 >>") + " >>");
    auto model = Open(doc).Model(font);
    EXPECT_EQ(model->GetGlyphsWidthArray().size(), 256u);
    EXPECT_TRUE(model->HasGlyphWidth(65));  // a width of 0 is a width
    EXPECT_EQ(model->GetGlyphWidth(65), 0);
    EXPECT_EQ(model->GetGlyphWidth(66), 500);
    EXPECT_FALSE(model->HasGlyphWidth(67));
    EXPECT_FALSE(model->HasGlyphWidth(256));
    EXPECT_EQ(model->GetGlyphWidth(-1), -1);
    EXPECT_EQ(model->GetMaxWidth(), 500);
}

struct WCase {
    const char* name;
    std::string w;
    Widths widths;  // of the descendant
    int maxWidth;
    bool limit;
};

class WArrays : public GlyphWidths, public testing::WithParamInterface<WCase> {};

TEST_P(WArrays, FillTheDescendantsWidths) {
    const WCase& c = GetParam();
    FontDocument doc;
    std::string font = Composite(doc, "/Identity-H", c.w);
    auto model = Open(doc).Model(font);
    ASSERT_EQ(model->GetNumOfDescendantFonts(), 1);
    CFontInfo* descendant = model->GetNthDescendantFonts(0);
    ASSERT_NE(descendant->GetPDEFont(), nullptr) << "the host made no PDEFont of the CIDFont";
    EXPECT_EQ(descendant->GetGlyphsWidthArray(), c.widths);
    EXPECT_EQ(descendant->GetMaxWidth(), c.maxWidth);
    EXPECT_EQ(descendant->ReadLimitHit(), c.limit);
    // The Type0 font copies them, one entry longer.
    Widths copied = c.widths;
    if (!copied.empty()) copied.push_back(0);
    EXPECT_EQ(model->GetGlyphsWidthArray(), copied);
    EXPECT_EQ(model->GetMaxWidth(), c.maxWidth);
}

Widths With(size_t size, std::initializer_list<std::pair<int, ASInt16>> values) {
    Widths w(size, 0);
    for (auto [i, v] : values) w[i] = v;
    return w;
}

INSTANTIATE_TEST_SUITE_P(
    FontModel, WArrays,
    testing::Values(
        WCase{"BothForms", "[1 [500 600] 10 12 700]",
              With(14, {{1, 500}, {2, 600}, {10, 700}, {11, 700}, {12, 700}}), 700, false},
        WCase{"Wraps", "[0 [40000]]", Widths{-25536, 0}, 0, false},
        WCase{"BackwardsRange", "[5 3 100]", Widths(5, 0), 0, false},
        // An entry the array ends in the middle of stores nothing.
        WCase{"Incomplete", "[1 [500] 7]", With(3, {{1, 500}}), 500, false},
        WCase{"IncompleteRange", "[1 [500] 7 9]", With(3, {{1, 500}}), 500, false},
        WCase{"NegativeCIDs", "[-5 [500 600] -2 3 700 1 [800]]", With(3, {{1, 800}}), 800, false},
        WCase{"NotNumbers", "[/a [500] 1 [/b 600]]", With(4, {{2, 600}}), 600, false},
        WCase{"FarCIDs", "[70000 [500] 4000000000 4000000001 9]", Widths{}, 0, true},
        WCase{"RangeReachingFar", "[65534 100000 300]", With(65537, {{65534, 300}, {65535, 300}}),
              300, true},
        WCase{"Empty", "[]", Widths{}, 0, false}),
    [](const testing::TestParamInfo<WCase>& info) { return info.param.name; });

TEST_F(GlyphWidths, HostAndModelTakeTheSameEntriesOfW) {
    // The host places text with the exact widths; the model keeps the 16-bit integer value
    // of each (40000 wraps to no width, as the report shows it). Which CIDs get which
    // number is the same on both sides, also for CIDs that are not integers (the host used
    // to drop a CID of -0.5 and a range from 2.5 to 2.2, which the model reads as 0 and 2)
    // and for a real too long for a double (400 digits), a CID beyond every bound (the host
    // used to drop the range it ends).
    const std::string huge = std::string(400, '9') + ".0";
    const std::string arrays[] = {
        "[-0.5 [500.7 600.2]]",
        "[2.5 2.2 700.5]",
        "[1 [40000.9 -0.4 /x 250] 9 [300.99]]",
        "[5 3 100 4 [300] 6 6.9 77.7]",
        "[65533.5 [1 2 3] 70000 70001 9 60000 " + huge + " 5]",
    };
    constexpr double kDW = 1234.5;  // the host's answer where W gives nothing
    FontDocument doc;
    std::vector<std::string> fonts;
    for (const std::string& w : arrays)
        fonts.push_back(Composite(doc, "/Identity-H", w + " /DW 1234.5"));
    auto& opened = Open(doc);
    for (size_t i = 0; i < fonts.size(); ++i) {
        SCOPED_TRACE(arrays[i]);
        auto model = opened.Model(fonts[i]);
        const CFontInfo* descendant = model->GetNthDescendantFonts(0);
        ASSERT_NE(descendant, nullptr);
        auto loaded = host::font::PDEFontLoaded(descendant->GetPDEFont());
        ASSERT_TRUE(loaded);
        int given = 0;
        std::vector<uint32_t> disagree;  // CIDs where the two readings part
        for (uint32_t cid = 0; cid <= 65535; ++cid) {
            const double exact = loaded->Advance(cid);
            const int kept = descendant->GetGlyphWidth(static_cast<int>(cid));
            if (exact == kDW) {
                // A gap below the highest CID given holds 0; above it there is none.
                if (kept > 0) disagree.push_back(cid);
                continue;
            }
            ++given;
            if (kept != static_cast<ASInt16>(static_cast<int>(std::trunc(exact))))
                disagree.push_back(cid);
        }
        EXPECT_GT(given, 0);
        EXPECT_TRUE(disagree.empty()) << disagree.size() << " CIDs, the first " << disagree[0];
    }
}

TEST_F(GlyphWidths, OnlyIdentityAndFarEastEncodingsGiveCIDWidths) {
    FontDocument doc;
    std::string japanese = Composite(doc, "/90ms-RKSJ-H", "[1 [500]]");
    std::string vertical = Composite(doc, "/Identity-V", "[1 [500]]");
    std::string custom = Composite(
        doc,
        doc.Stream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                   "/CMapName /Test-H def 1 begincodespacerange <0000> <FFFF> endcodespacerange "
                   "1 begincidrange <0000> <FFFF> 0 endcidrange endcmap",
                   "/Type /CMap /CMapName /Test-H /CIDSystemInfo << /Registry (Adobe) /Ordering "
                   "(Identity) /Supplement 0 >>"),
        "[1 [500]]");
    auto& opened = Open(doc);
    EXPECT_EQ(opened.Model(japanese)->GetGlyphWidth(1), 500);
    EXPECT_EQ(opened.Model(vertical)->GetGlyphWidth(1), 500);
    auto model = opened.Model(custom);
    EXPECT_EQ(model->GetEncoding(), "Test-H");
    EXPECT_TRUE(model->GetGlyphsWidthArray().empty());
    EXPECT_TRUE(model->GetNthDescendantFonts(0)->GetGlyphsWidthArray().empty());
    EXPECT_FALSE(model->HasGlyphWidth(1));
    EXPECT_EQ(model->GetGlyphWidth(1), -1);
    EXPECT_EQ(model->GetMaxWidth(), 0);
}

TEST_F(GlyphWidths, LaterDescendantsOverwriteEarlierOnes) {
    FontDocument doc;
    std::string font = doc.AddFont(
        "<< /Type /Font /Subtype /Type0 /BaseFont /Comp /Encoding /Identity-H /DescendantFonts [" +
        Descendant(doc, "[0 [100 200 300]]") + " " + Descendant(doc, "[1 [999]]") + "] >>");
    auto model = Open(doc).Model(font);
    ASSERT_EQ(model->GetNumOfDescendantFonts(), 2);
    EXPECT_EQ(model->GetGlyphsWidthArray(), (Widths{0, 999, 0, 0, 0}));
    EXPECT_EQ(model->GetMaxWidth(), 999);
}

}  // namespace
