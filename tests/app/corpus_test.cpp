// The real program on real-world files of the shared corpus (skipped where it is absent): the
// report is written, qpdf accepts it, its general-info page counts the fonts pdffonts lists,
// and the input file is left exactly as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "fixtures/pdf_builder.h"
#include "fixtures/program.h"

namespace {

namespace fs = std::filesystem;

// Hands back the command's output and stores its exit status through status, which must not be
// null; each call overwrites the status of the one before.
std::string RunShell(const std::string& command, int* status) {
    fixtures::ProgramResult r = fixtures::RunShell(command);
    *status = r.code;
    return r.out;
}

std::string Slurp(const std::string& path) { return fixtures::ReadFile(path); }

// The number of distinct font objects pdffonts lists for a corpus file.
size_t PdffontsCount(const std::string& file) {
    std::ifstream tsv(std::string(GLYPHALYZER_CORPUS_DIR) + "/pdffonts.tsv");
    // Rows that name the same object count once: rows with the objects 5 0, 5 0 and 9 0 make two
    // fonts.
    std::set<std::string> objects;
    std::string line;
    while (std::getline(tsv, line)) {
        std::istringstream fields(line);
        std::string column[8];
        // A row with fewer than eight fields leaves the remaining columns empty, because getline
        // on an exhausted stream does not touch its string.
        for (auto& c : column) std::getline(fields, c, '\t');
        if (column[0] == file && column[2] != "(none)" && column[2] != "(error)") {
            objects.insert(column[7]);
        }
    }
    return objects.size();
}

struct CorpusCase {
    const char* file;
};

class CorpusReport : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusReport, WritesACheckedReportCountingTheDocumentsFonts) {
    const std::string input = std::string(GLYPHALYZER_CORPUS_DIR) + "/" + GetParam().file;
    if (!fs::exists(input)) GTEST_SKIP() << "corpus not present";
    const std::string before = Slurp(input);
    const std::string out = fixtures::TempDir("corpus") + "/report.pdf";

    int status = -1;
    // The single quotes keep each path one shell word even when it holds spaces.
    const std::string log = RunShell(
        "'" + std::string(GLYPHALYZER_BIN) + "' -q -o '" + out + "' '" + input + "'", &status);
    // Fatal on failure, since the commands below have nothing to read without the report.
    ASSERT_EQ(status, 0) << log;
    ASSERT_TRUE(fs::exists(out));
    // qpdf exits with 3 for mere warnings, so status 0 asks for a report without warnings as well
    // as without errors.
    RunShell("qpdf --check '" + out + "' >/dev/null", &status);
    EXPECT_EQ(status, 0) << "qpdf rejects the report of " << input;

    // The dash sends the text to standard output; a failed extraction shows up as missing text in
    // the checks below.
    const std::string firstPage = RunShell("pdftotext -f 1 -l 1 '" + out + "' -", &status);
    EXPECT_NE(firstPage.find("General Info"), std::string::npos);
    EXPECT_NE(firstPage.find(std::string("Fonts from ") + GetParam().file), std::string::npos);
    const std::string count = std::to_string(PdffontsCount(GetParam().file)) + " font(s)";
    EXPECT_NE(firstPage.find(count), std::string::npos) << firstPage;

    EXPECT_EQ(Slurp(input), before) << "the input file changed";
    fs::remove_all(fs::path(out).parent_path());
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusReport,
                         ::testing::Values(CorpusCase{"std14-helvetica-nonembedded.pdf"},
                                           CorpusCase{"type1-embedded-pdflatex.pdf"},
                                           CorpusCase{"cjk-90ms-rksj-h-nonembedded.pdf"},
                                           CorpusCase{"cjk-identity-v-vertical.pdf"},
                                           CorpusCase{"type3-flipped-matrix.pdf"},
                                           CorpusCase{"annot-freetext-appearance.pdf"},
                                           CorpusCase{"encrypted-aes256-openable.pdf"},
                                           CorpusCase{"tounicode-empty-cmaps-pdftex.pdf"}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so std14-helvetica-nonembedded.pdf runs as
                             // std14_helvetica_nonembedded_pdf. The cast is needed because isalnum
                             // is undefined for negative char values.
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// A plain TEST can share the name with the TEST_P above: the instantiated suite is called
// Corpus/CorpusReport, so the two do not clash over their fixture class.
TEST(CorpusReport, PasswordProtectedFileIsRefusedWithoutAReport) {
    const std::string input =
        std::string(GLYPHALYZER_CORPUS_DIR) + "/encrypted-password-required.pdf";
    if (!fs::exists(input)) GTEST_SKIP() << "corpus not present";
    const std::string out = fixtures::TempDir("corpus") + "/report.pdf";
    int status = -1;
    const std::string log = RunShell(
        "'" + std::string(GLYPHALYZER_BIN) + "' -q -o '" + out + "' '" + input + "'", &status);
    // A refusal has three parts: exit status 2, the file's name in the output and no file at the
    // report path.
    EXPECT_EQ(status, 2) << log;
    EXPECT_NE(log.find("encrypted-password-required.pdf"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(out));
    fs::remove_all(fs::path(out).parent_path());
}

}  // namespace
