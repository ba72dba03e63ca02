/*
 * Runs the model's work on one thread that drains two job queues and a map of timers keyed by
 * owner and id, all under one mutex and one condition variable that every state change notifies.
 * Main takes a modal job first, then an ordinary job, then one due timer tick, and otherwise
 * sleeps until NextDue's time or a notify. Wait does the same but skips ordinary jobs. Each job or
 * tick goes through RunUnlocked, which drops the lock around it and then runs the after-work hook.
 * Stop sets the flag that every wait loop checks, clears both queues and joins the thread.
 */
#include "ui/model_loop.h"

#include <cstdio>
#include <exception>
#include <memory>

namespace veltrano::ui {

// thread_ is the last member declared, so the loop starts only after the mutex, queues and flags
// are built.
ModelLoop::ModelLoop() : thread_([this] { Main(); }) {}

ModelLoop::~ModelLoop() { Stop(); }

void ModelLoop::Post(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Once stopping, a job is refused without a word, since nothing would drain the queue.
        if (stop_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

void ModelLoop::PostModal(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        modalJobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

void ModelLoop::Call(const Job& job) {
    // Posting and then waiting on the loop itself would wait for ever, so the job runs inline.
    if (OnLoop()) {
        job();
        return;
    }
    struct State {
        bool started = false, done = false;
    };
    // Shared between the caller and the posted job, so either side may be the last to hold it.
    auto state = std::make_shared<State>();
    Post([this, state, &job] {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Set under the lock, so the predicate below sees it: from then on Call waits for done
            // even if Stop comes.
            state->started = true;
        }
        // Released however the job ends, or the caller would wait for ever.
        struct Done {
            ModelLoop* loop;
            State* state;
            ~Done() {
                {
                    std::lock_guard<std::mutex> lock(loop->mutex_);
                    state->done = true;
                }
                loop->wake_.notify_all();
            }
        } release{this, state.get()};
        job();
    });
    std::unique_lock<std::mutex> lock(mutex_);
    // A loop that stops before taking the job drops it; one running it lets it end.
    wake_.wait(lock, [&] { return state->done || (stop_ && !state->started); });
}

void ModelLoop::StartTimer(const void* owner, int id, int periodMs, Job tick) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Timer& t = timers_[{owner, id}];
        // A period of zero or less becomes 1 ms. Restarting the same owner and id replaces the
        // period, due time and tick in place but keeps the running and asked flags.
        t.periodMs = periodMs > 0 ? periodMs : 1;
        t.next = Clock::now() + std::chrono::milliseconds(t.periodMs);
        t.tick = std::move(tick);
    }
    wake_.notify_all();
}

void ModelLoop::StopTimers(const void* owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Erases every timer of this owner, whatever its id.
    for (auto it = timers_.begin(); it != timers_.end();) it = it->first.first == owner ? timers_.erase(it) : ++it;
}

void ModelLoop::SetManualTimers(bool manual) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        manual_ = manual;
    }
    wake_.notify_all();
}

bool ModelLoop::FireTimer(const void* owner, int id) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = timers_.find({owner, id});
        if (it == timers_.end()) return false;
        // Only marks the timer; the loop thread runs the tick, with manual timers on or off.
        it->second.asked = true;
    }
    wake_.notify_all();
    return true;
}

void ModelLoop::SetAfterWork(Job afterWork) {
    std::lock_guard<std::mutex> lock(mutex_);
    // RunUnlocked copies it for each run, so a change applies from the next job or tick.
    afterWork_ = std::move(afterWork);
}

ModelLoop::Clock::time_point ModelLoop::NextDue() const {
    Clock::time_point due = Clock::time_point::max();
    for (const auto& [key, t] : timers_)
        if (!t.running && (t.asked || !manual_) && (t.asked ? Clock::time_point::min() : t.next) < due)
            due = t.asked ? Clock::time_point::min() : t.next;
    return due;
}

void ModelLoop::RunUnlocked(std::unique_lock<std::mutex>& lock, const Job& job) {
    ++busy_;
    // Copied under the lock so that a concurrent SetAfterWork cannot change it mid-run.
    const Job after = afterWork_;
    lock.unlock();
    try {
        job();
        // The hook runs only if the job returns normally; a throw skips it.
        if (after) after();
    } catch (const std::exception& e) {
        // One failed piece of work must not take the window down with it.
        std::fprintf(stderr, "veltrano: the model's work failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "veltrano: the model's work failed\n");
    }
    lock.lock();
    // busy_ stays raised through the whole unlocked run, so Idle reports busy until the lock is
    // taken again.
    --busy_;
}

bool ModelLoop::RunJob(std::unique_lock<std::mutex>& lock, std::deque<Job>& queue) {
    if (queue.empty()) return false;
    // Popped before running, so a job that posts more or enters a Wait sees the queue without
    // itself.
    Job job = std::move(queue.front());
    queue.pop_front();
    RunUnlocked(lock, job);
    return true;
}

bool ModelLoop::RunTimer(std::unique_lock<std::mutex>& lock) {
    const auto now = Clock::now();
    for (auto& [key, t] : timers_) {
        // A tick that is still running (one inside a modal wait) is never started again, and with
        // manual timers only asked ones fire.
        if (t.running || !(t.asked || (!manual_ && t.next <= now))) continue;
        // A tick that came due while the model was busy fires once, now.
        t.next = now + std::chrono::milliseconds(t.periodMs);
        t.asked = false;
        t.running = true;
        // The key and the tick are copied because the tick may stop or restart timers while
        // unlocked, leaving t and the iterator invalid.
        const Key k = key;
        const Job tick = t.tick;
        RunUnlocked(lock, tick);
        // Found again by key: if the timer was erased meanwhile, there is nothing to clear.
        if (auto it = timers_.find(k); it != timers_.end()) it->second.running = false;
        // One tick per turn, so queued jobs are checked again before the next tick.
        return true;
    }
    return false;
}

void ModelLoop::Main() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        // Modal jobs first, then posted jobs, then timers: a tick fires only when both queues are
        // empty.
        if (RunJob(lock, modalJobs_) || RunJob(lock, jobs_) || RunTimer(lock)) continue;
        const auto due = NextDue();
        if (due == Clock::time_point::max())
            wake_.wait(lock);
        else
            wake_.wait_until(lock, due);
    }
}

bool ModelLoop::Wait(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++modal_;
    bool answered = false;
    while (!stop_) {
        // Taken before done() is called unlocked: a Wake in between changes wakes_, and the check
        // below polls again instead of sleeping through it.
        const unsigned seen = wakes_;
        lock.unlock();
        answered = done();
        lock.lock();
        if (answered) break;
        // Timers and the modal dialog's own input, never the window's other jobs.
        if (RunJob(lock, modalJobs_) || RunTimer(lock)) continue;
        if (wakes_ != seen || !modalJobs_.empty()) continue;
        const auto due = NextDue();
        if (due == Clock::time_point::max())
            wake_.wait(lock);
        else
            wake_.wait_until(lock, due);
    }
    --modal_;
    // False only when the loop stopped before done held.
    return answered;
}

void ModelLoop::Wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++wakes_;
    }
    wake_.notify_all();
}

bool ModelLoop::Idle() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // An asked timer counts as pending work; a timer merely due by time does not.
    if (!jobs_.empty() || !modalJobs_.empty() || busy_ != 0 || modal_ != 0) return false;
    for (const auto& [key, t] : timers_)
        if (t.asked) return false;
    return true;
}

bool ModelLoop::stopping() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
}

void ModelLoop::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        // A dropped job never runs, so a Call waiting on one returns through its stop_ && !started
        // test.
        jobs_.clear();
        modalJobs_.clear();
    }
    wake_.notify_all();
    // On the loop, joining would wait for itself, so only the flag is set there; once joined,
    // joinable is false and a second Stop skips the join.
    if (thread_.joinable() && !OnLoop()) thread_.join();
}

}  // namespace veltrano::ui
