// The font model: reading a font's dictionary once, and answering from what was read.
#include "FontInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GlyphalyzerMenu.h"
#include "Holders.h"
#include "PluginLimits.h"
#include "ProgressBar.h"
#include "Service.h"
#include "host/font_entries.h"

// szStandardEncoding, szSymbolEncoding and szZapfDingBatsEncoding, generated from the
// font packages by tools/gen_glyph_tables.py.
#include "EncodingTables.inc"

namespace {

bool IsType(const CosObj& obj, CosType type) { return gCosHFT->CosObjGetType(obj) == type; }

bool IsNumber(const CosObj& obj) {
    CosType type = gCosHFT->CosObjGetType(obj);
    return type == CosInteger || type == CosReal;
}

// How the model reads objects for the entry readers it shares with the host: a number is an
// integer or a real with its value. What the model keeps of a number is decided where it
// keeps it.
struct CosAccess {
    using Obj = CosObj;
    // Leaves *value untouched when the object is not a number, so the result has to be tested
    // before the value is used.
    bool Number(const CosObj& obj, double* value) const {
        if (!IsNumber(obj)) return false;
        *value = gCosHFT->CosFloatValue(obj);
        return true;
    }
    bool Integer(const CosObj& obj, long long* value) const {
        if (!IsType(obj, CosInteger)) return false;
        *value = gCosHFT->CosIntegerValue(obj);
        return true;
    }
    bool IsArray(const CosObj& obj) const { return IsType(obj, CosArray); }
    // A negative length is raised to 0 before the cast; as a size_t, -1 would become an enormous
    // count.
    size_t Length(const CosObj& array) const {
        return static_cast<size_t>(std::max<ASInt32>(0, gCosHFT->CosArrayLength(array)));
    }
    CosObj Item(const CosObj& array, size_t index) const {
        return gCosHFT->CosArrayGet(array, static_cast<ASInt32>(index));
    }
    // A missing key gives a default object instead of a lookup, so the shared readers can ask for
    // optional entries without testing for them first.
    CosObj Key(const CosObj& dict, const char* key) const {
        return gCosHFT->CosDictKnown(dict, key) ? gCosHFT->CosDictGet(dict, key) : CosObj();
    }
};

// The model keeps the integer value of each number of W and FontBBox (as the Cos layer
// gives it: truncated towards zero, saturated to 32 bits), where the host keeps the exact
// numbers to place text with. What the report prints and draws follows from these integers,
// so they stay: a CID width above 32767 wraps to a negative value and so counts as no width
// (the host's 256-code table, which simple fonts take their widths from, rounds and clamps
// instead), and a Type3 page's glyph cells sit where the integer box puts them.
ASInt16 ReportWidth(double width) {
    // For example 500.9 is kept as 500, and 40000 becomes 40000 - 65536 = -25536, which
    // HasGlyphWidth rejects.
    return static_cast<ASInt16>(host::entries::IntegerValue(width));
}
float ReportBoxValue(double value) {
    return static_cast<float>(host::entries::IntegerValue(value));
}

// The value of key when it is an integer.
bool IntegerOf(const CosObj& dict, const char* key, int& value) {
    // On every false return value keeps what the caller had in it. The callers depend on that for
    // their defaults, such as a Supplement of 0 or a character set of -1.
    if (!gCosHFT->CosDictKnown(dict, key)) return false;
    CosObj obj = gCosHFT->CosDictGet(dict, key);
    if (!IsType(obj, CosInteger)) return false;
    value = gCosHFT->CosIntegerValue(obj);
    return true;
}

std::string StringOf(const CosObj& obj) {
    ASInt32 length = 0;
    const char* bytes = gCosHFT->CosStringValue(obj, &length);
    // The string is built from the length and not from a terminator, so zero bytes inside it
    // survive. A null pointer or an empty value gives an empty string.
    return bytes != nullptr && length > 0 ? std::string(bytes, length) : std::string();
}

}  // namespace

// Stores the object and the parent without asking the host anything; the reading is left to
// Activate. The parent is a plain pointer and must outlive this font.
CFontInfo::CFontInfo(CosObj font, CFontInfo* parent)
    : m_cosFont(std::move(font)), m_pParentFont(parent) {
    // This stays the answer when CIDSystemInfo has no integer Supplement.
    m_cidSystemInfo.supplement = 0;
}

CFontInfo::~CFontInfo() {
    // Host calls cannot throw out of a destructor; what cannot be released is left to the
    // host's document.
    m_pdeFont.Reset();
    try {
        if (m_pEncodingArray != nullptr) {
            // The names AssignStandardEncodingNames put in are this program's constants,
            // not the host's to free.
            for (int code = 0; code < 256; ++code)
                if (m_assignedNames.test(code)) m_pEncodingArray[code] = nullptr;
            // The array came from PDFontGetEncodingArray in Activate and goes back together with
            // the font it was asked for.
            gPDModelHFT->PDFontFreeEncodingArray(m_pdFont, m_pEncodingArray);
        }
    } catch (...) {
    }
    m_pToUnicodeSection.reset();
    m_pFontDescriptor.reset();
    m_pdeCIDTitleFont.Reset();
    // Descendants hold a plain pointer to this font, so they are destroyed while it is still
    // whole.
    m_descendantFonts.clear();
    m_errorStates.clear();
}

// Object 12 of generation 0 gives " (12 0 R)". The leading blank lets the text be appended
// directly to a name.
std::string ObjectReferenceText(int number, int generation) {
    return " (" + std::to_string(number) + " " + std::to_string(generation) + " R)";
}

// Gives a nameless Type3 font a name that tells it from others of its kind. It must run after
// Activate, which sets the name and type tested here. The number is taken from the object passed
// in, because m_cosFont may be a copy with a different number.
void CFontInfo::NameAfterObject(const CosObj& original) {
    if (!m_strFontName.empty() || m_strFontType != "Type3") return;
    try {
        const ASInt32 number = gCosHFT->CosObjGetID(original);
        // A direct object has no number of its own to show, so the name is left empty.
        if (number <= 0) return;
        m_strFontName = Service.GetStringByID(13) +
                        ObjectReferenceText(number, gCosHFT->CosObjGetGeneration(original));
    } catch (...) {
        // The font stays without a name, as before.
    }
}

// Returns -1 when the host can make no font of the object or an exception gets this far, otherwise
// 0. The acquiring steps mostly catch host errors themselves, so one bad entry costs its own value
// and not the rest. Their order matters, since later steps use what earlier ones stored.
int CFontInfo::Activate() {
    try {
        if (IsType(m_cosFont, CosNull)) return -1;
        m_pdFont = gPDModelHFT->PDFontFromCosObj(m_cosFont);
        m_pdeFont.Reset(gPDFEditWriteHFT->PDEFontCreateFromCosObj(&m_cosFont));
        if (!m_pdeFont) return -1;
        m_strFontName = Service.GetPDFontName(m_pdFont, false);
        const char* subtype = gCoreHFT->AtomGetString(gPDModelHFT->PDFontGetSubtype(m_pdFont));
        m_strFontType = subtype != nullptr ? subtype : "";
        // The array is indexed by character code, and a null entry means that the code has no
        // name. It may itself be null, so its users test it first.
        m_pEncodingArray = gPDModelHFT->PDFontGetEncodingArray(m_pdFont);
        AcquireFontBox();
        // Has to come before the descendants are activated, because they read this font's encoding
        // to decide about their widths.
        AcquireEncodingSection();
        if (m_pToUnicodeSection == nullptr)
            m_pToUnicodeSection = std::make_unique<CToUnicodeSection>(this);
        // The descriptor is stored before it is parsed. Parsing calls back into this font, through
        // ReadDecodedStream for the streams and AddErrorState for a font program that does not
        // decode.
        if (m_pFontDescriptor == nullptr) {
            m_pFontDescriptor = std::make_unique<CFontDescriptor>(this);
            m_pFontDescriptor->ParseFontDescriptor();
        }
        AcquireFirstLast();
        AcquireWinCharSet();
        // Activates the descendants completely, widths included. The steps below depend on it:
        // AcquireGlyphWidths chooses its source by whether there are descendants and copies their
        // finished lists.
        AcquireDescendantFont();
        AcquireGlyphWidths();
        AcquireCIDSystemInfo();
        CreateCIDTitleFont();
        // The progress bar is optional, so a run without one skips this.
        if (pProgressBar != nullptr) pProgressBar->SetFontsInfo(m_strFontName, 0);
        return 0;
    } catch (...) {
        Service.ExceptionAlert("Font Activate");
        return -1;
    }
}

// ---------------------------------------------------------------------------------------
// Acquiring steps of the activation.

void CFontInfo::AcquireFontBox() {
    try {
        const CosAccess access;
        const host::entries::Box box =
            host::entries::ReadBox(access, access.Key(m_cosFont, "FontBBox"));
        // An element that is not a number leaves its own slot unchanged, and the elements after it
        // keep their positions. A left edge of -100.7 is stored as -100.
        for (size_t i = 0; i < box.count; ++i) {
            if (box.number[i]) m_fontBox[i] = ReportBoxValue(box.value[i]);
        }
        // Gives the oriented box a usable value at once, so GetFontBoxOffset works even if
        // OrientateFontBox has not been called.
        std::copy(m_fontBox, m_fontBox + 4, m_orientedFontBox);
    } catch (const host::Error&) {
        Service.ExceptionAlert("AcquireFontBox");
    }
}

void CFontInfo::AcquireEncodingSection() {
    const char* name = gPDModelHFT->PDFontGetEncodingName(m_pdFont);
    try {
        // A name known to the host is kept as it is, since the CMap tests and IsVerticalEncoding
        // compare it literally.
        if (name != nullptr) {
            m_strEncoding = name;
            return;
        }
        // Without a name the encoding gets one of two fixed texts: number 23 when at least one
        // code has a glyph name, number 22 when none has or there is no array. The search stops at
        // the first name found.
        bool custom = false;
        for (int code = 0; m_pEncodingArray != nullptr && code < 256 && !custom; ++code)
            custom = m_pEncodingArray[code] != nullptr;
        m_strEncoding = Service.GetStringByID(custom ? 23 : 22);
    } catch (const host::Error&) {
        Service.ExceptionAlert("Font - AcquireEncodingSection");
    }
}

void CFontInfo::AcquireFirstLast() {
    try {
        // The integer objects of the Cos layer are 32-bit values already.
        const host::entries::CodeRange range = host::entries::ReadCodeRange(CosAccess{}, m_cosFont);
        m_nFirstChar = static_cast<int>(range.first);
        m_nLastChar = static_cast<int>(range.last);
    } catch (const host::Error&) {
        Service.ExceptionAlert("AcquireFirstLast");
    }
}

void CFontInfo::AcquireWinCharSet() {
    try {
        // If the entry is absent or not an integer the member keeps its value; GetWinCharSet takes
        // -1 as a sign to ask the first descendant.
        IntegerOf(m_cosFont, "WinCharSet", m_nWinCharSet);
    } catch (const host::Error&) {
        Service.ExceptionAlert("AcquireWinCharSet");
    }
}

// Returns 0 also when there is nothing to read, and -1 only after a host error. Descendants added
// before the error stay in the list.
int CFontInfo::AcquireDescendantFont() {
    try {
        // Descendants nest once: a descendant's own DescendantFonts (which may lead back to
        // its parent) is not followed.
        if (m_pParentFont != nullptr) return 0;
        if (!gCosHFT->CosDictKnown(m_cosFont, "DescendantFonts")) return 0;
        CosObj fonts = gCosHFT->CosDictGet(m_cosFont, "DescendantFonts");
        if (!IsType(fonts, CosArray)) return 0;
        ASInt32 count = gCosHFT->CosArrayLength(fonts);
        for (ASInt32 i = 0; i < count; ++i) {
            // The bound counts the descendants accepted, not the array elements looked at, so
            // skipped elements do not use it up.
            if (static_cast<int>(m_descendantFonts.size()) >=
                CurrentPluginLimits().maxDescendantFonts) {
                NoteReadLimit();
                break;
            }
            CosObj font = gCosHFT->CosArrayGet(fonts, i);
            // Elements that are not dictionaries are passed over, and so is a reference back to
            // this font, which would otherwise become its own descendant.
            if (!IsType(font, CosDict) || gCosHFT->CosObjEqual(font, m_cosFont)) continue;
            // The descendant must be in the list before it is activated: while reading its widths
            // it asks this font for its script, and this font in turn asks its first descendant
            // for the character set. The result of Activate is not used, so a descendant that
            // failed stays in the list, possibly without a descriptor.
            m_descendantFonts.push_back(std::make_unique<CFontInfo>(font, this));
            m_descendantFonts.back()->Activate();
        }
        return 0;
    } catch (const host::Error&) {
        Service.ExceptionAlert("AcquireDescendantFont");
        return -1;
    }
}

void CFontInfo::AcquireCIDSystemInfo() {
    try {
        if (!gCosHFT->CosDictKnown(m_cosFont, "CIDSystemInfo")) return;
        CosObj info = gCosHFT->CosDictGet(m_cosFont, "CIDSystemInfo");
        if (!IsType(info, CosDict)) return;
        // Each part is taken only if it has the right type, so one bad entry does not cost the
        // others. A missing Registry or Ordering stays empty, and GetCIDSystemInfo then reports no
        // information.
        CosObj registry = gCosHFT->CosDictGet(info, "Registry");
        if (IsType(registry, CosString)) m_cidSystemInfo.registry = StringOf(registry);
        CosObj ordering = gCosHFT->CosDictGet(info, "Ordering");
        if (IsType(ordering, CosString)) m_cidSystemInfo.ordering = StringOf(ordering);
        IntegerOf(info, "Supplement", m_cidSystemInfo.supplement);
    } catch (const host::Error&) {
        Service.ExceptionAlert("AcquireCIDSystemInfo");
    }
}

// An optional step outside Activate. It does nothing without the host's extraction functions, for
// a descendant, or once an answer has been stored.
void CFontInfo::AcquireFontProgram() {
    // The Type0 font asks for its descendant's program; the descendant's own model does not.
    if (gExtractsAsHFT == nullptr || m_pParentFont != nullptr || m_programInfo) return;
    try {
        host::FontProgramInfo info;
        gExtractsAsHFT->GetFontProgramInfo(m_cosFont, &info);
        // Stored before it is judged, so that a font without a program is not asked about again
        // and its errors are added once. If the call above throws, nothing is stored.
        m_programInfo = info;
        if (info.kind == host::kProgramNone) return;
        if (!info.loads) {
            // A FontFile3 that does not even decode has said so already.
            const CFontInfo* descendant = GetNthDescendantFonts(0);
            if (!HasErrorState(errEmbeddedFontCorrupt) &&
                (descendant == nullptr || !descendant->HasErrorState(errEmbeddedFontCorrupt)))
                AddErrorState(errEmbeddedFontCorrupt);
        } else if (!info.kindMatches) {
            // The kind is judged only for a program that loads, so this call reports a corrupt
            // program or a wrong kind, not both.
            AddErrorState(errFontProgramKind);
        }
    } catch (const host::Error& e) {
        // A document whose programs exceed the host's budget is no fault of this font: its
        // program stays unknown, as a cut made by any other safety bound.
        if (e.Code() == errLimitExceeded)
            NoteReadLimit();
        else
            Service.ExceptionAlert("AcquireFontProgram");
    }
}

// ---------------------------------------------------------------------------------------
// Accessors and predicates.

int CFontInfo::GetWinCharSet() const {
    // The font's own value has precedence. The first descendant has no descendants itself, so the
    // question goes down one level at most.
    if (m_nWinCharSet == -1 && !m_descendantFonts.empty())
        return m_descendantFonts.front()->GetWinCharSet();
    return m_nWinCharSet;
}

CFontInfo* CFontInfo::GetNthDescendantFonts(int n) const {
    // A number out of range gives null, which lets callers ask for descendant 0 of a simple font
    // without testing first.
    if (n < 0 || n >= GetNumOfDescendantFonts()) return nullptr;
    return m_descendantFonts[n].get();
}

// When there are descendants the first one answers alone, and values on this font are not
// considered. On false *out is left untouched. Registry and Ordering are required, Supplement is
// not.
bool CFontInfo::GetCIDSystemInfo(Font_CIDSystemInfo* out) const {
    if (!m_descendantFonts.empty()) return m_descendantFonts.front()->GetCIDSystemInfo(out);
    if (m_cidSystemInfo.registry.empty() || m_cidSystemInfo.ordering.empty()) return false;
    *out = m_cidSystemInfo;
    return true;
}

// Prefers the font's own program and otherwise takes the first descendant that has one, since a
// Type0 font keeps its program there. 0 means that none was found.
long CFontInfo::GetFontFileLength() const {
    if (m_pFontDescriptor == nullptr) return 0;
    if (m_pFontDescriptor->GetFontFileLength() != 0) return m_pFontDescriptor->GetFontFileLength();
    for (const auto& descendant : m_descendantFonts) {
        // A descendant whose activation failed early has no descriptor.
        const CFontDescriptor* descriptor = descendant->GetFontDescriptor();
        if (descriptor != nullptr && descriptor->GetFontFileLength() > 0)
            return descriptor->GetFontFileLength();
    }
    return 0;
}

// A map without entries is reported as null, so callers need a single test to know that there is
// something to look up.
CIndexToUnicodeMap* CFontInfo::GetBFCharMap() const {
    if (m_pToUnicodeSection == nullptr) return nullptr;
    CIndexToUnicodeMap* map = m_pToUnicodeSection->GetBFCharMap();
    return map != nullptr && map->GetSize() > 0 ? map : nullptr;
}

// Prefers the current map and falls back to the one ClearToUnicodeSection put aside. After a
// removal GetBFCharMap therefore gives null while text can still be extracted through this method.
CIndexToUnicodeMap* CFontInfo::GetExtractionMap() const {
    if (CIndexToUnicodeMap* map = GetBFCharMap(); map != nullptr) return map;
    if (m_pRemovedToUnicodeSection == nullptr) return nullptr;
    CIndexToUnicodeMap* map = m_pRemovedToUnicodeSection->GetBFCharMap();
    return map != nullptr && map->GetSize() > 0 ? map : nullptr;
}

long CFontInfo::GetToUnicodeLenght() const {
    return m_pToUnicodeSection != nullptr ? m_pToUnicodeSection->GetToUnicodeLenght() : 0;
}

// The text returned has to be given back through FreePDFMatchText, also when the comparison it was
// made for fails.
char* CFontInfo::GetPDFMatchText(const std::string& name, int* length) {
    return Service.GetPDFMatchText(name, length);
}

void CFontInfo::FreePDFMatchText(char* text) { Service.FreePDFMatchText(text); }

bool CFontInfo::IsMultiByte() const {
    return m_pdeFont && gPDFEditReadHFT->PDEFontIsMultiByte(m_pdeFont.Get());
}

bool CFontInfo::IsEmbedded() const {
    if (m_pdFont != nullptr && gPDModelHFT->PDFontIsEmbedded(m_pdFont)) return true;
    return !m_descendantFonts.empty() && m_descendantFonts.front()->IsEmbedded();
}

// A subset name has six characters and a plus sign in front, as in ABCDEF+Name, so the sign is at
// index 6 and the name needs at least 7 characters. Failing that, the descriptor is asked, which
// also accepts a CharSet, and then the first descendant.
bool CFontInfo::IsSubset() const {
    if (m_strFontName.size() >= 7 && m_strFontName[6] == '+') return true;
    if (m_pFontDescriptor != nullptr && m_pFontDescriptor->IsSubset()) return true;
    return !m_descendantFonts.empty() && m_descendantFonts.front()->IsSubset();
}

bool CFontInfo::IsCompact() const {
    return m_pFontDescriptor != nullptr && m_pFontDescriptor->IsCompact();
}

bool CFontInfo::IsOpenType() const {
    return m_pFontDescriptor != nullptr && m_pFontDescriptor->IsOpenType();
}

bool CFontInfo::IsSymbolicGlyphs() const {
    return m_pFontDescriptor != nullptr && m_pFontDescriptor->IsSymbolic();
}

// A descriptor that is present rules a core font out, whatever it holds; IsEmpty is true only
// while the descriptor object is null. The type must then be one of two fixed texts.
bool CFontInfo::IsPDFCoreFont() const {
    if (m_pFontDescriptor != nullptr && !m_pFontDescriptor->IsEmpty()) return false;
    return m_strFontType == Service.GetStringByID(34) || m_strFontType == Service.GetStringByID(25);
}

bool CFontInfo::IsVerticalEncoding() const {
    const std::string& e = m_strEncoding;
    // Accepts "V" itself and names such as "90ms-RKSJ-V". The size test comes first because size()
    // - 2 would wrap around for a shorter name.
    return e == "V" || (e.size() > 2 && e.compare(e.size() - 2, 2, "-V") == 0);
}

// Holds the null and range checks for the encoding array, so that IsNotdefEncoding can index it
// directly afterwards.
bool CFontInfo::HasEncoding(int code) const {
    return m_pEncodingArray != nullptr && code >= 0 && code <= 255 &&
           m_pEncodingArray[code] != nullptr;
}

bool CFontInfo::IsNotdefEncoding(int code) const {
    return HasEncoding(code) && std::strcmp(m_pEncodingArray[code], ".notdef") == 0;
}

bool CFontInfo::HasToUnicodeSection() const {
    return m_pToUnicodeSection != nullptr && m_pToUnicodeSection->HasToUnicodeSection();
}

// The first descendant is asked before the font's own descriptor, and either is enough.
bool CFontInfo::HasCIDSet() const {
    if (!m_descendantFonts.empty() && m_descendantFonts.front()->HasCIDSet()) return true;
    return m_pFontDescriptor != nullptr && m_pFontDescriptor->HasCIDSet();
}

bool CFontInfo::HasCharSet() const {
    if (!m_descendantFonts.empty() && m_descendantFonts.front()->HasCharSet()) return true;
    return m_pFontDescriptor != nullptr && m_pFontDescriptor->HasCharSet();
}

bool CFontInfo::HasErrorState(::ErrorCode e) const {
    return std::find(m_errorStates.begin(), m_errorStates.end(), e) != m_errorStates.end();
}

// ---------------------------------------------------------------------------------------
// Changes made by the font pages.

void CFontInfo::AddErrorState(::ErrorCode e) { m_errorStates.push_back(e); }

void CFontInfo::ClearToUnicodeSection() {
    // The section is moved aside, not destroyed, because GetExtractionMap still needs it. The null
    // test protects it on a second call, which would otherwise overwrite the kept section with
    // nothing.
    if (m_pToUnicodeSection != nullptr) m_pRemovedToUnicodeSection = std::move(m_pToUnicodeSection);
    m_pToUnicodeSection.reset();
}

// Fills the unnamed codes of a simple font that is neither embedded nor symbolic, so that
// HasEncoding and its users see names there. It needs the type, descriptor and array that Activate
// reads.
void CFontInfo::AssignStandardEncodingNames() {
    if (IsSymbolicGlyphs() || IsEmbedded() || m_pEncodingArray == nullptr ||
        m_strFontType != Service.GetStringByID(34))
        return;
    // The standard table serves every font except the two whose names select a table of their own.
    const char* const* names = szStandardEncoding;
    if (m_strFontName == "Symbol")
        names = szSymbolEncoding;
    else if (m_strFontName == "ZapfDingbats")
        names = szZapfDingBatsEncoding;
    for (int code = 0; code < 256; ++code) {
        // A name from the host is never replaced. The codes filled here are marked, since the
        // destructor has to tell them from names the host allocated.
        if (m_pEncodingArray[code] != nullptr) continue;
        // The host's array holds mutable pointers; these entries are never written through
        // and are taken out again before the array goes back to the host.
        m_pEncodingArray[code] = const_cast<char*>(names[code]);
        m_assignedNames.set(code);
    }
}

// Recomputes the oriented box from the unchanged m_fontBox, so repeated calls do not add up. The
// pointer returned leads to the member: the next call overwrites its contents, and
// GetFontBoxOffset uses whatever was set last.
float* CFontInfo::OrientateFontBox(TextOrientation fontOrientation, TextOrientation combined) {
    const float left = m_fontBox[0], bottom = m_fontBox[1], right = m_fontBox[2],
                top = m_fontBox[3];
    // Only the vertical edges change. With a box of 0 -200 1000 800, this case exchanges them to
    // give 0 800 1000 -200.
    if (combined == TextOrientation180 && fontOrientation == TextOrientation0) {
        m_orientedFontBox[0] = left;
        m_orientedFontBox[1] = top;
        m_orientedFontBox[2] = right;
        m_orientedFontBox[3] = bottom;
    } else if (combined == TextOrientation180) {
        // The same box becomes 0 -800 1000 200 here: mirrored at the baseline, with the smaller
        // value still in the bottom slot.
        m_orientedFontBox[0] = left;
        m_orientedFontBox[1] = -top;
        m_orientedFontBox[2] = right;
        m_orientedFontBox[3] = -bottom;
    } else {
        std::copy(m_fontBox, m_fontBox + 4, m_orientedFontBox);
    }
    return m_orientedFontBox;
}

// Scales the part of the box below the baseline to a text size. With bottom -200, top 800 and size
// 12 the height is 1000 and the result 12 * -200 / 1000 = -2.4. A box that does not reach below
// the baseline gives 0.
float CFontInfo::GetFontBoxOffset(float size) const {
    const float bottom = m_orientedFontBox[1], top = m_orientedFontBox[3];
    if (bottom < 0) {
        float height = std::fabs(top - bottom);
        // Fails for a box lying wholly below the baseline, such as -500 to -300 with a height of
        // 200. It also keeps a height of 0 out of the division, because bottom is not 0 here.
        if (height >= std::fabs(bottom)) return size * bottom / height;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Glyph widths.

void CFontInfo::AcquireGlyphWidths() {
    // A descendant reads its own W array, a font with descendants copies their lists, and a simple
    // font asks the host. As descendants are activated first, their lists are complete when the
    // second branch runs.
    if (m_pParentFont != nullptr)
        AcquireCIDGlyphWidths();
    else if (!m_descendantFonts.empty())
        AcquireDescendantGlyphWidths();
    else
        Acquire256GlyphWidths();
}

void CFontInfo::Acquire256GlyphWidths() {
    try {
        // Starts at zero, so a code the host does not fill in has width 0.
        ASInt16 widths[256] = {};
        gPDFEditReadHFT->PDEFontGetWidths(m_pdeFont.Get(), widths);
        for (ASInt16 width : widths) {
            // One entry is added per code, so in a simple font the index into m_glyphWidths is the
            // character code.
            m_glyphWidths.push_back(width);
            if (width > m_nMaxWidth) m_nMaxWidth = width;
        }
    } catch (const host::Error&) {
        // Without widths every code simply has none.
    }
}

void CFontInfo::AcquireDescendantGlyphWidths() {
    try {
        for (const auto& descendant : m_descendantFonts) {
            const std::vector<ASInt16>& widths = descendant->GetGlyphsWidthArray();
            int count = static_cast<int>(widths.size());
            if (count == 0) continue;
            // Makes room before storing and never shrinks the list, so descendants of different
            // lengths can follow each other. Where they overlap, the later one's width stays.
            ResizeGlyphsWidthArray(count);
            for (int i = 0; i < count; ++i) StoreWidth(i, widths[i]);
        }
    } catch (const host::Error&) {
        Service.ExceptionAlert("AcquireDescendantGlyphWidths");
    }
}

void CFontInfo::AcquireCIDGlyphWidths() {
    std::string encoding = m_pParentFont->GetEncoding();
    // W is indexed by CID, and it is read only under an Identity or a recognised Far East
    // encoding. With another encoding the list stays empty and GetGlyphWidth gives -1 for each
    // index.
    if (encoding != "Identity-H" && encoding != "Identity-V" && !m_pParentFont->IsFarEastEncoding())
        return;
    // Stores the entries the shared walk finds: a `c [...]` entry extends the list to its
    // last CID and a range to its last CID even when that lies below its first.
    struct Sink {
        CFontInfo& font;
        // Counts the stores over the whole array, not per entry, so many overlapping ranges share
        // one bound.
        long long stores = 0;
        bool cut = false;
        long long maxStores = CurrentPluginLimits().maxWidthStores;
        bool Open() const { return stores < maxStores; }
        void Cut() { cut = true; }
        void List(uint32_t first, uint32_t count) {
            // An entry starting at CID 10 with three widths asks for 13 elements, enough for CIDs
            // 10 to 12.
            font.ResizeGlyphsWidthArray(static_cast<int>(first + count));
        }
        void ListWidth(uint32_t cid, const double* width) {
            // Counted even when the element is not a number. Such an element stores nothing and
            // leaves the width already at its place.
            ++stores;
            if (width != nullptr) font.StoreWidth(static_cast<int>(cid), ReportWidth(*width));
        }
        void Range(uint32_t first, uint32_t last, double width) {
            font.ResizeGlyphsWidthArray(static_cast<int>(last) + 1);
            const ASInt16 w = ReportWidth(width);
            // The counter is wider than last, so it cannot wrap around at the top of the 32-bit
            // range and loop forever. The bound is tested at every step because a single range can
            // be long enough to exhaust it.
            for (long long cid = first; cid <= last && Open(); ++cid, ++stores)
                font.StoreWidth(static_cast<int>(cid), w);
        }
    };
    try {
        if (!gCosHFT->CosDictKnown(m_cosFont, "W")) return;
        Sink sink{*this};
        host::entries::ReadCidWidths(CosAccess{}, gCosHFT->CosDictGet(m_cosFont, "W"),
                                     {SIZE_MAX, static_cast<double>(kMaxCID)}, sink);
        // The widths stored up to the cut remain in use; the note records that the list may be
        // incomplete.
        if (sink.cut || !sink.Open()) NoteReadLimit();
    } catch (const host::Error&) {
        Service.ExceptionAlert("AcquireCIDGlyphWidths");
    }
}

// The index must already lie inside the list, which callers ensure with ResizeGlyphsWidthArray.
// The maximum is compared with the narrowed value, so a width that wrapped to a negative number
// does not raise it.
void CFontInfo::StoreWidth(int index, int width) {
    m_glyphWidths[index] = static_cast<ASInt16>(width);
    if (m_glyphWidths[index] > m_nMaxWidth) m_nMaxWidth = m_glyphWidths[index];
}

// Grows the list so that indexes 0 to count - 1 exist, and leaves a longer list alone. Growing to
// 13 makes 14 elements, the new ones 0, so CIDs skipped between entries have width 0.
void CFontInfo::ResizeGlyphsWidthArray(int count) {
    if (count >= 0 && static_cast<int>(m_glyphWidths.size()) < count)
        m_glyphWidths.resize(static_cast<size_t>(count) + 1, 0);
}

// 0 counts as a width; a negative value does not.
bool CFontInfo::HasGlyphWidth(int index) const {
    return index >= 0 && index < static_cast<int>(m_glyphWidths.size()) &&
           m_glyphWidths[index] >= 0;
}

// Outside the list the result is -1. A stored negative value is returned as it is, so callers
// should test for less than 0 or ask HasGlyphWidth.
int CFontInfo::GetGlyphWidth(int index) const {
    if (index < 0 || index >= static_cast<int>(m_glyphWidths.size())) return -1;
    return m_glyphWidths[index];
}

// ---------------------------------------------------------------------------------------
// Reading streams within the font's bounds.

long CFontInfo::ReadDecodedStream(const CosObj& stream, long long bound, std::vector<char>& out,
                                  bool stopAtFirst, long long cap) {
    // The buffer always ends in a zero byte that the returned count leaves out. Setting it first
    // means that a bound of 0 or less, or a failure to open the stream, also leaves a terminated
    // empty buffer.
    out.assign(1, 0);
    if (bound <= 0) return 0;
    // The smallest of three bounds applies: the caller's, the cap and what remains of the font's
    // total for decoded data. A CIDSet stored in 10 bytes has a bound of 10001, but its cap of
    // 8192 decides if the total allows it.
    long long limit =
        std::min({bound, cap, CurrentPluginLimits().maxDecodedFontData - m_nDecodedBytes});
    if (limit < 0) limit = 0;

    // The holder closes the stream if a read below throws.
    holders::StmHolder stm(gCosHFT->CosStreamOpenStm(stream, cosOpenFiltered));
    long long total = 0;
    bool more = false;
    constexpr long long kChunk = 64 * 1024;
    out.clear();
    while (total < limit) {
        long long want = std::min(stopAtFirst ? 1LL : kChunk, limit - total);
        // The buffer grows by one chunk at a time, so memory follows the data that really arrives
        // and not the bound, which can be far larger.
        out.resize(static_cast<size_t>(total + want));
        ASInt32 got =
            gCosHFT->ASStmRead(out.data() + total, 1, static_cast<ASInt32>(want), stm.Get());
        // The end of the data and a failed read both stop the loop; what was read before is kept.
        if (got <= 0) break;
        total += std::min<long long>(got, want);
        if (stopAtFirst) break;
    }
    // Only a cut made by the safety bounds is worth telling, not the caller's own bound.
    if (!stopAtFirst && limit < bound && total == limit) {
        // Reaching the limit does not show whether the stream ended exactly there. Trying one more
        // byte does, and that byte is not added to the result.
        char probe = 0;
        more = gCosHFT->ASStmRead(&probe, 1, 1, stm.Get()) > 0;
    }
    stm.Reset();
    // Cuts off the part of the last chunk that was not filled before the closing zero byte is
    // added.
    out.resize(static_cast<size_t>(total));
    out.push_back(0);
    // Charged to the font, so that each stream read leaves less for the next.
    m_nDecodedBytes += total;
    if (more) NoteReadLimit();
    return static_cast<long>(total);
}
