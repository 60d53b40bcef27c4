// What the font area (host/src/font) offers the other areas of the host: the PDModel and
// page-content tables forward their font operations here, and the content interpreter and
// writer take codes, widths and extents from LoadedFont.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "internal.h"

namespace host {

// Everything the page-content model needs to know about one font dictionary. Loaded once per
// font object and document (cached), shared by the PDFont and the PDEFonts of that object.
class LoadedFont {
public:
    virtual ~LoadedFont() = default;
    virtual bool IsMultiByte() const = 0;  // Type0
    virtual bool IsType3() const = 0;
    virtual bool IsVertical() const = 0;  // Type0 with a vertical CMap (Identity-V, *-V)
    // Byte length (1..4) of the code at the start of bytes[0..len), by the font's code
    // space: 1 for simple fonts; the CMap's codespace ranges for Type0 (embedded CMap or
    // predefined one from poppler-data, usecmap followed; Identity-H/V: 2). Never more
    // than len, never 0 for len > 0.
    virtual int CodeLength(const unsigned char* bytes, size_t len) const = 0;
    // Horizontal advance of a code in text space units x 1000 (Type3 widths already mapped
    // through the font matrix); 0 when the font gives none.
    virtual double Advance(uint32_t code) const = 0;
    // Vertical extent in text space units x 1000 (from the font descriptor's Ascent and
    // Descent, else the FontBBox; sensible defaults when neither is usable).
    virtual double Ascent() const = 0;
    virtual double Descent() const = 0;
    // Whether the single-byte code 32 is a word space (for Tw): true for simple fonts only.
    virtual bool UsesWordSpacing() const = 0;
    // The font dictionary (in the document it was loaded from).
    virtual QPDFObjectHandle Dict() const = 0;
};

// The loaded font of a font dictionary of a document (cached per document and object).
// Null when the dictionary is not a usable font (not a dictionary, no usable /Subtype).
std::shared_ptr<LoadedFont> LoadFont(detail::CosDocImpl* doc, QPDFObjectHandle fontDict);
// Drops the cache of a document (called when it closes).
void ForgetFonts(detail::CosDocImpl* doc);

namespace font {

// PDModel font operations (PDModelTable forwards to these).
PDFont FromCosObj(const CosObj& fontDict);
CosObj GetCosObj(PDFont font);
void GetName(PDFont font, bool flag, ASText out);
ASAtom GetSubtype(PDFont font);
const char* GetEncodingName(PDFont font);
char** GetEncodingArray(PDFont font);
void FreeEncodingArray(PDFont font, char** array);
bool IsEmbedded(PDFont font);
PDFont GetDescendant(PDFont font);
void GetFontMatrix(PDFont font, ASFixedMatrix* matrix);
ASInt32 XlateToUCS(PDFont font, const unsigned char* bytes, ASInt32 len, unsigned char* out,
                   ASInt32 outSize);
void EnumDocFonts(PDDoc doc, ASInt32 firstPage, ASInt32 lastPage, PDFontEnumProc proc,
                  void* clientData);

// Page-content font operations (the PDFEdit tables forward to these).
PDEFont PDEFontFromCosObj(const CosObj* fontDict);
PDEFont PDEFontFromSysFont(PDSysFont sysFont, ASInt32 flags);
void PDEFontGetCosObj(PDEFont font, CosObj* out);
bool PDEFontIsMultiByte(PDEFont font);
void PDEFontGetWidths(PDEFont font, ASInt16* widths);
// The loaded font behind a PDEFont (never null for a PDEFont the host made).
std::shared_ptr<LoadedFont> PDEFontLoaded(PDEFont font);
// The font dictionary to reference from page content written into doc: the PDEFont's own
// dictionary when it lives in doc, else a dictionary made for doc once (system fonts).
QPDFObjectHandle PDEFontDictFor(PDEFont font, detail::CosDocImpl* doc);

// System fonts: the standard 14 (always present) and the CJK title-font candidates.
PDSysFont FindSysFont(const PDSysFontAttrs* attrs, ASUns32 attrsSize, ASUns32 flags);

// Adobe Glyph List: Unicode of a glyph name (uniXXXX, uXXXXX[X] included); 0 when unknown.
uint32_t GlyphNameToUnicode(const char* name);

}  // namespace font
}  // namespace host
