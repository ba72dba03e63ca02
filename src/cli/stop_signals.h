#pragma once
// Ctrl-C and SIGTERM (Ctrl-Break on Windows) end a long command's run
// instead of the process, for as long as a StopSignals lives: the command
// looks at the flag between its steps (or hands it to its link as the
// cancel flag), finishes what it printed, and exits by itself. The previous
// handlers come back after. One at a time.
#include <atomic>
#include <chrono>
#include <csignal>

namespace veltrano::cli::internal {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool stopped() const;
    // The signal that stopped the run (0 while none came).
    int signal() const;
    // Raised once a stop signal came: a link's cancel flag may point here.
    const std::atomic<bool>* flag() const;

    // Sleeps until `until`; false when a stop signal came first.
    bool WaitUntil(std::chrono::steady_clock::time_point until) const;

private:
#ifdef _WIN32
    void (*oldInt_)(int) = SIG_DFL;
    void (*oldBreak_)(int) = SIG_DFL;
#else
    int fds_[2] = {-1, -1};
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
#endif
};

}  // namespace veltrano::cli::internal
