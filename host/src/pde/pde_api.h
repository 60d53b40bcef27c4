// The page-content object model shared by the interpreter (read side), the writer and the font
// area. Every PDE handle points at a PDEObjectImpl.
#pragma once

#include <atomic>

#include "internal.h"

namespace host::detail {

struct PDEObjectImpl {
    explicit PDEObjectImpl(PDEType t) : type(t) {}
    virtual ~PDEObjectImpl() = default;
    PDEObjectImpl(const PDEObjectImpl&) = delete;
    PDEObjectImpl& operator=(const PDEObjectImpl&) = delete;
    std::atomic<int> refs{1};
    const PDEType type;
};

}  // namespace host::detail

namespace host::pde {

inline void AddRef(PDEObject obj) {
    if (obj) obj->refs.fetch_add(1, std::memory_order_relaxed);
}
inline void Release(PDEObject obj) {
    if (obj && obj->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete obj;
}

}  // namespace host::pde
