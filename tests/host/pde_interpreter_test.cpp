// The content interpreter: text matrices through the text and graphics state operators, code
// splitting, inline images, forms, marked content and the bounds on hostile content.
#include <gtest/gtest.h>

#include <qpdf/QPDFObjectHandle.hh>

#include "fixtures/pdf_builder.h"
#include "fixtures/scan_fixtures.h"
#include "host_limits.h"
#include "pde/pde_model.h"
#include "pde_test_support.h"

namespace {

using host::pde::Matrix;
using host::pde::ReadContentData;
using host::pde::ReadResult;
using host::pde::ReadStatus;
using namespace pdetest;

// Every test gets a fresh document, fonts and resource dictionary. qpdf handles share the object
// they refer to, so a test can add /XObject to resources after SetUp and the next Read sees it.
class InterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        pdf = fixtures::NewDocument();
        cos.qpdf = pdf;
        fonts = QPDFObjectHandle::newDictionary();
        // The cases depend on how these fonts split a string: F1 takes one byte per code, F2 and
        // F3 take two, and F3 advances downwards instead of to the right. Text shown with F4
        // yields no glyphs.
        fonts.replaceKey("/F1", FakeFontDict(*pdf, "Simple"));
        fonts.replaceKey("/F2", FakeFontDict(*pdf, "Wide"));
        fonts.replaceKey("/F3", FakeFontDict(*pdf, "Vert"));
        fonts.replaceKey("/F4", FakeFontDict(*pdf, "Unusable"));
        resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", fonts);
    }

    // Starts from the identity matrix, so the expected matrices follow from the operators alone.
    // The resources are used as they stand at the call: a test that needs more of them must add
    // them first.
    ReadResult Read(const std::string& content) {
        return ReadContentData(content, resources, Matrix{}, &cos, provider);
    }

    std::shared_ptr<QPDF> pdf;
    host::detail::CosDocImpl cos;
    QPDFObjectHandle fonts, resources;
    // Made anew with the fixture, so its load count covers just the reads of one test.
    FakeFonts provider;
};

struct ExpectedGlyph {
    // The bytes of the code in hex, whose length shows how the string was split. With F2, <004142>
    // gives 0041 and then 42: the odd byte at the end becomes a code by itself.
    const char* hex;
    // Font size, scaling, rise, text matrix and current matrix multiplied together. In
    // CmAndSaveRestore, 5 5 Td under 2 0 0 2 10 20 cm puts A at 2*5+10 = 20 and 2*5+20 = 30, and
    // size 10 becomes 20.
    Matrix trm;
};

struct TextCase {
    const char* name;
    const char* content;
    // In the order shown. A TJ number moves the next glyph by minus its thousandths of the font
    // size: after A ends at 5, -1000 adds 10, so B starts at 15 and ends at 20, and 500 takes 5
    // back, so C starts at 15 as well.
    std::vector<ExpectedGlyph> glyphs;
};

// Fonts of size 10 advance 5 units per code; the fake fonts give every code 500/1000 em.
const TextCase kTextCases[] = {
    {"Td",
     "BT /F1 10 Tf 100 200 Td (AB) Tj ET",
     {{"41", {10, 0, 0, 10, 100, 200}}, {"42", {10, 0, 0, 10, 105, 200}}}},
    {"TdAccumulates",
     "BT /F1 10 Tf 100 200 Td 10 -20 Td (A) Tj ET",
     {{"41", {10, 0, 0, 10, 110, 180}}}},
    {"TJAdjustments",
     "BT /F1 10 Tf [(A) -1000 (B) 500 (C)] TJ ET",
     {{"41", {10, 0, 0, 10, 0, 0}}, {"42", {10, 0, 0, 10, 15, 0}}, {"43", {10, 0, 0, 10, 15, 0}}}},
    {"HorizontalScaling",
     "BT /F1 10 Tf 50 Tz (AB) Tj ET",
     {{"41", {5, 0, 0, 10, 0, 0}}, {"42", {5, 0, 0, 10, 2.5, 0}}}},
    {"Rise", "BT /F1 10 Tf 3 Ts 20 30 Td (A) Tj ET", {{"41", {10, 0, 0, 10, 20, 33}}}},
    {"CharAndWordSpacing",
     "BT /F1 10 Tf 1 Tc 2 Tw (A B) Tj ET",
     {{"41", {10, 0, 0, 10, 0, 0}}, {"20", {10, 0, 0, 10, 6, 0}}, {"42", {10, 0, 0, 10, 14, 0}}}},
    {"WordSpacingNotForTwoByteCodes",
     "BT /F2 10 Tf 2 Tw <00200041> Tj ET",
     {{"0020", {10, 0, 0, 10, 0, 0}}, {"0041", {10, 0, 0, 10, 5, 0}}}},
    {"CmAndSaveRestore",
     "q 2 0 0 2 10 20 cm BT /F1 10 Tf 5 5 Td (A) Tj ET Q BT /F1 10 Tf (B) Tj ET",
     {{"41", {20, 0, 0, 20, 20, 30}}, {"42", {10, 0, 0, 10, 0, 0}}}},
    {"TextStateSavedByQ",
     "q BT /F1 10 Tf 50 Tz ET Q BT /F1 8 Tf (A) Tj ET",
     {{"41", {8, 0, 0, 8, 0, 0}}}},
    {"TmTStarQuotes",
     "BT /F1 10 Tf 12 TL 1 0 0 1 50 700 Tm (A) Tj T* (B) Tj (C) ' 3 1 (D) \" ET",
     {{"41", {10, 0, 0, 10, 50, 700}},
      {"42", {10, 0, 0, 10, 50, 688}},
      {"43", {10, 0, 0, 10, 50, 676}},
      {"44", {10, 0, 0, 10, 50, 664}}}},
    {"TDSetsLeading",
     "BT /F1 10 Tf 0 700 Td 0 -14 TD (A) Tj T* (B) Tj ET",
     {{"41", {10, 0, 0, 10, 0, 686}}, {"42", {10, 0, 0, 10, 0, 672}}}},
    {"Rotated",
     "BT /F1 12 Tf 0 1 -1 0 100 100 Tm (AB) Tj ET",
     {{"41", {0, 12, -12, 0, 100, 100}}, {"42", {0, 12, -12, 0, 100, 106}}}},
    {"TwoByteCodes",
     "BT /F2 10 Tf <00410042> Tj ET",
     {{"0041", {10, 0, 0, 10, 0, 0}}, {"0042", {10, 0, 0, 10, 5, 0}}}},
    {"OddByteAtEnd",
     "BT /F2 10 Tf <004142> Tj ET",
     {{"0041", {10, 0, 0, 10, 0, 0}}, {"42", {10, 0, 0, 10, 5, 0}}}},
    {"FontsMixed",
     "BT /F1 10 Tf (A) Tj /F2 10 Tf <0041> Tj ET",
     {{"41", {10, 0, 0, 10, 0, 0}}, {"0041", {10, 0, 0, 10, 5, 0}}}},
    {"VerticalAdvancesDown",
     "BT /F3 10 Tf 100 500 Td <00410042> Tj ET",
     {{"0041", {10, 0, 0, 10, 100, 500}}, {"0042", {10, 0, 0, 10, 100, 490}}}},
    {"MissingFontResource",
     "BT /F9 10 Tf (A) Tj /F1 10 Tf (B) Tj ET",
     {{"42", {10, 0, 0, 10, 0, 0}}}},
    {"UnusableFont", "BT /F4 10 Tf (A) Tj /F1 10 Tf (B) Tj ET", {{"42", {10, 0, 0, 10, 0, 0}}}},
    {"MalformedOperandsPassedOver",
     "BT /F1 Tf (A) Tj /F1 10 Tf (x) 5 Td (B) Tj ET",
     {{"42", {10, 0, 0, 10, 0, 0}}}},
    {"UnknownOperatorsPassedOver",
     "BT /F1 10 Tf 1 2 3 foo ] >> (A) Tj ET",
     {{"41", {10, 0, 0, 10, 0, 0}}}},
    {"UnbalancedRestoreIgnored",
     "Q Q 2 0 0 2 0 0 cm Q BT /F1 10 Tf (A) Tj ET",
     {{"41", {20, 0, 0, 20, 0, 0}}}},
};

class TextMatrixTest : public InterpreterTest, public ::testing::WithParamInterface<TextCase> {};

// Spacing is added to the advance after a glyph. With 1 Tc 2 Tw, A moves on by 5+1 to 6 and the
// space by 5+1+2 to 14. Word spacing applies to the one-byte code 20 but not to the two-byte 0020,
// which moves on by 5 alone.
TEST_P(TextMatrixTest, GivesEveryCodeItsMatrix) {
    const TextCase& c = GetParam();
    ReadResult result = Read(c.content);
    ASSERT_EQ(result.status, ReadStatus::kOk);
    std::vector<Glyph> glyphs;
    CollectGlyphs(result.content.get(), glyphs);
    // Must be fatal, as the loop indexes both lists by i. It is also the check for text that has
    // to vanish: in MissingFontResource the A yields no glyph, and B still starts at 0 because the
    // lost text did not advance.
    ASSERT_EQ(glyphs.size(), c.glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
        EXPECT_EQ(Hex(glyphs[i].bytes), c.glyphs[i].hex) << "glyph " << i;
        ExpectMatrixNear(glyphs[i].trm, c.glyphs[i].trm, "glyph " + std::to_string(i));
    }
}

// The case name becomes part of the test name, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, TextMatrixTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The second Tf names the same resource at another size, and that must not load the font again.
// The size belongs to the text state, so both text objects can point at one font object.
TEST_F(InterpreterTest, TextObjectsShareTheirFontAndLoadItOncePerPage) {
    ReadResult result = Read("BT /F1 10 Tf (AB) Tj ET BT /F1 12 Tf (C) Tj ET");
    ASSERT_EQ(result.content->elems.size(), 2u);
    // The casts here are unchecked. They hold because each BT block shows text and nothing else in
    // the content makes an element.
    const auto& first = static_cast<const host::pde::TextObj&>(*result.content->elems[0]);
    const auto& second = static_cast<const host::pde::TextObj&>(*result.content->elems[1]);
    EXPECT_EQ(first.fonts.size(), 1u);
    EXPECT_EQ(first.fonts[0].font.get(), second.fonts[0].font.get());
    EXPECT_EQ(provider.loads, 1);
    EXPECT_EQ(first.runs.size(), 1u);
    EXPECT_EQ(first.chars.size(), 2u);
}

// Without a filter the data size follows from the dictionary: 4 samples of 8 bits in one gray
// component, for 1 row, make 4 bytes.
TEST_F(InterpreterTest, InlineImageDataThatLooksLikeOperatorsIsSkippedByItsSize) {
    // Four bytes of image data: "EI Q". Only the EI after them ends the image.
    ReadResult result =
        Read("q 10 0 0 10 0 0 cm BI /W 4 /H 1 /BPC 8 /CS /G ID EI Q\nEI Q BT /F1 10 Tf (A) Tj ET");
    ASSERT_EQ(result.status, ReadStatus::kOk);
    EXPECT_EQ(Outline(result.content.get()), "inline text(A)");
    ExpectMatrixNear(result.content->elems[0]->matrix, {10, 0, 0, 10, 0, 0}, "image");
    std::vector<Glyph> glyphs;
    CollectGlyphs(result.content.get(), glyphs);
    ASSERT_EQ(glyphs.size(), 1u);
    // Size 10 at the origin shows that the Q after the image was carried out. Under the image's
    // matrix the text would come out at size 100.
    ExpectMatrixNear(glyphs[0].trm, {10, 0, 0, 10, 0, 0}, "text after the image");
}

// With a filter the encoded length cannot be worked out from width and height, so the end has to
// be searched for. The first EI is followed by binary bytes and is passed over; the second is
// followed by BT and a font name, which read as content.
TEST_F(InterpreterTest, FilteredInlineImageEndsAtAnEIFollowedByContent) {
    std::string data("\x78\x9c EI \x01\x02\x03\xff", 10);
    ReadResult result = Read("BI /W 2 /H 2 /F /Fl ID " + data + " EI BT /F1 10 Tf (A) Tj ET");
    EXPECT_EQ(Outline(result.content.get()), "inline text(A)");
    const auto& image = static_cast<const host::pde::ImageObj&>(*result.content->elems[0]);
    // The element keeps the image from BI up to and including EI, not just the bytes between ID
    // and EI.
    EXPECT_EQ(image.inlineData.substr(0, 3), "BI ");
    EXPECT_EQ(image.inlineData.substr(image.inlineData.size() - 2), "EI");
}

// With no EI to be found, the second text block counts as image data, so text(B) is missing from
// the outline. The read still succeeds and keeps what came before the image.
TEST_F(InterpreterTest, InlineImageWithoutEndTakesTheRestOfTheStream) {
    ReadResult result = Read("BT /F1 10 Tf (A) Tj ET BI /W 1 /H 1 ID \x01\x02 BT (B) Tj ET");
    EXPECT_EQ(result.status, ReadStatus::kOk);
    EXPECT_EQ(Outline(result.content.get()), "text(A) inline");
}

// Fm1 draws Fm2, which draws Fm1 again. The inner Fm1 still becomes an element, but with empty
// content, which ends the cycle while the drawing stays visible in the outline.
TEST_F(InterpreterTest, FormsAreEnteredWithTheirMatrixAndASelfReferenceIsNotEnteredAgain) {
    auto fm1 = fixtures::FormXObject(*pdf, "BT /F1 10 Tf (X) Tj ET /Fm2 Do");
    auto fm2 = fixtures::FormXObject(*pdf, "BT /F1 10 Tf (Y) Tj ET /Fm1 Do");
    fm1.getDict().replaceKey("/Matrix", QPDFObjectHandle::parse("[1 0 0 1 10 0]"));
    // Fm1 has resources naming both forms; Fm2 has none and inherits them.
    auto fm1Res = QPDFObjectHandle::newDictionary();
    fm1Res.replaceKey("/Font", fonts);
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Fm1", fm1);
    xobjects.replaceKey("/Fm2", fm2);
    fm1Res.replaceKey("/XObject", xobjects);
    fm1.getDict().replaceKey("/Resources", fm1Res);
    resources.replaceKey("/XObject", xobjects);

    ReadResult result = Read("q 1 0 0 1 100 0 cm /Fm1 Do Q BT /F1 10 Tf (Z) Tj ET");
    ASSERT_EQ(result.status, ReadStatus::kOk);
    EXPECT_EQ(Outline(result.content.get()), "form[text(X) form[text(Y) form[]]] text(Z)");
    // The form element carries the matrix in force at Do, without the form's own /Matrix. That one
    // applies to the content: X lies at 100+10 = 110, and so does Y, because Fm2 has no matrix of
    // its own.
    ExpectMatrixNear(result.content->elems[0]->matrix, {1, 0, 0, 1, 100, 0}, "form");
    std::vector<Glyph> glyphs;
    CollectGlyphs(result.content.get(), glyphs);
    ASSERT_EQ(glyphs.size(), 3u);
    ExpectMatrixNear(glyphs[0].trm, {10, 0, 0, 10, 110, 0}, "X");
    ExpectMatrixNear(glyphs[1].trm, {10, 0, 0, 10, 110, 0}, "Y");
    ExpectMatrixNear(glyphs[2].trm, {10, 0, 0, 10, 0, 0}, "Z after the form");
}

// The stream claims a filter its bytes do not fit. The outline writes form- for a form without
// content, as against form[] for one whose content is empty, and the page goes on with the text
// after it.
TEST_F(InterpreterTest, FormThatCannotBeDecodedHasNoContent) {
    auto broken = pdf->newStream("this is not deflated data");
    broken.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    broken.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    broken.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Bad", broken);
    resources.replaceKey("/XObject", xobjects);
    ReadResult result = Read("/Bad Do BT /F1 10 Tf (A) Tj ET");
    EXPECT_EQ(result.status, ReadStatus::kOk);
    EXPECT_EQ(Outline(result.content.get()), "form- text(A)");
}

// Covers two things: text state outlives ET, so B and C need no Tf of their own, and marked
// content inside a BT block cuts the text into separate elements before, within and after it. The
// third EMC has nothing to close and is passed over.
TEST_F(InterpreterTest, MarkedContentNestsAndSplitsTextObjects) {
    ReadResult result = Read(
        "/P BMC BT /F1 10 Tf (A) Tj ET /Span <</MCID 0 /Alt (x)>> BDC BT (B) Tj ET EMC EMC EMC "
        "BT (C) Tj /Q BMC (D) Tj EMC (E) Tj ET");
    ASSERT_EQ(result.status, ReadStatus::kOk);
    EXPECT_EQ(Outline(result.content.get()),
              "mc/P[text(A) mc/Span[text(B)]] text(C) mc/Q[text(D)] text(E)");
    const auto& p = static_cast<const host::pde::ContainerObj&>(*result.content->elems[0]);
    const auto& span = static_cast<const host::pde::ContainerObj&>(*p.content->elems[1]);
    QPDFObjectHandle props = span.properties;
    // Fatal, so that getKey is not asked of something that is no dictionary.
    ASSERT_TRUE(props.isDictionary());
    EXPECT_EQ(props.getKey("/MCID").getIntValue(), 0);
}

// The 40 openings are never closed, and 40 has to lie above the nesting bound for the test to
// reach it. Openings past the bound add no container, so the text lands in the innermost one that
// was made.
TEST_F(InterpreterTest, NestingIsBoundedAndTheInnerTextStillCounts) {
    std::string content;
    for (int i = 0; i < 40; ++i) content += "/P BMC ";
    content += "BT /F1 10 Tf (A) Tj ET";
    ReadResult result = Read(content);
    ASSERT_EQ(result.status, ReadStatus::kOk);
    int depth = 0;
    const host::pde::ContentObj* c = result.content.get();
    // Goes down while the sole element is a container, and so stops at the content that holds the
    // text.
    while (c->elems.size() == 1 && c->elems[0]->type == host::kPDEContainer) {
        c = static_cast<const host::pde::ContainerObj&>(*c->elems[0]).content.get();
        ++depth;
    }
    EXPECT_EQ(depth, host::limits::Current().maxContentNesting);
    EXPECT_EQ(Outline(c), "text(A)");
}

// The path ended by n paints nothing and makes no element, which is why the image is element 2.
// The shading becomes an element although the resources do not name it.
TEST_F(InterpreterTest, PathsImagesAndShadingsBecomeElements) {
    auto image = pdf->newStream(std::string(4, '\0'));
    image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Im1", image);
    resources.replaceKey("/XObject", xobjects);
    ReadResult result = Read(
        "1 0 0 rg 10 10 50 50 re f 0 0 m 10 10 l S 0 0 m n q 20 0 0 20 5 5 cm /Im1 Do Q /Sh sh");
    EXPECT_EQ(Outline(result.content.get()), "path path image other");
    const auto& rect = static_cast<const host::pde::PathObj&>(*result.content->elems[0]);
    EXPECT_EQ(rect.paintOp, host::kPDEFill);
    // A re stays one rectangle segment and is not broken into lines.
    ASSERT_EQ(rect.segments.size(), 1u);
    EXPECT_EQ(rect.segments[0].type, host::kPDERect);
    EXPECT_EQ(rect.gstate.fill.family, host::pde::ColorSpaceObj::kRGB);
    EXPECT_EQ(rect.gstate.fill.value[0], 1);
    ExpectMatrixNear(result.content->elems[2]->matrix, {20, 0, 0, 20, 5, 5}, "image");
}

TEST_F(InterpreterTest, WorkBudgetStopsAPageThatDrawsAFormOverAndOver) {
    std::string many(10000, 'A');
    auto form = fixtures::FormXObject(*pdf, "BT /F1 1 Tf (" + many + ") Tj ET");
    // Copied before /XObject is added below, so the form's resources hold the fonts but not the
    // form itself.
    form.getDict().replaceKey("/Resources", resources.shallowCopy());
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Fm", form);
    resources.replaceKey("/XObject", xobjects);
    std::string content;
    // One draw more than the bound divides into: if the bound were 1000000, 101 draws would show
    // 1010000 characters. The form has to be charged at each draw, or the page would stay within
    // the budget.
    for (uint64_t i = 0; i <= host::limits::Current().maxPageItems / 10000; ++i)
        content += "/Fm Do\n";
    ReadResult result = Read(content);
    EXPECT_EQ(result.status, ReadStatus::kTooLarge);
}

// None of the openings is closed. A reader that called itself for each level would go 120000 calls
// deep, so nesting must be tracked without using the call stack.
TEST_F(InterpreterTest, DeeplyNestedArraysAndDictionariesAreOperandsNotRecursion) {
    std::string deep(100000, '[');
    std::string dict;
    for (int i = 0; i < 20000; ++i) dict += "<< /A ";
    ReadResult result = Read(deep + " " + dict + " BT /F1 10 Tf (A) Tj ET");
    EXPECT_EQ(result.status, ReadStatus::kOk);
}

// ---------------------------------------------------------------------------------------
// What the walk steps over, counted
// ---------------------------------------------------------------------------------------

struct WarningCase {
    const char* name;
    const char* content;
    // Expected counts, in this order. Nested BX sections silence unknown operators until the
    // outermost EX, so of foo, bar, baz and qux just qux counts. In ColourOperands, /P1 is a
    // missing resource, while 1 /N sc and 0.5 (x) SCN are the two syntax errors.
    uint32_t syntax, unknown, missing;
};

// F1 is a font of the resources, F9 is not; nothing else is in them.
const WarningCase kWarningCases[] = {
    {"Clean", "q 1 0 0 1 5 5 cm BT /F1 10 Tf [(A) -20 (B)] TJ ET Q [3 2] 0 d 1 j 0 J 4 M", 0, 0, 0},
    {"BadTokensAndStrayBrackets", "BT /F1 10 Tf ) (A) Tj >> } ] ET", 4, 0, 0},
    {"UnknownOperators", "BT /F1 10 Tf (A) Tj foo 1 2 bar ET", 0, 2, 0},
    {"UnknownInsideCompatibilitySections", "BX foo BX bar EX baz EX 1 2 qux", 0, 1, 0},
    {"WrongKindsAndCounts", "(x) 10 Tf /a /b m 1 2 3 Tj 1 cm 1 2 3 4 5 6 7 cm 1 /N 3 rg", 6, 0, 0},
    {"ColourOperands", "/Pattern cs /P1 scn 1 /N sc 0.5 (x) SCN", 2, 0, 1},
    {"UnbalancedRestoreAndMarkedContent", "q Q Q /P BMC EMC EMC", 2, 0, 0},
    {"UnclosedArrayAndInlineImage", "BT /F1 10 Tf [(A) Tj ET BI /W 1 /H 1 ID xx", 3, 0, 0},
    {"MissingResources",
     "BT /F9 10 Tf ET /X1 Do /G1 gs /CS1 cs /Sh1 sh /Span /MC0 BDC EMC /P /MC1 DP", 0, 0, 7},
};

class WarningTest : public InterpreterTest, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(WarningTest, CountsWhatTheWalkStepsOver) {
    const WarningCase& c = GetParam();
    ReadResult result = Read(c.content);
    // Damage is counted but does not fail the read: the status stays kOk in each case.
    EXPECT_EQ(result.status, ReadStatus::kOk);
    // An operator counts once, whatever is wrong with its operands. WrongKindsAndCounts has six:
    // Tf, m, Tj, the cm with one operand, the cm with seven and rg.
    EXPECT_EQ(result.warnings.syntaxErrors, c.syntax);
    EXPECT_EQ(result.warnings.unknownOperators, c.unknown);
    EXPECT_EQ(result.warnings.missingResources, c.missing);
}

INSTANTIATE_TEST_SUITE_P(Cases, WarningTest, ::testing::ValuesIn(kWarningCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Operands of the wrong kind skip the operator and leave the rest as it was; surplus operands
// before the declared ones are passed over.
TEST_F(InterpreterTest, OperatorsWithBadOperandsAreSkippedAndSurplusOnesPassedOver) {
    ReadResult result = Read("BT /F1 10 Tf 5 5 Td (x) 20 Tf 7 1 2 Td (A) Tj ET");
    std::vector<Glyph> glyphs;
    CollectGlyphs(result.content.get(), glyphs);
    ASSERT_EQ(glyphs.size(), 1u);
    // The size is still 10, as the Tf with a string for a name was skipped. 7 1 2 Td uses its last
    // two operands, so the origin moves from 5 5 to 5+1 = 6 and 5+2 = 7.
    ExpectMatrixNear(glyphs[0].trm, {10, 0, 0, 10, 6, 7}, "A");
    EXPECT_EQ(result.warnings.syntaxErrors, 2u);
}

// A form drawn twice on a page counts its damage once; a form's unknown operators inside a
// compatibility section of the page stay silent.
TEST_F(InterpreterTest, FormWarningsCountOncePerPage) {
    // One problem of each kind: F9 is missing, frob is unknown, and Q has no q within the form.
    // That Q counts as unbalanced even where the page has an open q around the Do.
    auto form = fixtures::FormXObject(*pdf, "BT /F9 10 Tf ET frob Q");
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Fm", form);
    resources.replaceKey("/XObject", xobjects);
    ReadResult result = Read("/Fm Do q /Fm Do Q /Fm Do");
    EXPECT_EQ(result.warnings.syntaxErrors, 1u);
    EXPECT_EQ(result.warnings.unknownOperators, 1u);
    EXPECT_EQ(result.warnings.missingResources, 1u);
    // Counting once does not mean drawing once: each Do still makes its own element.
    EXPECT_EQ(Outline(result.content.get()), "form[] form[] form[]");

    // A new read counts afresh, so the form's stray Q is reported again. BX silences the unknown
    // operator but not the syntax error.
    ReadResult silent = Read("BX /Fm Do EX");
    EXPECT_EQ(silent.warnings.unknownOperators, 0u);
    EXPECT_EQ(silent.warnings.syntaxErrors, 1u);
}

}  // namespace
