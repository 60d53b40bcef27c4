// Many PDFs at once, as a user runs them: folders walked, one report and one data file per
// input, one process per file so that a file that is not a PDF, crashes or hangs fails alone
// with its own line, the exit status of the worst file, and the spread over workers with GNU
// parallel that the README shows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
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
    fs::path TroublePlugins() { return datatest::TroublePlugins(dir); }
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

// Every file of a batch into a full disk (here: past a file size limit) fails with its own line
// and status 3; no output is left empty or in part, and no temporary file stays.
TEST_F(Batch, AFullDiskFailsEveryFileWithStatus3AndLeavesNoPartialOutput) {
    Pdf("in/a.pdf");
    Pdf("in/b.pdf");
    for (const std::vector<std::string>& outputs :
         {std::vector<std::string>{"-o", dir + "/out", "--json", dir + "/data"},
          std::vector<std::string>{"-o", dir + "/out"},
          std::vector<std::string>{"--no-report", "--json", dir + "/data"}}) {
        SCOPED_TRACE(::testing::PrintToString(outputs));
        std::vector<std::string> args = {"--jobs", "2"};
        args.insert(args.end(), outputs.begin(), outputs.end());
        args.push_back(dir + "/in");
        ProgramResult r = fixtures::RunProgramWithFileLimit(args, dir, 1024);
        EXPECT_EQ(r.code, 3) << r.err;
        // A line per file, naming the output that failed, and the summary.
        EXPECT_EQ(Lines(r.err), 3) << r.err;
        const bool report = outputs[0] == "-o";
        for (const char* name : {"a", "b"}) {
            const std::string output =
                report ? dir + "/out/" + name + "-fontreport.pdf" : dir + "/data/" + name + ".json";
            EXPECT_NE(LineWith(r.err, output + ": cannot be written: File too large"), "") << r.err;
        }
        EXPECT_NE(r.err.find("2 files: 0 done, 2 failed"), std::string::npos) << r.err;
        for (const char* folder : {"out", "data"}) {
            if (!Exists(folder)) continue;
            for (const auto& e : fs::recursive_directory_iterator(dir + "/" + folder))
                ADD_FAILURE() << "left behind: " << e.path();
        }
        EXPECT_FALSE(Exists("in/a-fontreport.pdf"));
        fs::remove_all(dir + "/out");
        fs::remove_all(dir + "/data");
    }
}

// No run may replace an input, whichever way the output and the input are the same file.
TEST_F(Batch, AnOutputThatIsAnInputIsRefusedBeforeAnyRuns) {
    const std::string x = Pdf("in/x.pdf");
    const std::string report = Pdf("in/x-fontreport.pdf");  // an input too
    const std::string data = Pdf("in/x.json");              // named so, but a PDF
    const std::string w = Pdf("in/w.pdf");
    fs::create_directories(dir + "/other");
    fs::create_directories(dir + "/out");
    const std::string hardLink = dir + "/other/hard.pdf";
    fs::create_hard_link(report, hardLink);
    const std::string symLink = dir + "/other/sym.pdf";
    fs::create_symlink(report, symLink);
    // The report x would write through -o out is a link to the input w.
    fs::create_symlink(w, dir + "/out/x-fontreport.pdf");
    std::map<std::string, std::string> before;
    for (const std::string& f : {x, report, data, w}) before[f] = fixtures::ReadFile(f);

    struct Case {
        std::vector<std::string> args;
        std::string output;  // the file named as the one that would be overwritten
    };
    const Case cases[] = {
        {{x, report}, report},
        {{x, hardLink}, report},
        {{x, symLink}, report},
        {{"--no-report", "--json", dir + "/in", x, data}, data},
        {{"-o", dir + "/out", x, w}, dir + "/out/x-fontreport.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ProgramResult r = Run(c.args);
        EXPECT_EQ(r.code, 3) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.output + ": the output of " + x + " would overwrite an input file"),
                  std::string::npos)
            << r.err;
        for (const auto& [file, bytes] : before) EXPECT_EQ(fixtures::ReadFile(file), bytes) << file;
    }
    EXPECT_FALSE(Exists("in/x-fontreport-fontreport.pdf"));
    EXPECT_FALSE(Exists("in/w-fontreport.pdf"));
    EXPECT_FALSE(Exists("other/hard-fontreport.pdf"));
    EXPECT_TRUE(fs::is_symlink(dir + "/out/x-fontreport.pdf"));
}

// What a folder holds under a PDF's name but cannot be read as a file fails with a line that
// says why, and with status 2; the PDF files beside it are made.
TEST_F(Batch, FolderEntriesThatAreNoFilesFailWithALineEach) {
    Pdf("in/a.pdf");
    ASSERT_EQ(mkfifo((dir + "/in/pipe.pdf").c_str(), 0600), 0);
    fs::create_symlink("loop.pdf", dir + "/in/loop.pdf");
    fs::create_symlink("missing.pdf", dir + "/in/gone.pdf");
    fs::create_directory(dir + "/elsewhere");
    fs::create_directory_symlink(dir + "/elsewhere", dir + "/in/folder.pdf");  // not entered
    // The shell's timeout only keeps a walk that blocks from holding up the test.
    const std::string command = "timeout -s KILL 120 " + fixtures::ShellQuote(GLYPHALYZER_BIN) +
                                " --no-report --json " + fixtures::ShellQuote(dir + "/data") + " " +
                                fixtures::ShellQuote(dir + "/in");
    ProgramResult r = fixtures::RunShell(command);
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_EQ(Lines(r.out), 5) << r.out;
    EXPECT_NE(LineWith(r.out, dir + "/in/pipe.pdf: is a named pipe (FIFO), not a PDF file"), "")
        << r.out;
    EXPECT_NE(LineWith(r.out, dir + "/in/loop.pdf: is a loop of symbolic links"), "") << r.out;
    EXPECT_NE(LineWith(r.out, dir + "/in/gone.pdf: is a symbolic link to a missing file"), "")
        << r.out;
    EXPECT_NE(LineWith(r.out, dir + "/in/a.pdf: 1 font"), "") << r.out;
    EXPECT_NE(r.out.find("4 files: 1 done, 3 failed"), std::string::npos) << r.out;
    EXPECT_TRUE(Exists("data/a.json"));
}

// Standard output that fails (full, or a pipe whose reader has gone) stops the batch with
// status 3: its runs are ended, and its temporary folder is removed.
TEST_F(Batch, StandardOutputThatFailsStopsTheBatchAndItsRuns) {
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) Pdf(std::string("in/") + name + ".pdf");
    fs::create_directory(dir + "/tmp");
    const std::string program =
        "TMPDIR=" + fixtures::ShellQuote(dir + "/tmp") + " " +
        fixtures::ShellQuote(GLYPHALYZER_BIN) + " --jobs 2 --no-report --summary " +
        fixtures::ShellQuote(dir + "/in") + " 2>" + fixtures::ShellQuote(dir + "/err");
    const std::string status = fixtures::ShellQuote(dir + "/status");
    for (const std::string& command :
         {"{ " + program + " >/dev/full; echo $? >" + status + "; }",
          "{ " + program + "; echo $? >" + status + "; } | head -n 1 >/dev/null"}) {
        SCOPED_TRACE(command);
        fixtures::RunShell(command);
        const std::string err = fixtures::ReadFile(dir + "/err");
        EXPECT_EQ(fixtures::ReadFile(dir + "/status"), "3\n") << err;
        EXPECT_NE(err.find("glyphalyzer: standard output: cannot be written"), std::string::npos)
            << err;
        EXPECT_NE(err.find("stopped (standard output cannot be written)"), std::string::npos)
            << err;
        for (const char* name : {"a", "b", "c", "d", "e", "f"})
            EXPECT_FALSE(AnyProcessRuns(dir + "/in/" + name + ".pdf")) << name;
        EXPECT_TRUE(fs::is_empty(dir + "/tmp"));
    }
}

}  // namespace
