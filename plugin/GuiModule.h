// The plug-in's graphical part: the toolkit's GUI application object, the hidden frame and the
// About dialog live in a module of their own (GlyphalyzerGui.so, in the folder above the
// plug-ins), which the plug-in loads only when there is a display. The toolkit's graphical
// libraries cost every run some ten megabytes of resident memory, of no use to a report made
// without a display. The module calls nothing of the plug-in or the host: it gets its texts
// through this table.
#pragma once

extern "C" {

struct GlyphalyzerGuiTable {
    int version;
    // Starts the toolkit with its graphical part (the base library is the plug-in's). 0: not
    // started; 1: started, but the graphical part is not usable; 2: started with it.
    int (*start)();
    // The hidden frame, parent of the dialogs; made when the GUI is usable.
    void (*createFrame)();
    // Destroys the frame; before the toolkit's cleanup.
    void (*destroyFrame)();
    // Shows the About dialog modally, centred on the screen; false without a frame. UTF-8 texts.
    bool (*showAbout)(const char* title, const char* product, const char* requirement);
};

typedef const GlyphalyzerGuiTable* (*GlyphalyzerGuiEntryProc)();
}

inline constexpr const char* kGuiModuleFile = "GlyphalyzerGui.so";
inline constexpr const char* kGuiEntryName = "GlyphalyzerGuiEntry";
inline constexpr int kGuiTableVersion = 1;
