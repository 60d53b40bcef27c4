// Many PDFs at once, as a user runs them: folders walked, one report and one data file per
// input, one process per file so that a file that is not a PDF, crashes or hangs fails alone
// with its own line, the exit status of the worst file, and the spread over workers with GNU
// parallel that the README shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data_support.h"
#include "fixtures/pdf_builder.h"
#include "fixtures/program.h"

namespace {

namespace fs = std::filesystem;
using fixtures::ProgramResult;

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The line of the text that mentions `what`, or empty.
std::string LineWith(const std::string& text, const std::string& what) {
    const size_t at = text.find(what);
    if (at == std::string::npos) return {};
    const size_t start = text.rfind('\n', at);
    const size_t end = text.find('\n', at);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end == std::string::npos
                           ? std::string::npos
                           : end - (start == std::string::npos ? 0 : start + 1));
}

// Whether a process runs with the argument among its arguments.
bool AnyProcessRuns(const std::string& argument) {
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string cmdline = fixtures::ReadFile(e.path().string() + "/cmdline");
        size_t start = 0;
        while (start < cmdline.size()) {
            const size_t end = cmdline.find('\0', start);
            if (cmdline.compare(start, end - start, argument) == 0) return true;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return false;
}

class Batch : public ::testing::Test {
protected:
    void SetUp() override { dir = fixtures::TempDir("batch"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    ProgramResult Run(const std::vector<std::string>& args) {
        return fixtures::RunProgram(args, dir);
    }
    std::string Pdf(const std::string& rel) {
        fs::create_directories(fs::path(dir + "/" + rel).parent_path());
        return datatest::HelveticaPdf(dir + "/" + rel);
    }
    std::string Text(const std::string& rel, const std::string& text) {
        fs::create_directories(fs::path(dir + "/" + rel).parent_path());
        std::ofstream(dir + "/" + rel, std::ios::binary) << text;
        return dir + "/" + rel;
    }
    bool Exists(const std::string& rel) { return fs::exists(dir + "/" + rel); }
    // The real plug-in, and beside it a module that aborts or hangs the run of some files.
    fs::path TroublePlugins() {
        const fs::path plugins = fs::path(dir) / "plug_ins";
        fs::create_directory(plugins);
        for (const auto& e : fs::directory_iterator(GLYPHALYZER_PLUGIN_DIR))
            fs::copy(e.path(), plugins / e.path().filename());
        fs::copy(TROUBLE_PLUGIN, plugins / "zz_trouble.so");
        return plugins;
    }
    std::string dir;
};

TEST_F(Batch, FoldersAndFilesGetAReportAndADataFileEach) {
    Pdf("in/a.pdf");
    Pdf("in/sub/b.PDF");
    Pdf("in/old-fontreport.pdf");  // a report of an earlier run is no input
    Text("in/notes.txt", "not a PDF, and not named like one\n");
    const std::string c = Pdf("extra/c.pdf");

    ProgramResult r =
        Run({"--jobs", "2", "-o", dir + "/out", "--json", dir + "/data", dir + "/in", c});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* made :
         {"out/a-fontreport.pdf", "out/sub/b-fontreport.pdf", "out/c-fontreport.pdf", "data/a.json",
          "data/sub/b.json", "data/c.json"})
        EXPECT_TRUE(Exists(made)) << made;
    EXPECT_FALSE(Exists("out/old-fontreport-fontreport.pdf"));
    EXPECT_FALSE(Exists("in/a-fontreport.pdf"));
    // One line per file, then the summary.
    EXPECT_EQ(Lines(r.err), 4) << r.err;
    for (const std::string& input : {dir + "/in/a.pdf", dir + "/in/sub/b.PDF", c})
        EXPECT_NE(LineWith(r.err, input + ": 1 font, 1 with problems"), "") << r.err;
    EXPECT_NE(r.err.find("glyphalyzer: 3 files: 3 done, 0 failed; 3 fonts with problems in 3 "
                         "files"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(datatest::SchemaErrors(
                  {dir + "/data/a.json", dir + "/data/sub/b.json", dir + "/data/c.json"}),
              "");
    EXPECT_EQ(datatest::ReadJson(dir + "/data/sub/b.json")["input"]["path"], dir + "/in/sub/b.PDF");

    // Without -o each report goes beside its input; -q leaves only failures to say.
    ProgramResult beside = Run({"-q", dir + "/in"});
    EXPECT_EQ(beside.code, 0) << beside.err;
    EXPECT_EQ(beside.err, "");
    EXPECT_TRUE(Exists("in/a-fontreport.pdf"));
    EXPECT_TRUE(Exists("in/sub/b-fontreport.pdf"));
}

TEST_F(Batch, InputsThatWouldWriteTheSameFileAreRefusedBeforeAnyRuns) {
    const std::string one = Pdf("one/x.pdf");
    const std::string two = Pdf("two/x.pdf");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    const Case cases[] = {
        {{"--json", dir + "/data", one, two}, 1, one + " and " + two + " would both write"},
        {{"-o", dir + "/out", dir + "/one", dir + "/two"}, 1, "would both write"},
        {{one, dir + "/one/../one/x.pdf"}, 1, "given more than once"},
        {{"--open", one, two}, 1, "--open shows one report"},
        {{"--json", "-", one, two}, 1, "with several, --json names a folder"},
        {{"-o", one, dir + "/one", two}, 3, one + ": is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ProgramResult r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_FALSE(Exists("data"));
    EXPECT_FALSE(Exists("out"));
    EXPECT_FALSE(Exists("one/x-fontreport.pdf"));
}

TEST_F(Batch, AFileThatFailsCrashesOrHangsFailsAloneWithItsOwnLine) {
    const fs::path plugins = TroublePlugins();

    const std::string good1 = Pdf("in/good1.pdf");
    const std::string good2 = Pdf("in/good2.pdf");
    const std::string garbage = Text("in/garbage.pdf", "This is no PDF at all.\n");
    const std::string cut = Text("in/truncated.pdf", fixtures::ReadFile(good1).substr(0, 15));
    const std::string crash = Pdf("in/crash-here.pdf");
    const std::string hang = Pdf("in/hang-here.pdf");

    ProgramResult r = Run({"--plugins", plugins.string(), "--jobs", "2", "--timeout", "8",
                           "--no-report", "--json", dir + "/data", dir + "/in"});
    // The worst failure: a run that crashed or was stopped (4) over an input that is no PDF.
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_EQ(Lines(r.err), 7) << r.err;
    EXPECT_NE(LineWith(r.err, garbage + ": is not a PDF file"), "") << r.err;
    EXPECT_NE(LineWith(r.err, cut + ": "), "") << r.err;
    EXPECT_NE(LineWith(r.err, crash + ": the run crashed (signal 6"), "") << r.err;
    EXPECT_NE(LineWith(r.err, hang + ": stopped after 8 s (--timeout)"), "") << r.err;
    EXPECT_NE(r.err.find("6 files: 2 done, 4 failed"), std::string::npos) << r.err;
    EXPECT_EQ(datatest::SchemaErrors({dir + "/data/good1.json", dir + "/data/good2.json"}), "");
    for (const char* none : {"garbage", "truncated", "crash-here", "hang-here"})
        EXPECT_FALSE(Exists(std::string("data/") + none + ".json")) << none;
    // The batch leaves nothing of its own behind.
    for (const auto& e : fs::directory_iterator(dir + "/data"))
        EXPECT_EQ(e.path().extension(), ".json") << e.path();

    // Without the crashing and hanging files, the worst is the input that is no PDF.
    fs::remove(crash);
    fs::remove(hang);
    ProgramResult inputs = Run({"-q", "--no-report", "--check", dir + "/in"});
    EXPECT_EQ(inputs.code, 2) << inputs.err;
}

TEST_F(Batch, AStoppedBatchStopsItsRunsAndLeavesNothingBehind) {
    const fs::path plugins = TroublePlugins();
    Pdf("in/good.pdf");
    const std::string hang = Pdf("in/hang-here.pdf");
    fs::create_directory(dir + "/tmp");
    // Stopped with SIGTERM once the runs are under way; no time limit of its own.
    const std::string command =
        "TMPDIR=" + fixtures::ShellQuote(dir + "/tmp") + " " +
        fixtures::ShellQuote(GLYPHALYZER_BIN) + " --plugins " +
        fixtures::ShellQuote(plugins.string()) + " --timeout 0 --jobs 2 --no-report --json " +
        fixtures::ShellQuote(dir + "/data") + " " + fixtures::ShellQuote(dir + "/in") + " 2>" +
        fixtures::ShellQuote(dir + "/err") + " & pid=$!; sleep 3; kill -TERM $pid; wait $pid";
    ProgramResult r = fixtures::RunShell(command);
    const std::string err = fixtures::ReadFile(dir + "/err");
    EXPECT_EQ(r.code, 143) << err;
    EXPECT_NE(LineWith(err, hang + ": interrupted"), "") << err;
    EXPECT_NE(err.find("interrupted (Terminated), 0 not made"), std::string::npos) << err;
    // No run lives on, and the batch's private folder is gone.
    EXPECT_FALSE(AnyProcessRuns(hang));
    EXPECT_TRUE(fs::is_empty(dir + "/tmp"));
}

TEST_F(Batch, CheckAndSummaryCoverEveryFileInTheOrderGiven) {
    const std::string clean = datatest::CleanPdf(dir + "/clean.pdf");
    const std::string clean2 = datatest::CleanPdf(dir + "/clean2.pdf");
    const std::string bad = datatest::UnextractablePdf(dir + "/bad.pdf");

    ProgramResult allClean = Run({"-q", "--check", "--no-report", clean, clean2});
    EXPECT_EQ(allClean.code, 0) << allClean.err;
    EXPECT_EQ(allClean.err, "");

    // -q still names the file that fails the check.
    ProgramResult oneBad = Run({"-q", "--check", "--no-report", "--summary", bad, clean});
    EXPECT_EQ(oneBad.code, 5) << oneBad.err;
    EXPECT_EQ(Lines(oneBad.err), 1) << oneBad.err;
    EXPECT_NE(oneBad.err.find(bad + ": 1 font, 1 with problems"), std::string::npos) << oneBad.err;
    const size_t badTable = oneBad.out.find(bad + ":\nname ");
    const size_t cleanTable = oneBad.out.find(clean + ":\nname ");
    ASSERT_NE(badTable, std::string::npos) << oneBad.out;
    ASSERT_NE(cleanTable, std::string::npos) << oneBad.out;
    EXPECT_LT(badTable, cleanTable);
    EXPECT_NE(oneBad.out.find("NoText"), std::string::npos) << oneBad.out;
}

TEST_F(Batch, GnuParallelSpreadsAFolderOverWorkers) {
    Pdf("archive/2023/a.pdf");
    Pdf("archive/2023/b.pdf");
    Pdf("archive/2024/c.pdf");
    const std::string damaged = Text("archive/2024/damaged.pdf", "%PDF-1.4\nnothing here\n");
    fs::create_directory(dir + "/data");
    // As in the README, with the local machine as the one worker, taking two jobs.
    std::ofstream(dir + "/workers.txt") << "2/:\n";
    const std::string command =
        "cd " + fixtures::ShellQuote(dir) +
        " && find archive -name '*.pdf' -print0 | parallel -0 --will-cite --sshloginfile "
        "workers.txt --joblog jobs.log --resume-failed " +
        fixtures::ShellQuote(GLYPHALYZER_BIN) +
        " -q --no-report --timeout 600 --json data/{/.}.json {}";
    ProgramResult r = fixtures::RunShell(command);
    EXPECT_EQ(r.code, 1) << r.out;  // GNU parallel: the number of jobs that failed
    EXPECT_NE(r.out.find(damaged.substr(dir.size() + 1) + ": is damaged"), std::string::npos)
        << r.out;
    EXPECT_EQ(
        datatest::SchemaErrors({dir + "/data/a.json", dir + "/data/b.json", dir + "/data/c.json"}),
        "");
    EXPECT_FALSE(Exists("data/damaged.json"));
    EXPECT_EQ(Lines(fixtures::ReadFile(dir + "/jobs.log")), 5);  // a heading and four jobs

    // Taken up again, only the file that failed runs again.
    ProgramResult again = fixtures::RunShell(command);
    EXPECT_EQ(again.code, 1) << again.out;
    EXPECT_EQ(Lines(fixtures::ReadFile(dir + "/jobs.log")), 6);
}

}  // namespace
