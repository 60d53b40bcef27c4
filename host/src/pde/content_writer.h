// The content writer: serialises page-content elements into a fresh content stream with its own
// resource dictionary.
#pragma once

#include "pde/pde_model.h"

namespace host::pde {

struct WrittenContent {
    std::string data;            // the content stream's operators
    QPDFObjectHandle resources;  // /Font /F0.., /XObject /Fm0.. /Im0.., /ExtGState /GS0..
};

// Serialises the elements in order. Objects from other documents are copied into doc's; fonts
// are referenced through font::PDEFontDictFor. Throws host::Error when an element cannot be
// written (a font without a dictionary for doc).
WrittenContent WriteContent(const ContentObj& content, detail::CosDocImpl* doc);

// Replaces the page's /Contents and /Resources by the written content.
void SetPageContent(detail::PDPageImpl* page, const ContentObj& content);

// Moves the data of the content stream SetPageContent wrote for the page out of memory,
// compressed, when it is still the page's and not moved yet. Called when the last handle of the
// page is released: a page written again later gets its data in memory again, which the next
// release moves.
void StoreWrittenContent(detail::PDPageImpl* page) noexcept;

}  // namespace host::pde
