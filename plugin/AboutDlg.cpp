// The About and Help commands.
#include "AboutDlg.h"

#include <string>

#include "Holders.h"
#include "PIMain.h"
#include "Service.h"
#include "wxInit.h"

namespace {

// The plug-in's version as the About dialog states it.
constexpr const char* kProductVersion = "2.0";

std::string ProductText() { return std::string(Service.GetStringByID(8)) + " " + kProductVersion; }

}  // namespace

void execAboutGlyphalyzer(void* clientData) {
    (void)clientData;
    const std::string product = ProductText();
    const std::string requirement = Service.GetRequiredAcrobatVersionMessage();
    if (!ShowAboutDialog(Service.GetStringByID(7), product.c_str(), requirement.c_str())) {
        // Without a display the dialog cannot appear: the user learns what it would have said
        // and why it does not show, in one alert.
        std::string text = product;
        text += "\r\n";
        text += requirement;
        text += "\r\n(no display: the About dialog cannot be shown)";
        Service.AlertNoteASText(text);
    }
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
