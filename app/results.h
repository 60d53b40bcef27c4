// The report data the plug-in writes, read back by the program: the summary table, the check
// and the counts of a batch.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace app {

// One font as the summary table shows it.
struct FontRow {
    std::string name;
    std::string type;      // in pdffonts' words: "Type 1", "CID TrueType", ...
    std::string encoding;  // the encoding or CMap name; "Custom" or "Builtin" without one
    bool embedded = false;
    bool subset = false;
    std::string unicode;  // the ToUnicode state: "yes", "no", or what is wrong with it
    std::string object;   // "num gen", or "direct"
    std::vector<std::string> problems;  // stable problem codes
};

struct FileResults {
    std::string input;           // the input path the data names
    std::vector<FontRow> fonts;  // the fonts the report covers
    // Problems of the document as a whole (stable codes).
    std::vector<std::string> documentProblems;

    int FontsWithProblems() const;
    // Document problems that leave text unexamined (pages that cannot be read, a rebuilt page
    // tree, an XFA form); fonts the document does not use, or no fonts at all, are none.
    bool HasDocumentProblems() const;
    // What --check fails on: a font with a problem, or such a document problem.
    bool FailsCheck() const { return FontsWithProblems() > 0 || HasDocumentProblems(); }
};

// Reads a data file. False, with a one-line reason, when it is missing, empty or not data of
// a schema version this program reads.
bool ReadResults(const std::string& path, FileResults* out, std::string* why);

// The pdffonts-like table of the fonts, with a problems column.
void PrintSummary(std::FILE* out, const FileResults& results);

// Flushes out: 0 when all that was written to it arrived, else the errno of the failure (EIO
// when an earlier write failed for a reason no longer known).
int FlushOutput(std::FILE* out);

}  // namespace app
