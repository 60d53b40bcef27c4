// The host instance: configuration, warnings, documents, and its life from construction to
// shutdown. Plug-in loading is in plugins.cpp, the menus and windows in host/src/ui.
#include <malloc.h>

#include "loader/host_impl.h"

namespace host {

namespace {

Host::Impl* g_current = nullptr;

// A report reads page after page, each page's content built up and freed again. By default
// glibc gives the freed memory back to the system after each page and takes it again, page
// fault by page fault, for the next one (some 15 % of a run on a long document). Freed memory
// is kept for reuse up to a bound instead; the peak stays what the largest page needs.
void KeepFreedMemoryForReuse() {
    constexpr int kTrimThreshold = 64 << 20;
    constexpr int kTopPad = 16 << 20;
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_TOP_PAD, kTopPad);
}

}  // namespace

Host::Impl& CurrentHost() {
    if (!g_current) throw Error(errGeneral, "no host is running");
    return *g_current;
}

const HostConfig& CurrentConfig() {
    static const HostConfig defaults;
    return g_current ? g_current->config : defaults;
}

void RecordWarning(const std::string& text) {
    if (!g_current) return;
    if (g_current->warningsSeen.insert(text).second) g_current->warnings.push_back(text);
}

Host::Host(HostConfig config) {
    if (g_current) throw Error(errGeneral, "a host is already running in this process");
    if (!config.ui) throw Error(errBadParameter, "the host needs a user-interface sink");
    KeepFreedMemoryForReuse();
    m_impl = std::make_unique<Impl>(std::move(config));
    ui::InitMenus(m_impl->ui, m_impl->config);
    g_current = m_impl.get();
}

Host::~Host() {
    UnloadPlugins();
    ui::CloseAllWindows(m_impl->ui);
    g_current = nullptr;
}

const HostConfig& Host::Config() const { return m_impl->config; }

std::string Host::DataNotWritten() const { return m_impl->dataNotWritten; }

std::vector<std::string> Host::TakeWarnings() {
    std::vector<std::string> out;
    out.swap(m_impl->warnings);
    return out;
}

}  // namespace host
