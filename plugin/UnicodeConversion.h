// UTF-16 values of ToUnicode destinations as hexadecimal text, and their rewriting from
// surrogate pairs into the code points the report shows.
#pragma once

#include <string>

typedef unsigned short UTF16;
typedef unsigned int UTF32;

enum ConversionResult {
    conversionOK = 0,     // the whole source was converted
    sourceExhausted = 1,  // not produced by this converter; kept for the numbering
    targetExhausted = 2,  // the target has no room for the next code point
    sourceIllegal = 3,    // an ill-formed surrogate in strict mode
};

enum ConversionFlags {
    strictConversion = 0,
    lenientConversion = 1,
};

class CUnicodeConversion {
public:
    // True when the hex value holds more than one unit and its first unit is a surrogate.
    bool IsUnicodeSurrogate(const unsigned char* hex, int length);
    // One unit per group of four hex digits; null for two digits or fewer. Give it back with
    // FreeUTF16Value.
    unsigned short* GetUTF16Value(const unsigned char* hex, int length);
    bool IsSurrogate(const unsigned short* unit);
    void FreeUTF16Value(unsigned short* units);
    // The code points of the value in upper-case hex, one after the other; FFFFFFFF for every
    // group that does not start a valid surrogate pair.
    std::string ConvertUnicodeSurrogate(const unsigned char* hex, int length);
    // The code point of the pair at units[*index] (and *index moved onto its low surrogate),
    // or -1.
    int ConvertSurrogate(const unsigned short* units, int* index, int bound);
    ConversionResult ConvertUTF16toUTF32(const UTF16** sourceStart, const UTF16* sourceEnd,
                                         UTF32** targetStart, UTF32* targetEnd,
                                         ConversionFlags flags);
};

extern CUnicodeConversion UnicodeConversion;
