// What the report states of each used font and of the analysed document, gathered once per run
// into plain records. The text-extraction summary and the JSON output read these records, never
// the font model, so that they cannot disagree with each other; both are filled from the same
// font model and usage record the font pages draw from, after the pages are drawn (so that what
// drawing found, a ToUnicode table removed or a glyph table that could not be made, is in).
#pragma once

#include <string>
#include <vector>

#include "PIMain.h"
#include "PageSet.h"

class CFontInfo;
class CPresentGlyphs;

// Stable codes of the problems; scripts match on them, so they never change.
namespace problemcode {
// Fonts.
inline constexpr const char* kNotEmbedded = "not-embedded";
inline constexpr const char* kNoToUnicode = "no-tounicode";
inline constexpr const char* kToUnicodeEmpty = "tounicode-empty";
inline constexpr const char* kToUnicodeUnparsable = "tounicode-unparsable";
inline constexpr const char* kToUnicodeName = "tounicode-name";
inline constexpr const char* kToUnicodeRemoved = "tounicode-removed";
inline constexpr const char* kToUnicodePua = "tounicode-pua";
inline constexpr const char* kProgramCorrupt = "program-corrupt";
inline constexpr const char* kProgramKindMismatch = "program-kind-mismatch";
inline constexpr const char* kCodesWithoutGlyph = "codes-without-glyph";
inline constexpr const char* kCodesNotExtracted = "codes-not-extracted";
inline constexpr const char* kCodesUnreadableText = "codes-unreadable-text";
inline constexpr const char* kGlyphTable = "glyph-table";
// The document.
inline constexpr const char* kPagesInaccessible = "pages-inaccessible";
inline constexpr const char* kPageTreeRepaired = "page-tree-repaired";
inline constexpr const char* kResourcesUnreadable = "resources-unreadable";
inline constexpr const char* kFontsUnused = "fonts-unused";
inline constexpr const char* kXfaForm = "xfa-form";
inline constexpr const char* kNoFonts = "no-fonts";
inline constexpr const char* kContentWarnings = "content-warnings";
inline constexpr const char* kPartsUnread = "parts-unread";
}  // namespace problemcode

// One problem: its stable code and a sentence in the run's language.
struct FontProblem {
    std::string code;
    std::string sentence;
    // Used codes the problem concerns; 0 when it concerns the font (or document) as a whole.
    int affectedCodes = 0;
};

// Whether the font has a glyph for a used code.
enum class GlyphState {
    Unknown,  // nothing can tell (no program loaded and nothing in the font says no)
    Present,
    Missing,  // a Type3 code without a procedure, a code outside FirstChar..LastChar, or a
              // code the embedded program has no glyph for
};

// One code the document uses with the font.
struct UsedCode {
    int code = 0;
    std::string bytes;      // the code's bytes as the content shows them, first byte first
    int count = 0;          // how often the document shows it
    CPageSet pages;         // pages of the analysed document (0-based)
    std::string glyphName;  // empty when none is known
    std::u32string text;    // what a text extractor gets; empty when nothing
    host::ExtractSource source = host::kExtractNone;
    GlyphState glyph = GlyphState::Unknown;
    // Extracts as nothing, into the Private Use Area, or has no glyph.
    bool problem = false;
    // The text part of that: nothing, or a code point that is no readable character.
    bool textProblem = false;
};

enum class ToUnicodeState {
    None,        // no /ToUnicode
    Present,     // a CMap with mappings
    Empty,       // a stream with no data, or a CMap that maps nothing
    Unparsable,  // a stream that does not decode, or whose mappings cannot be read
    Name,        // a name (/Identity-H and the like) where a CMap stream belongs
    Removed,     // the report's copy lost it: it maps codes the font has no glyph for
};

enum class EncodingKind {
    Named,    // /Encoding names a base encoding or a CMap: `encoding` holds the name
    Custom,   // an encoding dictionary without a name
    BuiltIn,  // the font program's own encoding
};

struct FontRecord {
    // Identity: the font dictionary in the analysed document.
    int objectNumber = 0;  // 0 for a direct font dictionary
    int generation = 0;
    std::string name;               // BaseFont (Name for Type3); UTF-8; empty when none
    std::string descendantName;     // a Type0 font's descendant font's BaseFont
    std::string subtype;            // "Type1", "TrueType", "Type3", "Type0", "MMType1"
    std::string descendantSubtype;  // "CIDFontType0", "CIDFontType2"
    // Where besides page content the font is used: empty, "annotation" or "form-field".
    std::string usedIn;

    // The font program.
    bool embedded = false;
    bool subset = false;
    bool coreFont = false;        // a standard font without a font descriptor
    long programStoredBytes = 0;  // stored length of the font file stream; 0 when none
    // What the host's font-program service said; programKnown false when the host has none.
    bool programKnown = false;
    host::FontProgramKind programKind = host::kProgramNone;
    bool programLoads = false;
    bool programKindMatches = true;
    int programGlyphCount = 0;
    long long programDecodedBytes = 0;
    std::string programFormat;
    bool programCorrupt = false;  // the font file does not decode or does not load

    // Encoding.
    EncodingKind encodingKind = EncodingKind::BuiltIn;
    std::string encoding;  // the /Encoding or CMap name when encodingKind is Named
    bool multiByte = false;
    bool vertical = false;
    int firstChar = 0;
    int lastChar = 255;
    bool hasCollection = false;  // CIDSystemInfo
    std::string registry;
    std::string ordering;
    int supplement = 0;

    // ToUnicode.
    ToUnicodeState toUnicode = ToUnicodeState::None;
    long toUnicodeStoredBytes = 0;
    int toUnicodeMappings = 0;

    bool hasCharSet = false;
    bool hasCIDSet = false;
    bool glyphTableFailed = false;  // the report could not draw its glyph table

    // Use.
    std::vector<UsedCode> usedCodes;  // ascending by code
    CPageSet pages;                   // pages where any code is used (0-based)
    long long uses = 0;               // shown codes in all
    // Used codes by where their text comes from.
    int fromToUnicode = 0;
    int fromFallback = 0;
    int notExtracted = 0;
    // Whether the host's extraction service answered for the fallbacks; without it only the
    // ToUnicode CMap counts and every other code counts as not extracted.
    bool fallbacksKnown = false;

    std::vector<FontProblem> problems;
    bool HasProblem(const char* code) const;
};

struct DocumentRecord {
    std::string fileName;
    int pageCount = 0;
    std::string producer;  // UTF-8; empty when the document names none
    int fontsPresent = 0;  // fonts the document's pages, forms and annotations refer to
    int fontsUsed = 0;     // of those, fonts some text is shown with
    bool singlePage = false;
    int scannedPage = -1;  // the one page scanned in single-page mode (0-based)
    bool contentAccessible = true;
    std::vector<int> inaccessiblePages;  // 0-based
    bool pageTreeRepaired = false;
    bool xfaForm = false;
    // Pages whose content the host could read only by stepping over damage, ascending.
    struct PageWarnings {
        int page = 0;  // 0-based
        long long syntaxErrors = 0;
        long long unknownOperators = 0;
        long long missingResources = 0;
    };
    std::vector<PageWarnings> contentWarnings;
    // Pages whose content names resources that the file has but that could not be read (an
    // object too large or nested too deep to read, or damaged): the fonts in them are missing.
    std::vector<int> unreadableResourcePages;  // 0-based, ascending
    // What the host left unread of the document because it passes a bound, each part a
    // sentence naming the object; it grows while the run reads the document.
    std::vector<std::string> unreadParts;
    std::vector<FontProblem> problems;
};

// Everything of one run.
struct ReportRecord {
    DocumentRecord document;
    std::vector<FontRecord> fonts;  // in the order of the font pages
};

// ---------------------------------------------------------------------------------------
// Filling
// ---------------------------------------------------------------------------------------

// The record of a font, from its activated model (built on the report's copy of the font
// dictionary, after its pages were drawn) and its usage record. original is the font
// dictionary in the analysed document (for its object number); usedIn as for FontRecord.
FontRecord BuildFontRecord(CFontInfo& font, const CPresentGlyphs* usage, const CosObj& original,
                           const std::string& usedIn);

// The document's problems from its other members; call once they are all set.
void AddDocumentProblems(DocumentRecord& document);

// The sentence of pages whose resources could not be read, naming the first of them.
std::string UnreadableResourcesSentence(const std::vector<int>& pages);

// Text of a record's values for people: the Unicode text as UTF-8, the bytes as hexadecimal.
std::string UTF8FromU32(const std::u32string& text);
std::string HexBytes(const std::string& bytes);
// Whether a code point lies in a Private Use Area.
bool IsPrivateUse(char32_t c);
