// The low bounds for a fuzz target that drives the host's or the plug-in's code directly: a
// host started once with them (the host's code reads the bounds of the running host), and the
// plug-in's set to match. Input built to exhaust a bound then reaches it in a fraction of a
// second, so the fuzzer spends its time on inputs rather than on budgets.
#pragma once

#include "host/app.h"

namespace fuzz {

// The low bounds, with the page's budgets lowered further: the fuzzer's inputs are at most some
// tens of kilobytes, and a bound is only tested where an input can reach it. A string of a few
// thousand characters, a few hundred nested draws or a CMap of a few thousand lines then runs a
// budget out in the middle of what it is doing, where the faults hide.
inline host::Limits FuzzLimits() {
    host::Limits limits = host::Limits::Low();
    limits.maxPageItems = 2'000;
    limits.maxPageOperators = 10'000;
    limits.maxPageContentBytes = 256 << 10;
    limits.maxOutsidePageOperatorsPerDocument = 50'000;
    limits.maxObjectElements = 20'000;
    limits.maxCMapEntries = 2'000;
    limits.maxWidthArrayItems = 2'000;
    limits.maxFontEnumObjects = 20'000;
    limits.maxProgramGlyphEntriesPerDocument = 50'000;
    return limits;
}

// The host, for the target to take its warnings after each input.
inline host::Host& StartLowLimitsHost() {
    static host::SilentUi ui;
    static host::Host* running = [] {
        host::HostConfig config;
        config.ui = &ui;
        config.limits = FuzzLimits();
        return new host::Host(config);  // lives as long as the process
    }();
    return *running;
}

}  // namespace fuzz
