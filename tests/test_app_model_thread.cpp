// The console's model on a thread of its own, with a window that is only a
// queue drained by the test: the replicas follow the model and never lose
// newer typing to an older echo; a message box waits for the window's
// answer with the timers running and the window's other input held back;
// a cancel stops the work before its next exchange and leaves the port as
// it was; the loop's timers never stack; and no exchange runs on the
// window's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "app/main_ids.h"
#include "app/model_thread.h"
#include "app/status_words.h"
#include "modbus/exchange.h"
#include "pages/device_page.h"
#include "sim/memory_line.h"
#include "support/console.h"

namespace veltrano::test {
namespace {

using namespace std::chrono_literals;

// The window's side: a queue the test drains, a presenter that answers (or
// holds an answer back), and a record of what the model told.
struct View : ui::ViewPort, ui::Presenter, app::FeedSink {
    void Post(std::function<void()> fn) override {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(std::move(fn));
    }
    bool RunOne() {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (queue.empty()) return false;
            fn = std::move(queue.front());
            queue.pop_front();
        }
        fn();
        return true;
    }
    bool empty() {
        std::lock_guard<std::mutex> lock(mutex);
        return queue.empty();
    }

    void ShowMessage(const ui::Dialog*, const ui::MessageBoxRequest& request,
                     std::function<void(int)> answer) override {
        asked.push_back(request.text);
        if (hold)
            held = std::move(answer);
        else
            answer(ui::kIdOk);
    }
    void RunModal(const ui::Dialog*, std::shared_ptr<ui::Mirror> dialog, std::function<void(int)> answer) override {
        modal.push_back(dialog->root().className());
        answer(ui::kIdOk);
    }
    void EndModal(const ui::Dialog*, int result) override { ended = result; }

    void Activity(const std::string& what) override { activities.push_back(what); }
    void TimerDone(const ui::Dialog*, int timerId) override { timers.push_back(timerId); }
    void Cancelled() override { ++cancelled; }
    void StateChanged(const app::ModelState& s) override { state = s; }

    std::mutex mutex;
    std::deque<std::function<void()>> queue;
    bool hold = false;
    std::function<void(int)> held;
    std::vector<std::string> asked, modal, activities;
    std::vector<int> timers;
    int ended = -1;
    int cancelled = 0;
    app::ModelState state;
};

struct ModelOnItsThread : ::testing::Test {
    // The device answers the short frame at 4800 baud.
    sim::MemoryLine line{Device(1, 4800, sim::kDialectShort)};
    View view;
    std::unique_ptr<app::ModelThread> model;

    void SetUp() override {
        line.device().SetRegister(48, 355);
        app::MainOptions mo;
        mo.leadingPorts.push_back(PortEntry{line.path(), "sim"});
        mo.listPorts = [] { return std::vector<PortEntry>{}; };
        app::ModelThread::Options options;
        options.manualTimers = true;
        model =
            std::make_unique<app::ModelThread>(mo, view, view, view, options, std::make_unique<Link>(line.MakeWire()));
        model->Start();
        Until([&] { return model->started() != 0; });
        ASSERT_EQ(model->started(), 1);
        Settle();
    }
    void TearDown() override {
        model->Stop();
        while (view.RunOne()) {
        }
        model.reset();
    }
    // Drains the window's queue until `done`, or for at most five seconds.
    template <class F>
    bool Until(F done) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!done()) {
            if (!view.RunOne()) std::this_thread::sleep_for(100us);
            if (std::chrono::steady_clock::now() > end) return false;
        }
        return true;
    }
    void Settle() {
        ASSERT_TRUE(Until([&] { return model->Quiet() && view.empty(); }));
    }
    ui::Replica& main() { return model->window(); }
    ui::Replica& Page(const char* className) {
        ui::Replica* found = nullptr;
        model->Call([&](app::MainDialog& m) { found = model->mirror().Find(m.ShowPage(className)); });
        Settle();
        return *found;
    }
    void Scan() {
        main().Click(app::kTestBaudRate);
        Settle();
    }
};

TEST_F(ModelOnItsThread, ReplicasFollowTheModelAndNewerTypingOutlivesOlderEchoes) {
    Scan();
    EXPECT_EQ(main().GetItemText(app::kAddressEdit), "1");
    EXPECT_EQ(main().GetItemText(app::kBaudEdit), "4800");
    EXPECT_TRUE(main().IsEnabled(app::kSetAddress));
    ASSERT_EQ(view.asked.size(), 1u);
    EXPECT_EQ(view.asked[0], "Device address：1  BaudRate：4800");
    EXPECT_TRUE(view.state.link.open);
    EXPECT_EQ(view.state.link.baud, 4800u);

    // The model is busy while the operator types "3" then "35".
    std::mutex m;
    std::condition_variable cv;
    bool go = false;
    model->loop().Post([&] {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return go; });
    });
    struct Shown : ui::Dialog::Observer {
        std::vector<std::string> texts;
        ui::Dialog* dialog;
        void ControlChanged(ui::Dialog&, int id) override {
            if (id == app::kAddressEdit) texts.push_back(dialog->GetItemText(id));
        }
        void DialogShown(ui::Dialog&, bool) override {}
    } shown;
    shown.dialog = &main();
    main().SetObserver(&shown);
    main().TypeText(app::kAddressEdit, "3");
    main().TypeText(app::kAddressEdit, "35");
    {
        std::lock_guard<std::mutex> lock(m);
        go = true;
    }
    cv.notify_all();
    Settle();
    main().SetObserver(nullptr);
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"3", "35"})) << "the model's echo of \"3\" came after \"35\"";
    std::string modelText;
    model->Call([&](app::MainDialog& d) { modelText = d.GetItemText(app::kAddressEdit); });
    EXPECT_EQ(modelText, "35");

    // A page's Inquire through its replica fills its box.
    ui::Replica& kanban = Page("TemHumKanbanPage");
    kanban.Click(1411);  // "Tem Upper", register 48
    Settle();
    EXPECT_EQ(kanban.GetItemText(1408), "35.5");
}

TEST_F(ModelOnItsThread, AMessageBoxWaitsForTheWindowWithTimersRunningAndOtherInputHeldBack) {
    ui::Replica& kanban = Page("TemHumKanbanPage");
    view.hold = true;
    kanban.Click(1411);  // port not open: a message box
    ASSERT_TRUE(Until([&] { return view.held != nullptr; }));
    kanban.Click(1058);  // a second click waits for the box
    ASSERT_TRUE(model->host().FireTimer(model->main(), app::kPollTimer));
    ASSERT_TRUE(Until([&] { return !view.timers.empty(); })) << "the timer ran under the box";
    std::this_thread::sleep_for(20ms);
    while (view.RunOne()) {
    }
    EXPECT_EQ(view.asked.size(), 1u) << "the second click ran inside the first one's box";
    view.hold = false;
    std::exchange(view.held, nullptr)(ui::kIdOk);
    Settle();
    EXPECT_EQ(view.asked.size(), 2u);
}

TEST_F(ModelOnItsThread, ACancelStopsTheScanBeforeItsNextExchangeAndLeavesThePortAsItWas) {
    Scan();
    ASSERT_TRUE(view.state.link.open);
    // The device falls silent; the operator cancels as the pass at 9600 begins.
    line.device().SetFault({sim::Fault::Kind::Silent});
    model->Call([&](app::MainDialog& m) {
        auto previous = m.link().activity;
        m.link().activity = [this, previous](const std::string& what) {
            if (previous) previous(what);
            if (what == "short frame at 9600 baud") model->Cancel();
        };
    });
    line.TakeRequests();
    const size_t noise = line.noiseCount();
    view.activities.clear();
    Scan();
    EXPECT_EQ(view.cancelled, 1);
    EXPECT_EQ(line.TakeRequests().size(), 1u) << "the pass at 4800";
    EXPECT_EQ(line.noiseCount(), noise + 1) << "the pass at 2400";
    EXPECT_EQ(view.activities.back(), "short frame at 9600 baud");
    // As before the test: open at 4800 on the short-frame route, the panel usable.
    EXPECT_TRUE(view.state.link.open);
    EXPECT_EQ(view.state.link.baud, 4800u);
    EXPECT_EQ(view.state.link.address, 1);
    EXPECT_FALSE(view.state.link.broadcast || view.state.link.zeroAddress);
    EXPECT_TRUE(main().IsEnabled(app::kTestBaudRate) && main().IsEnabled(app::kPortList));
    EXPECT_TRUE(main().IsEnabled(app::kSetAddress));
    EXPECT_EQ(view.state.scanResult, "Device address：1  BaudRate：4800");
    // And the port does reach the device.
    line.device().SetFault({});
    ui::Replica& kanban = Page("TemHumKanbanPage");
    kanban.Click(1411);
    Settle();
    EXPECT_EQ(kanban.GetItemText(1408), "35.5");
    EXPECT_EQ(view.cancelled, 1) << "the cancel was spent on the scan";
}

TEST(ModelLoop, JobsComeBeforeTimersAndLateTicksFireOnceNotStacked) {
    ui::ModelLoop loop;
    std::mutex m;
    std::vector<std::string> events;
    std::vector<std::chrono::steady_clock::time_point> ticks;
    auto note = [&](const std::string& e) {
        std::lock_guard<std::mutex> lock(m);
        events.push_back(e);
        if (e == "tick") ticks.push_back(std::chrono::steady_clock::now());
    };
    loop.Call([&] {
        loop.StartTimer(&loop, 1, 10, [&] { note("tick"); });
        for (const char* job : {"a", "b", "c"})
            loop.Post([&, job] {
                std::this_thread::sleep_for(40ms);  // several periods each
                note(job);
            });
    });
    for (;;) {
        std::this_thread::sleep_for(5ms);
        std::lock_guard<std::mutex> lock(m);
        if (ticks.size() >= 2) break;
    }
    loop.Stop();
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ((std::vector<std::string>(events.begin(), events.begin() + 4)),
              (std::vector<std::string>{"a", "b", "c", "tick"}));
    // Eight periods passed during the jobs: one tick for them, then the next a period later.
    EXPECT_GE(ticks[1] - ticks[0], 5ms);
}

TEST(ModelLoop, StopEndsAModalWaitAndACallThatWouldNeverRun) {
    auto loop = std::make_unique<ui::ModelLoop>();
    std::atomic<int> waited{-1};
    std::atomic<bool> inside{false};
    loop->Post([&] {
        inside = true;
        waited = loop->Wait([] { return false; }) ? 1 : 0;
    });
    while (!inside) std::this_thread::sleep_for(1ms);
    loop->Stop();
    EXPECT_EQ(waited.load(), 0);
    bool ran = false;
    loop->Call([&] { ran = true; });  // returns: nobody is there to run it
    EXPECT_FALSE(ran);
}

// The status bar's words, made where the model's state is.
// How a transaction ended is its verdict's words (tested where verdicts
// are made); an exchange that told none says only whether a reply came.
TEST(StatusWords, AnUnjudgedExchangeSaysOnlyWhatCame) {
    EXPECT_EQ(app::UnjudgedWords(7), "reply of 7 bytes");
    EXPECT_EQ(app::UnjudgedWords(0), "no reply");
}

TEST(StatusWords, PortRouteAndSelection) {
    app::LinkView v;
    EXPECT_EQ(app::ConnectionWords(v), "Port not open");
    v.open = true;
    v.path = "/dev/ttyUSB0";
    v.baud = 9600;
    v.address = 255;
    v.broadcast = true;
    v.selected = "/dev/ttyUSB0";
    EXPECT_EQ(app::ConnectionWords(v), "/dev/ttyUSB0 · 9600 baud · address 255 · broadcast route");
    EXPECT_EQ(app::SelectionWords(v), "");
    v.broadcast = false;
    v.zeroAddress = true;
    v.address = 0;
    v.hungUp = true;
    EXPECT_EQ(app::ConnectionWords(v), "/dev/ttyUSB0 · 9600 baud · address 0 · zero-address route · device gone");
    v.selected = "/dev/ttyUSB1";
    EXPECT_EQ(app::SelectionWords(v), "The list shows /dev/ttyUSB1, not the port in use: Test Baud Rate opens it");
    v.testing = true;
    EXPECT_EQ(app::SelectionWords(v), "") << "the test is opening the chosen port right now";
    EXPECT_EQ(app::ConnectionWords(v), "/dev/ttyUSB0 · 9600 baud · testing…");
    v.testing = false;
    v.open = false;
    v.gone = true;  // closed until it can be opened again
    EXPECT_EQ(app::ConnectionWords(v), "/dev/ttyUSB0 · 9600 baud · device gone, reopening once a second");
    EXPECT_EQ(app::PlainLabel("  O2  "), "O2");
    EXPECT_EQ(app::RealTimeWords("20W Illumination&&Tem&&Hum", 3, 1),
              "Real Time: 20W Illumination&Tem&Hum, every 1 s, 1 of 3 reads failed");
    EXPECT_EQ(app::TransactionWords("reading registers 0 to 17", 3, 0), "read registers 0 to 17");
    EXPECT_EQ(app::TransactionWords("", 0x10, 82), "write registers 82 and 83");
}

#ifndef NDEBUG
TEST(WindowThreadDeathTest, AnExchangeOrAnOpeningThereEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sim::MemoryLine line(Device(1, 9600, sim::kDialectNone));
    Link link(line.MakeWire());
    EXPECT_DEATH(
        {
            ForbidLinkWorkOnThisThread();
            link.Reopen(line.path(), 9600);
        },
        "window's thread");
    ASSERT_TRUE(link.Reopen(line.path(), 9600));
    EXPECT_DEATH(
        {
            ForbidLinkWorkOnThisThread();
            Exchange(link, 8);
        },
        "window's thread");
}
#endif

}  // namespace
}  // namespace veltrano::test
