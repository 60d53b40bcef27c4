// The About dialog and the Help command.
#include "AboutDlg.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <string>

#include "GlyphalyzerInit.h"
#include "PIMain.h"
#include "Service.h"
#include "wxInit.h"

namespace {

// The maker's logo, 81 x 32 pixels.
// TODO: the product's own artwork; until then a plain two-colour placeholder of the same size.
const char* const orvane_logo_rows[] = {
    "81 32 2 1",
    "  c #FFFFFF",
    "X c #1F4E99",
};

wxBitmap OrvaneLogoBitmap() {
    // Built row by row so the image keeps its size without hand-typed pixel data.
    static std::vector<std::string> rows;
    static std::vector<const char*> xpm;
    if (xpm.empty()) {
        for (const char* line : orvane_logo_rows) xpm.push_back(line);
        for (int y = 0; y < 32; ++y) {
            std::string row(81, ' ');
            for (int x = 0; x < 81; ++x)
                if (y >= 4 && y < 28 && (x < 4 || (x / 8) % 2 == 0)) row[x] = 'X';
            rows.push_back(row);
        }
        for (const std::string& row : rows) xpm.push_back(row.c_str());
    }
    return wxBitmap(xpm.data());
}

std::string ProductText() { return std::string(Service.GetStringByID(8)) + " " + "2.0"; }

}  // namespace

wxBEGIN_EVENT_TABLE(CAboutDlg, wxDialog) EVT_BUTTON(wxID_OK, CAboutDlg::OnOk) wxEND_EVENT_TABLE()

    CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Service.GetwxStringByID(7), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog") {
    m_pTopBox = new wxBoxSizer(wxVERTICAL);
    m_pContentRow = new wxBoxSizer(wxHORIZONTAL);
    m_pLogoColumn = new wxBoxSizer(wxVERTICAL);
    m_pTextColumn = new wxBoxSizer(wxVERTICAL);
    m_pButtonRow = new wxBoxSizer(wxHORIZONTAL);

    m_pLogo = new wxStaticBitmap(this, wxID_ANY, OrvaneLogoBitmap());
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
        // No display: say what the dialog would have shown, and why it is not shown.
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
    std::string folder = Service.GetPluginPath();

    ASPathName path = Service.ASPathFromUTF8(folder + Service.GetStringByID(9));
    ASFile file = nullptr;
    if (path && gAcroSupportHFT->ASFileSysOpenFile(fs, path, ASFILE_READ, &file) == 0 && file) {
        gAcroSupportHFT->ASFileClose(file);
    } else {
        if (path) gAcroSupportHFT->ASFileSysReleasePath(fs, path);
        path = Service.ASPathFromUTF8(folder + Service.GetStringByID(67));
    }
    if (!path) return;
    try {
        gAcroViewHFT->AVDocOpenFromFile(path, fs, nullptr);
    } catch (...) {
        gAcroSupportHFT->ASFileSysReleasePath(fs, path);
        throw;
    }
    gAcroSupportHFT->ASFileSysReleasePath(fs, path);
}
