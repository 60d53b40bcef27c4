// The glyphalyzer command, run as a user runs it: options, messages and exit codes, refusals of
// bad input that leave no report behind and the input untouched, and the report it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <sstream>

#include "data_support.h"
#include "fixtures/pdf_builder.h"
#include "fixtures/program.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using fixtures::ReadFile;
using Result = fixtures::ProgramResult;

class Command : public ::testing::Test {
protected:
    void SetUp() override { dir = fixtures::TempDir("command"); }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }

    // Runs the program with the arguments; the locale variables are those given in env only.
    Result Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        return fixtures::RunProgram(args, dir, env);
    }

    // A one-page document with text in Helvetica.
    std::string SimplePdf(const std::string& name) {
        auto pdf = fixtures::NewDocument();
        auto resources = QPDFObjectHandle::newDictionary();
        auto fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", fixtures::StandardFont(*pdf, "Helvetica"));
        resources.replaceKey("/Font", fonts);
        fixtures::AddPage(*pdf, "BT /F1 24 Tf 72 700 Td (Glyphs) Tj ET", resources);
        return fixtures::Write(*pdf, dir + "/" + name);
    }

    std::string EncryptedPdf(const std::string& name) {
        auto pdf = fixtures::NewDocument();
        fixtures::AddPage(*pdf, "");
        const std::string path = dir + "/" + name;
        QPDFWriter w(*pdf, path.c_str());
        w.setR6EncryptionParameters("secret", "owner", true, true, true, true, true, true,
                                    qpdf_r3p_full, true);
        w.write();
        return path;
    }

    std::string TextFile(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::vector<std::string> Files() { return fixtures::FileNames(dir); }

    std::string dir;
};

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The temporary files of outputs in a folder: hidden names (the program's captured output,
// ".stdout" and ".stderr", aside).
std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : fixtures::FileNames(folder)) {
        if (name[0] == '.' && name != ".stdout" && name != ".stderr") found.push_back(name);
    }
    return found;
}

// Waits until the process has the module loaded (or has ended); false if it never did.
bool WaitForModule(pid_t pid, const std::string& module) {
    for (int i = 0; i < 6000; ++i) {
        if (fixtures::ReadFile("/proc/" + std::to_string(pid) + "/maps").find(module) !=
            std::string::npos)
            return true;
        siginfo_t ended{};
        if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == pid)
            return false;
        usleep(10000);
    }
    return false;
}

TEST_F(Command, HelpAndVersion) {
    Result help = Run({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* part : {"Usage: glyphalyzer", "Examples:", "Exit status:", "  0  ", "  1  ",
                             "  2  ", "  3  ", "  4  ", "--current-page-only", "--password"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    Result version = Run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.rfind("glyphalyzer ", 0), 0u);
}

TEST_F(Command, UsageErrorsExplainThemselves) {
    const std::string pdf = SimplePdf("one.pdf");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{}, "no PDF file given"},
        {{"--frobnicate", pdf}, "unknown option '--frobnicate'"},
        {{"--page", "0", pdf}, "--page needs a page number"},
        {{"--page", "x", pdf}, "--page needs a page number"},
        {{"--page"}, "option --page needs a value"},
        {{"--lang", "fr", pdf}, "--lang must be 'en' or 'de'"},
        {{pdf, pdf}, "given more than once"},
        {{"--quiet=yes", pdf}, "takes no value"},
        {{"--about", pdf}, "--about takes no PDF file"},
        {{"--page", "2", pdf}, "no such page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Result r = Run(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("glyphalyzer: ", 0), 0u);
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"one.pdf"}));
}

TEST_F(Command, BadInputIsRefusedWithoutLeavingAReport) {
    const std::string pdf = SimplePdf("good.pdf");
    const std::string notPdf = TextFile("notes.pdf", "These are just notes.\n");
    const std::string locked = EncryptedPdf("locked.pdf");
    const std::string broken = TextFile("broken.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\nnothing\n");
    const std::string noPages = fixtures::Write(*fixtures::NewDocument(), dir + "/nopages.pdf");
    fs::create_directory(dir + "/sub");
    const std::string before = ReadFile(pdf);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string names;  // the line names this file
        const char* says;
    };
    const Case cases[] = {
        {{dir + "/missing.pdf"}, 2, dir + "/missing.pdf", "no such file"},
        {{dir + "/sub"}, 2, dir + "/sub", "is a folder"},
        {{notPdf}, 2, notPdf, "not a PDF"},
        {{locked}, 2, locked, "needs a password"},
        {{"--password", "guess", locked}, 2, locked, "password is wrong"},
        {{broken}, 2, broken, ""},
        {{noPages}, 2, noPages, "the document has no pages"},
        {{"--page", "3", noPages}, 2, noPages, "the document has no pages"},
        {{"-o", dir + "/nowhere/r.pdf", pdf}, 3, dir + "/nowhere/r.pdf", "does not exist"},
        {{"-o", dir + "/sub", pdf}, 3, dir + "/sub", "is a folder"},
        {{"-o", pdf, pdf}, 3, pdf, "overwrite the input"},
        {{"-o", dir + "/sub/../good.pdf", pdf}, 3, dir + "/sub/../good.pdf", "overwrite the input"},
        {{"--plugins", dir + "/sub", pdf}, 4, dir + "/sub", "could not be loaded"},
        {{"--plugins", dir + "/absent", pdf}, 4, dir + "/absent", "not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Result r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    if (geteuid() != 0) {  // permissions do not stop root
        fs::permissions(dir + "/sub", fs::perms::owner_read | fs::perms::owner_exec);
        Result r = Run({"-o", dir + "/sub/r.pdf", pdf});
        EXPECT_EQ(r.code, 3);
        EXPECT_NE(r.err.find("cannot write in folder"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"broken.pdf", "good.pdf", "locked.pdf",
                                                 "nopages.pdf", "notes.pdf", "sub"}));
    EXPECT_TRUE(fs::is_empty(dir + "/sub"));
    EXPECT_EQ(ReadFile(pdf), before);
}

// From here on the real plug-in makes the report.

TEST_F(Command, WritesTheReportBesideTheInput) {
    const std::string pdf = SimplePdf("paper.pdf");
    const std::string before = ReadFile(pdf);
    Result r = Run({pdf});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string report = dir + "/paper-fontreport.pdf";
    EXPECT_NE(r.err.find(report), std::string::npos) << r.err;
    QPDF q;
    q.processFile(report.c_str());
    EXPECT_GE(q.getAllPages().size(), 2u);  // general info and the Helvetica page
    EXPECT_EQ(q.getRoot().getKey("/PageMode").unparse(), "/UseOutlines");
    EXPECT_EQ(q.getRoot().getKey("/PageLayout").unparse(), "/SinglePage");
    EXPECT_EQ(ReadFile(pdf), before);

    // Quiet, to a chosen file, restricted to the current page.
    Result quiet = Run({"-q", "--current-page-only", "--page", "1", "-o", dir + "/out.pdf", pdf});
    EXPECT_EQ(quiet.code, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_TRUE(fs::exists(dir + "/out.pdf"));
}

// A report of many fonts writes each font's pages out as they are made: what it keeps of a
// font to the end (the pages' objects, bookmarks, links and the font's record, some 20 KB) is a
// fraction of what drawing its glyph page takes (some 50 KB of operators alone), which a report
// of thousands of fonts once held for every font until it was saved. Measured as the growth of
// the run's peak memory from 200 to 1000 fonts, each of its own on a page of ten; meaningless
// under the sanitizers, whose own memory grows with every allocation.
TEST_F(Command, ManyFontsCostLittleMemoryEach) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "peak memory under the address sanitizer says nothing of the program's";
#endif
    const char* const names[] = {"Helvetica",  "Times-Roman",  "Courier",          "Helvetica-Bold",
                                 "Times-Bold", "Courier-Bold", "Helvetica-Oblique"};
    auto manyFonts = [&](int count) {
        auto pdf = fixtures::NewDocument();
        for (int first = 0; first < count; first += 10) {
            auto fonts = QPDFObjectHandle::newDictionary();
            std::string content;
            for (int i = first; i < std::min(count, first + 10); ++i) {
                const std::string key = "/F" + std::to_string(i);
                fonts.replaceKey(key, fixtures::StandardFont(*pdf, names[i % 7]));
                content += "BT " + key + " 12 Tf 50 " + std::to_string(750 - 60 * (i - first)) +
                           " Td (Font " + std::to_string(i) + " abcXYZ) Tj ET\n";
            }
            auto resources = QPDFObjectHandle::newDictionary();
            resources.replaceKey("/Font", fonts);
            fixtures::AddPage(*pdf, content, resources);
        }
        return fixtures::Write(*pdf, dir + "/fonts" + std::to_string(count) + ".pdf");
    };
    Result few = Run({"-q", "-o", dir + "/few.pdf", manyFonts(200)});
    ASSERT_EQ(few.code, 0) << few.err;
    Result many = Run({"-q", "-o", dir + "/many.pdf", manyFonts(1000)});
    ASSERT_EQ(many.code, 0) << many.err;
    QPDF report;
    report.processFile((dir + "/many.pdf").c_str());
    EXPECT_GT(report.getAllPages().size(), 1000u);
    const long perFontKb = (many.maxRssKb - few.maxRssKb) / 800;
    EXPECT_LT(perFontKb, 40) << few.maxRssKb << " KB for 200 fonts, " << many.maxRssKb
                             << " KB for 1000";
}

TEST_F(Command, RepairableDamageIsReportedNormally) {
    std::string bytes = ReadFile(SimplePdf("damaged.pdf"));
    const size_t at = bytes.rfind("startxref");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, std::string::npos, "startxref\n999999\n%%EOF\n");
    TextFile("damaged.pdf", bytes);
    Result r = Run({"--lang", "de", dir + "/damaged.pdf"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir + "/damaged-fontreport.pdf"));
    EXPECT_EQ(ReadFile(dir + "/damaged.pdf"), bytes);
}

TEST_F(Command, ManualFollowsTheLanguageAndFallsBackToEnglish) {
    // A plug-in folder of our own, holding only the English manual.
    const fs::path plugins = fs::path(dir) / "plug_ins";
    fs::create_directory(plugins);
    for (const auto& e : fs::directory_iterator(GLYPHALYZER_PLUGIN_DIR)) {
        if (e.path().filename().string().rfind("Orvane-Glyphalyzer-", 0) == 0) continue;
        fs::copy(e.path(), plugins / e.path().filename());
    }
    Result none = Run({"--manual", "--plugins", plugins.string()});
    EXPECT_EQ(none.code, 4);
    EXPECT_NE(none.err.find("manual could not be opened"), std::string::npos) << none.err;

    const std::string english = (plugins / "Orvane-Glyphalyzer-E.pdf").string();
    fs::copy(SimplePdf("manual.pdf"), english);
    for (const char* lang : {"LANG=de_DE.UTF-8", "LANG=en_US.UTF-8"}) {
        Result r = Run({"--manual", "--plugins", plugins.string()}, {lang});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, english + "\n") << lang;
    }
}

// A write that fails (here past a file size limit, as on a full disk) fails the run with a
// line naming the file; the file of an earlier run stays as it was, and no temporary is left.
TEST_F(Command, AWriteThatFailsKeepsTheEarlierOutputAndLeavesNoTemporaryFile) {
    const std::string pdf = SimplePdf("paper.pdf");
    const std::string report = dir + "/report.pdf", data = dir + "/data.json";
    const std::string tmp = dir + "/tmp";
    fs::create_directory(tmp);
    Result first = Run({"-q", "--json", data, "-o", report, pdf});
    ASSERT_EQ(first.code, 0) << first.err;
    const std::string goodReport = ReadFile(report), goodData = ReadFile(data);
    // Smaller than the report and the data, larger than a message.
    constexpr size_t kLimit = 1024;
    ASSERT_GT(goodData.size(), kLimit);

    struct Case {
        std::vector<std::string> args;
        std::string names;
    };
    const Case cases[] = {
        {{"-o", report, pdf}, report},
        {{"--no-report", "--json", data, pdf}, data},
        {{"--json", data, "-o", report, pdf}, report},
        {{"--no-report", "--summary", pdf}, "temporary data file " + tmp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Result r = fixtures::RunProgramWithFileLimit(c.args, dir, kLimit, {"TMPDIR=" + tmp});
        EXPECT_EQ(r.code, 3) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("glyphalyzer: " + c.names), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("cannot be written: File too large"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ReadFile(report), goodReport);
        EXPECT_EQ(ReadFile(data), goodData);
        EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_empty(tmp));
    }
}

// What would block the run for ever: a named pipe as the input is refused, and a run that
// hangs is ended by --timeout as a batch ends it. (The shell's timeout only keeps a run that
// blocks from holding up the test.)
TEST_F(Command, InputsThatWouldBlockAreRefusedOrStopped) {
    const std::string plugins = datatest::TroublePlugins(dir);
    const std::string fifo = dir + "/pipe.pdf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string hang = SimplePdf("hang-here.pdf");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    const Case cases[] = {
        {{fifo}, 2, fifo + ": is a named pipe (FIFO), not a PDF file"},
        {{"--timeout", "0", "-o", dir + "/r.pdf", fifo}, 2, fifo + ": is a named pipe"},
        {{"--plugins", plugins, "--timeout", "1.5", "--json", dir + "/d.json", hang},
         4,
         hang + ": stopped after 1.5 s (--timeout)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::string command = "timeout -s KILL 120 " + fixtures::ShellQuote(GLYPHALYZER_BIN);
        for (const std::string& a : c.args) command += " " + fixtures::ShellQuote(a);
        fixtures::ProgramResult r = fixtures::RunShell(command);
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_EQ(Lines(r.out), 1) << r.out;
        EXPECT_NE(r.out.find("glyphalyzer: " + c.says), std::string::npos) << r.out;
        EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
    }
    EXPECT_FALSE(fs::exists(dir + "/r.pdf"));
    EXPECT_FALSE(fs::exists(dir + "/d.json"));
    EXPECT_FALSE(fs::exists(dir + "/hang-here-fontreport.pdf"));
}

// An output name as long as a file name may be is written (its temporary name is short); one
// longer is refused before the work.
TEST_F(Command, OutputNamesUpToTheLimitAreWrittenLongerOnesRefusedAtOnce) {
    const std::string pdf = SimplePdf("paper.pdf");
    const long maxName = pathconf(dir.c_str(), _PC_NAME_MAX);
    ASSERT_GT(maxName, 20);
    const std::string stem(static_cast<size_t>(maxName) - 5, 'n');  // + ".json": the longest
    Result r =
        Run({"-q", "-o", dir + "/" + stem + "r.pdf", "--json", dir + "/" + stem + ".json", pdf});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir + "/" + stem + "r.pdf"));
    EXPECT_TRUE(fs::exists(dir + "/" + stem + ".json"));

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-o", dir + "/" + stem + "xx.pdf", pdf},
          std::vector<std::string>{"--no-report", "--json", dir + "/" + stem + "x.json", pdf}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        Result tooLong = Run(args);
        EXPECT_EQ(tooLong.code, 3) << tooLong.err;
        EXPECT_EQ(Lines(tooLong.err), 1) << tooLong.err;
        EXPECT_NE(tooLong.err.find(stem + "x"), std::string::npos) << tooLong.err;
        EXPECT_NE(tooLong.err.find("File name too long"), std::string::npos) << tooLong.err;
    }
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
}

// A run ended by a signal or a crash leaves no temporary file, in the output's folder or in the
// temporary folder, whether it had begun writing or not; the status is the signal's.
TEST_F(Command, ARunEndedBySignalOrCrashLeavesNoTemporaryFile) {
    const std::string plugins = datatest::TroublePlugins(dir);
    const std::string out = dir + "/out", tmp = dir + "/tmp";
    fs::create_directory(out);
    fs::create_directory(tmp);
    const std::vector<std::string> env = {"TMPDIR=" + tmp};
    struct Case {
        const char* document;
        int signal;  // sent once the run hangs; 0: none
        int code;
    };
    const Case cases[] = {
        {"crash-here.pdf", 0, 128 + SIGABRT},
        {"hang-here.pdf", SIGTERM, 128 + SIGTERM},
        {"hang-here.pdf", SIGINT, 128 + SIGINT},
        {"hang-here.pdf", SIGHUP, 128 + SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.document) + " " + std::to_string(c.signal));
        const std::string pdf = SimplePdf(c.document);
        for (const std::vector<std::string>& outputs :
             {std::vector<std::string>{"--json", out + "/d.json", "-o", out + "/r.pdf"},
              std::vector<std::string>{"--no-report", "--summary"}}) {
            std::vector<std::string> args = {"--plugins", plugins};
            args.insert(args.end(), outputs.begin(), outputs.end());
            args.push_back(pdf);
            const pid_t pid = fixtures::StartProgram(args, dir, env);
            ASSERT_GT(pid, 0);
            if (c.signal != 0) {
                EXPECT_TRUE(WaitForModule(pid, "zz_trouble.so"));
                usleep(200000);  // into the module's start, which never ends
                kill(pid, c.signal);
            }
            EXPECT_EQ(fixtures::WaitProgram(pid), c.code) << ReadFile(dir + "/.stderr");
            EXPECT_TRUE(fs::is_empty(out));
            EXPECT_TRUE(fs::is_empty(tmp));
        }
    }

    // Stopped while the report is being saved: its temporary file goes with the program. The
    // signal is sent when the file appears, which a fast save may outrun; some attempt is hit.
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, out.c_str(), IN_CREATE), 0);
    const std::string sample = GLYPHALYZER_SOURCE_DIR "/samples/sample.pdf";
    bool hit = false;
    for (int attempt = 0; attempt < 10 && !hit; ++attempt) {
        const pid_t pid = fixtures::StartProgram({"-q", "-o", out + "/r.pdf", sample}, dir);
        ASSERT_GT(pid, 0);
        bool created = false;
        pollfd p{watch, POLLIN, 0};
        while (!created && poll(&p, 1, 120000) == 1) {
            alignas(inotify_event) char events[4096];
            const ssize_t n = read(watch, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                if (e->len > 0 && e->name[0] == '.') created = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        kill(pid, SIGTERM);
        const int code = fixtures::WaitProgram(pid);
        hit = code == 128 + SIGTERM;
        if (!hit) {
            EXPECT_EQ(code, 0) << ReadFile(dir + "/.stderr");
        }
        EXPECT_EQ(Leftovers(out), std::vector<std::string>{});
        fs::remove(out + "/r.pdf");
    }
    close(watch);
    EXPECT_TRUE(hit) << "every save ended before the signal came";
}

// Standard output that cannot take what is written to it fails the run, as the data file
// would.
TEST_F(Command, StandardOutputThatFailsFailsTheRun) {
    const std::string pdf = SimplePdf("paper.pdf");
    const std::vector<std::string> cases[] = {
        {"--no-report", "--summary", pdf},
        {"-q", "--summary", "-o", dir + "/r.pdf", pdf},
        {"--no-report", "--json", "-", pdf},
        {"--help"},
        {"--version"},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        std::string command = "{ " + fixtures::ShellQuote(GLYPHALYZER_BIN);
        for (const std::string& a : args) command += " " + fixtures::ShellQuote(a);
        command += " >/dev/full; }";
        fixtures::ProgramResult r = fixtures::RunShell(command);
        EXPECT_EQ(r.code, 3) << r.out;
        EXPECT_NE(r.out.find("glyphalyzer: standard output: cannot be written: No space left"),
                  std::string::npos)
            << r.out;
    }
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
}

}  // namespace
