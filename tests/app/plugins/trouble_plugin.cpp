// A plug-in module for the batch tests that makes a run go wrong the way hostile input can:
// when the document the program opened has "crash-here" in its path, the module's init aborts
// the process; with "hang-here" it never returns. Any other document passes untouched, and the
// real plug-in loaded beside it makes the report.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/pi.h"
#include "host/tables.h"

using namespace host;

namespace {

CoreTable* gCore = nullptr;
AcroViewTable* gView = nullptr;
AcroSupportTable* gSupport = nullptr;
PDModelTable* gModel = nullptr;

std::string ActiveDocumentPath() {
    AVDoc avDoc = gView->AVAppGetActiveDoc();
    PDDoc doc = avDoc ? gView->AVDocGetPDDoc(avDoc) : nullptr;
    ASFile file = doc ? gModel->PDDocGetFile(doc) : nullptr;
    if (!file) return {};
    ASPathName path = gSupport->ASFileAcquirePathName(file);
    ASFileSys fs = gSupport->ASFileGetFileSys(file);
    char* display = gSupport->ASFileSysDisplayStringFromPath(fs, path);
    std::string text = display ? display : "";
    gCore->Free(display);
    gSupport->ASFileSysReleasePath(fs, path);
    return text;
}

bool Init() {
    const std::string path = ActiveDocumentPath();
    if (path.find("crash-here") != std::string::npos) std::abort();
    if (path.find("hang-here") != std::string::npos) {
        for (;;) ::pause();
    }
    return true;
}

bool Handshake(ASUns32 version, PIHandshakeRec* rec) {
    if (version != kHandshakeVersion) return false;
    rec->extensionName = gCore->AtomFromString("Trouble");
    rec->initProc = Init;
    return true;
}

bool Setup(ASUns32 version, PISetupRec* rec) {
    if (version != kHandshakeVersion) return false;
    gCore = rec->coreTable;
    gView = static_cast<AcroViewTable*>(gCore->AcquireTable("AcroView", MakeVersion(6, 0)));
    gSupport =
        static_cast<AcroSupportTable*>(gCore->AcquireTable("AcroSupport", MakeVersion(8, 0)));
    gModel = static_cast<PDModelTable*>(gCore->AcquireTable("PDModel", MakeVersion(6, 0)));
    if (!gView || !gSupport || !gModel) return false;
    rec->handshake = Handshake;
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool PIMain(ASUns32 offered, ASUns32* outVersion,
                                                              const PIBundleRec*,
                                                              PISetupProc* outSetup) {
    *outVersion = offered < kHandshakeVersion ? offered : kHandshakeVersion;
    *outSetup = Setup;
    return true;
}
