// The font model's answers about one font: names, encodings, predicates, boxes and the
// composite font's answers from its descendant.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Service.h"
#include "font/font_api.h"
#include "fontmodel_support.h"

namespace {

using fmtest::FontDocument;

class FontInformation : public fmtest::FontModelTest {};

// What counts is a plus sign in seventh place. In "AB+Helvetica" it stands third and in
// "ABCDEFG+Helvetica" eighth, so neither is a subset. The six characters before it may be lower
// case, digits or punctuation, and "ABCDEF+" shows that nothing has to follow.
TEST_F(FontInformation, SubsetTagIsSixCharactersAndAPlus) {
    const std::vector<std::pair<std::string, bool>> names = {
        {"ABCDEF+Helvetica", true}, {"AB+Helvetica", false}, {"ABCDEFG+Helvetica", false},
        {"ab1_-.+Helvetica", true}, {"Helvetica", false},    {"ABCDEF+", true},
    };
    FontDocument doc;
    std::vector<std::string> fonts;
    for (const auto& n : names)
        fonts.push_back(
            doc.AddFont("<< /Type /Font /Subtype /Type1 /BaseFont /" + n.first + " >>"));
    // Open() writes the document to disk, so the fonts are added before this call; one added later
    // would be missing from the file the host reads.
    auto& opened = Open(doc);
    for (size_t i = 0; i < names.size(); ++i) {
        auto model = opened.Model(fonts[i]);
        // The name keeps its subset tag; nothing is cut off in front of the plus sign.
        EXPECT_EQ(model->GetFontName(), names[i].first);
        EXPECT_EQ(model->IsSubset(), names[i].second) << names[i].first;
    }
}

TEST_F(FontInformation, EncodingsAndVerticalWriting) {
    // Taken from the string resources, so the expectations follow their text: 22 is the answer for
    // a font without /Encoding or with an empty encoding dictionary, 23 the answer once the
    // dictionary has /Differences.
    const std::string built = Service.GetStringByID(22), custom = Service.GetStringByID(23);
    struct Case {
        std::string encoding;  // the /Encoding value, empty: none
        std::string expected;
        bool vertical;
    };
    // A name is vertical when it is plain "V" or ends in "-V" with something in front of that.
    // "/-V" has the ending but nothing before it, and so counts as horizontal, like the "H" names
    // and the encodings that are not names.
    const std::vector<Case> cases = {
        {"/V", "V", true},
        {"/Identity-V", "Identity-V", true},
        {"/UniJIS-UCS2-V", "UniJIS-UCS2-V", true},
        {"/-V", "-V", false},
        {"/H", "H", false},
        {"/Identity-H", "Identity-H", false},
        {"", built, false},
        {"<< /Differences [65 /A] >>", custom, false},
        {"<< >>", built, false},
    };
    FontDocument doc;
    std::vector<std::string> fonts;
    // An empty encoding leaves the key out of the font altogether, which is a different input from
    // the empty dictionary in the last case.
    for (const auto& c : cases)
        fonts.push_back(doc.AddFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica " +
                                    (c.encoding.empty() ? "" : "/Encoding " + c.encoding) + " >>"));
    auto& opened = Open(doc);
    for (size_t i = 0; i < cases.size(); ++i) {
        auto model = opened.Model(fonts[i]);
        EXPECT_EQ(model->GetEncoding(), cases[i].expected) << cases[i].encoding;
        EXPECT_EQ(model->IsVerticalEncoding(), cases[i].vertical) << cases[i].encoding;
    }
}

// The first four cases are two pairs that differ by the descriptor alone: Helvetica and Arial
// count as core fonts without one and stop doing so with one. Type3 and Type0 fonts are refused
// although they have no descriptor of their own.
TEST_F(FontInformation, CoreFonts) {
    FontDocument doc;
    // One indirect descriptor serves both fonts, since its presence decides here and not its
    // content. The leading space lets the text be appended straight after a font name.
    const std::string descriptor =
        " /FontDescriptor " + doc.Object("<< /Type /FontDescriptor /FontName /Helvetica >>");
    const std::vector<std::pair<std::string, bool>> cases = {
        {"/Subtype /Type1 /BaseFont /Helvetica", true},
        {"/Subtype /TrueType /BaseFont /Arial", true},
        {"/Subtype /Type1 /BaseFont /Helvetica" + descriptor, false},
        {"/Subtype /TrueType /BaseFont /Arial" + descriptor, false},
        {"/Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000] "
         "/CharProcs << >> /Encoding << /Differences [] >> /FirstChar 0 /LastChar 0 /Widths [0]",
         false},
        {"/Subtype /Type0 /BaseFont /Comp /Encoding /Identity-H /DescendantFonts [" +
             doc.Object("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Comp /CIDSystemInfo "
                        "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>") +
             "]",
         false},
    };
    std::vector<std::string> fonts;
    for (const auto& c : cases) fonts.push_back(doc.AddFont("<< /Type /Font " + c.first + " >>"));
    auto& opened = Open(doc);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(opened.Model(fonts[i])->IsPDFCoreFont(), cases[i].second) << cases[i].first;
}

TEST_F(FontInformation, FirstLastWinCharSetAndBox) {
    FontDocument doc;
    // The box has five elements, of which the last, 77, must not reach the model.
    std::string integers = doc.AddFont(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 "
        "/WinCharSet 0 /FontBBox [-10 -200 1000 800 77] >>");
    // Each value here has the wrong form. 32.0 is a real and /Z a name, so the character range
    // falls back to 0 and 255; the real 1.0 gives the character set -1, which keeps "not given"
    // apart from the valid 0 above; and the box lacks its fourth element, which reads as 0.
    std::string reals = doc.AddFont(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32.0 /LastChar /Z "
        "/WinCharSet 1.0 /FontBBox [1 2 3] >>");
    auto& opened = Open(doc);
    auto model = opened.Model(integers);
    EXPECT_EQ(model->FirstChar(), 32);
    EXPECT_EQ(model->LastChar(), 126);
    EXPECT_EQ(model->GetWinCharSet(), 0);
    const float* box = model->GetFontBox();
    EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{-10, -200, 1000, 800}));
    model = opened.Model(reals);
    EXPECT_EQ(model->FirstChar(), 0);
    EXPECT_EQ(model->LastChar(), 255);
    EXPECT_EQ(model->GetWinCharSet(), -1);
    // Asked for again because the pointer obtained above came from the model that has just been
    // replaced.
    box = model->GetFontBox();
    EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{1, 2, 3, 0}));
}

TEST_F(FontInformation, HostAndModelReadTheSameFontBox) {
    // The host's Type3 extents use the exact box; the model keeps the integer values the
    // glyph cells have always been placed by. Both read the first four of the elements.
    FontDocument doc;
    const std::string font = doc.AddFont(
        "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [-10.6 "
        "-200.9 1000.2 800.7 5000] /CharProcs << >> /Encoding << /Differences [] >> "
        "/FirstChar 0 /LastChar 0 /Widths [0] >>");
    auto model = Open(doc).Model(font);
    // Reaches the host's own font object behind the PDEFont handle, so that its values can be
    // compared with the model's for the same dictionary.
    auto loaded = host::font::PDEFontLoaded(model->GetPDEFont());
    ASSERT_TRUE(loaded);
    EXPECT_NEAR(loaded->Ascent(), 800.7, 1e-9);
    EXPECT_NEAR(loaded->Descent(), -200.9, 1e-9);
    const float* box = model->GetFontBox();
    // The fractions are cut off towards zero, not rounded: -10.6 gives -10 where rounding would
    // give -11, and 800.7 gives 800 rather than 801.
    EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{-10, -200, 1000, 800}));
}

// OrientateFontBox() leaves its result in the model, and GetFontBoxOffset() answers from the box
// oriented last. The same argument 16 therefore gives different offsets below, and moving an
// offset check away from the call in front of it changes what it tests.
TEST_F(FontInformation, OrientedBoxAndOffset) {
    FontDocument doc;
    std::string font = doc.AddFont(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontBBox [0 -200 1000 800] >>");
    std::string deep = doc.AddFont(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontBBox [0 -900 1000 -100] >>");
    auto& opened = Open(doc);
    auto model = opened.Model(font);
    // Copies the four floats at once, so that a comparison holds its own values whatever the next
    // orientation does to the box. The model is captured by reference and has to be set before the
    // lambda is called.
    auto oriented = [&](TextOrientation f, TextOrientation c) {
        const float* b = model->OrientateFontBox(f, c);
        return std::vector<float>(b, b + 4);
    };
    // The second and fourth values change places, which puts 800 where the offset looks for the
    // bottom. That is above the baseline, so the offset is 0.
    EXPECT_EQ(oriented(TextOrientation0, TextOrientation180),
              (std::vector<float>{0, 800, 1000, -200}));
    EXPECT_FLOAT_EQ(model->GetFontBoxOffset(16), 0);
    // Here the two vertical values change sign instead: -200 and 800 become 200 and -800. With
    // -800 as the bottom, the offset for size 16 is -800 / 1000 * 16 = -12.8.
    EXPECT_EQ(oriented(TextOrientation90, TextOrientation180),
              (std::vector<float>{0, -800, 1000, 200}));
    EXPECT_FLOAT_EQ(model->GetFontBoxOffset(16), -12.8f);
    // Without rotation the box stays as it is in the font, and the offset is -200 / 1000 * 16 =
    // -3.2.
    EXPECT_EQ(oriented(TextOrientation0, TextOrientation0),
              (std::vector<float>{0, -200, 1000, 800}));
    EXPECT_FLOAT_EQ(model->GetFontBoxOffset(16), -3.2f);
    EXPECT_EQ(oriented(TextOrientation180, TextOrientationMixed),
              (std::vector<float>{0, -200, 1000, 800}));
    // This box lies wholly below the baseline, from -900 to -100. Its bottom would give -14.4 by
    // the same sum, but the expected offset is 0.
    model = opened.Model(deep);
    model->OrientateFontBox(TextOrientation0, TextOrientation0);
    EXPECT_FLOAT_EQ(model->GetFontBoxOffset(16), 0);
}

TEST_F(FontInformation, StandardEncodingNamesFillTheGaps) {
    FontDocument doc;
    // Code 98 is named B on purpose, where the standard name would be b, so that an overwritten
    // entry shows. Codes 0x61 and 0x21 are left open for the filling.
    const std::string differences = " /Encoding << /Differences [32 /space 98 /B] >>";
    auto simple = [&](const std::string& name, const std::string& extra = "") {
        return doc.AddFont("<< /Type /Font /Subtype /Type1 /BaseFont /" + name + differences +
                           extra + " >>");
    };
    std::string symbol = simple("Symbol");
    std::string helvetica = simple("Helvetica");
    std::string dingbats = simple("ZapfDingbats");
    // Symbol again, now with a descriptor whose flags mark it symbolic. It has no font file, so it
    // tests the flag apart from embedding.
    std::string symbolic =
        simple("Symbol", " /FontDescriptor " +
                             doc.Object("<< /Type /FontDescriptor /FontName /Symbol /Flags 4 >>"));
    // The opposite combination: flags that say nonsymbolic, but a font file in the descriptor.
    std::string embedded = simple(
        "Helvetica",
        " /FontDescriptor " + doc.Object("<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 "
                                         "/FontFile " +
                                         doc.Stream("font") + " >>"));
    auto& opened = Open(doc);
    auto name = [](const CFontInfo& f, int code) {
        // Both the array and a single entry may be null; either reads as "(none)", so a missing
        // name fails the comparison instead of crashing the test.
        char** names = f.GetEncodingArray();
        return names != nullptr && names[code] != nullptr ? std::string(names[code])
                                                          : std::string("(none)");
    };

    // The same code has a different standard name depending on the font: 0x61 is alpha in Symbol,
    // a in Helvetica and a60 in ZapfDingbats.
    for (const auto& [font, a, exclam] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {symbol, "alpha", "exclam"}, {helvetica, "a", "exclam"}, {dingbats, "a60", "a1"}}) {
        auto model = opened.Model(font);
        // Without this precondition a name that was there from the start would pass for one that
        // was filled in.
        ASSERT_FALSE(model->HasEncoding(0x61));
        model->AssignStandardEncodingNames();
        // Called twice on purpose: a second run has to find its own names in place and leave the
        // result as it was.
        model->AssignStandardEncodingNames();
        EXPECT_EQ(name(*model, 0x61), a) << font;
        EXPECT_EQ(name(*model, 0x21), exclam) << font;
        EXPECT_EQ(name(*model, 32), "space");  // names already there stay
        EXPECT_EQ(name(*model, 98), "B");
        // A code for which the standard encoding has no name is marked as notdef by the filling,
        // while 0x61 has received a real name.
        EXPECT_TRUE(model->IsNotdefEncoding(0));
        EXPECT_FALSE(model->IsNotdefEncoding(0x61));
    }
    // Neither font is filled, because its codes need not follow the standard names. Code 0 not
    // being notdef shows that the call left the gaps untouched rather than marking them.
    for (const std::string& font : {symbolic, embedded}) {
        auto model = opened.Model(font);
        model->AssignStandardEncodingNames();
        EXPECT_FALSE(model->HasEncoding(0x61)) << font;
        EXPECT_FALSE(model->IsNotdefEncoding(0)) << font;
    }
}

TEST_F(FontInformation, ErrorStatesKeepTheirOrderAndDuplicates) {
    FontDocument doc;
    std::string font = doc.AddFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    auto model = Open(doc).Model(font);
    EXPECT_TRUE(model->GetErrorStates().empty());
    model->AddErrorState(errGlyphTable);
    model->AddErrorState(errToUnicodeRemoved);
    model->AddErrorState(errGlyphTable);
    // The states form a list in order of arrival, not a set: adding errGlyphTable again appends it
    // a second time.
    EXPECT_EQ(model->GetErrorStates(),
              (std::vector<::ErrorCode>{errGlyphTable, errToUnicodeRemoved, errGlyphTable}));
    EXPECT_TRUE(model->HasErrorState(errToUnicodeRemoved));
    EXPECT_FALSE(model->HasErrorState(errToUnicodeCorrupt));
}

TEST_F(FontInformation, FontsThatCannotBeActivated) {
    FontDocument doc;
    std::string notAFont = doc.AddFont("<< /Type /Font /Subtype /Bogus /BaseFont /X >>");
    auto& opened = Open(doc);
    // A null object in place of a font dictionary; activation reports -1 for it, as it does for
    // the unknown subtype below.
    CFontInfo none(gCosHFT->CosNewNull(), nullptr);
    EXPECT_EQ(none.Activate(), -1);
    CFontInfo bogus(opened.Font(notAFont), nullptr);
    EXPECT_EQ(bogus.Activate(), -1);
    // After a failed activation the model can still be asked: pointers are null, texts empty,
    // predicates false, and the last character is the default 255.
    EXPECT_EQ(bogus.GetPDEFont(), nullptr);
    EXPECT_EQ(bogus.GetEncoding(), "");
    EXPECT_EQ(bogus.GetFontDescriptor(), nullptr);
    EXPECT_FALSE(bogus.HasToUnicodeSection());
    EXPECT_FALSE(bogus.HasGlyphWidth(0));
    EXPECT_EQ(bogus.LastChar(), 255);
    // Failing to activate is reported by the return value alone; the user is not asked anything.
    EXPECT_TRUE(m_host->Ui().confirms.empty());
}

TEST_F(FontInformation, CompositeFontsAnswerFromTheirDescendant) {
    FontDocument doc;
    // Everything the parent is asked for below stands in this CIDFont or its descriptor, and the
    // subset tag only in the descriptor's /FontName, as both /BaseFont entries are plain. The
    // CIDSet is a single byte, given with its length.
    std::string descendant = doc.Object(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Plain /WinCharSet 128 "
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> "
        "/FontDescriptor " +
        doc.Object("<< /Type /FontDescriptor /FontName /ABCDEF+Plain /Flags 4 /CharSet (/a) "
                   "/CIDSet " +
                   doc.Stream(std::string("\x40", 1)) + " /FontFile2 " + doc.Stream("12345") +
                   " >>") +
        " >>");
    std::string font = doc.AddFont(
        "<< /Type /Font /Subtype /Type0 /BaseFont /Plain /Encoding /Identity-H "
        "/DescendantFonts [" +
        descendant + "] >>");
    // The array also names the Type0 font itself, which is not followed.
    QPDFObjectHandle type0Object = doc.FontObject(font);
    // The handle shares the document's object, so the change is written out by Open(). It must
    // come before that call, and it makes the font refer to itself: following the entry would lead
    // back to the start.
    type0Object.getKey("/DescendantFonts").appendItem(type0Object);
    CosObj type0 = Open(doc).Font(font);
    // Makes sure that the self-reference survived writing and reading; otherwise the count of one
    // below would prove nothing.
    ASSERT_EQ(gCosHFT->CosArrayLength(gCosHFT->CosDictGet(type0, "DescendantFonts")), 2);
    // Built here instead of by Model(), because the result of Activate() is checked as well.
    CFontInfo model(type0, nullptr);
    ASSERT_EQ(model.Activate(), 0);
    ASSERT_EQ(model.GetNumOfDescendantFonts(), 1);
    EXPECT_EQ(model.GetNthDescendantFonts(1), nullptr);
    EXPECT_EQ(model.GetNthDescendantFonts(-1), nullptr);
    CFontInfo* child = model.GetNthDescendantFonts(0);
    ASSERT_NE(child->GetPDEFont(), nullptr) << "the host made no PDEFont of the CIDFont";
    // The child refers back to its parent by address, so the parent has to stay where it is while
    // the child is in use.
    EXPECT_EQ(child->GetParentFont(), &model);
    EXPECT_EQ(child->GetNumOfDescendantFonts(), 0);
    EXPECT_TRUE(model.IsEmbedded());
    EXPECT_TRUE(model.IsSubset());
    EXPECT_TRUE(model.HasCIDSet());
    EXPECT_TRUE(model.HasCharSet());
    EXPECT_EQ(model.GetWinCharSet(), 128);
    // The font file is the unfiltered text "12345", hence 5 bytes.
    EXPECT_EQ(model.GetFontFileLength(), 5);
    Font_CIDSystemInfo info;
    ASSERT_TRUE(model.GetCIDSystemInfo(&info));
    EXPECT_EQ(info.registry, "Adobe");
    EXPECT_EQ(info.ordering, "Japan1");
    EXPECT_EQ(info.supplement, 6);
    EXPECT_EQ(model.GetEncodingScript(), 1);  // from the descendant's Windows character set
    EXPECT_TRUE(model.IsFarEastEncoding());
}

TEST_F(FontInformation, CharacterCollectionNeedsRegistryAndOrdering) {
    FontDocument doc;
    std::string font = doc.AddFont(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /CIDSystemInfo << /Registry "
        "(Adobe) /Supplement 2 >> >>");
    auto model = Open(doc).Model(font);
    Font_CIDSystemInfo info;
    // A marker value: /Supplement 2 is present, but as /Ordering is missing the call must fail
    // without writing even the part it could read.
    info.supplement = -7;
    EXPECT_FALSE(model->GetCIDSystemInfo(&info));
    EXPECT_EQ(info.supplement, -7);
}

}  // namespace
