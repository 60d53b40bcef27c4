// The About and Help commands. The dialog itself is drawn by the plug-in's graphical module
// (GuiModule.h).
#pragma once

void execAboutGlyphalyzer(void* clientData);
void execHelpGlyphalyzer(void* clientData);
