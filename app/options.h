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
};

enum class Action { Report, About, Manual, Help, Version };

struct Options {
    Action action = Action::Report;
    std::string input;
    std::string output;   // empty: beside the input
    std::string plugins;  // empty: the folder beside the program
    int page = 1;         // 1-based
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

const char* HelpText();

}  // namespace app
