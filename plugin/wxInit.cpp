// The toolkit inside the host: the plug-in's application object, the hidden frame, and the
// toolkit's start and end. The host runs its own event handling; the toolkit never runs a main
// loop of its own. Without a display the toolkit's base library is enough for the plug-in (text
// look-up, file names); only the About dialog needs the graphical part.
#include "wxInit.h"

#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>

// clang-format off
wxBEGIN_EVENT_TABLE(PluginApp, wxApp)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(AcrobatFrame, wxFrame)
wxEND_EVENT_TABLE()

const wxPoint offscreenPoint(-5000, -5000);
// clang-format on

namespace {

bool gToolkitStarted = false;
bool gToolkitHasGui = false;
wxEventLoopBase* gEventLoop = nullptr;

wxAppConsole* CreatePluginApp() { return new PluginApp; }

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

}  // namespace

bool PluginApp::OnInit() { return true; }

AcrobatFrame::AcrobatFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                           const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : wxFrame(parent, id, title, pos, size, style, name) {}

bool InitPluginToolkit() {
    if (gToolkitStarted) return gToolkitHasGui;
    // Another part of the process may already run the toolkit; then it is used as it is.
    if (wxAppConsole::GetInstance()) return false;

    if (DisplayAvailable()) {
        wxApp::SetInitializerFunction(CreatePluginApp);
        // A display that cannot be reached only means no dialogs: the toolkit's own error
        // message about it would be noise in the host's output.
        wxLogNull quiet;
        if (StartToolkit()) {
            gToolkitStarted = true;
            gToolkitHasGui = wxAppConsole::GetInstance()->CallOnInit();
        }
        wxApp::SetInitializerFunction(nullptr);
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
