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

using SilentUi = host::SilentUi;

}  // namespace bench
