#include "io/signal_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace velkor::signal_cleanup {

namespace {

// Only async-signal-safe state: a fixed buffer and a flag written after it.
char gPath[PATH_MAX];
std::atomic<bool> gArmed{false};
static_assert(std::atomic<bool>::is_always_lock_free);
char gErasure[16];
std::size_t gErasureSize = 0;
std::atomic<bool> gErasureArmed{false};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveAndDie(int signal) {
    // Before anything else reaches the terminal.
    if (gErasureArmed.exchange(false)) {
        if (::write(STDERR_FILENO, gErasure, gErasureSize) < 0) {
            // A terminal that went away needs no erasing.
        }
    }
    if (gArmed.exchange(false)) ::unlink(gPath);
    // The process still ends of the signal, as its parent expects.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void InstallOnce() {
    static const bool installed = [] {
        for (const int signal : kSignals) {
            struct sigaction present {};
            if (::sigaction(signal, nullptr, &present) != 0 || present.sa_handler == SIG_IGN) continue;
            struct sigaction action {};
            action.sa_handler = RemoveAndDie;
            sigemptyset(&action.sa_mask);
            for (const int other : kSignals) sigaddset(&action.sa_mask, other);
            ::sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
}

}  // namespace

void Remember(const std::string& path) {
    if (path.size() >= sizeof gPath) return;  // cannot be named here; never longer than PATH_MAX in practice
    InstallOnce();
    gArmed = false;
    std::memcpy(gPath, path.c_str(), path.size() + 1);
    gArmed = true;
}

void Forget() { gArmed = false; }

void WriteOnSignal(std::string_view bytes) {
    gErasureArmed = false;
    if (bytes.empty() || bytes.size() > sizeof gErasure) return;
    InstallOnce();
    std::memcpy(gErasure, bytes.data(), bytes.size());
    gErasureSize = bytes.size();
    gErasureArmed = true;
}

}  // namespace velkor::signal_cleanup
