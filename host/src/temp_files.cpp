#include "host/temp_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace host {

namespace {

// A run writes a report and its data at once; room for a few more.
constexpr int kMaxRegistered = 8;

// Written only outside signal handlers; a handler sees a slot's path only once it is whole.
struct Slot {
    volatile std::sig_atomic_t used = 0;
    char path[PATH_MAX] = {};
};
Slot g_slots[kMaxRegistered];

}  // namespace

std::string TempFilePrefix(pid_t pid) { return ".gz" + std::to_string(pid) + "."; }

std::string TempFileName(const std::string& destination) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    namespace fs = std::filesystem;
    const fs::path dest(destination);
    const fs::path folder = dest.has_parent_path() ? dest.parent_path() : fs::path(".");
    std::string name = (folder / (TempFilePrefix(::getpid()) + "XXXXXX")).string();
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Without the kernel's randomness the time tells names apart; the file is made
        // exclusively, so a clash fails rather than overwrites.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(now.tv_sec);
        for (unsigned char& r : random) {
            r = static_cast<unsigned char>(mix);
            mix = mix * 6364136223846793005u + 1442695040888963407u;
        }
    }
    for (size_t i = 0; i < sizeof random; ++i)
        name[name.size() - sizeof random + i] = kLetters[random[i] % (sizeof kLetters - 1)];
    return name;
}

int CreateTempFile(const std::string& destination, std::string* path) {
    // As mkstemp, which tries names until one is free.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TempFileName(destination);
        const bool registered = RegisterTempFile(name);
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *path = std::move(name);
            return fd;
        }
        const int err = errno;
        if (registered) UnregisterTempFile(name);
        errno = err;
        if (err != EEXIST) return -1;
    }
    return -1;
}

bool RegisterTempFile(const std::string& path) {
    if (path.size() >= PATH_MAX) return false;
    for (Slot& slot : g_slots) {
        if (slot.used) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.used = 1;
        return true;
    }
    return false;
}

void UnregisterTempFile(const std::string& path) {
    for (Slot& slot : g_slots) {
        if (slot.used && path == slot.path) {
            slot.used = 0;
            std::atomic_signal_fence(std::memory_order_seq_cst);
            return;
        }
    }
}

void RemoveTempFilesNow() noexcept {
    for (Slot& slot : g_slots) {
        if (slot.used) ::unlink(slot.path);
    }
}

}  // namespace host
