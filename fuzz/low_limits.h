// The low bounds for a fuzz target that drives the host's or the plug-in's code directly: a
// host started once with them (the host's code reads the bounds of the running host), and the
// plug-in's set to match. Input built to exhaust a bound then reaches it in a fraction of a
// second, so the fuzzer spends its time on inputs rather than on budgets.
#pragma once

#include "host/app.h"

namespace fuzz {

// The host, for the target to take its warnings after each input.
inline host::Host& StartLowLimitsHost() {
    static host::SilentUi ui;
    static host::Host* running = [] {
        host::HostConfig config;
        config.ui = &ui;
        config.limits = host::Limits::Low();
        return new host::Host(config);  // lives as long as the process
    }();
    return *running;
}

}  // namespace fuzz
