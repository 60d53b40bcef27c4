// The ToUnicode CMap of a font: bfchar and bfrange mappings.
#include "UnicodeSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Errors.h"
#include "FontInfo.h"
#include "PluginLimits.h"
#include "UnicodeConversion.h"
#include "syntax/cmap_reader.h"

namespace {

// The value of the leading hexadecimal digits of a token (a code has at most four bytes; more
// digits saturate).
long long HexValue(const char* text, int length) {
    int i = 0;
    while (i < length && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    long long value = 0;
    // Reading stops at the first character that is not a hex digit; a token without digits gives
    // 0.
    for (; i < length && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
        char c = text[i];
        // Setting bit 0x20 folds upper case onto lower case, so "A" and "a" both give 10.
        int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * 16 + digit;
        // Checking after every digit keeps the value far from overflowing, however long the token
        // is.
        if (value > 0xFFFFFFFFLL) return 0xFFFFFFFFLL;
    }
    return value;
}

long long HexValue(const std::string& text) {
    return HexValue(text.data(), static_cast<int>(text.size()));
}

// Codes above 7FFFFFFF become negative map keys, FFFFFFFF becoming -1. Lookups must use the same
// form.
int CodeOf(long long value) { return static_cast<int>(static_cast<unsigned int>(value)); }

// The mappings of one kind of section (bfchar or bfrange), held until the section's end
// keyword shows the section complete: a section that never ends maps nothing. Only mappings
// that assign something are held, and no more than the assignment budget has room for.
class SectionReader final : public pdfsyntax::CMapHandler {
public:
    // One code, or a range whose destination counts up; the destination's digits as written.
    struct Mapping {
        long long first;
        // Inclusive; equal to first for a single code.
        long long last;
        bool range;
        std::string value;
    };
    using Commit = std::function<bool(const Mapping&)>;
    // room: how many more assignments the budget allows.
    SectionReader(Commit commit, std::function<long long()> room)
        : m_commit(std::move(commit)), m_room(std::move(room)) {}

    bool BfChar(const pdfsyntax::CMapToken& src, const pdfsyntax::CMapToken& dst) override {
        // The source is passed to Take twice because a single code is its own first and last.
        if (Take(src, src, dst)) Hold(HexValue(src.raw), HexValue(src.raw), false, dst.raw);
        return !m_stopped;
    }
    bool BfRange(const pdfsyntax::CMapToken& lo, const pdfsyntax::CMapToken& hi,
                 const pdfsyntax::CMapToken& dst) override {
        // A reversed range or an overlong destination is dropped on its own. Unlike an empty
        // token, it does not end the section's mappings.
        const long long first = HexValue(lo.raw), last = HexValue(hi.raw);
        if (Take(lo, hi, dst) && first <= last &&
            dst.raw.size() <= static_cast<size_t>(CToUnicodeSection::kMaxRangeDestination))
            Hold(first, last, true, dst.raw);
        return !m_stopped;
    }
    // As many codes as the array has strings, from the range's first code on.
    bool BfRangeItem(const pdfsyntax::CMapToken& lo, const pdfsyntax::CMapToken&, uint64_t index,
                     const pdfsyntax::CMapToken& dst) override {
        if (Take(lo, lo, dst)) {
            // The sum is made in 64 bits and narrowed at commit. With the low code 20 (hex), the
            // item of index 2 maps code 22. The range's high code is not consulted.
            const long long code =
                static_cast<unsigned int>(CodeOf(HexValue(lo.raw))) + static_cast<long long>(index);
            Hold(code, code, false, dst.raw);
        }
        return !m_stopped;
    }
    void SectionEnd(pdfsyntax::CMapSections, bool closed) override {
        // Mappings are committed in the order they were read, which matters because the first
        // mapping of a code wins. An unclosed section skips the loop and its mappings are
        // discarded.
        for (size_t i = 0; closed && !m_stopped && i < m_held.size(); ++i)
            m_stopped = !m_commit(m_held[i]);
        m_held.clear();
        // The next section starts afresh, but m_stopped stays set: a spent budget ends the
        // mappings of this reader.
        m_broken = false;
    }

private:
    // An empty code or destination ends the section's mappings.
    bool Take(const pdfsyntax::CMapToken& code, const pdfsyntax::CMapToken& last,
              const pdfsyntax::CMapToken& dst) {
        // The flag lasts until the section's end. Mappings held before the bad entry are kept and
        // can still be committed.
        if (code.raw.empty() || !last.IsHex() || last.raw.empty() || !dst.IsHex() ||
            dst.raw.empty())
            m_broken = true;
        return !m_broken && !m_stopped;
    }
    // With room for two assignments, three mappings are held, and the third makes Assign record
    // the limit. A range takes one place here, whatever the number of its codes.
    void Hold(long long first, long long last, bool range, const std::string& value) {
        // One beyond the budget: committing it finds the budget spent and says so.
        if (static_cast<long long>(m_held.size()) <= m_room())
            m_held.push_back(Mapping{first, last, range, value});
    }

    Commit m_commit;
    // A function rather than a number, because every committed section lowers what is left.
    std::function<long long()> m_room;
    std::vector<Mapping> m_held;
    bool m_broken = false;
    bool m_stopped = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------

CIndexToUnicode::CIndexToUnicode(int code, const char* value, int length)
    : m_nIndex(code), m_nLength(length), m_pUnicodeValue(nullptr) {
    if (length > 0 && value != nullptr) {
        // The value is copied because the caller's text need not live as long as the entry; the
        // added zero lets it be used as a C string.
        m_pUnicodeValue = new char[length + 1];
        std::memcpy(m_pUnicodeValue, value, length);
        m_pUnicodeValue[length] = 0;
    }
}

CIndexToUnicode::~CIndexToUnicode() { delete[] m_pUnicodeValue; }

// The returned text still belongs to the entry and must not be freed by the caller.
char* CIndexToUnicode::GetUnicodeValue(int& length) const {
    length = m_nLength;
    return m_pUnicodeValue;
}

void CIndexToUnicodeMap::SetUnicodeValue(int code, const char* value, int length) {
    if (value == nullptr || length <= 0) return;
    if (m_entries.count(code) != 0) return;  // the first mapping of a code wins
    const auto* hex = reinterpret_cast<const unsigned char*>(value);
    std::unique_ptr<CIndexToUnicode> entry;
    // A surrogate pair is stored as its code point: "D83DDE00" becomes "1F600" with length 5. The
    // flag lets readers tell such text from groups of four digits, which are otherwise stored as
    // given.
    if (UnicodeConversion.IsUnicodeSurrogate(hex, length)) {
        std::string converted = UnicodeConversion.ConvertUnicodeSurrogate(hex, length);
        entry = std::make_unique<CIndexToUnicode>(code, converted.c_str(),
                                                  static_cast<int>(converted.size()));
        entry->Surrogate(true);
    } else {
        entry = std::make_unique<CIndexToUnicode>(code, value, length);
    }
    m_entries.emplace(code, std::move(entry));
}

char* CIndexToUnicodeMap::GetUnicodeValue(int code, int& length) const {
    auto it = m_entries.find(code);
    if (it == m_entries.end()) {
        length = 0;
        return nullptr;
    }
    return it->second->GetUnicodeValue(length);
}

bool CIndexToUnicodeMap::HasUnicodeValue(int code) const {
    int length = 0;
    return GetUnicodeValue(code, length) != nullptr;
}

bool CIndexToUnicodeMap::IsSurrogate(int code) const {
    auto it = m_entries.find(code);
    return it != m_entries.end() && it->second->Surrogate();
}

// ---------------------------------------------------------------------------------------

CToUnicodeSection::CToUnicodeSection(CFontInfo* font)
    : m_cosFont(font->GetFontCosObj()), m_cosToUnicode(), m_pFontInfo(font) {
    // Parsing runs inside the constructor, so the outcome and the map are settled once the object
    // exists.
    ParseUnicodeSection();
}

CToUnicodeSection::CToUnicodeSection(char* text, int length)
    : m_cosFont(), m_cosToUnicode(), m_pFontInfo(nullptr) {
    ParseText(text, length);
}

CToUnicodeSection::~CToUnicodeSection() = default;

void CToUnicodeSection::ParseText(char* text, int length) {
    // Each parse starts with an empty map and a full budget, which the two passes below share.
    m_pBFCharMap = std::make_unique<CIndexToUnicodeMap>();
    m_nAssignments = 0;
    // The bfchar pass must come first: since a code's first mapping wins, a single mapping takes
    // precedence over a range covering the same code, wherever they stand in the text.
    ParseBFCharMap(text, length);
    ParseBFRangeMap(text, length);
}

void CToUnicodeSection::NoteReadLimit() {
    // There is no font when the section was built from plain text.
    if (m_pFontInfo != nullptr) m_pFontInfo->NoteReadLimit();
}

// Returns -1 for an absent, undecodable or empty CMap, but 0 both for a mapped one and for an
// entry that is not a stream. m_outcome tells those two apart.
int CToUnicodeSection::ParseUnicodeSection() {
    if (!gCosHFT->CosDictKnown(m_cosFont, "ToUnicode")) {
        m_cosToUnicode = gCosHFT->CosNewNull();
        return -1;
    }
    m_cosToUnicode = gCosHFT->CosDictGet(m_cosFont, "ToUnicode");
    if (gCosHFT->CosObjGetType(m_cosToUnicode) != CosStream) {
        // The map has not been created at this point, so HasToUnicodeSection answers false.
        m_outcome = Outcome::NotStream;
        return 0;
    }

    m_nToUnicodeLength = gCosHFT->CosStreamLength(m_cosToUnicode);
    // The decoded CMap is limited to a hundred times the size of its encoded data.
    std::vector<char> data;
    // The LL suffix makes the product 64 bits wide: 30,000,000 encoded bytes give a limit of
    // 3,000,000,000, more than a 32-bit int holds.
    long read = m_pFontInfo->ReadDecodedStream(m_cosToUnicode, 100LL * m_nToUnicodeLength, data);
    if (read <= 0) {
        // Encoded bytes that yield nothing mean a decoding failure; without encoded bytes there
        // was nothing to decode. Both set the same error state.
        m_outcome = m_nToUnicodeLength > 0 ? Outcome::Undecodable : Outcome::NoData;
        m_pFontInfo->AddErrorState(errToUnicodeCorrupt);
        return -1;
    }
    ParseText(data.data(), static_cast<int>(read));
    if (m_pBFCharMap->GetSize() == 0) {
        const std::string_view text(data.data(), static_cast<size_t>(read));
        // Records whether section keywords occur at all, which separates a CMap whose sections
        // gave no mapping from one without sections.
        m_bMappingSections = text.find("beginbfchar") != std::string_view::npos ||
                             text.find("beginbfrange") != std::string_view::npos;
        m_outcome = Outcome::NoMappings;
        m_pFontInfo->AddErrorState(errToUnicodeCorrupt);
        return -1;
    }
    m_outcome = Outcome::Mapped;
    return 0;
}

bool CToUnicodeSection::HasToUnicodeSection() {
    return gCosHFT->CosObjGetType(m_cosToUnicode) != CosNull && m_pBFCharMap != nullptr &&
           m_pBFCharMap->GetSize() > 0;
}

bool CToUnicodeSection::Assign(int code, const char* value, int length) {
    if (m_pBFCharMap == nullptr) return false;
    // Counted before the map is asked, so repeated codes use up the budget too. It bounds the work
    // done, not only the entries: a limit of N lets N calls through, and the next one fails.
    if (++m_nAssignments > CurrentPluginLimits().maxCodeAssignments) {
        NoteReadLimit();
        return false;
    }
    m_pBFCharMap->SetUnicodeValue(code, value, length);
    return true;
}

int CToUnicodeSection::ParseBFCharMap(char* text, int length) {
    SectionReader reader(
        [this](const SectionReader::Mapping& m) {
            return Assign(CodeOf(m.first), m.value.c_str(), static_cast<int>(m.value.size()));
        },
        [this] { return CurrentPluginLimits().maxCodeAssignments - m_nAssignments; });
    // A negative length would become a huge size in the cast, so it is raised to 0 first.
    pdfsyntax::ReadCMap(std::string_view(text, static_cast<size_t>(std::max(length, 0))),
                        pdfsyntax::kBfCharSections, reader);
    return 0;
}

int CToUnicodeSection::ParseBFRangeMap(char* text, int length) {
    SectionReader reader(
        [this](const SectionReader::Mapping& m) {
            // Items of a destination array arrive as single codes, each with its own text, and
            // need no counting.
            if (!m.range) {
                return Assign(CodeOf(m.first), m.value.c_str(), static_cast<int>(m.value.size()));
            }
            return AssignRange(m.first, m.last, m.value);
        },
        [this] { return CurrentPluginLimits().maxCodeAssignments - m_nAssignments; });
    pdfsyntax::ReadCMap(std::string_view(text, static_cast<size_t>(std::max(length, 0))),
                        pdfsyntax::kBfRangeSections, reader);
    return 0;
}

// One destination, counted up for every code of the range; false when the assignment budget
// is spent.
bool CToUnicodeSection::AssignRange(long long first, long long last, const std::string& dst) {
    const int destinationLength = static_cast<int>(dst.size());
    // Returning true skips this range without stopping the reader, since false means a spent
    // budget.
    if (destinationLength > kMaxRangeDestination) return true;
    const char* destination = dst.c_str();
    long long start = destinationLength <= 4 ? HexValue(destination, destinationLength)
                                             : HexValue(destination + destinationLength - 4, 4);
    std::string prefix;
    if (destinationLength > 4) prefix.assign(destination, destinationLength - 4);
    long long count = last - first + 1;
    if (count > CurrentPluginLimits().maxCodesPerRange) {
        // The first codes of an oversized range are still mapped; the rest are left out and the
        // limit is noted.
        count = CurrentPluginLimits().maxCodesPerRange;
        NoteReadLimit();
    }
    bool more = true;
    for (long long k = 0; k < count && more; ++k) {
        char digits[24];
        // Padding to four digits keeps whole UTF-16 groups: a destination "41" becomes "0041".
        std::snprintf(digits, sizeof digits, "%04llX", start + k);
        std::string value = prefix + digits;
        more = Assign(CodeOf(first + k), value.c_str(), static_cast<int>(value.size()));
    }
    return more;
}
