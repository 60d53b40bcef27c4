// The per-font records a run gathers and the text-extraction summary drawn from them: the
// records' contents for fonts with known problems, and the summary pages of whole runs read
// back (rows, links to the font pages, the bookmark, German texts, long names, many fonts).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

#include "ContentEnumerator.h"
#include "ExtractionSummary.h"
#include "FontRecord.h"
#include "GeneralInfoPage.h"
#include "Glyphalyzer.h"
#include "GlyphalyzerMenu.h"
#include "ReportData.h"
#include "fixtures/font_fixtures.h"
#include "fixtures/pdf_builder.h"
#include "fixtures/plugin_host.h"
#include "fixtures/program_fixtures.h"
#include "report_support.h"
#include "scan_support.h"

namespace {

// ---------------------------------------------------------------------------------------
// A document whose fonts each show one problem
// ---------------------------------------------------------------------------------------

QPDFObjectHandle Renamed(QPDFObjectHandle font, const std::string& name) {
    // A QPDFObjectHandle copy refers to the same underlying dictionary, so the change reaches the
    // caller's font although it is passed by value. The font is returned so that calls can be
    // nested, as in WithToUnicode(pdf, Renamed(...), ...). The slash is added here, so callers
    // pass the bare name.
    font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + name));
    return font;
}

QPDFObjectHandle WithToUnicode(QPDF& pdf, QPDFObjectHandle font, const std::string& cmap) {
    // The stream is created inside pdf, so font must belong to the same document. An empty cmap
    // still gives the font a /ToUnicode stream, one without content, which is a different case
    // from having no /ToUnicode key.
    font.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&pdf, cmap));
    return font;
}

std::string BfChar(const std::string& pairs) {
    // The codespace covers one-byte codes from 00 to FF, so the pairs must use two-digit source
    // codes, as in "<41> <0041>", with a line break between pairs. It suits the simple fonts here,
    // not the composite font with its two-byte codes.
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
           "1 begincodespacerange <00> <FF> endcodespacerange\n"
           "1 beginbfchar\n" +
           pairs + "\nendbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// Two pages. Page 1 shows every font; page 2 shows Helvetica once more. Courier is in the
// resources but never shown.
std::string ProblemDocument(const std::string& dir) {
    auto pdf = fixtures::NewDocument();
    // The map keys become the resource names that the content stream below selects with Tf, so a
    // renamed key must be changed in both places. The tests look fonts up by /BaseFont instead.
    std::map<std::string, QPDFObjectHandle> fonts;
    fonts["Std"] = fixtures::StandardFont(*pdf, "Helvetica");
    // Code 41 maps to U+E000 in the Private Use Area and code 42 to a plain B. With both shown,
    // exactly one of the two used codes is a problem and the other is the counterexample.
    fonts["Pua"] = WithToUnicode(*pdf, Renamed(fixtures::EmbeddedTrueType(*pdf), "TU-Pua"),
                                 BfChar("<41> <E000>\n<42> <0042>"));
    // This font and the next two separate three ways a /ToUnicode entry can be useless: a stream
    // with nothing in it, a name where a stream belongs, and a table whose text does not parse.
    fonts["Empty"] = WithToUnicode(*pdf, Renamed(fixtures::EmbeddedTrueType(*pdf), "TU-Empty"), "");
    fonts["Named"] = Renamed(fixtures::EmbeddedTrueType(*pdf), "TU-Name");
    fonts["Named"].replaceKey("/ToUnicode", QPDFObjectHandle::newName("/Identity-H"));
    // The bfchar entry has a source code but no target, so no mapping can be read from it although
    // the stream is not empty.
    fonts["Broken"] = WithToUnicode(*pdf, Renamed(fixtures::EmbeddedTrueType(*pdf), "TU-Broken"),
                                    "begincmap 1 beginbfchar <41> endbfchar endcmap");
    // D has no width: the ToUnicode table names a code the font has no glyph for.
    fonts["Removed"] =
        WithToUnicode(*pdf,
                      fixtures::FontFromText(
                          *pdf,
                          "<< /Type /Font /Subtype /TrueType /BaseFont /TU-Removed /FirstChar "
                          "65 /LastChar 70 /Widths [600 600 600] /Encoding /WinAnsiEncoding >>"),
                      BfChar("<41> <0041>\n<44> <0044>"));
    // The font keeps its program and encoding as built. The problem comes from the text shown with
    // it: the octal escape \310 is code xC8 (200), which lies past the font's LastChar, while the
    // A beside it is in range.
    fonts["Range"] = Renamed(fixtures::EmbeddedTrueType(*pdf), "TT-Range");
    // Two widths, for A and B, but the page shows ABC. The C (x43) is the code without a glyph
    // procedure.
    fonts["T3"] = fixtures::Type3Font(*pdf, "[0.001 0 0 0.001 0 0]", "[500 600]");
    fonts["Cid"] =
        fixtures::CompositeFont(*pdf, QPDFObjectHandle::newName("/Identity-H"), "/DW 1000");
    // With this entry the document holds 12 fonts, of which 11 are shown. The expected counts in
    // the tests below depend on both numbers.
    fonts["Unused"] = fixtures::StandardFont(*pdf, "Courier");
    // A TrueType program under a Type1 font, and a font file FreeType cannot read.
    fonts["Kind"] = Renamed(fixtures::EmbeddedTrueType(*pdf), "Kind-Mismatch");
    // Just the declared type changes. The descriptor still carries the TrueType program under
    // /FontFile2, which makes the two disagree.
    fonts["Kind"].replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1"));
    fonts["Corrupt"] = Renamed(fixtures::EmbeddedTrueType(*pdf), "Program-Corrupt");
    // getKey returns a handle to the descriptor the font itself uses, so replacing /FontFile2
    // there changes the font. The key stays present, so the font still counts as embedded, but its
    // bytes load as no font.
    fonts["Corrupt"]
        .getKey("/FontDescriptor")
        .replaceKey("/FontFile2", QPDFObjectHandle::newStream(pdf.get(), "no font program"));

    auto resources = QPDFObjectHandle::parse("<< /Font << >> >>");
    // The /Font dictionary is fetched by handle and changed in place, so the entries end up in
    // resources itself.
    for (auto& [key, font] : fonts) resources.getKey("/Font").replaceKey("/" + key, font);
    // Std shows H and i here and H again on page 2, which gives H a count of 2 and Helvetica 3
    // uses in total. TU-Removed shows just A: the code 44 in its table is never drawn, yet it is
    // what makes the table unusable, since the three widths from FirstChar 65 end at 67.
    fixtures::AddPage(*pdf,
                      "BT 12 TL 72 700 Td /Std 12 Tf (Hi) Tj T* /Pua 12 Tf (AB) Tj T* /Empty 12 "
                      "Tf (A) Tj T* /Named 12 Tf (A) Tj T* /Broken 12 Tf (A) Tj T* /Removed 12 Tf "
                      "(A) Tj T* /Range 12 Tf (A\\310) Tj T* /T3 12 Tf (ABC) Tj T* /Cid 12 Tf "
                      "<0001> Tj T* /Kind 12 Tf (A) Tj T* /Corrupt 12 Tf (A) Tj ET",
                      resources);
    fixtures::AddPage(*pdf, "BT /Std 12 Tf 72 700 Td (H) Tj ET", resources);
    return fixtures::Write(*pdf, dir + "/problems.pdf");
}

// What a run over a document records, made the way the report command makes it: scan, then
// one font page each.
struct RecordRun {
    // Fonts with equal names would overwrite one another here, so the test documents give each of
    // their fonts a name of its own.
    std::map<std::string, FontRecord> records;  // by font name
    int fontsInUse = 0;
    // Counts the fonts found in the document whether shown or not, so it can be larger than
    // fontsInUse and than the number of records.
    int fontsInDocument = 0;
    size_t notes = 0;  // alerts the run raised
};

// The result goes into an out parameter because the ASSERT macros return from the function without
// a value and so need it to be void. After a failed assertion, run holds what was gathered up to
// then.
void RunRecords(const std::string& path, RecordRun& run) {
    fixtures::PluginHost host;
    // This has to come before the first call through gAcroViewHFT or gPDModelHFT below.
    ASSERT_TRUE(host.ImportTables());
    reporttest::ReportGlobals globals;
    AVDoc view = host.Host().OpenActiveDocument(path, "", 0);
    PDDoc doc = gAcroViewHFT->AVDocGetPDDoc(view);
    // The table is global and outlives a run. Clearing it keeps entries for another document's
    // fonts out of this one.
    fontSourceTable.clear();
    scantest::EnumerateFonts(doc);
    {
        // The block ends the lifetime of the store, the enumerator and the builder before the
        // document they worked on is closed further down.
        CFontPresentGlyphs store(&doc);
        CContentEnumerator enumerator;
        // The store must be filled before CreateGlyphPDF receives it, since the font pages are
        // built from the codes it has collected.
        enumerator.EnumerateDocContent(&doc, &store);
        CGlyphalyzer builder;
        builder.InitializeGlyphalyzer();
        PDDoc report =
            builder.CreateGlyphPDF(std::filesystem::path(path).filename().c_str(), &store);
        ASSERT_NE(report, nullptr);
        // Activate needs the report document and the title font, which exist once CreateGlyphPDF
        // has succeeded. The page stays active while the font pages are added and is released
        // after the last one.
        pGeneralInfo->Activate(report, builder.GetTitleFont());
        // The loop passes the unused fonts too. They add neither a record nor to FontsInUse, which
        // is why that count and the records are read after the loop.
        for (PDFont font : fontArray) builder.AddPageToGlyphPDF(font);
        pGeneralInfo->Release();
        run.fontsInUse = builder.FontsInUse();
        // The records are copied, so they remain usable after the builder and the host are gone.
        for (const FontRecord& record : builder.GetReportRecord().fonts)
            run.records[record.name] = record;
        run.notes = host.Ui().notes.size();
        gPDModelHFT->PDDocClose(report);
    }
    // The size has to be taken before fontArray, a global, is emptied for the next run.
    run.fontsInDocument = static_cast<int>(fontArray.size());
    fontArray.clear();
    host.Host().CloseActiveDocument();
}

// The records of a run over the document MakeDocument writes into a folder, made once for the
// tests of a suite.
template <std::string (*MakeDocument)(const std::string&)>
class RecordRunTest : public ::testing::Test {
protected:
    // googletest calls this once before the first test of the suite, so the tests share one run
    // and must treat it as read-only. The document is written into s_dir first, and RunRecords
    // then opens it from there.
    static void SetUpTestSuite() {
        s_dir = fixtures::TempDir("font-record");
        RunRecords(MakeDocument(s_dir), s_run);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_dir); }

    // A missing name is recorded as a failure, and the caller gets an empty record instead of a
    // dereferenced end iterator, so the rest of the test still runs. The static keeps that
    // reference valid after the return.
    static const FontRecord& Record(const std::string& name) {
        static const FontRecord none;
        auto it = s_run.records.find(name);
        EXPECT_NE(it, s_run.records.end()) << name;
        return it == s_run.records.end() ? none : it->second;
    }
    // Finds the first problem with the code, or gives nullptr, which the tests also use to show
    // that a problem is absent. The pointer leads into record, so record must outlive it.
    static const FontProblem* Problem(const FontRecord& record, const std::string& code) {
        for (const FontProblem& problem : record.problems)
            if (problem.code == code) return &problem;
        return nullptr;
    }

    // Each instantiation of the template has its own pair of these statics, so the suites for
    // ProblemDocument and EdgeDocument do not see each other's folder or run.
    static inline std::string s_dir;
    static inline RecordRun s_run;
};

using FontRecordTest = RecordRunTest<ProblemDocument>;

TEST_F(FontRecordTest, EachFontNamesItsProblemWithItsStableCodeAndSentence) {
    EXPECT_EQ(s_run.notes, 0u) << "the run raised alerts";
    // One row stands for one problem, not one font: Helvetica and T3 have two rows because they
    // show two problems. The absent list holds codes that would contradict the expected one, such
    // as tounicode-empty for a table that is unparsable.
    const struct {
        const char* font;
        const char* code;                 // the problem the font shows
        const char* sentence;             // a piece of its sentence
        std::vector<const char*> absent;  // problems it must not have
        ToUnicodeState toUnicode;
    } cases[] = {
        {"Helvetica",
         "not-embedded",
         "Not embedded: a substitute font draws its glyphs",
         {"tounicode-pua", "codes-without-glyph"},
         ToUnicodeState::None},
        {"Helvetica", "no-tounicode", "No ToUnicode table", {}, ToUnicodeState::None},
        {"TU-Pua",
         "tounicode-pua",
         "ToUnicode maps 1 used code(s) into the Private Use Area",
         {"not-embedded", "no-tounicode"},
         ToUnicodeState::Present},
        {"TU-Empty",
         "tounicode-empty",
         "ToUnicode table is empty",
         {"tounicode-unparsable"},
         ToUnicodeState::Empty},
        {"TU-Name",
         "tounicode-name",
         "ToUnicode given as the name /Identity-H instead of a table",
         {"no-tounicode"},
         ToUnicodeState::Name},
        {"TU-Broken",
         "tounicode-unparsable",
         "ToUnicode table cannot be read",
         {"tounicode-empty"},
         ToUnicodeState::Unparsable},
        {"TU-Removed", "tounicode-removed", "removed in this report", {}, ToUnicodeState::Removed},
        {"TT-Range",
         "codes-without-glyph",
         "1 used code(s) without a glyph: xC8 (outside FirstChar..LastChar)",
         {"not-embedded"},
         ToUnicodeState::None},
        {"T3",
         "codes-without-glyph",
         "1 used code(s) without a glyph: x43 (no glyph procedure)",
         {"not-embedded"},
         ToUnicodeState::None},
        {"T3",
         "codes-not-extracted",
         "1 used code(s) extract as no text",
         {},
         ToUnicodeState::None},
        {"Kind-Mismatch",
         "program-kind-mismatch",
         "Embedded font program is TrueType, which does not fit the font type Type1",
         {"program-corrupt", "not-embedded"},
         ToUnicodeState::None},
        {"Program-Corrupt",
         "program-corrupt",
         "Embedded font program does not load",
         {"program-kind-mismatch", "not-embedded"},
         ToUnicodeState::None},
        {"TestCID",
         "not-embedded",
         "Not embedded: a substitute font draws its glyphs, which for an Identity encoding are "
         "meaningless",
         {},
         ToUnicodeState::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + c.code);
        const FontRecord& record = Record(c.font);
        EXPECT_EQ(record.toUnicode, c.toUnicode);
        const FontProblem* problem = Problem(record, c.code);
        // This ends the whole test, not just the row, so the rows after a missing problem are not
        // checked. The trace names the font and code at which it stopped.
        ASSERT_NE(problem, nullptr);
        // The sentence is searched for a piece rather than compared whole, so text around the
        // piece may change without touching the table.
        EXPECT_NE(problem->sentence.find(c.sentence), std::string::npos) << problem->sentence;
        for (const char* absent : c.absent) EXPECT_EQ(Problem(record, absent), nullptr) << absent;
    }
}

TEST_F(FontRecordTest, UsedCodesCarryBytesCountsPagesAndExtraction) {
    const FontRecord& helvetica = Record("Helvetica");
    EXPECT_GT(helvetica.objectNumber, 0);
    EXPECT_EQ(helvetica.subtype, "Type1");
    EXPECT_FALSE(helvetica.embedded);
    EXPECT_TRUE(helvetica.coreFont);
    EXPECT_EQ(helvetica.encodingKind, EncodingKind::Named);
    EXPECT_EQ(helvetica.encoding, "WinAnsiEncoding");
    // The two codes are H and i from page 1. The H of page 2 adds to the first entry's count and
    // pages instead of making a third entry.
    ASSERT_EQ(helvetica.usedCodes.size(), 2u);
    const UsedCode& h = helvetica.usedCodes[0];
    EXPECT_EQ(h.bytes, "H");
    EXPECT_EQ(h.count, 2);
    // Page numbers in the records start at 0, so {0, 1} means the first and second page.
    EXPECT_EQ(h.pages, (std::vector<int>{0, 1}));
    EXPECT_EQ(h.glyphName, "H");
    EXPECT_EQ(helvetica.usedCodes[1].pages, (std::vector<int>{0}));
    EXPECT_EQ(helvetica.pages, (std::vector<int>{0, 1}));
    // Uses count each time a code is shown: H and i on page 1 and H on page 2 make 3.
    EXPECT_EQ(helvetica.uses, 3);
    // Without ToUnicode its text comes from the glyph names of its encoding.
    EXPECT_TRUE(helvetica.fallbacksKnown);
    EXPECT_EQ(h.source, host::kExtractGlyphName);
    EXPECT_EQ(h.text, U"H");
    // The extraction totals count distinct codes, not uses: H and i make 2, although the font has
    // 3 uses.
    EXPECT_EQ(helvetica.fromFallback, 2);
    EXPECT_EQ(helvetica.notExtracted, 0);

    const FontRecord& pua = Record("TU-Pua");
    EXPECT_TRUE(pua.embedded);
    EXPECT_EQ(pua.toUnicodeMappings, 2);
    // Both codes count as coming from ToUnicode, also the one mapped to U+E000. The total tells
    // where the text came from, while the problem flag tells whether it is usable.
    EXPECT_EQ(pua.fromToUnicode, 2);
    ASSERT_EQ(pua.usedCodes.size(), 2u);
    EXPECT_EQ(pua.usedCodes[0].text, std::u32string(1, U'\uE000'));
    EXPECT_EQ(pua.usedCodes[0].source, host::kExtractToUnicode);
    EXPECT_TRUE(pua.usedCodes[0].problem);
    EXPECT_EQ(pua.usedCodes[1].text, U"B");
    EXPECT_FALSE(pua.usedCodes[1].problem);
    EXPECT_EQ(pua.usedCodes[1].glyph, GlyphState::Present);

    const FontRecord& type3 = Record("T3");
    ASSERT_EQ(type3.usedCodes.size(), 3u);
    // A code with a glyph procedure has its glyph, and the procedure's name.
    EXPECT_EQ(type3.usedCodes[0].glyph, GlyphState::Present);
    EXPECT_EQ(type3.usedCodes[0].glyphName, "A");
    // Index 2 is the C of ABC, the one code of the three without a procedure.
    EXPECT_EQ(type3.usedCodes[2].glyph, GlyphState::Missing);
    EXPECT_EQ(type3.usedCodes[2].bytes, "C");

    const FontRecord& cid = Record("TestCID");
    EXPECT_TRUE(cid.multiByte);
    EXPECT_EQ(cid.descendantName, "TestCID");
    EXPECT_EQ(cid.descendantSubtype, "CIDFontType0");
    EXPECT_TRUE(cid.hasCollection);
    EXPECT_EQ(cid.ordering, "Japan1");
    ASSERT_EQ(cid.usedCodes.size(), 1u);
    // The length is given because the first byte of the code is zero and would otherwise end the
    // string at once.
    EXPECT_EQ(cid.usedCodes[0].bytes, std::string("\x00\x01", 2));

    // Every used code counts once: from ToUnicode, from a fallback or not at all.
    for (const auto& [name, record] : s_run.records) {
        // For Helvetica this is 0 + 2 + 0 = 2 codes, for TU-Pua 2 + 0 + 0 = 2. A code counted
        // under two sources, or under none, would break the sum.
        EXPECT_EQ(record.fromToUnicode + record.fromFallback + record.notExtracted,
                  static_cast<int>(record.usedCodes.size()))
            << name;
    }
}

TEST_F(FontRecordTest, UnusedFontsAreCountedAsADocumentProblem) {
    EXPECT_EQ(s_run.fontsInDocument, 12);
    EXPECT_EQ(s_run.fontsInUse, 11);
    EXPECT_EQ(s_run.records.count("Courier"), 0u);

    // The document record is filled by hand from the run's counts, so this checks
    // AddDocumentProblems apart from the code that builds the report.
    DocumentRecord document;
    document.pageCount = 2;
    document.fontsPresent = s_run.fontsInDocument;
    document.fontsUsed = s_run.fontsInUse;
    AddDocumentProblems(document);
    ASSERT_EQ(document.problems.size(), 1u);
    EXPECT_EQ(document.problems[0].code, "fonts-unused");
    EXPECT_EQ(document.problems[0].sentence, "12 font(s), 11 used");
    // For this problem the field carries a number of fonts: 12 present less 11 used leaves 1.
    EXPECT_EQ(document.problems[0].affectedCodes, 1);
}

// ---------------------------------------------------------------------------------------
// Codes, encodings and programs at the edges of what the records tell
// ---------------------------------------------------------------------------------------

std::string EdgeDocument(const std::string& dir) {
    auto pdf = fixtures::NewDocument();
    std::map<std::string, QPDFObjectHandle> fonts;
    // Two-byte codes; the string ends one byte into a code.
    fonts["Cut"] =
        fixtures::CompositeFont(*pdf, QPDFObjectHandle::newName("/Identity-H"), "/DW 1000");
    // A ToUnicode table that maps a used code to U+0000.
    fonts["Nul"] = WithToUnicode(*pdf, Renamed(fixtures::EmbeddedTrueType(*pdf), "TU-Nul"),
                                 BfChar("<41> <0000>\n<42> <0042>"));
    // Encoding dictionaries that change no code or name no base encoding there is.
    for (const auto& [key, encoding] :
         {std::pair{"Enc-Empty", "<< >>"}, std::pair{"Enc-Custom", "<< /BaseEncoding /Custom >>"},
          std::pair{"Enc-Identity", "<< /BaseEncoding /Identity >>"}}) {
        // The key is both the resource name and the font name, so the tests can look up the record
        // with the string that the content stream uses.
        fonts[key] = Renamed(fixtures::EmbeddedTrueType(*pdf), key);
        fonts[key].replaceKey("/Encoding", QPDFObjectHandle::parse(encoding));
    }
    // The same font as in ProblemDocument, but here only A and B are shown, so both used codes
    // have a procedure.
    fonts["T3"] = fixtures::Type3Font(*pdf, "[0.001 0 0 0.001 0 0]", "[500 600]");
    // A symbolic TrueType font whose /Encoding names no encoding and whose program's only cmap
    // is (1,0): codes 1 and 2 draw A and B through it.
    const std::string dejaVu = fixtures::TrueTypeProgram();
    // The glyph numbers of A and B are looked up in this program rather than written as constants,
    // so the new cmap follows the program if the fixture's font changes. The 4 in /Flags is the
    // symbolic bit of the font descriptor.
    fonts["Mac"] = fixtures::EmbeddingSimpleFont(
        *pdf,
        "/Subtype /TrueType /BaseFont /TT-MacCmap /Encoding /Custom /FirstChar 1 /LastChar 2 "
        "/Widths [600 600]",
        fixtures::MacCmapTrueTypeProgram(
            {{1, fixtures::GlyphOfChar(dejaVu, 'A')}, {2, fixtures::GlyphOfChar(dejaVu, 'B')}}),
        {"/FontFile2"}, "/Flags 4");

    auto resources = QPDFObjectHandle::parse("<< /Font << >> >>");
    // The three bytes 00 41 00 give one complete code, 0041, and a leftover 00 that is half a
    // code.
    std::string content = "BT 12 TL 72 700 Td /Cut 12 Tf <004100> Tj T* /Nul 12 Tf (AB) Tj";
    for (const char* key : {"Enc-Empty", "Enc-Custom", "Enc-Identity"})
        content += std::string(" T* /") + key + " 12 Tf (A) Tj";
    // The Mac font is a simple font, so <0102> is two one-byte codes, 1 and 2, and not one
    // two-byte code.
    content += " T* /T3 12 Tf (AB) Tj T* /Mac 12 Tf <0102> Tj ET";
    for (auto& [key, font] : fonts) resources.getKey("/Font").replaceKey("/" + key, font);
    fixtures::AddPage(*pdf, content, resources);
    return fixtures::Write(*pdf, dir + "/edges.pdf");
}

class FontRecordEdgeTest : public RecordRunTest<EdgeDocument> {
protected:
    // The font's part of the run's data as the JSON writer writes it.
    static std::string Json(const std::string& name) {
        // The record holds a single font, so whatever the tests find or miss in the JSON belongs
        // to that font and not to a neighbour.
        ReportRecord record;
        record.fonts.push_back(Record(name));
        return ReportDataJson(record, InputFacts{}, "ENU");
    }
};

TEST_F(FontRecordEdgeTest, AStringEndingInsideACodeUsesNoCodeForItsLastByte) {
    EXPECT_EQ(s_run.notes, 0u) << "the run raised alerts";
    const FontRecord& cut = Record("TestCID");
    ASSERT_EQ(cut.usedCodes.size(), 1u);
    // The code is the complete one at the start of the string. The checks below make sure that the
    // leftover byte is neither a use nor part of the extraction totals.
    EXPECT_EQ(cut.usedCodes[0].bytes, std::string("\x00\x41", 2));
    EXPECT_EQ(cut.uses, 1);
    EXPECT_EQ(cut.fromToUnicode + cut.fromFallback + cut.notExtracted, 1);
}

TEST_F(FontRecordEdgeTest, EveryCodeWithAProblemMakesAProblemOfItsFont) {
    const FontRecord& nul = Record("TU-Nul");
    ASSERT_EQ(nul.usedCodes.size(), 2u);
    // The text is one character with the value zero, not an empty string. It is built with a count
    // because a literal would be cut at the zero.
    EXPECT_EQ(nul.usedCodes[0].text, std::u32string(1, U'\0'));
    EXPECT_TRUE(nul.usedCodes[0].problem);
    EXPECT_FALSE(nul.usedCodes[1].problem);
    const FontProblem* problem = Problem(nul, "codes-unreadable-text");
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->sentence,
              "1 used code(s) extract as no readable character (a control character, U+FFFD, "
              "private use or no character at all)");
    EXPECT_EQ(problem->affectedCodes, 1);
    for (const auto& [name, record] : s_run.records) {
        const bool codeProblem = std::any_of(record.usedCodes.begin(), record.usedCodes.end(),
                                             [](const UsedCode& used) { return used.problem; });
        // This is an implication in one direction: a code marked as a problem requires a problem
        // on its font. A font may still have problems, such as a missing table, without any marked
        // code.
        EXPECT_TRUE(!codeProblem || !record.problems.empty()) << name;
    }
}

TEST_F(FontRecordEdgeTest, DataCallsEncodingDictionariesCustomAndType3ProceduresGlyphs) {
    for (const char* name : {"Enc-Empty", "Enc-Custom", "Enc-Identity"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Record(name).encodingKind, EncodingKind::Custom);
        // The name is null for all three, so a /BaseEncoding of /Custom or /Identity must not
        // appear in the data as if it were the font's encoding.
        EXPECT_NE(Json(name).find(R"("encoding":{"kind":"custom","name":null})"),
                  std::string::npos);
    }
    const std::string type3 = Json("T3");
    EXPECT_NE(type3.find(R"("glyph_name":"A")"), std::string::npos) << type3;
    EXPECT_NE(type3.find(R"("glyph_name":"B")"), std::string::npos) << type3;
    // Type 3 fonts have no font program to ask, so the glyph state has to come from the
    // procedures. No code of this font may be left undecided.
    EXPECT_EQ(type3.find(R"("glyph":"unknown")"), std::string::npos) << type3;
    EXPECT_EQ(Record("T3").usedCodes[1].glyph, GlyphState::Present);
}

TEST_F(FontRecordEdgeTest, SymbolicTrueTypeDrawsItsCodesThroughItsOnlyMacCmap) {
    const FontRecord& mac = Record("TT-MacCmap");
    ASSERT_EQ(mac.usedCodes.size(), 2u);
    // Codes 1 and 2 lie within FirstChar..LastChar and have widths, so the range cannot make a
    // glyph missing. The result rests on the lookup in the cmap.
    for (const UsedCode& used : mac.usedCodes) EXPECT_EQ(used.glyph, GlyphState::Present);
    EXPECT_EQ(Problem(mac, "codes-without-glyph"), nullptr);
}

// ---------------------------------------------------------------------------------------
// The summary pages of whole runs
// ---------------------------------------------------------------------------------------

using reporttest::Children;
using reporttest::DestinationPage;

// Indices of the pages whose text begins with the heading, in page order.
std::vector<size_t> PagesStartingWith(const std::vector<QPDFObjectHandle>& pages,
                                      const std::string& heading) {
    // Searching with rfind from position 0 tries just the start of the text, so a page that
    // mentions the heading further down is not counted. No match gives an empty list.
    std::vector<size_t> found;
    for (size_t i = 0; i < pages.size(); ++i)
        if (reporttest::PageText(pages[i]).rfind(heading, 0) == 0) found.push_back(i);
    return found;
}

// Runs the plugin as a user would, through its menu item, and reads the saved report back with
// qpdf, whereas RunRecords calls the classes directly. A test calls Start first, since both the
// host and the folder for its input come from there, then Run for each document.
class SummaryRunTest : public ::testing::Test {
protected:
    // The options, among them the language, are handed over when the host is built, so they must
    // be complete before this call. A failed load returns before m_dir is set.
    void Start(fixtures::PluginHostOptions options = {}) {
        m_host = std::make_unique<fixtures::PluginHost>(options);
        ASSERT_EQ(m_host->LoadPlugins().size(), 1u);
        m_dir = fixtures::TempDir("summary-run");
    }
    void TearDown() override {
        // The host is destroyed before the folder, because it may still have documents from that
        // folder open. The check on m_dir covers a test whose Start failed early.
        m_host.reset();
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
    }
    // Returns the report as read back from disk, or nullptr unless the command opened exactly one
    // window. The function returns a value, so it cannot use ASSERT itself; callers must test the
    // result before using it.
    std::shared_ptr<QPDF> Run(const std::string& path) {
        host::Host& h = m_host->Host();
        h.OpenActiveDocument(path, "", 0);
        EXPECT_TRUE(h.RunMenuItem("Orva:Glyphalyzer_ListFonts"));
        auto windows = h.TakeOpenedWindows();
        if (windows.size() != 1u) {
            ADD_FAILURE() << "expected one report window, got " << windows.size();
            return nullptr;
        }
        // The counter gives each run in a test its own file. qpdf reads objects from the file as
        // they are needed, so overwriting the file of an earlier report would damage one still in
        // use.
        const std::string out = m_dir + "/report-" + std::to_string(++m_runs) + ".pdf";
        h.SaveDocument(windows[0].pdDoc, out);
        auto report = std::make_shared<QPDF>();
        report->processFile(out.c_str());
        return report;
    }

    std::unique_ptr<fixtures::PluginHost> m_host;
    std::string m_dir;
    int m_runs = 0;
};

TEST_F(SummaryRunTest, SummaryFollowsTheGeneralInfoPageWithRowsLinkedToTheFontPages) {
    Start();
    auto report = Run(ProblemDocument(m_dir));
    ASSERT_TRUE(report);
    EXPECT_TRUE(m_host->Ui().notes.empty());
    auto pages = report->getAllPages();
    // The general-info pages keep their content; the summary follows them, then come the
    // eleven font pages.
    const auto summaryPages = PagesStartingWith(pages, "Text-extraction summary");
    ASSERT_EQ(summaryPages.size(), 1u);
    // The index of the summary is also the number of general-info pages in front of it, and the
    // page arithmetic below builds on that. With one such page, at is 1 and the report has 1 + 1 +
    // 11 = 13 pages.
    const size_t at = summaryPages[0];
    EXPECT_EQ(PagesStartingWith(pages, "General Info"), std::vector<size_t>{0});
    ASSERT_EQ(pages.size(), at + 1 + 11u);
    QPDFObjectHandle summary = pages[at];
    const std::string text = reporttest::PageText(summary);
    // Problems are looked for in the red text alone, so the check also covers their colour. The
    // column headings and font names further down are searched in the whole page text.
    const std::string red = reporttest::RedText(summary);
    for (const char* piece : {"12 font(s), 11 used", "No ToUnicode table",
                              "ToUnicode given as the name /Identity-H instead of a table",
                              "x43 (no glyph procedure)", "Embedded font program does not load"})
        EXPECT_NE(red.find(piece), std::string::npos) << piece << " in " << red;
    for (const char* piece : {"Font (object)", "ToUnicode", "Text from", "TU-Pua ("})
        EXPECT_NE(text.find(piece), std::string::npos) << piece;

    // The bookmarks: "General Info", the summary, then the fonts.
    auto top = Children(report->getRoot().getKey("/Outlines"));
    ASSERT_EQ(top.size(), 2u + 11u);
    EXPECT_EQ(top[0].title, "General Info");
    EXPECT_EQ(top[1].title, "Text-extraction summary");
    // Pages are compared by object number and generation, which identifies the page itself rather
    // than one with similar content.
    EXPECT_EQ(DestinationPage(top[1].item), summary.getObjGen());

    // One link per row, in font order, each to the page its font's bookmark leads to.
    auto annots = summary.getKey("/Annots").getArrayAsVector();
    ASSERT_EQ(annots.size(), 11u);
    for (size_t i = 0; i < annots.size(); ++i) {
        SCOPED_TRACE(top[2 + i].title);
        EXPECT_EQ(annots[i].getKey("/Subtype").getName(), "/Link");
        // A border width of 0 keeps viewers from drawing a frame around the row.
        EXPECT_EQ(annots[i].getKey("/BS").getKey("/W").getIntValue(), 0);
        const QPDFObjGen target = DestinationPage(annots[i]);
        // Three lists run in step: row i, bookmark 2 + i after the two leading entries, and page
        // at + 1 + i after the summary. For i = 0 these are the first link, top[2] and the page
        // right behind the summary.
        EXPECT_EQ(target, DestinationPage(top[2 + i].item));
        EXPECT_EQ(target, pages[at + 1 + i].getObjGen());
    }
}

TEST_F(SummaryRunTest, GermanRunWritesGermanSummary) {
    fixtures::PluginHostOptions options;
    // Set before Start, which builds the host and loads the plugin with these options.
    options.language = "DEU";
    Start(options);
    auto report = Run(ProblemDocument(m_dir));
    ASSERT_TRUE(report);
    auto top = Children(report->getRoot().getKey("/Outlines"));
    ASSERT_GE(top.size(), 2u);
    EXPECT_EQ(top[0].title, "Allgemeine Angaben");
    EXPECT_EQ(top[1].title, "Zusammenfassung der Textextraktion");
    auto pages = report->getAllPages();
    const auto summaryPages = PagesStartingWith(pages, "Zusammenfassung der Textextraktion");
    ASSERT_EQ(summaryPages.size(), 1u);
    const std::string red = reporttest::RedText(pages[summaryPages[0]]);
    // The literal with \xDF is split after the escape because the e that follows is a hexadecimal
    // digit and would otherwise be read as part of it.
    for (const char* piece :
         {"12 Font(s), 11 benutzt", "Keine ToUnicode-Tabelle", "ToUnicode-Tabelle ist leer",
          "Nicht eingebettet: ein Ersatzfont zeichnet die Glyphen",
          // WinAnsi bytes of the title font: "außerhalb"
          "xC8 (au\xDF"
          "erhalb FirstChar..LastChar)"})
        EXPECT_NE(red.find(piece), std::string::npos) << piece << " in " << red;
    EXPECT_NE(reporttest::PageText(pages[summaryPages[0]]).find("Eingebettet"), std::string::npos);
}

// Long names are cut with an ellipsis so that the object number stays; many fonts take as many
// pages as their rows need, all in front of the font pages; a damaged page tree is named.
TEST_F(SummaryRunTest, LongNamesManyFontsAndARebuiltPageTree) {
    Start();
    constexpr int kFonts = 60;
    auto pdf = fixtures::NewDocument();
    auto resources = QPDFObjectHandle::parse("<< /Font << >> >>");
    std::string content = "BT 72 700 Td ";
    for (int i = 0; i < kFonts; ++i) {
        // The first name is far longer than any page line.
        const std::string name = i == 0 ? "AVeryLongFontName" + std::string(100000, 'W') + "-Bold"
                                        : "Font" + std::to_string(i);
        // Each pass takes a Helvetica font and gives it another /BaseFont, so the document has 60
        // distinct fonts. None of them is embedded, which keeps the file simple to build.
        auto font = fixtures::StandardFont(*pdf, "Helvetica");
        font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + name));
        resources.getKey("/Font").replaceKey("/F" + std::to_string(i), font);
        content += "/F" + std::to_string(i) + " 10 Tf (x) Tj ";
    }
    fixtures::AddPage(*pdf, content + "ET", resources);
    // A page tree that lists itself among its kids is rebuilt when the document is opened.
    auto root = pdf->getRoot().getKey("/Pages");
    // The loop is added after the page, so AddPage still works on an intact tree. WriteAsStored is
    // used here in place of Write because the damage has to reach the file.
    root.getKey("/Kids").appendItem(root);
    auto report = Run(fixtures::WriteAsStored(*pdf, m_dir + "/many.pdf"));
    ASSERT_TRUE(report);

    auto pages = report->getAllPages();
    const auto summaryPages = PagesStartingWith(pages, "Text-extraction summary");
    // The lower bound guarantees the second page that the check for "(continued)" reads. The upper
    // bound catches a name of 100000 letters spreading over many lines instead of being cut.
    ASSERT_GE(summaryPages.size(), 2u);
    ASSERT_LE(summaryPages.size(), 4u);
    // The first summary page's index equals the number of pages in front of it, all of them
    // general info.
    const size_t generalInfoPages = summaryPages.front();
    EXPECT_GE(generalInfoPages, 2u);  // 60 entries fill more than one general-info page
    // The summary pages must be consecutive: starting at 2, for example, they are 2, 3 and so on,
    // with no font page between them.
    for (size_t k = 0; k < summaryPages.size(); ++k)
        EXPECT_EQ(summaryPages[k], generalInfoPages + k);
    EXPECT_EQ(pages.size(), generalInfoPages + summaryPages.size() + kFonts);
    EXPECT_NE(reporttest::PageText(pages[summaryPages[1]]).find("(continued)"), std::string::npos);

    size_t links = 0;
    for (size_t index : summaryPages) links += pages[index].getKey("/Annots").getArrayNItems();
    // Summed over the summary pages there is one link per font, so a page break neither drops a
    // row's link nor writes it twice.
    EXPECT_EQ(links, static_cast<size_t>(kFonts));

    const std::string first = reporttest::PageText(pages[summaryPages[0]]);
    EXPECT_NE(first.find("AVeryLongFontName"), std::string::npos);
    // The end of the long name must be gone, while its beginning, checked above, is still there.
    EXPECT_EQ(first.find("W-Bold"), std::string::npos);
    // Byte 85 is the ellipsis in WinAnsi, the encoding of the extracted page text. The object
    // number in parentheses has to follow it directly, which shows that the name was shortened and
    // not the whole cell.
    const size_t cut = first.find('\x85');
    ASSERT_NE(cut, std::string::npos);
    EXPECT_EQ(first.compare(cut + 1, 2, " ("), 0) << first.substr(cut, 20);
    EXPECT_NE(reporttest::RedText(pages[summaryPages[0]]).find("Page tree was damaged"),
              std::string::npos);
}

// Pages whose content the reader had to step over damage in are named above the table, in the
// run's language; a clean page and one with unknown operators only in a compatibility section
// are not.
TEST_F(SummaryRunTest, ContentWarningsStandAboveTheTable) {
    struct Case {
        const char* language;
        const char* heading;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"ENU",
         "Text-extraction summary",
         {"page 2: 2 syntax errors in the content, 1 unknown operator, 1 missing resource",
          "page 4: 1 syntax error in the content", "and 2 more pages with content warnings"}},
        {"DEU",
         "Zusammenfassung der Textextraktion",
         {"Seite 2: 2 Syntaxfehler im Inhalt, 1 unbekannter Operator, 1 fehlende Ressource",
          "und 2 weitere Seiten mit Warnungen zum Inhalt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Start makes a new folder for each language and TearDown removes just the last one, so
        // the folder of the previous pass is deleted here.
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
        fixtures::PluginHostOptions options;
        options.language = c.language;
        Start(options);
        auto report = Run(fixtures::DamagedContentPdf(m_dir + "/damaged.pdf"));
        ASSERT_TRUE(report);
        auto pages = report->getAllPages();
        const auto summaryPages = PagesStartingWith(pages, c.heading);
        ASSERT_EQ(summaryPages.size(), 1u);
        // Sentences wrapped beside the logo come in pieces: compare without the breaks.
        std::string red = reporttest::RedText(pages[summaryPages[0]]);
        for (const std::string& piece : c.pieces) {
            // Spaces are removed from both sides, so "page 4: 1 syntax error" is compared as
            // "page4:1syntaxerror" and a wrapped line does not hide a match.
            std::string words = piece;
            words.erase(std::remove(words.begin(), words.end(), ' '), words.end());
            std::string joined = red;
            joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
            EXPECT_NE(joined.find(words), std::string::npos) << piece << " in " << red;
        }
        // The colon ends the number, so "page 1:" cannot match a longer one such as "page 13:".
        // Both languages are searched for in each pass, which also catches a sentence in the wrong
        // language.
        for (const char* absent : {"page 1:", "page 3:", "Seite 1:", "Seite 3:", "page 13:"})
            EXPECT_EQ(red.find(absent), std::string::npos) << absent;
        // The old host must be gone before the next Start, because make_unique builds the new host
        // before the assignment destroys the one held so far.
        m_host.reset();
    }
}

// Bounded: however many fonts, the summary stops after its page limit and says how many rows
// it left out.
TEST(ExtractionSummary, PagesAreBounded) {
    fixtures::PluginHost host;
    ASSERT_TRUE(host.ImportTables());
    reporttest::ReportGlobals globals;
    reporttest::ReportDoc doc;
    ReportRecord record;
    // Both counts are equal, so no unused fonts are reported and the pages are filled by the rows
    // alone.
    record.document.fontsPresent = record.document.fontsUsed = 3000;
    record.fonts.resize(3000);
    for (size_t i = 0; i < record.fonts.size(); ++i) {
        record.fonts[i].name = "F" + std::to_string(i);
        // A problem on each font gives its row something to print.
        record.fonts[i].problems.push_back({"no-tounicode", "No ToUnicode table", 0});
    }
    CExtractionSummary summary(doc.Doc(), doc.TitleFont());
    summary.CreateBookmark(doc.Root());
    EXPECT_EQ(summary.Build(record, {}, -1), CExtractionSummary::kMaxPages);
    auto pdf = doc.SaveAndRead(host.Host(), "summary-bounded");
    auto pages = pdf->getAllPages();
    // The document contains nothing but the summary, so its page count must equal the number that
    // Build returned.
    ASSERT_EQ(pages.size(), static_cast<size_t>(CExtractionSummary::kMaxPages));
    // The count of rows left out has to stand on the last permitted page, so the limit must leave
    // room for it there.
    const std::string last = reporttest::PageText(pages.back());
    EXPECT_NE(last.find("more font(s) not listed"), std::string::npos) << last;
    EXPECT_TRUE(host.Ui().notes.empty());
}

}  // namespace
