// glyphalyzer: a host without windows. It opens the user's PDF as the active document, loads
// the plug-ins of its plug_ins folder, runs the report command from the plug-in's menu and
// saves every document the plug-in opened in a new window.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batch.h"
#include "host/app.h"
#include "options.h"
#include "results.h"
#include "terminal_ui.h"

#ifndef GLYPHALYZER_VERSION
#define GLYPHALYZER_VERSION "2.0"
#endif

extern char** environ;

namespace app {

namespace {

namespace fs = std::filesystem;

constexpr const char* kReportItem = "Orva:Glyphalyzer_ListFonts";
constexpr const char* kSinglePageItem = "Orva:Glyphalyzer_SinglePage";
constexpr const char* kAboutItem = "Orva:Glyphalyzer_about";
constexpr const char* kHelpItem = "Orva:Glyphalyzer_help";

// Warnings shown of one kind before the rest is only counted.
constexpr size_t kMaxWarningLines = 5;

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "glyphalyzer: %s\n", message.c_str());
    return code;
}

std::string ProgramDir() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

std::string PluginDir(const Options& o) {
    if (!o.plugins.empty()) return o.plugins;
    return (fs::path(ProgramDir()) / ".." / "lib" / "glyphalyzer" / "plug_ins")
        .lexically_normal()
        .string();
}

// xdg-open from PATH, or empty.
std::string FindViewer() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/xdg-open";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::string();
}

void OpenInViewer(TerminalUi& ui, const std::string& file) {
    const std::string viewer = FindViewer();
    if (viewer.empty()) {
        ui.Message("glyphalyzer: xdg-open not found; open " + file + " yourself");
        return;
    }
    std::vector<char*> argv = {const_cast<char*>(viewer.c_str()), const_cast<char*>(file.c_str()),
                               nullptr};
    pid_t pid = 0;
    // Not waited for: the viewer lives on after the command ends.
    if (posix_spawn(&pid, viewer.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        ui.Message("glyphalyzer: " + file + ": xdg-open could not be started");
}

void ShowWarnings(TerminalUi& ui, const std::string& subject, std::vector<std::string> warnings) {
    for (size_t i = 0; i < warnings.size() && i < kMaxWarningLines; ++i)
        ui.Message("glyphalyzer: " + subject + ": warning: " + OneLine(warnings[i]));
    if (warnings.size() > kMaxWarningLines)
        ui.Message("glyphalyzer: " + subject + ": " +
                   std::to_string(warnings.size() - kMaxWarningLines) + " more warnings");
}

// Checks that an output file can be written at path and would not replace the input.
// Returns 0 when all is well.
int CheckOutputPath(const Options& o, const std::string& path, const char* what) {
    std::error_code ec;
    const fs::path in(o.input), out(path);
    const fs::path inCanon = fs::weakly_canonical(in, ec);
    std::error_code ec2;
    const fs::path outCanon = fs::weakly_canonical(out, ec2);
    bool same = !ec && !ec2 && inCanon == outCanon;
    if (!same && fs::exists(out, ec2) && fs::exists(in, ec)) same = fs::equivalent(in, out, ec);
    if (same) return Fail(kExitOutput, path + ": the " + what + " would overwrite the input file");
    return 0;
}

int CheckOutputFolder(const std::string& path) {
    std::error_code ec;
    const fs::path out(path);
    if (fs::is_directory(out, ec)) return Fail(kExitOutput, path + ": is a folder");
    fs::path folder = out.parent_path();
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, ec))
        return Fail(kExitOutput, path + ": folder " + folder.string() + " does not exist");
    if (::access(folder.c_str(), W_OK) != 0)
        return Fail(kExitOutput, path + ": cannot write in folder " + folder.string() + ": " +
                                     std::strerror(errno));
    return 0;
}

// Checks made before anything is read or loaded: where the report and the data go, and that
// neither can replace the input. Returns 0 when all is well.
int CheckPaths(const Options& o) {
    const bool fileData = !o.json.empty() && o.json != "-";
    if (!o.noReport) {
        if (int rc = CheckOutputPath(o, o.output, "report")) return rc;
    }
    if (fileData) {
        if (int rc = CheckOutputPath(o, o.json, "data")) return rc;
        if (!o.noReport) {
            std::error_code ec;
            if (fs::weakly_canonical(o.json, ec) == fs::weakly_canonical(o.output, ec))
                return Fail(kExitUsage, o.json + ": the data would overwrite the report");
        }
    }

    struct stat st;
    if (::stat(o.input.c_str(), &st) != 0) {
        const int err = errno;
        return Fail(kExitInput,
                    o.input + ": " + (err == ENOENT ? "no such file" : std::strerror(err)));
    }
    if (S_ISDIR(st.st_mode)) return Fail(kExitInput, o.input + ": is a folder, not a PDF file");
    if (::access(o.input.c_str(), R_OK) != 0)
        return Fail(kExitInput, o.input + ": cannot be read: " + std::strerror(errno));

    if (!o.noReport) {
        if (int rc = CheckOutputFolder(o.output)) return rc;
    }
    if (fileData) {
        if (int rc = CheckOutputFolder(o.json)) return rc;
    }
    return 0;
}

// The file the plug-in writes its data into: private, new, and on the file system of its
// destination so that it can be renamed into place. Removed on the way out unless published.
class DataFile {
public:
    // Makes the file; false with errno set when it cannot be made.
    bool Make(const std::string& destination) {
        fs::path folder = fs::temp_directory_path();
        std::string name = "glyphalyzer-data";
        if (!destination.empty() && destination != "-") {
            folder = fs::path(destination).parent_path();
            if (folder.empty()) folder = ".";
            name = "." + fs::path(destination).filename().string();
        }
        std::string tmpl = (folder / (name + ".XXXXXX")).string();
        const int fd = ::mkstemp(tmpl.data());
        if (fd < 0) return false;
        ::close(fd);
        m_path = tmpl;
        return true;
    }
    ~DataFile() {
        if (!m_path.empty()) ::unlink(m_path.c_str());
    }
    const std::string& Path() const { return m_path; }
    // Moves the data to its destination (atomically: same folder) or copies it to stdout.
    bool Publish(const std::string& destination) {
        if (destination == "-") {
            std::ifstream in(m_path, std::ios::binary);
            char buf[65536];
            while (in.read(buf, sizeof buf) || in.gcount() > 0) {
                if (std::fwrite(buf, 1, static_cast<size_t>(in.gcount()), stdout) !=
                    static_cast<size_t>(in.gcount()))
                    return false;
            }
            return std::fflush(stdout) == 0;
        }
        // mkstemp made it readable by its owner only; data files are as readable as reports.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(m_path.c_str(), 0666 & ~mask);
        if (std::rename(m_path.c_str(), destination.c_str()) != 0) return false;
        m_path.clear();
        return true;
    }

private:
    std::string m_path;
};

int InputError(const Options& o, const host::Error& e) {
    switch (e.Code()) {
        case host::errNeedPassword:
            return Fail(kExitInput, o.input + ": " +
                                        (o.password ? "the password is wrong"
                                                    : "is encrypted and needs a password "
                                                      "(--password)"));
        case host::errNotPDF:
            return Fail(kExitInput, o.input + ": is not a PDF file");
        case host::errDamagedPDF:
            return Fail(kExitInput, o.input + ": is damaged and cannot be repaired");
        case host::errFileOpen:
        case host::errFileRead:
            return Fail(kExitInput, o.input + ": cannot be read");
        case host::errNoPages:
            return Fail(kExitInput,
                        o.input + ": the document has no pages (its page tree is empty)");
        case host::errNoSuchPage:
            return Fail(kExitUsage, o.input + ": --page " + std::to_string(o.page) +
                                        ": no such page (" + e.Detail() + ")");
        default:
            return Fail(kExitInput, o.input + ": " + e.what());
    }
}

// Loads the plug-ins and makes sure the command the caller needs is there.
int LoadPlugins(host::Host& h, TerminalUi& ui, const std::string& dir, const char* item) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return Fail(kExitPlugin, "plug-in folder " + dir + " not found");
    h.LoadPlugins(dir);
    std::vector<std::string> warnings = h.TakeWarnings();
    const auto names = h.MenuItemNames();
    if (std::find(names.begin(), names.end(), item) != names.end()) return 0;
    for (const std::string& w : warnings) ui.Message("glyphalyzer: " + OneLine(w));
    return Fail(kExitPlugin, "the Glyphalyzer plug-in could not be loaded from " + dir);
}

// The k-th output (k from 1): OUT, then OUT-2.pdf, OUT-3.pdf ...
std::string NumberedPath(const std::string& path, size_t k) {
    if (k <= 1) return path;
    fs::path p(path);
    return (p.parent_path() /
            (p.stem().string() + "-" + std::to_string(k) + p.extension().string()))
        .string();
}

// After the plug-in's run: the data read back, published where asked, summarised and checked.
int FinishData(const Options& o, TerminalUi& ui, DataFile& data) {
    struct stat st;
    if (::stat(data.Path().c_str(), &st) != 0 || st.st_size == 0)
        return Fail(kExitPlugin, o.input + ": no report data was made");
    FileResults results;
    std::string why;
    if (!ReadResults(data.Path(), &results, &why)) return Fail(kExitOutput, o.input + ": " + why);
    if (!o.json.empty()) {
        if (!data.Publish(o.json)) {
            const std::string where = o.json == "-" ? "standard output" : o.json;
            return Fail(kExitOutput, where + ": cannot be written: " + std::strerror(errno));
        }
        if (!o.quiet && o.json != "-") ui.Message("glyphalyzer: report data written to " + o.json);
    }
    if (o.summary) {
        PrintSummary(stdout, results);
        std::fflush(stdout);
    }
    if (o.check && results.FailsCheck()) {
        ui.Message("glyphalyzer: " + o.input +
                   ": check failed: " + std::to_string(results.FontsWithProblems()) + " of " +
                   std::to_string(results.fonts.size()) + " fonts have problems" +
                   (results.HasDocumentProblems() ? ", and the document has some" : ""));
        return kExitCheck;
    }
    return kExitOk;
}

int RunReport(const Options& o, host::Host& h, TerminalUi& ui, DataFile* data) {
    try {
        h.OpenActiveDocument(o.input, o.password.value_or(std::string()), o.page - 1);
    } catch (const host::Error& e) {
        return InputError(o, e);
    }
    if (!o.quiet) ShowWarnings(ui, o.input, h.TakeWarnings());
    h.TakeWarnings();

    if (int rc = LoadPlugins(h, ui, PluginDir(o), kReportItem)) return rc;
    if (o.currentPageOnly && !h.IsMenuItemMarked(kSinglePageItem)) h.RunMenuItem(kSinglePageItem);

    if (!h.RunMenuItem(kReportItem))
        return Fail(kExitPlugin, o.input + ": the report command is not available");
    std::vector<host::OpenedWindow> windows;
    for (host::OpenedWindow& w : h.TakeOpenedWindows()) {
        if (w.pdDoc) windows.push_back(w);
    }
    if (!o.quiet) ShowWarnings(ui, o.input, h.TakeWarnings());
    if (o.noReport) {
        for (host::OpenedWindow& w : windows) h.CloseDocument(w.pdDoc);
        return FinishData(o, ui, *data);
    }
    if (windows.empty()) return Fail(kExitPlugin, o.input + ": no report was made");

    int rc = kExitOk;
    std::vector<std::string> written;
    for (size_t k = 0; k < windows.size(); ++k) {
        const std::string path = NumberedPath(o.output, k + 1);
        try {
            h.SaveDocument(windows[k].pdDoc, path);
            written.push_back(path);
        } catch (const host::Error& e) {
            rc = Fail(kExitOutput, path + ": cannot be written: " + OneLine(e.what()));
        }
        h.CloseDocument(windows[k].pdDoc);
        if (rc != kExitOk) break;
    }
    for (const std::string& path : written) {
        if (!o.quiet) ui.Message("glyphalyzer: font report written to " + path);
        if (o.open && rc == kExitOk) OpenInViewer(ui, path);
    }
    if (rc == kExitOk && data) rc = FinishData(o, ui, *data);
    return rc;
}

int RunAbout(const Options& o, host::Host& h, TerminalUi& ui) {
    if (int rc = LoadPlugins(h, ui, PluginDir(o), kAboutItem)) return rc;
    // The About command has no failure of its own: when it alerts instead of showing its
    // dialog, there was no display to show it on, and the alert has said so.
    const int notesBefore = ui.NoteCount();
    if (!h.RunMenuItem(kAboutItem)) return Fail(kExitPlugin, "the About command is not available");
    return ui.NoteCount() > notesBefore ? kExitPlugin : kExitOk;
}

int RunManual(const Options& o, host::Host& h, TerminalUi& ui) {
    if (int rc = LoadPlugins(h, ui, PluginDir(o), kHelpItem)) return rc;
    if (!h.RunMenuItem(kHelpItem)) return Fail(kExitPlugin, "the Help command is not available");
    for (const host::OpenedWindow& w : h.TakeOpenedWindows()) {
        if (w.filePath.empty()) continue;
        std::printf("%s\n", w.filePath.c_str());
        std::fflush(stdout);
        if (o.open) OpenInViewer(ui, w.filePath);
        return kExitOk;
    }
    return Fail(kExitPlugin, "the manual could not be opened");
}

int Run(const Options& o) {
    DataFile data;
    const bool wantData = !o.json.empty() || o.summary || o.check;
    if (o.action == Action::Report) {
        if (int rc = CheckPaths(o)) return rc;
        if (wantData && !data.Make(o.json)) {
            const std::string where =
                o.json.empty() || o.json == "-" ? "temporary data file" : o.json;
            return Fail(kExitOutput, where + ": cannot be written: " + std::strerror(errno));
        }
    }
    TerminalUi ui(!o.quiet && ::isatty(STDERR_FILENO), o.stopOnError);
    host::HostConfig config;
    config.language = o.language;
    config.ui = &ui;
    config.dataPath = wantData ? data.Path() : std::string();
    config.documentWanted = !o.noReport;
    host::Host h(config);
    int rc = kExitOk;
    switch (o.action) {
        case Action::Report:
            rc = RunReport(o, h, ui, wantData ? &data : nullptr);
            break;
        case Action::About:
            rc = RunAbout(o, h, ui);
            break;
        default:
            rc = RunManual(o, h, ui);
            break;
    }
    h.CloseActiveDocument();
    h.UnloadPlugins();
    return rc;
}

}  // namespace

}  // namespace app

int main(int argc, char** argv) {
    using namespace app;
    Options o;
    try {
        o = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "glyphalyzer: %s\nTry 'glyphalyzer --help' for more information.\n",
                     e.message.c_str());
        return kExitUsage;
    }
    if (o.action == Action::Help) {
        std::fputs(HelpText(), stdout);
        return kExitOk;
    }
    if (o.action == Action::Version) {
        std::printf("glyphalyzer %s\n", GLYPHALYZER_VERSION);
        return kExitOk;
    }
    try {
        if (o.action == Action::Report && IsBatch(o)) return RunBatch(o);
        if (o.action == Action::Report && o.output.empty() && !o.noReport)
            o.output = DefaultOutputPath(o.input);
        return Run(o);
    } catch (const std::exception& e) {
        return Fail(kExitPlugin, std::string("unexpected failure: ") + OneLine(e.what()));
    }
}
