/*
 * Turns the command-line arguments into one checked Options value, or throws UsageError with a
 * message for the user. ParseOptions walks the arguments once, splits each option into name and
 * value, and hands numbers and languages to small parsers that reject bad text themselves. Choices
 * that depend on several options are settled only after the walk, so the order in which options
 * are typed does not matter there. The remaining functions derive the default language from the
 * environment and the report's name from the input's name, and supply the help text. Nothing here
 * opens a file or keeps state between calls.
 */
#include "options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {

// compare() clamps the length to what s holds, so a string shorter than the prefix compares
// unequal and does not throw.
bool StartsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Accepts 1 to 1000000000, leading zeros included ("007" gives 7). The digit test comes first
// because strtol alone would also take leading blanks, a sign, or trailing text such as "3x".
int ParsePage(const std::string& value) {
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError{"--page needs a page number (1 or more), not '" + value + "'"};
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    const long n = std::strtol(value.c_str(), nullptr, 10);
    // The upper bound keeps the cast below within a 32-bit int. "0" passes the digit test and is
    // refused here.
    if (errno == ERANGE || n < 1 || n > 1000000000L)
        throw UsageError{"--page needs a page number (1 or more), not '" + value + "'"};
    return static_cast<int>(n);
}

// Malformed text is mapped to 0, which is outside the range, so one test and one message cover
// both bad text and bad numbers: "x" and "257" fail alike.
int ParseJobs(const std::string& value) {
    // At most four digits reach std::stoi, so it cannot throw out_of_range past the UsageError.
    // The limit counts leading zeros: "0016" gives 16, "00016" is refused.
    const bool digits = !value.empty() && value.size() <= 4 &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    const int n = digits ? std::stoi(value) : 0;
    if (n < 1 || n > kMaxJobs)
        throw UsageError{"--jobs needs a number of files at once (1 to " +
                         std::to_string(kMaxJobs) + "), not '" + value + "'"};
    return n;
}

// Takes plain decimals such as "90" or "1.5". Allowing only digits and dots keeps out forms strtod
// would accept, such as "inf", "nan", "1e3" and hexadecimal.
double ParseTimeout(const std::string& value) {
    const bool plain = !value.empty() && value.size() <= 12 &&
                       value.find_first_not_of("0123456789.") == std::string::npos;
    char* end = nullptr;
    const double seconds = plain ? std::strtod(value.c_str(), &end) : -1.0;
    // The character test lets several dots through, so the end pointer has to show that everything
    // was read: "1.2.3" stops at the second dot, and "." converts nothing. Both are refused.
    if (!plain || !end || *end != '\0' || seconds < 0)
        throw UsageError{"--timeout needs a number of seconds (0: no limit), not '" + value + "'"};
    return seconds;
}

// Maps the exact, lower-case option value to the code kept in Options::language. An empty value
// throws too, so an empty language after parsing can only mean that --lang was not given.
std::string ParseLanguage(const std::string& value) {
    if (value == "en") return "ENU";
    if (value == "de") return "DEU";
    throw UsageError{"--lang must be 'en' or 'de', not '" + value + "'"};
}

}  // namespace

// The first variable with a non-empty value decides, even when it is not German: LC_ALL=C with
// LANG=de_DE.UTF-8 gives "ENU". A variable set to nothing is skipped like an unset one.
std::string LanguageFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return std::strncmp(value, "de", 2) == 0 ? "DEU" : "ENU";
    }
    return "ENU";
}

// Works on the text alone; only '/' separates folders. The case of the remaining name is kept:
// "dir/Paper.PDF" becomes "dir/Paper".
std::string StripPdfExtension(const std::string& name) {
    std::string stem = name;
    const size_t slash = stem.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // Five characters are one for the name and four for ".pdf", so a file called just ".pdf" keeps
    // its name, also as "dir/.pdf" (8 characters, 9 needed). The test also keeps size() - 4 from
    // wrapping below zero.
    if (stem.size() >= nameStart + 5) {
        std::string ext = stem.substr(stem.size() - 4);
        // tolower is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, hence the cast to unsigned char.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".pdf") stem.resize(stem.size() - 4);
    }
    return stem;
}

// A name without the extension is extended whole: "notes.txt" gives "notes.txt-fontreport.pdf".
std::string DefaultOutputPath(const std::string& input) {
    return StripPdfExtension(input) + "-fontreport.pdf";
}

// Files and options may be mixed in any order, and a repeated option with a value keeps the last
// one. Errors are thrown as they are met, so an unknown option is reported even when --help is
// also present.
Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    std::vector<std::string> files;
    bool onlyFiles = false;
    // These are only noted during the walk; which one becomes the action is decided afterwards by
    // fixed precedence.
    bool about = false, manual = false, help = false, version = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An empty argument counts as a file name, and testing for it before a[0] matters. A lone
        // "-" is also a file name here, and so is everything after "--", including a second "--".
        if (onlyFiles || a.empty() || a[0] != '-' || a == "-") {
            files.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyFiles = true;
            continue;
        }
        // Options with a value: "--name VALUE" or "--name=VALUE" (and "-o VALUE", "-oVALUE").
        std::string name = a, value;
        // Kept apart from value so that "--json=" (an empty value was given) differs from "--json"
        // (the value is the next argument).
        bool hasValue = false;
        if (StartsWith(a, "--")) {
            // The first '=' splits, so a value may contain more of them: "--password=a=b" gives
            // "a=b".
            const size_t eq = a.find('=');
            if (eq != std::string::npos) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
                hasValue = true;
            }
        } else if (a.size() > 2 && (StartsWith(a, "-o") || StartsWith(a, "-j"))) {
            name = a.substr(0, 2);
            value = a.substr(2);
            hasValue = true;
        }
        // Call at most once per option: without an attached value it advances the loop's own
        // index, so the next argument is consumed and not parsed again. That argument is taken
        // even if it starts with '-', which makes "--json -" work.
        auto takeValue = [&]() -> std::string {
            if (hasValue) return value;
            if (i + 1 >= args.size()) throw UsageError{"option " + name + " needs a value"};
            return args[++i];
        };
        // Flags call this so that "--quiet=no" is an error and does not silently switch the flag
        // on.
        auto noValue = [&]() {
            if (hasValue) throw UsageError{"option " + name + " takes no value"};
        };
        if (name == "-o" || name == "--output") {
            o.output = takeValue();
            // An empty output stands for "not given" in Options, so an explicitly empty one must
            // not slip through as the default.
            if (o.output.empty()) throw UsageError{"option " + name + " needs a file name"};
        } else if (name == "--json") {
            o.json = takeValue();
            if (o.json.empty()) throw UsageError{"option --json needs a file name or '-'"};
        } else if (name == "--no-report") {
            noValue();
            o.noReport = true;
        } else if (name == "--summary") {
            noValue();
            o.summary = true;
        } else if (name == "--check") {
            noValue();
            o.check = true;
        } else if (name == "--jobs" || name == "-j") {
            o.jobs = ParseJobs(takeValue());
        } else if (name == "--timeout") {
            o.timeout = ParseTimeout(takeValue());
        } else if (name == "--plugins") {
            o.plugins = takeValue();
        } else if (name == "--page") {
            o.page = ParsePage(takeValue());
        } else if (name == "--lang") {
            o.language = ParseLanguage(takeValue());
        } else if (name == "--password") {
            // Assigning fills the optional even with an empty string, so "--password=" stays
            // distinguishable from no password option.
            o.password = takeValue();
        } else if (name == "--current-page-only") {
            noValue();
            o.currentPageOnly = true;
        } else if (name == "-q" || name == "--quiet") {
            noValue();
            o.quiet = true;
        } else if (name == "--stop-on-error") {
            noValue();
            o.stopOnError = true;
        } else if (name == "--open") {
            noValue();
            o.open = true;
        } else if (name == "--about") {
            noValue();
            about = true;
        } else if (name == "--manual") {
            noValue();
            manual = true;
        } else if (name == "-h" || name == "--help") {
            noValue();
            help = true;
        } else if (name == "--version") {
            noValue();
            version = true;
        } else {
            throw UsageError{"unknown option '" + a + "'"};
        }
    }
    // Done before the early returns below, so every Options returned has a language, also for
    // --help and --manual.
    if (o.language.empty()) o.language = LanguageFromEnvironment();
    // Help wins over version, and both win over the checks below: "--help --about --manual" shows
    // help and raises no conflict.
    if (help) {
        o.action = Action::Help;
        return o;
    }
    if (version) {
        o.action = Action::Version;
        return o;
    }
    if (about && manual) throw UsageError{"--about and --manual cannot be combined"};
    // Other options are kept without complaint; --open in particular stays set for --manual, where
    // the help text gives it a meaning.
    if (about || manual) {
        const char* opt = about ? "--about" : "--manual";
        if (!files.empty()) throw UsageError{std::string(opt) + " takes no PDF file"};
        o.action = about ? Action::About : Action::Manual;
        return o;
    }
    if (files.empty()) throw UsageError{"no PDF file given"};
    // From here on the action is still the default, Report. Without a report, at least one of the
    // other three results must be asked for.
    if (o.noReport && o.json.empty() && !o.summary && !o.check)
        throw UsageError{"--no-report leaves nothing to do: add --json, --summary or --check"};
    if (o.noReport && o.open) throw UsageError{"--open needs a report; drop --no-report"};
    if (o.noReport && !o.output.empty()) throw UsageError{"--no-report writes no report; drop -o"};
    // Only the exact value "-" means standard output; with a named JSON file, --summary may be
    // combined.
    if (o.json == "-" && o.summary)
        throw UsageError{"--json - and --summary both write to standard output; choose one"};
    // input is the first argument even when there are several or it is a folder, so it describes
    // the whole job only in a single-file run. files[0] exists because an empty list was refused
    // above.
    o.inputs = files;
    o.input = files[0];
    return o;
}

// Returns a string literal, which lives as long as the program and must not be freed.
const char* HelpText() {
    // A raw literal: line breaks and indentation are printed as they stand, and the text ends at
    // the first closing parenthesis followed by a double quote. The 600 seconds and the exit
    // statuses are typed out here, so a change to kBatchTimeout or ExitCode has to be repeated in
    // this text.
    return R"(Usage: glyphalyzer [OPTIONS] FILE.pdf
       glyphalyzer [OPTIONS] FILE_OR_FOLDER...
       glyphalyzer --about | --manual | --help | --version

Makes a font report of FILE.pdf: a new PDF that shows, for every font the document
uses, each glyph drawn with the font itself, labelled with its glyph name and
Unicode value, with the font's properties and problems. Use it to find out why
the text of a PDF does not copy, search or extract correctly.

The report is written to FILE-fontreport.pdf beside the input (or to -o OUT).
The input file is only read, never changed.

Options:
  -o, --output OUT      write the report to OUT instead of FILE-fontreport.pdf
      --json OUT        write everything the report states as data (JSON) to OUT;
                        '-' writes it to standard output
      --no-report       make no PDF report, only what --json, --summary and
                        --check ask for (as fast as reading the document)
      --summary         print a table of the fonts (name, type, encoding,
                        embedded, subset, ToUnicode, object, problems)
      --check           exit with status 5 when a font has a problem (the problems
                        column of --summary), for example used codes that extract
                        as no text, or when pages cannot be read or the page tree
                        was rebuilt; 0 when every font is clean
      --page N          the page shown when the report starts (1-based, default 1)
      --current-page-only
                        report only the fonts used on that page
      --lang en|de      language of the report texts (default: from LC_ALL,
                        LC_MESSAGES or LANG; German for "de...", else English)
      --password PW     password of an encrypted PDF
  -q, --quiet           no progress bar and no summary line; problems are still shown
      --stop-on-error   stop at the first error inside the report instead of going on
                        with the next font (the report then holds what was made)
      --open            open the finished report with xdg-open
      --plugins DIR     load the plug-ins from DIR (default: the program's
                        ../lib/glyphalyzer/plug_ins folder)
      --about           show the About dialog (needs a display)
      --manual          print the path of the user manual in the report language;
                        with --open, open it
  -h, --help            show this help
      --version         show the version

Many files:
  With several inputs, or a folder (walked for *.pdf, reports of earlier runs
  left out), each PDF gets its own report and data: -o and --json then name
  folders, which get NAME-fontreport.pdf and NAME.json per input (subfolders as
  in the input folder); without -o each report goes beside its input.
  -j, --jobs N          make N files at once, each in a process of its own
                        (default: the number of processors)
      --timeout SECONDS stop a file that takes longer (default 600; with one
                        input no limit unless given; 0: no limit)
  One line per file, a progress bar over the files and a summary at the end go
  to standard error; a file that fails or crashes fails alone. A *.pdf in a
  folder that is not a regular file (a named pipe, a link to nothing, a loop of
  links) fails with a line of its own (status 2). Inputs and outputs must differ:
  an output that is an input (the same path, a hard or a symbolic link) is
  refused before anything runs (status 3).

Examples:
  glyphalyzer paper.pdf                        writes paper-fontreport.pdf
  glyphalyzer -o /tmp/fonts.pdf paper.pdf      chooses the output file
  glyphalyzer --page 3 --current-page-only paper.pdf
                                               only the fonts of page 3
  glyphalyzer --lang de --open paper.pdf       German texts, then show the report
  glyphalyzer --password secret locked.pdf     an encrypted document
  glyphalyzer --no-report --summary paper.pdf  a table of the fonts, no report
  glyphalyzer --no-report --check paper.pdf && echo "text extracts"
  glyphalyzer --no-report --json data/ --jobs 4 archive/
                                               data/NAME.json for every PDF

Messages go to standard error. Alerts of the report (for example a font that
cannot be shown) are printed as one line each and answered "continue", unless
--stop-on-error is given. The progress bar appears only when standard error is a
terminal.

Exit status:
  0  the report was written (or --about, --manual, --help, --version ran)
  1  usage error: unknown option, missing file, bad option value, a page the
     document does not have, two inputs that would write the same output
  2  the input cannot be used: missing, not a regular file (a named pipe, a
     device), not a PDF, needs a (different) password, damaged beyond repair, no
     pages, a folder without PDF files
  3  the report or the data cannot be written: output folder missing or not
     writable, output path is a folder, a name too long, a write that failed (a
     full disk), standard output closed or full, or the output would overwrite
     an input; the temporary file is removed and an earlier output kept
  4  the plug-in could not be loaded, or it did not produce a report (or its
     data); a run that crashed or ran out of time (--timeout)
  5  --check: a font of an input has a problem
  With several inputs the status is the highest of the files that failed (1 to
  4); when none failed, 5 if --check found a problem, else 0. 130 or 143 when
  interrupted (by Ctrl-C or SIGTERM); no temporary file is left.
)";
}

}  // namespace app
