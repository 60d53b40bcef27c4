// The About dialog and the Help command.
#pragma once

#include <wx/dialog.h>

class wxBoxSizer;
class wxStaticText;
class wxStaticBitmap;
class wxButton;

class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent);

    void OnOk(wxCommandEvent& event);

private:
    wxBoxSizer* m_pTopBox = nullptr;
    wxBoxSizer* m_pContentRow = nullptr;
    wxBoxSizer* m_pLogoColumn = nullptr;
    wxBoxSizer* m_pTextColumn = nullptr;
    wxBoxSizer* m_pButtonRow = nullptr;
    wxStaticText* m_pProductText = nullptr;
    wxStaticText* m_pRequirementText = nullptr;
    wxStaticBitmap* m_pLogo = nullptr;
    wxButton* m_pOkButton = nullptr;

    wxDECLARE_EVENT_TABLE();
};

void execAboutGlyphalyzer(void* clientData);
void execHelpGlyphalyzer(void* clientData);
