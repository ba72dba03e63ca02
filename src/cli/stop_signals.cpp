/*
 * Turns SIGINT and SIGTERM (SIGINT and SIGBREAK on Windows) into a shared stop flag for as long as
 * a StopSignals lives, and puts the earlier handlers back when it is destroyed. The handler
 * records the signal, raises the flag and, on POSIX, writes a byte into a self-pipe, so WaitUntil,
 * which sleeps in poll on the pipe's read end, wakes at once. On Windows WaitUntil looks at the
 * flag every 50 ms instead. The flag, the signal and the wake descriptor are file-level globals,
 * so only one instance may be alive at a time.
 */
#include "cli/stop_signals.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <thread>

namespace veltrano::cli::internal {
namespace {

using Steady = std::chrono::steady_clock;

std::atomic<bool> gStop{false};
std::atomic<int> gSignal{0};

#ifndef _WIN32
int gWakeFd = -1;  // write end of the pipe the wait sleeps on
#endif

void OnStopSignal(int sig) {
    // Only the first signal is kept, so a second Ctrl-C while stopping does not change the signal
    // the exit code is derived from.
    if (!gStop.load()) gSignal.store(sig);
    gStop.store(true);
#ifndef _WIN32
    if (gWakeFd >= 0) {
        const char byte = 1;
        // The pipe is non-blocking, so if the pipe is full the write fails rather than blocking
        // the handler; one unread byte is enough to wake the wait.
        [[maybe_unused]] const ssize_t n = ::write(gWakeFd, &byte, 1);
    }
#endif
}

}  // namespace

bool StopSignals::stopped() const { return gStop.load(); }
int StopSignals::signal() const { return gSignal.load(); }
const std::atomic<bool>* StopSignals::flag() const { return &gStop; }

#ifdef _WIN32
StopSignals::StopSignals() {
    gStop.store(false);
    gSignal.store(0);
    oldInt_ = std::signal(SIGINT, OnStopSignal);
    oldBreak_ = std::signal(SIGBREAK, OnStopSignal);
}

StopSignals::~StopSignals() {
    std::signal(SIGINT, oldInt_);
    std::signal(SIGBREAK, oldBreak_);
}

// Looks at the flag every 50 ms.
bool StopSignals::WaitUntil(Steady::time_point until) const {
    while (!stopped()) {
        const auto now = Steady::now();
        if (now >= until) return true;
        std::this_thread::sleep_for(std::min<Steady::duration>(until - now, std::chrono::milliseconds(50)));
    }
    return false;
}
#else
StopSignals::StopSignals() {
    gStop.store(false);
    gSignal.store(0);
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
    gWakeFd = fds_[1];
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    // Reads and writes carry on; the wait is woken by the pipe.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGTERM, &sa, &oldTerm_);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    gWakeFd = -1;
    for (int fd : fds_)
        if (fd >= 0) ::close(fd);
}

bool StopSignals::WaitUntil(Steady::time_point until) const {
    while (!stopped()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now()).count();
        if (left <= 0) return true;
        struct pollfd wake {
            fds_[0], POLLIN, 0
        };
        // Capped so that a missed wake-up (no pipe) still ends the wait soon.
        const int r = ::poll(&wake, fds_[0] >= 0 ? 1 : 0, static_cast<int>(std::min<long long>(left, 1000)));
        // EINTR is a signal arriving during poll, and the loop just checks the flag again; any
        // other poll error ends the wait and returns true only if no stop came.
        if (r < 0 && errno != EINTR) return !stopped();
    }
    return false;
}
#endif

}  // namespace veltrano::cli::internal
