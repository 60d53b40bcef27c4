// The host's function tables as the plug-in imported them at set-up, and the plug-in's identity.
// Every call into the host goes through one of these pointers.
#pragma once

#include "host/cos.h"
#include "host/handles.h"
#include "host/pi.h"
#include "host/tables.h"
#include "host/types.h"

using namespace host;  // the host's types are the plug-in's vocabulary

extern ExtensionID gExtensionID;
extern CoreTable* gCoreHFT;
extern AcroSupportTable* gAcroSupportHFT;
extern CosTable* gCosHFT;
extern PDModelTable* gPDModelHFT;
extern PDFEditWriteTable* gPDFEditWriteHFT;
extern PDFEditReadTable* gPDFEditReadHFT;
extern PDSysFontTable* gPDSysFontHFT;
extern PagePDEContentTable* gPagePDEContentHFT;
extern AcroViewTable* gAcroViewHFT;
extern FormsTable* gFormsHFT;  // optional: null when the host has no form-field component
// Optional: what a host without windows asks of the report command; null in a viewer.
extern RunRequestTable* gRunRequestHFT;
// Optional: null when the host cannot tell what text extractors get for a code.
extern ExtractsAsTable* gExtractsAsHFT;
// Optional: null when the host does not tell what it stepped over in page content.
extern ContentWarningsTable* gContentWarningsHFT;
// The version of it the host granted; from 1.1 it tells resources that could not be read.
extern ASUns32 gContentWarningsVersion;
// Optional: null when the host does not tell what of a document it left unread.
extern UnreadPartsTable* gUnreadPartsHFT;

// Versions the host granted (major * 65536 + minor).
extern ASUns32 gCoreVersion;
extern ASUns32 gAcroSupportVersion;

// The module file and the host application, as the main entry received them.
extern const char* gPluginModulePath;

// Imports every table from the host's registry the way set-up does (also used by the tests,
// which drive the plug-in's classes without loading the module). False when a required table
// is missing.
bool ImportHostTables(CoreTable* core);
