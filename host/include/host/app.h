// The host as an application sees it: configuration, user-interface sink, plug-in loading,
// documents and menu commands. Plug-ins never include this header.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/handles.h"
#include "host/tables.h"
#include "host/types.h"
// The bounds live with the host's code that applies them; the program chooses them at start.
#include "../../src/host_limits.h"

namespace host {

// Where alerts and progress go: a terminal in the program, a recorder in tests.
class UiSink {
public:
    virtual ~UiSink() = default;
    virtual void Note(const std::string& title, const std::string& message) = 0;
    // Returns 1 to continue, 0 to stop.
    virtual int Confirm(const std::string& message) = 0;
    virtual void ProgressBegin() = 0;
    virtual void ProgressEnd() = 0;
    virtual void ProgressSetDuration(int duration) = 0;
    virtual void ProgressSetValue(int value) = 0;
    virtual void ProgressSetText(const std::string& text) = 0;
};

// A sink that shows nothing and answers every question with "continue": for runs nobody
// watches (benchmarks, fuzzing).
class SilentUi : public UiSink {
public:
    void Note(const std::string&, const std::string&) override {}
    int Confirm(const std::string&) override { return 1; }
    void ProgressBegin() override {}
    void ProgressEnd() override {}
    void ProgressSetDuration(int) override {}
    void ProgressSetValue(int) override {}
    void ProgressSetText(const std::string&) override {}
};

struct HostConfig {
    std::string language = "ENU";  // "ENU", "DEU", ...
    int versionMajor = 24;
    int versionMinor = 1;
    std::string product = "Exchange-Pro";  // "Reader" makes plug-ins refuse to load
    std::set<std::string> omittedTables;   // tables the host pretends not to have
    bool hasMenubar = true;
    bool hasExtensionsMenu = false;    // an "Extensions" menu exists before plug-ins load
    bool hasAboutAndHelpMenus = true;  // "AboutExtensions" and "UsingExtensions"
    bool refuseContentWrites = false;  // PDPageSetPDEContent answers false (tests)
    UiSink* ui = nullptr;              // not owned; required
    // What the program asks of the commands it runs, served through the "RunRequest" table:
    // the file their results go to as data (empty: none), and whether it wants the documents
    // they open in new windows.
    std::string dataPath;
    bool documentWanted = true;
    // The safety bounds the host applies to documents; tests and fuzz targets that build
    // documents to exhaust them start with Limits::Low().
    Limits limits;
};

// A document the plug-in asked the host to show in a new window.
struct OpenedWindow {
    AVDoc avDoc = nullptr;
    PDDoc pdDoc = nullptr;  // the document shown
    std::string title;      // window title (UTF-8)
    std::string filePath;   // set when a file was opened (AVDocOpenFromFile)
    AVDocViewDef viewDef;   // the view it asked for
    bool hasViewDef = false;
};

// A loaded plug-in as the loader reports it.
struct LoadedPlugin {
    std::string path;
    std::string name;  // the extension name it gave at handshake
    bool initialised = false;
};

class Host {
public:
    explicit Host(HostConfig config);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const HostConfig& Config() const;

    // Loads every module "*.so" of the folder (sorted by name): main entry, set-up,
    // handshake, export, import, init. Modules that refuse are unloaded again.
    // Returns the modules that were loaded and initialised.
    std::vector<LoadedPlugin> LoadPlugins(const std::string& folder);
    // Calls each plug-in's unload procedure and closes the modules, in reverse order.
    void UnloadPlugins();

    // Opens a PDF read-only as the active document shown at the page (0-based).
    // Throws host::Error (errFileOpen, errNotPDF, errNeedPassword, errDamagedPDF,
    // errLimitExceeded for a document too large to open within its memory budget).
    AVDoc OpenActiveDocument(const std::string& path, const std::string& password, int page);
    void CloseActiveDocument();

    // Runs a menu item by its name when it is enabled; false when there is no such item or it
    // is disabled.
    bool RunMenuItem(const std::string& name);
    bool IsMenuItemMarked(const std::string& name);
    std::vector<std::string> MenuItemNames() const;
    // Menus and their items in order, for inspection: "Menu/Item" names.
    std::vector<std::string> MenuLayout() const;

    // Windows the plug-ins opened since the last call; the caller takes them.
    std::vector<OpenedWindow> TakeOpenedWindows();

    // Writes a document atomically (temporary file beside the target, then rename), with
    // compressed object streams and the document's open view.
    void SaveDocument(PDDoc doc, const std::string& path);
    void CloseDocument(PDDoc doc);

    // Warnings qpdf reported while reading documents, translated and de-duplicated.
    std::vector<std::string> TakeWarnings();

    // Why a command could not write the data file of HostConfig::dataPath (the system's
    // reason); empty when none said so.
    std::string DataNotWritten() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace host
