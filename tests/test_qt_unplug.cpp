// The window (offscreen) with "Real Time" on while the device disappears in
// the middle of a read, and a new device comes back behind the same path:
// the window never hangs or asks anything, the receive thread idles while
// the device is gone, "Test Baud Rate" and the page work again without a
// restart, and no descriptor or thread is left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>
#include <atomic>
#include <thread>

#include "fuzz/process_counts.h"
#include "support/qt_window.h"

namespace veltrano::test {
namespace {

constexpr int kStatusEdit = 1028;  // the water-leak page's one reading
constexpr int kRealTimeBox = 1030;

struct UnplugWindow : ::testing::Test {
    static void SetUpTestSuite() {
        StartQt("test_qt_unplug");
        // Qt's own pooled threads end after a while idle; their coming and
        // going is not what is counted here.
        QThreadPool::globalInstance()->setExpiryTimeout(-1);
    }
    UnplugWindow() {
        WindowSetup s;
        s.profile = "waterleak";
        s.baud = 2400;
        s.window.remember = false;
        s.linkPath = ::testing::TempDir() + "/unplug-window-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
        w = std::make_unique<WireQtWindow>(s);
        w->sim.SetTurnaroundMs(30);  // room for the unplug inside the transaction
        // The reply in one piece: a loaded machine stalling the device between
        // two bytes would otherwise split it, which is not what is tried here.
        w->sim.SetPacing(false);
    }
    sim::Simulator& sim() { return w->sim; }
    QWidget* PageWidget(int id) { return w->Widget(*page, id); }
    std::string Status() { return qobject_cast<QLineEdit*>(PageWidget(kStatusEdit))->text().toStdString(); }
    void Scan() { w->Scan(); }
    // A click on the box as the operator makes it (the middle of a wide box
    // may miss its hit area, so not by coordinates).
    void ToggleRealTime() {
        qobject_cast<QCheckBox*>(PageWidget(kRealTimeBox))->click();
        w->Settle();
    }
    // One tick of the real-time timer, as the window's timer delivers it.
    void Tick() { w->Tick(); }

    void Cycles(int cycles) {
        page = &w->ShowPage("WaterLeakPage");
        Scan();
        ToggleRealTime();
        Tick();
        ASSERT_TRUE(page->IsChecked(kRealTimeBox));
        ASSERT_NE(Status(), "");
        const int fds = OpenDescriptors(), threads = Threads();
        double goneCpu = 0, goneWall = 0;
        int retries = 0;
        for (int i = 0; i < cycles; ++i) {
            SCOPED_TRACE("cycle " + std::to_string(i));
            const int asked = w->messagesShown();
            const size_t heard = sim().requestCount();
            std::thread unplug([&] {
                for (int k = 0; k < 5000 && sim().requestCount() == heard; ++k)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                sim().Unplug();
            });
            const double cpu0 = ProcessCpuSeconds(), wall0 = WallSeconds();
            Tick();  // the read that loses its device
            unplug.join();
            // Gone: the receive thread waits on the dead port rather than polling it.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            goneCpu += ProcessCpuSeconds() - cpu0;
            goneWall += WallSeconds() - wall0;
            EXPECT_EQ(Status(), "") << "a reading that never arrived is not shown";
            EXPECT_EQ(w->messagesShown(), asked) << "real time asks nothing";

            std::string error;
            ASSERT_TRUE(sim().Replug(&error)) << error;
            ToggleRealTime();  // off, to test again
            Scan();
            EXPECT_TRUE(qobject_cast<QPushButton*>(w->PanelWidget(app::kSetAddress))->isEnabled());
            ToggleRealTime();
            // The device is back: the next tick shows its reading. A reply
            // lost to a stalled machine gets two more ticks.
            Tick();
            for (int retry = 0; retry < 2 && Status().empty(); ++retry, ++retries) Tick();
            EXPECT_NE(Status(), "") << "the page reads again";
        }
        RecordProperty("ticks_repeated", retries);
        EXPECT_LT(goneCpu / goneWall, 0.05) << goneCpu << " s of CPU in " << goneWall << " s";
        EXPECT_EQ(OpenDescriptors(), fds);
        EXPECT_EQ(Threads(), threads);
    }

    std::unique_ptr<WireQtWindow> w;
    ui::Replica* page = nullptr;
};

// 50 cycles in all, in two processes that ctest can run side by side.
TEST_F(UnplugWindow, RealTimeFirst25) { Cycles(25); }
TEST_F(UnplugWindow, RealTimeSecond25) { Cycles(25); }

}  // namespace
}  // namespace veltrano::test
