// A document to build fonts in, for the font area's tests.
#pragma once

#include <memory>
#include <string>

#include "font/font_api.h"
#include "internal.h"
#include "pde/pde_api.h"

namespace fonttest {

// Ties host objects to C++ scopes and turns QPDF dictionaries into font handles, so a test can
// write a font as a dictionary and pass it straight to the font operations.
struct PDEFontRelease {
    void operator()(host::PDEFont font) const { host::pde::Release(font); }
};
using PDEFontPtr = std::unique_ptr<host::detail::PDEObjectImpl, PDEFontRelease>;

class Doc {
public:
    Doc() : m_doc(host::NewPDDoc()) {}
    ~Doc() { host::ClosePDDoc(m_doc); }
    // Two copies would close the same document twice.
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;

    host::PDDoc Get() const { return m_doc; }
    QPDF& Pdf() const { return *m_doc->cos.qpdf; }
    host::CosObj Wrap(QPDFObjectHandle oh) const { return host::WrapCos(oh, &m_doc->cos); }
    host::PDFont Font(QPDFObjectHandle oh) const { return host::font::FromCosObj(Wrap(oh)); }
    // The pointer is empty for a dictionary that makes no page-content font, so check it before
    // use.
    PDEFontPtr PDE(QPDFObjectHandle oh) const {
        host::CosObj obj = Wrap(oh);
        return PDEFontPtr(host::font::PDEFontFromCosObj(&obj));
    }

private:
    host::PDDoc m_doc;
};

// The font's name as UTF-8.
inline std::string NameOf(host::PDFont font, bool flag) {
    auto& support = host::AcroSupportTableImpl();
    host::ASText text = support.ASTextNew();
    host::font::GetName(font, flag, text);
    auto* utf8 = static_cast<char*>(support.ASTextGetUnicodeCopy(text, host::kUTF8));
    // The string is copied before the buffer and the text are freed below; a null buffer gives an
    // empty name.
    std::string name = utf8 ? utf8 : "";
    host::CoreTableImpl().Free(utf8);
    support.ASTextDestroy(text);
    return name;
}

}  // namespace fonttest
