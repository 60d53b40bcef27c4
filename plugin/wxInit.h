// The toolkit's application object and hidden frame inside the host.
#pragma once

#include <wx/app.h>
#include <wx/frame.h>

class PluginApp : public wxApp {
public:
    bool OnInit() override;

private:
    wxDECLARE_EVENT_TABLE();
};

class AcrobatFrame : public wxFrame {
public:
    AcrobatFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                 const wxSize& size, long style = wxDEFAULT_FRAME_STYLE,
                 const wxString& name = wxASCII_STR(wxFrameNameStr));

private:
    wxDECLARE_EVENT_TABLE();
};

// Where the hidden frame is created before it is moved to 0, 0.
extern const wxPoint offscreenPoint;

// Initialises the toolkit library for the plug-in (wxBase always; the GUI part only when a
// display is there). True when the GUI part is usable.
bool InitPluginToolkit();
void ShutdownPluginToolkit();
bool PluginToolkitHasGui();
