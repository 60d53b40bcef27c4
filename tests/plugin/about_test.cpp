// The About command's texts follow the host's version and language. Without a display the
// command says in its alert what the dialog would show; the dialog itself is tested on a real
// X server by the command's tests (tests/app/about_test.cpp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "fixtures/plugin_host.h"

namespace {

// Unsets DISPLAY and WAYLAND_DISPLAY for its lifetime, so that the toolkit starts without its
// graphical part.
class NoDisplay {
public:
    NoDisplay() {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* value = std::getenv(name);
            m_saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~NoDisplay() {
        const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY"};
        for (size_t i = 0; i < m_saved.size(); ++i)
            if (m_saved[i]) setenv(names[i], m_saved[i]->c_str(), 1);
    }

private:
    std::vector<std::optional<std::string>> m_saved;
};

TEST(AboutCommand, StatesTheHostVersionsItWorksWithInTheHostLanguage) {
    const NoDisplay noDisplay;
    const struct {
        int versionMajor;
        const char* language;
        const char* requirement;
    } cases[] = {
        {8, "ENU", "This plugin works with Acrobat X/XI"},
        {14, "ENU", "This plugin works with Acrobat X/XI"},
        {15, "ENU", "This plugin works with Acrobat DC"},
        {24, "ENU", "This plugin works with Acrobat DC"},
        {14, "DEU", "Dieses Plugin funktioniert mit Acrobat X/XI"},
        {15, "DEU", "Dieses Plugin funktioniert mit Acrobat DC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.versionMajor));
        fixtures::PluginHostOptions options;
        options.versionMajor = c.versionMajor;
        options.language = c.language;
        fixtures::PluginHost host(options);
        ASSERT_EQ(host.LoadPlugins().size(), 1u);
        host.Ui().Clear();
        EXPECT_TRUE(host.Host().RunMenuItem("Orva:Glyphalyzer_about"));
        ASSERT_EQ(host.Ui().notes.size(), 1u);
        const std::string& message = host.Ui().notes[0].message;
        EXPECT_EQ(message.rfind("Orvane Glyphalyzer 2.0\r\n", 0), 0u) << message;
        EXPECT_NE(message.find(std::string("\r\n") + c.requirement + "\r\n"), std::string::npos)
            << message;
        EXPECT_NE(message.find("no display"), std::string::npos) << message;
    }
}

}  // namespace
