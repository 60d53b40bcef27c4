/*
 * Turns the JSON data of a report into rows of text and prints them as a table. ReadResults parses
 * the whole file, checks the schema version and fills a FileResults through small lookup helpers,
 * in which a missing or wrongly typed key gives a fallback instead of a failure. The count and the
 * check then work on those rows alone, without the JSON. PrintSummary ignores the results of its
 * writes, so FlushOutput has to follow it for a lost write to be noticed.
 */
#include "results.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>

namespace app {

namespace {

using nlohmann::json;

// The schema versions this program reads back.
constexpr int kSchemaVersion = 1;

// The type is tested before the get, which would throw on a value of another type; a number or
// null under key gives the fallback just as a missing key does.
std::string StringOr(const json& j, const char* key, const std::string& fallback) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Only a JSON true counts: a missing key, the number 1 and the string "true" all read as false.
bool BoolOr(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

// The font's type as pdffonts names it, from its subtype and the kind of its program.
std::string TypeName(const json& font) {
    const std::string subtype = StringOr(font, "subtype", "");
    const std::string descendant = StringOr(font, "descendant_subtype", "");
    std::string kind;
    // Without a program object kind stays empty, and the branches below give the plain names, such
    // as "Type 1".
    if (auto p = font.find("program"); p != font.end() && p->is_object())
        kind = StringOr(*p, "kind", "");
    const bool openType = kind == "OpenType";
    if (subtype == "Type0") {
        // A composite font is named by its descendant; any other than CIDFontType2, even a missing
        // one, falls to the Type 0 names.
        if (descendant == "CIDFontType2") return openType ? "CID TrueType (OT)" : "CID TrueType";
        if (openType) return "CID Type 0C (OT)";
        return kind == "CIDFontType0C" ? "CID Type 0C" : "CID Type 0";
    }
    if (subtype == "Type1" || subtype == "MMType1") {
        if (openType) return "Type 1C (OT)";
        return kind == "Type1C" ? "Type 1C" : "Type 1";
    }
    if (subtype == "TrueType") return openType ? "TrueType (OT)" : "TrueType";
    if (subtype == "Type3") return "Type 3";
    return subtype.empty() ? "?" : subtype;
}

// The encoding or CMap name; pdffonts' words for the encodings without one.
std::string EncodingName(const json& font) {
    auto e = font.find("encoding");
    if (e == font.end() || !e->is_object()) return "?";
    const std::string name = StringOr(*e, "name", "");
    if (!name.empty()) return name;
    // Any kind but "custom", or none, reads as "Builtin"; "?" is kept for a font without an
    // encoding object.
    return StringOr(*e, "kind", "") == "custom" ? "Custom" : "Builtin";
}

std::string UnicodeState(const json& font) {
    std::string state;
    if (auto t = font.find("to_unicode"); t != font.end() && t->is_object())
        state = StringOr(*t, "state", "");
    if (state == "present") return "yes";
    if (state == "none" || state.empty()) return "no";
    return state;
}

// Object 12 without a generation gives "12 0"; without an integer object number the generation is
// not looked at.
std::string ObjectId(const json& font) {
    auto num = font.find("object");
    if (num == font.end() || !num->is_number_integer()) return "direct";
    auto gen = font.find("generation");
    const long long g = gen != font.end() && gen->is_number_integer() ? gen->get<long long>() : 0;
    return std::to_string(num->get<long long>()) + " " + std::to_string(g);
}

// Keeps the order and the duplicates of the data. An object without a code string still counts, as
// "?"; entries that are not objects are dropped.
std::vector<std::string> ProblemCodes(const json& owner) {
    std::vector<std::string> codes;
    auto problems = owner.find("problems");
    if (problems == owner.end() || !problems->is_array()) return codes;
    for (const json& p : *problems) {
        if (p.is_object()) codes.push_back(StringOr(p, "code", "?"));
    }
    return codes;
}

// Cuts text to width columns (UTF-8 aware), for the table's fixed columns.
std::string Cell(const std::string& text, size_t width) {
    std::string out;
    size_t columns = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Continuation bytes (10xxxxxx) take no column, so a cut falls only before the first byte
        // of a character. The two bytes of "é" fill one column, and a width of 3 adds two blanks.
        if ((c & 0xC0) != 0x80) {
            if (columns == width) break;
            ++columns;
        }
        // A line break or escape in a font name would upset the table, so bytes below 0x20 become
        // "?".
        out += static_cast<char>(c < 0x20 ? '?' : c);
    }
    // columns stops at width, so this unsigned subtraction cannot wrap.
    return out + std::string(width - columns, ' ');
}

}  // namespace

int FileResults::FontsWithProblems() const {
    return static_cast<int>(std::count_if(fonts.begin(), fonts.end(),
                                          [](const FontRow& f) { return !f.problems.empty(); }));
}

// Damage the reader stepped over (content warnings) is information: the pages were read, and
// what their text extracts as is in the fonts' problems.
bool FileResults::HasDocumentProblems() const {
    // Every code but these three fails the check, the "?" of a problem without a code included.
    return std::any_of(documentProblems.begin(), documentProblems.end(), [](const std::string& p) {
        return p != "fonts-unused" && p != "no-fonts" && p != "content-warnings";
    });
}

// *out is assigned only after everything is read, so a failure leaves it as it was and sets only
// *why.
bool ReadResults(const std::string& path, FileResults* out, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = "no data was written";
        return false;
    }
    // The false turns exceptions off: a file that is empty or cut off halfway gives a discarded
    // value, which the next test catches.
    json data = json::parse(in, nullptr, false);
    if (data.is_discarded() || !data.is_object()) {
        *why = "the data is incomplete or not JSON";
        return false;
    }
    auto version = data.find("schema_version");
    // The integer test guards the get, which throws on a string; a version written as 1.0 parses
    // as a float and is refused too.
    if (version == data.end() || !version->is_number_integer() ||
        version->get<long long>() != kSchemaVersion) {
        *why = "the data has a schema version this program does not read";
        return false;
    }
    FileResults r;
    if (auto input = data.find("input"); input != data.end() && input->is_object()) {
        r.input = StringOr(*input, "path", "");
        r.documentProblems = ProblemCodes(*input);
    }
    if (auto fonts = data.find("fonts"); fonts != data.end() && fonts->is_array()) {
        for (const json& font : *fonts) {
            if (!font.is_object()) continue;
            FontRow row;
            row.name = StringOr(font, "name", "");
            if (row.name.empty()) row.name = "[none]";
            row.type = TypeName(font);
            row.encoding = EncodingName(font);
            row.embedded = BoolOr(font, "embedded");
            row.subset = BoolOr(font, "subset");
            row.unicode = UnicodeState(font);
            row.object = ObjectId(font);
            if (auto problems = font.find("problems");
                problems != font.end() && problems->is_array()) {
                for (const json& p : *problems) {
                    if (p.is_object()) row.problems.push_back(StringOr(p, "code", "?"));
                }
            }
            r.fonts.push_back(std::move(row));
        }
    }
    *out = std::move(r);
    return true;
}

void PrintSummary(std::FILE* out, const FileResults& results) {
    if (!results.documentProblems.empty()) {
        // A code stands once, however many problems carry it (one per page with content
        // warnings).
        std::string problems;
        // Codes keep the order of their first appearance: a, b, a prints as "a,b".
        std::vector<std::string> named;
        for (const std::string& p : results.documentProblems) {
            if (std::find(named.begin(), named.end(), p) != named.end()) continue;
            named.push_back(p);
            problems += (problems.empty() ? "" : ",") + p;
        }
        std::fprintf(out, "document problems: %s\n", problems.c_str());
    }
    // The dashes show the widths passed to Cell below (36, 17, 16, 10 and 10, with 3 for each yes
    // or no), so the two must change together.
    std::fprintf(out,
                 "name                                 type              encoding         "
                 "emb sub uni        object     problems\n"
                 "------------------------------------ ----------------- ---------------- "
                 "--- --- ---------- ---------- --------\n");
    for (const FontRow& f : results.fonts) {
        std::string problems;
        for (const std::string& p : f.problems) problems += (problems.empty() ? "" : ",") + p;
        if (problems.empty()) problems = "-";
        // The temporary strings behind these c_str() calls live until the whole call has ended.
        // The problems come last and uncut, so a long list shifts no other column.
        std::fprintf(out, "%s %s %s %s %s %s %s %s\n", Cell(f.name, 36).c_str(),
                     Cell(f.type, 17).c_str(), Cell(f.encoding, 16).c_str(),
                     f.embedded ? "yes" : "no ", f.subset ? "yes" : "no ",
                     Cell(f.unicode, 10).c_str(), Cell(f.object, 10).c_str(), problems.c_str());
    }
}

int FlushOutput(std::FILE* out) {
    // Cleared so that a nonzero errno after a failed flush cannot stem from an earlier call.
    errno = 0;
    if (std::fflush(out) != 0) return errno != 0 ? errno : EIO;
    // The flush can succeed although an earlier write failed; the stream's error flag still shows
    // that.
    return std::ferror(out) ? EIO : 0;
}

}  // namespace app
