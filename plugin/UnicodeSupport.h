// A font's ToUnicode CMap: the code-to-Unicode mappings of its bfchar and bfrange sections.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "PIMain.h"

class CFontInfo;

// One mapping: a code and its Unicode value as hexadecimal text.
class CIndexToUnicode {
public:
    CIndexToUnicode(int code, const char* value, int length);
    ~CIndexToUnicode();
    CIndexToUnicode(const CIndexToUnicode&) = delete;
    CIndexToUnicode& operator=(const CIndexToUnicode&) = delete;

    int GetIndex() const { return m_nIndex; }
    char* GetUnicodeValue(int& length) const;
    bool Surrogate() const { return m_bSurrogate != 0; }
    void Surrogate(bool flag) { m_bSurrogate = flag ? 1 : 0; }

private:
    int m_nIndex;
    int m_nLength;
    char* m_pUnicodeValue;  // owned, zero-terminated; null when the length is 0 or less
    ASInt16 m_bSurrogate = 0;
};

// Code -> mapping, ordered by code; owns its entries.
class CIndexToUnicodeMap {
public:
    // Adds an entry unless the code has one already (the first mapping wins).
    void SetUnicodeValue(int code, const char* value, int length);
    char* GetUnicodeValue(int code, int& length) const;
    bool HasUnicodeValue(int code) const;
    bool IsSurrogate(int code) const;
    int GetSize() const { return static_cast<int>(m_entries.size()); }

    const std::map<int, std::unique_ptr<CIndexToUnicode>>& Entries() const { return m_entries; }

private:
    std::map<int, std::unique_ptr<CIndexToUnicode>> m_entries;
};

class CToUnicodeSection {
public:
    // Parses the font's ToUnicode stream at once.
    explicit CToUnicodeSection(CFontInfo* font);
    // Parses CMap text that belongs to no font (checks of the parser on its own).
    CToUnicodeSection(char* text, int length);
    ~CToUnicodeSection();
    CToUnicodeSection(const CToUnicodeSection&) = delete;
    CToUnicodeSection& operator=(const CToUnicodeSection&) = delete;

    // What reading the font's /ToUnicode came to.
    enum class Outcome {
        Absent,       // no /ToUnicode key
        NotStream,    // the value is no stream (a name, say)
        NoData,       // a stream whose stored data is empty
        Undecodable,  // a stream with data that decodes to nothing
        NoMappings,   // decoded text without a mapping the parser could read
        Mapped,
    };

    int ParseUnicodeSection();
    bool HasToUnicodeSection();
    Outcome GetOutcome() const { return m_outcome; }
    // Whether the decoded text has bfchar or bfrange sections (read or not).
    bool HasMappingSections() const { return m_bMappingSections; }
    // The /ToUnicode value as the font dictionary has it.
    CosObj GetToUnicodeObject() const { return m_cosToUnicode; }
    CIndexToUnicodeMap* GetBFCharMap() { return m_pBFCharMap.get(); }
    long GetToUnicodeLenght() const { return m_nToUnicodeLength; }

    // Fills a fresh map from decoded CMap text: bfchar first, so that its mappings win.
    void ParseText(char* text, int length);
    int ParseBFCharMap(char* text, int length);
    int ParseBFRangeMap(char* text, int length);

    // A hostile CMap cannot make the map grow without end: codes per single-destination range
    // and code assignments per section are bounded (PluginLimits.h).
    // The longest destination of a single-destination range that is expanded.
    static constexpr int kMaxRangeDestination = 23;

private:
    // Adds a mapping within the assignment budget; false when the budget is spent.
    bool Assign(int code, const char* value, int length);
    bool AssignRange(long long first, long long last, const std::string& destination);
    void NoteReadLimit();

    CosObj m_cosFont;
    CosObj m_cosToUnicode;
    CFontInfo* m_pFontInfo;  // null for text parsed on its own
    std::unique_ptr<CIndexToUnicodeMap> m_pBFCharMap;
    long m_nToUnicodeLength = 0;
    long long m_nAssignments = 0;
    Outcome m_outcome = Outcome::Absent;
    bool m_bMappingSections = false;
};
