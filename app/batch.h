// Many inputs at once: every PDF is made by a run of this program of its own, a separate
// process, so that a file that crashes or hangs takes only itself down and memory is
// returned after each file.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "options.h"

namespace app {

// Several inputs, or a folder among them.
bool IsBatch(const Options& o);

// One PDF of a batch and where its outputs go.
struct BatchFile {
    std::string input;
    std::string name;    // the input's name within what was given, without ".pdf"
    std::string report;  // empty: beside the input
    std::string json;    // empty: a private file of the batch
};

// The PDFs the inputs name: files as given, folders walked (sorted) for "*.pdf" without the
// reports ("*-fontreport.pdf") of earlier runs. Inputs that yield nothing get a line each in
// `failures` (a folder without PDF files, a folder that cannot be read).
std::vector<BatchFile> CollectBatchFiles(const Options& o, std::vector<std::string>* failures);

// Why a file that is there is no input: "is a named pipe (FIFO), not a PDF file" and the like,
// for what stat says is not a regular file (nor a folder).
std::string NotARegularFile(const struct stat& st);

// The line of a run stopped by --timeout.
std::string TimedOutLine(const std::string& input, double seconds);

// Runs the batch; the exit status is that of the worst file: the highest status of a file that
// failed, else kExitCheck when --check found problems, else kExitOk.
int RunBatch(const Options& o);

}  // namespace app
