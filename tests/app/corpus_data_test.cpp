// The data on real-world files of the shared corpus (skipped where it is absent): one batch
// over the whole corpus writes a report and a data file per readable PDF; every data file
// validates against the schema and says of each font what its report says, and a run without
// reports writes the very same data; the files that
// pdffonts cannot read either fail alone; --check tells a file whose text extracts from one
// whose text does not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data_support.h"
#include "fixtures/pdf_builder.h"
#include "fixtures/program.h"

namespace {

namespace fs = std::filesystem;

const std::string kCorpus = GLYPHALYZER_CORPUS_DIR;

// The corpus files pdffonts cannot read (a row of type "(error)" in its reference output).
std::set<std::string> UnreadableByPdffonts() {
    std::ifstream tsv(kCorpus + "/pdffonts.tsv");
    std::set<std::string> files;
    std::string line;
    while (std::getline(tsv, line)) {
        std::istringstream fields(line);
        std::string file, name, type;
        std::getline(fields, file, '\t');
        std::getline(fields, name, '\t');
        std::getline(fields, type, '\t');
        if (type == "(error)") files.insert(file);
    }
    return files;
}

TEST(CorpusData, EveryDataFileValidatesAndAgreesWithItsReport) {
    if (!fs::exists(kCorpus)) GTEST_SKIP() << "corpus not present";
    const std::string dir = fixtures::TempDir("corpusdata");
    fixtures::ProgramResult r = fixtures::RunProgram(
        {"--jobs", "2", "-o", dir + "/reports", "--json", dir + "/data", kCorpus}, dir);
    // Only inputs that cannot be used fail: exit status 2, one line each.
    EXPECT_EQ(r.code, 2) << r.err;

    fixtures::ProgramResult dataOnly = fixtures::RunProgram(
        {"-q", "--jobs", "2", "--no-report", "--json", dir + "/data-only", kCorpus}, dir);
    EXPECT_EQ(dataOnly.code, 2) << dataOnly.err;

    const std::set<std::string> unreadable = UnreadableByPdffonts();
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(kCorpus)) {
        const std::string file = e.path().filename().string();
        if (e.path().extension() != ".pdf") continue;
        const std::string stem = e.path().stem().string();
        const std::string json = dir + "/data/" + stem + ".json";
        SCOPED_TRACE(file);
        if (unreadable.count(file)) {
            EXPECT_FALSE(fs::exists(json));
            EXPECT_NE(r.err.find(e.path().string() + ": "), std::string::npos) << r.err;
            continue;
        }
        ASSERT_TRUE(fs::exists(json)) << r.err;
        written.push_back(json);
        const nlohmann::json data = datatest::ReadJson(json);
        EXPECT_EQ(datatest::CompareWithReport(
                      data, datatest::ReportFonts(dir + "/reports/" + stem + "-fontreport.pdf")),
                  "");
        EXPECT_EQ(data["input"]["path"], e.path().string());
        EXPECT_EQ(fixtures::ReadFile(dir + "/data-only/" + stem + ".json"),
                  fixtures::ReadFile(json));
    }
    EXPECT_GT(written.size(), 30u);
    EXPECT_EQ(datatest::SchemaErrors(written), "");
    fs::remove_all(dir);
}

TEST(CorpusData, CheckTellsTextThatExtractsFromTextThatDoesNot) {
    if (!fs::exists(kCorpus)) GTEST_SKIP() << "corpus not present";
    const std::string dir = fixtures::TempDir("corpuscheck");
    struct Case {
        const char* file;
        int code;
    };
    const Case cases[] = {
        {"type1-embedded-pdflatex.pdf", 0},  // embedded, a ToUnicode entry for every code
        {"truetype-symbolic-barcode-no-tounicode.pdf", 5},
        {"tounicode-is-identity-h-cmap.pdf", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fixtures::ProgramResult r =
            fixtures::RunProgram({"--check", "--no-report", kCorpus + "/" + c.file}, dir);
        EXPECT_EQ(r.code, c.code) << r.err;
    }
    fs::remove_all(dir);
}

}  // namespace
