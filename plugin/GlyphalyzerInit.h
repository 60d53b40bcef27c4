// Plug-in lifecycle: handshake procedures, initialisation (toolkit, language, menus, toolbar,
// shared objects) and unload.
#pragma once

#include "PIMain.h"

// The host's atom for the extension name "Orva:Glyphalyzer".
extern ASAtom atGlyphalyzerExtension;
// The host application's version, read at initialisation.
extern ASInt16 nAdobeMajorVersion;
extern ASInt16 nAdobeMinorVersion;
// Script of the host's user-interface language encoding; never negative.
extern int asSessionScript;

ASAtom GetExtensionName();
void AddSeparatorMenuItem(AVMenu menu);
// The tool button's icon (id 502: "glyphalyzer_act.png" beside the module); null when the
// image cannot be read.
AVIcon GetToolBitmap(unsigned int resourceID);

bool PIHandshake(ASUns32 handshakeVersion, PIHandshakeRec* rec);
bool PluginExportHFTs();
bool PluginImportReplaceAndRegister();
bool PluginInit();
bool PluginUnload();
