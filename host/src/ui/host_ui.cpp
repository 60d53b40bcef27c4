// What the application asks of the host's user interface: the active document, menu commands,
// the windows plug-ins opened, and saving a window's document with the view it asked for.
#include <algorithm>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "loader/host_impl.h"

namespace host {

namespace {

using detail::AVMenuItemImpl;

// Bounds the walks below, which would otherwise not end on a menu that contains itself. The menu
// bar's menus are depth 0, so depth 16 is still visited.
constexpr int kMaxMenuDepth = 16;

void CollectItems(AVMenu menu, int depth, std::vector<AVMenuItem>& out) {
    if (depth > kMaxMenuDepth) return;
    for (AVMenuItem item : menu->items) {
        // The item goes in before its submenu's items, which gives the order a reader sees from
        // top to bottom.
        out.push_back(item);
        if (item->submenu) CollectItems(item->submenu, depth + 1, out);
    }
}

// Lists only items reachable from the menu bar; one that was created but not added to such a menu
// is absent.
std::vector<AVMenuItem> AllItems(const ui::UiState& state) {
    std::vector<AVMenuItem> items;
    for (AVMenu menu : state.menubar.menus) CollectItems(menu, 0, items);
    return items;
}

AVMenuItem FindItem(const ui::UiState& state, const std::string& name) {
    for (AVMenuItem item : AllItems(state)) {
        // When names repeat, the first item in menu order is taken.
        if (item->name == name) return item;
    }
    return nullptr;
}

void Layout(AVMenu menu, const std::string& path, int depth, std::vector<std::string>& out) {
    if (depth > kMaxMenuDepth) return;
    for (AVMenuItem item : menu->items) {
        out.push_back(path + "/" + item->name);
        // The path continues with the submenu's name, not the item's. Item Find in menu Edit, with
        // a submenu named Search holding Next, gives "Edit/Find" and then "Edit/Search/Next".
        if (item->submenu) Layout(item->submenu, path + "/" + item->submenu->name, depth + 1, out);
    }
}

// Null could match a window that has no document, so callers deal with a null doc before they
// call.
detail::AVDocImpl* WindowOf(ui::UiState& state, PDDoc doc) {
    for (auto& window : state.docs) {
        if (window->pdDoc == doc) return window.get();
    }
    return nullptr;
}

// Writes the view a window was opened with into the document, so that a viewer opening the
// saved file shows it the same way.
void ApplyView(PDDoc doc, const AVDocViewDef& view) {
    Translate(errFileWrite, [&] {
        QPDF& pdf = *doc->cos.qpdf;
        QPDFObjectHandle root = pdf.getRoot();
        if (view.usePageViewInfo && view.layoutMode == 1)
            root.replaceKey("/PageLayout", QPDFObjectHandle::newName("/SinglePage"));
        if (view.useOverViewInfo && view.overViewMode == 3)
            root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
        const auto& pages = pdf.getAllPages();
        if (view.usePageViewInfo && view.zoomType == 1 && !pages.empty()) {
            size_t index = view.pageNum >= 0 ? static_cast<size_t>(view.pageNum) : 0;
            // A page number outside the document falls back to the first page: with 5 pages, both
            // 7 and -1 give index 0.
            if (index >= pages.size()) index = 0;
            auto dest = QPDFObjectHandle::newArray();
            dest.appendItem(pages[index]);
            dest.appendItem(QPDFObjectHandle::newName("/Fit"));
            root.replaceKey("/OpenAction", dest);
        }
        return 0;
    });
}

void RemoveWindow(ui::UiState& state, detail::AVDocImpl* window) {
    if (state.activeDoc == window) state.activeDoc = nullptr;
    ui::EraseIf(state.newWindows, [window](const OpenedWindow& w) { return w.avDoc == window; });
    // Read before the window is erased, since erasing destroys it. The document is closed last,
    // when no window refers to it.
    PDDoc doc = window->pdDoc;
    ui::EraseIf(state.docs, [window](const auto& p) { return p.get() == window; });
    if (doc) ClosePDDoc(doc);
}

}  // namespace

// The earlier active document is closed first, so a failed open leaves none active. The page
// number counts from 0.
AVDoc Host::OpenActiveDocument(const std::string& path, const std::string& password, int page) {
    CloseActiveDocument();
    PDDoc doc = OpenPDDoc(path, password.c_str());
    size_t pageCount = 0;
    try {
        // Reading the page tree here brings out damage before a window exists. Until the window
        // takes the document over, each failure path has to close it.
        pageCount = Translate(errDamagedPDF, [&] { return doc->cos.qpdf->getAllPages().size(); });
    } catch (...) {
        ClosePDDoc(doc);
        throw;
    }
    if (pageCount == 0) {
        ClosePDDoc(doc);
        throw Error(errNoPages);
    }
    // With 3 pages, 0 to 2 are accepted and 3 is refused.
    if (page < 0 || static_cast<size_t>(page) >= pageCount) {
        ClosePDDoc(doc);
        throw Error(errNoSuchPage, "the document has " + std::to_string(pageCount) +
                                       (pageCount == 1 ? " page" : " pages"));
    }
    ui::UiState& state = m_impl->ui;
    auto window = std::make_unique<detail::AVDocImpl>();
    window->pdDoc = doc;
    window->pageView.doc = window.get();
    window->pageView.pageNum = page;
    window->filePath = path;
    window->title = path.substr(path.find_last_of('/') + 1);
    // Set before the move on the next line empties window.
    state.activeDoc = window.get();
    state.docs.push_back(std::move(window));
    return state.activeDoc;
}

void Host::CloseActiveDocument() {
    ui::UiState& state = m_impl->ui;
    if (state.activeDoc) RemoveWindow(state, state.activeDoc);
}

// False means that the item was not found or is disabled. A procedure that failed with an
// exception still gives true, because the failure has been shown to the user.
bool Host::RunMenuItem(const std::string& name) {
    ui::UiState& state = m_impl->ui;
    AVMenuItem item = FindItem(state, name);
    if (!item) return false;
    // Copy the callbacks: the procedure may change the menus while it runs.
    const detail::Callbacks c = item->callbacks;
    // Copied for the same reason, as the handlers below use it after the procedure may have
    // removed the item.
    const std::string title = item->title;
    try {
        // An item without an enabled procedure counts as enabled.
        if (c.enabled && !c.enabled(c.enabledData)) return false;
        if (c.execute) c.execute(c.executeData);
    } catch (const Error& e) {
        // A host failure the plug-in did not handle itself: the host reports it.
        m_impl->config.ui->Note(title, e.what());
    } catch (const std::exception& e) {
        m_impl->config.ui->Note(title, e.what());
    }
    return true;
}

bool Host::IsMenuItemMarked(const std::string& name) {
    AVMenuItem item = FindItem(m_impl->ui, name);
    if (!item || !item->callbacks.marked) return false;
    return item->callbacks.marked(item->callbacks.markedData);
}

std::vector<std::string> Host::MenuItemNames() const {
    std::vector<std::string> names;
    for (AVMenuItem item : AllItems(m_impl->ui)) names.push_back(item->name);
    return names;
}

// Each menu of the menu bar gives "Menu" followed by its items as "Menu/Item"; a submenu's
// items follow its item as "Menu/Submenu/Item" (names, not titles).
std::vector<std::string> Host::MenuLayout() const {
    std::vector<std::string> out;
    for (AVMenu menu : m_impl->ui.menubar.menus) {
        out.push_back(menu->name);
        Layout(menu, menu->name, 0, out);
    }
    return out;
}

std::vector<OpenedWindow> Host::TakeOpenedWindows() {
    std::vector<OpenedWindow> out;
    // The swap empties the queue, so each opened window is reported once. Windows closed before
    // this call were already dropped by RemoveWindow.
    out.swap(m_impl->ui.newWindows);
    return out;
}

void Host::SaveDocument(PDDoc doc, const std::string& path) {
    if (!doc) throw Error(errBadObject, "SaveDocument");
    if (detail::AVDocImpl* window = WindowOf(m_impl->ui, doc)) {
        // The view goes into the document in memory, so this must come before the save.
        if (window->hasViewDef) ApplyView(doc, window->viewDef);
    }
    SavePDDoc(doc, path);
}

void Host::CloseDocument(PDDoc doc) {
    if (!doc) return;
    // Closing the window also closes the document; a document that no window holds is left as it
    // is.
    if (detail::AVDocImpl* window = WindowOf(m_impl->ui, doc)) RemoveWindow(m_impl->ui, window);
}

}  // namespace host
