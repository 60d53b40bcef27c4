// Loading the real module: set-up, handshake, initialisation, menus, toolbar and unload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/pdf_builder.h"
#include "fixtures/plugin_host.h"
#include "loader/host_impl.h"
#include "ui/ui_state.h"

namespace {

// The folder of the built plug-in, set by the build. Tests that add or leave out files work on a
// copy and never change this one.
const std::string kPluginDir = GLYPHALYZER_PLUGIN_DIR;

// Matches the tag anywhere in the path, so nested entries and separators such as
// "Extensions/Orva:Separator" count, while a bare "Extensions" does not.
std::vector<std::string> OrvaneItems(host::Host& host) {
    std::vector<std::string> out;
    for (const std::string& entry : host.MenuLayout())
        if (entry.find("Orva:") != std::string::npos) out.push_back(entry);
    return out;
}

// The pointer is borrowed from the host's UI state and is good only as long as the toolbar exists,
// so each test looks it up again for its own host.
const host::detail::AVToolBarImpl* FindToolBar(const std::string& name) {
    for (const auto& bar : host::ui::ToolBars())
        if (bar->name == name) return bar.get();
    return nullptr;
}

// Reads through the raw stream buffer in binary mode, so white space and null bytes are kept. A
// file that cannot be opened gives an empty string, which the caller has to check for.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A copy of the plug-in folder without the files named.
std::string PluginFolderWithout(const std::string& tag, const std::vector<std::string>& left) {
    namespace fs = std::filesystem;
    // The caller removes this directory when the test is done.
    std::string dir = fixtures::TempDir(tag);
    for (const auto& entry : fs::directory_iterator(kPluginDir)) {
        std::string name = entry.path().filename().string();
        // Names are compared whole, extension included; with an empty list the entire folder is
        // copied.
        if (std::find(left.begin(), left.end(), name) != left.end()) continue;
        // copy_file takes regular files only, so a subdirectory in the plug-in folder would make
        // this throw.
        fs::copy_file(entry.path(), fs::path(dir) / name);
    }
    return dir;
}

// A refusal is silent: the module does not count as loaded, and no menu item, toolbar or note is
// left behind.
TEST(LifecycleTest, RefusesTheReaderProductAndMissingTables) {
    struct Case {
        const char* product;
        std::vector<std::string> omitted;
    };
    // The first row changes just the product; the others keep an accepted product and leave out
    // one table each, so a failure points at a single cause.
    const Case cases[] = {{"Reader", {}},
                          {"Exchange-Pro", {"AcroColorHFT"}},
                          {"Exchange-Pro", {"Macintosh"}},
                          {"Exchange-Pro", {"AcroSupport"}},
                          {"Exchange-Pro", {"PDSysFont"}}};
    for (const Case& c : cases) {
        fixtures::PluginHostOptions options;
        options.product = c.product;
        options.omittedTables = c.omitted;
        fixtures::PluginHost host(options);
        EXPECT_TRUE(host.LoadPlugins().empty()) << c.product;
        EXPECT_TRUE(OrvaneItems(host.Host()).empty());
        EXPECT_EQ(FindToolBar("Orvane"), nullptr);
        EXPECT_TRUE(host.Ui().notes.empty());
    }
}

// In contrast to the tables of the refusal test, leaving out this one must not keep the module
// from loading.
TEST(LifecycleTest, WithoutFormsComponentItStillLoads) {
    fixtures::PluginHostOptions options;
    options.omittedTables = {"Forms"};
    fixtures::PluginHost host(options);
    auto loaded = host.LoadPlugins();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].name, "Orva:Glyphalyzer");
}

// Unlike the silent refusal, a host of version 7.0 keeps the module loaded but without commands,
// and the user gets exactly one note.
TEST(LifecycleTest, OldHostLoadsWithoutCommandsAndSaysWhy) {
    fixtures::PluginHostOptions options;
    options.versionMajor = 7;
    options.versionMinor = 0;
    fixtures::PluginHost host(options);
    ASSERT_EQ(host.LoadPlugins().size(), 1u);
    EXPECT_TRUE(OrvaneItems(host.Host()).empty());
    EXPECT_EQ(FindToolBar("Orvane"), nullptr);
    ASSERT_EQ(host.Ui().notes.size(), 1u);
    EXPECT_EQ(host.Ui().notes[0].title, "Orvane Glyphalyzer");
    // The line breaks are part of the check: the English message 66 already ends in "\n", and the
    // second sentence follows after "\r\n".
    EXPECT_EQ(host.Ui().notes[0].message,
              "Couldn't load Orvane Glyphalyzer plugin\n\r\nThis plugin works with Acrobat X/XI");
}

TEST(LifecycleTest, MenusGoIntoANewOrTheExistingExtensionsMenu) {
    // The first entry is the item that opens the submenu, the other three are the submenu's own.
    // Both hosts below must show them in this order, so the list is shared.
    const std::vector<std::string> submenu = {
        "Extensions/Orva:Glyphalyzer_Submenu",
        "Extensions/Orva:Glyphalyzer/Orva:Glyphalyzer_ListFonts",
        "Extensions/Orva:Glyphalyzer/Orva:Separator",
        "Extensions/Orva:Glyphalyzer/Orva:Glyphalyzer_SinglePage",
    };
    {
        fixtures::PluginHost host;  // no Extensions menu yet: a new one, last in the menu bar
        ASSERT_EQ(host.LoadPlugins().size(), 1u);
        // The whole layout is compared, so a wrong order or an extra entry fails as well as a
        // lacking one.
        std::vector<std::string> expected = {
            "AboutExtensions", "AboutExtensions/Orva:Glyphalyzer_about", "UsingExtensions",
            "UsingExtensions/Orva:Glyphalyzer_help", "Extensions"};
        expected.insert(expected.end(), submenu.begin(), submenu.end());
        EXPECT_EQ(host.Host().MenuLayout(), expected);
        // The layout lists internal names; the title the user sees, "Plug-Ins" for the menu named
        // "Extensions", has to be read from the menu itself.
        const auto& menus = host::CurrentHost().ui.menubar.menus;
        ASSERT_FALSE(menus.empty());
        EXPECT_EQ(menus.back()->title, "Plug-Ins");
        EXPECT_TRUE(host.Ui().notes.empty());
        EXPECT_TRUE(host.Ui().confirms.empty());
    }
    {
        fixtures::PluginHostOptions options;
        // With the menu already there, a separator goes in ahead of the submenu. Without About and
        // Help menus their two items are simply left out.
        options.hasExtensionsMenu = true;
        options.hasAboutAndHelpMenus = false;
        options.language = "DEU";
        fixtures::PluginHost host(options);
        ASSERT_EQ(host.LoadPlugins().size(), 1u);
        std::vector<std::string> expected = {"Extensions", "Extensions/Orva:Separator"};
        expected.insert(expected.end(), submenu.begin(), submenu.end());
        EXPECT_EQ(host.Host().MenuLayout(), expected);
        std::vector<std::string> titles;
        // Titles do not appear in the layout, so the German texts are looked up among the host's
        // menu items.
        for (const auto& item : host::CurrentHost().ui.items) titles.push_back(item->title);
        EXPECT_NE(std::find(titles.begin(), titles.end(), "Glyphalysis erstellen"), titles.end());
        EXPECT_NE(
            std::find(titles.begin(), titles.end(), "Glyphalysis auf aktuelle Seite beschränken"),
            titles.end());
    }
}

TEST(LifecycleTest, ToolButtonLabelFromVersion10AndGroupIconFrom15Point3) {
    struct Case {
        int major, minor;
        bool label, groupIcon;
    };
    // Checked for content first, because an empty read would make the icon comparison below pass
    // against an empty icon.
    const std::string png = ReadFile(kPluginDir + "/glyphalyzer_act.png");
    ASSERT_FALSE(png.empty());
    // The rows sit on both sides of each change: 9.0 and 10.0 for the label, 15.2 and 15.3 for the
    // group icon. The 17.1 row expects a label but no group icon, so a higher major version alone
    // does not bring the icon.
    for (const Case& c :
         {Case{9, 0, false, false}, Case{10, 0, true, false}, Case{15, 2, true, false},
          Case{15, 3, true, true}, Case{17, 1, true, false}}) {
        fixtures::PluginHostOptions options;
        options.versionMajor = c.major;
        options.versionMinor = c.minor;
        fixtures::PluginHost host(options);
        ASSERT_EQ(host.LoadPlugins().size(), 1u);
        const auto* bar = FindToolBar("Orvane");
        ASSERT_NE(bar, nullptr) << c.major << "." << c.minor;
        EXPECT_EQ(bar->title, "Orvane Tools");
        EXPECT_EQ(bar->icon != nullptr, c.groupIcon) << c.major << "." << c.minor;
        if (c.groupIcon) {
            EXPECT_EQ(bar->icon->kind, host::kAVIconPDF);
            EXPECT_EQ(bar->icon->size, 24);
            // Compares pointers: the hidden state uses the very same icon object, not an equal
            // copy.
            EXPECT_EQ(bar->hiddenIcon, bar->icon);
        }
        ASSERT_EQ(bar->buttons.size(), 1u);
        const auto* button = bar->buttons[0];
        EXPECT_EQ(std::string(host::AtomName(button->name)), "Orva:Glyphalyzer");
        EXPECT_TRUE(button->longOnly);
        EXPECT_FALSE(button->isSeparator);
        EXPECT_EQ(button->helpText, "Create a font report for analyzing text and encoding issues");
        EXPECT_EQ(button->labelText, c.label ? "Orvane Glyphalyzer" : "");
        // The priority is looked at only where a label is expected, since without one it has no
        // agreed value here.
        if (c.label) {
            EXPECT_EQ(button->labelPriority, 800);
        }
        ASSERT_NE(button->icon, nullptr);
        EXPECT_EQ(button->icon->kind, host::kAVIconPNG);
        // Built from the iterator range because PNG data contains null bytes, at which a C string
        // would end.
        EXPECT_EQ(std::string(button->icon->data.begin(), button->icon->data.end()), png);
        EXPECT_TRUE(host.Ui().notes.empty());
    }
}

// A lost icon file costs one note and the icon itself; the toolbar, its button and the menu items
// must still be there.
TEST(LifecycleTest, MissingGroupIconIsReportedAndLoadingGoesOn) {
    std::string folder = PluginFolderWithout("no-group-icon", {"Orvane_group_icon.pdf"});
    fixtures::PluginHostOptions options;
    // 15.3 is the version for which the version test expects a group icon, so the file is really
    // asked for.
    options.versionMajor = 15;
    options.versionMinor = 3;
    fixtures::PluginHost host(options);
    ASSERT_EQ(host.LoadPlugins(folder).size(), 1u);
    ASSERT_EQ(host.Ui().notes.size(), 1u);
    EXPECT_EQ(host.Ui().notes[0].message,
              "Orvane group icon file 'Orvane_group_icon.pdf' not found or invalid");
    const auto* bar = FindToolBar("Orvane");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->icon, nullptr);
    EXPECT_EQ(bar->buttons.size(), 1u);
    EXPECT_FALSE(OrvaneItems(host.Host()).empty());
    std::filesystem::remove_all(folder);
}

// The mode is switched on before the unload, so a value that outlived the module would show up as
// a marked item after the second load.
TEST(LifecycleTest, ReloadStartsWithSinglePageModeOff) {
    fixtures::PluginHost host;
    ASSERT_EQ(host.LoadPlugins().size(), 1u);
    EXPECT_FALSE(host.Host().IsMenuItemMarked("Orva:Glyphalyzer_SinglePage"));
    EXPECT_TRUE(host.Host().RunMenuItem("Orva:Glyphalyzer_SinglePage"));
    EXPECT_TRUE(host.Host().IsMenuItemMarked("Orva:Glyphalyzer_SinglePage"));
    // Without a document the report command is disabled.
    EXPECT_FALSE(host.Host().RunMenuItem("Orva:Glyphalyzer_ListFonts"));

    // Unloading has to take the menu items away; otherwise the second load would add to leftovers
    // of the first.
    host.Host().UnloadPlugins();
    EXPECT_TRUE(OrvaneItems(host.Host()).empty());
    ASSERT_EQ(host.LoadPlugins().size(), 1u);
    EXPECT_FALSE(host.Host().IsMenuItemMarked("Orva:Glyphalyzer_SinglePage"));
}

TEST(LifecycleTest, HelpOpensTheManualOfTheLanguageOrTheEnglishOne) {
    std::string folder = PluginFolderWithout("manuals", {});
    // A stub is enough, since the test compares the path of the opened window and not its content.
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // host starts.
    std::ofstream(folder + "/Orvane-Glyphalyzer-E.pdf") << "%PDF-1.4\n";
    struct Case {
        const char* language;
        bool germanPresent;
        const char* expected;
    };
    // The second row is the fall-back to English; the third shows that a German manual lying there
    // is ignored for an English host.
    for (const Case& c : {Case{"DEU", true, "Orvane-Glyphalyzer-D.pdf"},
                          Case{"DEU", false, "Orvane-Glyphalyzer-E.pdf"},
                          Case{"ENU", true, "Orvane-Glyphalyzer-E.pdf"}}) {
        // The three cases share one folder, so the German manual is put in or taken out before
        // each of them and their order does not matter. Removing a file that is not there is no
        // error.
        if (c.germanPresent)
            std::ofstream(folder + "/Orvane-Glyphalyzer-D.pdf") << "%PDF-1.4\n";
        else
            std::filesystem::remove(folder + "/Orvane-Glyphalyzer-D.pdf");
        fixtures::PluginHostOptions options;
        options.language = c.language;
        fixtures::PluginHost host(options);
        ASSERT_EQ(host.LoadPlugins(folder).size(), 1u);
        EXPECT_TRUE(host.Host().RunMenuItem("Orva:Glyphalyzer_help"));
        auto windows = host.Host().TakeOpenedWindows();
        ASSERT_EQ(windows.size(), 1u) << c.language;
        EXPECT_EQ(windows[0].filePath, folder + "/" + c.expected);
    }
    std::filesystem::remove_all(folder);
}

TEST(LifecycleTest, AboutWithoutDisplaySaysWhatItWouldShow) {
    // An empty DISPLAY counts as no display, the same as an unset one.
    if (getenv("DISPLAY") && *getenv("DISPLAY")) GTEST_SKIP() << "a display is present";
    fixtures::PluginHostOptions options;
    options.versionMajor = 15;
    fixtures::PluginHost host(options);
    ASSERT_EQ(host.LoadPlugins().size(), 1u);
    EXPECT_TRUE(host.Host().RunMenuItem("Orva:Glyphalyzer_about"));
    ASSERT_EQ(host.Ui().notes.size(), 1u);
    // Searches for parts of the message, which leaves the rest of its wording free. Version 15
    // must name Acrobat DC, where the old host's note names Acrobat X/XI.
    EXPECT_NE(host.Ui().notes[0].message.find("Orvane Glyphalyzer 2.0"), std::string::npos);
    EXPECT_NE(host.Ui().notes[0].message.find("This plugin works with Acrobat DC"),
              std::string::npos);
}

}  // namespace
