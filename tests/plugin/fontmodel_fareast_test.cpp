// Far-East scripts of CMap names and Windows character sets, with their title-font candidates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FontInfo.h"
#include "fontmodel_support.h"

namespace {

using Fonts = std::vector<std::string>;

// The expected candidates of each script, in order: the tests compare whole vectors, so a font
// that moves within a list fails them too.
const Fonts kJapanese = {"KozGoPro-Medium", "KozMinProVI-Regular", "Hiragino Mincho Pro W3"};
const Fonts kKorean = {"AdobeMyungjoStd-Medium", "AppleMyungjo Regular"};
const Fonts kTraditional = {"AdobeMingStd-Light", "Apple LiSung Light"};
const Fonts kSimplified = {"AdobeSongStd-Light", "STSong Regular"};

// Appends the lists in the order given and keeps duplicates, as the lookup does when a name
// matches several scripts.
Fonts Join(std::initializer_list<Fonts> lists) {
    Fonts all;
    for (const Fonts& l : lists) all.insert(all.end(), l.begin(), l.end());
    return all;
}

// The script numbers used in the cases are 1 for Japanese, 2 for Traditional Chinese, 3 for Korean
// and 25 for Simplified Chinese; 0 means no Far-East script, and then the candidates are empty.
struct NameCase {
    std::string name;
    int script;
    Fonts candidates;
};

class EncodingNames : public testing::TestWithParam<NameCase> {};

// Each name runs as a test of its own with a fresh CFarEastEncoding, so no result can carry over
// from the name before.
TEST_P(EncodingNames, GiveScriptAndCandidates) {
    const NameCase& c = GetParam();
    CFarEastEncoding farEast;
    Fonts candidates;
    EXPECT_EQ(farEast.GetEncodingScript(c.name, &candidates), c.script);
    EXPECT_EQ(candidates, c.candidates);
    // The list is optional, and leaving it out must not change the script.
    EXPECT_EQ(farEast.GetEncodingScript(c.name), c.script);
}

// A match appends its fonts and overwrites the script, so H collects 3 + 2 + 2 = 7 candidates and
// ends with 25, while EUC-H, which is missing from the Traditional list, collects 5.
INSTANTIATE_TEST_SUITE_P(
    FarEast, EncodingNames,
    testing::Values(NameCase{"90ms-RKSJ-H", 1, kJapanese}, NameCase{"KSCms-UHC-H", 3, kKorean},
                    NameCase{"UniGB-UCS2-H", 25, kSimplified},
                    NameCase{"ETen-B5-V", 2, kTraditional}, NameCase{"Identity-H", 0, {}},
                    NameCase{"Identity-V", 0, {}}, NameCase{"WinAnsiEncoding", 0, {}},
                    // The basic CMaps stand in three lists; the last one decides.
                    NameCase{"H", 25, Join({kJapanese, kTraditional, kSimplified})},
                    NameCase{"V", 25, Join({kJapanese, kTraditional, kSimplified})},
                    NameCase{"EUC-H", 25, Join({kJapanese, kSimplified})},
                    // Names the lists misspell are not recognised.
                    NameCase{"UniJIS-UTF16-V", 0, {}}, NameCase{"UniKS-UTF16-H", 0, {}},
                    NameCase{"CNS-EUC-H", 0, {}}, NameCase{"GBKp-EUC-V", 0, {}},
                    NameCase{"UniGB-UCS2-V", 0, {}},
                    // The empty name stands in every list; Korean is not asked after Japanese.
                    NameCase{"", 25, Join({kJapanese, kTraditional, kSimplified})}));

// The WINCHARSET type of the first field matters: it selects the overload that takes a character
// set and not a CMap name.
struct CharSetCase {
    WINCHARSET charSet;
    int script;
    Fonts candidates;
};

class WindowsCharSets : public testing::TestWithParam<CharSetCase> {};

TEST_P(WindowsCharSets, GiveScriptAndCandidates) {
    const CharSetCase& c = GetParam();
    CFarEastEncoding farEast;
    Fonts candidates;
    EXPECT_EQ(farEast.GetEncodingScript(c.charSet, &candidates), c.script);
    EXPECT_EQ(candidates, c.candidates);
}

// The values 0 and -1 are ordinary input here and give no script and no candidates.
INSTANTIATE_TEST_SUITE_P(FarEast, WindowsCharSets,
                         testing::Values(CharSetCase{128, 1, kJapanese},
                                         CharSetCase{129, 3, kKorean},
                                         CharSetCase{134, 25, kSimplified},
                                         CharSetCase{136, 2, kTraditional}, CharSetCase{0, 0, {}},
                                         CharSetCase{-1, 0, {}}));

TEST(FarEast, PredefinedFontsNeedAListAndAKnownLanguage) {
    CFarEastEncoding farEast;
    // The call must return without touching the null list; a crash here is the failure.
    farEast.PredefinedFonts(languageKorean, nullptr);  // nothing to append to
    Fonts fonts;
    // Neither 5 nor 0 is a language with predefined fonts. The same list is used again below, so
    // it equals the Korean fonts only if these two calls added nothing.
    farEast.PredefinedFonts(5, &fonts);
    farEast.PredefinedFonts(0, &fonts);
    EXPECT_TRUE(fonts.empty());
    farEast.PredefinedFonts(languageKorean, &fonts);
    EXPECT_EQ(fonts, kKorean);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The title font for CJK font names, found among the host's system fonts.

namespace {

// These tests need the host fixture, unlike the lookups above, because the title font is searched
// for among the system fonts.
class TitleFonts : public fmtest::FontModelTest {};

// The three fonts differ in where a script could come from: the first has a Japanese CMap as its
// Encoding, the second only a WinCharSet of 129, and the third Identity-H, which names no script.
TEST_F(TitleFonts, FarEastFontsGetOneAndUseItForNonLatinNames) {
    fmtest::FontDocument doc;
    std::string japanese = doc.AddFont(
        "<< /Type /Font /Subtype /Type0 /BaseFont /Mincho /Encoding /90ms-RKSJ-H "
        "/DescendantFonts [" +
        doc.Object("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Mincho /CIDSystemInfo << "
                   "/Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> >>") +
        "] >>");
    // An ordinary Latin font by name and type, so script 3 can come from the WinCharSet entry
    // alone.
    std::string charSet =
        doc.AddFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /WinCharSet 129 >>");
    std::string identity = doc.AddFont(
        "<< /Type /Font /Subtype /Type0 /BaseFont /Plain /Encoding /Identity-H "
        "/DescendantFonts [" +
        doc.Object("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Plain /CIDSystemInfo << "
                   "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>") +
        "] >>");
    auto& opened = Open(doc);
    const std::string cjkName = "\xE6\x98\x8E\xE6\x9C\x9D";  // two ideographs in UTF-8

    for (const std::string& font : {japanese, charSet}) {
        auto model = opened.Model(font);
        EXPECT_NE(model->GetCIDTitlePDEFont(), nullptr) << font;
        EXPECT_TRUE(model->IsFarEastEncoding()) << font;
        // Having a title font does not mean using it: a name in Latin letters is drawn without it,
        // and only the ideographs ask for it.
        EXPECT_FALSE(model->IsFarEastTitleFontNeeded("Mincho")) << font;
        EXPECT_TRUE(model->IsFarEastTitleFontNeeded(cjkName)) << font;
    }
    EXPECT_EQ(opened.Model(japanese)->GetEncodingScript(), 1);
    EXPECT_EQ(opened.Model(charSet)->GetEncodingScript(), 3);

    auto model = opened.Model(identity);
    EXPECT_EQ(model->GetCIDTitlePDEFont(), nullptr);
    EXPECT_FALSE(model->IsFarEastEncoding());
    // Without a script there is no title font to switch to, so the answer is false even for the
    // name in ideographs.
    EXPECT_FALSE(model->IsFarEastTitleFontNeeded(cjkName));
    // A descendant asks its parent for the script.
    ASSERT_EQ(model->GetNumOfDescendantFonts(), 1);
    EXPECT_EQ(model->GetNthDescendantFonts(0)->GetEncodingScript(), 0);
}

}  // namespace
