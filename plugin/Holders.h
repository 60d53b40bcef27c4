// Ownership of what the plug-in takes from the host's tables. Each holder gives back what it
// holds when its scope ends, on every way out, so that no code path has to remember a release
// and no handler exists only to release and pass a failure on.
//
// A release that fails itself is swallowed: it runs while a failure may already be on its way
// out, and the host's releases only drop references.
#pragma once

#include <utility>

#include "PIMain.h"

namespace holders {

// A handle of type T given back by Free, unless it was taken out of the holder first (when
// ownership passes to the host or to a longer-lived owner).
template <typename T, void (*Free)(T)>
class Held {
public:
    Held() = default;
    explicit Held(T handle) : m_handle(handle) {}
    ~Held() { Reset(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held(Held&& other) noexcept : m_handle(other.Take()) {}
    Held& operator=(Held&& other) noexcept {
        if (this != &other) Reset(other.Take());
        return *this;
    }

    T Get() const { return m_handle; }
    // Ends the holding without giving the handle back.
    T Take() { return std::exchange(m_handle, T()); }
    // Gives back what is held now and holds handle instead.
    void Reset(T handle = T()) {
        T old = std::exchange(m_handle, handle);
        if (old == T()) return;
        try {
            Free(old);
        } catch (...) {
        }
    }
    explicit operator bool() const { return m_handle != T(); }

private:
    T m_handle = T();
};

inline void ReleasePDE(PDEObject obj) { gPDFEditWriteHFT->PDERelease(obj); }
inline void ReleasePage(PDPage page) { gPDModelHFT->PDPageRelease(page); }
inline void CloseDoc(PDDoc doc) { gPDModelHFT->PDDocClose(doc); }
inline void CloseFile(ASFile file) { gAcroSupportHFT->ASFileClose(file); }
inline void DestroyText(ASText text) { gAcroSupportHFT->ASTextDestroy(text); }
inline void CloseStm(ASStm stm) { gCosHFT->ASStmClose(stm); }
inline void ReleaseMenu(AVMenu menu) { gAcroViewHFT->AVMenuRelease(menu); }
inline void ReleaseMenuItem(AVMenuItem item) { gAcroViewHFT->AVMenuItemRelease(item); }
inline void FreeHostMemory(void* memory) { gCoreHFT->Free(memory); }

// A page-content object: element, font, colour space, graphics-state object.
using PDEHolder = Held<PDEObject, ReleasePDE>;
// A page of PDDocAcquirePage.
using PageHolder = Held<PDPage, ReleasePage>;
// An opened document.
using DocHolder = Held<PDDoc, CloseDoc>;
// An opened file.
using FileHolder = Held<ASFile, CloseFile>;
// A host text object.
using TextHolder = Held<ASText, DestroyText>;
// A stream opened for reading.
using StmHolder = Held<ASStm, CloseStm>;
using MenuHolder = Held<AVMenu, ReleaseMenu>;
using MenuItemHolder = Held<AVMenuItem, ReleaseMenuItem>;
// Memory the host allocated for the caller (copies of text, display strings).
using HostMemory = Held<void*, FreeHostMemory>;

// A path name, given back to the file system that made it.
class PathHolder {
public:
    PathHolder(ASFileSys fs, ASPathName path) : m_fs(fs), m_path(path) {}
    ~PathHolder() { Reset(); }
    PathHolder(const PathHolder&) = delete;
    PathHolder& operator=(const PathHolder&) = delete;

    ASPathName Get() const { return m_path; }
    ASPathName Take() { return std::exchange(m_path, nullptr); }
    void Reset(ASPathName path = nullptr) {
        ASPathName old = std::exchange(m_path, path);
        if (!old) return;
        try {
            gAcroSupportHFT->ASFileSysReleasePath(m_fs, old);
        } catch (...) {
        }
    }

private:
    ASFileSys m_fs;
    ASPathName m_path;
};

// The content a page lends to one client, given back through the page. Nothing is given back
// when the page lent none.
class PageContentHolder {
public:
    PageContentHolder(PDPage page, ExtensionID client)
        : m_page(page),
          m_client(client),
          m_content(gPagePDEContentHFT->PDPageAcquirePDEContent(page, client)) {}
    ~PageContentHolder() {
        if (!m_content) return;
        try {
            gPagePDEContentHFT->PDPageReleasePDEContent(m_page, m_client);
        } catch (...) {
        }
    }
    PageContentHolder(const PageContentHolder&) = delete;
    PageContentHolder& operator=(const PageContentHolder&) = delete;

    PDEContent Get() const { return m_content; }

private:
    PDPage m_page;
    ExtensionID m_client;
    PDEContent m_content;
};

// Runs an action when the scope ends, for state of the plug-in's own that a failure must not
// leave behind.
template <typename F>
class OnExit {
public:
    explicit OnExit(F action) : m_action(std::move(action)) {}
    ~OnExit() { m_action(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    F m_action;
};

}  // namespace holders
