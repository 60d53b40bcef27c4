// Placeholder bodies of the font area's operations, replaced piece by piece.
#include "font/font_api.h"

namespace host {

std::shared_ptr<LoadedFont> LoadFont(detail::CosDocImpl*, QPDFObjectHandle) { return nullptr; }
void ForgetFonts(detail::CosDocImpl*) {}

namespace font {

PDFont FromCosObj(const CosObj&) { throw Error(errNotSupported); }
CosObj GetCosObj(PDFont) { return CosObj(); }
void GetName(PDFont, bool, ASText) {}
ASAtom GetSubtype(PDFont) { return ASAtomNull; }
const char* GetEncodingName(PDFont) { return nullptr; }
char** GetEncodingArray(PDFont) { return nullptr; }
void FreeEncodingArray(PDFont, char**) {}
bool IsEmbedded(PDFont) { return false; }
PDFont GetDescendant(PDFont) { return nullptr; }
void GetFontMatrix(PDFont, ASFixedMatrix* matrix) {
    if (matrix) *matrix = ASFixedMatrix{fixedOne / 1000, 0, 0, fixedOne / 1000, 0, 0};
}
ASInt32 XlateToUCS(PDFont, const unsigned char*, ASInt32, unsigned char*, ASInt32) { return 1; }
void EnumDocFonts(PDDoc, ASInt32, ASInt32, PDFontEnumProc, void*) {}

PDEFont PDEFontFromCosObj(const CosObj*) { return nullptr; }
PDEFont PDEFontFromSysFont(PDSysFont, ASInt32) { throw Error(errNotSupported); }
void PDEFontGetCosObj(PDEFont, CosObj* out) {
    if (out) *out = CosObj();
}
bool PDEFontIsMultiByte(PDEFont) { return false; }
void PDEFontGetWidths(PDEFont, ASInt16* widths) {
    for (int i = 0; widths && i < 256; ++i) widths[i] = -1;
}
std::shared_ptr<LoadedFont> PDEFontLoaded(PDEFont) { return nullptr; }
QPDFObjectHandle PDEFontDictFor(PDEFont, detail::CosDocImpl*) { return QPDFObjectHandle(); }

PDSysFont FindSysFont(const PDSysFontAttrs*, ASUns32, ASUns32) { return nullptr; }
uint32_t GlyphNameToUnicode(const char*) { return 0; }

}  // namespace font

namespace {
class SysFontTable final : public PDSysFontTable {
public:
    PDSysFont PDFindSysFont(const PDSysFontAttrs* attrs, ASUns32 attrsSize,
                            ASUns32 flags) override {
        return font::FindSysFont(attrs, attrsSize, flags);
    }
};
}  // namespace

PDSysFontTable& PDSysFontTableImpl() {
    static SysFontTable table;
    return table;
}

}  // namespace host
