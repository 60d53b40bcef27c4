// The "ExtractsAs" table: what a code extracts as and from where, the state of embedded font
// programs (loaded with FreeType), and hostile fonts and programs.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fixtures/font_fixtures.h"
#include "fixtures/pdf_builder.h"
#include "fixtures/program_fixtures.h"
#include "font_test_util.h"

namespace {

using namespace host;
using fixtures::FontFromText;
using fixtures::ProgramSlot;

// Checks the "ExtractsAs" table through three calls: ExtractCode for the text of a code and its
// source, GetFontProgramInfo for the state of an embedded program, and HasGlyph for whether a code
// reaches a glyph. Each test builds font dictionaries in a document of its own, wraps them as
// CosObj and compares the records the table fills in. The larger tests are tables of cases whose
// builder functions run only when a document exists. Answers are kept per font object, so a font
// is finished before its first query, except in the last test, which changes one afterwards to
// show this. The slots below pair a font descriptor key with a stream /Subtype, so a program can
// also be put where it does not belong.
const ProgramSlot kFontFile{"/FontFile"};
const ProgramSlot kFontFile2{"/FontFile2"};
const ProgramSlot kType1C{"/FontFile3", "/Type1C"};
const ProgramSlot kCidType0C{"/FontFile3", "/CIDFontType0C"};
const ProgramSlot kOpenType{"/FontFile3", "/OpenType"};

// The cast is unchecked: only the name and version passed to the lookup tie the result to
// ExtractsAsTable, so they must change together with that type.
ExtractsAsTable& Table() {
    return *static_cast<ExtractsAsTable*>(LookupTable("ExtractsAs", MakeVersion(1, 0)));
}

QPDFObjectHandle Name(const char* name) { return QPDFObjectHandle::newName(name); }

// The font has both a ToUnicode stream and a usable encoding, so a case can tell which one
// answered: with <41> mapped to <0042>, code 0x41 gives U+0042 from the stream but "A", U+0041,
// from WinAnsiEncoding.
QPDFObjectHandle ToUnicodeFont(QPDF& pdf, const std::string& cmap) {
    auto font = FontFromText(
        pdf, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    font.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&pdf, cmap));
    return font;
}

// The body holds complete sections, bfchar or bfrange, each with its own count and end operator.
// Several may follow one another, and their order matters because a later mapping replaces an
// earlier one. The code space declared around them is one byte wide.
std::string BfChars(const std::string& body) {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
           "1 begincodespacerange <00> <FF> endcodespacerange\n" +
           body + "\nendcmap CMapName currentdict /CMap defineresource pop end end";
}

// One question to ExtractCode and the whole record expected back. The builder is a function
// because its objects must be made inside the document of the running case. An empty text goes
// with kExtractNone; glyphName is filled only where a glyph name led to the text, and is ""
// otherwise.
struct ExtractCase {
    const char* what;
    std::function<QPDFObjectHandle(QPDF&)> font;
    ASUns32 code;
    ASInt32 codeLen;
    bool useToUnicode;
    ExtractSource source;
    std::vector<ASUns32> text;
    const char* glyphName;
};

// The cases go down the chain of sources: ToUnicode, glyph names from /Encoding, the built-in
// encoding, the character collection, the program's own cmap or 'post' names, the bare CID, and
// finally nothing. Where it can, a case uses a code that two sources would answer differently, so
// a wrong order shows as wrong text.
TEST(ExtractsAs, EachSourceInItsOrder) {
    const std::string tt = fixtures::TrueTypeProgram();
    // A glyph of DejaVu Sans that no cmap entry reaches, named in 'post' (uni0311.case).
    const unsigned postGlyph = fixtures::GlyphOfName(tt, "uni0311.case");
    // Glyph numbers are looked up in the program instead of being written down, so they follow the
    // fixture. Both serve as codes below: with Identity-H and no CIDToGIDMap, the code is the CID
    // and the CID is the glyph number. A 0 here would silently turn those cases into the CID 0
    // case, hence the two assertions.
    const unsigned glyphA = fixtures::GlyphOfChar(tt, 'A');
    ASSERT_GT(postGlyph, 0u);
    ASSERT_GT(glyphA, 0u);
    const std::string simple = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica ";
    // Captures the program by reference, as the cases capture this lambda and the dictionary text.
    // That holds because the builders run in the loop at the end of this same test, while these
    // locals still live.
    auto identityCid = [&tt](QPDF& pdf, const std::string& ordering) {
        return fixtures::EmbeddingCidFont(
            pdf, Name("/Identity-H"), "/Subtype /CIDFontType2 " + fixtures::SystemInfo(ordering),
            tt, kFontFile2);
    };
    const ExtractCase cases[] = {
        {"ToUnicode bfchar wins over the encoding",
         [](QPDF& pdf) {
             return ToUnicodeFont(pdf, BfChars("1 beginbfchar <41> <0042> endbfchar"));
         },
         0x41,
         1,
         true,
         kExtractToUnicode,
         {0x42},
         ""},
        {"ToUnicode skipped on request",
         [](QPDF& pdf) {
             return ToUnicodeFont(pdf, BfChars("1 beginbfchar <41> <0042> endbfchar"));
         },
         0x41,
         1,
         false,
         kExtractGlyphName,
         {0x41},
         "A"},
        {"ToUnicode bfrange counts up the last unit of a ligature",
         [](QPDF& pdf) {
             // Code 0x02 is one past the start of the range, so 1 is added to the last UTF-16 unit
             // only: <0066 0069> becomes 0x66, 0x6A, with the first character unchanged.
             return ToUnicodeFont(pdf, BfChars("1 beginbfrange <01> <03> <00660069> endbfrange"));
         },
         0x02,
         1,
         true,
         kExtractToUnicode,
         {0x66, 0x6A},
         ""},
        {"ToUnicode bfrange with an array",
         [](QPDF& pdf) {
             // With an array, the code picks an element instead of counting up: 0x11 - 0x10 = 1
             // gives <D835DC00>. That is a surrogate pair and must come out as one code point:
             // 0x10000 + (0x35 << 10) + 0 = 0x1D400.
             return ToUnicodeFont(
                 pdf, BfChars("1 beginbfrange <10> <11> [<0061> <D835DC00>] endbfrange"));
         },
         0x11,
         1,
         true,
         kExtractToUnicode,
         {0x1D400},
         ""},
        {"ToUnicode: the later of two mappings wins",
         [](QPDF& pdf) {
             // The range starts at 0x04 with U+0061, so it gives code 0x05 U+0062, replacing the
             // U+0041 of the bfchar before it. Sections are therefore ranked by position in the
             // stream, not by bfchar before bfrange.
             return ToUnicodeFont(pdf, BfChars("1 beginbfchar <05> <0041> endbfchar\n"
                                               "1 beginbfrange <04> <06> <0061> endbfrange"));
         },
         0x05,
         1,
         true,
         kExtractToUnicode,
         {0x62},
         ""},
        {"ToUnicode without the code falls through to the encoding",
         [](QPDF& pdf) {
             // Falling through is decided per code: the stream maps only 0x41, so 0x43 is still
             // named by WinAnsiEncoding although the font has a ToUnicode stream.
             return ToUnicodeFont(pdf, BfChars("1 beginbfchar <41> <0042> endbfchar"));
         },
         0x43,
         1,
         true,
         kExtractGlyphName,
         {0x43},
         "C"},
        {"/Differences name through the Adobe Glyph List",
         [&simple](QPDF& pdf) {
             return FontFromText(pdf, simple + "/Encoding << /Differences [65 /Euro /f_i] >> >>");
         },
         0x41,
         1,
         true,
         kExtractGlyphName,
         {0x20AC},
         "Euro"},
        {"/Differences ligature name",
         [&simple](QPDF& pdf) {
             // The number in /Differences names the first code and the following names count up
             // from it: /Euro is 65 and /f_i is 66, which is 0x42. The underscore joins
             // components, so one code gives two characters.
             return FontFromText(pdf, simple + "/Encoding << /Differences [65 /Euro /f_i] >> >>");
         },
         0x42,
         1,
         true,
         kExtractGlyphName,
         {0x66, 0x69},
         "f_i"},
        {"uniXXXX name",
         [&simple](QPDF& pdf) {
             return FontFromText(pdf,
                                 simple + "/Encoding << /Differences [1 /uni0416 /u1F600] >> >>");
         },
         0x01,
         1,
         true,
         kExtractGlyphName,
         {0x416},
         "uni0416"},
        {"uXXXXX name",
         [&simple](QPDF& pdf) {
             // Code 2 is the second name after the 1. The "u" form takes more than four
             // hexadecimal digits, so it reaches U+1F600, beyond what the four-digit groups of
             // "uni" can write directly.
             return FontFromText(pdf,
                                 simple + "/Encoding << /Differences [1 /uni0416 /u1F600] >> >>");
         },
         0x02,
         1,
         true,
         kExtractGlyphName,
         {0x1F600},
         "u1F600"},
        {"named base encoding",
         [&simple](QPDF& pdf) {
             return FontFromText(pdf, simple + "/Encoding /MacRomanEncoding >>");
         },
         0x8E,
         1,
         true,
         kExtractGlyphName,
         {0xE9},
         "eacute"},
        {"BaseEncoding of an encoding dictionary",
         [&simple](QPDF& pdf) {
             return FontFromText(pdf, simple + "/Encoding << /BaseEncoding /WinAnsiEncoding >> >>");
         },
         0x80,
         1,
         true,
         kExtractGlyphName,
         {0x20AC},
         "Euro"},
        {"StandardEncoding of a standard font without /Encoding",
         [&simple](QPDF& pdf) { return FontFromText(pdf, simple + ">>"); },
         0x60,
         1,
         true,
         kExtractBuiltIn,
         {0x2018},
         "quoteleft"},
        {"built-in encoding of an embedded Type 1 program",
         [](QPDF& pdf) {
             // No /Encoding is passed, so the program's own encoding must name the code. Code 0x27
             // tells them apart: it is quoteright, U+2019, here, while WinAnsiEncoding would make
             // it quotesingle, U+0027.
             return fixtures::EmbeddingSimpleFont(pdf, "/Subtype /Type1 /BaseFont /ABCDEF+Nimbus",
                                                  fixtures::Type1Program(), kFontFile);
         },
         0x27,
         1,
         true,
         kExtractBuiltIn,
         {0x2019},
         "quoteright"},
        {"built-in encoding of an embedded CFF Dingbats program gives Dingbats names",
         [](QPDF& pdf) {
             // The BaseFont is not ZapfDingbats itself, yet "a1" must resolve to U+2701. The
             // Helvetica case further down gives the same name "a1" and expects nothing, so such
             // names may not be looked up for an ordinary font.
             return fixtures::EmbeddingSimpleFont(pdf, "/Subtype /Type1 /BaseFont /ABCDEF+Dings",
                                                  fixtures::DingbatsCffProgram(), kType1C,
                                                  "/Flags 4");
         },
         0x21,
         1,
         true,
         kExtractBuiltIn,
         {0x2701},
         "a1"},
        {"ZapfDingbats names",
         [](QPDF& pdf) {
             return FontFromText(pdf, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
         },
         0x6C,
         1,
         true,
         kExtractBuiltIn,
         {0x25CF},
         "a71"},
        {"ZapfDingbats has no glyph at 0x80",
         [](QPDF& pdf) {
             return FontFromText(pdf, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
         },
         0x80,
         1,
         true,
         kExtractNone,
         {},
         ""},
        {"Dingbats names only for Dingbats fonts",
         [&simple](QPDF& pdf) {
             return FontFromText(pdf, simple + "/Encoding << /Differences [33 /a1] >> >>");
         },
         0x21,
         1,
         true,
         kExtractNone,
         {},
         ""},
        {"Symbol names",
         [](QPDF& pdf) {
             return FontFromText(pdf, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
         },
         0x61,
         1,
         true,
         kExtractBuiltIn,
         {0x3B1},
         "alpha"},
        {"Adobe-Japan1 through 90ms-RKSJ-H",
         [](QPDF& pdf) { return fixtures::CompositeFont(pdf, Name("/90ms-RKSJ-H"), ""); },
         0x82A0,
         2,
         true,
         kExtractCollection,
         {0x3042},
         ""},
        {"Adobe-Japan1 through a one-byte code of 90ms-RKSJ-H",
         [](QPDF& pdf) { return fixtures::CompositeFont(pdf, Name("/90ms-RKSJ-H"), ""); },
         0x41,
         1,
         true,
         kExtractCollection,
         {0x41},
         ""},
        {"Adobe-Japan1 through Identity-H",
         [](QPDF& pdf) { return fixtures::CompositeFont(pdf, Name("/Identity-H"), ""); },
         843,
         2,
         true,
         kExtractCollection,
         {0x3042},
         ""},
        {"TrueType cmap read backwards for Identity-H",
         [&](QPDF& pdf) { return identityCid(pdf, "Identity"); },
         glyphA,
         2,
         true,
         kExtractFontCmap,
         {0x41},
         ""},
        {"CID 0 is nothing, whatever the program",
         [&](QPDF& pdf) { return identityCid(pdf, "Japan1"); },
         0,
         2,
         true,
         kExtractNone,
         {},
         ""},
        {"TrueType 'post' name of a glyph no cmap entry reaches",
         [&](QPDF& pdf) { return identityCid(pdf, "Identity"); },
         postGlyph,
         2,
         true,
         kExtractFontCmap,
         {0x311},
         "uni0311.case"},
        {"Adobe-Identity without program: the CID itself",
         [](QPDF& pdf) {
             // With the Identity collection and no program to ask, nothing is left but to take the
             // CID as the character: 0x4A gives U+004A. The separate source value lets a caller
             // tell this guess from a real mapping.
             return fixtures::EmbeddingCidFont(
                 pdf, Name("/Identity-H"),
                 "/Subtype /CIDFontType2 " + fixtures::SystemInfo("Identity"), "", kFontFile2);
         },
         0x4A,
         2,
         true,
         kExtractIdentity,
         {0x4A},
         ""},
        {"unknown collection without program: nothing",
         [](QPDF& pdf) {
             // The counterpart of the case before: an ordering the host has no table for must not
             // have its CIDs passed off as characters, so the answer is empty.
             return fixtures::EmbeddingCidFont(
                 pdf, Name("/Identity-H"), "/Subtype /CIDFontType2 " + fixtures::SystemInfo("Foo1"),
                 "", kFontFile2);
         },
         0x4A,
         2,
         true,
         kExtractNone,
         {},
         ""},
        {"a name nothing knows",
         [&simple](QPDF& pdf) {
             // When the name leads to no text, the record does not keep it: the source is
             // kExtractNone and glyphName is empty, not "g123".
             return FontFromText(pdf, simple + "/Encoding << /Differences [65 /g123] >> >>");
         },
         0x41,
         1,
         true,
         kExtractNone,
         {},
         ""},
        {"Type3 code without a name",
         [](QPDF& pdf) { return fixtures::Type3Font(pdf, "[0.001 0 0 0.001 0 0]", "[500 500]"); },
         0x43,
         1,
         true,
         kExtractNone,
         {},
         ""},
        {"a simple font's code beyond one byte",
         [&simple](QPDF& pdf) {
             // Cutting 0x141 down to its low byte would give 0x41 and a wrong "A". A code that
             // does not fit a simple font's single byte must give nothing.
             return FontFromText(pdf, simple + "/Encoding /WinAnsiEncoding >>");
         },
         0x141,
         2,
         true,
         kExtractNone,
         {},
         ""},
    };
    for (const ExtractCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new document for each case keeps the answers stored for one font from reaching the
        // next.
        fonttest::Doc doc;
        CosObj font = doc.Wrap(c.font(doc.Pdf()));
        ExtractedText out;
        // Stale on purpose: the cases that expect nothing pass only if ExtractCode itself sets the
        // count back to 0, so callers may reuse a record. The last test and others below do reuse
        // theirs.
        out.count = 99;
        Table().ExtractCode(font, c.code, c.codeLen, c.useToUnicode, &out);
        EXPECT_EQ(out.source, c.source);
        EXPECT_EQ(std::vector<ASUns32>(out.text, out.text + out.count), c.text);
        EXPECT_STREQ(out.glyphName, c.glyphName);
    }
}

// The Japan1 table has no entry past its last CID; the TrueType program's cmap then answers.
TEST(ExtractsAs, ProgramAnswersWhereTheCollectionTableEnds) {
    const std::string tt = fixtures::TrueTypeProgram();
    const unsigned glyphA = fixtures::GlyphOfChar(tt, 'A');
    fonttest::Doc doc;
    const uint32_t cid = 40000;  // past every collection's table
    // CIDToGIDMap holds two bytes per CID, high byte first, so reaching CID 40000 takes 80002
    // bytes, with its glyph number at offsets 80000 and 80001. The other CIDs stay at glyph 0.
    std::string map(2 * (cid + 1), '\0');
    map[2 * cid] = static_cast<char>(glyphA >> 8);
    map[2 * cid + 1] = static_cast<char>(glyphA);
    auto font = fixtures::EmbeddingCidFont(
        doc.Pdf(), Name("/Identity-H"), "/Subtype /CIDFontType2 " + fixtures::SystemInfo("Japan1"),
        tt, kFontFile2);
    // The map belongs to the descendant font, not to the Type0 font around it, and is set before
    // the first query because the table keeps what it has read of a font.
    font.getKey("/DescendantFonts")
        .getArrayItem(0)
        .replaceKey("/CIDToGIDMap", fixtures::FlateStream(doc.Pdf(), map));
    ExtractedText out;
    Table().ExtractCode(doc.Wrap(font), cid, 2, true, &out);
    EXPECT_EQ(out.source, kExtractFontCmap);
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(out.text[0], 0x41u);
    // CID 843 is in the Japan1 table, so the collection answers even though the map sends it to
    // glyph 0. Extraction and glyph presence are separate questions: the same CID has text here
    // and still gives 0 from HasGlyph below.
    Table().ExtractCode(doc.Wrap(font), 843, 2, true, &out);
    EXPECT_EQ(out.source, kExtractCollection);
    EXPECT_EQ(Table().HasGlyph(doc.Wrap(font), cid, 2), 1);
    EXPECT_EQ(Table().HasGlyph(doc.Wrap(font), 843, 2), 0);  // maps to glyph 0
}

// What GetFontProgramInfo should report. The kind follows the slot that holds the program, while
// format is what the loaded bytes turned out to be, so CFF data under /FontFile2 is
// kProgramTrueType with format "CFF". Where nothing loads, format is empty.
struct ProgramCase {
    const char* what;
    std::function<QPDFObjectHandle(QPDF&)> font;
    FontProgramKind kind;
    bool loads;
    bool kindMatches;
    const char* format;
};

TEST(ExtractsAs, ProgramStates) {
    // Not a font in any of the formats, but not empty either, so the corrupt cases still have
    // decoded bytes to report while failing to load.
    const std::string garbage(4000, '\x5A');
    // The inner lambda captures by value because it outlives this call: the program and the slot
    // are parameters, gone by the time a case builds its font.
    auto simple = [](const char* subtype, std::string program, ProgramSlot slot) {
        return [=](QPDF& pdf) {
            return fixtures::EmbeddingSimpleFont(
                pdf, std::string("/Subtype /") + subtype + " /BaseFont /ABCDEF+Test", program,
                slot);
        };
    };
    auto cid = [](const char* subtype, std::string program, ProgramSlot slot) {
        return [=](QPDF& pdf) {
            return fixtures::EmbeddingCidFont(
                pdf, Name("/Identity-H"),
                std::string("/Subtype /") + subtype + " " + fixtures::SystemInfo("Identity"),
                program, slot);
        };
    };
    // Three groups: programs in their proper place, programs that do not load, and programs that
    // load but disagree with their slot or font type. kindMatches is false only in the last group;
    // with nothing loaded there is nothing to disagree with, so corrupt and absent programs report
    // true.
    const ProgramCase cases[] = {
        {"Type 1", simple("Type1", fixtures::Type1Program(), kFontFile), kProgramType1, true, true,
         "Type 1"},
        {"TrueType", simple("TrueType", fixtures::TrueTypeProgram(), kFontFile2), kProgramTrueType,
         true, true, "TrueType"},
        {"Type1C", simple("Type1", fixtures::CffProgram(), kType1C), kProgramType1C, true, true,
         "CFF"},
        {"OpenType", simple("Type1", fixtures::OpenTypeProgram(), kOpenType), kProgramOpenType,
         true, true, "CFF"},
        {"CIDFontType0C", cid("CIDFontType0", fixtures::CidCffProgram(), kCidType0C),
         kProgramCIDType0C, true, true, "CFF"},
        {"CIDFontType2", cid("CIDFontType2", fixtures::TrueTypeProgram(), kFontFile2),
         kProgramTrueType, true, true, "TrueType"},
        {"corrupt Type 1", simple("Type1", garbage, kFontFile), kProgramType1, false, true, ""},
        {"corrupt TrueType", simple("TrueType", garbage, kFontFile2), kProgramTrueType, false, true,
         ""},
        {"corrupt Type1C", simple("Type1", garbage, kType1C), kProgramType1C, false, true, ""},
        {"corrupt OpenType", simple("TrueType", garbage, kOpenType), kProgramOpenType, false, true,
         ""},
        {"corrupt CIDFontType0C", cid("CIDFontType0", garbage, kCidType0C), kProgramCIDType0C,
         false, true, ""},
        {"truncated TrueType",
         simple("TrueType", fixtures::TrueTypeProgram().substr(0, 2000), kFontFile2),
         kProgramTrueType, false, true, ""},
        {"FontFile3 of an unknown subtype",
         simple("Type1", fixtures::CffProgram(), ProgramSlot{"/FontFile3", "/Type7"}),
         kProgramUnknown, true, false, "CFF"},
        {"CIDFontType0 with a TrueType program",
         cid("CIDFontType0", fixtures::TrueTypeProgram(), kFontFile2), kProgramTrueType, true,
         false, "TrueType"},
        {"Type1 with a TrueType program", simple("Type1", fixtures::TrueTypeProgram(), kFontFile2),
         kProgramTrueType, true, false, "TrueType"},
        {"TrueType with a Type1C program", simple("TrueType", fixtures::CffProgram(), kType1C),
         kProgramType1C, true, false, "CFF"},
        {"FontFile2 holding CFF", simple("TrueType", fixtures::CffProgram(), kFontFile2),
         kProgramTrueType, true, false, "CFF"},
        {"FontFile holding TrueType", simple("Type1", fixtures::TrueTypeProgram(), kFontFile),
         kProgramType1, true, false, "TrueType"},
        {"CIDFontType2 with a CID-keyed CFF",
         cid("CIDFontType2", fixtures::CidCffProgram(), kCidType0C), kProgramCIDType0C, true, false,
         "CFF"},
        {"not embedded", [](QPDF& pdf) { return fixtures::StandardFont(pdf, "Helvetica"); },
         kProgramNone, false, true, ""},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.what);
        fonttest::Doc doc;
        CosObj font = doc.Wrap(c.font(doc.Pdf()));
        FontProgramInfo info;
        Table().GetFontProgramInfo(font, &info);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.loads, c.loads);
        EXPECT_EQ(info.kindMatches, c.kindMatches);
        EXPECT_STREQ(info.format, c.format);
        // Ties the fields together for each case: glyphs are counted exactly when the program
        // loads, but decoded bytes are reported whenever one is embedded, corrupt or not. That
        // separates a damaged program from a missing one.
        EXPECT_EQ(info.glyphCount > 0, c.loads);
        EXPECT_EQ(info.decodedBytes > 0, c.kind != kProgramNone);
        // A program that does not load cannot tell which glyphs it has.
        if (!c.loads) {
            // -1 means unknown and must not be read as "missing", which is 0. A font without an
            // embedded program gives it too, since loads is false there.
            EXPECT_EQ(Table().HasGlyph(font, 0x41, 1), -1);
        }
    }
}

TEST(ExtractsAs, GlyphCountsAreThePrograms) {
    fonttest::Doc doc;
    FontProgramInfo info;
    // The CID-keyed program has NimbusSans's 855 glyphs under CIDs up to 1808; FreeType counts
    // up to its highest CID, the host the glyphs.
    auto cff =
        fixtures::EmbeddingCidFont(doc.Pdf(), Name("/Identity-H"),
                                   "/Subtype /CIDFontType0 " + fixtures::SystemInfo("Identity"),
                                   fixtures::CidCffProgram(), kCidType0C);
    Table().GetFontProgramInfo(doc.Wrap(cff), &info);
    EXPECT_EQ(info.glyphCount, 855);
    auto tt = fixtures::EmbeddingSimpleFont(doc.Pdf(), "/Subtype /TrueType /BaseFont /DejaVuSans",
                                            fixtures::TrueTypeProgram(), kFontFile2);
    Table().GetFontProgramInfo(doc.Wrap(tt), &info);
    // This count and the 855 above are properties of the fixture programs and must be updated if
    // those are replaced.
    EXPECT_EQ(info.glyphCount, 6253);
    // The size counted is that of the decoded program, not of the stream as stored.
    EXPECT_EQ(info.decodedBytes, static_cast<long long>(fixtures::TrueTypeProgram().size()));
}

struct GlyphCase {
    const char* what;
    ASUns32 code;
    ASInt32 codeLen;
    ASInt32 expected;
};

// Asks about several codes of one font, so after the first one the answers may come from what the
// table has kept. A font that needs a change must get it before it is passed here.
void ExpectGlyphs(QPDFObjectHandle font, const fonttest::Doc& doc,
                  std::initializer_list<GlyphCase> cases) {
    for (const GlyphCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Table().HasGlyph(doc.Wrap(font), c.code, c.codeLen), c.expected);
    }
}

TEST(ExtractsAs, GlyphPresentOrMissing) {
    fonttest::Doc doc;
    QPDF& pdf = doc.Pdf();
    // Type 1 and CFF: by glyph name.
    for (auto [program, slot] : {std::pair{fixtures::Type1Program(), kFontFile},
                                 std::pair{fixtures::CffProgram(), kType1C}}) {
        // /Differences replaces only code 66 (0x42), so "B" becomes a name neither program has,
        // while 0x41 and 0x80 keep their WinAnsi names. Both program formats must give the same
        // four answers.
        auto font = fixtures::EmbeddingSimpleFont(
            pdf,
            "/Subtype /Type1 /BaseFont /N /Encoding << /BaseEncoding /WinAnsiEncoding "
            "/Differences [66 /nosuchglyph] >>",
            program, slot);
        ExpectGlyphs(font, doc,
                     {{"A by name", 0x41, 1, 1},
                      {"a name the program lacks", 0x42, 1, 0},
                      {"a code without name", 0x05, 1, 0},
                      {"Euro", 0x80, 1, 1}});
    }
    // TrueType, non-symbolic: names through the Adobe Glyph List into the (3,1) cmap, else the
    // 'post' table.
    auto tt = fixtures::EmbeddingSimpleFont(
        pdf,
        "/Subtype /TrueType /BaseFont /DejaVuSans /Encoding << /BaseEncoding /WinAnsiEncoding "
        "/Differences [1 /uni0311.case 2 /nosuchglyph] >>",
        fixtures::TrueTypeProgram(), kFontFile2);
    // The name at code 1 belongs to a glyph that no cmap entry reaches, so a 1 there proves the
    // step to 'post'. Code 5 has no name at all and stops before either lookup.
    ExpectGlyphs(tt, doc,
                 {{"A", 0x41, 1, 1},
                  {"no name at 0x05", 0x05, 1, 0},
                  {"a 'post' name", 0x01, 1, 1},
                  {"an unknown name", 0x02, 1, 0}});
    // TrueType, symbolic without /Encoding: codes straight into the cmap.
    auto symbolic =
        fixtures::EmbeddingSimpleFont(pdf, "/Subtype /TrueType /BaseFont /DejaVuSans",
                                      fixtures::TrueTypeProgram(), kFontFile2, "/Flags 4");
    // The flags mark the font symbolic and there is no /Encoding, so no glyph names take part:
    // 0x41 is found in the cmap as it stands and 0x01 has no entry.
    ExpectGlyphs(symbolic, doc, {{"A", 0x41, 1, 1}, {"a control code", 0x01, 1, 0}});
    // TrueType, symbolic, an /Encoding that names no encoding, the program's only cmap (1,0):
    // codes straight into that cmap, as renderers draw them.
    const std::string dejaVu = fixtures::TrueTypeProgram();
    // The small cmap maps only codes 1 and 3, to the glyphs of "A" and U+00C4. Going through
    // character names could not find these codes, so two hits show that they were used directly;
    // code 2 is the gap between them.
    auto macCmap = fixtures::EmbeddingSimpleFont(
        pdf, "/Subtype /TrueType /BaseFont /MacCmap /Encoding /Custom",
        fixtures::MacCmapTrueTypeProgram(
            {{1, fixtures::GlyphOfChar(dejaVu, 'A')}, {3, fixtures::GlyphOfChar(dejaVu, 0xC4)}}),
        kFontFile2, "/Flags 4");
    ExpectGlyphs(macCmap, doc,
                 {{"code 1", 0x01, 1, 1},
                  {"code 3", 0x03, 1, 1},
                  {"a code the cmap maps to no glyph", 0x02, 1, 0}});
    // CID-keyed CFF: CIDs through the charset.
    auto cff = fixtures::EmbeddingCidFont(
        pdf, Name("/Identity-H"), "/Subtype /CIDFontType0 " + fixtures::SystemInfo("Identity"),
        fixtures::CidCffProgram(), kCidType0C);
    // The fixture gives its 855 glyphs the even CIDs from 100 on, CID = 100 + 2 * index. So 102 is
    // index 1, 103 falls between two glyphs, 1808 is index 854, the last, and 1810 is one step too
    // far. Using the CID as a glyph index would wrongly find 103.
    ExpectGlyphs(cff, doc,
                 {{"CID 102", 102, 2, 1},
                  {"odd CID 103", 103, 2, 0},
                  {"last CID", 100 + 2 * 854, 2, 1},
                  {"past the last", 100 + 2 * 855, 2, 0},
                  {"CID 0", 0, 2, 0},
                  {"a code Identity-H does not map", 0x12345678, 4, 0}});
    // CIDFontType2: Identity and a CIDToGIDMap stream shorter than the CIDs used.
    const unsigned glyphA = fixtures::GlyphOfChar(fixtures::TrueTypeProgram(), 'A');
    auto cid2 = fixtures::EmbeddingCidFont(
        pdf, Name("/Identity-H"), "/Subtype /CIDFontType2 " + fixtures::SystemInfo("Identity"),
        fixtures::TrueTypeProgram(), kFontFile2);
    // Without a map the CID is the glyph number, and 7000 lies past the program's 6253 glyphs. It
    // must give 0, not an error or -1, since the program itself loads.
    ExpectGlyphs(cid2, doc, {{"identity", glyphA, 2, 1}, {"past the glyphs", 7000, 2, 0}});
    auto shortMap = fixtures::EmbeddingCidFont(
        pdf, Name("/Identity-H"), "/Subtype /CIDFontType2 " + fixtures::SystemInfo("Identity"),
        fixtures::TrueTypeProgram(), kFontFile2);
    // Five bytes: CID 0 to glyph 0, CID 1 to the glyph of "A", then half an entry for CID 2. An
    // entry counts only when both its bytes are there, so CID 2 is missing just as CID 3 is, and
    // nothing is read past the end.
    std::string map = {'\0', '\0', static_cast<char>(glyphA >> 8), static_cast<char>(glyphA),
                       '\x01'};
    shortMap.getKey("/DescendantFonts")
        .getArrayItem(0)
        .replaceKey("/CIDToGIDMap", QPDFObjectHandle::newStream(&pdf, map));
    ExpectGlyphs(shortMap, doc,
                 {{"mapped CID", 1, 2, 1},
                  {"CID 0", 0, 2, 0},
                  {"the map's stray last byte", 2, 2, 0},
                  {"beyond the map", 3, 2, 0}});
    ExtractedText out;
    // Extraction uses the same map: CID 1 leads to the glyph of "A", and the cmap read backwards
    // turns that glyph into U+0041. Taking the CID itself as the glyph would give something else.
    Table().ExtractCode(doc.Wrap(shortMap), 1, 2, true, &out);
    EXPECT_EQ(out.source, kExtractFontCmap);
    EXPECT_EQ(out.text[0], 0x41u);
}

TEST(ExtractsAs, HostileInput) {
    fonttest::Doc doc;
    QPDF& pdf = doc.Pdf();
    // A program stream that decodes to more than the host reads of a stream: read to the
    // bound, then given up as not loading.
    auto bomb =
        fixtures::EmbeddingSimpleFont(pdf, "/Subtype /TrueType /BaseFont /Bomb", "", kFontFile2);
    // 80 MiB of zeros deflate to very little, so the file stays small while its decoded form
    // passes the bound. decodedBytes then reports the bound, 64 MiB, not the full length.
    bomb.getKey("/FontDescriptor")
        .replaceKey("/FontFile2", fixtures::FlateStream(pdf, std::string(80u << 20, '\0')));
    FontProgramInfo info;
    Table().GetFontProgramInfo(doc.Wrap(bomb), &info);
    EXPECT_FALSE(info.loads);
    EXPECT_EQ(info.decodedBytes, 64ll << 20);
    // A stream whose filter fails reads as empty.
    auto broken =
        fixtures::EmbeddingSimpleFont(pdf, "/Subtype /TrueType /BaseFont /Broken", "", kFontFile2);
    auto bad = QPDFObjectHandle::newStream(&pdf);
    // The stream claims /FlateDecode over bytes that are not deflate data. The failure must end as
    // a program that does not load, with HasGlyph giving -1, and not as an exception to the
    // caller.
    bad.replaceStreamData("not flate at all", Name("/FlateDecode"), QPDFObjectHandle::newNull());
    broken.getKey("/FontDescriptor").replaceKey("/FontFile2", bad);
    Table().GetFontProgramInfo(doc.Wrap(broken), &info);
    EXPECT_FALSE(info.loads);
    EXPECT_EQ(Table().HasGlyph(doc.Wrap(broken), 0x41, 1), -1);
    // An embedded CMap mapping codes to CIDs beyond 65535, and codes longer than a CID can be.
    auto cmap = fixtures::CMapStream(pdf,
                                     "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                     "1 begincidrange <0000> <FFFF> 65000 endcidrange",
                                     "/CMapName /Test-H");
    auto font = fixtures::CompositeFont(pdf, pdf.makeIndirectObject(cmap), "");
    ExtractedText out;
    // The range starts at CID 65000, so code 0x0001 gives 65001, a possible CID without a table
    // entry. Code 0x1000 gives 65000 + 4096 = 69096, over the limit of 65535; wrapped to 16 bits
    // it would be 3560 and could pick up an unrelated character.
    Table().ExtractCode(doc.Wrap(font), 0x0001, 2, true, &out);
    EXPECT_EQ(out.source, kExtractNone);  // CID 65001: past the Japan1 table
    Table().ExtractCode(doc.Wrap(font), 0x1000, 2, true, &out);
    EXPECT_EQ(out.source, kExtractNone);  // CID 69096 is no CID
    auto identity = fixtures::CompositeFont(pdf, Name("/Identity-H"), "");
    // Identity-H takes two-byte codes. The first value is the smallest that no longer fits and the
    // second the largest possible, so neither may be cut to its low 16 bits.
    for (ASUns32 code : {0x10000u, 0xFFFFFFFFu}) {
        Table().ExtractCode(doc.Wrap(identity), code, 4, true, &out);
        EXPECT_EQ(out.source, kExtractNone);
    }
    // A ToUnicode range over the whole four-byte code space costs no more than its entry.
    auto wide =
        ToUnicodeFont(pdf, BfChars("1 beginbfrange <00000000> <FFFFFFFF> <0041> endbfrange"));
    // The offset into the range is 0x41, added to the start U+0041: 0x41 + 0x41 = 0x82. The range
    // is kept as one entry; expanding it would mean 2^32 mappings.
    Table().ExtractCode(doc.Wrap(wide), 0x41, 1, true, &out);
    EXPECT_EQ(out.source, kExtractToUnicode);
    EXPECT_EQ(out.text[0], 0x82u);
    // A name longer than the record's field is cut, never overrun.
    std::string longName = "uni";
    // Makes a name of 3 + 50 * 4 = 203 characters that stands for fifty times "A".
    for (int i = 0; i < 50; ++i) longName += "0041";
    auto named = FontFromText(pdf,
                              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                              "<< /Differences [65 /" +
                                  longName + "] >> >>");
    Table().ExtractCode(doc.Wrap(named), 0x41, 1, true, &out);
    // The name fills the field up to the closing zero byte, which must survive the cut so that the
    // field stays a valid C string. The text is cut separately, to 8 of its 50 characters.
    EXPECT_EQ(std::string(out.glyphName).size(), sizeof out.glyphName - 1);
    EXPECT_EQ(out.count, 8);  // uniXXXX... of many characters, cut at the record's size
    // Bad calls.
    EXPECT_THROW(Table().ExtractCode(doc.Wrap(named), 0x41, 1, true, nullptr), Error);
    EXPECT_THROW(Table().GetFontProgramInfo(doc.Wrap(named), nullptr), Error);
    try {
        // A number is not a font, and the error code is checked as well, so the caller can tell a
        // wrong object from other failures. The line after the call is reached only if nothing was
        // thrown.
        Table().ExtractCode(doc.Wrap(QPDFObjectHandle::newInteger(3)), 0x41, 1, true, &out);
        ADD_FAILURE() << "no error for a number";
    } catch (const Error& e) {
        EXPECT_EQ(e.Code(), errBadObjectType);
    }
}

// Answers are kept per font object: asking again gives the same, also after the ToUnicode
// stream changed (it was read once); another document reads its own.
TEST(ExtractsAs, ReadOncePerFontAndDocument) {
    fonttest::Doc doc;
    auto font = ToUnicodeFont(doc.Pdf(), BfChars("1 beginbfchar <41> <0042> endbfchar"));
    ExtractedText out;
    Table().ExtractCode(doc.Wrap(font), 0x41, 1, true, &out);
    EXPECT_EQ(out.text[0], 0x42u);
    // Replaces the data inside the same stream object, so the font dictionary itself is unchanged.
    // The null filter and parameters mean the new bytes are stored as plain text. Reading the
    // stream again would give U+0043 below.
    font.getKey("/ToUnicode")
        .replaceStreamData(BfChars("1 beginbfchar <41> <0043> endbfchar"),
                           QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    Table().ExtractCode(doc.Wrap(font), 0x41, 1, true, &out);
    EXPECT_EQ(out.text[0], 0x42u);
}

}  // namespace
