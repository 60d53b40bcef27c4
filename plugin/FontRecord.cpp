// Filling the per-font and document records from the font model and the usage record.
#include "FontRecord.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ContentEnumerator.h"
#include "Errors.h"
#include "Extraction.h"
#include "FontInfo.h"
#include "PageUtil.h"
#include "Service.h"
#include "UnicodeSupport.h"

namespace {

// Codes named in the sentence of codes without a glyph, before it says "...".
constexpr int kCodesNamed = 8;
// Pages named in the sentences of inaccessible pages and of pages with unreadable resources.
constexpr int kPagesNamed = 20;
// Pages with content warnings that get a sentence of their own; one more sentence counts the rest.
constexpr size_t kWarningPagesNamed = 10;
// Parts of the document left unread that get a sentence of their own; one more counts the rest.
constexpr size_t kUnreadPartsNamed = 5;

std::string Message(int id) { return Service.GetStringByID(id); }

// Replaces, in order, each %i of a message by the next number and each %s by the next text.
// Messages are our own, but none is ever used as a printf format with text from a document.
std::string Fill(int id, std::initializer_list<long long> numbers,
                 std::initializer_list<std::string> texts = {}) {
    std::string out;
    auto number = numbers.begin();
    auto text = texts.begin();
    for (const char* p = Service.GetStringByID(id); *p; ++p) {
        if (p[0] == '%' && p[1] == 'i' && number != numbers.end()) {
            out += std::to_string(*number++);
            ++p;
        } else if (p[0] == '%' && p[1] == 's' && text != texts.end()) {
            out += *text++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string CodeLabel(const UsedCode& used) {
    std::string label = "x";
    char digits[4];
    for (unsigned char byte : used.bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        label += digits;
    }
    return label;
}

ToUnicodeState StateOf(const CFontInfo& font, std::string* name) {
    if (font.HasErrorState(errToUnicodeRemoved)) return ToUnicodeState::Removed;
    const CToUnicodeSection* section = font.GetToUnicodeSection();
    if (section == nullptr) return ToUnicodeState::None;
    switch (section->GetOutcome()) {
        case CToUnicodeSection::Outcome::Absent:
            return ToUnicodeState::None;
        case CToUnicodeSection::Outcome::NotStream: {
            const CosObj value = section->GetToUnicodeObject();
            switch (gCosHFT->CosObjGetType(value)) {
                case CosNull:
                    return ToUnicodeState::None;
                case CosName: {
                    const char* text = gCoreHFT->AtomGetString(gCosHFT->CosNameValue(value));
                    if (name != nullptr && text != nullptr) *name = text;
                    return ToUnicodeState::Name;
                }
                default:
                    return ToUnicodeState::Unparsable;
            }
        }
        case CToUnicodeSection::Outcome::NoData:
            return ToUnicodeState::Empty;
        case CToUnicodeSection::Outcome::Undecodable:
            return ToUnicodeState::Unparsable;
        case CToUnicodeSection::Outcome::NoMappings:
            // A CMap with no mapping sections maps nothing; one whose sections cannot be read
            // is broken.
            return section->HasMappingSections() ? ToUnicodeState::Unparsable
                                                 : ToUnicodeState::Empty;
        case CToUnicodeSection::Outcome::Mapped:
            return ToUnicodeState::Present;
    }
    return ToUnicodeState::None;
}

// Why a used code has no glyph, as a message id; 0 when it has one or nothing can tell.
// glyphPresent is the embedded program's answer (1, 0, or -1 when it cannot tell).
int MissingGlyphReason(const CFontInfo& font, const FontRecord& record, int code,
                       int glyphPresent) {
    if (!record.multiByte) {
        if (record.subtype == "Type3") return pageutil::HasGlyphProcedure(font, code) ? 0 : 232;
        if (code < record.firstChar || code > record.lastChar) return 233;
    }
    return glyphPresent == 0 ? 234 : 0;
}

void AddProblem(std::vector<FontProblem>& problems, const char* code, std::string sentence,
                int affected = 0) {
    problems.push_back(FontProblem{code, std::move(sentence), affected});
}

void AddFontProblems(FontRecord& record, const std::string& toUnicodeName,
                     const std::vector<std::pair<int, const UsedCode*>>& withoutGlyph) {
    auto& problems = record.problems;
    if (!record.embedded && record.subtype != "Type3") {
        const bool identity = record.encoding.rfind("Identity", 0) == 0;
        AddProblem(problems, problemcode::kNotEmbedded, Message(identity ? 221 : 220));
    }
    switch (record.toUnicode) {
        case ToUnicodeState::None:
            AddProblem(problems, problemcode::kNoToUnicode, Message(222));
            break;
        case ToUnicodeState::Empty:
            AddProblem(problems, problemcode::kToUnicodeEmpty, Message(223));
            break;
        case ToUnicodeState::Unparsable:
            AddProblem(problems, problemcode::kToUnicodeUnparsable, Message(224));
            break;
        case ToUnicodeState::Name:
            AddProblem(problems, problemcode::kToUnicodeName, Fill(225, {}, {"/" + toUnicodeName}));
            break;
        case ToUnicodeState::Removed:
            AddProblem(problems, problemcode::kToUnicodeRemoved, Message(226));
            break;
        case ToUnicodeState::Present:
            break;
    }
    int pua = 0;
    // Codes with text that is no readable character (U+0000 and other controls, U+FFFD, a
    // lone surrogate, private use from a fallback): no other problem names them.
    int unreadable = 0;
    for (const UsedCode& used : record.usedCodes) {
        const bool toUnicodePua = used.source == host::kExtractToUnicode &&
                                  std::any_of(used.text.begin(), used.text.end(), IsPrivateUse);
        if (toUnicodePua) {
            ++pua;
        } else if (used.textProblem && used.source != host::kExtractNone) {
            ++unreadable;
        }
    }
    if (pua > 0) AddProblem(problems, problemcode::kToUnicodePua, Fill(227, {pua}), pua);
    if (record.programCorrupt) AddProblem(problems, problemcode::kProgramCorrupt, Message(228));
    if (record.programKnown && record.embedded && record.programLoads &&
        !record.programKindMatches) {
        const std::string kind = record.programFormat.empty() ? "?" : record.programFormat;
        const std::string type =
            record.descendantSubtype.empty() ? record.subtype : record.descendantSubtype;
        AddProblem(problems, problemcode::kProgramKindMismatch, Fill(229, {}, {kind, type}));
    }
    if (!withoutGlyph.empty()) {
        // Codes by reason, each reason once after its codes: "x41, x42 (no glyph procedure)".
        std::string list;
        int named = 0;
        for (size_t i = 0; i < withoutGlyph.size() && named < kCodesNamed; ++i, ++named) {
            if (!list.empty()) list += ", ";
            list += CodeLabel(*withoutGlyph[i].second);
            const bool lastOfReason = i + 1 == withoutGlyph.size() ||
                                      withoutGlyph[i + 1].first != withoutGlyph[i].first ||
                                      named + 1 == kCodesNamed;
            if (lastOfReason) list += " (" + Message(withoutGlyph[i].first) + ")";
        }
        if (static_cast<int>(withoutGlyph.size()) > named) list += ", ...";
        const int count = static_cast<int>(withoutGlyph.size());
        AddProblem(problems, problemcode::kCodesWithoutGlyph, Fill(230, {count}, {list}), count);
    }
    // Without a ToUnicode table and without the fallbacks known, "no text" says nothing more
    // than the missing table already does.
    if (record.notExtracted > 0 &&
        (record.fallbacksKnown || record.toUnicode == ToUnicodeState::Present)) {
        AddProblem(problems, problemcode::kCodesNotExtracted, Fill(231, {record.notExtracted}),
                   record.notExtracted);
    }
    if (unreadable > 0) {
        AddProblem(problems, problemcode::kCodesUnreadableText, Fill(253, {unreadable}),
                   unreadable);
    }
    if (record.glyphTableFailed) {
        AddProblem(problems, problemcode::kGlyphTable,
                   FontError.GetErrorDescription(errGlyphTable));
    }
}

}  // namespace

bool FontRecord::HasProblem(const char* code) const {
    return std::any_of(problems.begin(), problems.end(),
                       [&](const FontProblem& p) { return p.code == code; });
}

bool IsPrivateUse(char32_t c) {
    return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) ||
           (c >= 0x100000 && c <= 0x10FFFD);
}

std::string UTF8FromU32(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string HexBytes(const std::string& bytes) {
    std::string out;
    char digits[4];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        out += digits;
    }
    return out;
}

namespace {

// Codes without a glyph with the message id of their reason.
using CodesWithoutGlyph = std::vector<std::pair<int, const UsedCode*>>;

// Embedding and what the host's font loader made of the embedded program.
void RecordProgram(FontRecord& record, const CFontInfo& font) {
    record.embedded = font.IsEmbedded();
    record.subset = font.IsSubset();
    record.coreFont = font.IsPDFCoreFont();
    record.programStoredBytes = font.GetFontFileLength();
    record.programCorrupt = pageutil::FontFileCorrupt(font);
    if (const host::FontProgramInfo* program = font.GetFontProgramInfo(); program != nullptr) {
        record.programKnown = true;
        record.programKind = program->kind;
        record.programLoads = program->loads;
        record.programKindMatches = program->kindMatches;
        record.programGlyphCount = program->glyphCount;
        record.programDecodedBytes = program->decodedBytes;
        record.programFormat.assign(program->format,
                                    strnlen(program->format, sizeof program->format));
    }
    record.fallbacksKnown = gExtractsAsHFT != nullptr;
}

// Encoding, code range and character collection.
void RecordEncoding(FontRecord& record, CFontInfo& font) {
    const char* encodingName = font.GetPDFont() != nullptr
                                   ? gPDModelHFT->PDFontGetEncodingName(font.GetPDFont())
                                   : nullptr;
    if (encodingName != nullptr) {
        record.encodingKind = EncodingKind::Named;
        record.encoding = encodingName;
    } else {
        // A dictionary is the font's own encoding even where it changes no code (no
        // /Differences, a /BaseEncoding that names no encoding there is).
        const CosObj entry = gCosHFT->CosDictGet(font.GetFontCosObj(), "Encoding");
        const bool dictionary = gCosHFT->CosObjGetType(entry) == CosDict;
        record.encodingKind = dictionary || font.GetEncoding() == Message(23)
                                  ? EncodingKind::Custom
                                  : EncodingKind::BuiltIn;
    }
    record.multiByte = font.IsMultiByte();
    record.vertical = font.IsVerticalEncoding();
    record.firstChar = font.FirstChar();
    record.lastChar = font.LastChar();
    Font_CIDSystemInfo collection;
    collection.supplement = 0;
    if (font.GetCIDSystemInfo(&collection)) {
        record.hasCollection = true;
        record.registry = collection.registry;
        record.ordering = collection.ordering;
        record.supplement = collection.supplement;
    }
}

// One used code: its bytes, pages, extraction and glyph; the reason it has no glyph (0: it
// has one) goes to reason.
UsedCode RecordUsedCode(const FontRecord& record, CFontInfo& font, const CPresentGlyphs& usage,
                        int code, int count, int& reason) {
    UsedCode used;
    used.code = code;
    used.count = count;
    int length = 1;
    PDEFont pdeFont = font.GetPDEFont();
    if (record.multiByte && pdeFont != nullptr) {
        length = std::clamp<int>(
            gPDFEditReadHFT->PDEFontGetCodeLength(pdeFont, static_cast<ASUns32>(code)), 1, 4);
    }
    unsigned char bytes[4] = {0, 0, 0, 0};
    const int written = Service.GetIndexAsUns8(code, length, bytes);
    used.bytes.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(written));
    // A copy of a page set shares its pages: the record costs no second copy of the scan's.
    if (const CPageSet* pages = usage.GetIndexPages(code)) used.pages = *pages;
    CodeExtraction extracted = ExtractCode(font, code, written);
    used.textProblem = extracted.IsTextProblem();
    used.text = std::move(extracted.text);
    used.source = extracted.source;
    used.glyphName = std::move(extracted.glyphName);
    char** names = font.GetEncodingArray();
    if (used.glyphName.empty() && !record.multiByte && names != nullptr && code >= 0 &&
        code < 256 && names[code] != nullptr) {
        used.glyphName = names[code];
    }
    reason = MissingGlyphReason(font, record, code, extracted.glyphPresent);
    // A Type3 code with no reason has its glyph procedure.
    const bool type3 = !record.multiByte && record.subtype == "Type3";
    if (reason != 0) {
        used.glyph = GlyphState::Missing;
    } else if (extracted.glyphPresent == 1 || type3) {
        used.glyph = GlyphState::Present;
    }
    used.problem = used.textProblem || used.glyph == GlyphState::Missing;
    return used;
}

// The used codes with their counts and pages; the codes without a glyph, ordered by reason.
CodesWithoutGlyph RecordUsedCodes(FontRecord& record, CFontInfo& font,
                                  const CPresentGlyphs& usage) {
    CodesWithoutGlyph withoutGlyph;
    record.usedCodes.reserve(usage.GetIndexMap().size());
    for (const auto& [code, count] : usage.GetIndexMap()) {
        int reason = 0;
        UsedCode used = RecordUsedCode(record, font, usage, code, count, reason);
        record.uses += count;
        if (used.source == host::kExtractToUnicode) {
            ++record.fromToUnicode;
        } else if (used.source != host::kExtractNone) {
            ++record.fromFallback;
        } else {
            ++record.notExtracted;
        }
        record.pages.Merge(used.pages);
        record.usedCodes.push_back(std::move(used));
        if (reason != 0) withoutGlyph.emplace_back(reason, nullptr);
    }
    // The pointers are taken once the list no longer grows.
    size_t next = 0;
    for (const UsedCode& used : record.usedCodes) {
        if (used.glyph != GlyphState::Missing) continue;
        withoutGlyph[next++].second = &used;
    }
    std::stable_sort(withoutGlyph.begin(), withoutGlyph.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return withoutGlyph;
}

}  // namespace

FontRecord BuildFontRecord(CFontInfo& font, const CPresentGlyphs* usage, const CosObj& original,
                           const std::string& usedIn) {
    FontRecord record;
    record.objectNumber = gCosHFT->CosObjGetID(original);
    record.generation = gCosHFT->CosObjGetGeneration(original);
    record.name = font.GetFontName();
    record.subtype = font.GetFontType();
    record.usedIn = usedIn;
    const CFontInfo* descendant = font.GetNthDescendantFonts(0);
    if (descendant != nullptr) {
        record.descendantName = descendant->GetFontName();
        record.descendantSubtype = descendant->GetFontType();
    }

    RecordProgram(record, font);
    RecordEncoding(record, font);

    std::string toUnicodeName;
    record.toUnicode = StateOf(font, &toUnicodeName);
    if (const CToUnicodeSection* section = font.GetToUnicodeSection(); section != nullptr) {
        record.toUnicodeStoredBytes = section->GetToUnicodeLenght();
    }
    if (CIndexToUnicodeMap* map = font.GetBFCharMap(); map != nullptr) {
        record.toUnicodeMappings = map->GetSize();
    }
    record.hasCharSet = font.HasCharSet();
    record.hasCIDSet = font.HasCIDSet();
    record.glyphTableFailed = font.HasErrorState(errGlyphTable);

    CodesWithoutGlyph withoutGlyph;
    if (usage != nullptr) withoutGlyph = RecordUsedCodes(record, font, *usage);
    AddFontProblems(record, toUnicodeName, withoutGlyph);
    return record;
}

namespace {

// "page 3: 14 syntax errors in the content, 1 unknown operator" for the first pages with
// content warnings, then how many more pages have some.
void AddContentWarnings(std::vector<FontProblem>& problems,
                        const std::vector<DocumentRecord::PageWarnings>& pages) {
    auto counted = [](long long n, int one, int many) { return Fill(n == 1 ? one : many, {n}); };
    for (size_t i = 0; i < pages.size() && i < kWarningPagesNamed; ++i) {
        const DocumentRecord::PageWarnings& page = pages[i];
        std::string parts;
        auto add = [&](long long n, int one, int many) {
            if (n <= 0) return;
            if (!parts.empty()) parts += ", ";
            parts += counted(n, one, many);
        };
        add(page.syntaxErrors, 240, 241);
        add(page.unknownOperators, 242, 243);
        add(page.missingResources, 244, 245);
        AddProblem(problems, problemcode::kContentWarnings,
                   Fill(239, {static_cast<long long>(page.page) + 1}, {parts}));
    }
    if (pages.size() > kWarningPagesNamed) {
        AddProblem(problems, problemcode::kContentWarnings,
                   counted(static_cast<long long>(pages.size() - kWarningPagesNamed), 246, 247));
    }
}

}  // namespace

namespace {

// "3, 7, 12" for the 0-based pages, the first so many of them, then ", ...".
std::string PageList(const std::vector<int>& pages) {
    std::string list;
    int named = 0;
    for (int page : pages) {
        if (named == kPagesNamed) {
            list += ", ...";
            break;
        }
        if (named++ > 0) list += ", ";
        list += std::to_string(static_cast<long long>(page) + 1);
    }
    return list;
}

}  // namespace

std::string UnreadableResourcesSentence(const std::vector<int>& pages) {
    return Fill(248, {static_cast<long long>(pages.size())}, {PageList(pages)});
}

void AddDocumentProblems(DocumentRecord& document) {
    auto& problems = document.problems;
    problems.clear();
    if (document.xfaForm) {
        std::string sentence = Message(58);
        if (document.fontsPresent > 0) sentence += Message(59);
        AddProblem(problems, problemcode::kXfaForm, sentence);
    }
    if (document.fontsPresent == 0) AddProblem(problems, problemcode::kNoFonts, Message(36));
    if (!document.inaccessiblePages.empty() || !document.contentAccessible) {
        const long long count = document.inaccessiblePages.empty()
                                    ? document.pageCount
                                    : static_cast<long long>(document.inaccessiblePages.size());
        AddProblem(problems, problemcode::kPagesInaccessible,
                   Fill(235, {count}, {PageList(document.inaccessiblePages)}));
    }
    if (!document.unreadableResourcePages.empty()) {
        AddProblem(problems, problemcode::kResourcesUnreadable,
                   UnreadableResourcesSentence(document.unreadableResourcePages));
    }
    if (document.pageTreeRepaired) {
        AddProblem(problems, problemcode::kPageTreeRepaired, Message(236));
    }
    const auto& unread = document.unreadParts;
    for (size_t i = 0; i < unread.size() && i < kUnreadPartsNamed; ++i)
        AddProblem(problems, problemcode::kPartsUnread, Fill(250, {}, {unread[i]}));
    if (unread.size() > kUnreadPartsNamed) {
        const auto more = static_cast<long long>(unread.size() - kUnreadPartsNamed);
        AddProblem(problems, problemcode::kPartsUnread, Fill(more == 1 ? 251 : 252, {more}));
    }
    AddContentWarnings(problems, document.contentWarnings);
    if (document.fontsUsed < document.fontsPresent) {
        AddProblem(problems, problemcode::kFontsUnused,
                   Fill(201, {document.fontsPresent, document.fontsUsed}),
                   document.fontsPresent - document.fontsUsed);
    }
}
