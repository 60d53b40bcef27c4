// A small plug-in module for the loader's tests. One module, copied under different file names:
// the name (without ".so") is the plug-in's name, and words in it choose how it behaves:
//   "oldhandshake"  the main entry answers handshake version 1.0
//   "initfalse"     init answers false (after adding its menu item)
//   "initthrows"    init throws a host error
// Every step it goes through is reported as an alert note "<name>:<step>", so the tests see the
// order through the host's user-interface sink. Set-up imports the tables the real plug-in
// needs ("PDSysFont" among them) and refuses when one is missing; the handshake refuses in
// the reader product; init refuses without a menu bar and adds one menu item "Test:<name>" to
// the "Extensions" menu.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/pi.h"
#include "host/tables.h"

using namespace host;

namespace {

std::string gName;
CoreTable* gCore = nullptr;
AcroViewTable* gView = nullptr;
AcroSupportTable* gSupport = nullptr;
ExtensionID gExtension = nullptr;
int gRuns = 0;

bool Has(const char* word) { return gName.find(word) != std::string::npos; }

void Note(const char* step) { gView->AVAlertNote((gName + ":" + step).c_str()); }

void Execute(void*) {
    ++gRuns;
    Note("run");
}

bool Export() {
    Note("export");
    return true;
}

bool Import() {
    Note("import");
    return true;
}

bool Init() {
    Note("init");
    AVMenubar bar = gView->AVAppGetMenubar();
    if (!bar) return false;
    AVMenu menu = gView->AVMenubarAcquireMenuByName(bar, "Extensions");
    if (!menu) {
        menu = gView->AVMenuNew("Plug-Ins", "Extensions", gExtension);
        gView->AVMenubarAddMenu(bar, menu, 9999);
    }
    AVMenuItem item = gView->AVMenuItemNew(gName.c_str(), ("Test:" + gName).c_str(), nullptr, false,
                                           0, 0, nullptr, gExtension);
    gView->AVMenuItemSetExecuteProc(item, Execute, nullptr);
    gView->AVMenuAddMenuItem(menu, item, 9999);
    gView->AVMenuItemRelease(item);
    gView->AVMenuRelease(menu);
    if (Has("initthrows")) throw Error(errGeneral, gName + " cannot start");
    return !Has("initfalse");
}

bool Unload() {
    Note("unload");
    return true;
}

bool Handshake(ASUns32 version, PIHandshakeRec* rec) {
    Note("handshake");
    if (version != kHandshakeVersion) return false;
    const char* product = gSupport->ASGetConfiguration("Product");
    if (product && std::strcmp(product, "Reader") == 0) return false;
    rec->extensionName = gCore->AtomFromString(gName.c_str());
    rec->exportProc = Export;
    rec->importProc = Import;
    rec->initProc = Init;
    rec->unloadProc = Unload;
    return true;
}

bool Setup(ASUns32 version, PISetupRec* rec) {
    if (version != kHandshakeVersion || rec->version != MakeVersion(2, 0)) return false;
    gCore = rec->coreTable;
    gExtension = rec->extensionID;
    gView = static_cast<AcroViewTable*>(gCore->AcquireTable("AcroView", MakeVersion(6, 0)));
    if (!gView) return false;
    Note("setup");
    gSupport =
        static_cast<AcroSupportTable*>(gCore->AcquireTable("AcroSupport", MakeVersion(8, 0)));
    if (!gSupport || !gCore->AcquireTable("PDSysFont", MakeVersion(4, 0))) return false;
    rec->handshake = Handshake;
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool PIMain(ASUns32 offered, ASUns32* outVersion,
                                                              const PIBundleRec* bundle,
                                                              PISetupProc* outSetup) {
    std::string path = bundle && bundle->pluginPath ? bundle->pluginPath : "";
    path = path.substr(path.find_last_of('/') + 1);
    gName = path.substr(0, path.rfind(".so"));
    *outVersion = Has("oldhandshake") ? MakeVersion(1, 0) : std::min(offered, kHandshakeVersion);
    *outSetup = Setup;
    return true;
}
