// The Debian package as a user gets it: cpack makes it from the build, dpkg unpacks it into a
// root of its own, and the program runs from there, finding its plug-in, resources and
// manuals in the package and nothing in the build tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/data_support.h"
#include "fixtures/pdf_builder.h"
#include "fixtures/program.h"

namespace {

namespace fs = std::filesystem;
using fixtures::ShellQuote;

TEST(Package, DebInstallsTheProgramThatRunsFromItsOwnRoot) {
    const std::string dir = fixtures::TempDir("package");
    fixtures::ProgramResult pack =
        fixtures::RunShell("cpack -G DEB --config " +
                           ShellQuote(std::string(GLYPHALYZER_BUILD_DIR) + "/CPackConfig.cmake") +
                           " -B " + ShellQuote(dir + "/pack"));
    ASSERT_EQ(pack.code, 0) << pack.out;
    std::string deb;
    for (const auto& e : fs::directory_iterator(dir + "/pack"))
        if (e.path().extension() == ".deb") deb = e.path().string();
    ASSERT_FALSE(deb.empty()) << pack.out;

    // The runtime libraries are dependencies; the data files it reads come with poppler-data.
    fixtures::ProgramResult depends =
        fixtures::RunShell("dpkg-deb --field " + ShellQuote(deb) + " Depends");
    ASSERT_EQ(depends.code, 0) << depends.out;
    for (const char* library : {"libqpdf", "libwxbase3.2", "libstdc++6", "poppler-data"})
        EXPECT_NE(depends.out.find(library), std::string::npos) << depends.out;

    const std::string root = dir + "/root";
    fixtures::ProgramResult unpack =
        fixtures::RunShell("dpkg-deb -x " + ShellQuote(deb) + " " + ShellQuote(root));
    ASSERT_EQ(unpack.code, 0) << unpack.out;
    for (const char* file :
         {"usr/bin/glyphalyzer", "usr/lib/libglyphalyzer_host.so",
          "usr/lib/glyphalyzer/plug_ins/Glyphalyzer.so", "usr/lib/glyphalyzer/GlyphalyzerGui.so",
          "usr/lib/glyphalyzer/plug_ins/Orvane_logo.pdf",
          "usr/lib/glyphalyzer/plug_ins/Orvane-Glyphalyzer-E.pdf",
          "usr/lib/glyphalyzer/plug_ins/Orvane-Glyphalyzer-D.pdf",
          "usr/share/glyphalyzer/glyphalyzer-report.schema.json"})
        EXPECT_TRUE(fs::exists(root + "/" + file)) << file;

    // Run from the unpacked root, with the build tree out of sight.
    const std::string input = datatest::HelveticaPdf(dir + "/in.pdf");
    const std::string program = ShellQuote(root + "/usr/bin/glyphalyzer");
    fixtures::ProgramResult run =
        fixtures::RunShell("cd / && " + program + " -q --json " + ShellQuote(dir + "/in.json") +
                           " " + ShellQuote(input));
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_TRUE(fs::exists(dir + "/in-fontreport.pdf"));
    EXPECT_TRUE(fs::exists(dir + "/in.json"));
    fixtures::ProgramResult manual = fixtures::RunShell(program + " --manual --lang de");
    EXPECT_EQ(manual.code, 0) << manual.out;
    EXPECT_EQ(manual.out, root + "/usr/lib/glyphalyzer/plug_ins/Orvane-Glyphalyzer-D.pdf\n");
    fs::remove_all(dir);
}

}  // namespace
