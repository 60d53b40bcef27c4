// Low-level PDF objects as the plug-ins see them.
#pragma once

#include <memory>

#include "host/types.h"

namespace host {

namespace detail {
struct CosImpl;     // defined in host/src/cos: holds the qpdf object handle
struct CosDocImpl;  // defined in host/src/cos: one open or new qpdf document
}  // namespace detail

// Type codes of CosObjGetType.
enum CosType : ASInt32 {
    CosNull = 0,
    CosInteger = 1,
    CosReal = 2,  // called CosFixed by some hosts
    CosBoolean = 3,
    CosName = 4,
    CosString = 5,
    CosDict = 6,
    CosArray = 7,
    CosStream = 8,
};

// A document's object store. Owned by its PDDoc.
using CosDoc = detail::CosDocImpl*;

// A low-level object by value. Copies refer to the same object; equality is decided by the
// Cos table (same indirect object, or the same direct object), never by comparing values.
class CosObj {
public:
    CosObj() = default;  // the null object
    explicit CosObj(std::shared_ptr<detail::CosImpl> impl) : m_impl(std::move(impl)) {}
    const std::shared_ptr<detail::CosImpl>& Impl() const { return m_impl; }

private:
    std::shared_ptr<detail::CosImpl> m_impl;
};

// A stream opened for reading its decoded data.
struct ASStmRec;
using ASStm = ASStmRec*;

// Callback of CosObjEnum: called for each entry of a dictionary (key is a name object).
// Returning false ends the walk of that dictionary.
using CosObjEnumProc = bool (*)(CosObj key, CosObj value, void* clientData);

// Open modes of CosStreamOpenStm.
enum CosStreamOpenMode : ASInt32 {
    cosOpenRaw = 0,
    cosOpenUnfiltered = 1,
    cosOpenFiltered = 2,  // decoded data
};

}  // namespace host
