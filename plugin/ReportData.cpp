/*
 * Turns the records of a finished run into one line of compact JSON and writes it to disk.
 * WriteReportData drives the path: it asks the host for its language, has GatherInputFacts collect
 * what the host knows of the opened file, lets ReportDataJson build the complete text in memory,
 * and only then creates the output file. Below ReportDataJson, small helpers each turn one kind of
 * record into a JSON value, from document to font to used code. They share two conventions: page
 * numbers leave as one-based, and a value that is absent or unknown mostly becomes null rather
 * than an empty string. The JSON type is the ordered one, so keys come out in the order the code
 * adds them.
 */
#include "ReportData.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

#include "Extraction.h"
#include "Service.h"

namespace {

using Json = nlohmann::ordered_json;

// Host memory, given back on every way out.
struct HostMemory {
    explicit HostMemory(void* p) : ptr(p) {}
    ~HostMemory() {
        if (ptr) gCoreHFT->Free(ptr);
    }
    // A copy would free the same block a second time, so the holder can be neither copied nor
    // assigned.
    HostMemory(const HostMemory&) = delete;
    HostMemory& operator=(const HostMemory&) = delete;
    void* ptr;
};

Json OrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

// Records count pages from 0, the data from 1: {0, 4} becomes [1, 5]. Widening before the addition
// keeps the largest int from overflowing.
Json PageList(const std::vector<int>& zeroBased) {
    Json pages = Json::array();
    for (int page : zeroBased) pages.push_back(static_cast<long long>(page) + 1);
    return pages;
}

Json PageList(const CPageSet& zeroBased) {
    Json pages = Json::array();
    zeroBased.ForEach([&](int page) { pages.push_back(static_cast<long long>(page) + 1); });
    return pages;
}

// An empty list gives [], not null. affected_codes is left out for a problem that counts no codes,
// so a reader must treat that key as optional.
Json Problems(const std::vector<FontProblem>& problems) {
    Json list = Json::array();
    for (const FontProblem& p : problems) {
        Json entry = {{"code", p.code}, {"text", p.sentence}};
        if (p.affectedCodes > 0) entry["affected_codes"] = p.affectedCodes;
        list.push_back(std::move(entry));
    }
    return list;
}

// The name a table gives a value; other when the table has none for it.
template <typename E, size_t N>
const char* NameIn(const std::pair<E, const char*> (&names)[N], E value, const char* other) {
    // Taking the table by reference lets the compiler deduce its length, so a new row needs no
    // other change. The first matching row wins.
    for (const auto& [known, name] : names)
        if (known == value) return name;
    return other;
}

constexpr std::pair<host::FontProgramKind, const char*> kProgramKindNames[] = {
    {host::kProgramType1, "Type1"},       {host::kProgramTrueType, "TrueType"},
    {host::kProgramType1C, "Type1C"},     {host::kProgramCIDType0C, "CIDFontType0C"},
    {host::kProgramOpenType, "OpenType"}, {host::kProgramUnknown, "unknown"},
};

constexpr std::pair<ToUnicodeState, const char*> kToUnicodeNames[] = {
    {ToUnicodeState::Present, "present"},       {ToUnicodeState::Empty, "empty"},
    {ToUnicodeState::Unparsable, "unparsable"}, {ToUnicodeState::Name, "name"},
    {ToUnicodeState::Removed, "removed"},
};

constexpr std::pair<GlyphState, const char*> kGlyphStateNames[] = {
    {GlyphState::Present, "present"},
    {GlyphState::Missing, "missing"},
};

Json ProgramKind(const FontRecord& font) {
    // Null has two sources here: the program was not examined, or its kind has no row in the
    // table. The row named "unknown" is a third, separate outcome.
    if (!font.programKnown) return nullptr;
    const char* name = NameIn(kProgramKindNames, font.programKind, nullptr);
    // The null name must be turned into a JSON null explicitly; building a JSON string from a null
    // char pointer would read through it.
    return name != nullptr ? Json(name) : Json(nullptr);
}

const char* ToUnicodeName(ToUnicodeState state) { return NameIn(kToUnicodeNames, state, "none"); }

const char* GlyphName(GlyphState state) { return NameIn(kGlyphStateNames, state, "unknown"); }

// Null for a font that is not embedded. For an embedded font whose program is not known, the keys
// from format to kind_matches are missing altogether, while stored_size, kind and corrupt are
// still written.
Json Program(const FontRecord& font) {
    if (!font.embedded) return nullptr;
    Json program = {{"stored_size", static_cast<long long>(font.programStoredBytes)},
                    {"kind", ProgramKind(font)}};
    if (font.programKnown) {
        program["format"] = OrNull(font.programFormat);
        program["decoded_size"] = font.programDecodedBytes;
        program["glyph_count"] = font.programGlyphCount;
        program["loads"] = font.programLoads;
        program["kind_matches"] = font.programKindMatches;
    }
    program["corrupt"] = font.programCorrupt;
    return program;
}

Json Code(const UsedCode& used) {
    Json unicode = Json::array();
    char label[16];
    for (char32_t c : used.text) {
        // Pads to at least four hex digits: 0x41 gives U+0041, 0x1F600 gives U+1F600. Even eight
        // digits with prefix and terminator take 11 of the 16 bytes.
        std::snprintf(label, sizeof label, "U+%04X", static_cast<unsigned>(c));
        unicode.push_back(label);
    }
    // The code as the number its bytes spell, first byte highest: the run's own key packs
    // four-byte codes otherwise and may read as negative.
    unsigned long long code = 0;
    // The shift binds tighter than the OR, so each byte moves the earlier ones up: 01 02 gives 1 *
    // 256 + 2 = 258.
    for (unsigned char byte : used.bytes) code = code << 8 | byte;
    // A code that extracts to nothing has null as text but an empty array as unicode.
    return {{"code", code},
            {"bytes", HexBytes(used.bytes)},
            {"count", used.count},
            {"pages", PageList(used.pages)},
            {"glyph_name", OrNull(used.glyphName)},
            {"text", used.text.empty() ? Json(nullptr) : Json(UTF8FromU32(used.text))},
            {"unicode", std::move(unicode)},
            {"source", SourceName(used.source)},
            {"glyph", GlyphName(used.glyph)},
            {"problem", used.problem}};
}

Json Font(const FontRecord& font) {
    Json codes = Json::array();
    for (const UsedCode& used : font.usedCodes) codes.push_back(Code(used));
    const char* encodingKind = font.encodingKind == EncodingKind::Named    ? "named"
                               : font.encodingKind == EncodingKind::Custom ? "custom"
                                                                           : "built-in";
    Json collection = nullptr;
    if (font.hasCollection)
        collection = {{"registry", font.registry},
                      {"ordering", font.ordering},
                      {"supplement", font.supplement}};
    // Only a positive object number counts as a reference; otherwise object and generation are
    // both null, so a generation does not appear without its object.
    const bool indirect = font.objectNumber > 0;
    // The JSON library reads a braced list as an object when every element is a pair starting with
    // a string. Keep that shape when adding entries, or the list turns into an array.
    return {
        {"object", indirect ? Json(font.objectNumber) : Json(nullptr)},
        {"generation", indirect ? Json(font.generation) : Json(nullptr)},
        {"name", OrNull(font.name)},
        {"descendant_name", OrNull(font.descendantName)},
        {"subtype", font.subtype},
        {"descendant_subtype", OrNull(font.descendantSubtype)},
        {"used_in", OrNull(font.usedIn)},
        {"embedded", font.embedded},
        {"subset", font.subset},
        {"standard_font", font.coreFont},
        {"program", Program(font)},
        {"encoding",
         {{"kind", encodingKind},
          {"name", font.encodingKind == EncodingKind::Named ? OrNull(font.encoding) : nullptr}}},
        {"multi_byte", font.multiByte},
        {"vertical", font.vertical},
        {"first_char", font.firstChar},
        {"last_char", font.lastChar},
        {"character_collection", std::move(collection)},
        {"to_unicode",
         {{"state", ToUnicodeName(font.toUnicode)},
          {"stored_size", font.toUnicodeStoredBytes > 0
                              ? Json(static_cast<long long>(font.toUnicodeStoredBytes))
                              : Json(nullptr)},
          {"mappings", font.toUnicodeMappings}}},
        {"charset", font.hasCharSet},
        {"cidset", font.hasCIDSet},
        {"glyph_table_failed", font.glyphTableFailed},
        {"problems", Problems(font.problems)},
        {"pages", PageList(font.pages)},
        {"uses", font.uses},
        {"extraction",
         {{"from_tounicode", font.fromToUnicode},
          {"from_fallback", font.fromFallback},
          {"not_extracted", font.notExtracted},
          {"fallbacks_known", font.fallbacksKnown}}},
        {"codes", std::move(codes)},
    };
}

}  // namespace

InputFacts GatherInputFacts(PDDoc doc) {
    InputFacts facts;
    const ASInt32 flags = gPDModelHFT->PDDocGetFlags(doc);
    facts.encrypted = (flags & kPDDocIsEncrypted) != 0;
    facts.repaired = (flags & kPDDocWasRepaired) != 0;
    ASFile file = gPDModelHFT->PDDocGetFile(doc);
    // Without a file the flags gathered so far still count; path stays empty and size 0.
    if (file == nullptr) return facts;
    facts.size = gAcroSupportHFT->ASFileGetEOF(file);
    ASPathName path = gAcroSupportHFT->ASFileAcquirePathName(file);
    if (path != nullptr) {
        ASFileSys fs = gAcroSupportHFT->ASFileGetFileSys(file);
        // The display string is host memory and is copied into facts before the holder frees it at
        // the end of this block. The acquired path is released separately, once the string has
        // been made from it.
        HostMemory display(gAcroSupportHFT->ASFileSysDisplayStringFromPath(fs, path));
        gAcroSupportHFT->ASFileSysReleasePath(fs, path);
        if (display.ptr) facts.path = static_cast<const char*>(display.ptr);
    }
    return facts;
}

std::string ReportDataJson(const ReportRecord& record, const InputFacts& input,
                           const std::string& language) {
    const DocumentRecord& doc = record.document;
    Json fonts = Json::array();
    for (const FontRecord& font : record.fonts) fonts.push_back(Font(font));
    // Any language but DEU is reported as "en", the same choice CService::CatchLanguage makes. The
    // page under scope is null unless the run was limited to one page with a valid index: index 4
    // is written as 5.
    Json data = {
        {"schema_version", kReportDataSchemaVersion},
        {"generator", {{"name", "Orvane Glyphalyzer"}, {"version", "2.0"}}},
        {"language", language == "DEU" ? "de" : "en"},
        {"input",
         {{"path", input.path},
          {"name", doc.fileName},
          {"size", input.size},
          {"page_count", doc.pageCount},
          {"producer", OrNull(doc.producer)},
          {"encrypted", input.encrypted},
          {"repaired", input.repaired || doc.pageTreeRepaired},
          {"content_accessible", doc.contentAccessible},
          {"inaccessible_pages", PageList(doc.inaccessiblePages)},
          {"xfa_form", doc.xfaForm},
          {"font_count", doc.fontsPresent},
          {"fonts_used", doc.fontsUsed},
          {"scope",
           {{"current_page_only", doc.singlePage},
            {"page",
             doc.singlePage && doc.scannedPage >= 0 ? Json(doc.scannedPage + 1) : Json(nullptr)}}},
          {"problems", Problems(doc.problems)}}},
        {"fonts", std::move(fonts)},
    };
    // The key exists only when there are warnings, and is added last within input.
    if (!doc.contentWarnings.empty()) {
        Json pages = Json::array();
        for (const DocumentRecord::PageWarnings& page : doc.contentWarnings) {
            pages.push_back({{"page", static_cast<long long>(page.page) + 1},
                             {"syntax_errors", page.syntaxErrors},
                             {"unknown_operators", page.unknownOperators},
                             {"missing_resources", page.missingResources}});
        }
        data["input"]["content_warnings"] = std::move(pages);
    }
    // Names and texts come from the document: bytes that are not UTF-8 become U+FFFD rather
    // than make the data unwritable.
    return data.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string RequestedDataPath() {
    // Without the host's request table no data file is wanted, whereas IsReportDocumentWanted
    // answers yes in the same case.
    if (gRunRequestHFT == nullptr) return {};
    const char* path = gRunRequestHFT->GetDataPath();
    return path != nullptr ? std::string(path) : std::string();
}

bool IsReportDocumentWanted() {
    return gRunRequestHFT == nullptr || gRunRequestHFT->IsDocumentWanted();
}

void WriteReportData(PDDoc doc, const ReportRecord& record, const std::string& path) {
    char language[8] = {};
    gAcroViewHFT->AVAppGetLanguage(language);
    language[sizeof(language) - 1] = '\0';
    // Built before the file is opened, so an exception while building leaves nothing on disk.
    const std::string text = ReportDataJson(record, GatherInputFacts(doc), language);
    // A new file (never one that a link put in the host's folder), private until the host
    // publishes it, and on the disk before the host renames it into place.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Nothing is removed on this path: if the name was already taken, the existing file belongs to
    // someone else.
    if (fd < 0) throw host::Error(errFileWrite, std::strerror(errno));
    int err = 0;
    // A write may take only part of the text. If 4096 of 10000 bytes went out, the next round
    // starts at byte 4096; an interrupted call is repeated from the same place.
    for (size_t done = 0; done < text.size() && err == 0;) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so EIO stands in for it and ends the loop.
            err = n < 0 ? errno : EIO;
        } else {
            done += static_cast<size_t>(n);
        }
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    // Runs after a failure too, so the descriptor is not leaked. The first error is kept, and a
    // failing close counts because it can report a late write error.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        // Part of the data must not pass for the data.
        ::unlink(path.c_str());
        // Uses the saved error, since unlink may have changed errno.
        throw host::Error(errFileWrite, std::strerror(err));
    }
}
