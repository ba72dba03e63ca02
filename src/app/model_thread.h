#pragma once
// The console's model on a thread of its own: the application, the main
// window's dialog, its pages and the link live on a ModelLoop, so that no
// exchange ever holds up the window. The window shows replicas of the
// dialogs (ui::Mirror), hands the operator's actions over as jobs, and is
// told, in order and on its own thread, everything else it shows: what the
// link is doing, how each transaction ended, the state of the connection,
// the page on show and each real-time tick's values.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/config_app.h"
#include "app/link_watch.h"
#include "app/status_words.h"
#include "app/value_log.h"
#include "ui/mirror.h"
#include "ui/model_loop.h"
#include "ui/threaded_host.h"

namespace veltrano::app {

// What the window shows of the model beyond its dialogs, sent whenever it changed.
struct ModelState {
    LinkView link;                       // as the model has it (the window adds `testing` and `scan`)
    std::string scanResult;              // the text of the last Test Baud Rate's result
    uint16_t replyLength = 0;            // of the last exchange
    std::vector<std::string> portPaths;  // the port list's entries, in order
    const ui::Dialog* page = nullptr;    // the page on show (to name it only)
    std::string pageLabel;               // its tab text ("Tem&&Hum Kanban")
    std::string pageClass;
    bool realTime = false;            // its "Real Time" box is checked
    std::string settingsUnavailable;  // why its settings cannot be worked on now ("" when they can)
    bool operator==(const ModelState&) const = default;
};

// The page on show, sent when another page comes on show.
struct PageFacts {
    const ui::Dialog* page = nullptr;
    std::string className;
    std::string label;               // its tab text
    std::vector<LogColumn> columns;  // what its real-time tick refreshes
};

// The window's side: every call comes on the view's thread, in the order the
// model did the things told.
class FeedSink {
public:
    virtual ~FeedSink() = default;
    virtual void Activity(const std::string& /*what*/) {}
    virtual void Waiting(int /*waitedMs*/) {}
    virtual void Progress(const std::string& /*step*/) {}
    virtual void TransactionEnded(const Outcome& /*outcome*/) {}
    virtual void Frame(const std::string& /*direction*/, const std::vector<uint8_t>& /*bytes*/,
                       std::chrono::system_clock::time_point /*when*/) {}
    virtual void News(LinkWatch::Event /*event*/, const std::string& /*text*/) {}
    virtual void TimerBegins(const ui::Dialog* /*dialog*/, int /*timerId*/) {}
    virtual void TimerDone(const ui::Dialog* /*dialog*/, int /*timerId*/) {}
    virtual void MessageComing() {}
    // The operator's work under way ended at an exchange boundary.
    virtual void Cancelled() {}
    virtual void StateChanged(const ModelState& /*state*/) {}
    virtual void PageShown(const PageFacts& /*page*/) {}
    // A real-time tick of `page` ended: what it showed.
    virtual void TickSampled(const ui::Dialog* /*page*/, const Sample& /*sample*/) {}
    // The model finished a piece of work: no exchange is under way.
    virtual void Idle() {}
};

// Tells several sinks, in the order they were added (view's thread).
class FeedFanout : public FeedSink {
public:
    // A sink added late is told the latest state and page at once.
    void Add(FeedSink* sink);
    void Remove(FeedSink* sink);
    void Activity(const std::string& what) override;
    void Waiting(int waitedMs) override;
    void Progress(const std::string& step) override;
    void TransactionEnded(const Outcome& outcome) override;
    void Frame(const std::string& direction, const std::vector<uint8_t>& bytes,
               std::chrono::system_clock::time_point when) override;
    void News(LinkWatch::Event event, const std::string& text) override;
    void TimerBegins(const ui::Dialog* dialog, int timerId) override;
    void TimerDone(const ui::Dialog* dialog, int timerId) override;
    void MessageComing() override;
    void Cancelled() override;
    void StateChanged(const ModelState& state) override;
    void PageShown(const PageFacts& page) override;
    void TickSampled(const ui::Dialog* page, const Sample& sample) override;
    void Idle() override;

private:
    std::vector<FeedSink*> sinks_;
    bool haveState_ = false, havePage_ = false;
    ModelState state_;
    PageFacts page_;
};

class ModelThread {
public:
    struct Options {
        bool manualTimers = false;  // window timers fire only by FireTimer (tests)
        bool autoAnswer = false;    // message boxes answered OK at once (tests, pictures)
    };

    ModelThread(MainOptions main, ui::ViewPort& port, ui::Presenter& presenter, FeedSink& sink, Options options,
                std::unique_ptr<Link> link = std::make_unique<Link>());
    ModelThread(MainOptions main, ui::ViewPort& port, ui::Presenter& presenter, FeedSink& sink)
        : ModelThread(std::move(main), port, presenter, sink, Options{}) {}
    // Stops first (see Stop), then takes the model down.
    ~ModelThread();
    ModelThread(const ModelThread&) = delete;
    ModelThread& operator=(const ModelThread&) = delete;

    // Posts the start routine and the copying of the main window to the
    // loop; started() says how it went. The window's thread goes on
    // answering meanwhile (a start-up failure is told in a message box).
    void Start();
    // 0 while starting, 1 started, -1 start-up failed.
    int started() const { return started_.load(); }
    // Cancels the work under way, then stops the loop: a message box the
    // model waits on is answered Cancel; jobs still queued are dropped.
    void Stop();

    ui::ModelLoop& loop() { return loop_; }
    ui::ThreadedHost& host() { return host_; }
    // The window's replicas (view's thread; after Start).
    ui::Mirror& mirror() { return *mirror_; }
    ui::Replica& window() { return mirror_->root(); }

    // `work` runs on the loop as the operator's own, cancellable at its
    // exchanges; `done`, when given, runs on the view's thread afterwards,
    // however the work ended.
    void Act(std::function<void(MainDialog& main)> work, std::function<void()> done = {});
    // Runs `work` on the loop and waits for it (setting up, tests); never
    // while the window is needed to answer the model.
    void Call(const std::function<void(MainDialog& main)>& work);
    // From the loop: `fn` runs on the view's thread, in order with what the
    // model tells (a survey's devices as they are found); dropped once stopped.
    void ToWindow(std::function<void()> fn) {
        Post([fn = std::move(fn)](FeedSink&) { fn(); });
    }
    // The work under way stops before its next exchange (any thread).
    void Cancel() { cancel_ = true; }
    // Nothing queued or running on the loop, nothing sent over unapplied.
    bool Quiet() const;

    // On the loop only.
    MainDialog& main() { return app_.main(); }
    Link& link() { return app_.link(); }

private:
    class Feed;
    // Runs `work` as the operator's, in a cancel scope; then `after`.
    void RunAsWork(std::function<void()> work, std::function<void()> after);
    void Post(std::function<void(FeedSink&)> tell);

    ui::ModelLoop loop_;
    ui::ViewPort& port_;
    ui::ThreadedHost host_;
    ConfigApp app_;
    FeedSink& sink_;
    std::unique_ptr<Feed> feed_;
    std::unique_ptr<ui::Mirror> mirror_;
    std::atomic<bool> cancel_{false};
    std::atomic<int> unapplied_{0};            // feed calls posted and not yet run
    std::shared_ptr<std::atomic<bool>> live_;  // false once stopped: feed calls still queued are dropped
    bool stopped_ = false;
    std::atomic<int> started_{0};
};

}  // namespace veltrano::app
