// The "AcroView" table: the application's menus, toolbars, icons, alerts, progress monitor and
// document windows. Alerts and progress go to the application's UiSink.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "loader/host_impl.h"

namespace host {

namespace ui {

namespace {

using namespace detail;

// Looked up on each call instead of being cached, so table calls act on whichever host CurrentHost
// returns at that moment.
UiState& State() { return CurrentHost().ui; }

// The pointer is dereferenced without a test, so the configuration must hold a sink before an
// alert or progress call is made.
UiSink& Sink() { return *CurrentConfig().ui; }

// Turns a null handle into errBadObject with the calling function's name as detail, and returns
// the handle so that callers can go straight on to a member. Only null is caught; a pointer to an
// object already removed is not recognised.
template <typename T>
T* Checked(T* handle, const char* what) {
    if (!handle) throw Error(errBadObject, what);
    return handle;
}

// Inserts at pos, or at the end when pos is negative or past the end.
template <typename T>
void InsertAt(std::vector<T>& list, T value, ASInt32 pos) {
    // With three entries, pos 1 puts the value second, while pos 3 and pos -1 both append it.
    if (pos < 0 || static_cast<size_t>(pos) >= list.size()) {
        list.push_back(value);
    } else {
        list.insert(list.begin() + pos, value);
    }
}

// Declared ahead because FindMenu and FindMenuIn call each other.
AVMenu FindMenu(AVMenu menu, const std::string& name, int depth);

// Searches depth first in item order: the whole tree under one submenu is tried before the next
// item, and the first match wins.
AVMenu FindMenuIn(const std::vector<AVMenuItem>& items, const std::string& name, int depth) {
    for (AVMenuItem item : items) {
        if (item->submenu) {
            if (AVMenu found = FindMenu(item->submenu, name, depth + 1)) return found;
        }
    }
    return nullptr;
}

// Menus nest only as deep as the client builds them; the bound guards against a menu that was
// made its own submenu.
constexpr int kMaxMenuDepth = 16;

AVMenu FindMenu(AVMenu menu, const std::string& name, int depth) {
    // Menus of the menu bar start at depth 0, so depth 16 is still searched and depth 17 ends the
    // branch. In a menu that contains itself this is what stops the recursion.
    if (depth > kMaxMenuDepth) return nullptr;
    // The menu's own name is tested before its items, so an outer menu wins over a submenu of the
    // same name.
    if (menu->name == name) return menu;
    return FindMenuIn(menu->items, name, depth);
}

// Progress monitor procedures: the host's bar is the application's sink.
void ProgressBegin(void*) { Sink().ProgressBegin(); }
// Leaves the stored duration and value alone, so the getters go on reporting the last ones set.
void ProgressEnd(void*) { Sink().ProgressEnd(); }
// The data pointer must be the ProgressState that AVAppGetDocProgressMonitor gives out as client
// data. The value is stored there as well as sent to the sink, because the getter answers from the
// stored copy.
void ProgressSetDuration(ASInt32 duration, void* data) {
    static_cast<ProgressState*>(data)->duration = duration;
    Sink().ProgressSetDuration(duration);
}
void ProgressSetValue(ASInt32 value, void* data) {
    static_cast<ProgressState*>(data)->value = value;
    Sink().ProgressSetValue(value);
}
ASInt32 ProgressGetDuration(void* data) { return static_cast<ProgressState*>(data)->duration; }
ASInt32 ProgressGetValue(void* data) { return static_cast<ProgressState*>(data)->value; }
void ProgressSetText(ASText text, void*) { Sink().ProgressSetText(TextToUTF8(text)); }

// The procedure and its data are replaced together, so a procedure is not called with data that
// was registered for an earlier one.
void SetExecute(Callbacks& c, AVExecuteProc proc, void* data) {
    c.execute = proc;
    c.executeData = data;
}
// A null procedure removes the test, and AVToolBarUpdateButtonStates then falls back to its
// default rule.
void SetEnabled(Callbacks& c, AVComputeEnabledProc proc, void* data) {
    c.enabled = proc;
    c.enabledData = data;
}
void SetMarked(Callbacks& c, AVComputeMarkedProc proc, void* data) {
    c.marked = proc;
    c.markedData = data;
}

// The length is tested before the comparison so that a buffer shorter than the signature is not
// read past its end. Only these eight bytes are examined; the rest of the image is not.
bool IsPNG(const void* data, ASInt32 len) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data && len >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

// The handles given to callers are raw pointers to objects owned by the unique_ptr lists in
// UiState, so they stay valid when a list grows. Menus, items, toolbars, buttons and icons are
// stamped with an owning extension when they are made, and RemoveExtensionObjects later uses that
// stamp to find what to free. The class keeps no data of its own.
class AcroViewTableHost final : public AcroViewTable {
public:
    // Application.
    AVDoc AVAppGetActiveDoc() override { return State().activeDoc; }

    AVMenubar AVAppGetMenubar() override {
        // Without a menu bar the answer is null, which the menu bar calls below reject with
        // errBadObject if it is passed on to them.
        if (!CurrentConfig().hasMenubar) return nullptr;
        return &State().menubar;
    }

    void AVAppGetLanguage(char* buffer) override {
        if (!buffer) throw Error(errBadParameter, "AVAppGetLanguage");
        const std::string& lang = CurrentConfig().language;
        // At most three characters and the terminator are written, so the caller's buffer needs
        // four bytes. A longer setting is cut: five letters "ABCDE" would give "ABC".
        const size_t n = std::min<size_t>(lang.size(), 3);
        std::memcpy(buffer, lang.data(), n);
        buffer[n] = '\0';
    }

    ASHostEncoding AVAppGetLanguageEncoding() override { return kHostEncodingRoman; }

    void AVAppGetVersion(ASInt16* major, ASInt16* minor) override {
        // Either pointer may be null when the caller wants only the other number.
        if (major) *major = static_cast<ASInt16>(CurrentConfig().versionMajor);
        if (minor) *minor = static_cast<ASInt16>(CurrentConfig().versionMinor);
    }

    ProgressMonitor AVAppGetDocProgressMonitor(void** clientData) override {
        // Built on the first call and shared by all later ones. It holds only function pointers;
        // the changing values live in the host's ProgressState.
        static ProgressMonitorRec monitor = [] {
            ProgressMonitorRec m;
            m.beginOperation = ProgressBegin;
            m.endOperation = ProgressEnd;
            m.setDuration = ProgressSetDuration;
            m.setCurrValue = ProgressSetValue;
            m.getDuration = ProgressGetDuration;
            m.getCurrValue = ProgressGetValue;
            m.setText = ProgressSetText;
            return m;
        }();
        // The setters and getters dereference this pointer, so a caller that uses them must ask
        // for it here and pass it back unchanged.
        if (clientData) *clientData = &State().progress;
        return &monitor;
    }

    // Documents in windows.
    PDDoc AVDocGetPDDoc(AVDoc doc) override { return Checked(doc, "AVDocGetPDDoc")->pdDoc; }

    AVPageView AVDocGetPageView(AVDoc doc) override {
        // The page view is part of the window object, so this pointer is good only as long as the
        // window exists.
        return &Checked(doc, "AVDocGetPageView")->pageView;
    }

    ASInt32 AVPageViewGetPageNum(AVPageView view) override {
        return Checked(view, "AVPageViewGetPageNum")->pageNum;
    }

    // Makes a window record for an already open document and queues it for the application,
    // without changing the active document. From here on the document goes with the window:
    // closing the window also closes the document.
    AVDoc AVDocOpenFromPDDocWithParams(PDDoc doc, ASText title,
                                       const AVDocOpenParams* params) override {
        Checked(doc, "AVDocOpenFromPDDocWithParams");
        UiState& state = State();
        auto window = std::make_unique<AVDocImpl>();
        window->pdDoc = doc;
        // The back pointer stays right when the window moves into the list below, since only the
        // unique_ptr moves and not the object.
        window->pageView.doc = window.get();
        window->title = TextToUTF8(title);
        if (params && params->useViewDef && params->viewDef) {
            // The view is copied, so the caller's parameters need not outlive the call.
            // Host::SaveDocument reads this copy later.
            window->viewDef = *params->viewDef;
            window->hasViewDef = true;
            window->pageView.pageNum = params->viewDef->pageNum;
        }
        // Taken before the move, which leaves window empty.
        AVDoc av = window.get();
        state.docs.push_back(std::move(window));
        // Waits here until Host::TakeOpenedWindows collects it. The empty string is the file path,
        // which a window made from a document does not have.
        state.newWindows.push_back(
            {av, doc, av->title, std::string(), av->viewDef, av->hasViewDef});
        return av;
    }

    // Records a window for a file without opening the PDF itself: no document is attached, and the
    // application receives the path through the queued entry.
    AVDoc AVDocOpenFromFile(ASPathName path, ASFileSys fs, ASText title) override {
        Checked(path, "AVDocOpenFromFile");
        AcroSupportTable& support = AcroSupportTableImpl();
        char* display = support.ASFileSysDisplayStringFromPath(fs, path);
        std::string file = display ? display : "";
        // The display string is copied into file first, because its buffer is released here.
        CoreTableImpl().Free(display);
        struct stat st;
        // The empty path is ruled out before stat is called. Since stat follows symbolic links, a
        // link to a regular file is accepted while a directory is refused.
        if (file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            throw Error(errFileOpen, file);
        UiState& state = State();
        auto window = std::make_unique<AVDocImpl>();
        window->pageView.doc = window.get();
        // "/tmp/a.pdf" gives "a.pdf". Without a slash the search returns npos, and npos + 1 wraps
        // to 0, so the whole name is kept. A title that is present but empty is used as it is.
        window->title = title ? TextToUTF8(title) : file.substr(file.find_last_of('/') + 1);
        window->filePath = file;
        AVDoc av = window.get();
        state.docs.push_back(std::move(window));
        OpenedWindow opened;
        opened.avDoc = av;
        opened.title = av->title;
        opened.filePath = file;
        state.newWindows.push_back(opened);
        return av;
    }

    // Alerts.
    ASInt16 AVAlertConfirm(const char* msg) override {
        return Sink().Confirm(msg ? msg : "") ? 1 : 0;
    }

    void AVAlertNote(const char* msg) override { Sink().Note(std::string(), msg ? msg : ""); }

    // Shown as a plain note, which offers no choice of buttons, so the answer is fixed at 1.
    ASInt32 AVAlertWithParams(const AVAlertParams* params) override {
        Checked(params, "AVAlertWithParams");
        Sink().Note(TextToUTF8(params->windowTitle), TextToUTF8(params->message));
        return 1;
    }

    // Menus.
    AVMenu AVMenubarAcquireMenuByName(AVMenubar bar, const char* name) override {
        Checked(bar, "AVMenubarAcquireMenuByName");
        if (!name) return nullptr;
        for (AVMenu menu : bar->menus) {
            if (AVMenu found = FindMenu(menu, name, 0)) {
                // Counts the caller's hold, which AVMenuRelease takes back. The count is raised
                // only on a match.
                ++found->holds;
                return found;
            }
        }
        return nullptr;
    }

    void AVMenubarAddMenu(AVMenubar bar, AVMenu menu, ASInt32 pos) override {
        Checked(bar, "AVMenubarAddMenu");
        Checked(menu, "AVMenubarAddMenu");
        // Adding a menu a second time is ignored and does not move it, whereas AVMenuAddMenuItem
        // treats a second add as an error.
        if (menu->inMenubar) return;
        InsertAt(bar->menus, menu, pos);
        menu->inMenubar = true;
    }

    // The new menu belongs to the state at once but cannot be found by name until it is reachable
    // from the menu bar.
    AVMenu AVMenuNew(const char* title, const char* name, ExtensionID owner) override {
        auto menu = std::make_unique<AVMenuImpl>();
        menu->title = title ? title : "";
        menu->name = name ? name : "";
        // Without an explicit owner the menu goes to the extension that is current now, so that it
        // is removed together with that extension.
        menu->owner = owner ? owner : State().currentExtension;
        AVMenu m = menu.get();
        State().menus.push_back(std::move(menu));
        return m;
    }

    AVMenu AVMenuNewWithASText(ASText title, const char* name, ExtensionID owner) override {
        // The converted string is a temporary that lives until AVMenuNew returns.
        return AVMenuNew(TextToUTF8(title).c_str(), name, owner);
    }

    void AVMenuRelease(AVMenu menu) override {
        // Lowers the hold count, but not below zero, and frees nothing; the menu stays until its
        // owner's objects are removed.
        if (menu && menu->holds > 0) --menu->holds;
    }

    void AVMenuAddMenuItem(AVMenu menu, AVMenuItem item, ASInt32 pos) override {
        Checked(menu, "AVMenuAddMenuItem");
        Checked(item, "AVMenuAddMenuItem");
        // An item has one parent at most. This also keeps the same item from being listed twice in
        // one menu.
        if (item->parent) throw Error(errBadParameter, "menu item is already in a menu");
        InsertAt(menu->items, item, pos);
        item->parent = menu;
    }

    AVMenuItem AVMenuItemNew(const char* title, const char* name, AVMenu submenu,
                             bool longMenusOnly, char shortcut, ASInt32 flags, AVIcon icon,
                             ExtensionID owner) override {
        auto item = std::make_unique<AVMenuItemImpl>();
        item->title = title ? title : "";
        item->name = name ? name : "";
        // The submenu is reached only through this item, so it shows up in searches once the item
        // itself is in a reachable menu.
        item->submenu = submenu;
        item->longMenusOnly = longMenusOnly;
        item->shortcut = shortcut;
        item->flags = flags;
        item->icon = icon;
        item->owner = owner ? owner : State().currentExtension;
        AVMenuItem i = item.get();
        State().items.push_back(std::move(item));
        return i;
    }

    AVMenuItem AVMenuItemNewWithASText(ASText title, const char* name, AVMenu submenu,
                                       bool longMenusOnly, char shortcut, ASInt32 flags,
                                       AVIcon icon, ExtensionID owner) override {
        return AVMenuItemNew(TextToUTF8(title).c_str(), name, submenu, longMenusOnly, shortcut,
                             flags, icon, owner);
    }

    void AVMenuItemRelease(AVMenuItem item) override {
        if (item && item->holds > 0) --item->holds;
    }

    void AVMenuItemSetExecuteProc(AVMenuItem item, AVExecuteProc proc, void* data) override {
        SetExecute(Checked(item, "AVMenuItemSetExecuteProc")->callbacks, proc, data);
    }

    void AVMenuItemSetComputeEnabledProc(AVMenuItem item, AVComputeEnabledProc proc,
                                         void* data) override {
        SetEnabled(Checked(item, "AVMenuItemSetComputeEnabledProc")->callbacks, proc, data);
    }

    void AVMenuItemSetComputeMarkedProc(AVMenuItem item, AVComputeMarkedProc proc,
                                        void* data) override {
        SetMarked(Checked(item, "AVMenuItemSetComputeMarkedProc")->callbacks, proc, data);
    }

    // Toolbar.
    AVToolBar AVAppGetToolBarByName(const char* name) override {
        if (!name) return nullptr;
        for (auto& bar : State().toolbars) {
            if (bar->name == name) return bar.get();
        }
        return nullptr;
    }

    AVToolBar AVToolBarNew(const char* name, const char* title) override {
        if (!name) throw Error(errBadParameter, "AVToolBarNew");
        // Toolbar names are unique within a host. A repeated name gives back the first toolbar
        // with its title and owner unchanged, and the new title is ignored.
        if (AVToolBar existing = AVAppGetToolBarByName(name)) return existing;
        auto bar = std::make_unique<AVToolBarImpl>();
        bar->name = name;
        bar->title = title ? title : "";
        bar->owner = State().currentExtension;
        AVToolBar b = bar.get();
        State().toolbars.push_back(std::move(bar));
        return b;
    }

    void AVToolBarSetIcon(AVToolBar bar, AVIcon icon, AVIcon hiddenIcon) override {
        Checked(bar, "AVToolBarSetIcon");
        bar->icon = icon;
        bar->hiddenIcon = hiddenIcon;
    }

    void AVToolBarAddButton(AVToolBar bar, AVToolButton button, bool before,
                            AVToolButton other) override {
        Checked(bar, "AVToolBarAddButton");
        Checked(button, "AVToolBarAddButton");
        auto& list = bar->buttons;
        // A button already on this bar keeps its place, even when another position is asked for.
        if (std::find(list.begin(), list.end(), button) != list.end()) return;
        auto at = std::find(list.begin(), list.end(), other);
        if (!other || at == list.end()) {
            // No neighbour: "before" puts it first, otherwise it goes last.
            if (before) {
                list.insert(list.begin(), button);
            } else {
                list.push_back(button);
            }
            return;
        }
        // With buttons A, B, C and B as the neighbour, adding X gives A, X, B, C when before is
        // set and A, B, X, C otherwise. The iterator is still valid because the list has not
        // changed since the search.
        list.insert(before ? at : at + 1, button);
    }

    void AVToolBarUpdateButtonStates(AVToolBar bar) override {
        Checked(bar, "AVToolBarUpdateButtonStates");
        for (AVToolButton b : bar->buttons) {
            const Callbacks& c = b->callbacks;
            // A button without an enabled procedure counts as enabled exactly when it has
            // something to execute. The results are stored in the button, so they stay as they are
            // until the next update.
            b->enabled = c.enabled ? c.enabled(c.enabledData) : c.execute != nullptr;
            b->marked = c.marked ? c.marked(c.markedData) : false;
        }
    }

    AVToolButton AVToolButtonNew(ASAtom name, AVIcon icon, bool longOnly,
                                 bool isSeparator) override {
        auto button = std::make_unique<AVToolButtonImpl>();
        button->name = name;
        button->icon = icon;
        button->longOnly = longOnly;
        button->isSeparator = isSeparator;
        button->owner = State().currentExtension;
        AVToolButton b = button.get();
        State().buttons.push_back(std::move(button));
        return b;
    }

    void AVToolButtonSetExecuteProc(AVToolButton b, AVExecuteProc proc, void* data) override {
        SetExecute(Checked(b, "AVToolButtonSetExecuteProc")->callbacks, proc, data);
    }

    void AVToolButtonSetComputeEnabledProc(AVToolButton b, AVComputeEnabledProc proc,
                                           void* data) override {
        SetEnabled(Checked(b, "AVToolButtonSetComputeEnabledProc")->callbacks, proc, data);
    }

    void AVToolButtonSetComputeMarkedProc(AVToolButton b, AVComputeMarkedProc proc,
                                          void* data) override {
        SetMarked(Checked(b, "AVToolButtonSetComputeMarkedProc")->callbacks, proc, data);
    }

    void AVToolButtonSetHelpText(AVToolButton b, const char* text) override {
        Checked(b, "AVToolButtonSetHelpText")->helpText = text ? text : "";
    }

    void AVToolButtonSetLabelText(AVToolButton b, ASText text, ASInt32 priority) override {
        Checked(b, "AVToolButtonSetLabelText");
        b->labelText = TextToUTF8(text);
        b->labelPriority = priority;
    }

    // Icons.
    AVIcon AVIconFromPDPage(PDPage page, ASInt32 size) override {
        Checked(page, "AVIconFromPDPage");
        auto icon = std::make_unique<AVIconImpl>();
        icon->kind = kAVIconPDF;
        icon->size = size;
        // Keeps the page's number and not the page handle, so the icon does not depend on the
        // handle staying valid.
        icon->pageNumber = PDModelTableImpl().PDPageGetNumber(page);
        return Keep(std::move(icon));
    }

    AVIcon AVIconFromData(const void* data, ASInt32 len, ASInt32 type) override {
        // The kind is tested before the bytes, so an unsupported kind is reported as such whatever
        // the data holds.
        if (type != kAVIconPNG) throw Error(errNotSupported, "icon data of this kind");
        if (!IsPNG(data, len)) throw Error(errBadParameter, "icon data is not a PNG image");
        auto icon = std::make_unique<AVIconImpl>();
        icon->kind = kAVIconPNG;
        const auto* bytes = static_cast<const unsigned char*>(data);
        // The bytes are copied, so the caller may release its buffer afterwards. IsPNG has already
        // established that data is not null and len is at least 8.
        icon->data.assign(bytes, bytes + len);
        return Keep(std::move(icon));
    }

private:
    // Last step for both icon makers: stamps the current extension as owner and hands the icon to
    // the state, which keeps it until that owner is removed.
    static AVIcon Keep(std::unique_ptr<AVIconImpl> icon) {
        icon->owner = State().currentExtension;
        AVIcon i = icon.get();
        State().icons.push_back(std::move(icon));
        return i;
    }
};

}  // namespace

// Null text gives an empty string, so callers pass optional titles without testing them. The
// result ends at the first zero byte, because the copy is read as a C string.
std::string TextToUTF8(ASText text) {
    if (!text) return std::string();
    void* copy = AcroSupportTableImpl().ASTextGetUnicodeCopy(text, kUTF8);
    std::string out = copy ? static_cast<const char*>(copy) : "";
    // Must follow the construction of out, which reads this buffer.
    CoreTableImpl().Free(copy);
    return out;
}

// Adds the host's own menus, in menu bar order, as the configuration asks. They are marked as
// being in the menu bar, so a later AVMenubarAddMenu leaves them where they are.
void InitMenus(UiState& state, const HostConfig& config) {
    auto add = [&](const char* title, const char* name) {
        auto menu = std::make_unique<AVMenuImpl>();
        menu->title = title;
        menu->name = name;
        menu->inMenubar = true;
        // The bar borrows the pointer, and the next line gives ownership to the state.
        state.menubar.menus.push_back(menu.get());
        state.menus.push_back(std::move(menu));
    };
    if (config.hasExtensionsMenu) add("Plug-Ins", "Extensions");
    if (config.hasAboutAndHelpMenus) {
        add("About Plug-Ins", "AboutExtensions");
        add("Plug-Ins Help", "UsingExtensions");
    }
}

// Removes what one extension made while keeping other owners' objects usable. Pointers to a doomed
// object are cleared before the object is freed, and the tests read the owner through those
// pointers, so the order of the steps matters.
void RemoveExtensionObjects(UiState& state, ExtensionID ext) {
    // A null ext would match the objects that have no owner.
    if (!ext) return;
    auto owned = [ext](const auto& p) { return p->owner == ext; };
    // Answers from state.menus, so it works only until the menus are erased below.
    auto isGone = [&](AVMenu m) {
        return std::any_of(state.menus.begin(), state.menus.end(),
                           [&](const auto& p) { return p.get() == m && p->owner == ext; });
    };
    // Unhook first, then free: items of other owners may point at the menus being removed.
    for (auto& item : state.items) {
        if (item->submenu && isGone(item->submenu)) item->submenu = nullptr;
        // A surviving item loses its removed parent and can then be added to another menu.
        if (item->parent && isGone(item->parent)) item->parent = nullptr;
    }
    ui::EraseIf(state.menubar.menus, isGone);
    for (auto& menu : state.menus) {
        // Covers surviving menus too, which may list this extension's items. It has to run before
        // those items are freed, since the test dereferences them.
        ui::EraseIf(menu->items, [ext](AVMenuItem i) { return i->owner == ext; });
    }
    ui::EraseIf(state.items, owned);
    ui::EraseIf(state.menus, owned);
    for (auto& bar : state.toolbars) {
        ui::EraseIf(bar->buttons, [ext](AVToolButton b) { return b->owner == ext; });
    }
    ui::EraseIf(state.buttons, owned);
    // The icons must still exist here because their owner is read. Toolbars that survive simply
    // lose the icon.
    for (auto& bar : state.toolbars) {
        if (bar->icon && bar->icon->owner == ext) bar->icon = nullptr;
        if (bar->hiddenIcon && bar->hiddenIcon->owner == ext) bar->hiddenIcon = nullptr;
    }
    for (auto& item : state.items) {
        if (item->icon && item->icon->owner == ext) item->icon = nullptr;
    }
    ui::EraseIf(state.toolbars, owned);
    // Icons go last, after the loops above have read their owners.
    ui::EraseIf(state.icons, owned);
}

void CloseAllWindows(UiState& state) {
    // The active document and the queued entries hold raw pointers to windows, so they are cleared
    // before the windows go.
    state.activeDoc = nullptr;
    state.newWindows.clear();
    // Moving the list out leaves the state without windows while documents are being closed. The
    // window objects themselves are destroyed when this local list goes out of scope.
    auto docs = std::move(state.docs);
    state.docs.clear();
    for (auto& window : docs) {
        // Windows opened from a file path have no document to close.
        if (window->pdDoc) ClosePDDoc(window->pdDoc);
    }
}

// The list is borrowed from the current host; adding or removing toolbars changes it under the
// caller.
const std::vector<std::unique_ptr<detail::AVToolBarImpl>>& ToolBars() {
    return CurrentHost().ui.toolbars;
}

}  // namespace ui

AcroViewTable& AcroViewTableImpl() {
    // One table serves all callers and is built on the first call. Sharing it works because its
    // methods fetch the current host's state each time.
    static ui::AcroViewTableHost table;
    return table;
}

}  // namespace host
