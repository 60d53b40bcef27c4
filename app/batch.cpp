/*
 * Makes many PDF files by starting this same executable once per file, several at a time, and
 * reading back what each run leaves behind. RunBatch turns the inputs into a list, refuses it when
 * an output would collide with another output or with an input, and only then hands it to a Batch.
 * The one loop in Run starts children, waits for signals, reaps the ended ones and kills the late
 * ones, while Finish turns an exit status into counters and a message. The vectors of Batch share
 * the index of the file list, so summaries come out in input order whatever order the runs end in.
 */
#include "batch.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/temp_files.h"
#include "results.h"
#include "terminal_ui.h"

extern char** environ;

namespace app {

namespace {

namespace fs = std::filesystem;

// What is read of a child's messages: its last line is what the batch shows of a failure.
constexpr std::streamsize kMaxChildMessages = 1 << 20;
// How often the batch looks at deadlines and redraws its progress while it waits.
constexpr long kTickMilliseconds = 250;

// Compares from the back with reverse iterators; the size test comes first because std::equal
// would otherwise read past the start of a shorter s.
bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size()) return false;
    return std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(), [](char a, char b) {
        // tolower is undefined for negative values, which a plain char holds for bytes above 127,
        // as in UTF-8 names.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

// The affinity mask comes first: a process confined to 2 of 16 processors starts 2 runs, not 16.
// The count of processors online is the fallback when the mask cannot be had, and 1 when neither
// is known.
int DefaultJobs() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return std::min(CPU_COUNT(&set), kMaxJobs);
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(std::min<long>(n, kMaxJobs)) : 1;
}

// Monotonic time, so that setting the system clock neither expires a deadline nor puts it off.
double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Makes spellings of one path comparable: "a.pdf", "./a.pdf" and "x/../a.pdf" give the same key.
// It works on the text alone, so the file need not exist yet, and links are not resolved; RunBatch
// compares device and inode numbers for those.
std::string Key(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

// The PDF files under a folder, sorted, as paths relative to it. Folders reached through
// symbolic links are not entered, so that no link can make the walk go round for ever.
void WalkFolder(const std::string& folder, std::vector<std::string>* found,
                std::vector<std::string>* failures) {
    // Remembered so that only the lines of this walk are sorted at the end; those of folders
    // walked earlier keep their place.
    const size_t failuresBefore = failures->size();
    // A stack of folders still to read takes the place of recursion. The order of visits does not
    // matter, since the result is sorted.
    std::vector<fs::path> pending{fs::path(folder)};
    while (!pending.empty()) {
        const fs::path dir = pending.back();
        pending.pop_back();
        std::error_code ec;
        fs::directory_iterator it(dir, ec);
        if (ec) {
            failures->push_back(dir.string() + ": cannot be read: " + ec.message());
            continue;
        }
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) {
                failures->push_back(dir.string() + ": cannot be read: " + ec.message());
                break;
            }
            std::error_code ec2;
            // is_directory follows links, so the link test must come first. A link goes on to the
            // name and stat tests below, where one that leads to a PDF file is accepted.
            if (it->is_symlink(ec2) ? false : it->is_directory(ec2)) {
                pending.push_back(it->path());
                continue;
            }
            const std::string name = it->path().filename().string();
            // Tested before stat, so that a broken link or a pipe with some other name is passed
            // over without a line in failures.
            if (!EndsWithNoCase(name, ".pdf") || EndsWithNoCase(name, "-fontreport.pdf")) continue;
            // What is named like a PDF file and cannot be read as one is said, not passed over.
            struct stat st;
            if (::stat(it->path().c_str(), &st) != 0) {
                // Kept at once, because building the message may change errno.
                const int err = errno;
                failures->push_back(it->path().string() + ": " +
                                    (err == ELOOP ? std::string("is a loop of symbolic links")
                                     : err == ENOENT
                                         ? std::string("is a symbolic link to a "
                                                       "missing file")
                                         : "cannot be read: " + std::string(std::strerror(err))));
                continue;
            }
            if (S_ISDIR(st.st_mode)) continue;  // a folder reached through a link
            if (!S_ISREG(st.st_mode)) {
                failures->push_back(it->path().string() + ": " + NotARegularFile(st));
                continue;
            }
            // Keeping the subfolder in the name lets outputs mirror the input tree: "in/sub/a.pdf"
            // walked from "in" becomes "sub/a.pdf".
            found->push_back(it->path().lexically_relative(folder).string());
        }
    }
    std::sort(found->begin(), found->end());
    std::sort(failures->begin() + static_cast<std::ptrdiff_t>(failuresBefore), failures->end());
}

// Gives the last line that is not empty, and in *lines the number of newlines, counted before
// trailing ones are dropped: "a\nb\n\n" returns "b" and sets 3. A file that cannot be opened gives
// an empty string and 0.
std::string ReadTail(const std::string& path, int* lines) {
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<size_t>(kMaxChildMessages), '\0');
    in.read(text.data(), kMaxChildMessages);
    // A file shorter than the buffer ends the read early with the stream in a failed state, which
    // is expected here; gcount says how much of the text is real.
    text.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    *lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t start = text.find_last_of('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// Removes what a child that was killed or crashed may have left of an output it was writing:
// its temporary files beside the output, which it would have renamed into place.
void RemoveLeftovers(const std::string& output, pid_t child) {
    if (output.empty()) return;
    const fs::path out(output);
    const std::string prefix = host::TempFilePrefix(child);
    std::error_code ec;
    // A bare file name has an empty parent path, which cannot be listed, so the current folder
    // stands in for it.
    fs::directory_iterator it(out.parent_path().empty() ? fs::path(".") : out.parent_path(), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The prefix is asked for by pid, and a name must be that prefix plus exactly six
        // characters, so that other files in what may be the user's own folder stay.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The batch's private folder: the data of files whose data is not kept, and what each child
// said on its standard error.
class PrivateFolder {
public:
    bool Make() {
        std::string tmpl = (fs::temp_directory_path() / "glyphalyzer-batch-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, hence the modifiable string.
        // m_path is set only on success, so the destructor has nothing to remove after a failure.
        if (!::mkdtemp(tmpl.data())) return false;
        m_path = tmpl;
        return true;
    }
    ~PrivateFolder() {
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    // The index keeps names apart even when inputs share a file name: file 3 gets "3.json" and
    // "3.err".
    std::string File(size_t index, const char* ext) const {
        return m_path + "/" + std::to_string(index) + ext;
    }

private:
    std::string m_path;
};

// One started run. The index leads back to its entries in m_files, m_results and m_finished.
struct Child {
    size_t index = 0;
    // Filled in by posix_spawn. A Child enters m_running only after a successful start, which
    // matters because kill with -1 would signal every process the user may signal.
    pid_t pid = -1;
    double deadline = 0;  // 0: none
    // Set when the batch itself kills the run, so that the kill is sent once and Finish can tell
    // it from a crash.
    bool timedOut = false;
    std::string dataPath;
    std::string errPath;
};

class Batch {
public:
    // Members are initialised in the order of their declaration, so m_files already holds the list
    // when the two vectors take their size from it. Moving m_files below them would break this.
    Batch(const Options& o, std::vector<BatchFile> files)
        : m_o(o),
          m_timeout(o.timeout.value_or(kBatchTimeout)),
          m_files(std::move(files)),
          m_ui(!o.quiet && ::isatty(STDERR_FILENO), false),
          m_results(m_files.size()),
          m_finished(m_files.size(), false) {}
    // Left by an exception: no run outlives the batch or writes into its removed folder.
    ~Batch() {
        // After a normal Run the list is empty and nothing happens. All are signalled before the
        // first wait, so that they shut down side by side.
        for (const Child& c : m_running) ::kill(c.pid, SIGTERM);
        for (const Child& c : m_running) ::waitpid(c.pid, nullptr, 0);
    }

    // Runs every file; returns the worst status of a failed file (0 when none failed). Stops
    // early, its runs ended, when a signal comes (*signal: which) or standard output fails
    // (StdoutError()).
    int Run(int jobs, int* signal);

    size_t Done() const { return m_done; }
    size_t Failed() const { return m_failed; }
    size_t FontsWithProblems() const { return m_problemFonts; }
    size_t FilesWithProblems() const { return m_problemFiles; }
    // The errno of a failed write of the summaries to standard output; 0 when none failed.
    int StdoutError() const { return m_stdoutError; }

private:
    bool Start(size_t index, Child* child);
    void Finish(const Child& child, int status);
    void FileFailed(size_t index, int status, const std::string& line);
    void PrintSummaries();

    // A reference: the options must outlive the batch.
    const Options& m_o;
    const double m_timeout;  // seconds a run may take; 0: no limit
    std::vector<BatchFile> m_files;
    TerminalUi m_ui;
    // Members are destroyed after the destructor's body, so the folder goes only once the children
    // have been waited for.
    PrivateFolder m_private;
    std::vector<std::unique_ptr<FileResults>> m_results;  // kept until printed in order
    // Set for failed files too, otherwise one failure would hold back the summaries of all files
    // after it.
    std::vector<bool> m_finished;
    // Every file below this index has had its summary printed or has been passed over.
    size_t m_nextSummary = 0;
    size_t m_done = 0, m_failed = 0, m_problemFonts = 0, m_problemFiles = 0;
    int m_worst = 0;
    bool m_interrupted = false;  // the batch was stopped: runs that end now were stopped
    int m_stdoutError = 0;
    // Children started and not yet reaped; its size is what the limit on jobs is held against.
    std::vector<Child> m_running;
};

// Starts the run of one file. On false the failure is already counted and reported by FileFailed;
// the caller only advances its own progress count and the summaries.
bool Batch::Start(size_t index, Child* child) {
    const BatchFile& f = m_files[index];
    child->index = index;
    child->dataPath = f.json.empty() ? m_private.File(index, ".json") : f.json;
    child->errPath = m_private.File(index, ".err");
    // A name from a walked folder may hold subfolders, as in "out/sub/a.json", and a run expects
    // the folder of its output to exist. A folder that is already there is no error.
    for (const std::string& out : {f.report, f.json}) {
        if (out.empty()) continue;
        std::error_code ec;
        fs::create_directories(fs::path(out).parent_path(), ec);
        if (ec) {
            FileFailed(index, kExitOutput,
                       "glyphalyzer: " + fs::path(out).parent_path().string() +
                           ": cannot be made: " + ec.message());
            return false;
        }
    }

    // The batch keeps the time of its runs itself.
    std::vector<std::string> args = {
        "glyphalyzer", "-q", "--lang", m_o.language == "DEU" ? "de" : "en", "--timeout", "0"};
    if (!m_o.plugins.empty()) args.insert(args.end(), {"--plugins", m_o.plugins});
    if (m_o.page != 1) args.insert(args.end(), {"--page", std::to_string(m_o.page)});
    if (m_o.currentPageOnly) args.push_back("--current-page-only");
    if (m_o.password) args.insert(args.end(), {"--password", *m_o.password});
    if (m_o.stopOnError) args.push_back("--stop-on-error");
    // Without -o the child works out DefaultOutputPath itself, the same path that RunBatch checks
    // for collisions and Finish cleans up beside.
    if (m_o.noReport) {
        args.push_back("--no-report");
    } else if (!f.report.empty()) {
        args.insert(args.end(), {"-o", f.report});
    }
    // The data is asked for even when the user wants none, because Finish takes its counts from
    // it. The "--" keeps an input whose name begins with a dash from being read as an option.
    args.insert(args.end(), {"--json", child->dataPath, "--", f.input});
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must not change or go away before
    // posix_spawn returns.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Children read nothing and print nothing to the batch's standard output, which is left to the
    // summaries; their messages go to a file of their own, for Finish to read.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, child->errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    // Run has blocked these signals, and a blocked set survives exec: without an empty mask the
    // child would not act on the SIGTERM that stops it. Ignored signals are inherited as well,
    // such as the SIGPIPE that main ignores, so they are put back to their defaults.
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int err =
        posix_spawn(&child->pid, "/proc/self/exe", &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number rather than setting errno.
    if (err != 0) {
        FileFailed(index, kExitPlugin,
                   "glyphalyzer: " + f.input + ": could not be started: " + std::strerror(err));
        return false;
    }
    // The clock starts with this run, not with the batch, so time spent waiting for a free place
    // does not count.
    child->deadline = m_timeout > 0 ? Now() + m_timeout : 0;
    return true;
}

// Counts and reports a file that gave no result, also under --quiet. A status of kExitOk leaves
// m_worst as it was. Its entry in m_results stays null, which PrintSummaries takes as nothing to
// print.
void Batch::FileFailed(size_t index, int status, const std::string& line) {
    ++m_failed;
    m_worst = std::max(m_worst, status);
    m_finished[index] = true;
    m_ui.Message(line);
}

// Judges a run that Run has already reaped and taken off m_running; status is the raw value from
// waitpid.
void Batch::Finish(const Child& child, int status) {
    const BatchFile& f = m_files[child.index];
    int lines = 0;
    const std::string last = ReadTail(child.errPath, &lines);
    ::unlink(child.errPath.c_str());
    const bool privateData = f.json.empty();
    auto dropData = [&] {
        if (privateData) ::unlink(child.dataPath.c_str());
    };

    // SIGKILL and some crashes leave a run no chance to clean up after itself. One that exited by
    // itself is not searched for.
    if (child.timedOut || WIFSIGNALED(status)) {
        RemoveLeftovers(child.dataPath, child.pid);
        if (!m_o.noReport)
            RemoveLeftovers(f.report.empty() ? DefaultOutputPath(f.input) : f.report, child.pid);
    }
    // Asked before WIFSIGNALED, since the batch's own SIGKILL would otherwise be reported as a
    // crash.
    if (child.timedOut) {
        FileFailed(child.index, kExitPlugin, TimedOutLine(f.input, m_timeout));
    } else if (WIFSIGNALED(status) && m_interrupted) {
        // Stopped with the batch, not failed of its own: the batch's status says why.
        FileFailed(child.index, kExitOk, "glyphalyzer: " + f.input + ": interrupted");
    } else if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        FileFailed(child.index, kExitPlugin,
                   "glyphalyzer: " + f.input + ": the run crashed (signal " + std::to_string(sig) +
                       ", " + strsignal(sig) + ")");
    } else if (WEXITSTATUS(status) != kExitOk) {
        const int code = WEXITSTATUS(status);
        // A status outside the program's own range counts as kExitPlugin, so that m_worst stays a
        // status the program knows. The child's last line is used only when it begins as the
        // program's messages do; anything else is replaced by a line naming the file and the
        // status.
        FileFailed(
            child.index, code >= kExitUsage && code <= kExitPlugin ? code : kExitPlugin,
            last.rfind("glyphalyzer: ", 0) == 0
                ? last
                : "glyphalyzer: " + f.input + ": failed with exit status " + std::to_string(code));
    } else {
        auto results = std::make_unique<FileResults>();
        std::string why;
        // Exit status 0 is not enough: a run whose data cannot be read back counts as failed.
        if (!ReadResults(child.dataPath, results.get(), &why)) {
            FileFailed(child.index, kExitPlugin, "glyphalyzer: " + f.input + ": " + why);
        } else {
            ++m_done;
            m_finished[child.index] = true;
            const size_t problems = static_cast<size_t>(results->FontsWithProblems());
            m_problemFonts += problems;
            if (results->FailsCheck()) ++m_problemFiles;
            // For example "glyphalyzer: a.pdf: 3 fonts, 1 with problems, 2 alerts".
            std::string line = "glyphalyzer: " + f.input + ": " +
                               Plural(results->fonts.size(), "font", "fonts") + ", " +
                               std::to_string(problems) + " with problems";
            // The run was started with -q, so each line a successful one still wrote is counted as
            // an alert.
            if (lines > 0) line += ", " + Plural(static_cast<size_t>(lines), "alert", "alerts");
            if (results->HasDocumentProblems()) line += ", document problems";
            // With --quiet a file is still named when it fails a requested check.
            if (!m_o.quiet || (m_o.check && results->FailsCheck())) m_ui.Message(line);
            // Must stay the last use of results, which is null after the move. Without --summary
            // the results are freed here, so memory does not grow with the batch.
            if (m_o.summary) m_results[child.index] = std::move(results);
        }
    }
    // Comes after ReadResults. Dropping private data file by file keeps the temporary folder small
    // in a long batch.
    dropData();
    PrintSummaries();
}

// The summary tables go out in the order of the inputs, each as soon as those before it are.
// Once standard output fails, nothing more is printed there, and the batch stops.
void Batch::PrintSummaries() {
    if (!m_o.summary) return;
    // If files 1 and 2 end before file 0, nothing is printed for them; when file 0 ends, this loop
    // prints all three.
    while (m_nextSummary < m_files.size() && m_finished[m_nextSummary]) {
        if (auto& results = m_results[m_nextSummary]) {
            // After a failed write the loop still advances and frees the results, it just prints
            // nothing.
            if (m_stdoutError == 0) {
                std::printf("%s%s:\n", m_nextSummary > 0 ? "\n" : "",
                            m_files[m_nextSummary].input.c_str());
                PrintSummary(stdout, *results);
                // Flushed per file, so that a full disk or a closed pipe is noticed now and stops
                // the batch early.
                m_stdoutError = FlushOutput(stdout);
                if (m_stdoutError != 0)
                    m_ui.Message(std::string("glyphalyzer: standard output: cannot be written: ") +
                                 std::strerror(m_stdoutError));
            }
            results.reset();
        }
        ++m_nextSummary;
    }
}

// Returns once every started child has been reaped. The caller's signal mask is put back on both
// ways out.
int Batch::Run(int jobs, int* signal) {
    *signal = 0;
    // The children's ends arrive as signals, as do the user's interrupts: all are waited for.
    // Blocked before the private folder is made, so that no interrupt leaves it behind.
    sigset_t waited, previous;
    sigemptyset(&waited);
    for (int sig : {SIGCHLD, SIGINT, SIGTERM, SIGHUP}) sigaddset(&waited, sig);
    // Blocked signals stay pending until sigtimedwait takes them, so a child that ends between two
    // steps of the loop is not missed.
    sigprocmask(SIG_BLOCK, &waited, &previous);
    if (!m_private.Make()) {
        m_ui.Message(std::string("glyphalyzer: cannot make a temporary folder: ") +
                     std::strerror(errno));
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        return kExitOutput;
    }

    m_ui.ProgressBegin();
    m_ui.ProgressSetDuration(static_cast<int>(std::min<size_t>(m_files.size(), 1u << 30)));
    // next is the file to start next; finished counts runs that ended and files that could not be
    // started.
    size_t next = 0, finished = 0;
    auto progress = [&] {
        m_ui.ProgressSetValue(static_cast<int>(std::min<size_t>(finished, 1u << 30)));
        m_ui.ProgressSetText(std::to_string(finished) + "/" + std::to_string(m_files.size()) +
                             " files");
    };
    // Stopped by the user, or with no standard output left for the summaries: the runs under
    // way are ended, no more are started.
    auto stop = [&] {
        // Acts once: a second interrupt sends no further signals.
        if (m_interrupted) return;
        m_interrupted = true;
        for (const Child& c : m_running) ::kill(c.pid, SIGTERM);
    };
    progress();
    while (next < m_files.size() || !m_running.empty()) {
        // Fills the free places. A file that fails to start takes none, so the loop goes straight
        // on to the next.
        while (!m_interrupted && m_running.size() < static_cast<size_t>(jobs) &&
               next < m_files.size()) {
            Child child;
            if (Start(next, &child)) {
                m_running.push_back(child);
            } else {
                ++finished;
                // Later files may have been waiting for just this one to have their summaries
                // printed.
                PrintSummaries();
            }
            ++next;
        }
        if (m_stdoutError != 0) stop();
        // Once stopped, files may remain that will not be started, so the outer condition alone
        // would not end the loop.
        if (m_interrupted && m_running.empty()) break;

        double wait = kTickMilliseconds / 1000.0;
        const double now = Now();
        for (const Child& c : m_running) {
            // Wakes for the nearest deadline: with 0.1 s left the wait is 0.1 s instead of the
            // usual 0.25 s.
            if (c.deadline > 0 && !c.timedOut) wait = std::min(wait, c.deadline - now);
        }
        // A deadline already passed gives a negative wait, which sigtimedwait would refuse. The
        // seconds are then split: 0.25 becomes 0 s and 250000000 ns.
        wait = std::max(wait, 0.001);
        timespec ts{
            static_cast<time_t>(wait),
            static_cast<long>((wait - static_cast<double>(static_cast<time_t>(wait))) * 1e9)};
        const int sig = sigtimedwait(&waited, nullptr, &ts);
        // The first interrupt decides the exit status; SIGCHLD and a timeout just fall through to
        // the reaping below.
        if ((sig == SIGINT || sig == SIGTERM || sig == SIGHUP) && *signal == 0) {
            *signal = sig;
            stop();
        }

        int status = 0;
        pid_t pid = 0;
        // Pending signals of one kind merge, so a single SIGCHLD may stand for several ended
        // children: reap until none is left, after a plain timeout too.
        while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
            auto it = std::find_if(m_running.begin(), m_running.end(),
                                   [&](const Child& c) { return c.pid == pid; });
            // A child that this batch did not start, such as one inherited through exec, is reaped
            // and passed over.
            if (it == m_running.end()) continue;
            // Copied because erase invalidates the iterator. It leaves the list before Finish
            // runs, so that an exception there does not make the destructor signal a pid that is
            // already reaped.
            const Child child = *it;
            m_running.erase(it);
            ++finished;
            Finish(child, status);
        }
        if (m_stdoutError != 0) stop();
        const double later = Now();
        for (Child& c : m_running) {
            // Checked after reaping, so a run that has just ended is not counted as late. This
            // goes on after a stop, so a run that does not heed SIGTERM still ends at its
            // deadline, if it has one.
            if (c.deadline > 0 && !c.timedOut && later >= c.deadline) {
                c.timedOut = true;
                ::kill(c.pid, SIGKILL);
            }
        }
        progress();
    }
    m_ui.ProgressEnd();
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return m_worst;
}

}  // namespace

std::string NotARegularFile(const struct stat& st) {
    const char* kind = S_ISFIFO(st.st_mode)                         ? "a named pipe (FIFO)"
                       : S_ISSOCK(st.st_mode)                       ? "a socket"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                    : "not a regular file";
    return std::string("is ") + kind + ", not a PDF file";
}

std::string TimedOutLine(const std::string& input, double seconds) {
    char text[32];
    // %g drops needless zeros: 60 gives "60" and 2.5 gives "2.5". Six significant digits and an
    // exponent fit the buffer easily.
    std::snprintf(text, sizeof text, "%g", seconds);
    return "glyphalyzer: " + input + ": stopped after " + text + " s (--timeout)";
}

bool IsBatch(const Options& o) {
    if (o.inputs.size() > 1) return true;
    std::error_code ec;
    // One folder is a batch even with a single PDF in it. A path that does not exist is not, and
    // is left to the ordinary run to report.
    return o.inputs.size() == 1 && fs::is_directory(o.inputs[0], ec);
}

std::vector<BatchFile> CollectBatchFiles(const Options& o, std::vector<std::string>* failures) {
    std::vector<BatchFile> files;
    for (const std::string& arg : o.inputs) {
        std::error_code ec;
        if (!fs::is_directory(arg, ec)) {
            // Taken without a look at whether it exists; its own run reports that. The name leaves
            // out the folder, so "x/a.pdf" and "y/a.pdf" are both "a" and collide in a shared
            // output folder, which RunBatch refuses.
            files.push_back({arg, StripPdfExtension(fs::path(arg).filename().string()), "", ""});
            continue;
        }
        std::vector<std::string> found;
        const size_t failuresBefore = failures->size();
        WalkFolder(arg, &found, failures);
        // A folder that could not be read already has its line, and a second one would mislead.
        if (found.empty() && failures->size() == failuresBefore)
            failures->push_back(arg + ": is a folder with no PDF files");
        for (const std::string& rel : found)
            files.push_back({(fs::path(arg) / rel).string(), StripPdfExtension(rel), "", ""});
    }
    for (BatchFile& f : files) {
        // With -o out, the name "sub/a" gives "out/sub/a-fontreport.pdf".
        if (!o.noReport && !o.output.empty())
            f.report = (fs::path(o.output) / (f.name + "-fontreport.pdf")).string();
        if (!o.json.empty()) f.json = (fs::path(o.json) / (f.name + ".json")).string();
    }
    return files;
}

// All refusals come before the first folder is made or run started, so a refused batch leaves the
// disk as it was.
int RunBatch(const Options& o) {
    auto fail = [](int code, const std::string& message) {
        std::fprintf(stderr, "glyphalyzer: %s\n", message.c_str());
        return code;
    };
    if (o.open) return fail(kExitUsage, "--open shows one report; give one PDF file");
    if (o.json == "-")
        return fail(kExitUsage,
                    "--json - writes the data of one PDF file; with several, "
                    "--json names a folder");
    for (const std::string* folder : {&o.output, &o.json}) {
        std::error_code ec;
        // A folder that does not exist yet is accepted here and made further down, after the
        // collision checks.
        if (!folder->empty() && fs::exists(*folder, ec) && !fs::is_directory(*folder, ec))
            return fail(kExitOutput, *folder + ": is not a folder (with several inputs, " +
                                         (folder == &o.output ? "-o" : "--json") +
                                         " names a folder)");
    }

    std::vector<std::string> failures;
    std::vector<BatchFile> files = CollectBatchFiles(o, &failures);

    // Two inputs must not write the same file: the second would replace the first's.
    std::map<std::string, size_t> claimed;
    for (size_t i = 0; i < files.size(); ++i) {
        std::vector<std::string> outputs;
        // The default path is worked out for the comparison only; the report field stays empty,
        // and Start then gives no -o.
        if (!o.noReport)
            outputs.push_back(files[i].report.empty() ? DefaultOutputPath(files[i].input)
                                                      : files[i].report);
        if (!files[i].json.empty()) outputs.push_back(files[i].json);
        for (const std::string& out : outputs) {
            // emplace leaves an existing entry alone, so on a clash the iterator leads to the file
            // that claimed the path first.
            auto [it, fresh] = claimed.emplace(Key(out), i);
            if (fresh) continue;
            const BatchFile& first = files[it->second];
            // The same input twice also claims the same output; this tells the user the real
            // cause.
            if (Key(first.input) == Key(files[i].input))
                return fail(kExitUsage, files[i].input + ": given more than once");
            return fail(kExitUsage,
                        first.input + " and " + files[i].input + " would both write " + out);
        }
    }

    // No run may replace an input, which another run may be reading: the same path, a hard
    // link, or a symbolic link either way.
    std::set<std::string> inputKeys;
    std::set<std::pair<dev_t, ino_t>> inputIds;
    for (const BatchFile& f : files) {
        inputKeys.insert(Key(f.input));
        struct stat st;
        // Device and inode number identify a file whatever path leads to it. An input that cannot
        // be examined is covered by its path alone.
        if (::stat(f.input.c_str(), &st) == 0) inputIds.emplace(st.st_dev, st.st_ino);
    }
    for (const auto& [out, index] : claimed) {
        struct stat st;
        const bool sameFile =
            ::stat(out.c_str(), &st) == 0 && inputIds.count({st.st_dev, st.st_ino});
        if (sameFile || inputKeys.count(out))
            return fail(kExitOutput, out + ": the output of " + files[index].input +
                                         " would overwrite an input file");
    }

    // These inputs do not stop the batch; they are added to the failed count and raise the status
    // below.
    for (const std::string& line : failures)
        std::fprintf(stderr, "glyphalyzer: %s\n", line.c_str());
    if (files.empty()) return kExitInput;
    for (const std::string* folder : {&o.output, &o.json}) {
        if (folder->empty() || (folder == &o.output && o.noReport)) continue;
        std::error_code ec;
        fs::create_directories(*folder, ec);
        if (ec) return fail(kExitOutput, *folder + ": cannot be made: " + ec.message());
    }

    // Taken before the list is moved into the batch, which leaves files without its contents.
    const size_t total = files.size() + failures.size();
    Batch batch(o, std::move(files));
    int signal = 0;
    int worst = batch.Run(o.jobs > 0 ? o.jobs : DefaultJobs(), &signal);
    if (!failures.empty()) worst = std::max(worst, static_cast<int>(kExitInput));
    // Keeps the sum right: of 11 in total, with 6 done, 2 failed runs and 1 unreadable input, 11 -
    // 6 - 3 = 2 were not made. Runs ended by a stop count among the failed.
    const size_t failed = batch.Failed() + failures.size();
    const int stdoutError = batch.StdoutError();
    // A batch that was cut short says so even with --quiet.
    if (!o.quiet || signal != 0 || stdoutError != 0) {
        std::string line = "glyphalyzer: " + Plural(total, "file", "files") + ": " +
                           std::to_string(batch.Done()) + " done, " + std::to_string(failed) +
                           " failed; " + Plural(batch.FontsWithProblems(), "font", "fonts") +
                           " with problems in " +
                           Plural(batch.FilesWithProblems(), "file", "files");
        if (signal != 0) {
            line += "; interrupted (" + std::string(strsignal(signal)) + "), " +
                    std::to_string(total - batch.Done() - failed) + " not made";
        } else if (stdoutError != 0) {
            line += "; stopped (standard output cannot be written), " +
                    std::to_string(total - batch.Done() - failed) + " not made";
        }
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    // The shell's convention for an end by signal: SIGINT, number 2, gives 130. It goes before any
    // file's status, and a failed check is reported only when nothing else went wrong.
    if (signal != 0) return 128 + signal;
    if (stdoutError != 0) return std::max(worst, static_cast<int>(kExitOutput));
    if (worst != 0) return worst;
    return o.check && batch.FilesWithProblems() > 0 ? kExitCheck : kExitOk;
}

}  // namespace app
