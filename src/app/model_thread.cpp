/*
 * Moves the model onto its own loop and reports what it does to sinks on the view's thread. Feed
 * hooks the link's callbacks, the link watch, the host's message and timer hooks, and the
 * after-work hook, and turns each event into a message sent through Post. Publish builds a
 * snapshot of the link, the connection and the visible page, and sends it only when it changed.
 * RunAsWork runs operator actions on the loop with the cancel flag attached, and Post keeps a
 * count of unapplied messages for Quiet. FeedFanout copies each event to several sinks and replays
 * the latest state and page to a sink that joins late.
 */
#include "app/model_thread.h"

#include <algorithm>
#include <cstdio>

#include "app/main_ids.h"
#include "app/page_actions.h"
#include "modbus/exchange.h"
#include "pages/device_page.h"

namespace veltrano::app {

// A sink added late receives the last known state and page at once, so it starts in step with the
// sinks that were already there.
void FeedFanout::Add(FeedSink* sink) {
    sinks_.push_back(sink);
    if (haveState_) sink->StateChanged(state_);
    if (havePage_) sink->PageShown(page_);
}

// Erase-remove drops every copy of the pointer, not just the first.
void FeedFanout::Remove(FeedSink* sink) { sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end()); }

// Each call goes to every sink; a copy of the list, since a sink may add or
// remove one while it is told.
#define VELTRANO_FAN_OUT(call)              \
    do {                                    \
        const auto sinks = sinks_;          \
        for (FeedSink * s : sinks) s->call; \
    } while (false)

void FeedFanout::Activity(const std::string& what) { VELTRANO_FAN_OUT(Activity(what)); }
void FeedFanout::Waiting(int waitedMs) { VELTRANO_FAN_OUT(Waiting(waitedMs)); }
void FeedFanout::Progress(const std::string& step) { VELTRANO_FAN_OUT(Progress(step)); }
void FeedFanout::TransactionEnded(const Outcome& outcome) { VELTRANO_FAN_OUT(TransactionEnded(outcome)); }
void FeedFanout::Frame(const std::string& direction, const std::vector<uint8_t>& bytes,
                       std::chrono::system_clock::time_point when) {
    VELTRANO_FAN_OUT(Frame(direction, bytes, when));
}
void FeedFanout::News(LinkWatch::Event event, const std::string& text) { VELTRANO_FAN_OUT(News(event, text)); }
void FeedFanout::TimerBegins(const ui::Dialog* dialog, int timerId) { VELTRANO_FAN_OUT(TimerBegins(dialog, timerId)); }
void FeedFanout::TimerDone(const ui::Dialog* dialog, int timerId) { VELTRANO_FAN_OUT(TimerDone(dialog, timerId)); }
void FeedFanout::MessageComing() { VELTRANO_FAN_OUT(MessageComing()); }
void FeedFanout::Cancelled() { VELTRANO_FAN_OUT(Cancelled()); }
// state_ is stored before the fan-out, so a sink added during one of these calls is replayed the
// new state and not the old one.
void FeedFanout::StateChanged(const ModelState& state) {
    haveState_ = true;
    state_ = state;
    VELTRANO_FAN_OUT(StateChanged(state));
}
void FeedFanout::PageShown(const PageFacts& page) {
    havePage_ = true;
    page_ = page;
    VELTRANO_FAN_OUT(PageShown(page));
}
void FeedFanout::TickSampled(const ui::Dialog* page, const Sample& sample) {
    VELTRANO_FAN_OUT(TickSampled(page, sample));
}
void FeedFanout::Idle() { VELTRANO_FAN_OUT(Idle()); }

#undef VELTRANO_FAN_OUT

// On the loop: hears the link, the watch, the host and the poller, and
// tells the window.
class ModelThread::Feed {
public:
    // Each link callback that was there before is saved and still called first; the destructor
    // puts them back.
    explicit Feed(ModelThread& m) : m_(m), link_(m.app_.link()), main_(m.app_.main()) {
        previousTrace_ = link_.trace;
        previousActivity_ = link_.activity;
        previousWaiting_ = link_.waiting;
        previousOutcome_ = link_.outcome;
        previousProgress_ = link_.progress;
        link_.trace = [this](const char* direction, const uint8_t* bytes, uint16_t length) {
            if (previousTrace_) previousTrace_(direction, bytes, length);
            const auto when = std::chrono::system_clock::now();
            // The bytes are copied into the message, and the time is taken when the callback runs,
            // so the frame does not depend on the caller's buffer and carries its own time rather
            // than the time the window applies it.
            m_.Post([d = std::string(direction), b = std::vector<uint8_t>(bytes, bytes + length), when](FeedSink& s) {
                s.Frame(d, b, when);
            });
        };
        link_.activity = [this](const std::string& what) {
            if (previousActivity_) previousActivity_(what);
            m_.Post([what](FeedSink& s) { s.Activity(what); });
        };
        link_.waiting = [this](int ms) {
            if (previousWaiting_) previousWaiting_(ms);
            m_.Post([ms](FeedSink& s) { s.Waiting(ms); });
        };
        link_.outcome = [this](const Outcome& outcome) {
            if (previousOutcome_) previousOutcome_(outcome);
            // During a sampled poll tick, each transaction's outcome also counts toward that
            // tick's sample.
            if (sampling_ && sampler_) sampler_->Note(outcome);
            m_.Post([outcome](FeedSink& s) { s.TransactionEnded(outcome); });
            Publish();
        };
        link_.progress = [this](const std::string& step) {
            if (previousProgress_) previousProgress_(step);
            m_.Post([step](FeedSink& s) { s.Progress(step); });
        };
        main_.watch().news = [this](LinkWatch::Event event, const std::string& text) {
            m_.Post([event, text](FeedSink& s) { s.News(event, text); });
            Publish();
        };
        m_.host_.beforeMessage = [this] {
            // The state first: the window says the truth behind the box.
            Publish();
            m_.Post([](FeedSink& s) { s.MessageComing(); });
        };
        m_.host_.aroundTimer = [this](ui::Dialog& dialog, int timerId, bool done) {
            AroundTimer(dialog, timerId, done);
        };
        Publish();
    }

    ~Feed() {
        link_.trace = previousTrace_;
        link_.activity = previousActivity_;
        link_.waiting = previousWaiting_;
        link_.outcome = previousOutcome_;
        link_.progress = previousProgress_;
        main_.watch().news = nullptr;
        m_.host_.beforeMessage = nullptr;
        m_.host_.aroundTimer = nullptr;
    }

    // After each piece of work: what changed, and that the link is idle.
    void AfterWork() {
        Publish();
        m_.Post([](FeedSink& s) { s.Idle(); });
    }

    // Runs on the loop after work, after outcomes, after watch news and around timers. PageShown
    // is sent whenever the visible page changes, ahead of the state and regardless of whether the
    // state changed.
    void Publish() {
        ModelState state;
        LinkView& v = state.link;
        v.open = link_.portOpen.load();
        // The wire is asked about a hang-up only while the port is open.
        v.hungUp = v.open && link_.wire().HungUp();
        v.gone = main_.watch().gone();
        v.path = link_.wire().devicePath();
        v.baud = link_.wire().baudRate();
        v.serverRate = !link_.wire().setsLineRate();
        v.address = link_.deviceAddress;
        v.broadcast = main_.connection().broadcastRoute;
        v.zeroAddress = main_.connection().zeroAddressRoute;
        v.selected = main_.SelectedPortPath();
        state.scanResult = main_.scan().resultText();
        state.replyLength = link_.replyLength;
        for (const PortEntry& p : main_.ports()) state.portPaths.push_back(p.path);
        pages::DevicePage* page = main_.VisiblePage();
        state.page = page;
        state.pageLabel = main_.VisiblePageLabel();
        state.pageClass = page ? page->className() : "";
        state.realTime = page && page->RealTimeChecked();
        state.settingsUnavailable = SettingsUnavailable(page);
        if (page != shownPage_) {
            shownPage_ = page;
            PageFacts facts;
            facts.page = page;
            facts.className = state.pageClass;
            facts.label = state.pageLabel;
            if (page) facts.columns = LogColumns(*page);
            m_.Post([facts](FeedSink& s) { s.PageShown(facts); });
        }
        // The first snapshot is always sent; after that, a snapshot equal to the last one sent is
        // dropped.
        if (published_ && state == last_) return;
        published_ = true;
        last_ = state;
        m_.Post([state](FeedSink& s) { s.StateChanged(state); });
    }

private:
    // Called with done false before a timer handler and true after it. Timers can nest, for
    // example a tick inside a message box that is itself inside a tick, so the saved cancel
    // pointers form a stack restored last-in first-out.
    void AroundTimer(ui::Dialog& dialog, int timerId, bool done) {
        const bool poll = &dialog == &main_ && timerId == kPollTimer;
        if (!done) {
            // A tick inside a message box of the operator's work is not
            // that work: a cancel is not its to take.
            savedCancel_.push_back(link_.cancel);
            link_.cancel = nullptr;
            m_.Post([d = &dialog, timerId](FeedSink& s) { s.TimerBegins(d, timerId); });
            if (poll) {
                // The poller takes the page of the tabs at this tick, as this does.
                pages::DevicePage* page = main_.VisiblePage();
                if (page != sampledPage_) {
                    sampledPage_ = page;
                    // The sampler is rebuilt only when the page changes, so one sampler serves
                    // every tick while the same page stays visible.
                    sampler_ = page ? std::make_unique<TickSampler>(*page) : nullptr;
                }
                sampling_ = page && sampler_ && page->RealTimeChecked();
                if (sampling_) sampler_->Begin(std::chrono::system_clock::now());
            }
            return;
        }
        if (poll && sampling_) {
            sampling_ = false;
            // The sample is closed on the page it began on, even if the tabs changed during the
            // tick.
            const Sample sample = sampler_->End(*sampledPage_);
            m_.Post([page = static_cast<const ui::Dialog*>(sampledPage_), sample](FeedSink& s) {
                s.TickSampled(page, sample);
            });
        }
        m_.Post([d = &dialog, timerId](FeedSink& s) { s.TimerDone(d, timerId); });
        Publish();
        // A done with no saved entry leaves the cancel pointer unchanged.
        if (!savedCancel_.empty()) {
            link_.cancel = savedCancel_.back();
            savedCancel_.pop_back();
        }
    }

    ModelThread& m_;
    Link& link_;
    MainDialog& main_;
    decltype(Link::trace) previousTrace_;
    decltype(Link::activity) previousActivity_;
    decltype(Link::waiting) previousWaiting_;
    decltype(Link::outcome) previousOutcome_;
    decltype(Link::progress) previousProgress_;
    std::vector<const std::atomic<bool>*> savedCancel_;
    bool published_ = false;
    ModelState last_;
    pages::DevicePage* shownPage_ = nullptr;
    pages::DevicePage* sampledPage_ = nullptr;
    std::unique_ptr<TickSampler> sampler_;
    bool sampling_ = false;
};

ModelThread::ModelThread(MainOptions main, ui::ViewPort& port, ui::Presenter& presenter, FeedSink& sink,
                         Options options, std::unique_ptr<Link> link)
    : port_(port),
      host_(loop_, port, presenter),
      app_(std::move(main), std::move(link)),
      sink_(sink),
      live_(std::make_shared<std::atomic<bool>>(true)) {
    host_.autoAnswer = options.autoAnswer;
    loop_.SetManualTimers(options.manualTimers);
}

// The loop is stopped before the mirror, the host and the feed are torn down; resetting the feed
// last restores the link's callbacks and clears the hooks it set.
ModelThread::~ModelThread() {
    Stop();
    // The loop has ended: nothing else touches the model now.
    if (mirror_) mirror_->Detach();
    host_.Forget(app_.main());
    feed_.reset();
}

// Startup runs on the loop and reports through started_: -1 if the app failed to start, 1 once the
// feed and mirror exist. The after-work hook calls feed_, so it is set only after feed_ is
// created.
void ModelThread::Start() {
    loop_.Post([this] {
        if (!app_.Start(host_)) {
            started_ = -1;
            return;
        }
        feed_ = std::make_unique<Feed>(*this);
        loop_.SetAfterWork([this] { feed_->AfterWork(); });
        mirror_ = std::make_unique<ui::Mirror>(
            app_.main(), port_,
            [this](std::function<void()> action, std::function<void()> after) { RunAsWork(action, after); });
        started_ = 1;
    });
}

// A second call does nothing. cancel_ stops work in progress at its next check, and clearing
// *live_ makes messages still queued to the view skip their sinks.
void ModelThread::Stop() {
    if (stopped_) return;
    stopped_ = true;
    cancel_ = true;
    loop_.Stop();
    *live_ = false;
}

void ModelThread::RunAsWork(std::function<void()> work, std::function<void()> after) {
    loop_.Post([this, work = std::move(work), after = std::move(after)] {
        // A cancel asked for while the work waited its turn stops it before
        // its first exchange; one asked for after it ended stops nothing.
        Link& link = app_.link();
        link.cancel = &cancel_;
        try {
            work();
        } catch (const Cancelled&) {
            Post([](FeedSink& s) { s.Cancelled(); });
        } catch (const std::exception& e) {
            // Reported, and the window is still told that the work ended.
            std::fprintf(stderr, "veltrano: %s\n", e.what());
        }
        link.cancel = nullptr;
        cancel_ = false;
        // What the work changed reaches the window before word that it ended.
        feed_->Publish();
        if (after) after();
    });
}

// done runs on the view's thread, posted after the state that Publish sends, so it sees the window
// already updated.
void ModelThread::Act(std::function<void(MainDialog&)> work, std::function<void()> done) {
    RunAsWork([this, work = std::move(work)] { work(app_.main()); },
              [this, done = std::move(done)] {
                  if (done) Post([done](FeedSink&) { done(); });
              });
}

void ModelThread::Call(const std::function<void(MainDialog&)>& work) {
    loop_.Call([&] { work(app_.main()); });
}

bool ModelThread::Quiet() const {
    // The mirror is there once started() says so.
    return loop_.Idle() && unapplied_.load() == 0 && (started_.load() != 1 || mirror_->unapplied() == 0);
}

// The counter goes up before the message is queued. The lambda holds its own shared_ptr to the
// live flag, so it can still test the flag after Stop; it touches the sink and the counter only
// while the flag is set.
void ModelThread::Post(std::function<void(FeedSink&)> tell) {
    ++unapplied_;
    port_.Post([this, live = live_, tell = std::move(tell)] {
        if (*live) tell(sink_);
        if (*live) --unapplied_;
    });
}

}  // namespace veltrano::app
