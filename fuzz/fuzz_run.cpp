// Arbitrary PDF bytes through the whole program: the document is opened, the plug-in's report
// command runs over it, and the report is written (to a memory-backed folder) and closed.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "host/app.h"
#include "low_limits.h"

namespace {

constexpr size_t kMaxInput = 300 * 1024;

struct Session {
    host::SilentUi ui;
    std::unique_ptr<host::Host> host;
    std::string dir;
};

Session& Shared() {
    static Session* s = [] {
        auto* out = new Session;

        host::HostConfig config;
        config.ui = &out->ui;
        // Documents built to exhaust a bound reach the fuzzing ones in a fraction of a second.
        config.limits = fuzz::FuzzLimits();
        out->host = std::make_unique<host::Host>(config);
        out->host->LoadPlugins(GLYPHALYZER_PLUGIN_DIR);
        out->host->TakeWarnings();
        char dir[] = "/dev/shm/glyphalyzer-fuzz-XXXXXX";
        if (::mkdtemp(dir) == nullptr) abort();
        out->dir = dir;
        return out;
    }();
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    Session& s = Shared();
    const std::string input = s.dir + "/input.pdf";
    const std::string report = s.dir + "/report.pdf";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    host::Host& h = *s.host;
    try {
        h.OpenActiveDocument(input, "", 0);
    } catch (const host::Error&) {
        return 0;  // not a PDF, damaged beyond repair, encrypted: the program says so and stops
    }
    h.RunMenuItem("Orva:Glyphalyzer_ListFonts");
    for (host::OpenedWindow& w : h.TakeOpenedWindows()) {
        if (!w.pdDoc) continue;
        try {
            h.SaveDocument(w.pdDoc, report);
        } catch (const host::Error&) {
            abort();  // a report that cannot be written to a fresh folder is a fault of ours
        }
        h.CloseDocument(w.pdDoc);
    }
    h.CloseActiveDocument();
    h.TakeWarnings();
    ::unlink(report.c_str());
    return 0;
}
