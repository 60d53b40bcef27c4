// The command line of glyphalyzer.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

// What the command's exit status means; --help lists the same table.
enum ExitCode : int {
    kExitOk = 0,      // report written (or the informational command ran)
    kExitUsage = 1,   // bad command line
    kExitInput = 2,   // the input cannot be used: missing, not a PDF, password, damaged
    kExitOutput = 3,  // the report cannot be written where asked
    kExitPlugin = 4,  // the plug-in could not be loaded or made no report
    kExitCheck = 5,   // --check: a font of an input has a problem
};

// The most files run at once (--jobs).
constexpr int kMaxJobs = 256;
// Seconds a file of a batch may take unless --timeout says otherwise.
constexpr double kBatchTimeout = 600.0;

enum class Action { Report, About, Manual, Help, Version };

struct Options {
    Action action = Action::Report;
    std::vector<std::string> inputs;  // files and folders, as given
    std::string input;                // the one input of a single-file run
    // One input: the report file (beside the input when not given). Several inputs or a
    // folder: the folder the reports go to (empty: each beside its input).
    std::string output;
    std::string json;  // empty: no data; "-": standard output; a file, or a folder
    bool noReport = false;
    bool summary = false;
    bool check = false;
    int jobs = 0;         // files at once; 0: the number of cores
    std::string plugins;  // empty: the folder beside the program
    int page = 1;         // 1-based
    // Seconds a file may take; 0: no limit. Not given: kBatchTimeout in a batch, no limit for
    // one file.
    std::optional<double> timeout;
    bool currentPageOnly = false;
    std::string language;  // "ENU" or "DEU"
    std::optional<std::string> password;
    bool quiet = false;
    bool stopOnError = false;
    bool open = false;
};

// Parses the arguments (without the program name). Throws UsageError with a one-line reason.
struct UsageError {
    std::string message;
};
Options ParseOptions(const std::vector<std::string>& args);

// The host language the environment's locale asks for (LC_ALL, LC_MESSAGES, LANG, the first
// that is set): "DEU" for German locales, "ENU" otherwise.
std::string LanguageFromEnvironment();

// The report's default file name: FILE.pdf -> FILE-fontreport.pdf in the same folder.
std::string DefaultOutputPath(const std::string& input);
// FILE.pdf -> FILE (a ".pdf" of any case dropped); other names stay as they are.
std::string StripPdfExtension(const std::string& name);

const char* HelpText();

}  // namespace app
