// How the host loads a plug-in module: main entry, set-up, handshake, then the plug-in's own
// export, import, init and unload procedures.
#pragma once

#include "host/handles.h"
#include "host/tables.h"
#include "host/types.h"

namespace host {

// The only handshake version this host speaks.
constexpr ASUns32 kHandshakeVersion = MakeVersion(2, 0);

using PIExportProc = bool (*)();
using PIImportProc = bool (*)();
using PIInitProc = bool (*)();
using PIUnloadProc = bool (*)();

struct PIHandshakeRec {
    size_t size = sizeof(PIHandshakeRec);
    ASAtom extensionName = 0;
    PIExportProc exportProc = nullptr;
    PIImportProc importProc = nullptr;
    PIInitProc initProc = nullptr;
    PIUnloadProc unloadProc = nullptr;
};
using PIHandshakeProc = bool (*)(ASUns32 handshakeVersion, PIHandshakeRec* rec);

struct PISetupRec {
    size_t size = sizeof(PISetupRec);
    ASUns32 version = 0;            // the set-up record's version (2.0)
    ExtensionID extensionID = nullptr;
    CoreTable* coreTable = nullptr;  // the "Core" table at version 2.0
    ASUns32 coreVersion = 0;
    PIHandshakeProc handshake = nullptr;  // out
};
using PISetupProc = bool (*)(ASUns32 handshakeVersion, PISetupRec* rec);

// What the host hands the main entry: the module's own folder and file, the application.
struct PIBundleRec {
    size_t size = sizeof(PIBundleRec);
    const char* pluginPath = nullptr;       // the module file
    const char* applicationPath = nullptr;  // the host program
};

// Every plug-in module exports this symbol with C linkage.
using PIMainProc = bool (*)(ASUns32 offeredHandshakeVersion, ASUns32* outHandshakeVersion,
                            const PIBundleRec* bundle, PISetupProc* outSetup);
constexpr const char* kPIMainSymbol = "PIMain";

}  // namespace host
