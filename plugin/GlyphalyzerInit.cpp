// Plug-in lifecycle: initialisation (toolkit, language, version check, menus, toolbar, shared
// objects) and unload.
#include "GlyphalyzerInit.h"

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "AboutDlg.h"
#include "Errors.h"
#include "GeneralInfoPage.h"
#include "GlyphalyzerMenu.h"
#include "Holders.h"
#include "ProgressBar.h"
#include "Service.h"
#include "wxInit.h"

ASAtom atGlyphalyzerExtension = ASAtomNull;
ASInt16 nAdobeMajorVersion = 0;
ASInt16 nAdobeMinorVersion = 0;
int asSessionScript = 0;

namespace {

constexpr ASInt32 kAppendAtEnd = 9999;
constexpr char kNoShortcut = 0;
constexpr unsigned int kToolButtonImage = 502;

// The decimal point the report's numbers are written with must stay "." whatever the
// toolkit's initialisation does to the C library's locale.
void InitToolkitKeepingLocale() {
    char saved[511] = {};
    if (const char* current = std::setlocale(LC_ALL, nullptr))
        std::strncpy(saved, current, sizeof(saved) - 1);
    InitPluginToolkit();
    const struct lconv* conv = std::localeconv();
    if (!conv || !conv->decimal_point || std::strcmp(conv->decimal_point, ".") != 0)
        std::setlocale(LC_ALL, saved);
}

// Reads a whole file through the host; empty when it cannot be read.
std::vector<char> ReadHostFile(ASPathName path) {
    std::vector<char> data;
    if (!path) return data;
    ASFileSys fs = gAcroSupportHFT->ASGetDefaultFileSys();
    ASFile opened = nullptr;
    if (gAcroSupportHFT->ASFileSysOpenFile(fs, path, ASFILE_READ, &opened) != 0 || !opened)
        return data;
    holders::FileHolder file(opened);
    int64_t size = gAcroSupportHFT->ASFileGetEOF(file.Get());
    // An icon is a few kilobytes; refuse anything absurd.
    if (size > 0 && size < (int64_t(16) << 20)) {
        data.assign(static_cast<size_t>(size) + 1, '\0');
        ASInt32 read =
            gAcroSupportHFT->ASFileRead(file.Get(), data.data(), static_cast<ASInt32>(size));
        data.resize(read > 0 ? static_cast<size_t>(read) : 0);
    }
    return data;
}

// Whether the group icon file opens as a PDF; message 76 when not.
bool CheckGroupIcon(ASFileSys fs, ASPathName iconPath) {
    bool usable = false;
    try {
        ASFile file = nullptr;
        if (iconPath && gAcroSupportHFT->ASFileSysOpenFile(fs, iconPath, ASFILE_READ, &file) == 0 &&
            file) {
            gAcroSupportHFT->ASFileClose(file);
            PDDoc doc = gPDModelHFT->PDDocOpen(iconPath, fs, nullptr, false);
            if (doc) {
                gPDModelHFT->PDDocClose(doc);
                usable = true;
            }
        }
    } catch (...) {
        usable = false;
    }
    if (!usable) Service.AlertNoteASText(Service.GetStringByID(76));
    return usable;
}

AVMenuItem NewMenuItem(const char* title, const char* name, AVMenu submenu, bool longMenusOnly) {
    return gAcroViewHFT->AVMenuItemNew(title, name, submenu, longMenusOnly, kNoShortcut, 0, nullptr,
                                       gExtensionID);
}

// The About and Help items go into the host's menus for them, where the host has them.
void AddInfoMenuItem(AVMenubar menubar, const char* menuName, const char* title, const char* name,
                     AVExecuteProc proc) {
    holders::MenuHolder menu(gAcroViewHFT->AVMenubarAcquireMenuByName(menubar, menuName));
    if (!menu) return;
    AVMenuItem item = NewMenuItem(title, name, nullptr, false);
    gAcroViewHFT->AVMenuItemSetExecuteProc(item, proc, nullptr);
    gAcroViewHFT->AVMenuAddMenuItem(menu.Get(), item, kAppendAtEnd);
}

bool InstallMenus(AVMenubar menubar) {
    try {
        bool isNew = false;
        holders::MenuHolder extensions(
            gAcroViewHFT->AVMenubarAcquireMenuByName(menubar, "Extensions"));
        if (!extensions) {
            extensions.Reset(
                gAcroViewHFT->AVMenuNew(Service.GetStringByID(1), "Extensions", gExtensionID));
            isNew = true;
        } else {
            AddSeparatorMenuItem(extensions.Get());
        }

        AVMenu submenu =
            gAcroViewHFT->AVMenuNew(Service.GetStringByID(2), "Orva:Glyphalyzer", gExtensionID);
        holders::MenuItemHolder submenuItem(
            NewMenuItem(Service.GetStringByID(2), "Orva:Glyphalyzer_Submenu", submenu, true));

        holders::MenuItemHolder listFonts(
            NewMenuItem(Service.GetStringByID(3), "Orva:Glyphalyzer_ListFonts", nullptr, true));
        gAcroViewHFT->AVMenuItemSetExecuteProc(listFonts.Get(), execAnalyzeFonts, nullptr);
        gAcroViewHFT->AVMenuItemSetComputeEnabledProc(listFonts.Get(), enableAnalyzeFonts, nullptr);
        gAcroViewHFT->AVMenuItemSetComputeMarkedProc(listFonts.Get(), markedAnalyzeFonts, nullptr);
        gAcroViewHFT->AVMenuAddMenuItem(submenu, listFonts.Get(), kAppendAtEnd);
        listFonts.Reset();

        AddSeparatorMenuItem(submenu);

        holders::MenuItemHolder singlePage;
        {
            CScopedASText title(
                gAcroSupportHFT->ASTextFromUnicode(Service.GetStringByID(75), kUTF8));
            singlePage.Reset(gAcroViewHFT->AVMenuItemNewWithASText(
                title.Get(), "Orva:Glyphalyzer_SinglePage", nullptr, true, kNoShortcut, 0, nullptr,
                gExtensionID));
        }
        gAcroViewHFT->AVMenuItemSetExecuteProc(singlePage.Get(), execSinglePageFonts, nullptr);
        gAcroViewHFT->AVMenuItemSetComputeEnabledProc(singlePage.Get(), enableSinglePageFonts,
                                                      nullptr);
        gAcroViewHFT->AVMenuItemSetComputeMarkedProc(singlePage.Get(), markedSinglePageFonts,
                                                     nullptr);
        gAcroViewHFT->AVMenuAddMenuItem(submenu, singlePage.Get(), kAppendAtEnd);
        singlePage.Reset();

        gAcroViewHFT->AVMenuAddMenuItem(extensions.Get(), submenuItem.Get(), kAppendAtEnd);
        submenuItem.Reset();

        if (isNew) gAcroViewHFT->AVMenubarAddMenu(menubar, extensions.Get(), kAppendAtEnd);
        extensions.Reset();

        AddInfoMenuItem(menubar, "AboutExtensions", Service.GetStringByID(2),
                        "Orva:Glyphalyzer_about", execAboutGlyphalyzer);
        AddInfoMenuItem(menubar, "UsingExtensions", Service.GetStringByID(7),
                        "Orva:Glyphalyzer_help", execHelpGlyphalyzer);
    } catch (...) {
        Service.ExceptionAlert("MenuInit");
        return false;
    }
    return true;
}

// The icon's path is given back once the icon is read.
void InstallToolbar(ASFileSys fs, holders::PathHolder& iconPath, bool groupIconUsable) {
    try {
        AVToolBar toolbar = gAcroViewHFT->AVAppGetToolBarByName("Orvane");
        if (!toolbar) toolbar = gAcroViewHFT->AVToolBarNew("Orvane", "Orvane Tools");

        if (groupIconUsable) {
            ASFile file = nullptr;
            if (gAcroSupportHFT->ASFileSysOpenFile(fs, iconPath.Get(), ASFILE_READ, &file) == 0 &&
                file) {
                gAcroSupportHFT->ASFileClose(file);
                holders::DocHolder doc(gPDModelHFT->PDDocOpen(iconPath.Get(), fs, nullptr, false));
                AVIcon icon = nullptr;
                {
                    holders::PageHolder page(gPDModelHFT->PDDocAcquirePage(doc.Get(), 0));
                    icon = gAcroViewHFT->AVIconFromPDPage(page.Get(), 24);
                }
                doc.Reset();
                gAcroViewHFT->AVToolBarSetIcon(toolbar, icon, icon);
            }
        }
        iconPath.Reset();

        AVToolButton button =
            gAcroViewHFT->AVToolButtonNew(gCoreHFT->AtomFromString("Orva:Glyphalyzer"),
                                          GetToolBitmap(kToolButtonImage), true, false);
        gAcroViewHFT->AVToolButtonSetExecuteProc(button, execAnalyzeFonts, nullptr);
        gAcroViewHFT->AVToolButtonSetComputeEnabledProc(button, enableAnalyzeFonts, nullptr);
        gAcroViewHFT->AVToolButtonSetComputeMarkedProc(button, markedAnalyzeFonts, nullptr);
        gAcroViewHFT->AVToolButtonSetHelpText(button, Service.GetStringByID(70));
        if (nAdobeMajorVersion >= 10) {
            CScopedASText label(
                gAcroSupportHFT->ASTextFromUnicode(Service.GetStringByID(71), kUTF8));
            gAcroViewHFT->AVToolButtonSetLabelText(button, label.Get(), 800);
        }
        gAcroViewHFT->AVToolBarAddButton(toolbar, button, false, nullptr);
        gAcroViewHFT->AVToolBarUpdateButtonStates(toolbar);
    } catch (...) {
        Service.ExceptionAlert("ToolbarInit");
    }
}

}  // namespace

ASAtom GetExtensionName() {
    atGlyphalyzerExtension = gCoreHFT->AtomFromString("Orva:Glyphalyzer");
    return atGlyphalyzerExtension;
}

void AddSeparatorMenuItem(AVMenu menu) {
    holders::MenuItemHolder separator(NewMenuItem("-", "Orva:Separator", nullptr, false));
    gAcroViewHFT->AVMenuAddMenuItem(menu, separator.Get(), kAppendAtEnd);
}

AVIcon GetToolBitmap(unsigned int resourceID) {
    if (resourceID != kToolButtonImage) return nullptr;
    // The module's folder stands in for the bundle's resources.
    holders::PathHolder path(
        gAcroSupportHFT->ASGetDefaultFileSys(),
        Service.ASPathFromUTF8(Service.GetPluginPath() + "glyphalyzer_act.png"));
    if (!path.Get()) return nullptr;
    std::vector<char> data = ReadHostFile(path.Get());
    path.Reset();
    if (data.empty()) return nullptr;
    return gAcroViewHFT->AVIconFromData(data.data(), static_cast<ASInt32>(data.size()), kAVIconPNG);
}

bool PluginExportHFTs() { return true; }

bool PluginImportReplaceAndRegister() {
    // Without the form-field component the form-field fonts are simply not examined.
    gFormsHFT = static_cast<FormsTable*>(gCoreHFT->AcquireTable("Forms", MakeVersion(1, 2)));
    // Only a host without windows asks for the results as data; in a viewer there is no request.
    // 1.1: the host is told when the data cannot be written.
    gRunRequestHFT =
        static_cast<RunRequestTable*>(gCoreHFT->AcquireTable("RunRequest", MakeVersion(1, 1)));
    // Without the extraction service the font pages show what the ToUnicode tables say, and
    // embedded font programs are not loaded.
    gExtractsAsHFT =
        static_cast<ExtractsAsTable*>(gCoreHFT->AcquireTable("ExtractsAs", MakeVersion(1, 0)));
    // Without it the report says nothing of damaged page content it could still read; before
    // 1.1 nothing of resources that could not be read.
    for (ASUns32 version : {MakeVersion(1, 1), MakeVersion(1, 0)}) {
        gContentWarningsHFT =
            static_cast<ContentWarningsTable*>(gCoreHFT->AcquireTable("ContentWarnings", version));
        gContentWarningsVersion = gContentWarningsHFT ? version : 0;
        if (gContentWarningsHFT) break;
    }
    // Without it the report cannot say which parts of a document too large were left unread.
    gUnreadPartsHFT =
        static_cast<UnreadPartsTable*>(gCoreHFT->AcquireTable("UnreadParts", MakeVersion(1, 0)));
    return true;
}

bool PluginInit() {
    AVMenubar menubar = gAcroViewHFT->AVAppGetMenubar();
    if (!menubar) return false;

    ASFileSys fs = gAcroSupportHFT->ASGetDefaultFileSys();
    holders::PathHolder iconPath(
        fs, Service.ASPathFromUTF8(Service.GetPluginPath() + "Orvane_group_icon.pdf"));

    InitToolkitKeepingLocale();
    CreatePluginFrame();

    ASHostEncoding encoding = gAcroViewHFT->AVAppGetLanguageEncoding();
    asSessionScript = gAcroSupportHFT->ASScriptFromHostEncoding(encoding);
    if (asSessionScript < 0) asSessionScript = 0;
    gAcroViewHFT->AVAppGetVersion(&nAdobeMajorVersion, &nAdobeMinorVersion);

    Service.CatchLanguage();
    Service.PreloadResourceStrings();

    if (nAdobeMajorVersion < 8) {
        std::string text = Service.GetStringByID(66);
        text += "\r\n";
        text += Service.GetRequiredAcrobatVersionMessage();
        Service.AlertNoteASText(text);
        return true;  // loaded, without commands
    }

    bool groupIconUsable = false;
    if (nAdobeMajorVersion >= 15 && nAdobeMinorVersion >= 3)
        groupIconUsable = CheckGroupIcon(fs, iconPath.Get());

    bSinglePage = false;

    if (!InstallMenus(menubar)) return false;

    InstallToolbar(fs, iconPath, groupIconUsable);
    iconPath.Reset();

    pProgressBar = nullptr;
    delete pOrvaneLogo;
    pOrvaneLogo = new CLogo();
    delete pGeneralInfo;
    pGeneralInfo = new CGeneralInfo();
    FontError.Initialize();
    return true;
}

bool PluginUnload() {
    delete pGeneralInfo;
    pGeneralInfo = nullptr;
    delete pOrvaneLogo;
    pOrvaneLogo = nullptr;
    fontArray.clear();
    fontSourceTable.clear();
    Service.ForgetMessages();
    // The frame goes before the toolkit's cleanup, which ends the application object; the
    // toolkit's base library is this module's, so both must be gone before the host closes it.
    DestroyPluginFrame();
    ShutdownPluginToolkit();
    return true;
}
