// The font model against poppler's pdffonts on the real-world corpus: type, embedded, subset
// and ToUnicode of every font the listing names. Disagreements that have a known reason are
// printed with it; any other one fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PIMain.h"
#include "fontmodel_support.h"
#include "internal.h"

namespace {

// One line of the tab-separated listing, with the strings in column order because ReadListing
// fills them by position. The encoding is read but not compared. The object number stays 0 when
// the last column holds no number, and the test passes over such rows.
struct Row {
    std::string file, name, type, encoding, emb, sub, uni;
    int object = 0, generation = 0;
};

// A listing that cannot be opened gives an empty result and no error; the test notices it by the
// count of compared fonts.
std::vector<Row> ReadListing(const std::string& path) {
    std::vector<Row> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, '\t')) f.push_back(field);
        // The eighth field is read below, so a shorter line has to be dropped first. Reading up to
        // each tab also yields no field after a final tab, so a line with an empty last column
        // counts as short.
        if (f.size() < 8) continue;
        Row r{f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
        std::stringstream id(f[7]);
        // The last column holds both numbers parted by a space: "12 0" gives object 12, generation
        // 0.
        id >> r.object >> r.generation;
        rows.push_back(r);
    }
    return rows;
}

// The model's answer in pdffonts' words: the subtype, and for a composite font its
// descendant's, with the kind of font file the model knows of.
std::string TypeOf(const CFontInfo& font) {
    std::string type = font.GetFontType();
    const CFontInfo* shown = &font;
    // Only the first descendant is looked at. A Type0 font without one keeps its own subtype and
    // leaves through the last return as "Type0".
    if (type == "Type0" && font.GetNumOfDescendantFonts() > 0) {
        shown = font.GetNthDescendantFonts(0);
        type = shown->GetFontType();
    }
    // The suffix comes from the same font as the subtype, so a composite font with an OpenType
    // descendant of subtype CIDFontType2 reads "CID TrueType (OT)".
    std::string ot = shown->IsOpenType() ? " (OT)" : "";
    if (type == "Type1" || type == "MMType1")
        return shown->IsCompact() ? "Type 1C" + ot : "Type 1" + ot;
    if (type == "TrueType") return "TrueType" + ot;
    if (type == "Type3") return "Type 3";
    if (type == "CIDFontType0") return "CID Type 0" + ot;
    if (type == "CIDFontType2") return "CID TrueType" + ot;
    // A subtype without a pdffonts word is returned unchanged, so it shows up as a difference
    // instead of being lost.
    return type;
}

std::string YesNo(bool b) { return b ? "yes" : "no"; }

// Why the model and pdffonts may both be right where they differ; empty when no reason is
// known. pdffonts judges the embedded font program and the font name, the model the
// dictionaries as the report states them.
std::string Reason(const std::string& column, const std::string& listed, const CFontInfo& model) {
    // Both are needed: type is the font's own subtype, which the Type3 checks ask for, while shown
    // is the text that was compared and may describe the descendant.
    const std::string type = model.GetFontType();
    const std::string shown = TypeOf(model);
    // This stands before the broader type check, which could match the same fonts and would then
    // give the less exact reason.
    if (column == "type" && listed.rfind("CID Type 0C", 0) == 0 &&
        shown.rfind("CID Type 0", 0) == 0)
        return "the model keeps no flag for a CIDFontType0C font file (only Type1C and OpenType)";
    // The two comparisons must agree, so both names are CID types or neither is. "Type 1C" against
    // "TrueType" is explained for an embedded font, but "TrueType" against "CID TrueType" is not
    // and fails the test.
    if (column == "type" && model.GetFontFileLength() > 0 && !shown.empty() &&
        (listed.rfind("CID", 0) == 0) == (shown.rfind("CID", 0) == 0))
        return "pdffonts names the kind of the embedded program; the model reads the Subtype "
               "of the font file and of the font";
    if (column == "emb" && type == "Type3" && listed == "yes")
        return "pdffonts counts a Type3 font's glyph procedures as embedded; the host's answer "
               "counts font files";
    if (column == "sub" && type == "Type3" && model.IsSubset())
        return "the font descriptor's FontName has a subset tag; pdffonts looks at the font's "
               "own name only";
    if (column == "uni" && listed == "yes" && model.HasErrorState(errToUnicodeCorrupt))
        return "the ToUnicode stream has no bfchar or bfrange mapping: the model records "
               "\", ToUnicode table corrupt\" and has no map";
    // The caller takes the empty text as an unexplained disagreement, so a new reason has to be
    // narrow or it hides real errors.
    return "";
}

class Corpus : public fmtest::FontModelTest {};

TEST_F(Corpus, ModelAgreesWithPdffonts) {
    const std::string dir = GLYPHALYZER_CORPUS_DIR;
    // The corpus is optional: without its listing the test is skipped and does not fail.
    if (!std::filesystem::exists(dir + "/pdffonts.tsv")) GTEST_SKIP() << "no corpus at " << dir;
    std::vector<Row> rows = ReadListing(dir + "/pdffonts.tsv");
    // Grouping by file lets a PDF with many listed fonts be opened just once.
    std::map<std::string, std::vector<Row>> byFile;
    for (const Row& r : rows) byFile[r.file].push_back(r);

    int compared = 0;
    std::vector<std::string> unexplained;
    for (const auto& [file, fonts] : byFile) {
        std::unique_ptr<fmtest::OpenedDocument> opened;
        try {
            opened = std::make_unique<fmtest::OpenedDocument>(*m_host, dir + "/" + file);
        } catch (const host::Error& e) {
            // A file the host refuses is printed and passed over, so the rest of the corpus is
            // still compared.
            std::cout << "[corpus] " << file << ": not opened: " << e.what() << "\n";
            continue;
        }
        CosObj root = gCosHFT->CosDocGetRoot(gPDModelHFT->PDDocGetCosDoc(opened->Doc()));
        // The listing names fonts by object number, so they are fetched straight from the QPDF
        // object that owns the document's root, without walking the pages.
        QPDF* qpdf = host::Unwrap(root).getOwningQPDF();
        ASSERT_NE(qpdf, nullptr);
        for (const Row& row : fonts) {
            if (row.object <= 0) continue;  // pdffonts could not read the file
            // The raw object is wrapped together with the host document of the root, because the
            // model takes a CosObj and not a QPDF object.
            CosObj dict = host::WrapCos(qpdf->getObjectByID(row.object, row.generation),
                                        host::CosDocOf(root));
            CFontInfo model(dict, nullptr);
            model.Activate();
            ++compared;
            // Each entry is the column, then the listed value, then the model's value; Reason
            // picks its rules by the column name.
            const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> columns =
                {
                    {"type", {row.type, TypeOf(model)}},
                    {"emb", {row.emb, YesNo(model.IsEmbedded())}},
                    {"sub", {row.sub, YesNo(model.IsSubset())}},
                    {"uni", {row.uni, YesNo(model.HasToUnicodeSection())}},
                };
            for (const auto& [column, values] : columns) {
                if (values.first == values.second) continue;
                std::string line = file + " " + std::to_string(row.object) + " " + column + " (" +
                                   row.name + "): pdffonts " + values.first + ", model " +
                                   values.second;
                std::string reason = Reason(column, values.first, model);
                if (!reason.empty()) {
                    std::cout << "[corpus] " << line << " -- " << reason << "\n";
                } else {
                    std::cout << "[corpus] UNEXPLAINED " << line << "\n";
                    // Collected and not failed at once, so that one run prints the whole list of
                    // disagreements.
                    unexplained.push_back(line);
                }
            }
        }
    }
    std::cout << "[corpus] " << compared << " fonts compared\n";
    // Guards against a run that passes because no file opened or no row could be used.
    EXPECT_GT(compared, 0);
    EXPECT_TRUE(unexplained.empty()) << unexplained.size() << " unexplained disagreements";
}

}  // namespace
