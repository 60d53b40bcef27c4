// Far-East scripts of CMap names and Windows character sets, and the title font that can draw
// a CJK font name.
#include <cstring>

#include "FontInfo.h"
#include "Service.h"

namespace {

// The predefined CMap names of each language, as the lists have always been written (a few
// names are misspelt in them and are therefore not recognised).
const char kJapaneseEncodings[] =
    "(83pv-RKSJ-H) (90ms-RKSJ-H) (90ms-RKSJ-V) (90msp-RKSJ-H) (90msp-RKSJ-V) "
    "(90pv-RKSJ-H)(Add-RKSJ-H) (Add-RKSJ-V) (EUC-H) (EUC-V) (Ext-RKSJ-H) (Ext-RKSJ-V) (H) "
    "(V)(UniJIS-UCS2-H) (UniJIS-UCS2-V) (UniJIS-UCS2-HW-H) (UniJIS-UCS2-HW-V)(UniJIS-UTF16-H) "
    "(UniJISUTF16-V)";
const char kKoreanEncodings[] =
    "(KSC-EUC-H) (KSC-EUC-V) (KSCms-UHC-H) (KSCms-UHC-V) (KSCms-UHC-HW-H)(KSCms-UHC-HW-V) "
    "(KSCpc-EUC-H) (UniKS-UCS2-H) (UniKS-UCS2-V)(UniKSUTF16-H) (UniKS-UTF16-V)";
const char kTraditionalChineseEncodings[] =
    "(B5pc-H) (B5pc-V) (HKscs-B5-H) (HKscs-B5-V) (ETen-B5-H) (ETen-B5-V)(ETenms-B5-H) "
    "(ETenms-B5-V) (CNS-EUCH) (CNS-EUC-V) (UniCNS-UCS2-H) (UniCNS-UCS2-V)(UniCNS-UTF16-H) "
    "(UniCNS-UTF16-V)";
const char kSimplifiedChineseEncodings[] =
    "(GB-EUC-H) (GB-EUC-V) (GBpc-EUC-H) (GBpc-EUC-V) (GBK-EUC-H) (GBK-EUC-V)(GBKp-EUC-H) "
    "(GBKp-EUCV) (GBK2K-H) (GBK2K-V) (UniGB-UCS2-H)(UniGBUCS2-V) (UniGB-UTF16-H) "
    "(UniGB-UTF16-V)";

// Windows character sets.
constexpr WINCHARSET kShiftJIS = 128;
constexpr WINCHARSET kHangul = 129;
constexpr WINCHARSET kGB2312 = 134;
constexpr WINCHARSET kBig5 = 136;

// Host script codes.
constexpr int kScriptJapanese = 1;
constexpr int kScriptTraditionalChinese = 2;
constexpr int kScriptKorean = 3;
constexpr int kScriptSimplifiedChinese = 25;

}  // namespace

// A null list matches nothing. The name is looked for in the text of the whole list, so the order
// and spacing of the entries play no part: "EUC-H" is found in the Japanese list through its entry
// (EUC-H). The comparison is case-sensitive.
bool CFarEastEncoding::IsPredefinedEncoding(const char* list, const std::string& name) {
    return list != nullptr && std::strstr(list, name.c_str()) != nullptr;
}

// Generates two overloads for a language, one asked by CMap name and one by Windows character set.
// Both are tests with a side effect: on a match they append the language's title font names to
// fonts, and without a match they leave fonts as it was.
#define FAR_EAST_LANGUAGE(Operation, list, charSet, language)                    \
    bool CFarEastEncoding::Operation(const std::string& name, FontList* fonts) { \
        if (!IsPredefinedEncoding(list, name)) return false;                     \
        PredefinedFonts(language, fonts);                                        \
        return true;                                                             \
    }                                                                            \
    bool CFarEastEncoding::Operation(WINCHARSET cs, FontList* fonts) {           \
        if (cs != charSet) return false;                                         \
        PredefinedFonts(language, fonts);                                        \
        return true;                                                             \
    }

// Each use ties a name list, a character set and a group of fonts to one language. A further
// language needs a line here and a test in both GetEncodingScript overloads.
FAR_EAST_LANGUAGE(IsJapanese, kJapaneseEncodings, kShiftJIS, languageJapanese)
FAR_EAST_LANGUAGE(IsKorean, kKoreanEncodings, kHangul, languageKorean)
FAR_EAST_LANGUAGE(IsTraditionalChinese, kTraditionalChineseEncodings, kBig5,
                  languageTraditionalChinese)
FAR_EAST_LANGUAGE(IsSimplifiedChinese, kSimplifiedChineseEncodings, kGB2312,
                  languageSimplifiedChinese)
#undef FAR_EAST_LANGUAGE

int CFarEastEncoding::GetEncodingScript(const std::string& name, FontList* fonts) {
    // Every list is asked (Korean only when Japanese did not match); the last match decides.
    int script = 0;
    if (IsJapanese(name, fonts))
        script = kScriptJapanese;
    else if (IsKorean(name, fonts))
        script = kScriptKorean;
    // This test and the next stand outside the else chain, so they still run after a Japanese or
    // Korean match. Each further match adds its fonts behind those already collected, even though
    // the script it replaces is lost.
    if (IsTraditionalChinese(name, fonts)) script = kScriptTraditionalChinese;
    if (IsSimplifiedChinese(name, fonts)) script = kScriptSimplifiedChinese;
    return script;
}

// A character set equals at most one of the four constants, so the order of the tests does not
// matter here. For example 134 fails the first three tests and gives script 25, while 0 matches
// none, gives script 0 and adds no fonts.
int CFarEastEncoding::GetEncodingScript(WINCHARSET cs, FontList* fonts) {
    int script = 0;
    if (IsJapanese(cs, fonts))
        script = kScriptJapanese;
    else if (IsKorean(cs, fonts))
        script = kScriptKorean;
    if (IsTraditionalChinese(cs, fonts)) script = kScriptTraditionalChinese;
    if (IsSimplifiedChinese(cs, fonts)) script = kScriptSimplifiedChinese;
    return script;
}

// Appends instead of replacing, so that several matches can build up one list. The order within a
// group is an order of preference, because CreateCIDTitleFont takes the first name the host can
// find.
void CFarEastEncoding::PredefinedFonts(language_type language, FontList* fonts) {
    // A null list means that the caller wants the script alone.
    if (fonts == nullptr) return;
    switch (language) {
        case languageJapanese:
            fonts->insert(fonts->end(),
                          {"KozGoPro-Medium", "KozMinProVI-Regular", "Hiragino Mincho Pro W3"});
            break;
        case languageKorean:
            fonts->insert(fonts->end(), {"AdobeMyungjoStd-Medium", "AppleMyungjo Regular"});
            break;
        case languageTraditionalChinese:
            fonts->insert(fonts->end(), {"AdobeMingStd-Light", "Apple LiSung Light"});
            break;
        case languageSimplifiedChinese:
            fonts->insert(fonts->end(), {"AdobeSongStd-Light", "STSong Regular"});
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------
// The font model's side.

int CFontInfo::GetEncodingScript() const {
    // The sources are tried in order: the character set, then the parent's answer, then the
    // encoding name. A descendant goes to its parent because the CMap name belongs to the Type0
    // font. The parent has no parent of its own, so the recursion ends after one step.
    CFarEastEncoding farEast;
    int charSet = GetWinCharSet();
    if (charSet != -1) return farEast.GetEncodingScript(static_cast<WINCHARSET>(charSet));
    if (m_pParentFont != nullptr) return m_pParentFont->GetEncodingScript();
    return farEast.GetEncodingScript(m_strEncoding);
}

// Script 0, the result when nothing matched, is the one that fails here. AcquireCIDGlyphWidths
// relies on this answer to decide whether a descendant's W array is read.
bool CFontInfo::IsFarEastEncoding() const {
    int script = GetEncodingScript();
    return script == kScriptJapanese || script == kScriptTraditionalChinese ||
           script == kScriptKorean || script == kScriptSimplifiedChinese;
}

// Needs m_strEncoding and the character set, which may come from a descendant, so Activate calls
// it after those have been read. Unlike GetEncodingScript it does not turn to the parent.
void CFontInfo::CreateCIDTitleFont() {
    try {
        CFarEastEncoding::FontList candidates;
        int charSet = GetWinCharSet();
        // The returned script is dropped; the calls are made for the candidates they collect.
        if (charSet == -1)
            m_farEastEncoding.GetEncodingScript(m_strEncoding, &candidates);
        else
            m_farEastEncoding.GetEncodingScript(static_cast<WINCHARSET>(charSet), &candidates);
        // The first candidate the system has becomes the title font. If none is found, or no
        // script matched, m_pdeCIDTitleFont stays as it was.
        for (const std::string& candidate : candidates) {
            PDSysFontAttrs attrs;
            attrs.name = gCoreHFT->AtomFromString(candidate.c_str());
            PDSysFont sysFont = gPDSysFontHFT->PDFindSysFont(&attrs, sizeof attrs, 1);
            if (sysFont != nullptr) {
                m_pdeCIDTitleFont.Reset(gPDFEditWriteHFT->PDEFontCreateFromSysFont(sysFont, 3));
                break;
            }
        }
    } catch (const host::Error&) {
        // A failure costs the title font and nothing else: the exception ends here and the
        // activation goes on.
        Service.ExceptionAlert("CreateCIDTitleFont");
    }
}

bool CFontInfo::IsFarEastTitleFontNeeded(const std::string& name) {
    int length = 0;
    char* text = GetPDFMatchText(name, &length);
    // The lengths are compared first, so memcmp runs only when both texts have name.size() bytes
    // and cannot read past the shorter one. A null text counts as no difference.
    bool differs = text != nullptr && (static_cast<size_t>(length) != name.size() ||
                                       std::memcmp(text, name.data(), name.size()) != 0);
    // The text is released only after the comparison above has finished with it.
    FreePDFMatchText(text);
    return differs && static_cast<bool>(m_pdeCIDTitleFont);
}
