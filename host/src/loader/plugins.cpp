// Loading plug-in modules: main entry, set-up, handshake, then the plug-in's export, import and
// init procedures. A module that refuses at any step is closed again and leaves nothing behind.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "loader/host_impl.h"

namespace host {

namespace {

namespace fs = std::filesystem;

// Finds the shared objects in a folder, takes each through its start-up conversation, and keeps
// those that agree to run until they are unloaded. LoadPlugins lists the candidates with ModulesOf
// and hands each opened one to Start, which runs the plug-in's procedures through Call so that no
// exception leaves a plug-in. A module joins the host's list only after Start succeeds;
// UnloadPlugins later empties that list from the back. A folder that can't be read gives a warning
// and an empty list.
std::vector<std::string> ModulesOf(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        RecordWarning(folder + ": " + ec.message());
        return paths;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path& p = it->path();
        if (p.extension() != ".so") continue;
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc)) continue;
        paths.push_back(p.string());
    }
    // Directory iteration has no defined order; sorting fixes the load order, and with it the
    // unload order.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string ApplicationPath() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

// Runs one of the plug-in's procedures; an exception escaping it counts as a refusal.
template <typename F>
bool Call(const std::string& path, const char* step, F&& f) {
    try {
        return f();
    } catch (const std::exception& e) {
        RecordWarning(path + ": " + step + " failed: " + e.what());
    } catch (...) {
        RecordWarning(path + ": " + step + " failed");
    }
    return false;
}

// Keeps the current-extension mark while a plug-in's procedure runs.
class RunningAs {
public:
    // The previous mark is saved rather than cleared, so a nested use gives the outer extension
    // its mark back.
    RunningAs(ui::UiState& state, ExtensionID ext)
        : m_state(state), m_saved(state.currentExtension) {
        m_state.currentExtension = ext;
    }
    ~RunningAs() { m_state.currentExtension = m_saved; }

private:
    ui::UiState& m_state;
    ExtensionID m_saved;
};

// Goes through every step with the module; true when it loaded and initialised.
bool Start(Host::Impl& impl, LoadedModule& m, const std::string& appPath) {
    auto main = reinterpret_cast<PIMainProc>(dlsym(m.handle, kPIMainSymbol));
    if (!main) {
        RecordWarning(m.path + ": not a plug-in (no " + kPIMainSymbol + ")");
        return false;
    }
    PIBundleRec bundle;
    bundle.pluginPath = m.path.c_str();
    bundle.applicationPath = appPath.c_str();
    ASUns32 version = 0;
    PISetupProc setup = nullptr;
    if (!Call(m.path, "main entry",
              [&] { return main(kHandshakeVersion, &version, &bundle, &setup); }))
        return false;
    // Returning true is not enough: the entry must also confirm this handshake version and supply
    // a set-up procedure. This refusal records no warning.
    if (version != kHandshakeVersion || !setup) return false;

    // Lasts until Start returns, so set-up, handshake, export, import and init all run under this
    // extension's mark; the main entry has already run without it.
    RunningAs running(impl.ui, m.extension.get());
    PISetupRec rec;
    rec.version = MakeVersion(2, 0);
    rec.extensionID = m.extension.get();
    rec.coreTable = &CoreTableImpl();
    rec.coreVersion = MakeVersion(2, 0);
    if (!Call(m.path, "set-up", [&] { return setup(version, &rec); }) || !rec.handshake)
        return false;
    if (!Call(m.path, "handshake", [&] { return rec.handshake(version, &m.handshake); }))
        return false;
    m.extension->name = m.handshake.extensionName;
    const PIHandshakeRec& hs = m.handshake;
    // The three procedures are optional: a null one is skipped, while one returning false ends the
    // start.
    if (hs.exportProc && !Call(m.path, "export", hs.exportProc)) return false;
    if (hs.importProc && !Call(m.path, "import", hs.importProc)) return false;
    if (hs.initProc && !Call(m.path, "init", hs.initProc)) return false;
    return true;
}

}  // namespace

std::vector<LoadedPlugin> Host::LoadPlugins(const std::string& folder) {
    std::vector<LoadedPlugin> loaded;
    const std::string appPath = ApplicationPath();
    for (const std::string& path : ModulesOf(folder)) {
        // A module already running is not started a second time.
        const auto& running = m_impl->modules;
        if (std::any_of(running.begin(), running.end(),
                        [&](const LoadedModule& r) { return r.path == path; }))
            continue;
        LoadedModule m;
        m.path = path;
        // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
        // keeps one plug-in's symbols from satisfying another's.
        m.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m.handle) {
            const char* why = dlerror();
            RecordWarning(path + ": " + (why ? why : "cannot be loaded"));
            continue;
        }
        // Must exist before Start, which passes its address to the plug-in as the extension ID.
        m.extension = std::make_unique<detail::ExtensionImpl>();
        m.extension->modulePath = path;
        if (!Start(*m_impl, m, appPath)) {
            // Whatever it registered before refusing must not outlive its code.
            ui::RemoveExtensionObjects(m_impl->ui, m.extension.get());
            dlclose(m.handle);
            continue;
        }
        loaded.push_back({path, AtomName(m.handshake.extensionName), true});
        // Moving the record leaves the extension object where it is, so the ID the plug-in holds
        // stays valid, also when the vector grows.
        m_impl->modules.push_back(std::move(m));
    }
    return loaded;
}

// Modules loaded as A, B, C are unloaded as C, B, A. Calling it again with nothing loaded does
// nothing.
void Host::UnloadPlugins() {
    auto& modules = m_impl->modules;
    while (!modules.empty()) {
        LoadedModule& m = modules.back();
        if (m.handshake.unloadProc) {
            ui::UiState& state = m_impl->ui;
            RunningAs running(state, m.extension.get());
            // The result is ignored: a plug-in whose unload procedure fails is still removed and
            // closed.
            Call(m.path, "unload", m.handshake.unloadProc);
        }
        ui::RemoveExtensionObjects(m_impl->ui, m.extension.get());
        // Comes after the unload procedure and the removal of the extension's objects, since both
        // may need code that lives in the module.
        dlclose(m.handle);
        modules.pop_back();
    }
}

}  // namespace host
