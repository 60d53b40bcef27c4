// The ToUnicode CMap of a font: bfchar and bfrange mappings.
#include "UnicodeSupport.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Errors.h"
#include "FontInfo.h"
#include "PluginLimits.h"
#include "StreamParser.h"
#include "UnicodeConversion.h"

namespace {

const char* const kOpen = "<";
const char* const kClose = ">";

// The value of the leading hexadecimal digits of a token (a code has at most four bytes; more
// digits saturate).
long long HexValue(const char* text, int length) {
    int i = 0;
    while (i < length && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    long long value = 0;
    for (; i < length && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
        char c = text[i];
        int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * 16 + digit;
        if (value > 0xFFFFFFFFLL) return 0xFFFFFFFFLL;
    }
    return value;
}

int CodeOf(long long value) { return static_cast<int>(static_cast<unsigned int>(value)); }

// Index of the first c at or after from in text[0, length), or -1.
int FindChar(const char* text, int length, int from, char c) {
    if (from < 0 || from >= length) return -1;
    const void* hit = std::memchr(text + from, c, static_cast<size_t>(length - from));
    return hit == nullptr ? -1 : static_cast<int>(static_cast<const char*>(hit) - text);
}

// The next c after position, remembered across calls of one pass: positions only grow, so a
// search is repeated only once the position has passed the last hit.
class NextChar {
public:
    NextChar(const char* text, int length, char c) : m_text(text), m_length(length), m_c(c) {}
    int After(int position) {
        int from = position + 1;
        if (m_searched && from >= m_searchedFrom && (m_hit < 0 || m_hit >= from)) return m_hit;
        m_searched = true;
        m_searchedFrom = from;
        m_hit = FindChar(m_text, m_length, from, m_c);
        return m_hit;
    }

private:
    const char* m_text;
    int m_length;
    char m_c;
    bool m_searched = false;
    int m_searchedFrom = 0;
    int m_hit = -1;
};

}  // namespace

// ---------------------------------------------------------------------------------------

CIndexToUnicode::CIndexToUnicode(int code, const char* value, int length)
    : m_nIndex(code), m_nLength(length), m_pUnicodeValue(nullptr) {
    if (length > 0 && value != nullptr) {
        m_pUnicodeValue = new char[length + 1];
        std::memcpy(m_pUnicodeValue, value, length);
        m_pUnicodeValue[length] = 0;
    }
}

CIndexToUnicode::~CIndexToUnicode() { delete[] m_pUnicodeValue; }

char* CIndexToUnicode::GetUnicodeValue(int& length) const {
    length = m_nLength;
    return m_pUnicodeValue;
}

void CIndexToUnicodeMap::SetUnicodeValue(int code, const char* value, int length) {
    if (value == nullptr || length <= 0) return;
    if (m_entries.count(code) != 0) return;  // the first mapping of a code wins
    const auto* hex = reinterpret_cast<const unsigned char*>(value);
    std::unique_ptr<CIndexToUnicode> entry;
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
    ParseUnicodeSection();
}

CToUnicodeSection::CToUnicodeSection(char* text, int length)
    : m_cosFont(), m_cosToUnicode(), m_pFontInfo(nullptr) {
    ParseText(text, length);
}

CToUnicodeSection::~CToUnicodeSection() = default;

void CToUnicodeSection::ParseText(char* text, int length) {
    m_pBFCharMap = std::make_unique<CIndexToUnicodeMap>();
    m_nAssignments = 0;
    ParseBFCharMap(text, length);
    ParseBFRangeMap(text, length);
}

void CToUnicodeSection::NoteReadLimit() {
    if (m_pFontInfo != nullptr) m_pFontInfo->NoteReadLimit();
}

int CToUnicodeSection::ParseUnicodeSection() {
    if (!gCosHFT->CosDictKnown(m_cosFont, "ToUnicode")) {
        m_cosToUnicode = gCosHFT->CosNewNull();
        return -1;
    }
    m_cosToUnicode = gCosHFT->CosDictGet(m_cosFont, "ToUnicode");
    if (gCosHFT->CosObjGetType(m_cosToUnicode) != CosStream) {
        m_outcome = Outcome::NotStream;
        return 0;
    }

    m_nToUnicodeLength = gCosHFT->CosStreamLength(m_cosToUnicode);
    // The decoded CMap is limited to a hundred times the size of its encoded data.
    std::vector<char> data;
    long read = m_pFontInfo->ReadDecodedStream(m_cosToUnicode, 100LL * m_nToUnicodeLength, data);
    if (read <= 0) {
        m_outcome = m_nToUnicodeLength > 0 ? Outcome::Undecodable : Outcome::NoData;
        m_pFontInfo->AddErrorState(errToUnicodeCorrupt);
        return -1;
    }
    ParseText(data.data(), static_cast<int>(read));
    if (m_pBFCharMap->GetSize() == 0) {
        const std::string_view text(data.data(), static_cast<size_t>(read));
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
    if (++m_nAssignments > CurrentPluginLimits().maxCodeAssignments) {
        NoteReadLimit();
        return false;
    }
    m_pBFCharMap->SetUnicodeValue(code, value, length);
    return true;
}

int CToUnicodeSection::ParseBFCharMap(char* text, int length) {
    CStreamParser parser;
    parser.SetStreamBuffer(text, length);
    while (parser.SetLimitations("beginbfchar", "endbfchar", kOpen, kClose) == 0) {
        for (;;) {
            char* source = nullptr;
            int sourceLength = parser.GetNextToken(&source);
            if (sourceLength == 0) break;
            char* destination = nullptr;
            int destinationLength = parser.GetNextToken(&destination);
            if (destinationLength == 0) {
                parser.FreeTokenBuffer(source);
                break;
            }
            bool assigned =
                Assign(CodeOf(HexValue(source, sourceLength)), destination, destinationLength);
            parser.FreeTokenBuffer(source);
            parser.FreeTokenBuffer(destination);
            if (!assigned) return 0;
        }
    }
    return 0;
}

int CToUnicodeSection::ParseBFRangeMap(char* text, int length) {
    CStreamParser parser;
    parser.SetStreamBuffer(text, length);
    NextChar nextOpen(text, length, '<');
    NextChar nextBracket(text, length, '[');
    while (parser.SetLimitations("beginbfrange", "endbfrange", kOpen, kClose) == 0) {
        for (;;) {
            char* firstToken = nullptr;
            int firstLength = parser.GetNextToken(&firstToken);
            if (firstLength == 0) break;
            char* lastToken = nullptr;
            int lastLength = parser.GetNextToken(&lastToken);
            if (lastLength == 0) {
                parser.FreeTokenBuffer(firstToken);
                break;
            }
            long long first = HexValue(firstToken, firstLength);
            long long last = HexValue(lastToken, lastLength);
            parser.FreeTokenBuffer(firstToken);
            parser.FreeTokenBuffer(lastToken);
            int position = parser.GetCurrentPos();

            int open = nextOpen.After(position);
            int bracket = nextBracket.After(position);
            if (open >= 0 && (bracket < 0 || open < bracket)) {
                // One destination, counted up for every code of the range.
                char* destination = nullptr;
                int destinationLength = parser.GetNextToken(&destination);
                if (destinationLength == 0) break;  // no value to start from
                bool more = true;
                if (destinationLength <= kMaxRangeDestination) {
                    long long start = destinationLength <= 4
                                          ? HexValue(destination, destinationLength)
                                          : HexValue(destination + destinationLength - 4, 4);
                    std::string prefix;
                    if (destinationLength > 4) prefix.assign(destination, destinationLength - 4);
                    long long count = last - first + 1;
                    if (count > CurrentPluginLimits().maxCodesPerRange) {
                        count = CurrentPluginLimits().maxCodesPerRange;
                        NoteReadLimit();
                    }
                    for (long long k = 0; k < count && more; ++k) {
                        char digits[24];
                        std::snprintf(digits, sizeof digits, "%04llX", start + k);
                        std::string value = prefix + digits;
                        more = Assign(CodeOf(first + k), value.c_str(),
                                      static_cast<int>(value.size()));
                    }
                }
                parser.FreeTokenBuffer(destination);
                if (!more) return 0;
            } else if (bracket >= 0) {
                // An array of destinations, one per code from the first on.
                int next = ParseBFRange(text, length, position, CodeOf(first), CodeOf(last));
                if (m_nAssignments > CurrentPluginLimits().maxCodeAssignments) return 0;
                parser.SetCurrentPos(next);
                if (next <= 0) break;
            } else {
                break;
            }
        }
    }
    return 0;
}

int CToUnicodeSection::ParseBFRange(char* text, int length, int position, int first, int last) {
    (void)last;  // as many codes are filled as the array has strings
    int end = FindChar(text, length, position + 1, ']');
    if (position <= 0 || position >= end) return -1;
    CStreamParser parser;
    parser.SetStreamBuffer(text, length);
    if (parser.SetLimitations(position, end, kOpen, kClose) != 0) return -1;
    long long code = static_cast<unsigned int>(first);
    for (;;) {
        char* destination = nullptr;
        int destinationLength = parser.GetNextToken(&destination);
        if (destinationLength == 0) break;
        bool assigned = Assign(CodeOf(code++), destination, destinationLength);
        parser.FreeTokenBuffer(destination);
        if (!assigned) break;
    }
    return parser.GetCurrentPos();
}
