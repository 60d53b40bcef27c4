/*
 * Works out what a form field's widget shows: its kind from the FT and Ff entries, its font, size
 * and matrix from the form component's default appearance, and its text from the value, the button
 * caption or the list of options. The constructor runs these steps in order, because the text step
 * picks its source by the kind found before it. The font's name is matched against the global
 * fontArray, through the newest live index or, without one, by a plain walk. Entries are read
 * through one lookup that can climb the Parent links.
 */
#include "AcroFormAnotation.h"

#include "GlyphalyzerMenu.h"
#include "PluginLimits.h"
#include "Service.h"

namespace {

CAcroFieldFontIndex* currentFontIndex = nullptr;

}  // namespace

// Indexes nest as a stack: each remembers the one it displaces and the destructor puts that back,
// so they have to be destroyed in reverse order of creation.
CAcroFieldFontIndex::CAcroFieldFontIndex() : m_pPrevious(currentFontIndex) {
    currentFontIndex = this;
}

CAcroFieldFontIndex::~CAcroFieldFontIndex() { currentFontIndex = m_pPrevious; }

CAcroFieldFontIndex* CAcroFieldFontIndex::Current() { return currentFontIndex; }

// The walk resumes at m_nNext. With fonts named A, B, A, C, Find("C") reads four names and keeps
// the first A; Find("B") is then answered from the map, and Find("X") returns null without another
// name query.
PDFont CAcroFieldFontIndex::Find(const std::string& name) {
    auto known = m_mapFirstByName.find(name);
    if (known != m_mapFirstByName.end()) return known->second;
    // Names are learnt in fontArray's order; a font whose name the host cannot give stops
    // here, as it would stop the walk, and is asked again next time.
    while (m_nNext < fontArray.size()) {
        PDFont font = fontArray[m_nNext];
        if (font) {
            std::string fontName = Service.GetPDFontName(font, true);
            // emplace leaves an existing entry alone, so of two fonts with one name the earlier in
            // fontArray wins.
            m_mapFirstByName.emplace(fontName, font);
            ++m_nNext;
            if (fontName == name) return font;
        } else {
            ++m_nNext;
        }
    }
    return nullptr;
}

CAcroFormField::CAcroFormField(const PDAnnot& annot) : m_pdAnnot(annot) {
    ParseAcroFieldType();
    if (gFormsHFT) m_cosField = gFormsHFT->AFFieldFromWidget(GetAcroFieldCosObj());
    AcquireAcroFieldText();
}

// All bits of t must be set, so a variant also passes for its base: a password field, 0x12, has
// type AcroFieldText, 0x10.
bool CAcroFormField::AcroFieldHasType(AcroFieldType t) const {
    return (m_nFieldType & static_cast<uint32_t>(t)) == static_cast<uint32_t>(t);
}

void CAcroFormField::AddAcroFieldType(AcroFieldType t) { m_nFieldType |= static_cast<uint32_t>(t); }

CosObj CAcroFormField::GetAcroFieldCosObj() { return gPDModelHFT->PDAnnotGetCosObj(m_pdAnnot); }

// Level 0 is the widget's own dictionary, so at most maxFieldParentLevels ancestors are searched;
// the bound also ends a Parent chain that loops. The nearest dictionary that knows the key wins.
CosObj CAcroFormField::GetAcroFieldTagCosObj(const char* key, bool inherit) {
    try {
        CosObj dict = GetAcroFieldCosObj();
        for (int level = 0; level <= CurrentPluginLimits().maxFieldParentLevels; ++level) {
            if (gCosHFT->CosObjGetType(dict) != CosDict) break;
            if (gCosHFT->CosDictKnown(dict, key)) return gCosHFT->CosDictGet(dict, key);
            if (!inherit || !gCosHFT->CosDictKnown(dict, "Parent")) break;
            dict = gCosHFT->CosDictGet(dict, "Parent");
        }
    } catch (...) {
        Service.ExceptionAlert("GetAcroFieldTagCosObj");
    }
    return CosObj();
}

// A missing or non-integer entry reads as 0, which for Ff means that no flag is set.
int CAcroFormField::GetAcroFieldTagIntCosObj(const char* key, bool inherit) {
    CosObj value = GetAcroFieldTagCosObj(key, inherit);
    if (gCosHFT->CosObjGetType(value) != CosInteger) return 0;
    return gCosHFT->CosIntegerValue(value);
}

std::string CAcroFormField::GetAcroFieldTagNameCosObj(const char* key, bool inherit) {
    CosObj value = GetAcroFieldTagCosObj(key, inherit);
    if (gCosHFT->CosObjGetType(value) != CosName) return {};
    const char* text = gCoreHFT->AtomGetString(gCosHFT->CosNameValue(value));
    return text ? text : "";
}

void CAcroFormField::ParseAcroFieldType() {
    try {
        auto flags = static_cast<uint32_t>(GetAcroFieldTagIntCosObj("Ff", true));
        std::string kind = GetAcroFieldTagNameCosObj("FT", true);
        if (kind == "Tx") {
            AddAcroFieldType(AcroFieldText);
            // Multiline is tested first: flags of 0x3000 give 0x10 | 0x11 = 0x11, not a password
            // field.
            if (flags & 0x1000)
                AddAcroFieldType(AcroFieldTextMultiline);
            else if (flags & 0x2000)
                AddAcroFieldType(AcroFieldTextPassword);
        } else if (kind == "Btn") {
            AddAcroFieldType(AcroFieldButton);
            if (flags & 0x8000)
                AddAcroFieldType(AcroFieldRadioButton);
            else if (flags & 0x10000)
                AddAcroFieldType(AcroFieldPushButton);
        } else if (kind == "Ch") {
            AddAcroFieldType(AcroFieldChoice);
            if (flags & 0x20000) AddAcroFieldType(AcroFieldComboBox);
        } else if (kind == "Sig") {
            AddAcroFieldType(AcroFieldSignature);
        }
    } catch (...) {
        Service.ExceptionAlert("ParseAcroFieldType");
    }
}

void CAcroFormField::AcquireAcroFieldText() {
    // Without the form component there is no default appearance to name a font, so the field
    // contributes nothing, like a field whose font is not among the document's.
    if (!gFormsHFT || gCosHFT->CosObjGetType(m_cosField) == CosNull) return;

    AFDefaultAppearance appearance;
    // When the component gives no appearance, the name stays empty and the size 0, so no font is
    // looked up below.
    if (gFormsHFT->AFFieldGetDefaultAppearance(m_cosField, &appearance)) {
        m_matrix = appearance.textMatrix;
        m_fFontSize = FixedToFloat(appearance.fontSize);
        if (appearance.fontName != ASAtomNull) {
            const char* name = gCoreHFT->AtomGetString(appearance.fontName);
            m_strFontName = name ? name : "";
        }
    }

    // An empty name would match any font whose name the host cannot tell.
    if (!m_strFontName.empty()) {
        if (CAcroFieldFontIndex* index = CAcroFieldFontIndex::Current()) {
            m_pdFont = index->Find(m_strFontName);
        } else {
            for (PDFont font : fontArray) {
                if (!font) continue;
                if (Service.GetPDFontName(font, true) == m_strFontName) {
                    m_pdFont = font;
                    break;
                }
            }
        }
    }
    if (m_pdFont) {
        CosObj fontDict = gPDModelHFT->PDFontGetCosObj(m_pdFont);
        m_pdeFont.Reset(gPDFEditWriteHFT->PDEFontCreateFromCosObj(&fontDict));
    }

    if (AcroFieldHasType(AcroFieldText)) {
        m_strText = Service.UTF8FromCosText(gFormsHFT->AFFieldGetValue(m_cosField));
    } else if (AcroFieldHasType(AcroFieldButton)) {
        // The caption is read from this widget alone, without climbing to its parents.
        CosObj mk = GetAcroFieldTagCosObj("MK", false);
        if (gCosHFT->CosObjGetType(mk) == CosDict && gCosHFT->CosDictKnown(mk, "CA"))
            m_strText = Service.UTF8FromCosText(gCosHFT->CosDictGet(mk, "CA"));
    } else if (AcroFieldHasType(AcroFieldChoice)) {
        CosObj options = GetAcroFieldTagCosObj("Opt", false);
        if (gCosHFT->CosObjGetType(options) == CosArray) {
            ASInt32 count = gCosHFT->CosArrayLength(options);
            // Every option is added, not only the selected one, and without separators, since the
            // text serves only as a source of character codes.
            for (ASInt32 i = 0; i < count; ++i)
                m_strText += Service.UTF8FromCosText(gCosHFT->CosArrayGet(options, i));
        }
    }
}
