// The report as data: what the run's records state, written as JSON to the file a host
// without windows asks for. Reads only the records, so the data cannot disagree with the
// report's pages or its text-extraction summary.
#pragma once

#include <string>

#include "FontRecord.h"
#include "PIMain.h"

// The version of the data's layout; schemas/glyphalyzer-report.schema.json describes it.
constexpr int kReportDataSchemaVersion = 1;

// What the data says of the input file beyond the document's record: facts the host found
// when it opened the file.
struct InputFacts {
    std::string path;
    long long size = 0;
    bool encrypted = false;
    bool repaired = false;  // cross-reference table or page tree rebuilt
};
InputFacts GatherInputFacts(PDDoc doc);

// The data of a run as JSON text. language: the host's ("ENU", "DEU").
std::string ReportDataJson(const ReportRecord& record, const InputFacts& input,
                           const std::string& language);

// The file the host wants the data in, or empty when it wants none (a viewer never does).
std::string RequestedDataPath();
// Whether the host wants the report document; a viewer always does.
bool IsReportDocumentWanted();

// Writes the data of the run on doc to a new file at path. Throws host::Error (errFileWrite,
// with the system's reason as its detail) when the file cannot be made or written whole; what
// was written is then removed.
void WriteReportData(PDDoc doc, const ReportRecord& record, const std::string& path);
