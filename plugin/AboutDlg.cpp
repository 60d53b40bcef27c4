// The About dialog and the Help command.
#include "AboutDlg.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <string>

#include "GlyphalyzerInit.h"
#include "Holders.h"
#include "PIMain.h"
#include "Service.h"
#include "wxInit.h"

// The maker's logo as the dialog shows it; generated from Orvane_logo.pdf by
// tools/make-logo-xpm.py.
#include "orvane_logo.xpm"

namespace {

// The plug-in's version as the About dialog states it.
constexpr const char* kProductVersion = "2.0";

std::string ProductText() { return std::string(Service.GetStringByID(8)) + " " + kProductVersion; }

}  // namespace

CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Service.GetwxStringByID(7), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog") {
    m_pTopBox = new wxBoxSizer(wxVERTICAL);
    m_pContentRow = new wxBoxSizer(wxHORIZONTAL);
    m_pLogoColumn = new wxBoxSizer(wxVERTICAL);
    m_pTextColumn = new wxBoxSizer(wxVERTICAL);
    m_pButtonRow = new wxBoxSizer(wxHORIZONTAL);

    m_pLogo = new wxStaticBitmap(this, wxID_ANY, wxBitmap(orvane_logo));
    m_pLogoColumn->Add(m_pLogo, 0, 0, 0);
    m_pContentRow->Add(m_pLogoColumn, 0, wxLEFT | wxTOP, 20);

    m_pProductText = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(ProductText().c_str()));
    m_pRequirementText = new wxStaticText(
        this, wxID_ANY, wxString::FromUTF8(Service.GetRequiredAcrobatVersionMessage().c_str()));
    m_pTextColumn->Add(m_pProductText, 0, wxEXPAND | wxALL, 2);
    m_pTextColumn->Add(m_pRequirementText, 0, wxEXPAND | wxALL, 2);
    m_pContentRow->Add(m_pTextColumn, 0, wxALL, 15);
    m_pTopBox->Add(m_pContentRow, 0, wxALL, 0);

    m_pOkButton = new wxButton(this, wxID_OK, "OK", wxDefaultPosition, wxSize(100, 24));
    m_pButtonRow->Add(m_pOkButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pTopBox->Add(m_pButtonRow, 0, wxALIGN_CENTER | wxALL, 5);

    SetSizer(m_pTopBox);
    m_pTopBox->Fit(this);
    SetEscapeId(wxID_OK);
}

void CAboutDlg::OnOk(wxCommandEvent& event) {
    (void)event;
    EndModal(wxID_OK);
}

void execAboutGlyphalyzer(void* clientData) {
    (void)clientData;
    if (!mainFrame || !PluginToolkitHasGui()) {
        // Without a display the dialog cannot appear: the user learns what it would have said
        // and why it does not show, in one alert.
        std::string text = ProductText();
        text += "\r\n";
        text += Service.GetRequiredAcrobatVersionMessage();
        text += "\r\n(no display: the About dialog cannot be shown)";
        Service.AlertNoteASText(text);
        return;
    }
    CAboutDlg* dialog = new CAboutDlg(mainFrame);
    dialog->CentreOnScreen(wxBOTH);
    dialog->ShowModal();
    dialog->Destroy();
}

void execHelpGlyphalyzer(void* clientData) {
    (void)clientData;
    ASFileSys fs = gAcroSupportHFT->ASGetDefaultFileSys();
    const std::string folder = Service.GetPluginPath();

    // The manual of the user's language when it is there, else the English one, which is
    // not tried first: when it is missing too, the host's open reports that.
    holders::PathHolder path(fs, Service.ASPathFromUTF8(folder + Service.GetStringByID(9)));
    ASFile file = nullptr;
    if (path.Get() && gAcroSupportHFT->ASFileSysOpenFile(fs, path.Get(), ASFILE_READ, &file) == 0 &&
        file) {
        gAcroSupportHFT->ASFileClose(file);
    } else {
        path.Reset(Service.ASPathFromUTF8(folder + Service.GetStringByID(67)));
    }
    if (!path.Get()) return;
    gAcroViewHFT->AVDocOpenFromFile(path.Get(), fs, nullptr);
}

// The table's macros end without a semicolon, which the formatter cannot follow; it stands last
// and stays unformatted.
// clang-format off
wxBEGIN_EVENT_TABLE(CAboutDlg, wxDialog)
    EVT_BUTTON(wxID_OK, CAboutDlg::OnOk)
wxEND_EVENT_TABLE()
