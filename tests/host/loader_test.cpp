// The loader: table registry, atoms, the Core table, and loading plug-in modules through main
// entry, set-up, handshake, export, import and init (and unloading them again).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "fixtures/pdf_builder.h"
#include "host/app.h"
#include "host/pi.h"
#include "internal.h"
#include "ui_recorder.h"

namespace {

namespace fs = std::filesystem;
using namespace host;
using hosttest::ConfigFor;
using hosttest::UiRecorder;

// One registry query and whether it should be answered. The version packs the major number into
// the high 16 bits and the minor into the low 16, which is how the failure message takes it apart
// again.
struct TableCase {
    const char* name;
    ASUns32 version;
    bool present;
};

TEST(Registry, ServesEachTableUpToItsVersion) {
    UiRecorder ui;
    Host h(ConfigFor(ui));
    // Several names appear in pairs around their limit: Core answers at 2.0 and 5.0 but not at
    // 5.1, AcroView at 6.0 but not at 6.1. A request below the highest served version succeeds,
    // one above it gets null.
    const TableCase cases[] = {
        {"Core", MakeVersion(2, 0), true},
        {"Core", MakeVersion(5, 0), true},
        {"Core", MakeVersion(5, 1), false},
        {"AcroSupport", MakeVersion(8, 0), true},
        {"AcroSupport", MakeVersion(9, 0), false},
        {"Cos", MakeVersion(6, 0), true},
        {"PDModel", MakeVersion(6, 0), true},
        {"PDFEditWrite", MakeVersion(6, 0), true},
        {"PDFEditRead", MakeVersion(6, 0), true},
        {"PagePDEContent", MakeVersion(6, 0), true},
        {"AcroView", MakeVersion(6, 0), true},
        {"AcroView", MakeVersion(6, 1), false},
        {"PDSWrite", MakeVersion(6, 0), true},
        {"PDSRead", MakeVersion(6, 0), true},
        {"ASExtra", MakeVersion(6, 0), true},
        {"PDMetadata", MakeVersion(6, 0), true},
        {"AcroColorHFT", MakeVersion(6, 0), true},
        {"PDSysFont", MakeVersion(4, 0), true},
        {"PDSysFont", MakeVersion(5, 0), false},
        {"Macintosh", MakeVersion(2, 2), true},
        {"Macintosh", MakeVersion(2, 3), false},
        {"Forms", MakeVersion(1, 2), true},
        {"Forms", MakeVersion(2, 0), false},
        {"NoSuchTable", MakeVersion(1, 0), false},
        {"ExtractsAs", MakeVersion(1, 0), true},
        {"ExtractsAs", MakeVersion(1, 1), false},
        {"ContentWarnings", MakeVersion(1, 0), true},
        {"ContentWarnings", MakeVersion(1, 1), true},
        {"ContentWarnings", MakeVersion(1, 2), false},
        {"UnreadParts", MakeVersion(1, 0), true},
    };
    for (const TableCase& c : cases) {
        EXPECT_EQ(LookupTable(c.name, c.version) != nullptr, c.present)
            << c.name << " " << (c.version >> 16) << "." << (c.version & 0xFFFF);
    }
    // The set-up record's Core at 2.0 is the same table as Core at 5.0.
    EXPECT_EQ(LookupTable("Core", MakeVersion(2, 0)), &CoreTableImpl());
    EXPECT_EQ(LookupTable("Core", MakeVersion(5, 0)), &CoreTableImpl());
    EXPECT_EQ(LookupTable("AcroView", MakeVersion(6, 0)), &AcroViewTableImpl());
    EXPECT_EQ(LookupTable("ExtractsAs", MakeVersion(1, 0)), &ExtractsAsTableImpl());
    // A plug-in acquires further tables through the Core table, so that route must hand out the
    // same table object as the host's own accessor, not a copy.
    EXPECT_EQ(CoreTableImpl().AcquireTable("PDModel", MakeVersion(6, 0)), &PDModelTableImpl());
    // A null name is answered with null, like an unknown table, and does not throw.
    EXPECT_EQ(LookupTable(nullptr, 0), nullptr);
}

TEST(Registry, OmittedTablesAreAbsent) {
    UiRecorder ui;
    HostConfig config = ConfigFor(ui);
    // The omissions have to be in the config before the Host is constructed from it. Cos, which is
    // not listed, shows below that the other tables are still served.
    config.omittedTables = {"Forms", "PDSysFont"};
    Host h(config);
    EXPECT_EQ(LookupTable("Forms", MakeVersion(1, 2)), nullptr);
    EXPECT_EQ(LookupTable("PDSysFont", MakeVersion(4, 0)), nullptr);
    EXPECT_NE(LookupTable("Cos", MakeVersion(6, 0)), nullptr);
}

// Atoms are compared as numbers, so equal names must give equal atoms. Names differing just in
// case are different names.
TEST(Atoms, InternGivesOneAtomPerName) {
    const ASAtom a = Intern("Helvetica-Test-Atom");
    EXPECT_NE(a, ASAtomNull);
    EXPECT_EQ(Intern("Helvetica-Test-Atom"), a);
    EXPECT_NE(Intern("helvetica-test-atom"), a);
    EXPECT_STREQ(AtomName(a), "Helvetica-Test-Atom");
    // The null atom and an atom without a name both read as an empty string, not as a null
    // pointer, so callers can use the result directly as text.
    EXPECT_STREQ(AtomName(ASAtomNull), "");
    EXPECT_STREQ(AtomName(0xFFFF), "");  // never handed out in this process
    // The Core table and the host functions share one atom space: an atom made through either side
    // is understood by the other.
    EXPECT_EQ(CoreTableImpl().AtomFromString("Helvetica-Test-Atom"), a);
    EXPECT_STREQ(CoreTableImpl().AtomGetString(a), "Helvetica-Test-Atom");
    EXPECT_THROW(Intern(nullptr), Error);
}

TEST(AtomsDeathTest, ExhaustedAtomSpaceIsAnErrorNotAWrap) {
    // In a child process: the atoms it uses up would be gone for every later test.
    EXPECT_EXIT(
        {
            const ASAtom first = Intern("first-of-the-exhaustion-test");
            int code = 1;
            try {
                // 70000 distinct names are more than 16 bits can number (65536), so Intern has to
                // throw before the loop ends. A counter that wrapped would instead give old atoms
                // to new names.
                for (int i = 0; i < 70000; ++i) Intern(("atom-" + std::to_string(i)).c_str());
            } catch (const Error& e) {
                // The exit code tells what happened: 0 for the expected error, 1 if nothing was
                // thrown, 2 for an error with another code, 3 if an old atom lost its name.
                code = e.Code() == errLimitExceeded ? 0 : 2;
            }
            // Old atoms keep their names.
            if (std::string(AtomName(first)) != "first-of-the-exhaustion-test") code = 3;
            std::exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}

// GetExceptionErrorCode takes no argument and answers for the exception whose handler is running.
// It must therefore be called inside the catch block; before and after, the answer is errNoError.
TEST(CoreTable, ExceptionErrorCodeOfTheExceptionBeingHandled) {
    CoreTable& core = CoreTableImpl();
    EXPECT_EQ(core.GetExceptionErrorCode(), errNoError);
    try {
        throw Error(errNoSuchFont, "F1");
    } catch (...) {
        EXPECT_EQ(core.GetExceptionErrorCode(), errNoSuchFont);
    }
    try {
        throw std::runtime_error("not the host's");
    } catch (...) {
        // An exception that is not the host's Error carries no host code and is reported as
        // errGeneral, so it is still distinguishable from no error.
        EXPECT_EQ(core.GetExceptionErrorCode(), errGeneral);
    }
    EXPECT_EQ(core.GetExceptionErrorCode(), errNoError);
}

TEST(CoreTable, ErrorStringIsAlwaysTerminated) {
    CoreTable& core = CoreTableImpl();
    char buf[512];
    EXPECT_STREQ(core.GetErrorString(errNeedPassword, buf, sizeof buf), ErrorText(errNeedPassword));
    char small[8];
    // Filling the buffer with x makes a missing terminator visible. With 8 bytes the text is cut
    // to 7 characters and the last byte is the zero.
    std::memset(small, 'x', sizeof small);
    core.GetErrorString(errNeedPassword, small, sizeof small);
    EXPECT_EQ(std::string(small), std::string(ErrorText(errNeedPassword)).substr(0, 7));
    void* p = core.Malloc(0);
    // C leaves it open whether malloc(0) returns null. This Malloc must not, as a caller would
    // take null for failure, and the pointer must be accepted by Free.
    EXPECT_NE(p, nullptr);
    core.Free(p);
}

// ---------------------------------------------------------------------------------------
// Plug-in modules
// ---------------------------------------------------------------------------------------

class Loader : public ::testing::Test {
protected:
    void SetUp() override { m_dir = fixtures::TempDir("loader"); }
    void TearDown() override {
        // The overload with an error code keeps a folder that cannot be removed from throwing out
        // of the teardown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // A copy of the test module under that file name.
    void AddModule(const std::string& file) {
        // The file name without its extension becomes the plug-in's name, and the tests choose a
        // behaviour with it: c_initfalse declines in init, f_initthrows throws there.
        fs::copy_file(HOST_TEST_PLUGIN, fs::path(m_dir) / file);
    }
    void AddFile(const std::string& file, const std::string& bytes) {
        // The stream is a temporary, so the file is flushed and closed by the end of the
        // statement, before a host looks at it.
        std::ofstream(fs::path(m_dir) / file, std::ios::binary) << bytes;
    }

    std::string m_dir;
};

std::vector<std::string> Names(const std::vector<LoadedPlugin>& loaded) {
    std::vector<std::string> names;
    for (const LoadedPlugin& p : loaded) names.push_back(p.name);
    return names;
}

// The notes a module leaves when it runs through its whole start, in order: for "a" these are
// "note a:setup" to "note a:init". Tests of refusals compare with a shortened list.
std::vector<std::string> Steps(const std::string& name) {
    std::vector<std::string> out;
    for (const char* step : {"setup", "handshake", "export", "import", "init"})
        out.push_back("note " + name + ":" + step);
    return out;
}

bool AnyContains(const std::vector<std::string>& list, const std::string& part) {
    for (const std::string& s : list) {
        if (s.find(part) != std::string::npos) return true;
    }
    return false;
}

TEST_F(Loader, LoadsInNameOrderRefusesQuietlyAndUnloadsInReverse) {
    // b is added before a, so that the order a, b in the result comes from sorting the names and
    // not from the order of creation.
    AddModule("b.so");
    AddModule("a.so");
    AddModule("c_initfalse.so");
    AddModule("d_oldhandshake.so");
    AddFile("e_garbage.so", "this is not a shared object");
    AddModule("f_initthrows.so");
    AddModule("readme.txt");  // not a module name: never opened

    UiRecorder ui;
    Host h(ConfigFor(ui));
    // Kept as the baseline: after unloading, the layout must equal this again, with no leftovers
    // from the plug-ins.
    const auto initialLayout = h.MenuLayout();
    const auto loaded = h.LoadPlugins(m_dir);
    EXPECT_EQ(Names(loaded), (std::vector<std::string>{"a", "b"}));
    for (const LoadedPlugin& p : loaded) EXPECT_TRUE(p.initialised);
    EXPECT_EQ(loaded[0].path, (fs::path(m_dir) / "a.so").string());

    std::vector<std::string> expected;
    // c_initfalse and f_initthrows fail in init itself, so their five notes appear although they
    // are not in the loaded list. The notes come module by module, 4 times 5 in total: one module
    // finishes its start before the next begins.
    for (const char* name : {"a", "b", "c_initfalse", "f_initthrows"}) {
        const auto steps = Steps(name);
        expected.insert(expected.end(), steps.begin(), steps.end());
    }
    EXPECT_EQ(ui.events, expected);  // d never got past the main entry

    // Only the modules that loaded keep their menu items.
    EXPECT_EQ(h.MenuItemNames(), (std::vector<std::string>{"Test:a", "Test:b"}));
    const auto warnings = h.TakeWarnings();
    EXPECT_TRUE(AnyContains(warnings, "e_garbage.so")) << ::testing::PrintToString(warnings);
    EXPECT_TRUE(AnyContains(warnings, "f_initthrows cannot start"));
    EXPECT_FALSE(AnyContains(warnings, "readme.txt"));

    ui.events.clear();
    EXPECT_TRUE(h.RunMenuItem("Test:b"));
    // A refused module's item is unknown to the host: running it returns false and, as the next
    // check shows, leaves no note.
    EXPECT_FALSE(h.RunMenuItem("Test:c_initfalse"));
    EXPECT_EQ(ui.events, (std::vector<std::string>{"note b:run"}));

    ui.events.clear();
    h.UnloadPlugins();
    EXPECT_EQ(ui.events, (std::vector<std::string>{"note b:unload", "note a:unload"}));
    // Nothing of theirs is left that could call into a closed module.
    EXPECT_TRUE(h.MenuItemNames().empty());
    EXPECT_FALSE(h.RunMenuItem("Test:a"));
    EXPECT_EQ(h.MenuLayout(), initialLayout);
}

// LoadPlugins returns just the modules that this call started, so a second call on the same folder
// gives an empty list. After UnloadPlugins the module is started afresh, through the five steps
// again.
TEST_F(Loader, LoadsOnceAndAgainAfterUnload) {
    AddModule("a.so");
    UiRecorder ui;
    Host h(ConfigFor(ui));
    EXPECT_EQ(h.LoadPlugins(m_dir).size(), 1u);
    EXPECT_TRUE(h.LoadPlugins(m_dir).empty());  // already running
    h.UnloadPlugins();
    // Drops the unload note, so that the events below are those of the second start alone.
    ui.events.clear();
    EXPECT_EQ(h.LoadPlugins(m_dir).size(), 1u);
    EXPECT_EQ(ui.events, Steps("a"));
    EXPECT_EQ(h.MenuItemNames(), (std::vector<std::string>{"Test:a"}));
}

struct RefusalCase {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing. It
    // changes the config before the Host is built.
    void (*configure)(HostConfig&);
    size_t stepsSeen;  // how many of setup, handshake, export, import, init ran
};

TEST_F(Loader, RefusalsLeaveNothingBehind) {
    AddModule("p.so");
    const RefusalCase cases[] = {
        {"reader product", [](HostConfig& c) { c.product = "Reader"; }, 2},
        {"missing required table", [](HostConfig& c) { c.omittedTables = {"PDSysFont"}; }, 1},
        {"no AcroView", [](HostConfig& c) { c.omittedTables = {"AcroView"}; }, 0},
        {"no menu bar", [](HostConfig& c) { c.hasMenubar = false; }, 5},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Recorder and host are made anew for each case, since one host may exist at a time. The
        // recorder is declared first and so outlives the host that reports to it.
        UiRecorder ui;
        HostConfig config = ConfigFor(ui);
        c.configure(config);
        Host h(config);
        EXPECT_TRUE(h.LoadPlugins(m_dir).empty());
        auto steps = Steps("p");
        // Cuts the full list to the steps reached: for the reader product 2 leaves setup and
        // handshake, for the missing AcroView 0 leaves nothing.
        steps.resize(c.stepsSeen);
        EXPECT_EQ(ui.events, steps);
        EXPECT_TRUE(h.MenuItemNames().empty());
        ui.events.clear();
        h.UnloadPlugins();  // a refused module is not unloaded twice
        EXPECT_TRUE(ui.events.empty());
    }
}

TEST_F(Loader, MissingFolderIsAWarning) {
    UiRecorder ui;
    Host h(ConfigFor(ui));
    // A missing folder does not throw; the caller gets an empty list and finds the path in the
    // warnings.
    EXPECT_TRUE(h.LoadPlugins(m_dir + "/nowhere").empty());
    EXPECT_TRUE(AnyContains(h.TakeWarnings(), "nowhere"));
}

TEST(HostInstance, OneAtATimeAndASinkIsRequired) {
    UiRecorder ui;
    {
        Host h(ConfigFor(ui));
        EXPECT_THROW(Host second(ConfigFor(ui)), Error);
        EXPECT_EQ(&CurrentConfig(), &h.Config());
        RecordWarning("w1");
        RecordWarning("w2");
        // A repeated warning is kept once, at its first place: w1, w2, w1 gives w1, w2. Taking the
        // warnings empties the list.
        RecordWarning("w1");
        EXPECT_EQ(h.TakeWarnings(), (std::vector<std::string>{"w1", "w2"}));
        EXPECT_TRUE(h.TakeWarnings().empty());
    }
    // A config without a sink is refused in the constructor. The failed attempt must not count as
    // the running host, or the next line would throw as well.
    EXPECT_THROW(Host(HostConfig{}), Error);
    Host again(ConfigFor(ui));  // the first one is gone
}

}  // namespace
