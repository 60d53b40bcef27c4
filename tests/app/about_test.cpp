// The About dialog and the manuals, as a user meets them: `glyphalyzer --about` shows the real
// dialog on an X server (Xvfb, started here on a display it picks itself), which is found by its
// title, photographed and closed with Escape or its OK button; without a display the command
// refuses in one line. `glyphalyzer --manual` names the manual of the language, with the English
// one standing in for a missing German one, and the shipped manuals are real documents.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <sstream>
#include <thread>

#include "fixtures/pdf_builder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Upper bounds for waiting on other processes; generous, since the machine may be busy.
constexpr auto kStartBound = 30s;
constexpr auto kExitBound = 30s;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first of the candidates that is an executable file, or empty.
std::string FindProgram(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        const std::string path = std::string(dir) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return std::string();
}

// The current environment without the variables named, plus the entries given.
std::vector<std::string> Environment(const std::vector<std::string>& drop,
                                     const std::vector<std::string>& add) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool dropped = false;
        for (const std::string& name : drop) dropped |= entry.rfind(name + "=", 0) == 0;
        if (!dropped) env.push_back(entry);
    }
    env.insert(env.end(), add.begin(), add.end());
    return env;
}

// A child process with its standard output and error in files (or a pipe for the output).
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { Stop(); }

    // Starts argv[0] (a full path). Output and error go to the files given (empty: /dev/null);
    // with pipeFd >= 0 the write end of a pipe is the child's descriptor pipeFd instead.
    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::string& outPath, const std::string& errPath, int pipeFd = -1) {
        std::vector<std::string> a = args, e = env;
        std::vector<char*> argv, envp;
        for (std::string& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        for (std::string& s : e) envp.push_back(s.data());
        envp.push_back(nullptr);
        int fds[2] = {-1, -1};
        if (pipeFd >= 0 && ::pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const std::string out = outPath.empty() ? "/dev/null" : outPath;
        const std::string err = errPath.empty() ? "/dev/null" : errPath;
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (pipeFd >= 0) {
            posix_spawn_file_actions_addclose(&actions, fds[0]);
            posix_spawn_file_actions_adddup2(&actions, fds[1], pipeFd);
        }
        // Its own process group, so that stopping it reaches whatever it started.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        const bool ok =
            posix_spawn(&m_pid, argv[0], &actions, &attr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        if (pipeFd >= 0) {
            ::close(fds[1]);
            m_pipe = fds[0];
        }
        if (!ok) m_pid = -1;
        return ok;
    }

    // A line the child writes into its pipe, waiting at most `bound`.
    std::string ReadPipeLine(std::chrono::milliseconds bound) {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + bound;
        while (m_pipe >= 0 && std::chrono::steady_clock::now() < end) {
            pollfd p{m_pipe, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c = 0;
            if (::read(m_pipe, &c, 1) != 1 || c == '\n') break;
            line += c;
        }
        return line;
    }

    // The exit status once the child has ended within `bound`; nothing if it still runs.
    std::optional<int> Wait(std::chrono::milliseconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (m_pid > 0) {
            int status = 0;
            const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid) {
                m_pid = -1;
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() >= end) return std::nullopt;
            std::this_thread::sleep_for(50ms);
        }
        return m_status;
    }

    bool Running() { return m_pid > 0 && !Wait(0ms); }

    void Stop() {
        if (m_pid > 0) {
            ::kill(-m_pid, SIGTERM);
            if (!Wait(5s)) {
                ::kill(-m_pid, SIGKILL);
                Wait(5s);
            }
        }
        if (m_pipe >= 0) ::close(m_pipe);
        m_pipe = -1;
    }

private:
    pid_t m_pid = -1;
    int m_pipe = -1;
    std::optional<int> m_status;
};

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end (bounded) and collects what it printed.
Outcome RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const std::string& scratch) {
    Outcome o;
    Child child;
    const std::string out = scratch + "/.out", err = scratch + "/.err";
    if (!child.Start(args, env, out, err)) return o;
    o.code = child.Wait(kExitBound).value_or(-1);
    o.out = ReadAll(out);
    o.err = ReadAll(err);
    return o;
}

// An RGB image as ImageMagick reads it from a file or a pseudo-file ("pango:...").
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
    double Grey(int x, int y) const {
        const unsigned char* p = At(x, y);
        return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    }
};

// Reads the binary PPM that `convert <options...> ppm:-` writes.
std::optional<Image> LoadImage(const std::string& convert, const std::vector<std::string>& input,
                               const std::string& scratch) {
    std::vector<std::string> args = {convert};
    args.insert(args.end(), input.begin(), input.end());
    args.insert(args.end(), {"-depth", "8", "ppm:-"});
    const Outcome o = RunProgram(args, Environment({}, {}), scratch);
    if (o.code != 0) return std::nullopt;
    std::istringstream in(o.out);
    std::string magic;
    int maxval = 0;
    Image image;
    in >> magic >> image.width >> image.height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255 || image.width <= 0 || image.height <= 0)
        return std::nullopt;
    image.rgb.resize(size_t(image.width) * image.height * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
    if (in.gcount() != std::streamsize(image.rgb.size())) return std::nullopt;
    return image;
}

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// Whether a pixel differs from the background enough to be part of a drawn text.
bool Ink(const Image& image, int x, int y, double background) {
    return std::fabs(image.Grey(x, y) - background) > 60.0;
}

// The boxes of the text lines inside `area`: runs of rows that hold ink, each with the
// horizontal extent of its ink.
std::vector<Box> TextLines(const Image& image, const Box& area, double background) {
    std::vector<Box> lines;
    bool inLine = false;
    for (int y = area.top; y <= area.bottom; ++y) {
        int first = -1, last = -1;
        if (y < area.bottom) {
            for (int x = area.left; x < area.right; ++x) {
                if (!Ink(image, x, y, background)) continue;
                if (first < 0) first = x;
                last = x;
            }
        }
        if (first >= 0) {
            if (!inLine) lines.push_back({first, y, last + 1, y + 1});
            Box& b = lines.back();
            b.left = std::min(b.left, first);
            b.right = std::max(b.right, last + 1);
            b.bottom = y + 1;
        }
        inLine = first >= 0;
    }
    return lines;
}

// Normalised cross-correlation of the grey values of two equally placed boxes, over the size
// they share: 1 for the same picture, near 0 for unrelated ones.
double Correlation(const Image& a, const Box& boxA, const Image& b, const Box& boxB) {
    const int w = std::min(boxA.Width(), boxB.Width());
    const int h = std::min(boxA.Height(), boxB.Height());
    double meanA = 0, meanB = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            meanA += a.Grey(boxA.left + x, boxA.top + y);
            meanB += b.Grey(boxB.left + x, boxB.top + y);
        }
    meanA /= double(w) * h;
    meanB /= double(w) * h;
    double ab = 0, aa = 0, bb = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double da = a.Grey(boxA.left + x, boxA.top + y) - meanA;
            const double db = b.Grey(boxB.left + x, boxB.top + y) - meanB;
            ab += da * db;
            aa += da * da;
            bb += db * db;
        }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// The dialog's font, set for the toolkit below, drawn by Pango as ImageMagick does it.
std::string PangoText(const std::string& text) {
    return "pango:<span font=\"DejaVu Sans 10\">" + text + "</span>";
}

class AboutDialog : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fixtures::TempDir("about");
        xvfb = FindProgram("Xvfb");
        xdotool = FindProgram("xdotool");
        convert = FindProgram("convert");
        import = FindProgram("import");
    }
    void TearDown() override {
        server.Stop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Starts Xvfb on a display number of its own choosing; the display name, or empty. Without
    // -noreset the server starts over each time its last client leaves, and a program that
    // connects in that moment is refused: the next dialog of a test would then find no display.
    std::string StartServer() {
        if (!server.Start({xvfb, "-displayfd", "3", "-noreset", "-screen", "0", "1024x768x24",
                           "-nolisten", "tcp"},
                          Environment({}, {}), std::string(), dir + "/xvfb.log", 3))
            return std::string();
        const std::string number = server.ReadPipeLine(kStartBound);
        return number.empty() ? std::string() : ":" + number;
    }

    // The environment of a program on the display: a fixed toolkit font, so that the texts can
    // be compared with the same font drawn by Pango, and no accessibility bus to look for.
    std::vector<std::string> DisplayEnv(const std::string& display) {
        const fs::path config = fs::path(dir) / "config" / "gtk-3.0";
        fs::create_directories(config);
        std::ofstream(config / "settings.ini") << "[Settings]\ngtk-font-name=DejaVu Sans 10\n";
        return Environment(
            {"DISPLAY", "WAYLAND_DISPLAY", "LANG", "LC_ALL", "LC_MESSAGES", "XDG_CONFIG_HOME",
             "GTK_THEME", "GDK_SCALE", "GDK_DPI_SCALE"},
            {"DISPLAY=" + display, "XDG_CONFIG_HOME=" + (fs::path(dir) / "config").string(),
             "NO_AT_BRIDGE=1", "GTK_THEME=Adwaita"});
    }

    // The window of the dialog, once it is mapped; empty when it does not appear.
    std::string FindDialog(const std::vector<std::string>& env, Child& app) {
        const auto end = std::chrono::steady_clock::now() + kStartBound;
        while (std::chrono::steady_clock::now() < end && app.Running()) {
            const Outcome o = RunProgram(
                {xdotool, "search", "--onlyvisible", "--name", "^Orvane Glyphalyzer$"}, env, dir);
            std::istringstream ids(o.out);
            std::string id;
            if (o.code == 0 && (ids >> id)) return id;
            std::this_thread::sleep_for(200ms);
        }
        return std::string();
    }

    // How many pixels of the logo's place, 20 from the left and the top of the dialog, differ
    // from the built-in image; -1 when the picture cannot hold it.
    int LogoDifference(const Image& shot) {
        if (!logo)
            logo = LoadImage(
                convert, {std::string(GLYPHALYZER_SOURCE_DIR) + "/plugin/orvane_logo.xpm"}, dir);
        if (!logo || logo->width != 81 || logo->height != 32) {
            ADD_FAILURE() << "plugin/orvane_logo.xpm is not an 81 x 32 image";
            return -1;
        }
        if (shot.width < 20 + 81 || shot.height < 20 + 32) return -1;
        int differing = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 81; ++x)
                differing += std::memcmp(logo->At(x, y), shot.At(20 + x, 20 + y), 3) != 0;
        return differing;
    }

    // The dialog's picture, once it shows the logo (it may be mapped before it is drawn).
    std::optional<Image> Photograph(const std::string& display, const std::string& window,
                                    const std::vector<std::string>& env) {
        const std::string path = dir + "/dialog.png";
        std::optional<Image> shot;
        const auto end = std::chrono::steady_clock::now() + kStartBound;
        do {
            if (RunProgram({import, "-display", display, "-window", window, path}, env, dir).code ==
                0)
                shot = LoadImage(convert, {path}, dir);
            if (shot && LogoDifference(*shot) == 0) break;
            std::this_thread::sleep_for(200ms);
        } while (std::chrono::steady_clock::now() < end);
        return shot;
    }

    // Checks the dialog's picture: the logo pixel for pixel at its place, then the product
    // text and the requirement text, compared with the expected texts drawn in the same font.
    void CheckDialog(const Image& shot, const std::string& requirement,
                     const std::string& otherRequirement) {
        EXPECT_EQ(LogoDifference(shot), 0) << "logo pixels that differ from orvane_logo";

        // The text column begins 15 right of the logo; the button row (24 high, 5 around it
        // twice) is below it.
        const double background = shot.Grey(shot.width - 1, 0);
        const Box column{20 + 81 + 15, 0, shot.width, shot.height - 34};
        const std::vector<Box> lines = TextLines(shot, column, background);
        ASSERT_EQ(lines.size(), 2u) << "the dialog should show two lines of text";

        const std::vector<std::pair<std::string, std::string>> expected = {
            {"Orvane Glyphalyzer 2.0", "Glyphalyzer Orvane 2.0"}, {requirement, otherRequirement}};
        for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(expected[i].first);
            EXPECT_NEAR(lines[i].left, column.left + 2, 2) << "text border of 2";
            const auto want =
                LoadImage(convert, {"-density", "96", PangoText(expected[i].first)}, dir);
            const auto other =
                LoadImage(convert, {"-density", "96", PangoText(expected[i].second)}, dir);
            ASSERT_TRUE(want && other) << "ImageMagick cannot draw text with Pango";
            const Box full{0, 0, want->width, want->height};
            const std::vector<Box> wantBox = TextLines(*want, full, want->Grey(0, 0));
            const std::vector<Box> otherBox =
                TextLines(*other, {0, 0, other->width, other->height}, other->Grey(0, 0));
            ASSERT_EQ(wantBox.size(), 1u);
            ASSERT_EQ(otherBox.size(), 1u);
            EXPECT_NEAR(lines[i].Width(), wantBox[0].Width(), 2);
            EXPECT_NEAR(lines[i].Height(), wantBox[0].Height(), 2);
            const double match = Correlation(shot, lines[i], *want, wantBox[0]);
            const double mismatch = Correlation(shot, lines[i], *other, otherBox[0]);
            EXPECT_GT(match, 0.6);
            EXPECT_GT(match, mismatch + 0.2) << "the text should match its own words best";
        }
    }

    // Runs `glyphalyzer --about` with the arguments on the display, checks the dialog and
    // closes it: with Escape, or with a click on OK. Returns the program's exit status.
    int ShowAndClose(const std::string& display, const std::vector<std::string>& args,
                     const std::string& requirement, const std::string& otherRequirement,
                     bool clickOk) {
        const std::vector<std::string> env = DisplayEnv(display);
        std::vector<std::string> command = {GLYPHALYZER_BIN, "--about"};
        command.insert(command.end(), args.begin(), args.end());
        Child app;
        const std::string errPath = dir + "/about.err";
        if (!app.Start(command, env, dir + "/about.out", errPath)) return -1;
        const std::string window = FindDialog(env, app);
        if (window.empty()) {
            ADD_FAILURE() << "no dialog appeared; the program said: " << ReadAll(errPath);
            return -1;
        }
        if (const auto shot = Photograph(display, window, env)) {
            CheckDialog(*shot, requirement, otherRequirement);
            if (clickOk) {
                // The OK button: centred, 5 + 5 above the bottom edge, 24 high.
                RunProgram({xdotool, "mousemove", "--sync", "--window", window,
                            std::to_string(shot->width / 2), std::to_string(shot->height - 22),
                            "click", "1"},
                           env, dir);
            }
        } else {
            ADD_FAILURE() << "no screenshot of the dialog";
        }
        if (!clickOk) {
            RunProgram({xdotool, "windowfocus", "--sync", window}, env, dir);
            RunProgram({xdotool, "key", "Escape"}, env, dir);
        }
        const std::optional<int> code = app.Wait(kExitBound);
        EXPECT_TRUE(code) << "the dialog did not close";
        EXPECT_EQ(ReadAll(dir + "/about.out"), "");
        return code.value_or(-1);
    }

    bool HaveServer() const { return !xvfb.empty(); }
    void RequireTools() const {
        ASSERT_FALSE(xdotool.empty()) << "xdotool is missing (scripts/install-deps.sh)";
        ASSERT_FALSE(convert.empty()) << "ImageMagick's convert is missing";
        ASSERT_FALSE(import.empty()) << "ImageMagick's import is missing";
    }

    std::string dir;
    std::string xvfb, xdotool, convert, import;
    Child server;
    std::optional<Image> logo;
};

TEST_F(AboutDialog, ShowsLogoAndTextsAndClosesWithEscapeOrOk) {
    if (!HaveServer()) GTEST_SKIP() << "Xvfb is not installed";
    RequireTools();
    const std::string display = StartServer();
    ASSERT_FALSE(display.empty()) << ReadAll(dir + "/xvfb.log");

    EXPECT_EQ(ShowAndClose(display, {"--lang", "en"}, "This plugin works with Acrobat DC",
                           "Dieses Plugin funktioniert mit Acrobat DC", false),
              0);
    EXPECT_EQ(ShowAndClose(display, {"--lang", "de"}, "Dieses Plugin funktioniert mit Acrobat DC",
                           "This plugin works with Acrobat DC", true),
              0);
}

TEST_F(AboutDialog, WithoutADisplaySaysSoInOneLine) {
    // No display at all, and a display that names no server.
    std::vector<std::vector<std::string>> envs = {
        Environment({"DISPLAY", "WAYLAND_DISPLAY"}, {}),
        Environment({"DISPLAY", "WAYLAND_DISPLAY"},
                    {"DISPLAY=:" + std::to_string(4000 + getpid() % 1000)})};
    for (const auto& env : envs) {
        const Outcome o = RunProgram({GLYPHALYZER_BIN, "--about"}, env, dir);
        EXPECT_EQ(o.code, 4) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_NE(o.err.find("no display"), std::string::npos) << o.err;
        EXPECT_EQ(o.err.rfind("glyphalyzer: ", 0), 0u) << o.err;
    }
}

class Manual : public ::testing::Test {
protected:
    void SetUp() override { dir = fixtures::TempDir("manual"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    Outcome Run(const std::vector<std::string>& args, const std::string& lang) {
        std::vector<std::string> command = {GLYPHALYZER_BIN, "--manual"};
        command.insert(command.end(), args.begin(), args.end());
        return RunProgram(
            command, Environment({"DISPLAY", "LANG", "LC_ALL", "LC_MESSAGES"}, {"LANG=" + lang}),
            dir);
    }
    std::string dir;
};

TEST_F(Manual, OpensTheManualOfTheLanguage) {
    const std::string plugins = GLYPHALYZER_PLUGIN_DIR;
    const struct {
        const char* lang;
        const char* file;
    } cases[] = {{"en_GB.UTF-8", "Orvane-Glyphalyzer-E.pdf"},
                 {"de_DE.UTF-8", "Orvane-Glyphalyzer-D.pdf"}};
    for (const auto& c : cases) {
        const Outcome o = Run({}, c.lang);
        EXPECT_EQ(o.code, 0) << o.err;
        EXPECT_EQ(fs::path(o.out.substr(0, o.out.find('\n'))), fs::path(plugins) / c.file);
    }
}

TEST_F(Manual, WithoutAnyManualTheHostReportsTheFileItCouldNotOpen) {
    const fs::path plugins = fs::path(dir) / "plug_ins";
    fs::create_directory(plugins);
    for (const auto& e : fs::directory_iterator(GLYPHALYZER_PLUGIN_DIR))
        if (e.path().extension() != ".pdf" || e.path().filename().string().rfind("Orvane_", 0) == 0)
            fs::copy(e.path(), plugins / e.path().filename());
    // The German run tries the German manual, then opens the English one, which is missing too.
    const Outcome o = Run({"--plugins", plugins.string()}, "de_DE.UTF-8");
    EXPECT_EQ(o.code, 4);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("cannot be opened: " + (plugins / "Orvane-Glyphalyzer-E.pdf").string()),
              std::string::npos)
        << o.err;
}

// The shipped manuals: English and German PDFs of several pages with searchable text and a
// bookmark per chapter.
TEST_F(Manual, ShippedManualsAreSearchableWithChapterBookmarks) {
    const struct {
        const char* file;
        const char* text;
        const char* chapter;
    } manuals[] = {
        {"Orvane-Glyphalyzer-E.pdf", "(missing)", "7. Warnings and errors"},
        {"Orvane-Glyphalyzer-D.pdf", "komprimierte Größe", "7. Warnungen und Fehler"},
    };
    const std::string pdftotext = FindProgram("pdftotext");
    for (const auto& m : manuals) {
        SCOPED_TRACE(m.file);
        const std::string path = std::string(GLYPHALYZER_PLUGIN_DIR) + "/" + m.file;
        QPDF pdf;
        pdf.processFile(path.c_str());
        EXPECT_GE(pdf.getAllPages().size(), 4u);
        QPDFOutlineDocumentHelper outlines(pdf);
        std::vector<std::string> chapters;
        for (auto& top : outlines.getTopLevelOutlines()) chapters.push_back(top.getTitle());
        EXPECT_EQ(chapters.size(), 8u);
        EXPECT_NE(std::find(chapters.begin(), chapters.end(), m.chapter), chapters.end());
        if (pdftotext.empty()) continue;
        const Outcome text =
            RunProgram({pdftotext, "-enc", "UTF-8", path, "-"}, Environment({}, {}), dir);
        EXPECT_EQ(text.code, 0);
        EXPECT_NE(text.out.find(m.text), std::string::npos);
        EXPECT_NE(text.out.find("Orvane Glyphalyzer 2.0"), std::string::npos);
    }
}

}  // namespace
