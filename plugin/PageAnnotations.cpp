#include "PageAnnotations.h"

#include <cstring>

#include "ContentEnumerator.h"
#include "GlyphalyzerMenu.h"
#include "Holders.h"
#include "PluginLimits.h"
#include "Service.h"

namespace {

std::string NameText(const CosObj& name) {
    if (gCosHFT->CosObjGetType(name) != CosName) return {};
    const char* text = gCoreHFT->AtomGetString(gCosHFT->CosNameValue(name));
    return text ? text : "";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CDocAcroFormFields
// ---------------------------------------------------------------------------------------

CDocAcroFormFields::CDocAcroFormFields() : m_atomWidget(gCoreHFT->AtomFromString("Widget")) {}

bool CDocAcroFormFields::IsAcroFormAnnotation(const PDAnnot& annot) {
    return gPDModelHFT->PDAnnotIsValid(annot) &&
           gPDModelHFT->PDAnnotGetSubtype(annot) == m_atomWidget;
}

size_t CDocAcroFormFields::FindAnnotation(const PDAnnot& annot) {
    // An annotation is its dictionary: equal annotations have equal dictionaries, and equal
    // dictionaries hash alike, so only one bucket needs the host's equality test.
    auto bucket = m_mapPositionsByHash.find(gCosHFT->CosObjHash(annot.obj));
    if (bucket != m_mapPositionsByHash.end())
        for (size_t position : bucket->second)
            if (gPDModelHFT->PDAnnotEqual(m_vecAnnots[position], annot)) return position;
    return m_vecAnnots.size();
}

void CDocAcroFormFields::AddAnnotation(const PDAnnot& annot) {
    if (!IsAcroFormAnnotation(annot) || FindAnnotation(annot) != m_vecAnnots.size()) return;
    m_mapPositionsByHash[gCosHFT->CosObjHash(annot.obj)].push_back(m_vecAnnots.size());
    m_vecAnnots.push_back(annot);
}

PDAnnot CDocAcroFormFields::GetNthAnnotation(int i) const {
    if (i < 0 || i >= GetSize()) return PDAnnot{};
    return m_vecAnnots[static_cast<size_t>(i)];
}

// ---------------------------------------------------------------------------------------
// CPageAnnotations
// ---------------------------------------------------------------------------------------

CPageAnnotations::CPageAnnotations(PDPage* page, CFontPresentGlyphs* store)
    : m_pdPage(page ? *page : nullptr),
      m_atomWidget(gCoreHFT->AtomFromString("Widget")),
      m_pFontPresentGlyphs(store) {
    EnumerateAcroFormsOnPage();
}

CPageAnnotations::~CPageAnnotations() = default;

void CPageAnnotations::EnumerateAcroFormsOnPage() {
    m_pAcroFormFields = std::make_unique<CDocAcroFormFields>();
    if (!m_pdPage) return;
    ASInt32 count = gPDModelHFT->PDPageGetNumAnnots(m_pdPage);
    for (ASInt32 i = 0; i < count; ++i) {
        PDAnnot annot = gPDModelHFT->PDPageGetAnnot(m_pdPage, i);
        if (!gPDModelHFT->PDAnnotIsValid(annot)) continue;
        if (gPDModelHFT->PDAnnotGetSubtype(annot) == m_atomWidget) {
            const int known = m_pAcroFormFields->GetSize();
            m_pAcroFormFields->AddAnnotation(annot);
            // A field's appearance can draw with fonts its default appearance does not name
            // (a rich-text value, a bold caption): they are the field's fonts as well.
            if (m_pAcroFormFields->GetSize() > known) {
                CPageCosAnnotation walk(annot, m_pFontPresentGlyphs, true);
            }
        } else {
            CPageCosAnnotation walk(annot, m_pFontPresentGlyphs);
        }
    }
}

int CPageAnnotations::GetNumOfAcroForms() const {
    return m_pAcroFormFields ? m_pAcroFormFields->GetSize() : 0;
}

PDAnnot CPageAnnotations::GetNthAcroForm(int i) const {
    return m_pAcroFormFields ? m_pAcroFormFields->GetNthAnnotation(i) : PDAnnot{};
}

// ---------------------------------------------------------------------------------------
// CPageCosAnnotation
// ---------------------------------------------------------------------------------------

CPageCosAnnotation::CPageCosAnnotation(const PDAnnot& annot, CFontPresentGlyphs* store,
                                       bool formField)
    : m_pdAnnot(annot), m_pFontPresentGlyphs(store), m_bFormField(formField) {
    m_cosAnnot = gPDModelHFT->PDAnnotGetCosObj(annot);
    m_cosShown = ShownAppearance();
    if (formField) {
        EnumerateShownAppearance();
    } else {
        EnumerateCosAnnot();
    }
}

void CPageCosAnnotation::EnumerateCosAnnot() {
    if (!gCosHFT->CosDictKnown(m_cosAnnot, "AP")) return;
    CosObj appearance = gCosHFT->CosDictGet(m_cosAnnot, "AP");
    if (gCosHFT->CosObjGetType(appearance) != CosDict) return;
    m_strEnclosingKey.clear();
    m_vecPath.assign(1, appearance);
    gCosHFT->CosObjEnum(appearance, CosEnumFont, this);
    m_vecPath.clear();
}

CosObj CPageCosAnnotation::ShownAppearance() const {
    // The other appearance states (a check box's "Off", a pressed button, a rollover) are
    // drawn only when the user acts on the annotation; what the document shows is the normal
    // appearance of the state it is in.
    try {
        CosObj appearance = gCosHFT->CosDictGet(m_cosAnnot, "AP");
        if (gCosHFT->CosObjGetType(appearance) != CosDict) return CosObj();
        CosObj shown = gCosHFT->CosDictGet(appearance, "N");
        if (gCosHFT->CosObjGetType(shown) == CosDict) {
            const std::string state = NameText(gCosHFT->CosDictGet(m_cosAnnot, "AS"));
            if (state.empty() || !gCosHFT->CosDictKnown(shown, state.c_str())) return CosObj();
            shown = gCosHFT->CosDictGet(shown, state.c_str());
        }
        if (gCosHFT->CosObjGetType(shown) == CosStream) return shown;
    } catch (...) {
        // A damaged appearance dictionary shows nothing.
    }
    return CosObj();
}

bool CPageCosAnnotation::IsShownAppearance(const CosObj& stream) const {
    return gCosHFT->CosObjGetType(m_cosShown) == CosStream &&
           gCosHFT->CosObjEqual(m_cosShown, stream);
}

void CPageCosAnnotation::EnumerateShownAppearance() {
    const CosObj shown = m_cosShown;
    if (gCosHFT->CosObjGetType(shown) != CosStream) return;
    // It is the appearance whether or not it says it is a form XObject.
    ++m_nStreamsScanned;
    EnumContentStream(shown, gCosHFT->CosDictGet(shown, "Resources"));
    m_strEnclosingKey.clear();
    m_vecPath.clear();
    try {
        WalkBelow(std::string(), shown, gCosHFT->CosStreamDict(shown));
    } catch (...) {
        // Like a failure below any appearance: the page's other fields still count.
    }
}

bool CPageCosAnnotation::EnumEntry(const CosObj& key, const CosObj& value) {
    if (++m_nEntriesVisited > CurrentPluginLimits().maxEntriesPerAnnotation) return false;
    try {
        CosType type = gCosHFT->CosObjGetType(value);
        if (type == CosDict) {
            if (m_strEnclosingKey == "Font") SetPDFont(value);
            WalkBelow(NameText(key), value, value);
        } else if (type == CosStream) {
            for (const CosObj& entered : m_vecPath)
                if (gCosHFT->CosObjEqual(entered, value)) return true;
            // The shown appearance draws whether or not it says it is a form XObject, as a
            // field's does; other untyped streams below the appearance are no content.
            const bool drawn = (gCosHFT->CosDictKnown(value, "Type") &&
                                NameText(gCosHFT->CosDictGet(value, "Type")) == "XObject") ||
                               IsShownAppearance(value);
            if (drawn && m_nStreamsScanned < CurrentPluginLimits().maxStreamsPerAnnotation) {
                ++m_nStreamsScanned;
                CosObj resources = gCosHFT->CosDictKnown(value, "Resources")
                                       ? gCosHFT->CosDictGet(value, "Resources")
                                       : gCosHFT->CosNewNull();
                EnumContentStream(value, resources);
            }
            WalkBelow(NameText(key), value, gCosHFT->CosStreamDict(value));
        }
        return true;
    } catch (...) {
        return false;
    }
}

void CPageCosAnnotation::WalkBelow(const std::string& key, const CosObj& obj, const CosObj& dict) {
    if (m_vecPath.size() >= CurrentPluginLimits().maxAppearanceWalkDepth) return;
    for (const CosObj& entered : m_vecPath)
        if (gCosHFT->CosObjEqual(entered, obj)) return;
    std::string enclosing = std::move(m_strEnclosingKey);
    m_strEnclosingKey = key;
    m_vecPath.push_back(obj);
    holders::OnExit leave([&] {
        m_vecPath.pop_back();
        m_strEnclosingKey = std::move(enclosing);
    });
    gCosHFT->CosObjEnum(dict, CosEnumFont, this);
}

void CPageCosAnnotation::SetPDFont(CosObj fontDict) {
    if (gCosHFT->CosObjGetType(fontDict) == CosNull) return;
    PDFont font = gPDModelHFT->PDFontFromCosObj(fontDict);
    if (!font) return;
    // The first remark of a font stays.
    fontSourceTable.emplace(
        font, Service.GetStringByID(m_bFormField ? kFormFieldRemark : kAnnotationRemark));
}

void CPageCosAnnotation::EnumContentStream(CosObj stream, CosObj resources) {
    if (!m_pFontPresentGlyphs) return;
    try {
        CContentEnumerator enumerator(m_pFontPresentGlyphs);
        enumerator.SetContentResources(resources);
        holders::PDEHolder held(gPDFEditWriteHFT->PDEContentCreateFromCosObj(&stream, &resources));
        PDEContent content = held.Get();
        if (!content) return;
        enumerator.EnumerateContent(&content);
    } catch (...) {
        // An appearance stream that cannot be read adds nothing; the annotation's other
        // streams and fonts still count.
    }
}

bool CosEnumFont(CosObj key, CosObj value, void* clientData) {
    auto* annotation = static_cast<CPageCosAnnotation*>(clientData);
    return annotation ? annotation->EnumEntry(key, value) : false;
}
