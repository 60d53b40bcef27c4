// The About and Help commands.
#include "AboutDlg.h"

#include <string>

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
