// glyphalyzer: a host without windows. It opens the user's PDF as the active document, loads
// the plug-ins of its plug_ins folder, runs the report command from the plug-in's menu and
// saves every document the plug-in opened in a new window.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batch.h"
#include "host/app.h"
#include "host/temp_files.h"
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
    // The program ignores SIGPIPE; the viewer gets the usual disposition.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // Not waited for: the viewer lives on after the command ends.
    if (posix_spawn(&pid, viewer.c_str(), nullptr, &attr, argv.data(), environ) != 0)
        ui.Message("glyphalyzer: " + file + ": xdg-open could not be started");
    posix_spawnattr_destroy(&attr);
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
    // A name the folder cannot hold would otherwise fail only when the work is done.
    const long maxName = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const size_t nameLimit = static_cast<size_t>(maxName > 0 ? maxName : NAME_MAX);
    if (out.filename().string().size() > nameLimit || path.size() >= PATH_MAX)
        return Fail(kExitOutput, path + ": cannot be written: " + std::strerror(ENAMETOOLONG));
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
    // Reading a pipe or a device would wait for a writer, or for ever.
    if (!S_ISREG(st.st_mode)) return Fail(kExitInput, o.input + ": " + NotARegularFile(st));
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

// The file the plug-in writes its data into: a temporary name on the file system of its
// destination (so that it can be renamed into place), or in the temporary folder. The
// plug-in makes the file, private, only when it writes the data; it is removed on every way
// out unless published, by a signal's handler too.
class DataFile {
public:
    // Chooses the name; false with errno set when its folder cannot be written.
    bool Make(const std::string& destination) {
        fs::path place = fs::temp_directory_path() / "data";
        if (!destination.empty() && destination != "-") place = destination;
        const fs::path folder = place.has_parent_path() ? place.parent_path() : fs::path(".");
        if (::access(folder.c_str(), W_OK | X_OK) != 0) return false;
        m_path = host::TempFileName(place.string());
        host::RegisterTempFile(m_path);
        return true;
    }
    ~DataFile() {
        if (m_path.empty()) return;
        ::unlink(m_path.c_str());
        host::UnregisterTempFile(m_path);
    }
    const std::string& Path() const { return m_path; }
    // Moves the data to its destination (atomically: same folder) or copies it to stdout.
    // False with errno set when it cannot.
    bool Publish(const std::string& destination) {
        if (destination == "-") {
            std::ifstream in(m_path, std::ios::binary);
            char buf[65536];
            while (in.read(buf, sizeof buf) || in.gcount() > 0) {
                if (std::fwrite(buf, 1, static_cast<size_t>(in.gcount()), stdout) !=
                    static_cast<size_t>(in.gcount()))
                    return false;
            }
            if (in.bad()) {
                errno = EIO;
                return false;
            }
            if (const int err = FlushOutput(stdout)) {
                errno = err;
                return false;
            }
            return true;
        }
        // The plug-in made it readable by its owner only; data files are as readable as reports.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(m_path.c_str(), 0666 & ~mask);
        if (std::rename(m_path.c_str(), destination.c_str()) != 0) return false;
        host::UnregisterTempFile(m_path);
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

// Says that standard output lost what was written to it; returns the exit status.
int StdoutFailed(int err) {
    return Fail(kExitOutput,
                std::string("standard output: cannot be written: ") + std::strerror(err));
}

// After the plug-in's run: the data read back, published where asked, summarised and checked.
int FinishData(const Options& o, host::Host& h, TerminalUi& ui, DataFile& data) {
    const std::string notWritten = h.DataNotWritten();
    if (!notWritten.empty()) {
        const std::string where =
            o.json.empty() || o.json == "-" ? "temporary data file " + data.Path() : o.json;
        return Fail(kExitOutput, where + ": cannot be written: " + OneLine(notWritten));
    }
    struct stat st;
    if (::stat(data.Path().c_str(), &st) != 0 || st.st_size == 0)
        return Fail(kExitPlugin, o.input + ": no report data was made");
    FileResults results;
    std::string why;
    if (!ReadResults(data.Path(), &results, &why)) return Fail(kExitOutput, o.input + ": " + why);
    if (!o.json.empty()) {
        if (!data.Publish(o.json)) {
            if (o.json == "-") return StdoutFailed(errno);
            return Fail(kExitOutput, o.json + ": cannot be written: " + std::strerror(errno));
        }
        if (!o.quiet && o.json != "-") ui.Message("glyphalyzer: report data written to " + o.json);
    }
    if (o.summary) {
        PrintSummary(stdout, results);
        if (const int err = FlushOutput(stdout)) return StdoutFailed(err);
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
        return FinishData(o, h, ui, *data);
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
            // The host's detail names the file too: the reason is said once.
            std::string why = e.Detail();
            if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
            rc = Fail(kExitOutput, path + ": cannot be written: " + OneLine(why));
        }
        h.CloseDocument(windows[k].pdDoc);
        if (rc != kExitOk) break;
    }
    for (const std::string& path : written) {
        if (!o.quiet) ui.Message("glyphalyzer: font report written to " + path);
        if (o.open && rc == kExitOk) OpenInViewer(ui, path);
    }
    if (rc == kExitOk && data) rc = FinishData(o, h, ui, *data);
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
        if (const int err = FlushOutput(stdout)) return StdoutFailed(err);
        if (o.open) OpenInViewer(ui, w.filePath);
        return kExitOk;
    }
    return Fail(kExitPlugin, "the manual could not be opened");
}

// Ways out that the program does not choose: the temporary files of the run are removed
// first, and the program then ends as the signal would have ended it.

// Ctrl-C, SIGTERM, a hang-up: the shell sees 130, 143 ... as without the handler.
void EndedBySignal(int sig) {
    host::RemoveTempFilesNow();
    ::raise(sig);  // delivered with the default action (SA_RESETHAND) once this returns
}

struct sigaction g_beforeCrash[NSIG];

// A crash goes on to the handler that was there before (a sanitizer's) or the default action.
void Crashed(int sig, siginfo_t* info, void*) {
    host::RemoveTempFilesNow();
    ::sigaction(sig, &g_beforeCrash[sig], nullptr);
    // A fault comes again when its instruction is retried; a signal that was sent is sent again.
    if (info == nullptr || info->si_code <= 0) ::raise(sig);
}

const char* g_timeoutLine = nullptr;
size_t g_timeoutLineLength = 0;

// --timeout with one file: the run ends as a run of a batch that takes too long, with its line.
void TimedOut(int) {
    host::RemoveTempFilesNow();
    if (::write(STDERR_FILENO, g_timeoutLine, g_timeoutLineLength) < 0) {
        // Nothing more can be said.
    }
    ::_exit(kExitPlugin);
}

void InstallSignalHandlers() {
    // A closed pipe or a file size limit makes the write fail (EPIPE, EFBIG) instead of ending
    // the program; the failure is reported as any failed write is.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // Ignored by whoever started the program (nohup, a background job): stays so.
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = EndedBySignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &sa, nullptr);
    }
    // A stack overflow is handled on a stack of its own (a sanitizer's, when it has one).
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        alignas(16) static char crashStack[1 << 16];
        stack_t ss{};
        ss.ss_sp = crashStack;
        ss.ss_size = sizeof crashStack;
        ::sigaltstack(&ss, nullptr);
    }
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        struct sigaction sa {};
        sa.sa_sigaction = Crashed;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigaction(sig, &sa, &g_beforeCrash[sig]);
    }
}

// Starts the clock of --timeout for the run of one file; seconds 0 stops it.
void SetTimeout(const Options& o, double seconds) {
    itimerval timer{};
    if (seconds > 0) {
        static std::string line;
        line = TimedOutLine(o.input, seconds) + "\n";
        if (!o.quiet && ::isatty(STDERR_FILENO)) line = "\r\033[K" + line;  // over the bar
        g_timeoutLine = line.c_str();
        g_timeoutLineLength = line.size();
        struct sigaction sa {};
        sa.sa_handler = TimedOut;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGALRM, &sa, nullptr);
        const double whole = std::floor(seconds);
        timer.it_value.tv_sec = static_cast<time_t>(whole);
        timer.it_value.tv_usec = static_cast<suseconds_t>((seconds - whole) * 1e6);
        if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) timer.it_value.tv_usec = 1;
    }
    ::setitimer(ITIMER_REAL, &timer, nullptr);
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
        SetTimeout(o, o.timeout.value_or(0));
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
            SetTimeout(o, 0);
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
    InstallSignalHandlers();
    if (o.action == Action::Help || o.action == Action::Version) {
        // The help is longer than the stream's buffer: a failure may come with the write.
        const bool put = o.action == Action::Help
                             ? std::fputs(HelpText(), stdout) != EOF
                             : std::printf("glyphalyzer %s\n", GLYPHALYZER_VERSION) > 0;
        const int putError = errno;
        if (const int err = FlushOutput(stdout)) return StdoutFailed(put ? err : putError);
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
