// What the benchmark programs share: the process's peak memory, seconds of a duration, and a
// user-interface sink that answers "continue" and ignores everything else.
#pragma once

#include <chrono>
#include <fstream>
#include <string>

#include "host/app.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline long PeakRssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class SilentUi : public host::UiSink {
public:
    void Note(const std::string&, const std::string&) override {}
    int Confirm(const std::string&) override { return 1; }
    void ProgressBegin() override {}
    void ProgressEnd() override {}
    void ProgressSetDuration(int) override {}
    void ProgressSetValue(int) override {}
    void ProgressSetText(const std::string&) override {}
};

}  // namespace bench
