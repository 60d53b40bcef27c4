// Host tables as imported at set-up.
#include "PIMain.h"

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
ASUns32 gCoreVersion = 0;
ASUns32 gAcroSupportVersion = 0;
const char* gPluginModulePath = nullptr;
