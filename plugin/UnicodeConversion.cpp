// UTF-16 values of ToUnicode destinations and their surrogate pairs.
#include "UnicodeConversion.h"

#include <cstdio>
#include <cstring>

CUnicodeConversion UnicodeConversion;

namespace {

constexpr UTF32 kHighFirst = 0xD800;
constexpr UTF32 kHighLast = 0xDBFF;
constexpr UTF32 kLowFirst = 0xDC00;
constexpr UTF32 kLowLast = 0xDFFF;

bool IsHigh(UTF32 unit) { return unit >= kHighFirst && unit <= kHighLast; }
bool IsLow(UTF32 unit) { return unit >= kLowFirst && unit <= kLowLast; }

}  // namespace

bool CUnicodeConversion::IsUnicodeSurrogate(const unsigned char* hex, int length) {
    // Lengths here count hex digits, not bytes: four digits or fewer are a single unit and cannot
    // hold a pair.
    if (hex == nullptr || length <= 4) return false;
    unsigned short* units = GetUTF16Value(hex, length);
    bool surrogate = units != nullptr && IsSurrogate(units);
    FreeUTF16Value(units);
    return surrogate;
}

unsigned short* CUnicodeConversion::GetUTF16Value(const unsigned char* hex, int length) {
    if (hex == nullptr || length <= 2) return nullptr;
    // The parentheses zero the array. There are at least as many entries as groups, and a group
    // that does not parse leaves its entry 0.
    unsigned short* units = new unsigned short[length / 2]();
    for (int offset = 0, n = 0; offset < length; offset += 4, ++n) {
        char group[5] = {0, 0, 0, 0, 0};
        // The last group may be short and is read as it stands: "D83DDE" gives D83D and 00DE.
        int count = length - offset < 4 ? length - offset : 4;
        std::memcpy(group, hex + offset, count);
        unsigned short value = 0;
        if (std::sscanf(group, "%hx", &value) == 1) units[n] = value;
    }
    return units;
}

bool CUnicodeConversion::IsSurrogate(const unsigned short* unit) {
    // Covers D800 to DFFF, so a low surrogate in first place counts too; its conversion then
    // yields -1.
    return unit != nullptr && *unit >= kHighFirst && *unit <= kLowLast;
}

void CUnicodeConversion::FreeUTF16Value(unsigned short* units) { delete[] units; }

std::string CUnicodeConversion::ConvertUnicodeSurrogate(const unsigned char* hex, int length) {
    unsigned short* units = GetUTF16Value(hex, length);
    if (units == nullptr) return std::string();
    std::string text;
    // The unit array has length / 2 entries; past the parsed groups they are 0.
    for (int i = 0; i < length / 4; ++i) {
        // A valid pair moves i onto its low unit, and the loop's own step then passes it.
        // "D83DDE00" has two groups but gives one code point, "1F600".
        int value = ConvertSurrogate(units, &i, length / 2);
        char buffer[16];
        // The -1 of a failed conversion prints as FFFFFFFF. Values are neither padded nor
        // separated.
        std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned int>(value));
        text += buffer;
    }
    FreeUTF16Value(units);
    return text;
}

int CUnicodeConversion::ConvertSurrogate(const unsigned short* units, int* index, int bound) {
    int i = *index;
    if (units == nullptr || i < 0 || i >= bound) return -1;
    // The index is left alone on failure, so the caller goes on with the very next unit.
    if (!IsHigh(units[i]) || i + 1 >= bound || !IsLow(units[i + 1])) return -1;
    const UTF16* source = units + i;
    UTF32 codePoint = 0;
    UTF32* target = &codePoint;
    // The target has room for exactly one code point, which is all that the two source units can
    // give.
    if (ConvertUTF16toUTF32(&source, units + i + 2, &target, &codePoint + 1, strictConversion) !=
        conversionOK)
        return -1;
    *index = i + 1;
    return static_cast<int>(codePoint);
}

ConversionResult CUnicodeConversion::ConvertUTF16toUTF32(const UTF16** sourceStart,
                                                         const UTF16* sourceEnd,
                                                         UTF32** targetStart, UTF32* targetEnd,
                                                         ConversionFlags flags) {
    ConversionResult result = conversionOK;
    const UTF16* source = *sourceStart;
    UTF32* target = *targetStart;
    while (source < sourceEnd) {
        const UTF16* unitStart = source;
        UTF32 ch = *source++;
        if (IsHigh(ch)) {
            if (source < sourceEnd) {
                UTF32 next = *source;
                if (IsLow(next)) {
                    // Each half carries ten bits. For D83D DE00, 3D shifted by ten is F400, plus
                    // 200 is F600, plus 10000 is 1F600.
                    ch = ((ch - kHighFirst) << 10) + (next - kLowFirst) + 0x10000;
                    // Reached only for a matching low unit. In lenient mode an unpaired surrogate
                    // is passed on with its own value.
                    ++source;
                } else if (flags == strictConversion) {
                    source = unitStart;
                    result = sourceIllegal;
                    break;
                }
            }
        } else if (IsLow(ch) && flags == strictConversion) {
            source = unitStart;
            result = sourceIllegal;
            break;
        }
        if (target >= targetEnd) {
            // Going back to the first unit keeps a pair whole: the caller gets a source pointer
            // from which the conversion can be resumed with a new target.
            source = unitStart;
            result = targetExhausted;
            break;
        }
        *target++ = ch;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}
