#pragma once
// The console's window on the offscreen platform, its model on its own
// thread, against one simulated device: in memory (QtWindow), or on a
// pseudo-terminal through the serial port (WireQtWindow). Window timers
// fire only when a test ticks them, and message boxes are answered OK at
// once unless the test says otherwise.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/main_ids.h"
#include "pages/device_page.h"
#include "qt/live_window.h"
#include "sim/memory_line.h"
#include "sim/simulator.h"

namespace veltrano::test {

// Once per process: the offscreen platform on a screen of `screen` pixels
// at `scale`, the window's settings in a folder of the test's own.
inline void StartQt(const char* name, QSize screen = QSize(1920, 1080), double scale = 1.0) {
    static QApplication* app = nullptr;
    if (app) return;
    static QTemporaryDir* dir = new QTemporaryDir;
    const QString config = dir->filePath("screen.json");
    QFile f(config);
    if (f.open(QIODevice::WriteOnly))
        f.write(QString(R"({"windowFrameMargins": false, "screens": [{"name": "test", "x": 0, "y": 0,
                    "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                    .arg(screen.width())
                    .arg(screen.height())
                    .toUtf8());
    f.close();
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit().constData(), 1);
    if (scale != 1.0) setenv("QT_SCALE_FACTOR", std::to_string(scale).c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir->filePath("config").toLocal8Bit().constData(), 1);
    static int argc = 1;
    static std::string program = name;
    static char* argv[] = {program.data(), nullptr};
    app = new QApplication(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir->filePath("settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir->filePath("settings"));
}

inline QSettings WindowSettings() {
    return QSettings(qt::MainWindow::kSettingsOrganization, qt::MainWindow::kSettingsApplication);
}

struct WindowSetup {
    const char* profile = "temhum";  // nullptr: no device on the port list
    uint32_t baud = 4800;
    uint8_t dialects = sim::kDialectShort;
    std::vector<PortEntry> before, after;  // listed before and after the device
    qt::MainWindow::Options window;
    bool autoAnswer = true;
    bool manualTimers = true;
    std::string linkPath;  // on a pseudo-terminal: a link of this name to it
};

template <class Line>
struct QtWindowOn {
    explicit QtWindowOn(WindowSetup s) : setup(std::move(s)), sim(Config(setup)) {
        if constexpr (std::is_same_v<Line, sim::Simulator>) {
            std::string error;
            EXPECT_TRUE(sim.Start(&error, setup.linkPath)) << error;
        }
        Build(setup.window);
    }
    ~QtWindowOn() { Close(); }

    static sim::Device::Config Config(const WindowSetup& s) {
        sim::Device::Config c;
        c.address = 1;
        c.baud = s.baud;
        c.dialects = s.dialects;
        c.profile = sim::FindProfile(s.profile ? s.profile : "temhum");
        return c;
    }
    // The model and the window afresh, on the same device.
    void Build(const qt::MainWindow::Options& options) {
        qt::LiveWindow::Options o;
        o.main.leadingPorts = setup.before;
        if (setup.profile) o.main.leadingPorts.push_back(PortEntry{path(), "simulated"});
        o.main.extraPorts = setup.after;
        o.main.listPorts = [] { return std::vector<PortEntry>{}; };
        o.window = options;
        o.model.autoAnswer = setup.autoAnswer;
        o.model.manualTimers = setup.manualTimers;
        if constexpr (std::is_same_v<Line, sim::MemoryLine>) o.link = std::make_unique<Link>(sim.MakeWire());
        live = std::make_unique<qt::LiveWindow>(std::move(o));
        ASSERT_TRUE(live->Start());
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        Settle();
    }
    void Close() { live.reset(); }

    // The port the device is on: its link, if it has one (that name survives a replug).
    std::string path() const { return setup.linkPath.empty() ? sim.path() : setup.linkPath; }
    qt::MainWindow& window() { return live->window(); }
    // The main window's replica, as the window shows it.
    ui::Replica& main() { return window().main(); }
    int messagesShown() { return live->model().host().messagesShown(); }
    void Settle() { ASSERT_TRUE(live->Settle()) << "the model did not come to rest"; }
    // `work` on the model's thread; its result once the window shows its effects.
    template <class F>
    auto Model(F work) {
        using R = decltype(work(std::declval<app::MainDialog&>()));
        if constexpr (std::is_void_v<R>) {
            live->OnModel(work);
        } else {
            R result{};
            live->OnModel([&](app::MainDialog& m) { result = work(m); });
            return result;
        }
    }
    // Shows the page as clicks on its tabs would; its replica.
    ui::Replica& ShowPage(const std::string& className) {
        const ui::Dialog* page = Model([&](app::MainDialog& m) -> const ui::Dialog* { return m.ShowPage(className); });
        ui::Replica* replica = window().ReplicaOf(page);
        EXPECT_NE(replica, nullptr) << className;
        return *replica;
    }
    // The page's rows, as the command line lists them.
    std::vector<pages::DevicePage::RowInfo> Rows(const ui::Replica& page) {
        return Model([&](app::MainDialog&) { return static_cast<pages::DevicePage&>(page.model()).Rows(); });
    }
    int RealTimeBox(const ui::Replica& page) {
        return Model([&](app::MainDialog&) { return static_cast<pages::DevicePage&>(page.model()).realTimeBox(); });
    }
    QWidget* Widget(ui::Dialog& dialog, int id) {
        qt::DialogView* view = window().FindView(dialog);
        return view ? view->binder().widget(id) : window().binder().widget(id);
    }
    QWidget* PanelWidget(int id) { return window().binder().widget(id); }
    // A click as the operator makes it, and what it led to.
    void Click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton);
        Settle();
    }
    void Scan() { Click(PanelWidget(app::kTestBaudRate)); }
    // One tick of the real-time timer.
    void Tick() {
        Model([&](app::MainDialog& m) { live->model().host().FireTimer(m, app::kPollTimer); });
        Settle();
    }

    WindowSetup setup;
    Line sim;
    std::unique_ptr<qt::LiveWindow> live;
};

using QtWindow = QtWindowOn<sim::MemoryLine>;
using WireQtWindow = QtWindowOn<sim::Simulator>;

}  // namespace veltrano::test
