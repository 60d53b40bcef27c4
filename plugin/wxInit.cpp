// The toolkit's start and end inside the host. The host runs its own event handling; the
// toolkit never runs a main loop of its own. Without a display the toolkit's base library is
// enough for the plug-in; with one, the graphical module starts the toolkit with its GUI part.
#include "wxInit.h"

#include <dlfcn.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdlib>
#include <string>

#include "GuiModule.h"

namespace {

bool gToolkitStarted = false;
bool gToolkitHasGui = false;
wxEventLoopBase* gEventLoop = nullptr;
const GlyphalyzerGuiTable* gGui = nullptr;

bool DisplayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool StartToolkit() {
    static char programName[] = "Glyphalyzer";
    static char* argv[] = {programName, nullptr};
    int argc = 1;
    return wxEntryStart(argc, argv);
}

// The folder of this plug-in's own module file, with a trailing '/'; empty when unknown.
std::string ModuleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&DisplayAvailable), &info) == 0 || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// The graphical module from the folder above the plug-ins; null when it cannot be loaded. A
// toolkit with a GUI cannot be unloaded and loaded again in one process, so the module stays.
const GlyphalyzerGuiTable* LoadGui() {
    if (gGui) return gGui;
    const std::string path = ModuleFolder() + "../" + kGuiModuleFile;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module) return nullptr;
    auto entry = reinterpret_cast<GlyphalyzerGuiEntryProc>(dlsym(module, kGuiEntryName));
    const GlyphalyzerGuiTable* table = entry ? entry() : nullptr;
    if (!table || table->version != kGuiTableVersion) return nullptr;
    gGui = table;
    return gGui;
}

}  // namespace

bool InitPluginToolkit() {
    if (gToolkitStarted) return gToolkitHasGui;
    // Another part of the process may already run the toolkit; then it is used as it is.
    if (wxAppConsole::GetInstance()) return false;

    if (DisplayAvailable() && LoadGui()) {
        const int state = gGui->start();
        gToolkitStarted = state > 0;
        gToolkitHasGui = state == 2;
    }
    if (!gToolkitStarted) {
        // The base library alone, with the toolkit's console application object.
        gToolkitStarted = StartToolkit();
        gToolkitHasGui = false;
    }
    // Without a display the application object is the toolkit's console one, not a wxApp.
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (gToolkitStarted && app && app->GetTraits()) {
        gEventLoop = app->GetTraits()->CreateEventLoop();
        if (gEventLoop) wxEventLoopBase::SetActive(gEventLoop);
    }
    return gToolkitHasGui;
}

bool PluginToolkitHasGui() { return gToolkitStarted && gToolkitHasGui; }

void CreatePluginFrame() {
    if (PluginToolkitHasGui() && gGui) gGui->createFrame();
}

void DestroyPluginFrame() {
    if (gGui) gGui->destroyFrame();
}

bool ShowAboutDialog(const char* title, const char* product, const char* requirement) {
    return PluginToolkitHasGui() && gGui && gGui->showAbout(title, product, requirement);
}

void ShutdownPluginToolkit() {
    if (gEventLoop) {
        if (wxEventLoopBase::GetActive() == gEventLoop) wxEventLoopBase::SetActive(nullptr);
        delete gEventLoop;
        gEventLoop = nullptr;
    }
    if (gToolkitStarted) {
        wxEntryCleanup();
        gToolkitStarted = false;
        gToolkitHasGui = false;
    }
}
