// Shared internals of the host library: the structures behind the public handles. Every area
// of host/src includes this; plug-ins never see it.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

#include "host/app.h"
#include "host/cos.h"
#include "host/handles.h"
#include "host/tables.h"
#include "host/types.h"

namespace host {

namespace detail {

struct CosDocImpl {
    std::shared_ptr<QPDF> qpdf;
    PDDocImpl* pdDoc = nullptr;  // the document that owns this store
};

struct CosImpl {
    QPDFObjectHandle oh;
    CosDocImpl* doc = nullptr;  // null for objects not (yet) in a document
};

// Per-area state hung on a document; each area defines its own derived type.
struct DocAreaState {
    virtual ~DocAreaState() = default;
};

struct PDDocImpl {
    int refs = 1;
    CosDocImpl cos;
    std::string path;       // the file it was opened from; empty for a new document
    ASFile file = nullptr;  // the file handle for PDDocGetFile (host/src/pd owns it)
    bool isNew = false;
    bool repaired = false;         // opening rebuilt its cross-reference table or page tree
    bool pageTreeRebuilt = false;  // the page tree was rebuilt when it was opened
    // Area states: "font" (loaded fonts, PDFont handles), "pde" (page content held by
    // clients, keyed by page object), "pde-outside" (the budget of content read outside page
    // contents), "pde-written" (the content stream written for each page), "pd" (bookmarks,
    // view settings).
    std::map<std::string, std::unique_ptr<DocAreaState>> areas;
    template <typename T>
    T& Area(const std::string& name) {
        auto& slot = areas[name];
        if (!slot) slot = std::make_unique<T>();
        return static_cast<T&>(*slot);
    }
};

struct PDPageImpl {
    int refs = 1;
    PDDocImpl* doc = nullptr;
    QPDFObjectHandle page;  // the page dictionary; its index is looked up when needed
};

}  // namespace detail

// Wrapping and unwrapping of low-level objects (host/src/cos).
CosObj WrapCos(QPDFObjectHandle oh, detail::CosDocImpl* doc);
// The qpdf handle of an object; a null handle for the null CosObj.
QPDFObjectHandle Unwrap(const CosObj& obj);
detail::CosDocImpl* CosDocOf(const CosObj& obj);

// Runs a qpdf operation and translates every exception into host::Error with the code given
// (host::Error passes through unchanged).
template <typename F>
auto Translate(ASInt32 code, F&& f) -> decltype(f());

// The one host instance of this process (set by host::Host's constructor; host/src/loader).
Host::Impl& CurrentHost();
const HostConfig& CurrentConfig();
// Collects a warning (qpdf's or the host's own), de-duplicated, for Host::TakeWarnings.
void RecordWarning(const std::string& text);
// The table registry (host/src/loader): the table of that name at a version >= the one asked
// for, or null (also null for tables the configuration omits).
void* LookupTable(const char* name, ASUns32 version);

// Atoms (host/src/loader): interned names, never freed.
ASAtom Intern(const char* str);
const char* AtomName(ASAtom atom);  // "" for unknown atoms

// Documents (host/src/pd). OpenPDDoc opens read-only (never writes the file); it throws
// host::Error errFileOpen, errNotPDF, errNeedPassword, errDamagedPDF or errLimitExceeded (a
// document that cannot be opened within its memory budget).
PDDoc OpenPDDoc(const std::string& path, const char* password);
PDDoc NewPDDoc();
void ClosePDDoc(PDDoc doc);  // drops one reference; frees at zero
// Writes atomically (temporary file in the target's folder, then rename), compressed with
// object streams. Throws errFileWrite naming the path.
void SavePDDoc(PDDoc doc, const std::string& path);

// Table singletons, by area. Each returns the host's implementation of that table.
CoreTable& CoreTableImpl();
AcroSupportTable& AcroSupportTableImpl();
CosTable& CosTableImpl();
PDModelTable& PDModelTableImpl();
PDFEditReadTable& PDFEditReadTableImpl();
PDFEditWriteTable& PDFEditWriteTableImpl();
PagePDEContentTable& PagePDEContentTableImpl();
PDSysFontTable& PDSysFontTableImpl();
AcroViewTable& AcroViewTableImpl();
FormsTable& FormsTableImpl();
RunRequestTable& RunRequestTableImpl();
ExtractsAsTable& ExtractsAsTableImpl();
ContentWarningsTable& ContentWarningsTableImpl();
UnreadPartsTable& UnreadPartsTableImpl();

}  // namespace host

#include "internal_translate.h"
