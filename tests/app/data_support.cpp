/*
 * Builds one-page PDFs as test input and checks the JSON data the program writes about fonts. The
 * builders go through qpdf objects, or write raw bytes where the file's structure itself is
 * unusual, and return the path of the file. On the checking side, ReadJson and ReportFonts load
 * the two outputs of a run, and CompareWithReport pairs their fonts by position. The checks return
 * text, and an empty string means that nothing was found wrong.
 */
#include "data_support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>

#include "fixtures/font_fixtures.h"
#include "fixtures/pdf_builder.h"
#include "fixtures/program.h"

namespace datatest {

namespace {

// Puts text in front of the Tj operator as it stands, so the caller passes a complete PDF string
// operand: (Glyphs) as a literal or <001200340056> in hex. The font has to belong to pdf.
std::string OnePage(QPDFObjectHandle font, std::shared_ptr<QPDF> pdf, const std::string& text,
                    const std::string& path) {
    auto resources = QPDFObjectHandle::newDictionary();
    auto fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    resources.replaceKey("/Font", fonts);
    fixtures::AddPage(*pdf, "BT /F1 24 Tf 72 700 Td " + text + " Tj ET", resources);
    return fixtures::Write(*pdf, path);
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    // An s shorter than the prefix is compared whole and comes out unequal, so no length check is
    // needed.
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The ToUnicode state a report's encoding line shows.
std::string ReportToUnicode(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (!StartsWith(line, "Encoding: ")) continue;
        // The longest wording is tested first, because a line with ", ToUnicode table corrupt,
        // removed" also contains both shorter phrases. The first encoding line decides.
        if (line.find(", ToUnicode table corrupt, removed") != std::string::npos) return "removed";
        if (line.find(", ToUnicode table corrupt") != std::string::npos) return "corrupt";
        if (line.find(", ToUnicode table") != std::string::npos) return "present";
        return "none";
    }
    // DataToUnicode never returns this text, so a font without an encoding line always shows up as
    // a difference.
    return "no encoding line";
}

// Reduces the states in the data to the words ReportToUnicode uses: the report does not tell
// unparsable from empty, so both become corrupt. A state not named here counts as none.
std::string DataToUnicode(const std::string& state) {
    if (state == "present" || state == "removed") return state;
    if (state == "unparsable" || state == "empty") return "corrupt";
    return "none";
}

}  // namespace

std::string HelveticaPdf(const std::string& path) {
    auto pdf = fixtures::NewDocument();
    return OnePage(fixtures::StandardFont(*pdf, "Helvetica"), pdf, "(Glyphs)", path);
}

namespace {

// One page of "Clean text" in an embedded TrueType font whose ToUnicode table holds the
// mappings (CMap syntax).
std::string TrueTypeTextPdf(const std::string& path, const std::string& mappings) {
    auto pdf = fixtures::NewDocument();
    QPDFObjectHandle font = fixtures::EmbeddedTrueType(*pdf);
    // Codes are one byte wide. The mappings are spliced in after the code space range, so they
    // must be whole begin/end blocks with their own counts.
    auto toUnicode = QPDFObjectHandle::newStream(
        pdf.get(),
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n" +
            mappings + "\nendcmap CMapName currentdict /CMap defineresource pop end end\n");
    font.replaceKey("/ToUnicode", toUnicode);
    return OnePage(font, pdf, "(Clean text)", path);
}

}  // namespace

std::string CleanPdf(const std::string& path) {
    // Each code maps to the character of the same value: C is code 43, which is 23 past the start
    // of the range and gives 0020 + 23 = 0043 (all hex).
    return TrueTypeTextPdf(path, "1 beginbfrange <20> <7E> <0020> endbfrange");
}

std::string NulTextPdf(const std::string& path) {
    // The ranges stop at 6B and resume at 6D, leaving out 6C, the letter l, which alone maps to
    // U+0000. The l in "Clean text" therefore extracts as a NUL.
    return TrueTypeTextPdf(path,
                           "2 beginbfrange <20> <6B> <0020> <6D> <7E> <006D> endbfrange\n"
                           "1 beginbfchar <6C> <0000> endbfchar");
}

// Either the page's font dictionary gets 300001 names for the one font object, or the font
// dictionary carries arrays nested 600 deep. F1 refers to object 6 in both cases.
std::string LostFontPdf(const std::string& path, LostFont how) {
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    std::string fonts = "<< /F1 6 0 R >>";
    std::string object6 = font;
    if (how == LostFont::kFontDictionaryTooLarge) {
        fonts = "<< /F1 6 0 R";
        for (int i = 0; i < 300000; ++i) fonts += " /G" + std::to_string(i) + " 6 0 R";
        fonts += " >>";
    } else {
        object6 = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Deep " +
                  std::string(600, '[') + std::string(600, ']') + " >>";
    }
    const std::string content = "BT /F1 24 Tf 72 700 Td (Glyphs) Tj ET";
    // The position fixes the object number: element i becomes object i + 1, which the references
    // such as 5 0 R rely on. Another object also changes the 7 in the xref header and in /Size,
    // which counts the free entry 0 too.
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font 5 0 R >> "
        "/Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        fonts,
        object6,
    };
    std::string file = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < std::size(objects); ++i) {
        // Taken before the object is appended, so it points at the object's number; the first is
        // 9, the length of the header line.
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = file.size();
    file += "xref\n0 7\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[32];
        // A cross-reference entry must be exactly 20 bytes: ten digits, a space, five digits, a
        // space, n, and a space with the newline.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        file += entry;
    }
    file += "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // Binary mode keeps newlines from being translated, which would shift the recorded offsets.
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary) << file;
    return path;
}

// Identity-H yields the two-byte codes 0012, 0034 and 0056 as CIDs, and the font has neither a
// ToUnicode table, an embedded program nor a character collection that could turn them into
// Unicode.
std::string UnextractablePdf(const std::string& path) {
    auto pdf = fixtures::NewDocument();
    auto descendant = fixtures::FontFromText(
        *pdf,
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /NoText /CIDSystemInfo << /Registry "
        "(Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 /FontDescriptor << /Type "
        "/FontDescriptor /FontName /NoText /Flags 4 /FontBBox [0 -200 1000 800] /ItalicAngle 0 "
        "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >> >>");
    auto font = fixtures::FontFromText(
        *pdf, "<< /Type /Font /Subtype /Type0 /BaseFont /NoText /Encoding /Identity-H >>");
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({descendant}));
    return OnePage(font, pdf, "<001200340056>", path);
}

std::string SchemaErrors(const std::vector<std::string>& files) {
    std::string command = "/usr/bin/python3 " +
                          fixtures::ShellQuote(std::string(GLYPHALYZER_SOURCE_DIR) +
                                               "/tests/app/validate_report.py") +
                          " " +
                          fixtures::ShellQuote(std::string(GLYPHALYZER_SOURCE_DIR) +
                                               "/schemas/glyphalyzer-report.schema.json");
    for (const std::string& f : files) command += " " + fixtures::ShellQuote(f);
    fixtures::ProgramResult r = fixtures::RunShell(command);
    if (r.code == 0) return {};
    // A validator that fails silently still yields a message, since an empty result would read as
    // success.
    return r.out.empty() ? "the validator failed with status " + std::to_string(r.code) : r.out;
}

nlohmann::json ReadJson(const std::string& path) {
    // With exceptions turned off, malformed text gives a discarded value, which CompareWithReport
    // answers with "no data".
    return nlohmann::json::parse(fixtures::ReadFile(path), nullptr, false);
}

// The directory dir must exist and hold no earlier copies: create_directory makes one level, and
// fs::copy throws when the target file is already there.
std::string TroublePlugins(const std::string& dir) {
    namespace fs = std::filesystem;
    const fs::path plugins = fs::path(dir) / "plug_ins";
    fs::create_directory(plugins);
    for (const auto& e : fs::directory_iterator(GLYPHALYZER_PLUGIN_DIR))
        fs::copy(e.path(), plugins / e.path().filename());
    fs::copy(TROUBLE_PLUGIN, plugins / "zz_trouble.so");
    return plugins.string();
}

std::vector<ReportFont> ReportFonts(const std::string& reportPath) {
    QPDF pdf;
    pdf.processFile(reportPath.c_str());
    QPDFOutlineDocumentHelper outlines(pdf);
    std::vector<ReportFont> fonts;
    for (QPDFOutlineObjectHelper& top : outlines.getTopLevelOutlines()) {
        ReportFont font{top.getTitle(), {}};
        // Titles of direct children only; deeper bookmarks are not read.
        for (QPDFOutlineObjectHelper& kid : top.getKids()) font.lines.push_back(kid.getTitle());
        // A font's bookmark carries its title lines; general information and the summary do
        // not start with a font's type line anywhere below them.
        if (font.title == "General Info" || font.title == "Text-extraction summary") continue;
        fonts.push_back(std::move(font));
    }
    return fonts;
}

std::string CompareWithReport(const nlohmann::json& data, const std::vector<ReportFont>& fonts) {
    if (!data.is_object() || !data.contains("fonts")) return "no data";
    const nlohmann::json& list = data["fonts"];
    // Fonts are paired by index, so with unequal counts the comparison ends here instead of
    // reporting mismatched pairs.
    if (list.size() != fonts.size())
        return std::to_string(list.size()) + " fonts in the data, " + std::to_string(fonts.size()) +
               " in the report\n";
    std::string differences;
    for (size_t i = 0; i < fonts.size(); ++i) {
        // Each entry must have the keys read below, because operator[] on a const JSON object does
        // not cope with a missing one.
        const nlohmann::json& f = list[i];
        const ReportFont& shown = fonts[i];
        const std::string who = "font " + std::to_string(i + 1) + " (" + shown.title + "): ";
        // A Type0 font is looked up by its descendant's type, such as CIDFontType2, if the data
        // gives one; otherwise by its own subtype.
        const std::string type = f["subtype"] == "Type0" && f["descendant_subtype"].is_string()
                                     ? f["descendant_subtype"].get<std::string>()
                                     : f["subtype"].get<std::string>();
        const std::string* typeLine = nullptr;
        for (const std::string& line : shown.lines) {
            if (!StartsWith(line, type)) continue;
            const char next = line.size() > type.size() ? line[type.size()] : '\0';
            // The character after the type must end the word, so Type1 does not match a line
            // starting with Type10. A C is let through, which makes "Type1C, Embedded" a line for
            // Type1.
            if (next == '\0' || next == ',' || next == 'C' || next == ' ') {
                typeLine = &line;
                break;
            }
        }
        // Without a type line the embedded and subset flags have nothing to be compared with, but
        // ToUnicode is still checked.
        if (typeLine == nullptr) {
            differences += who + "no type line for " + type + "\n";
        } else {
            const bool embedded = typeLine->find(", Embedded") != std::string::npos;
            const bool subset = typeLine->find(", Subset") != std::string::npos;
            if (embedded != f["embedded"].get<bool>())
                differences += who + "embedded differs: " + *typeLine + "\n";
            if (subset != f["subset"].get<bool>())
                differences += who + "subset differs: " + *typeLine + "\n";
        }
        const std::string state = f["to_unicode"]["state"].get<std::string>();
        if (DataToUnicode(state) != ReportToUnicode(shown.lines))
            differences += who + "ToUnicode " + state + " in the data, " +
                           ReportToUnicode(shown.lines) + " in the report\n";
    }
    return differences;
}

}  // namespace datatest
