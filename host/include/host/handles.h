// Handle types of the host interface. Each is an opaque pointer owned by the host; the
// acquire/release pairs of the tables decide its lifetime.
#pragma once

#include "host/cos.h"
#include "host/types.h"

namespace host {

namespace detail {
struct PDDocImpl;
struct PDPageImpl;
struct PDFontImpl;
struct PDEObjectImpl;
struct ASTextImpl;
struct ASFileImpl;
struct ASPathImpl;
struct ASFileSysImpl;
struct AVDocImpl;
struct AVPageViewImpl;
struct AVMenubarImpl;
struct AVMenuImpl;
struct AVMenuItemImpl;
struct AVToolBarImpl;
struct AVToolButtonImpl;
struct AVIconImpl;
struct PDSysFontImpl;
struct ExtensionImpl;
}  // namespace detail

// Documents and pages (ref-counted; PDDocClose / PDPageRelease).
using PDDoc = detail::PDDocImpl*;
using PDPage = detail::PDPageImpl*;

// A font of a document: owned by its document, the same handle for the same font dictionary,
// valid while the document is open.
using PDFont = detail::PDFontImpl*;

// Page-content objects: elements (text, path, image, form, container), content lists, fonts,
// colour spaces and extended graphics states. Ref-counted: PDEAcquire / PDERelease.
using PDEObject = detail::PDEObjectImpl*;
using PDEContent = PDEObject;
using PDEElement = PDEObject;
using PDEText = PDEObject;
using PDEPath = PDEObject;
using PDEImage = PDEObject;
using PDEForm = PDEObject;
using PDEContainer = PDEObject;
using PDEFont = PDEObject;
using PDEColorSpace = PDEObject;
using PDEExtGState = PDEObject;

// Host text (Unicode inside). Made and destroyed by its user.
using ASText = detail::ASTextImpl*;

// Files and paths.
using ASFileSys = detail::ASFileSysImpl*;
using ASPathName = detail::ASPathImpl*;
using ASFile = detail::ASFileImpl*;

// Windows and user interface.
using AVDoc = detail::AVDocImpl*;
using AVPageView = detail::AVPageViewImpl*;
using AVMenubar = detail::AVMenubarImpl*;
using AVMenu = detail::AVMenuImpl*;
using AVMenuItem = detail::AVMenuItemImpl*;
using AVToolBar = detail::AVToolBarImpl*;
using AVToolButton = detail::AVToolButtonImpl*;
using AVIcon = detail::AVIconImpl*;

using PDSysFont = detail::PDSysFontImpl*;

// The identity the host gives a plug-in at set-up; owner of its menus and page content.
using ExtensionID = detail::ExtensionImpl*;

// Objects that are plain PDF dictionaries underneath: value types around their CosObj.
struct PDBookmark {
    CosObj obj;
    PDDoc doc = nullptr;
};
struct PDAction {
    CosObj obj;
    PDDoc doc = nullptr;
};
struct PDViewDestination {
    CosObj obj;
    PDDoc doc = nullptr;
};
struct PDAnnot {
    CosObj obj;
    PDDoc doc = nullptr;
};

// Colour of a bookmark.
enum PDColorSpace : ASInt32 { PDDeviceGray = 0, PDDeviceRGB = 1, PDDeviceCMYK = 2 };
struct PDColorValueRec {
    ASInt32 space = PDDeviceRGB;
    ASFixed value[4] = {0, 0, 0, 0};
};

}  // namespace host
