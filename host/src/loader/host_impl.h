// The state of the one host instance: configuration, warnings, loaded plug-ins and the user
// interface.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "host/app.h"
#include "host/pi.h"
#include "internal.h"
#include "ui/ui_state.h"

namespace host {

struct LoadedModule {
    std::string path;
    void* handle = nullptr;  // dlopen handle
    std::unique_ptr<detail::ExtensionImpl> extension;
    PIHandshakeRec handshake;
};

struct Host::Impl {
    explicit Impl(HostConfig c) : config(std::move(c)) {}

    HostConfig config;
    std::vector<std::string> warnings;  // in the order they came, not yet taken
    std::set<std::string> warningsSeen;
    std::string dataNotWritten;         // why a command could not write the data
    std::vector<LoadedModule> modules;  // loaded and initialised, in load order
    ui::UiState ui;
};

}  // namespace host
