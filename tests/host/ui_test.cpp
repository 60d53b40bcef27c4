// The host's user interface through the "AcroView" table: menus and items, menu commands,
// toolbars and icons, alerts and the progress monitor, the active document and the windows the
// plug-ins open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <qpdf/QPDF.hh>

#include "fixtures/pdf_builder.h"
#include "host/app.h"
#include "internal.h"
#include "ui/ui_state.h"
#include "ui_recorder.h"

namespace {

namespace fs = std::filesystem;
using namespace host;
using hosttest::ConfigFor;
using hosttest::UiRecorder;

AcroViewTable& View() { return AcroViewTableImpl(); }

// Three configuration switches and the menu layout they should give.
struct MenubarCase {
    bool hasMenubar;
    bool hasExtensionsMenu;
    bool hasAboutAndHelpMenus;
    std::vector<std::string> layout;
};

TEST(Menus, MenubarFollowsTheConfiguration) {
    // The last row shows that the layout does not depend on the menu bar: without one
    // AVAppGetMenubar returns null, yet the help menus are still listed. When the "Extensions"
    // menu is present it comes first.
    const MenubarCase cases[] = {
        {true, false, true, {"AboutExtensions", "UsingExtensions"}},
        {true, true, true, {"Extensions", "AboutExtensions", "UsingExtensions"}},
        {true, true, false, {"Extensions"}},
        {false, false, true, {"AboutExtensions", "UsingExtensions"}},
    };
    for (const MenubarCase& c : cases) {
        UiRecorder ui;
        HostConfig config = ConfigFor(ui);
        config.hasMenubar = c.hasMenubar;
        config.hasExtensionsMenu = c.hasExtensionsMenu;
        config.hasAboutAndHelpMenus = c.hasAboutAndHelpMenus;
        Host h(config);
        EXPECT_EQ(View().AVAppGetMenubar() != nullptr, c.hasMenubar);
        EXPECT_EQ(h.MenuLayout(), c.layout);
    }
}

// The enabled and marked procs ignore their data argument and answer from these globals, which
// outlive a single test. A test that sets them to true has to put them back.
bool gEnabled = false;
bool gMarked = false;
// The data pointer registered with the proc must point to an int that lives as long as the command
// can run.
void CountRun(void* data) { ++*static_cast<int*>(data); }
bool Enabled(void*) { return gEnabled; }
bool Marked(void*) { return gMarked; }
void Fails(void*) { throw Error(errFileOpen, "/nowhere/manual.pdf"); }

// The recorder is declared before the Host, so it is constructed first and destroyed last.
// Swapping the two members would hand the Host a pointer to a recorder that does not exist yet.
class MenuTest : public ::testing::Test {
protected:
    MenuTest() : h(ConfigFor(ui)) {}

    // One string serves as both title and name, so layouts and lookups in the tests use the same
    // word.
    AVMenuItem Item(const char* name, AVMenu submenu = nullptr) {
        return View().AVMenuItemNew(name, name, submenu, false, 0, 0, nullptr, nullptr);
    }

    UiRecorder ui;
    Host h;
};

TEST_F(MenuTest, MenusNestAndAreFoundByName) {
    AVMenubar bar = View().AVAppGetMenubar();
    AVMenu tools = View().AVMenuNew("Tools", "Tools", nullptr);
    AVMenu sub = View().AVMenuNew("More", "Tools:More", nullptr);
    // Position 9999 lies beyond the end and means append, while 0 inserts at the front. "Second"
    // is added before "First", yet "First" ends up ahead of it.
    View().AVMenuAddMenuItem(sub, Item("Deep"), 9999);
    View().AVMenuAddMenuItem(tools, Item("Second"), 9999);
    View().AVMenuAddMenuItem(tools, Item("First"), 0);
    View().AVMenuAddMenuItem(tools, Item("Open more", sub), 9999);
    View().AVMenubarAddMenu(bar, tools, 0);

    // A submenu's items follow the item that opens it, and their path uses the submenu's name, not
    // the item's: "Tools/Tools:More/Deep". The new menu was added at 0, so it precedes the two
    // help menus.
    EXPECT_EQ(h.MenuLayout(), (std::vector<std::string>{"Tools", "Tools/First", "Tools/Second",
                                                        "Tools/Open more", "Tools/Tools:More/Deep",
                                                        "AboutExtensions", "UsingExtensions"}));
    // The search by name also reaches menus nested below the top level.
    EXPECT_EQ(View().AVMenubarAcquireMenuByName(bar, "Tools:More"), sub);
    EXPECT_EQ(View().AVMenubarAcquireMenuByName(bar, "UsingExtensions") != nullptr, true);
    // This configuration has no "Extensions" menu, and a name that is not found gives null, not an
    // error.
    EXPECT_EQ(View().AVMenubarAcquireMenuByName(bar, "Extensions"), nullptr);
    // An item lives in one menu only.
    AVMenuItem once = Item("Once");
    View().AVMenuAddMenuItem(tools, once, 9999);
    EXPECT_THROW(View().AVMenuAddMenuItem(sub, once, 9999), Error);
}

TEST_F(MenuTest, RunMenuItemAsksTheEnabledProcFirst) {
    AVMenu tools = View().AVMenuNew("Tools", "Tools", nullptr);
    AVMenu sub = View().AVMenuNew("More", "Tools:More", nullptr);
    AVMenuItem plain = Item("Plain");
    AVMenuItem guarded = Item("Guarded");
    AVMenuItem deep = Item("Deep");
    AVMenuItem failing = Item("Failing");
    // The procs receive the addresses of these locals, which works because the commands run only
    // inside this test.
    int plainRuns = 0, guardedRuns = 0, deepRuns = 0;
    View().AVMenuItemSetExecuteProc(plain, CountRun, &plainRuns);
    View().AVMenuItemSetExecuteProc(guarded, CountRun, &guardedRuns);
    View().AVMenuItemSetComputeEnabledProc(guarded, Enabled, nullptr);
    View().AVMenuItemSetComputeMarkedProc(guarded, Marked, nullptr);
    View().AVMenuItemSetExecuteProc(deep, CountRun, &deepRuns);
    View().AVMenuItemSetExecuteProc(failing, Fails, nullptr);
    for (AVMenuItem i : {plain, guarded, failing}) View().AVMenuAddMenuItem(tools, i, 9999);
    View().AVMenuAddMenuItem(sub, deep, 9999);
    View().AVMenuAddMenuItem(tools, Item("More", sub), 9999);
    View().AVMenubarAddMenu(View().AVAppGetMenubar(), tools, 9999);

    struct Case {
        const char* item;
        bool enabled;
        bool ran;
        int* counter;
    };
    // "Plain" runs although gEnabled is false, since it has no enabled proc to ask. "Guarded" is
    // refused and then allowed, "Deep" is found inside the submenu, and an unknown name counts as
    // not run.
    const Case cases[] = {
        {"Plain", false, true, &plainRuns},    {"Guarded", false, false, &guardedRuns},
        {"Guarded", true, true, &guardedRuns}, {"Deep", false, true, &deepRuns},
        {"Nothing", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        gEnabled = c.enabled;
        // "Guarded" uses the same counter in two rows, so each row checks the change and not the
        // total.
        const int before = c.counter ? *c.counter : 0;
        EXPECT_EQ(h.RunMenuItem(c.item), c.ran);
        if (c.counter) {
            EXPECT_EQ(*c.counter, before + (c.ran ? 1 : 0));
        }
    }
    gMarked = true;
    EXPECT_TRUE(h.IsMenuItemMarked("Guarded"));
    gMarked = false;
    EXPECT_FALSE(h.IsMenuItemMarked("Guarded"));
    // An item without a marked proc counts as unmarked.
    EXPECT_FALSE(h.IsMenuItemMarked("Plain"));

    // A host failure escaping a command is reported by the host.
    EXPECT_TRUE(h.RunMenuItem("Failing"));
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_NE(ui.events[0].find("/nowhere/manual.pdf"), std::string::npos);
}

TEST_F(MenuTest, ToolbarsHoldButtonsInOrderWithTheirStates) {
    EXPECT_EQ(View().AVAppGetToolBarByName("Orvane"), nullptr);
    AVToolBar bar = View().AVToolBarNew("Orvane", "Orvane Tools");
    EXPECT_EQ(View().AVAppGetToolBarByName("Orvane"), bar);
    // Asking for a name that already exists returns the existing bar, whatever title is passed.
    EXPECT_EQ(View().AVToolBarNew("Orvane", "again"), bar);

    auto button = [](const char* name) {
        return View().AVToolButtonNew(Intern(name), nullptr, true, false);
    };
    AVToolButton b1 = button("b1"), b2 = button("b2"), b3 = button("b3");
    // The flag says whether the button goes before or after the given neighbour. b1 starts alone,
    // b2 goes before it, and b3 goes after b2, which gives b2, b3, b1.
    View().AVToolBarAddButton(bar, b1, false, nullptr);
    View().AVToolBarAddButton(bar, b2, true, b1);
    View().AVToolBarAddButton(bar, b3, false, b2);
    EXPECT_EQ(bar->buttons, (std::vector<AVToolButton>{b2, b3, b1}));

    int runs = 0;
    View().AVToolButtonSetExecuteProc(b1, CountRun, &runs);
    View().AVToolButtonSetComputeEnabledProc(b1, Enabled, nullptr);
    View().AVToolButtonSetComputeMarkedProc(b1, Marked, nullptr);
    View().AVToolButtonSetHelpText(b1, "Create a font report");
    gEnabled = true;
    gMarked = true;
    // The states are stored in the buttons, so the update has to run after the procs are set and
    // before the fields are read.
    View().AVToolBarUpdateButtonStates(bar);
    EXPECT_TRUE(b1->enabled);
    EXPECT_TRUE(b1->marked);
    EXPECT_FALSE(b2->enabled);  // nothing to execute
    EXPECT_EQ(b1->helpText, "Create a font report");
    EXPECT_STREQ(AtomName(b1->name), "b1");
    // This comes from the third argument of AVToolButtonNew in the helper above.
    EXPECT_TRUE(b1->longOnly);
    // Clears the shared globals so that later tests start from false.
    gEnabled = gMarked = false;
    // The second AVToolBarNew call did not leave a duplicate behind.
    ASSERT_EQ(ui::ToolBars().size(), 1u);
}

TEST_F(MenuTest, IconsFromPngDataAreChecked) {
    // The eight-byte PNG signature and the start of the first chunk, 13 bytes in all. It is no
    // complete image, so acceptance cannot depend on decoding one.
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I'};
    AVIcon icon = View().AVIconFromData(png, sizeof png, kAVIconPNG);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->kind, kAVIconPNG);
    EXPECT_EQ(icon->data, std::vector<unsigned char>(png, png + sizeof png));
    const char gif[] = "GIF89a....";
    // Three refusals: data with another signature, PNG data cut to 4 bytes and so shorter than the
    // signature, and PNG data offered as a PDF icon.
    EXPECT_THROW(View().AVIconFromData(gif, sizeof gif, kAVIconPNG), Error);
    EXPECT_THROW(View().AVIconFromData(png, 4, kAVIconPNG), Error);
    EXPECT_THROW(View().AVIconFromData(png, sizeof png, kAVIconPDF), Error);

    AVToolBar bar = View().AVToolBarNew("Orvane", "Orvane Tools");
    View().AVToolBarSetIcon(bar, icon, icon);
    EXPECT_EQ(bar->icon, icon);
}

struct FactsCase {
    const char* language;
    int major;
    int minor;
};

TEST(AppFacts, LanguageAndVersionComeFromTheConfiguration) {
    // Two different configurations make sure that the answers are not fixed values.
    for (const FactsCase& c : {FactsCase{"ENU", 24, 1}, FactsCase{"DEU", 9, 0}}) {
        UiRecorder ui;
        HostConfig config = ConfigFor(ui);
        config.language = c.language;
        config.versionMajor = c.major;
        config.versionMinor = c.minor;
        Host h(config);
        // Filled with letters so that the comparison succeeds only if the host writes the closing
        // zero after the three-letter code.
        char lang[4] = {'x', 'x', 'x', 'x'};
        View().AVAppGetLanguage(lang);
        EXPECT_STREQ(lang, c.language);
        ASInt16 major = 0, minor = 0;
        View().AVAppGetVersion(&major, &minor);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
        EXPECT_EQ(View().AVAppGetLanguageEncoding(), kHostEncodingRoman);
    }
}

TEST(Feedback, ProgressMonitorAndAlertsReachTheSink) {
    UiRecorder ui;
    Host h(ConfigFor(ui));
    void* data = nullptr;
    // The monitor comes with an opaque data pointer that has to be passed back to each of its
    // functions.
    ProgressMonitor monitor = View().AVAppGetDocProgressMonitor(&data);
    ASSERT_NE(monitor, nullptr);
    AcroSupportTable& support = AcroSupportTableImpl();
    ASText text = support.ASTextFromUnicode("Schriften \xC3\xBC", kUTF8);
    monitor->beginOperation(data);
    monitor->setDuration(12, data);
    monitor->setCurrValue(3, data);
    monitor->setText(text, data);
    // The getters return the values set above and add nothing to the recorded events.
    EXPECT_EQ(monitor->getDuration(data), 12);
    EXPECT_EQ(monitor->getCurrValue(data), 3);
    monitor->endOperation(data);

    // The recorder's answer travels back unchanged as the result of the confirm call, so both
    // answers are tried.
    ui.confirmAnswer = 0;
    EXPECT_EQ(View().AVAlertConfirm("Bad font Exception"), 0);
    ui.confirmAnswer = 1;
    EXPECT_EQ(View().AVAlertConfirm("again"), 1);
    View().AVAlertNote("plain note");
    AVAlertParams params;
    params.windowTitle = support.ASTextFromUnicode("Orvane Glyphalyzer", kUTF8);
    params.iconType = 3;
    params.message = text;
    // The title and message reach the sink as one note. The icon type leaves no trace in the
    // recorded string.
    View().AVAlertWithParams(&params);
    support.ASTextDestroy(params.windowTitle);
    support.ASTextDestroy(text);

    // Comparing the whole list checks the order and also that no extra event was sent.
    EXPECT_EQ(ui.events, (std::vector<std::string>{
                             "begin", "duration 12", "value 3", "text Schriften \xC3\xBC", "end",
                             "confirm Bad font Exception", "confirm again", "note plain note",
                             "note Orvane Glyphalyzer: Schriften \xC3\xBC"}));
}

// ---------------------------------------------------------------------------------------
// Documents and windows
// ---------------------------------------------------------------------------------------

class Windows : public ::testing::Test {
protected:
    // The Host is ready before this body runs. The file gets three empty pages, so the valid page
    // numbers are 0 to 2.
    Windows() : h(ConfigFor(ui)) {
        dir = fixtures::TempDir("windows");
        auto pdf = fixtures::NewDocument();
        for (int i = 0; i < 3; ++i) fixtures::AddPage(*pdf, "");
        input = fixtures::Write(*pdf, dir + "/three.pdf");
    }
    ~Windows() override {
        // The overload with an error code keeps a failed clean-up from throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    UiRecorder ui;
    Host h;
    std::string dir;
    std::string input;
};

TEST_F(Windows, ActiveDocumentShowsTheRequestedPage) {
    EXPECT_EQ(View().AVAppGetActiveDoc(), nullptr);
    // Page numbers count from zero, so 1 is the second page.
    AVDoc doc = h.OpenActiveDocument(input, "", 1);
    EXPECT_EQ(View().AVAppGetActiveDoc(), doc);
    ASSERT_NE(View().AVDocGetPDDoc(doc), nullptr);
    EXPECT_EQ(View().AVPageViewGetPageNum(View().AVDocGetPageView(doc)), 1);
    h.CloseActiveDocument();
    EXPECT_EQ(View().AVAppGetActiveDoc(), nullptr);

    // The two values lie just outside the range 0 to 2, one on each side.
    for (int page : {3, -1}) {
        try {
            h.OpenActiveDocument(input, "", page);
            // Reached only when no exception came. It records the failure without stopping the
            // loop, so the other page is still tried.
            ADD_FAILURE() << "page " << page << " opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.Code(), errNoSuchPage);
        }
        // A refused page must not leave a half-opened document active.
        EXPECT_EQ(View().AVAppGetActiveDoc(), nullptr);
    }
    try {
        h.OpenActiveDocument(dir + "/missing.pdf", "", 0);
        ADD_FAILURE() << "a missing file opened";
    } catch (const Error& e) {
        EXPECT_EQ(e.Code(), errFileOpen);
    }
}

TEST_F(Windows, SavedWindowKeepsTheViewItWasOpenedWith) {
    PDDoc report = NewPDDoc();
    auto& pdf = *report->cos.qpdf;
    fixtures::AddPage(pdf, "");
    fixtures::AddPage(pdf, "");
    AVDocViewDef view;
    view.bringToFront = true;
    // The flags in the view choose which groups of fields count: this one covers layout, page and
    // zoom, and useOverViewInfo covers the side panel.
    view.usePageViewInfo = true;
    view.layoutMode = 1;
    view.pageNum = 0;
    view.zoomType = 1;
    view.useOverViewInfo = true;
    view.overViewMode = 3;
    view.overViewSize = 250;
    AVDocOpenParams params;
    params.useViewType = true;
    params.viewType = "AVDocView";
    params.useViewDef = true;
    params.viewDef = &view;
    ASText title = AcroSupportTableImpl().ASTextFromUnicode("Fonts of three.pdf", kUTF8);
    AVDoc av = View().AVDocOpenFromPDDocWithParams(report, title, &params);
    // The title is destroyed before the window is looked at, so the check below passes only if the
    // host kept its own text.
    AcroSupportTableImpl().ASTextDestroy(title);
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(View().AVDocGetPDDoc(av), report);

    auto windows = h.TakeOpenedWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].pdDoc, report);
    EXPECT_EQ(windows[0].title, "Fonts of three.pdf");
    EXPECT_TRUE(windows[0].hasViewDef);
    EXPECT_EQ(windows[0].viewDef.overViewSize, 250);
    // Taking the windows also empties the host's list, so a second call finds nothing.
    EXPECT_TRUE(h.TakeOpenedWindows().empty());

    const std::string out = dir + "/report.pdf";
    // The document is saved before it is closed, because closing gives up the handle. The file is
    // then read with QPDF directly, so the result does not rest on the host's own reader.
    h.SaveDocument(report, out);
    h.CloseDocument(report);

    QPDF saved;
    saved.processFile(out.c_str());
    QPDFObjectHandle root = saved.getRoot();
    // The view ends up in the saved catalog: layout mode 1 as /SinglePage, overview mode 3 as
    // /UseOutlines, and page 0 with zoom type 1 as an open action of that page and /Fit.
    EXPECT_EQ(root.getKey("/PageLayout").unparse(), "/SinglePage");
    EXPECT_EQ(root.getKey("/PageMode").unparse(), "/UseOutlines");
    QPDFObjectHandle open = root.getKey("/OpenAction");
    ASSERT_TRUE(open.isArray());
    ASSERT_EQ(open.getArrayNItems(), 2);
    // Object numbers are compared, so the action must refer to the page object itself and not to a
    // copy or a page number.
    EXPECT_EQ(open.getArrayItem(0).getObjGen(), saved.getAllPages()[0].getObjGen());
    EXPECT_EQ(open.getArrayItem(1).unparse(), "/Fit");
}

TEST_F(Windows, OpeningAFileNeedsTheFile) {
    AcroSupportTable& support = AcroSupportTableImpl();
    ASFileSys fs = support.ASGetDefaultFileSys();
    const ASAtom cstring = Intern("Cstring");
    const std::string missing = dir + "/Orvane-Glyphalyzer-D.pdf";
    ASPathName path = support.ASFileSysCreatePathName(fs, cstring, missing.c_str(), nullptr);
    try {
        View().AVDocOpenFromFile(path, fs, nullptr);
        ADD_FAILURE() << "a missing file opened";
    } catch (const Error& e) {
        EXPECT_EQ(e.Code(), errFileOpen);
    }
    support.ASFileSysReleasePath(fs, path);
    // The failed attempt must not be listed as an opened window.
    EXPECT_TRUE(h.TakeOpenedWindows().empty());

    path = support.ASFileSysCreatePathName(fs, cstring, input.c_str(), nullptr);
    EXPECT_NE(View().AVDocOpenFromFile(path, fs, nullptr), nullptr);
    support.ASFileSysReleasePath(fs, path);
    auto windows = h.TakeOpenedWindows();
    ASSERT_EQ(windows.size(), 1u);
    // A window opened from a file is recorded by its path and has no PDDoc, unlike one opened from
    // a document in memory.
    EXPECT_EQ(windows[0].filePath, input);
    EXPECT_EQ(windows[0].pdDoc, nullptr);
}

}  // namespace
