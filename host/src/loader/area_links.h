// While the host's areas are being brought up one by one, the loader and the user interface
// link to the other areas' entry points weakly: a host built without an area serves no table
// for it (the plug-in then refuses to load) instead of failing to link.
#pragma once

#include "internal.h"

namespace host {

extern CoreTable& CoreTableImpl() __attribute__((weak));
extern AcroSupportTable& AcroSupportTableImpl() __attribute__((weak));
extern CosTable& CosTableImpl() __attribute__((weak));
extern PDModelTable& PDModelTableImpl() __attribute__((weak));
extern PDFEditReadTable& PDFEditReadTableImpl() __attribute__((weak));
extern PDFEditWriteTable& PDFEditWriteTableImpl() __attribute__((weak));
extern PagePDEContentTable& PagePDEContentTableImpl() __attribute__((weak));
extern PDSysFontTable& PDSysFontTableImpl() __attribute__((weak));
extern AcroViewTable& AcroViewTableImpl() __attribute__((weak));
extern FormsTable& FormsTableImpl() __attribute__((weak));
extern PDDoc OpenPDDoc(const std::string& path, const char* password) __attribute__((weak));
extern void ClosePDDoc(PDDoc doc) __attribute__((weak));
extern void SavePDDoc(PDDoc doc, const std::string& path) __attribute__((weak));

// True when the area that defines the function is part of this host.
template <typename F>
bool AreaPresent(F* f) {
    return f != nullptr;
}

}  // namespace host
