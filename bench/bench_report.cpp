// Measures a font report against poppler's tools on the same file, in one run:
//   scan    the content scan (the first progress operation of the report command)
//   report  the whole report command, saving included
//   peak    the process's peak resident memory after the scan and after the report
// and the time of pdftotext (extracting the text: the scan's peer) and of pdffonts (listing
// the fonts: the report's peer), and pdftotext's peak memory.
// Usage: bench_report PLUGIN_DIR FILE.pdf [RUNS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "host/app.h"

extern char** environ;

namespace {

using bench::Clock;
using bench::PeakRssKiB;
using bench::Seconds;

// Records when the progress operations begin and end; everything else is ignored.
class TimingUi : public bench::SilentUi {
public:
    std::vector<Clock::time_point> begins, ends;
    long scanPeakKiB = 0;
    void ProgressBegin() override { begins.push_back(Clock::now()); }
    void ProgressEnd() override {
        ends.push_back(Clock::now());
        if (ends.size() == 1) scanPeakKiB = PeakRssKiB();
    }
};

struct PeerResult {
    double seconds = 0;
    long peakKiB = 0;
};

PeerResult RunPeer(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    // The peer's output goes to /dev/null (pdffonts writes its table to standard output).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int spawned =
        posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot run " + args[0] + " (poppler-utils)");
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return {Seconds(Clock::now() - start), usage.ru_maxrss};
}

PeerResult RunPdftotext(const std::string& file) {
    return RunPeer({"pdftotext", "-q", file, "/dev/null"});
}

PeerResult RunPdffonts(const std::string& file) { return RunPeer({"pdffonts", file}); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: bench_report PLUGIN_DIR FILE.pdf [RUNS]\n";
        return 1;
    }
    const std::string plugins = argv[1], file = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    try {
        double bestScan = 1e9, bestReport = 1e9, bestPeer = 1e9, bestFonts = 1e9;
        long scanPeak = 0, reportPeak = 0;
        // pdftotext's peak memory is taken from a run before this process has grown: a child
        // spawned later starts out with this process's peak as its own (the memory it shares
        // until exec counts), which would hide pdftotext's.
        const long peerPeak = RunPdftotext(file).peakKiB;
        // One host for all runs: a GUI toolkit cannot be unloaded and loaded again in one
        // process, so the plug-in stays loaded between runs.
        TimingUi ui;
        host::HostConfig config;
        config.ui = &ui;
        host::Host app(config);
        app.LoadPlugins(plugins);
        for (int run = 0; run < runs; ++run) {
            ui.begins.clear();
            ui.ends.clear();
            app.OpenActiveDocument(file, "", 0);
            const auto start = Clock::now();
            if (!app.RunMenuItem("Orva:Glyphalyzer_ListFonts")) {
                std::cerr << "bench_report: the report command did not run\n";
                return 1;
            }
            for (auto& window : app.TakeOpenedWindows()) {
                if (window.pdDoc) {
                    app.SaveDocument(window.pdDoc, "/tmp/bench_report-out.pdf");
                    app.CloseDocument(window.pdDoc);
                }
            }
            const double report = Seconds(Clock::now() - start);
            const double scan =
                ui.begins.empty() || ui.ends.empty() ? 0 : Seconds(ui.ends[0] - ui.begins[0]);
            bestScan = std::min(bestScan, scan);
            bestReport = std::min(bestReport, report);
            scanPeak = std::max(scanPeak, ui.scanPeakKiB);
            reportPeak = std::max(reportPeak, PeakRssKiB());
            app.CloseActiveDocument();
            const PeerResult peer = RunPdftotext(file);
            bestPeer = std::min(bestPeer, peer.seconds);
            bestFonts = std::min(bestFonts, RunPdffonts(file).seconds);
        }
        app.UnloadPlugins();
        std::printf("file            %s\n", file.c_str());
        std::printf("scan            %.3f s  (ratio to pdftotext %.2f)\n", bestScan,
                    bestScan / bestPeer);
        std::printf("report          %.3f s  (ratio to pdftotext %.2f, to pdffonts %.2f)\n",
                    bestReport, bestReport / bestPeer, bestReport / bestFonts);
        std::printf("pdftotext       %.3f s\n", bestPeer);
        std::printf("pdffonts        %.3f s\n", bestFonts);
        std::printf("peak after scan %.1f MB\n", scanPeak / 1024.0);
        std::printf("peak at end     %.1f MB\n", reportPeak / 1024.0);
        std::printf("pdftotext peak  %.1f MB\n", peerPeak / 1024.0);
    } catch (const std::exception& e) {
        std::cerr << "bench_report: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
