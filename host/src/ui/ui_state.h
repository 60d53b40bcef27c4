// The user-interface objects of the host: menu bar, menus, items, toolbars, buttons, icons and
// document windows. The host owns every one of them; release operations only drop the caller's
// hold. Objects that belong to a plug-in are removed when that plug-in is unloaded, so that no
// callback into an unloaded module survives.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/app.h"
#include "host/handles.h"
#include "host/tables.h"

namespace host {

namespace detail {

// The identity a plug-in gets at set-up.
struct ExtensionImpl {
    std::string modulePath;
    ASAtom name = 0;
};

struct AVIconImpl {
    ASInt32 kind = 0;  // kAVIconPDF or kAVIconPNG
    ASInt32 size = 0;  // requested size (page icons)
    ASInt32 pageNumber = -1;
    std::vector<unsigned char> data;  // image bytes (PNG icons)
    ExtensionID owner = nullptr;
};

struct Callbacks {
    AVExecuteProc execute = nullptr;
    void* executeData = nullptr;
    AVComputeEnabledProc enabled = nullptr;
    void* enabledData = nullptr;
    AVComputeMarkedProc marked = nullptr;
    void* markedData = nullptr;
};

struct AVMenuItemImpl {
    std::string title;
    std::string name;
    AVMenu submenu = nullptr;
    bool longMenusOnly = false;
    char shortcut = 0;
    ASInt32 flags = 0;
    AVIcon icon = nullptr;
    ExtensionID owner = nullptr;
    Callbacks callbacks;
    AVMenu parent = nullptr;  // the menu it was added to
    int holds = 1;
};

struct AVMenuImpl {
    std::string title;
    std::string name;
    ExtensionID owner = nullptr;
    std::vector<AVMenuItem> items;
    bool inMenubar = false;
    int holds = 1;
};

struct AVMenubarImpl {
    std::vector<AVMenu> menus;
};

struct AVToolButtonImpl {
    ASAtom name = 0;
    AVIcon icon = nullptr;
    bool longOnly = false;
    bool isSeparator = false;
    Callbacks callbacks;
    std::string helpText;
    std::string labelText;
    ASInt32 labelPriority = 0;
    bool enabled = false;  // as of the last button-state update
    bool marked = false;
    ExtensionID owner = nullptr;
};

struct AVToolBarImpl {
    std::string name;
    std::string title;
    AVIcon icon = nullptr;
    AVIcon hiddenIcon = nullptr;
    std::vector<AVToolButton> buttons;
    ExtensionID owner = nullptr;
};

struct AVPageViewImpl {
    AVDoc doc = nullptr;
    ASInt32 pageNum = 0;
};

struct AVDocImpl {
    PDDoc pdDoc = nullptr;  // owned: closed with the window
    AVPageViewImpl pageView;
    std::string title;
    std::string filePath;
    AVDocViewDef viewDef;
    bool hasViewDef = false;
};

}  // namespace detail

namespace ui {

// Removes the elements that match. The fuzzing build is C++17 (clang cannot read qpdf's headers
// as C++20), so std::erase_if is not at hand there.
template <typename Container, typename Predicate>
void EraseIf(Container& c, Predicate match) {
    c.erase(std::remove_if(c.begin(), c.end(), match), c.end());
}

struct ProgressState {
    ASInt32 duration = 0;
    ASInt32 value = 0;
};

struct UiState {
    detail::AVMenubarImpl menubar;
    std::vector<std::unique_ptr<detail::AVMenuImpl>> menus;
    std::vector<std::unique_ptr<detail::AVMenuItemImpl>> items;
    std::vector<std::unique_ptr<detail::AVToolBarImpl>> toolbars;
    std::vector<std::unique_ptr<detail::AVToolButtonImpl>> buttons;
    std::vector<std::unique_ptr<detail::AVIconImpl>> icons;
    std::vector<std::unique_ptr<detail::AVDocImpl>> docs;  // every open window
    AVDoc activeDoc = nullptr;
    std::vector<OpenedWindow> newWindows;  // not yet taken by the application
    ProgressState progress;
    // The plug-in whose procedures the loader is running; owner of what it creates without
    // naming an owner (toolbars, buttons, icons).
    ExtensionID currentExtension = nullptr;
};

// Builds the menus every host starts with (per configuration).
void InitMenus(UiState& state, const HostConfig& config);
// Drops everything an extension created: its menus, items, toolbars, buttons and icons.
void RemoveExtensionObjects(UiState& state, ExtensionID ext);
// Closes every window (and its document).
void CloseAllWindows(UiState& state);
// UTF-8 of a host text; empty for null.
std::string TextToUTF8(ASText text);

// Inspection for tests.
const std::vector<std::unique_ptr<detail::AVToolBarImpl>>& ToolBars();

}  // namespace ui

}  // namespace host
