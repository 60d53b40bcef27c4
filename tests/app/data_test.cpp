// The report as data, the font table and the check, run as a user runs them: --json (to a
// file and to standard output) validates against the schema and says what the report says,
// --no-report writes no PDF, --summary prints one row per font, --check answers 0 or 5.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data_support.h"
#include "fixtures/font_fixtures.h"
#include "fixtures/pdf_builder.h"
#include "fixtures/program.h"

namespace {

namespace fs = std::filesystem;
using fixtures::ProgramResult;

class Data : public ::testing::Test {
protected:
    void SetUp() override { dir = fixtures::TempDir("data"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    ProgramResult Run(const std::vector<std::string>& args) {
        return fixtures::RunProgram(args, dir);
    }
    std::vector<std::string> Files() { return fixtures::FileNames(dir); }
    std::string dir;
};

TEST_F(Data, JsonBesideTheReportValidatesAndAgreesWithIt) {
    struct Case {
        const char* name;
        std::string (*make)(const std::string&);
    };
    const Case cases[] = {{"helvetica", datatest::HelveticaPdf},
                          {"clean", datatest::CleanPdf},
                          {"unextractable", datatest::UnextractablePdf}};
    std::vector<std::string> written;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = c.make(dir + "/" + c.name + ".pdf");
        const std::string json = dir + "/" + c.name + ".json";
        const std::string report = dir + "/" + c.name + "-report.pdf";
        ProgramResult r = Run({"--json", json, "-o", report, pdf});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find("report data written to " + json), std::string::npos) << r.err;
        const nlohmann::json data = datatest::ReadJson(json);
        ASSERT_TRUE(data.is_object());
        EXPECT_EQ(data["schema_version"], 1);
        EXPECT_EQ(data["input"]["path"], pdf);
        EXPECT_EQ(data["input"]["size"], fs::file_size(pdf));
        EXPECT_EQ(data["input"]["page_count"], 1);
        ASSERT_EQ(data["fonts"].size(), 1u);
        EXPECT_GT(data["fonts"][0]["codes"].size(), 0u);
        EXPECT_EQ(datatest::CompareWithReport(data, datatest::ReportFonts(report)), "");
        written.push_back(json);
    }
    EXPECT_EQ(datatest::SchemaErrors(written), "");

    // What the table and the check read back from it.
    const nlohmann::json clean = datatest::ReadJson(dir + "/clean.json");
    EXPECT_EQ(clean["fonts"][0]["embedded"], true);
    EXPECT_EQ(clean["fonts"][0]["to_unicode"]["state"], "present");
    EXPECT_EQ(clean["fonts"][0]["problems"].size(), 0u) << clean["fonts"][0]["problems"];
    // Codes ascend: the first of "Clean text" is its space.
    const nlohmann::json& used = clean["fonts"][0]["codes"][0];
    EXPECT_EQ(used["bytes"], "20");
    EXPECT_EQ(used["text"], " ");
    EXPECT_EQ(used["source"], "tounicode");
    const nlohmann::json bad = datatest::ReadJson(dir + "/unextractable.json");
    EXPECT_EQ(bad["fonts"][0]["codes"][0]["bytes"], "0012");
    EXPECT_EQ(bad["fonts"][0]["codes"][0]["text"], nullptr);
    EXPECT_GT(bad["fonts"][0]["problems"].size(), 0u);
}

TEST_F(Data, NoReportWritesOnlyTheData) {
    const std::string pdf = datatest::HelveticaPdf(dir + "/paper.pdf");
    ProgramResult r = Run({"--no-report", "--json", dir + "/paper.json", pdf});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Files(), (std::vector<std::string>{"paper.json", "paper.pdf"}));

    // To standard output: the data alone, nothing else there.
    ProgramResult out = Run({"--no-report", "--json", "-", pdf});
    ASSERT_EQ(out.code, 0) << out.err;
    const nlohmann::json data = nlohmann::json::parse(out.out, nullptr, false);
    ASSERT_TRUE(data.is_object()) << out.out;
    EXPECT_EQ(data["fonts"][0]["name"], "Helvetica");
    EXPECT_EQ(data, datatest::ReadJson(dir + "/paper.json"));
    EXPECT_EQ(Files(), (std::vector<std::string>{"paper.json", "paper.pdf"}));
}

// Damage the reader stepped over: one problem per page that has some, the first ten named and
// the rest counted, the counts per page beside them; silent compatibility sections; --check
// still answers for the fonts and the pages that cannot be read only.
TEST_F(Data, ContentWarningsAreNamedPerPageAndCountedInTheData) {
    const std::string pdf = fixtures::DamagedContentPdf(dir + "/damaged.pdf");
    const std::string json = dir + "/damaged.json";
    ProgramResult r = Run({"--no-report", "--json", json, pdf});
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json data = datatest::ReadJson(json);
    std::vector<std::string> sentences;
    for (const auto& p : data["input"]["problems"])
        if (p["code"] == "content-warnings") sentences.push_back(p["text"]);
    ASSERT_EQ(sentences.size(), 11u) << data["input"]["problems"];
    EXPECT_EQ(sentences[0],
              "page 2: 2 syntax errors in the content, 1 unknown operator, 1 missing resource");
    EXPECT_EQ(sentences[1], "page 4: 1 syntax error in the content");
    EXPECT_EQ(sentences[9], "page 12: 1 syntax error in the content");
    EXPECT_EQ(sentences[10], "and 2 more pages with content warnings");

    const nlohmann::json& pages = data["input"]["content_warnings"];
    ASSERT_EQ(pages.size(), 12u);
    EXPECT_EQ(pages[0], nlohmann::json({{"page", 2},
                                        {"syntax_errors", 2},
                                        {"unknown_operators", 1},
                                        {"missing_resources", 1}}));
    EXPECT_EQ(pages[1]["page"], 4);
    EXPECT_EQ(pages[11]["page"], 14);
    EXPECT_EQ(datatest::SchemaErrors({json}), "");

    // A clean document has no such field.
    const std::string clean = datatest::HelveticaPdf(dir + "/clean.pdf");
    ASSERT_EQ(Run({"--no-report", "--json", dir + "/clean.json", clean}).code, 0);
    EXPECT_FALSE(datatest::ReadJson(dir + "/clean.json")["input"].contains("content_warnings"));

    // Helvetica is not embedded: --check fails for that alone, on both documents alike.
    ProgramResult check = Run({"--no-report", "--check", pdf});
    EXPECT_EQ(check.code, 5);
    EXPECT_EQ(check.err.find("and the document has some"), std::string::npos) << check.err;

    // The summary names the code once, not once per page.
    ProgramResult summary = Run({"--no-report", "--summary", pdf});
    ASSERT_EQ(summary.code, 0) << summary.err;
    EXPECT_NE(summary.out.find("document problems: content-warnings\n"), std::string::npos)
        << summary.out;
}

// Text whose font is lost because the page's resources cannot be read (a font dictionary too
// large for the host to read, a font nested deeper than qpdf reads) is a problem of the
// document: the data, the table, the check and the report's first page say so, in the run's
// language, where the report would otherwise only say that there are no fonts.
TEST_F(Data, FontsLostInResourcesThatCannotBeReadFailTheCheck) {
    struct Case {
        const char* name;
        datatest::LostFont how;
        std::vector<std::string> codes;
    };
    // The dictionary too large is also a part of the document left unread.
    const Case cases[] = {
        {"too-large",
         datatest::LostFont::kFontDictionaryTooLarge,
         {"no-fonts", "resources-unreadable", "parts-unread", "content-warnings"}},
        {"too-deep",
         datatest::LostFont::kFontNestedTooDeep,
         {"no-fonts", "resources-unreadable", "content-warnings"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = datatest::LostFontPdf(dir + "/" + c.name + ".pdf", c.how);
        const std::string json = dir + "/" + c.name + ".json";
        const std::string report = dir + "/" + c.name + "-report.pdf";
        ProgramResult r = Run({"-q", "--json", json, "-o", report, pdf});
        ASSERT_EQ(r.code, 0) << r.err;
        const nlohmann::json data = datatest::ReadJson(json);
        std::vector<std::string> codes;
        std::string sentence;
        for (const auto& p : data["input"]["problems"]) {
            codes.push_back(p["code"]);
            if (p["code"] == "resources-unreadable") sentence = p["text"];
        }
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(sentence, "Resources of 1 page(s) cannot be read, fonts in them are missing: 1");
        EXPECT_EQ(datatest::SchemaErrors({json}), "");
        const ProgramResult text =
            fixtures::RunShell("pdftotext -l 1 " + fixtures::ShellQuote(report) + " -");
        EXPECT_NE(text.out.find("Resources of 1 page(s) cannot be read: fonts are missing"),
                  std::string::npos)
            << text.out;

        ProgramResult check = Run({"--no-report", "--check", pdf});
        EXPECT_EQ(check.code, 5) << check.err;
        EXPECT_NE(check.err.find("and the document has some"), std::string::npos) << check.err;
        ProgramResult summary = Run({"--no-report", "--summary", pdf});
        EXPECT_NE(summary.out.find("document problems: no-fonts,resources-unreadable,"),
                  std::string::npos)
            << summary.out;
        ProgramResult german = Run({"--lang", "de", "--no-report", "--json", "-", pdf});
        EXPECT_NE(german.out.find("Ressourcen von 1 Seite(n) nicht lesbar, ihre Fonts fehlen: 1"),
                  std::string::npos)
            << german.out;
    }
}

// A Type3 font needs no /Name; one without has the same name, made of its object, in the data
// (with the report and without it) and in the report.
TEST_F(Data, ATypeThreeFontWithoutNameIsNamedAfterItsObject) {
    auto pdf = fixtures::NewDocument();
    auto font = fixtures::Type3Font(*pdf, "[0.001 0 0 0.001 0 0]", "[500 600]");
    font.removeKey("/Name");
    auto resources = QPDFObjectHandle::parse("<< /Font << >> >>");
    resources.getKey("/Font").replaceKey("/F1", font);
    fixtures::AddPage(*pdf, "BT /F1 12 Tf 72 700 Td (AB) Tj ET", resources);
    const std::string input = fixtures::Write(*pdf, dir + "/type3.pdf");

    const std::string report = dir + "/type3-report.pdf";
    ProgramResult r = Run({"--json", dir + "/type3.json", "-o", report, input});
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json data = datatest::ReadJson(dir + "/type3.json");
    ASSERT_EQ(data["fonts"].size(), 1u);
    const nlohmann::json& type3 = data["fonts"][0];
    ASSERT_TRUE(type3["object"].is_number_integer()) << type3;
    const std::string name = "Unknown font (" + std::to_string(type3["object"].get<int>()) + " " +
                             std::to_string(type3["generation"].get<int>()) + " R)";
    EXPECT_EQ(type3["name"], name);
    const auto fonts = datatest::ReportFonts(report);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].title, name);
    EXPECT_EQ(datatest::SchemaErrors({dir + "/type3.json"}), "");

    ProgramResult alone = Run({"--no-report", "--json", "-", input});
    ASSERT_EQ(alone.code, 0) << alone.err;
    const nlohmann::json only = nlohmann::json::parse(alone.out, nullptr, false);
    ASSERT_TRUE(only.is_object()) << alone.out;
    EXPECT_EQ(only["fonts"][0]["name"], name);
}

TEST_F(Data, OptionsThatCannotWorkTogetherAreRefused) {
    const std::string pdf = datatest::HelveticaPdf(dir + "/one.pdf");
    fs::create_directory(dir + "/sub");
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {{"--no-report", pdf}, 1, "--no-report leaves nothing to do"},
        {{"--no-report", "-o", dir + "/r.pdf", "--check", pdf}, 1, "drop -o"},
        {{"--json", "-", "--summary", pdf}, 1, "both write to standard output"},
        {{"--jobs", "0", pdf}, 1, "--jobs needs a number"},
        {{"--timeout", "soon", pdf}, 1, "--timeout needs a number of seconds"},
        {{"--json", pdf, pdf}, 3, "the data would overwrite the input file"},
        {{"--json", dir + "/sub", pdf}, 3, "is a folder"},
        {{"--json", dir + "/none/d.json", pdf}, 3, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ProgramResult r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("glyphalyzer: ", 0), 0u);
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"one.pdf", "sub"}));
    EXPECT_TRUE(fs::is_empty(dir + "/sub"));
}

TEST_F(Data, SummaryPrintsOneRowPerFontWithItsProblems) {
    const std::string pdf = datatest::HelveticaPdf(dir + "/paper.pdf");
    ProgramResult r = Run({"--no-report", "--summary", pdf});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("name ", 0), 0u) << r.out;
    for (const char* column : {"type", "encoding", "emb", "sub", "uni", "object", "problems"})
        EXPECT_NE(r.out.find(column), std::string::npos) << column;
    const size_t row = r.out.find("\nHelvetica ");
    ASSERT_NE(row, std::string::npos) << r.out;
    const std::string line = r.out.substr(row + 1, r.out.find('\n', row + 1) - row - 1);
    EXPECT_NE(line.find("Type 1 "), std::string::npos) << line;
    EXPECT_NE(line.find("WinAnsiEncoding"), std::string::npos) << line;
    EXPECT_NE(line.find(" no  no  no "), std::string::npos) << line;  // emb, sub, uni
    EXPECT_NE(line.find("not-embedded"), std::string::npos) << line;

    // With a report, the table comes on top of it.
    ProgramResult both = Run({"--summary", pdf});
    ASSERT_EQ(both.code, 0) << both.err;
    EXPECT_EQ(both.out, r.out);
    EXPECT_TRUE(fs::exists(dir + "/paper-fontreport.pdf"));
}

TEST_F(Data, CheckAnswersZeroForCleanTextAndFiveForTextThatDoesNotExtract) {
    const std::string clean = datatest::CleanPdf(dir + "/clean.pdf");
    const std::string bad = datatest::UnextractablePdf(dir + "/bad.pdf");
    ProgramResult ok = Run({"--check", "--no-report", clean});
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.err, "");
    ProgramResult fails = Run({"--check", "--no-report", bad});
    EXPECT_EQ(fails.code, 5) << fails.err;
    EXPECT_NE(fails.err.find(bad + ": check failed: 1 of 1 fonts have problems"), std::string::npos)
        << fails.err;
    // Still a report when one is wanted, and -q does not hide the failed check.
    ProgramResult withReport = Run({"-q", "--check", bad});
    EXPECT_EQ(withReport.code, 5);
    EXPECT_NE(withReport.err.find("check failed"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir + "/bad-fontreport.pdf"));
}

TEST_F(Data, CheckAndSummaryNameACodeThatExtractsAsAControlCharacter) {
    const std::string pdf = datatest::NulTextPdf(dir + "/nul.pdf");
    ProgramResult r = Run({"--check", "--summary", "--no-report", pdf});
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_NE(r.out.find("codes-unreadable-text"), std::string::npos) << r.out;
}

}  // namespace
