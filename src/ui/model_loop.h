#pragma once
// The model's own thread. The application, its dialogs, the pages and the
// link are touched only here, so that an exchange never holds up the
// window: the window posts what the operator does as jobs and is told what
// changed. Jobs run one at a time in the order they were posted. Window
// timers fire between jobs as the platform's timer messages do: only when no
// job waits, and a tick that came due while the model was busy fires once
// (ticks are skipped, never stacked).
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace veltrano::ui {

class ModelLoop {
public:
    using Job = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    ModelLoop();
    // Stops the thread (see Stop).
    ~ModelLoop();
    ModelLoop(const ModelLoop&) = delete;
    ModelLoop& operator=(const ModelLoop&) = delete;

    // From any thread.
    void Post(Job job);
    // A job that may run inside a modal wait: input to the modal dialog
    // itself, which the wait is waiting for.
    void PostModal(Job job);
    // Runs `job` on the loop and returns once it has: for setting up and
    // taking down, never while the caller is needed to answer the model
    // (a message box). On the loop itself it runs at once.
    void Call(const Job& job);
    bool OnLoop() const { return std::this_thread::get_id() == thread_.get_id(); }

    // A window timer, (re)started: `tick` runs every `periodMs`.
    void StartTimer(const void* owner, int id, int periodMs, Job tick);
    void StopTimers(const void* owner);
    // Timers fire only when FireTimer asks (tests that tick by hand).
    void SetManualTimers(bool manual);
    // A started timer comes due now (manual timers too): it fires as soon
    // as no job waits, or inside a modal wait. False if there is no such timer.
    bool FireTimer(const void* owner, int id);

    // On the loop: returns once `done()` holds, running due timers and
    // modal jobs meanwhile, as a modal message loop does. False when the
    // loop is stopping (nobody will answer).
    bool Wait(const std::function<bool()>& done);
    // `done` of a Wait may have changed (any thread).
    void Wake();

    // No job waits or runs, no tick runs or was asked for, no modal wait is under way.
    bool Idle() const;
    // After each job and each timer tick, on the loop: the link is idle.
    void SetAfterWork(Job afterWork);

    // Ends the thread: the job under way runs to its end (whoever stops
    // the loop cancels it first), jobs still queued are dropped, and every
    // modal wait returns false. Idempotent; not from the loop itself.
    void Stop();
    bool stopping() const;

private:
    struct Timer {
        int periodMs = 0;
        Clock::time_point next;
        Job tick;
        bool running = false;
        bool asked = false;  // FireTimer: due now
    };
    using Key = std::pair<const void*, int>;

    void Main();
    // Runs the first job of `queue`, or a due timer's tick (lock held on
    // entry and exit); false if there was none.
    bool RunJob(std::unique_lock<std::mutex>& lock, std::deque<Job>& queue);
    bool RunTimer(std::unique_lock<std::mutex>& lock);
    void RunUnlocked(std::unique_lock<std::mutex>& lock, const Job& job);
    Clock::time_point NextDue() const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::deque<Job> modalJobs_;
    std::map<Key, Timer> timers_;
    Job afterWork_;
    bool manual_ = false;
    bool stop_ = false;
    int busy_ = 0;        // jobs and ticks on the stack
    int modal_ = 0;       // modal waits on the stack
    unsigned wakes_ = 0;  // Wake calls, so that a Wait sees each one
    std::thread thread_;
};

}  // namespace veltrano::ui
