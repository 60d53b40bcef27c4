// The font model: everything the report states about one font, read once from the font's
// dictionary (the report's copy of it) when the model is activated.
#pragma once

#include <bitset>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentEnumerator.h"  // TextOrientation
#include "Errors.h"             // ErrorCode
#include "FontDescriptor.h"
#include "Holders.h"
#include "PIMain.h"
#include "UnicodeSupport.h"

// The glyph names of the three built-in encodings, indexed by code; ".notdef" where the
// encoding has no glyph.
extern const char* const szStandardEncoding[256];
extern const char* const szSymbolEncoding[256];
extern const char* const szZapfDingBatsEncoding[256];

// A character collection (CIDSystemInfo).
struct Font_CIDSystemInfo {
    std::string registry;
    std::string ordering;
    int supplement;
};

// Windows character set numbers (the CJK ones are 128, 129, 134 and 136).
typedef int WINCHARSET;
// 1 Japanese, 2 Korean, 3 Traditional Chinese, 4 Simplified Chinese.
typedef int language_type;

enum {
    languageJapanese = 1,
    languageKorean = 2,
    languageTraditionalChinese = 3,
    languageSimplifiedChinese = 4,
};

// Classifies a font as Japanese, Korean or Chinese by its predefined CMap name or its Windows
// character set, and names the system fonts that can draw each script. The operations
// that take a list append the candidate font names of every matching language to it.
class CFarEastEncoding {
public:
    using FontList = std::vector<std::string>;

    bool IsPredefinedEncoding(const char* list, const std::string& name);

    bool IsJapanese(const std::string& name, FontList* fonts = nullptr);
    bool IsKorean(const std::string& name, FontList* fonts = nullptr);
    bool IsTraditionalChinese(const std::string& name, FontList* fonts = nullptr);
    bool IsSimplifiedChinese(const std::string& name, FontList* fonts = nullptr);

    bool IsJapanese(WINCHARSET cs, FontList* fonts = nullptr);
    bool IsKorean(WINCHARSET cs, FontList* fonts = nullptr);
    bool IsTraditionalChinese(WINCHARSET cs, FontList* fonts = nullptr);
    bool IsSimplifiedChinese(WINCHARSET cs, FontList* fonts = nullptr);

    // The host's script code: 0 none, 1 Japanese, 2 Traditional Chinese, 3 Korean,
    // 25 Simplified Chinese.
    int GetEncodingScript(const std::string& name, FontList* fonts = nullptr);
    int GetEncodingScript(WINCHARSET cs, FontList* fonts = nullptr);

    void PredefinedFonts(language_type language, FontList* fonts);
};

// " (12 0 R)": how the report refers to the object of a font.
std::string ObjectReferenceText(int number, int generation);

class CFontInfo {
public:
    CFontInfo(CosObj font, CFontInfo* parent);
    ~CFontInfo();
    CFontInfo(const CFontInfo&) = delete;
    CFontInfo& operator=(const CFontInfo&) = delete;

    int Activate();
    // A Type3 font needs no name; one without is named after its object in the analysed
    // document (original, the dictionary the report's copy was made from), as the summary
    // lists it, so that its page, its bookmark and its data all say which font it is. A
    // direct dictionary keeps no name.
    void NameAfterObject(const CosObj& original);

    // Accessors.
    std::string GetFontName() const { return m_strFontName; }
    std::string GetFontType() const { return m_strFontType; }
    std::string GetEncoding() const { return m_strEncoding; }
    PDFont GetPDFont() const { return m_pdFont; }
    PDEFont GetPDEFont() const { return m_pdeFont.Get(); }
    PDEFont GetCIDTitlePDEFont() const { return m_pdeCIDTitleFont.Get(); }
    CosObj GetFontCosObj() const { return m_cosFont; }
    char** GetEncodingArray() const { return m_pEncodingArray; }
    CFontDescriptor* GetFontDescriptor() const { return m_pFontDescriptor.get(); }
    CFontInfo* GetParentFont() const { return m_pParentFont; }
    int FirstChar() const { return m_nFirstChar; }
    int LastChar() const { return m_nLastChar; }
    int GetWinCharSet() const;
    int GetNumOfDescendantFonts() const { return static_cast<int>(m_descendantFonts.size()); }
    CFontInfo* GetNthDescendantFonts(int n) const;
    bool GetCIDSystemInfo(Font_CIDSystemInfo* out) const;
    long GetFontFileLength() const;
    CIndexToUnicodeMap* GetBFCharMap() const;
    // The ToUnicode map that text extractors read: the font's, also after the report's copy
    // lost its table (ClearToUnicodeSection); null when there is none.
    CIndexToUnicodeMap* GetExtractionMap() const;
    // The embedded font program (a Type0 font's: its descendant's) as the host's extraction
    // service loaded it; null without that service or for a descendant's own model.
    const host::FontProgramInfo* GetFontProgramInfo() const {
        return m_programInfo ? &*m_programInfo : nullptr;
    }
    long GetToUnicodeLenght() const;
    // The parsed ToUnicode section; null after ClearToUnicodeSection.
    const CToUnicodeSection* GetToUnicodeSection() const { return m_pToUnicodeSection.get(); }
    const float* GetFontBox() const { return m_fontBox; }
    const std::vector<::ErrorCode>& GetErrorStates() const { return m_errorStates; }

    // Far-East encodings.
    int GetEncodingScript() const;
    bool IsFarEastEncoding() const;
    bool IsFarEastTitleFontNeeded(const std::string& name);
    char* GetPDFMatchText(const std::string& name, int* length);
    void FreePDFMatchText(char* text);

    // Predicates.
    bool IsMultiByte() const;
    bool IsEmbedded() const;
    bool IsSubset() const;
    bool IsCompact() const;
    bool IsOpenType() const;
    bool IsSymbolicGlyphs() const;
    bool IsPDFCoreFont() const;
    bool IsVerticalEncoding() const;
    bool HasEncoding(int code) const;
    bool IsNotdefEncoding(int code) const;
    bool HasToUnicodeSection() const;
    bool HasCIDSet() const;
    bool HasCharSet() const;
    bool HasErrorState(::ErrorCode e) const;

    // Loads the embedded program through the host's extraction service (once; nothing without
    // the service) and records what is wrong with it: a program that does not load as
    // errEmbeddedFontCorrupt, whatever its kind, one of another kind than the font's type
    // expects as errFontProgramKind. Not part of Activate: the descriptor's own check of a
    // FontFile3 is all the model finds by itself; the font pages add this one.
    void AcquireFontProgram();

    // Changes made by the font pages after activation.
    void AddErrorState(::ErrorCode e);
    void ClearToUnicodeSection();
    void AssignStandardEncodingNames();
    float* OrientateFontBox(TextOrientation fontOrientation, TextOrientation combined);
    float GetFontBoxOffset(float size) const;

    // Glyph widths, by code (simple fonts) or CID (CID fonts).
    void AcquireGlyphWidths();
    void Acquire256GlyphWidths();
    void AcquireDescendantGlyphWidths();
    void AcquireCIDGlyphWidths();
    const std::vector<ASInt16>& GetGlyphsWidthArray() const { return m_glyphWidths; }
    void ResizeGlyphsWidthArray(int count);
    bool HasGlyphWidth(int index) const;
    int GetGlyphWidth(int index) const;
    int GetMaxWidth() const { return m_nMaxWidth; }

    // Bounded reading of the font's streams. Reads the decoded data of stream, at most
    // bound bytes and at most cap bytes, into out (which then holds the bytes read followed
    // by a zero byte) and returns the count. Each font reads at most maxDecodedFontData
    // bytes in all; when that budget or the cap (not the caller's bound) cuts a stream short,
    // ReadLimitHit() becomes true. stopAtFirst: the caller only needs to know that there is
    // data.
    long ReadDecodedStream(const CosObj& stream, long long bound, std::vector<char>& out,
                           bool stopAtFirst = false, long long cap = kNoCap);
    bool ReadLimitHit() const { return m_bReadLimitHit; }
    // Notes that a safety bound cut what the model read from the font (also the width and
    // ToUnicode bounds).
    void NoteReadLimit() { m_bReadLimitHit = true; }

    // No cap beyond the font's budget (PluginLimits::maxDecodedFontData).
    static constexpr long long kNoCap = LLONG_MAX;
    // The highest CID whose width is kept; CIDs run from 0 to 65535.
    static constexpr int kMaxCID = 65535;

private:
    void AcquireFontBox();
    void AcquireEncodingSection();
    void AcquireFirstLast();
    void AcquireWinCharSet();
    int AcquireDescendantFont();
    void AcquireCIDSystemInfo();
    void CreateCIDTitleFont();
    void StoreWidth(int index, int width);

    CosObj m_cosFont;
    PDFont m_pdFont = nullptr;
    holders::PDEHolder m_pdeFont;
    holders::PDEHolder m_pdeCIDTitleFont;
    int m_nFirstChar = 0;
    int m_nLastChar = 255;
    int m_nMaxWidth = 0;
    float m_fontBox[4] = {0, 0, 0, 0};
    float m_orientedFontBox[4] = {0, 0, 0, 0};
    std::string m_strFontName;
    std::string m_strFontType;
    std::string m_strEncoding;
    char** m_pEncodingArray = nullptr;
    int m_nWinCharSet = -1;
    Font_CIDSystemInfo m_cidSystemInfo;
    CFontInfo* m_pParentFont;
    std::unique_ptr<CToUnicodeSection> m_pToUnicodeSection;
    // The table the report's copy lost: still what extractors of the document read.
    std::unique_ptr<CToUnicodeSection> m_pRemovedToUnicodeSection;
    std::optional<host::FontProgramInfo> m_programInfo;
    std::unique_ptr<CFontDescriptor> m_pFontDescriptor;
    CFarEastEncoding m_farEastEncoding;
    std::vector<ASInt16> m_glyphWidths;
    std::vector<std::unique_ptr<CFontInfo>> m_descendantFonts;
    std::vector<::ErrorCode> m_errorStates;

    // Entries of the host's encoding array that AssignStandardEncodingNames filled with this
    // program's constant names; they are cleared before the array goes back to the host.
    std::bitset<256> m_assignedNames;
    long long m_nDecodedBytes = 0;
    bool m_bReadLimitHit = false;
};
