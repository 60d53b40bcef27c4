// Shared by the tests of the report data, the summary, the check and the batch: documents built
// in code, the schema validator, and the fonts as the report's bookmarks describe them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace datatest {

// One page of text in Helvetica (not embedded, no ToUnicode).
std::string HelveticaPdf(const std::string& path);
// One page of text in an embedded TrueType font with a ToUnicode table for every code it
// uses: a font without problems.
std::string CleanPdf(const std::string& path);
// The same text whose ToUnicode table maps the "l" to U+0000: one code extracts as a control
// character.
std::string NulTextPdf(const std::string& path);
// One page of text in a Type0 font over a non-embedded CID font of the Identity collection,
// without ToUnicode: its codes extract as nothing.
std::string UnextractablePdf(const std::string& path);

// One page of text whose only font is lost because its resources cannot be read: the page's
// /Font dictionary holds 300 000 names (more elements than the host reads of one object), or
// the font dictionary nests arrays deeper than qpdf reads. Written by hand.
enum class LostFont { kFontDictionaryTooLarge, kFontNestedTooDeep };
std::string LostFontPdf(const std::string& path, LostFont how);

// Validates data files against the repository's schema with python3-jsonschema; empty when
// all validate, else the validator's lines.
std::string SchemaErrors(const std::vector<std::string>& files);

nlohmann::json ReadJson(const std::string& path);

// A plug-in folder in dir: the real plug-in, and beside it a module that makes the runs of
// documents with "crash-here" in their path abort and those with "hang-here" hang. Returns
// the folder.
std::string TroublePlugins(const std::string& dir);

// A font of a report as its bookmarks describe it: the bookmark's title and those of its
// children (the title lines).
struct ReportFont {
    std::string title;
    std::vector<std::string> lines;
};
// The font bookmarks of a report, in order (general information and summaries left out).
std::vector<ReportFont> ReportFonts(const std::string& reportPath);

// Compares what the data says of each font's type, embedding, subset and ToUnicode with what
// the report shows (English texts); empty when they agree, else what differs.
std::string CompareWithReport(const nlohmann::json& data, const std::vector<ReportFont>& fonts);

}  // namespace datatest
