// Glyph widths of simple fonts, of CID fonts from their W arrays, and of Type0 fonts from
// their descendants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
