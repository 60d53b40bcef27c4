// A font's FontDescriptor: its name, CharSet, CIDSet, Flags and embedded font file.
#pragma once

#include <string>
#include <vector>

#include "PIMain.h"

class CFontInfo;

class CFontDescriptor {
public:
    explicit CFontDescriptor(CFontInfo* font);

    int ParseFontDescriptor();
    int AcquireFontName();
    int AcquireCharSet();
    int AcquireCIDSet();
    int AcquireFlags();

    long GetFontFileLength() const { return m_nFontFileLength; }
    bool IsCompact() const { return m_bCompact != 0; }
    bool IsOpenType() const { return m_bOpenType != 0; }
    bool IsSymbolic() const { return (m_nFlags & kSymbolicFlag) != 0; }
    bool HasCharSet() const { return !m_charSet.empty(); }
    bool HasCIDSet() const { return !m_cidSet.empty(); }
    bool IsSubset() const;
    bool IsEmpty();

    const std::string& GetFontName() const { return m_strFontName; }
    const std::vector<std::string>& GetCharSet() const { return m_charSet; }
    const std::vector<int>& GetCIDSet() const { return m_cidSet; }
    ASUns32 GetFlags() const { return m_nFlags; }

    static constexpr ASUns32 kSymbolicFlag = 4;
    // CIDs run to 65535, so a CIDSet longer than this many bytes names nothing more.
    static constexpr long long kMaxCIDSetBytes = 65536 / 8;

private:
    // Tests that a FontFile3 stream decodes to at least one byte.
    void TestFontFile3(const CosObj& stream);

    CosObj m_cosFont;
    CosObj m_cosDescriptor;
    ASInt16 m_bCompact = 0;
    ASInt16 m_bOpenType = 0;
    std::string m_strFontName;
    ASUns32 m_nFlags = 0;
    long m_nFontFileLength = 0;
    CFontInfo* m_pFontInfo;
    std::vector<std::string> m_charSet;
    std::vector<int> m_cidSet;
};
