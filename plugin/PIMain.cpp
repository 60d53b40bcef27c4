// The module's main entry, set-up (importing the host's tables) and handshake.
#include "PIMain.h"

#include <cstring>
#include <string>

#include "GlyphalyzerInit.h"
#include "PluginLimits.h"

// Brings the plug-in up in steps, handing the host the next procedure at each one. PIMain settles
// the handshake version and gives out PISetup. PISetup keeps the extension ID, has
// ImportHostTables fill the table pointers below, and gives out PIHandshake, which in turn names
// the export, import, initialisation and unload procedures. The pointers are shared global state,
// so code that calls the host through them depends on ImportHostTables having succeeded.
ExtensionID gExtensionID = nullptr;
CoreTable* gCoreHFT = nullptr;
AcroSupportTable* gAcroSupportHFT = nullptr;
CosTable* gCosHFT = nullptr;
PDModelTable* gPDModelHFT = nullptr;
PDFEditWriteTable* gPDFEditWriteHFT = nullptr;
PDFEditReadTable* gPDFEditReadHFT = nullptr;
PDSysFontTable* gPDSysFontHFT = nullptr;
PagePDEContentTable* gPagePDEContentHFT = nullptr;
AcroViewTable* gAcroViewHFT = nullptr;
FormsTable* gFormsHFT = nullptr;
RunRequestTable* gRunRequestHFT = nullptr;
ExtractsAsTable* gExtractsAsHFT = nullptr;
ContentWarningsTable* gContentWarningsHFT = nullptr;
ASUns32 gContentWarningsVersion = 0;
UnreadPartsTable* gUnreadPartsHFT = nullptr;
ASUns32 gCoreVersion = 0;
ASUns32 gAcroSupportVersion = 0;
const char* gPluginModulePath = nullptr;

namespace {

// Owns the characters gPluginModulePath points to; after a change to this string the pointer has
// to be taken again.
std::string gModulePath;
std::string gApplicationPath;

constexpr ASUns32 kHandshakeV0200 = MakeVersion(2, 0);

// Older versions a table may be had at, newest first.
constexpr ASUns32 kFallbackVersions[] = {
    MakeVersion(5, 1), MakeVersion(5, 0), MakeVersion(4, 5), MakeVersion(4, 0),
    MakeVersion(2, 3), MakeVersion(2, 2), MakeVersion(2, 1),
};

// Asks for the exact version first, then walks the fallbacks down to the version asked for. A
// request for 4.0 tries 4.0, 5.1, 5.0, 4.5 and 4.0 again, and stops at 2.3; a request for 6.0 has
// no fallback, since 5.1 is already too low. The early stop relies on the list being sorted newest
// first. On failure granted keeps its old value.
void* ImportTable(const char* name, ASUns32 version, ASUns32* granted = nullptr) {
    void* table = gCoreHFT->AcquireTable(name, version);
    ASUns32 versionUsed = version;
    for (ASUns32 fallback : kFallbackVersions) {
        if (table) break;
        if (fallback < version) break;  // never below what the plug-in needs
        table = gCoreHFT->AcquireTable(name, fallback);
        versionUsed = fallback;
    }
    if (table && granted) *granted = versionUsed;
    return table;
}

// The handshake procedure is handed over only after the imports succeed, because PIHandshake calls
// through gAcroSupportHFT.
bool PISetup(ASUns32 handshakeVersion, PISetupRec* rec) {
    if (handshakeVersion != kHandshakeV0200 || !rec || rec->version != kHandshakeV0200)
        return false;
    gExtensionID = rec->extensionID;
    if (!ImportHostTables(rec->coreTable)) return false;
    rec->handshake = PIHandshake;
    return true;
}

}  // namespace

bool ImportHostTables(CoreTable* core) {
    // Set before anything else is imported, since ImportTable acquires through this pointer. The
    // resets below also run for a null core, so a failed call leaves no tables from an earlier
    // import.
    gCoreHFT = core;
    gAcroSupportHFT = nullptr;
    gCosHFT = nullptr;
    gPDModelHFT = nullptr;
    gPDFEditWriteHFT = nullptr;
    gPDFEditReadHFT = nullptr;
    gPDSysFontHFT = nullptr;
    gPagePDEContentHFT = nullptr;
    gAcroViewHFT = nullptr;
    gFormsHFT = nullptr;
    gRunRequestHFT = nullptr;
    gExtractsAsHFT = nullptr;
    gContentWarningsHFT = nullptr;
    gContentWarningsVersion = 0;
    gUnreadPartsHFT = nullptr;
    gCoreVersion = 0;
    gAcroSupportVersion = 0;
    SetPluginLimits(PluginLimits());
    if (!core) return false;
    gCoreVersion = kHandshakeV0200;

    // "AcroSupport" first: an old one is taken only to learn that it is too old.
    if (!ImportTable("AcroSupport", MakeVersion(6, 0), &gAcroSupportVersion)) return false;
    // If 8.0 is refused, gAcroSupportVersion still holds the 6.0 granted just above, while the
    // table pointer stays null.
    gAcroSupportHFT = static_cast<AcroSupportTable*>(
        ImportTable("AcroSupport", MakeVersion(8, 0), &gAcroSupportVersion));
    if (!gAcroSupportHFT) return false;
    // A host started for tests or fuzzing asks for small bounds, the plug-in's among them.
    SetPluginLimits(PluginLimits::ForProfile(gAcroSupportHFT->ASGetConfiguration("Limits")));

    struct Import {
        const char* name;
        ASUns32 version;
        void** slot;
    };
    // A row with a null slot is still required: the import fails without that table, but no
    // pointer to it is kept.
    const Import imports[] = {
        {"Core", MakeVersion(5, 0), reinterpret_cast<void**>(&gCoreHFT)},
        {"Cos", MakeVersion(6, 0), reinterpret_cast<void**>(&gCosHFT)},
        {"PDModel", MakeVersion(6, 0), reinterpret_cast<void**>(&gPDModelHFT)},
        {"PDFEditWrite", MakeVersion(6, 0), reinterpret_cast<void**>(&gPDFEditWriteHFT)},
        {"PDFEditRead", MakeVersion(6, 0), reinterpret_cast<void**>(&gPDFEditReadHFT)},
        {"PDSysFont", MakeVersion(4, 0), reinterpret_cast<void**>(&gPDSysFontHFT)},
        {"PagePDEContent", MakeVersion(6, 0), reinterpret_cast<void**>(&gPagePDEContentHFT)},
        {"AcroView", MakeVersion(6, 0), reinterpret_cast<void**>(&gAcroViewHFT)},
        {"PDSWrite", MakeVersion(6, 0), nullptr},
        {"PDSRead", MakeVersion(6, 0), nullptr},
        {"Macintosh", MakeVersion(2, 2), nullptr},
        {"ASExtra", MakeVersion(6, 0), nullptr},
        {"PDMetadata", MakeVersion(6, 0), nullptr},
        {"AcroColorHFT", MakeVersion(6, 0), nullptr},
    };
    for (const Import& import : imports) {
        ASUns32 granted = 0;
        void* table = ImportTable(import.name, import.version, &granted);
        if (!table) return false;
        // The "Core" row replaces gCoreHFT itself, so the rows after it are acquired through the
        // newly granted table.
        if (import.slot) *import.slot = table;
        if (import.slot == reinterpret_cast<void**>(&gCoreHFT)) gCoreVersion = granted;
    }
    // The form-field component and the extraction service are optional; the plug-in's own
    // import step asks for them.
    PluginImportReplaceAndRegister();
    return true;
}

extern "C" __attribute__((visibility("default"))) bool PIMain(ASUns32 offered,
                                                              ASUns32* outHandshakeVersion,
                                                              const PIBundleRec* bundle,
                                                              PISetupProc* outSetup) {
    if (bundle) {
        // The paths are copied, so they do not depend on how long the host keeps the bundle
        // record.
        gModulePath = bundle->pluginPath ? bundle->pluginPath : "";
        gApplicationPath = bundle->applicationPath ? bundle->applicationPath : "";
        gPluginModulePath = gModulePath.c_str();
    }
    // Answers the lower of the two versions: an offer of 3.0 gives 2.0, an offer of 1.0 stays 1.0,
    // which PISetup then refuses because it accepts 2.0 alone.
    if (outHandshakeVersion)
        *outHandshakeVersion = offered < kHandshakeV0200 ? offered : kHandshakeV0200;
    if (outSetup) *outSetup = PISetup;
    return true;
}

bool PIHandshake(ASUns32 handshakeVersion, PIHandshakeRec* rec) {
    if (handshakeVersion != kHandshakeV0200 || !rec) return false;
    const char* product = gAcroSupportHFT->ASGetConfiguration("Product");
    // Declines to load in a host whose product is "Reader"; a host that names no product is
    // accepted.
    if (product && std::strcmp(product, "Reader") == 0) return false;
    rec->extensionName = GetExtensionName();
    rec->exportProc = PluginExportHFTs;
    // ImportHostTables has already run this same procedure once, so it must stand being called
    // again.
    rec->importProc = PluginImportReplaceAndRegister;
    rec->initProc = PluginInit;
    rec->unloadProc = PluginUnload;
    return true;
}
