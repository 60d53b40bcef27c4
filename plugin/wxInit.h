// The toolkit inside the host. The plug-in uses the toolkit's base library (text look-up, file
// names); the graphical part (application object, hidden frame, About dialog) is a module of
// its own, loaded only when a display is there (GuiModule.h).
#pragma once

// Initialises the toolkit library for the plug-in (wxBase always; the GUI part only when a
// display is there and the graphical module loads). True when the GUI part is usable.
bool InitPluginToolkit();
void ShutdownPluginToolkit();
bool PluginToolkitHasGui();

// The hidden frame, parent of the About dialog: made at initialisation when the GUI is usable,
// destroyed before the toolkit's cleanup.
void CreatePluginFrame();
void DestroyPluginFrame();
// Shows the About dialog; false when it cannot be shown (no display, no frame).
bool ShowAboutDialog(const char* title, const char* product, const char* requirement);
