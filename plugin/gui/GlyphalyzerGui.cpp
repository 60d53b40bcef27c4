// The graphical part of the plug-in (see GuiModule.h): the toolkit's application object, the
// hidden frame and the About dialog.
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "GuiModule.h"

// The maker's logo as the dialog shows it; generated from Orvane_logo.pdf by
// tools/make-logo-xpm.py.
#include "orvane_logo.xpm"

namespace {

class PluginApp : public wxApp {
public:
    // Creates no window. Start turns a true result here into state 2, and overriding the toolkit's
    // version also leaves out its command line parsing.
    bool OnInit() override { return true; }
};

class AcrobatFrame : public wxFrame {
public:
    // Placed far off screen; nothing here shows it, as it serves as the dialog's parent and the
    // application's top window.
    AcrobatFrame()
        : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxPoint(-5000, -5000), wxDefaultSize,
                  wxDEFAULT_FRAME_STYLE, "frame") {}
};

class CAboutDlg : public wxDialog {
public:
    CAboutDlg(wxWindow* parent, const char* title, const char* product, const char* requirement)
        : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE, "dialog") {
        auto* topBox = new wxBoxSizer(wxVERTICAL);
        auto* contentRow = new wxBoxSizer(wxHORIZONTAL);
        auto* logoColumn = new wxBoxSizer(wxVERTICAL);
        auto* textColumn = new wxBoxSizer(wxVERTICAL);
        auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);

        logoColumn->Add(new wxStaticBitmap(this, wxID_ANY, wxBitmap(orvane_logo)), 0, 0, 0);
        contentRow->Add(logoColumn, 0, wxLEFT | wxTOP, 20);

        textColumn->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(product)), 0,
                        wxEXPAND | wxALL, 2);
        textColumn->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(requirement)), 0,
                        wxEXPAND | wxALL, 2);
        contentRow->Add(textColumn, 0, wxALL, 15);
        topBox->Add(contentRow, 0, wxALL, 0);

        auto* ok = new wxButton(this, wxID_OK, "OK", wxDefaultPosition, wxSize(100, 24));
        buttonRow->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        topBox->Add(buttonRow, 0, wxALIGN_CENTER | wxALL, 5);

        // The dialog takes over topBox and with it the nested sizers, so none of them is deleted
        // here. Fit needs the finished layout to compute the size.
        SetSizer(topBox);
        topBox->Fit(this);
        // Escape acts as OK too, so both ways out end the modal loop with wxID_OK.
        SetEscapeId(wxID_OK);
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); }, wxID_OK);
    }
};

AcrobatFrame* gFrame = nullptr;

wxAppConsole* CreatePluginApp() { return new PluginApp; }

// Returns 0 when the toolkit did not start, 1 when it started but OnInit failed, and 2 when the
// GUI is usable. The caller must clean up after 1 as well as 2.
int Start() {
    static char programName[] = "Glyphalyzer";
    static char* argv[] = {programName, nullptr};
    int argc = 1;
    // Must be set before wxEntryStart, which calls it to make the application object; this module
    // has no application macro to register one.
    wxApp::SetInitializerFunction(CreatePluginApp);
    // A display that cannot be reached only means no dialogs: the toolkit's own error message
    // about it would be noise in the host's output.
    wxLogNull quiet;
    int state = 0;
    if (wxEntryStart(argc, argv)) state = wxAppConsole::GetInstance()->CallOnInit() ? 2 : 1;
    wxApp::SetInitializerFunction(nullptr);
    return state;
}

// A second call keeps the existing frame, and without an application object no frame is made.
void CreateFrame() {
    if (gFrame || !wxTheApp) return;
    gFrame = new AcrobatFrame;
    gFrame->SetSize(0, 0, 1, 1, 3);  // automatic width and height
    wxTheApp->SetTopWindow(gFrame);
}

// Clearing the pointer makes ShowAbout return false from here on and lets CreateFrame make a new
// frame.
void DestroyFrame() {
    if (!gFrame) return;
    gFrame->Destroy();
    gFrame = nullptr;
}

// Blocks in ShowModal until the dialog is closed. The three texts must be UTF-8.
bool ShowAbout(const char* title, const char* product, const char* requirement) {
    if (!gFrame) return false;
    auto* dialog = new CAboutDlg(gFrame, title, product, requirement);
    dialog->CentreOnScreen(wxBOTH);
    dialog->ShowModal();
    dialog->Destroy();
    return true;
}

// The initialisers are positional, so their order must follow the fields of the struct. The
// version comes first and is compared by the loader before it calls a function.
const GlyphalyzerGuiTable kTable = {kGuiTableVersion, Start, CreateFrame, DestroyFrame, ShowAbout};

}  // namespace

// C linkage and default visibility keep the plain name exported, so that dlsym can find it.
extern "C" __attribute__((visibility("default"))) const GlyphalyzerGuiTable* GlyphalyzerGuiEntry() {
    return &kTable;
}
