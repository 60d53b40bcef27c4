// Fonts of a page's annotations: every annotation has its appearance searched for fonts and
// its appearance streams scanned for text; widget annotations are also collected for the
// form-field scan, and the fonts of the appearance they show count as form-field fonts.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "PIMain.h"

class CFontPresentGlyphs;

// A page's widget annotations, in page order, each once.
class CDocAcroFormFields {
public:
    CDocAcroFormFields();

    bool IsAcroFormAnnotation(const PDAnnot& annot);
    void AddAnnotation(const PDAnnot& annot);
    // Position of an equal annotation, or GetSize() when there is none.
    size_t FindAnnotation(const PDAnnot& annot);
    int GetSize() const { return static_cast<int>(m_vecAnnots.size()); }
    // Annotation i, or an annotation with a null object outside the list.
    PDAnnot GetNthAnnotation(int i) const;

private:
    ASAtom m_atomWidget;
    std::vector<PDAnnot> m_vecAnnots;
    // Positions in m_vecAnnots by the hash of the annotation's dictionary: a page with very
    // many widgets must not make the duplicate check quadratic.
    std::unordered_map<size_t, std::vector<size_t>> m_mapPositionsByHash;
};

// One page's annotations.
class CPageAnnotations {
public:
    CPageAnnotations(PDPage* page, CFontPresentGlyphs* store);
    ~CPageAnnotations();
    CPageAnnotations(const CPageAnnotations&) = delete;
    CPageAnnotations& operator=(const CPageAnnotations&) = delete;

    void EnumerateAcroFormsOnPage();
    int GetNumOfAcroForms() const;
    PDAnnot GetNthAcroForm(int i) const;

private:
    PDPage m_pdPage;
    ASAtom m_atomWidget;
    std::unique_ptr<CDocAcroFormFields> m_pAcroFormFields;
    CFontPresentGlyphs* m_pFontPresentGlyphs;
};

// Message numbers of the remarks a font found in an appearance gets.
constexpr int kAnnotationRemark = 79;  // " (used in annotation)"
constexpr int kFormFieldRemark = 78;   // " (used in form field)"

// The appearance walk of one annotation. The appearance it shows is scanned for text whether
// or not its stream says it is a form XObject. For a form field (a widget) only that appearance
// is walked, and its fonts get the form-field remark.
class CPageCosAnnotation {
public:
    CPageCosAnnotation(const PDAnnot& annot, CFontPresentGlyphs* store, bool formField = false);
    CPageCosAnnotation(const CPageCosAnnotation&) = delete;
    CPageCosAnnotation& operator=(const CPageCosAnnotation&) = delete;

    void SetPDFont(CosObj fontDict);
    void EnumContentStream(CosObj stream, CosObj resources);

    // The walk of one dictionary entry (CosEnumFont); public for the host's callback.
    bool EnumEntry(const CosObj& key, const CosObj& value);

private:
    void EnumerateCosAnnot();
    void EnumerateShownAppearance();
    // The stream of the normal appearance the annotation shows (the state /AS selects when
    // there are states), or a null object.
    CosObj ShownAppearance() const;
    bool IsShownAppearance(const CosObj& stream) const;
    // Walks the entries of dict (a dictionary or a stream's dictionary) under `key`, unless
    // the object is already being walked further up or the walk has gone too deep or too far.
    void WalkBelow(const std::string& key, const CosObj& obj, const CosObj& dict);

    PDAnnot m_pdAnnot;
    CFontPresentGlyphs* m_pFontPresentGlyphs;
    CosObj m_cosAnnot;
    CosObj m_cosShown;  // ShownAppearance()
    bool m_bFormField;
    std::string m_strEnclosingKey;

    // The dictionaries and streams entered on the way down from the appearance: the object
    // graph below it may reach back to them.
    std::vector<CosObj> m_vecPath;
    // Entries visited in this annotation's walk: shared objects reached along many paths
    // must not multiply the work without end.
    long m_nEntriesVisited = 0;
    int m_nStreamsScanned = 0;
};

// The host's callback for each entry of a dictionary of an annotation's appearance;
// clientData is the CPageCosAnnotation.
bool CosEnumFont(CosObj key, CosObj value, void* clientData);
