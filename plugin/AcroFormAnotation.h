// Form fields: the type, default-appearance font and visible text of a widget annotation, so
// that the glyph usage store learns the codes a field shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "Holders.h"
#include "PIMain.h"

// A field's kind: the base value of its kind, plus the variant value (which includes the base
// bits) for a variant.
enum AcroFieldType : uint32_t {
    AcroFieldText = 0x10,
    AcroFieldTextMultiline = 0x11,
    AcroFieldTextPassword = 0x12,
    AcroFieldButton = 0x2000,  // alone: a check box
    AcroFieldRadioButton = 0x2200,
    AcroFieldPushButton = 0x2100,
    AcroFieldChoice = 0x400000,  // alone: a list box
    AcroFieldComboBox = 0x410000,
    AcroFieldSignature = 0x80000000u,
};

class CAcroFormField {
public:
    explicit CAcroFormField(const PDAnnot& annot);
    CAcroFormField(const CAcroFormField&) = delete;
    CAcroFormField& operator=(const CAcroFormField&) = delete;

    void ParseAcroFieldType();
    void AcquireAcroFieldText();

    bool AcroFieldHasType(AcroFieldType t) const;
    void AddAcroFieldType(AcroFieldType t);
    uint32_t GetAcroFieldType() const { return m_nFieldType; }

    std::string GetAcroFieldText() const { return m_strText; }
    std::string GetAcroFieldFontName() const { return m_strFontName; }
    float GetAcroFieldFontSize() const { return m_fFontSize; }
    void GetAcroFieldMatrix(ASFixedMatrix& out) const { out = m_matrix; }
    PDFont GetAcroFieldPDFont() const { return m_pdFont; }
    PDEFont GetAcroFieldPDEFont() const { return m_pdeFont.Get(); }

    CosObj GetAcroFieldCosObj();
    CosObj GetAcroFieldTagCosObj(const char* key, bool inherit);
    int GetAcroFieldTagIntCosObj(const char* key, bool inherit);
    std::string GetAcroFieldTagNameCosObj(const char* key, bool inherit);

private:
    PDAnnot m_pdAnnot;
    CosObj m_cosField;  // the form component's field; null without the "Forms" table
    uint32_t m_nFieldType = 0;
    ASFixedMatrix m_matrix;
    std::string m_strText;
    std::string m_strFontName;
    float m_fFontSize = 0.0f;
    PDFont m_pdFont = nullptr;  // one of fontArray's, not owned
    holders::PDEHolder m_pdeFont;
};

// Finds the first font of fontArray with a given name (CService::GetPDFontName with the flag
// set), as a walk of fontArray from its start would, but asks the host for each font's name
// only once while it exists: a document with many fields and many fonts would otherwise cost
// fields x fonts name queries. The newest index is the one CAcroFormField uses; fontArray must
// not change while an index exists.
class CAcroFieldFontIndex {
public:
    CAcroFieldFontIndex();
    ~CAcroFieldFontIndex();
    CAcroFieldFontIndex(const CAcroFieldFontIndex&) = delete;
    CAcroFieldFontIndex& operator=(const CAcroFieldFontIndex&) = delete;

    PDFont Find(const std::string& name);
    // The index in force, or null.
    static CAcroFieldFontIndex* Current();

private:
    CAcroFieldFontIndex* m_pPrevious;
    size_t m_nNext = 0;  // fontArray's fonts before this one have their names in the map
    std::unordered_map<std::string, PDFont> m_mapFirstByName;
};
