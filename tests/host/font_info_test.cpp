// What the PDModel font operations tell about a font: names, encodings, embedding, code to
// Unicode, and the system fonts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fixtures/font_fixtures.h"
#include "fixtures/pdf_builder.h"
#include "font_test_util.h"

namespace {

using namespace host;
using fonttest::Doc;

// Checks the font operations on fonts built from dictionary text or from fixtures. A test that
// needs a document makes its own Doc, puts the font dictionary in that document's QPDF and turns
// it into a PDFont with doc.Font, or into a page-content font with doc.PDE. The operation under
// test then works on that handle, so handles are used only while their Doc lives. System fonts
// take another path: Find gives a PDSysFont, which becomes a PDE font and then a dictionary in a
// target document. An ArrayCase pairs an /Encoding value with spot checks of the array it
// produces.
struct ArrayCase {
    const char* what;
    const char* encoding;                               // the /Encoding value
    std::vector<std::pair<int, const char*>> expected;  // code, name (null: no entry)
};

// In /Differences a number sets the next code, and each name takes that code and moves on by one.
// So [65 /x /y (junk) 100 /z] gives 65 x and 66 y; the string is skipped without using up a code,
// 67 keeps MacRoman's C, and 100 gives z.
TEST(FontInfo, EncodingArrays) {
    const ArrayCase cases[] = {
        {"named base encoding",
         "/WinAnsiEncoding",
         {{0x41, "A"}, {0x80, "Euro"}, {0x27, "quotesingle"}, {0x00, nullptr}}},
        {"base encoding overlaid by Differences",
         "<< /BaseEncoding /MacRomanEncoding /Differences [65 /x /y (junk) 100 /z] >>",
         {{65, "x"}, {66, "y"}, {67, "C"}, {100, "z"}, {0xDB, "currency"}}},
        {"Differences alone set only the differences",
         "<< /Differences [65 /x /y] >>",
         {{65, "x"}, {66, "y"}, {67, nullptr}, {32, nullptr}}},
        {"an unknown base encoding name gives no entries", "/FooEncoding", {{65, nullptr}}},
    };
    Doc doc;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new font object for each case, since there is one PDFont handle per font object and no
        // encoding may carry over from the case before.
        auto dict = fixtures::FontFromText(doc.Pdf(),
                                           "<< /Type /Font /Subtype /Type1 /BaseFont "
                                           "/Helvetica >>");
        dict.replaceKey("/Encoding", QPDFObjectHandle::parse(c.encoding));
        PDFont font = doc.Font(dict);
        char** array = font::GetEncodingArray(font);
        // An unknown base encoding name still yields an array, one without entries. The assertion
        // stops here on null because the array is indexed next.
        ASSERT_NE(array, nullptr);
        for (auto [code, name] : c.expected) {
            if (name) {
                ASSERT_NE(array[code], nullptr) << code;
                EXPECT_STREQ(array[code], name) << code;
            } else {
                EXPECT_EQ(array[code], nullptr) << code;
            }
        }
        // The caller owns the array and gives it back together with the font it came from.
        font::FreeEncodingArray(font, array);
    }
    // Without /Encoding there is no array, also for a composite font.
    EXPECT_EQ(font::GetEncodingArray(doc.Font(fixtures::FontFromText(
                  doc.Pdf(), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"))),
              nullptr);
    // This font does have an /Encoding, but it names a CMap, which has no list of one glyph name
    // per code to return.
    EXPECT_EQ(font::GetEncodingArray(doc.Font(fixtures::CompositeFont(
                  doc.Pdf(), QPDFObjectHandle::newName("/Identity-H"), ""))),
              nullptr);
}

// The result is a string when /Encoding is itself a name, be it a base encoding or a predefined
// CMap. A dictionary that holds only Differences and a missing /Encoding both give null.
TEST(FontInfo, EncodingNames) {
    Doc doc;
    auto named = fixtures::FontFromText(doc.Pdf(),
                                        "<< /Subtype /Type1 /BaseFont /Helvetica "
                                        "/Encoding /WinAnsiEncoding >>");
    auto custom = fixtures::FontFromText(
        doc.Pdf(), "<< /Subtype /Type1 /BaseFont /X /Encoding << /Differences [1 /a] >> >>");
    auto none = fixtures::FontFromText(doc.Pdf(), "<< /Subtype /Type1 /BaseFont /X >>");
    auto cid = fixtures::CompositeFont(doc.Pdf(), QPDFObjectHandle::newName("/90ms-RKSJ-H"), "");
    EXPECT_STREQ(font::GetEncodingName(doc.Font(named)), "WinAnsiEncoding");
    EXPECT_EQ(font::GetEncodingName(doc.Font(custom)), nullptr);
    EXPECT_EQ(font::GetEncodingName(doc.Font(none)), nullptr);
    EXPECT_STREQ(font::GetEncodingName(doc.Font(cid)), "90ms-RKSJ-H");
}

TEST(FontInfo, HandlesNamesAndKinds) {
    Doc doc;
    auto helv = fixtures::StandardFont(doc.Pdf(), "Helvetica");
    PDFont font = doc.Font(helv);
    EXPECT_EQ(doc.Font(helv), font);  // one handle per font object
    EXPECT_EQ(fonttest::NameOf(font, false), "Helvetica");
    EXPECT_STREQ(AtomName(font::GetSubtype(font)), "Type1");
    EXPECT_FALSE(font::IsEmbedded(font));
    EXPECT_EQ(font::GetDescendant(font), nullptr);
    // The handle leads back to the very dictionary it was made from.
    EXPECT_TRUE(CosTableImpl().CosObjEqual(font::GetCosObj(font), doc.Wrap(helv)));

    PDFont t3 = doc.Font(fixtures::Type3Font(doc.Pdf(), "[0.01 0 0 0.02 0 0]", "[50]"));
    EXPECT_EQ(fonttest::NameOf(t3, false), "T3");
    ASFixedMatrix m;
    font::GetFontMatrix(t3, &m);
    // The fixture's a and d differ, 0.01 against 0.02, so a mix-up of the two would show.
    EXPECT_EQ(m.a, FloatToFixed(0.01));
    EXPECT_EQ(m.d, FloatToFixed(0.02));
    // The same m is used again, so the Type 3 values must be overwritten: a font without a matrix
    // of its own gets the 1/1000 scale.
    font::GetFontMatrix(font, &m);
    EXPECT_EQ(m.a, FloatToFixed(0.001));
    EXPECT_EQ(m.b, 0);

    PDFont tt = doc.Font(fixtures::EmbeddedTrueType(doc.Pdf()));
    EXPECT_TRUE(font::IsEmbedded(tt));

    auto cidDict = fixtures::CompositeFont(doc.Pdf(), QPDFObjectHandle::newName("/Identity-H"), "");
    PDFont cid = doc.Font(cidDict);
    PDFont descendant = font::GetDescendant(cid);
    ASSERT_NE(descendant, nullptr);
    EXPECT_STREQ(AtomName(font::GetSubtype(descendant)), "CIDFontType0");
    EXPECT_FALSE(font::IsEmbedded(cid));
    // QPDF handles share the object behind them, so this change reaches the font that cid stands
    // for. IsEmbedded has already answered false once and must look again instead of keeping that
    // answer. The content "x" is no font program; the presence of the key decides.
    cidDict.getKey("/DescendantFonts")
        .getArrayItem(0)
        .getKey("/FontDescriptor")
        .replaceKey("/FontFile3", QPDFObjectHandle::newStream(&doc.Pdf(), "x"));
    EXPECT_TRUE(font::IsEmbedded(cid));  // through its descendant

    // A dictionary that is not a font still has a handle; it makes no page-content font.
    auto notFont = fixtures::FontFromText(doc.Pdf(), "<< /Type /Annot >>");
    EXPECT_NE(doc.Font(notFont), nullptr);
    EXPECT_EQ(doc.PDE(notFont), nullptr);
    // The dictionary has no /Subtype, which gives the null atom and not an error.
    EXPECT_EQ(font::GetSubtype(doc.Font(notFont)), ASAtomNull);
}

TEST(FontInfo, BadHandlesAreErrors) {
    Doc doc;
    // Runs f and returns the code of the host Error it throws, or errNoError if it returns
    // normally, so a call that wrongly succeeds shows up as a plain mismatch.
    auto code = [](auto&& f) {
        try {
            f();
        } catch (const Error& e) {
            return e.Code();
        }
        // A lambda without a declared return type needs the same type from each return, hence the
        // cast.
        return static_cast<ASInt32>(errNoError);
    };
    // An empty object and a real object of the wrong type are told apart: the first is
    // errBadObject, the integer 3 below is errBadObjectType.
    EXPECT_EQ(code([] { font::FromCosObj(CosObj()); }), errBadObject);
    EXPECT_EQ(code([&] { font::FromCosObj(doc.Wrap(QPDFObjectHandle::newInteger(3))); }),
              errBadObjectType);
    EXPECT_EQ(code([] { font::GetSubtype(nullptr); }), errBadObject);
}

// With the flag set, GetName gives the key under which the AcroForm's /DR lists the font, here
// Helv. A font that is not listed there falls back to its own name.
TEST(FontInfo, NameUnderWhichTheFormKnowsTheFont) {
    Doc doc;
    auto helv = fixtures::StandardFont(doc.Pdf(), "Helvetica");
    auto other = fixtures::StandardFont(doc.Pdf(), "Courier");
    auto dr = QPDFObjectHandle::newDictionary();
    // This dictionary becomes the /Font entry inside /DR, not /DR itself.
    dr.replaceKey("/Helv", helv);
    auto acroForm = QPDFObjectHandle::newDictionary();
    acroForm.replaceKey("/DR", QPDFObjectHandle::parse("<< >>"));
    // getKey returns a handle to the dictionary held in acroForm, so the replacement changes
    // acroForm in place.
    acroForm.getKey("/DR").replaceKey("/Font", dr);
    doc.Pdf().getRoot().replaceKey("/AcroForm", acroForm);
    EXPECT_EQ(fonttest::NameOf(doc.Font(helv), true), "Helv");
    EXPECT_EQ(fonttest::NameOf(doc.Font(helv), false), "Helvetica");
    EXPECT_EQ(fonttest::NameOf(doc.Font(other), true), "Courier");  // not in /DR
}

// Converts bytes and returns the UTF-16BE output, or nothing if the call fails. The buffer has one
// byte more than room and is filled with 0xEE; trailing 0xEE bytes are cut off. With room 2 and
// the euro it holds 20 AC EE and gives 20 AC, while a write past room would leave a third byte in
// the result. An expected value must not end in 0xEE, as that byte would be cut too.
std::vector<unsigned char> Xlate(PDFont font, const std::string& bytes, int room) {
    std::vector<unsigned char> out(static_cast<size_t>(room) + 1, 0xEE);
    ASInt32 r = font::XlateToUCS(font, reinterpret_cast<const unsigned char*>(bytes.data()),
                                 static_cast<ASInt32>(bytes.size()), out.data(), room);
    if (r != 0) return {};
    while (!out.empty() && out.back() == 0xEE) out.pop_back();
    return out;
}

TEST(FontInfo, CodesToUnicode) {
    Doc doc;
    // The Differences start at 1, so codes 1 to 4 are uni0041, u1D400, nosuchglyph and f_i. The
    // other codes keep WinAnsi, where 0x80 is Euro.
    PDFont helv = doc.Font(fixtures::FontFromText(
        doc.Pdf(),
        "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding "
        "/WinAnsiEncoding /Differences [1 /uni0041 /u1D400 /nosuchglyph /f_i] >> >>"));
    PDFont symbol = doc.Font(fixtures::FontFromText(doc.Pdf(),
                                                    "<< /Subtype /Type1 "
                                                    "/BaseFont /Symbol >>"));
    // Codes of this CMap are UCS-2 already, so they come out as they went in.
    PDFont uni = doc.Font(
        fixtures::CompositeFont(doc.Pdf(), QPDFObjectHandle::newName("/UniJIS-UCS2-H"), ""));
    // Identity codes are bare CIDs, which say nothing about Unicode, so the conversion has to
    // fail.
    PDFont identity =
        doc.Font(fixtures::CompositeFont(doc.Pdf(), QPDFObjectHandle::newName("/Identity-H"), ""));
    using V = std::vector<unsigned char>;
    EXPECT_EQ(Xlate(helv, "\x80", 2), (V{0x20, 0xAC}));
    EXPECT_EQ(Xlate(helv, "\x01", 2), (V{0x00, 0x41}));
    // U+1D400 needs a surrogate pair: 0x1D400 - 0x10000 is 0xD400, its upper ten bits 0x35 give
    // D835 and its lower ten bits 0 give DC00.
    EXPECT_EQ(Xlate(helv, "\x02", 4), (V{0xD8, 0x35, 0xDC, 0x00}));
    EXPECT_EQ(Xlate(helv, "\x02", 2), V{});  // does not fit
    EXPECT_EQ(Xlate(helv, "\x03", 2), V{});  // unknown glyph name
    // A name joined by an underscore gives each of its parts, f and then i, so one code needs four
    // bytes.
    EXPECT_EQ(Xlate(helv, "\x04", 4), (V{0x00, 0x66, 0x00, 0x69}));
    // Without /Encoding the built-in encoding of Symbol applies, where the code of "a" is alpha,
    // U+03B1.
    EXPECT_EQ(Xlate(symbol, "a", 2), (V{0x03, 0xB1}));
    EXPECT_EQ(Xlate(uni, "\x30\x42", 2), (V{0x30, 0x42}));
    // The length is spelled out because the string begins with a zero byte, at which a plain
    // literal would end.
    EXPECT_EQ(Xlate(identity, std::string("\x00\x41", 2), 2), V{});
}

// One code point comes back per name, and 0 stands for none. A suffix is dropped, so a.sc gives a,
// and f_i gives only its first part, unlike XlateToUCS. The surrogate uniD800 and the lowercase
// digits of uni20ac are refused.
TEST(FontInfo, GlyphNamesToUnicode) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"A", 0x41},        {"Euro", 0x20AC}, {"uni20AC", 0x20AC}, {"u1F600", 0x1F600},
        {"a.sc", 0x61},     {"f_i", 0x66},    {"uniD800", 0},      {"uni20ac", 0},
        {"nosuchglyph", 0}, {"", 0},          {"space", 0x20},     {"germandbls", 0xDF},
    };
    for (auto [name, cp] : cases) EXPECT_EQ(font::GlyphNameToUnicode(name), cp) << name;
    EXPECT_EQ(font::GlyphNameToUnicode(nullptr), 0u);
}

// Looks a system font up by its name, which the attributes hold in interned form. The result is
// null when the table has no such font.
PDSysFont Find(const char* name) {
    PDSysFontAttrs attrs;
    attrs.name = Intern(name);
    return PDSysFontTableImpl().PDFindSysFont(&attrs, sizeof attrs, 1);
}

TEST(FontInfo, SystemFonts) {
    EXPECT_NE(Find("Helvetica"), nullptr);
    EXPECT_NE(Find("ZapfDingbats"), nullptr);
    EXPECT_EQ(Find("Arial"), nullptr);
    EXPECT_EQ(Find("Verdana"), nullptr);
    for (const char* cjk : {"KozGoPro-Medium", "KozMinProVI-Regular", "Hiragino Mincho Pro W3",
                            "AdobeMyungjoStd-Medium", "AppleMyungjo Regular", "AdobeMingStd-Light",
                            "Apple LiSung Light", "AdobeSongStd-Light", "STSong Regular"}) {
        EXPECT_NE(Find(cjk), nullptr) << cjk;
    }

    Doc target;
    // The smart pointer releases the PDE font when the test ends.
    fonttest::PDEFontPtr helv(font::PDEFontFromSysFont(Find("Helvetica"), 3));
    EXPECT_FALSE(font::PDEFontIsMultiByte(helv.get()));
    ASInt16 widths[256];
    font::PDEFontGetWidths(helv.get(), widths);
    EXPECT_EQ(widths[65], 667);
    QPDFObjectHandle dict = font::PDEFontDictFor(helv.get(), &target.Get()->cos);
    EXPECT_TRUE(dict.isIndirect());
    EXPECT_EQ(dict.getKey("/BaseFont").getName(), "/Helvetica");
    EXPECT_EQ(dict.getKey("/Encoding").getName(), "/WinAnsiEncoding");
    // Equal object and generation numbers within one document mean the same object, not just an
    // equal copy.
    EXPECT_EQ(font::PDEFontDictFor(helv.get(), &target.Get()->cos).getObjGen(),
              dict.getObjGen());  // made once per document

    fonttest::PDEFontPtr dingbats(font::PDEFontFromSysFont(Find("ZapfDingbats"), 3));
    // ZapfDingbats has its own built-in encoding; WinAnsi would name glyphs that it does not have.
    EXPECT_FALSE(font::PDEFontDictFor(dingbats.get(), &target.Get()->cos).hasKey("/Encoding"));

    // One font for each of the four character collections. The index i also picks the entry in
    // cmaps, so both arrays and the loop bound must change together.
    const std::pair<const char*, const char*> cjk[] = {{"KozMinProVI-Regular", "Japan1"},
                                                       {"AppleMyungjo Regular", "Korea1"},
                                                       {"AdobeMingStd-Light", "CNS1"},
                                                       {"STSong Regular", "GB1"}};
    const char* cmaps[] = {"/UniJIS-UCS2-H", "/UniKS-UCS2-H", "/UniCNS-UCS2-H", "/UniGB-UCS2-H"};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(cjk[i].first);
        fonttest::PDEFontPtr f(font::PDEFontFromSysFont(Find(cjk[i].first), 3));
        EXPECT_TRUE(font::PDEFontIsMultiByte(f.get()));
        QPDFObjectHandle d = font::PDEFontDictFor(f.get(), &target.Get()->cos);
        EXPECT_EQ(d.getKey("/Subtype").getName(), "/Type0");
        EXPECT_EQ(d.getKey("/Encoding").getName(), cmaps[i]);
        QPDFObjectHandle cid = d.getKey("/DescendantFonts").getArrayItem(0);
        EXPECT_EQ(cid.getKey("/Subtype").getName(), "/CIDFontType0");
        EXPECT_EQ(cid.getKey("/CIDSystemInfo").getKey("/Ordering").getUTF8Value(), cjk[i].second);
        QPDFObjectHandle descriptor = cid.getKey("/FontDescriptor");
        EXPECT_TRUE(descriptor.isDictionary());
        // The descriptor describes the font, but none of the three keys that could hold a font
        // program is present.
        EXPECT_FALSE(descriptor.hasKey("/FontFile") || descriptor.hasKey("/FontFile2") ||
                     descriptor.hasKey("/FontFile3"));
    }
    // Find returns null for an unknown name, so passing its result on unchecked ends in an Error
    // and not in a null font.
    EXPECT_THROW(font::PDEFontFromSysFont(nullptr, 3), Error);
}

}  // namespace
