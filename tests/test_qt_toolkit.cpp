// The operator's toolkit in the window, on the offscreen platform against
// the simulator: the menus, the traffic panel during a scan, the CSV log
// and the trend of Real Time ticks, and settings saved, compared and loaded
// from the File menu's work.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "app/page_actions.h"
#include "qt/operator_toolkit.h"
#include "qt/survey_dialog.h"
#include "qt/traffic_view.h"
#include "qt/trend_plot.h"
#include "qt/window_status.h"
#include "support/files.h"
#include "support/qt_window.h"

namespace veltrano::test {
namespace {

// The file read whole and split into lines, so a file can be compared by its line count.
std::vector<std::string> Lines(const std::string& path) { return test::Lines(test::Slurp(path)); }
// An empty end always matches; an s shorter than end never does.
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

const std::string kKanban = "TemHumKanbanPage";

// Each test gets a new window on the kanban simulator at 9600 baud with remember off, plus its own
// temporary directory for files.
struct Toolkit : ::testing::Test {
    // The Qt application is started once for the suite, before any window is built.
    static void SetUpTestSuite() { StartQt("test_qt_toolkit"); }
    void SetUp() override {
        WindowSetup s;
        s.profile = "kanban";
        s.baud = 9600;
        s.window.remember = false;
        w = std::make_unique<QtWindow>(s);
        // A null toolkit would make every test meaningless, so SetUp stops there.
        toolkit = qt::OperatorToolkit::Of(w->window());
        ASSERT_NE(toolkit, nullptr);
    }
    // Test Baud Rate must leave the link open for the page work that follows.
    void Scan() {
        w->Scan();
        ASSERT_TRUE(w->window().state().link.open);
    }
    ui::Replica& Kanban() { return w->ShowPage(kKanban); }
    void Tick() { w->Tick(); }
    // Flush draws any held lines first; empty lines are dropped, so each entry is one traffic
    // line.
    QStringList Shown() {
        toolkit->traffic().Flush();
        return toolkit->traffic().Text().split('\n', Qt::SkipEmptyParts);
    }
    // A settings action of the File menu's, on the page on show, as its work runs.
    template <class F>
    app::SettingsReport OnPage(F action) {
        // The action is given the page on show from the main dialog inside Model, and its report
        // is returned unchanged.
        return w->Model([&](app::MainDialog& m) { return action(m.VisiblePage()); });
    }
    sim::Device& device() { return w->sim.device(); }

    std::unique_ptr<QtWindow> w;
    qt::OperatorToolkit* toolkit = nullptr;
    // QTemporaryDir removes itself and its files when the fixture is destroyed.
    QTemporaryDir dir;
};

// Separators are skipped when the File menu is listed; both panels start hidden, and one trigger
// shows the traffic panel.
TEST_F(Toolkit, FileAndViewMenusComeBeforeHelpAndThePanelsStartHidden) {
    QStringList menus;
    for (QAction* a : w->window().findChild<QMenuBar*>()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Port", "&View", "&Help"}));
    QStringList file;
    for (QAction* a : w->window().findChild<QMenu*>("FileMenu")->actions())
        if (!a->isSeparator()) file << a->text();
    EXPECT_EQ(file, (QStringList{"&Inquire every row", "&Save settings…", "&Compare with file…", "&Load settings…",
                                 "Log to &file…"}));
    EXPECT_FALSE(toolkit->traffic().isVisible());
    EXPECT_FALSE(toolkit->trend().isVisible());
    toolkit->showTraffic().trigger();
    EXPECT_TRUE(toolkit->traffic().isVisible());
}

TEST_F(Toolkit, TrafficShowsTheScanInOrderAndCanBePausedClearedAndSaved) {
    toolkit->showTraffic().trigger();
    Scan();
    const QStringList scan = Shown();
    // At least the unanswered first inquiry and the device's reply.
    ASSERT_GE(scan.size(), 2);
    // The short-frame inquiry at 2400 baud first; the device answers at 9600.
    EXPECT_TRUE(scan.first().contains("TX FD FD FD")) << scan.first().toStdString();
    EXPECT_TRUE(scan.first().contains("no reply"));
    EXPECT_TRUE(scan.last().contains("RX ")) << scan.last().toStdString();
    EXPECT_FALSE(scan.last().contains("no reply"));

    ui::Replica& page = Kanban();
    // While paused, lines are kept but not drawn, so shownLines stays at the scan's count after
    // the Inquire's exchange.
    toolkit->traffic().SetPaused(true);
    w->Click(w->Widget(page, w->Rows(page).at(0).inquire));
    EXPECT_EQ(toolkit->traffic().shownLines(), scan.size()) << "paused: nothing drawn";
    toolkit->traffic().SetPaused(false);
    const QStringList after = Shown();
    // Resuming draws exactly the two held lines, the Inquire's request and its reply, after the
    // scan's lines.
    ASSERT_EQ(after.size(), scan.size() + 2) << "kept while paused, drawn on resume";
    EXPECT_TRUE(after[scan.size()].contains(QRegularExpression(R"(ok +TX 01 03 )")));
    EXPECT_TRUE(after[scan.size() + 1].contains(QRegularExpression(R"(ok +RX 01 03 )")));
    EXPECT_EQ(toolkit->traffic().shownLines(), after.size());

    const QString path = dir.filePath("traffic.txt");
    QString error;
    ASSERT_TRUE(toolkit->traffic().SaveTo(path, &error)) << error.toStdString();
    // The saved file holds one line per line shown.
    EXPECT_EQ(Lines(path.toStdString()).size(), static_cast<size_t>(after.size()));
    // Clear empties both the drawn lines and the text.
    toolkit->traffic().Clear();
    EXPECT_EQ(toolkit->traffic().shownLines(), 0);
    EXPECT_TRUE(toolkit->traffic().Text().isEmpty());
}

TEST_F(Toolkit, LogAndTrendFollowTheRealTimeTicksWithGapsWhereAReadFailed) {
    Scan();
    ui::Replica& page = Kanban();
    const std::string csv = dir.filePath("kanban.csv").toStdString();
    QString error;
    // error carries the reason when StartLog fails.
    ASSERT_TRUE(toolkit->StartLog(QString::fromStdString(csv), &error)) << error.toStdString();
    Tick();  // not checked: no row
    EXPECT_EQ(toolkit->rowsLogged(), 0);
    // With Real Time checked, each tick from here on appends a row.
    w->Click(w->Widget(page, w->RealTimeBox(page)));
    ASSERT_TRUE(page.IsChecked(w->RealTimeBox(page)));
    Tick();
    Tick();
    // One tick with a silent device; the tick after it has the device answering again.
    device().SetFault({sim::Fault::Kind::Silent});
    Tick();
    device().SetFault({});
    Tick();
    EXPECT_EQ(toolkit->rowsLogged(), 4);
    const auto rows = Lines(csv);  // flushed each tick: readable while logging
    // The header plus four rows; rows[3] is the third checked tick, the silent one.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].rfind("time,", 0), 0u) << rows[0];
    EXPECT_NE(rows[1].find(','), std::string::npos);
    // The row from its first comma on: two empty values, one per column.
    EXPECT_EQ(rows[3].substr(rows[3].find(',')), ",,") << "a failed tick's values are empty: " << rows[3];
    // Two values a tick, each drawn as two runs: before and after the failure.
    const qt::TrendPlot& trend = toolkit->trend();
    // Three good points per column, split by the silent tick into two runs: two points before it
    // and one after.
    for (size_t column : {0u, 1u}) {
        EXPECT_EQ(trend.runs(column), 2);
        EXPECT_EQ(trend.points(column), 3);
    }
    toolkit->StopLog();
    Tick();
    // After StopLog a tick adds nothing.
    EXPECT_EQ(Lines(csv).size(), 5u) << "stopped: no more rows";
    // Logging to it again continues it; a file of another log is replaced only when the operator says so.
    bool appended = false;
    // The file still has this page's header, so logging continues it and appended comes back true.
    ASSERT_TRUE(toolkit->StartLog(QString::fromStdString(csv), &error, {}, &appended)) << error.toStdString();
    EXPECT_TRUE(appended);
    toolkit->StopLog();
    // A header naming other columns makes the file another log's.
    test::Spit(csv, "time,Weight (g)\n");
    int asked = 0;
    // Declines the replacement and counts how often it is asked.
    auto no = [&](const QString&) { return ++asked, false; };
    EXPECT_FALSE(toolkit->StartLog(QString::fromStdString(csv), &error, no));
    EXPECT_TRUE(error.contains("holds a log of other values")) << error.toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(test::Slurp(csv), "time,Weight (g)\n");
    // Agreeing replaces the file: appended is false and only the new header is left.
    ASSERT_TRUE(toolkit->StartLog(
        QString::fromStdString(csv), &error, [](const QString&) { return true; }, &appended));
    EXPECT_FALSE(appended);
    EXPECT_EQ(Lines(csv).size(), 1u) << "replaced: the header alone";
    toolkit->StopLog();
    // Another page: the trend starts afresh.
    w->Model([](app::MainDialog& m) { m.SelectTab(app::kCategoryTabs, 2); });
    Tick();
    EXPECT_EQ(toolkit->trend().seriesShown(), 0);
}

TEST_F(Toolkit, SettingsSavedComparedAndLoadedForThePageOnShow) {
    Scan();
    ui::Replica& page = Kanban();
    const std::string file = dir.filePath("kanban.json").toStdString();
    const app::SettingsReport saved = OnPage([&](pages::DevicePage* p) { return app::SaveSettingsOf(p, file); });
    ASSERT_TRUE(saved.ok) << saved.summary;
    // rfind at position 0 tests that the summary starts with the words, here eight rows read.
    EXPECT_EQ(saved.summary.rfind("8 rows of TemHumKanbanPage saved", 0), 0u) << saved.summary;
    // Register 48 is moved by 7, so exactly one of the eight saved rows differs from the device.
    const uint16_t held = device().GetRegister(48);
    device().SetRegister(48, static_cast<uint16_t>(held + 7));
    const app::SettingsReport compared = OnPage([&](pages::DevicePage* p) { return app::CompareSettingsOf(p, file); });
    EXPECT_EQ(compared.summary.rfind("1 rows differ", 0), 0u) << compared.summary;
    const app::SettingsReport dry = OnPage([&](pages::DevicePage* p) { return app::LoadSettingsInto(p, file, true); });
    // One row to write, none failed, and the other seven of the eight already equal.
    EXPECT_EQ(dry.summary.rfind("Would write 1 rows, 0 failed, 7 already", 0), 0u) << dry.summary;
    EXPECT_EQ(device().GetRegister(48), held + 7) << "a dry run writes nothing";
    // "Load settings…" shows what would change and writes only once the operator agrees.
    std::vector<std::string> asked;
    // Builds a confirmer that records each question and gives a fixed answer; all confirmers share
    // asked by reference.
    auto answer = [&](bool yes) {
        return [&asked, yes](const std::string& question) {
            asked.push_back(question);
            return yes;
        };
    };
    EXPECT_TRUE(
        OnPage([&](pages::DevicePage* p) { return app::LoadSettingsConfirmed(p, file, answer(false)); }).refused);
    ASSERT_EQ(asked.size(), 1u);
    // The question starts with the dry run's count and names the changed row with its value.
    EXPECT_TRUE(asked[0].rfind("Would write 1 rows", 0) == 0 && asked[0].find("Tem Upper = ") != std::string::npos)
        << asked[0];
    EXPECT_EQ(device().GetRegister(48), held + 7) << "declined: nothing written";
    const app::SettingsReport loaded =
        OnPage([&](pages::DevicePage* p) { return app::LoadSettingsConfirmed(p, file, answer(true)); });
    EXPECT_TRUE(loaded.ok) << loaded.summary;
    EXPECT_EQ(loaded.summary.rfind("Wrote 1 rows, 0 failed", 0), 0u) << loaded.summary;
    // Agreeing writes the saved value back, so the register holds its old value again.
    EXPECT_EQ(device().GetRegister(48), held);
    // A save in which a row fails asks before its failed mark replaces a saved value.
    sim::Fault silent;
    silent.kind = sim::Fault::Kind::Silent;
    silent.count = 1;
    device().SetFault(silent);
    asked.clear();
    const std::string before = test::Slurp(file);
    // Declining to replace a saved value with a failed mark sends the save to kanban.new.json,
    // which the summary names, and leaves the original file as it was.
    const app::SettingsReport beside =
        OnPage([&](pages::DevicePage* p) { return app::SaveSettingsOf(p, file, answer(false)); });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("1 of 8 rows could not be read", 0), 0u) << asked[0];
    EXPECT_NE(beside.summary.find(dir.filePath("kanban.new.json").toStdString() + "."), std::string::npos)
        << beside.summary;
    EXPECT_EQ(test::Slurp(file), before) << "the old file is kept";
    // The kept file matches the device, because the load above wrote its value back.
    EXPECT_EQ(OnPage([&](pages::DevicePage* p) {
                  return app::CompareSettingsOf(p, file);
              }).summary.rfind("The device holds what", 0),
              0u);

    // A foreign or broken file is refused before anything is written.
    const std::string broken = dir.filePath("broken.json").toStdString();
    // A file cut off in the middle of its rows array cannot be read, so the load is refused while
    // the register keeps the changed value.
    test::Spit(broken, "{\"format\": \"veltrano-settings\", \"rows\": [");
    device().SetRegister(48, static_cast<uint16_t>(held + 7));
    const app::SettingsReport refused = OnPage([&](pages::DevicePage* p) { return app::LoadSettingsInto(p, broken); });
    EXPECT_TRUE(refused.refused);
    EXPECT_NE(refused.summary.find("Nothing was written"), std::string::npos) << refused.summary;
    EXPECT_EQ(device().GetRegister(48), held + 7);
    // Real Time locks the page's buttons, and so these.
    w->Click(w->Widget(page, w->RealTimeBox(page)));
    EXPECT_TRUE(OnPage([&](pages::DevicePage* p) { return app::LoadSettingsInto(p, file); }).refused);
    EXPECT_FALSE(w->window().state().settingsUnavailable.empty()) << "the menu refuses before asking for a file";
}

// The File menu's work runs on the model's thread: the window answers, says
// how far it got, keeps the buttons that would start a second exchange
// locked, and stops it at its next exchange when cancelled.
TEST_F(Toolkit, WorkShowsItsProgressLocksTheButtonsAndStopsWhenCancelled) {
    Scan();
    ui::Replica& page = Kanban();
    // The File menu's read of every row; Settle waits for the work to end.
    toolkit->inquireEveryRow().trigger();
    w->Settle();
    EXPECT_EQ(qobject_cast<QLineEdit*>(w->Widget(page, 1408))->text(), "40.0") << "every row read";

    // The save stops before its third row until the test lets it go on.
    std::mutex m;
    std::condition_variable cv;
    bool go = false, held = false;
    w->Model([&](app::MainDialog& main) {
        // The earlier progress callback is kept and called first, so the window still gets every
        // step.
        auto previous = main.link().progress;
        main.link().progress = [&, previous](const std::string& step) {
            if (previous) previous(step);
            // Only the step before the third row blocks; every other step passes straight through.
            if (step != "reading row 3 of 8") return;
            std::unique_lock<std::mutex> lock(m);
            held = true;
            // Blocks the model's thread until go is set; held tells the test it has got this far.
            cv.wait(lock, [&] { return go; });
        };
    });
    const std::string file = dir.filePath("kanban.json").toStdString();
    w->window().RunWork("Save settings",
                        [file](app::MainDialog& main) { app::SaveSettingsOf(main.VisiblePage(), file); });
    // Processes events until the work is held; qWaitFor returns false if its default timeout
    // passes first.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        std::lock_guard<std::mutex> lock(m);
        return held;
    }));
    // Waits past the busy threshold, so the status shows the step with an ellipsis and Cancel
    // appears.
    QTest::qWait(2 * qt::WindowStatus::kBusyAfterMs);
    qt::WindowStatus& status = w->window().status();
    EXPECT_EQ(status.outcomeText(), "Save settings: reading row 3 of 8…");
    EXPECT_TRUE(status.cancelButton()->isVisible());
    EXPECT_FALSE(w->Widget(page, 1411)->isEnabled()) << "an Inquire would start a second exchange";
    EXPECT_FALSE(w->PanelWidget(app::kTestBaudRate)->isEnabled());
    EXPECT_FALSE(w->window().findChild<QAction*>("SaveSettings")->isEnabled());
    // A resize handled while the model's thread is blocked shows that the window still handles
    // events.
    w->window().resize(900, 650);  // the window goes on answering meanwhile
    QTest::qWait(20);
    EXPECT_EQ(w->window().size(), QSize(900, 650));

    // Cancel is clicked before the work is released, so the work sees it at its next exchange and
    // stops.
    QTest::mouseClick(status.cancelButton(), Qt::LeftButton);
    {
        std::lock_guard<std::mutex> lock(m);
        go = true;
    }
    cv.notify_all();
    w->Settle();
    // The work stopped before the next register read, so no file is written and the buttons
    // unlock.
    EXPECT_TRUE(EndsWith(status.outcomeText().toStdString(), "Save settings: cancelled before reading register 50"))
        << status.outcomeText().toStdString();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file))) << "nothing saved from a cancelled read";
    EXPECT_TRUE(status.cancelButton()->isHidden());
    EXPECT_TRUE(w->Widget(page, 1411)->isEnabled());
    EXPECT_TRUE(w->window().findChild<QAction*>("SaveSettings")->isEnabled());
    // The next piece of work is not cancelled by the last one's cancel.
    w->window().RunWork("Save settings",
                        [file](app::MainDialog& main) { app::SaveSettingsOf(main.VisiblePage(), file); });
    w->Settle();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
}

// "Find devices on the bus…" lists the devices as they answer; choosing
// one opens the port at its rate and addresses it, as the panel and the
// status bar show, whatever an earlier Test Baud Rate found.
TEST_F(Toolkit, FindDevicesListsThemAndChoosingOneUsesIt) {
    // With the device silent the scan finds nothing, so the survey's result cannot come from an
    // earlier Test Baud Rate.
    device().SetFault({sim::Fault::Kind::Silent});
    w->Scan();
    device().SetFault({});
    // A distinct register 0 value that must show up in the survey's list line.
    device().SetRegister(0, 455);
    qt::SurveyDialog* survey = w->window().ShowSurvey();
    ASSERT_NE(survey, nullptr);
    // Only 9600 baud and addresses up to 5 are tried, which keeps the survey short.
    for (QCheckBox* box : survey->findChildren<QCheckBox*>()) box->setChecked(box->text() == "9600");
    survey->findChild<QSpinBox*>("To")->setValue(5);
    survey->Start();
    w->Settle();
    ASSERT_EQ(survey->found().size(), 1u);
    EXPECT_EQ(survey->list()->item(0)->text(), "address 1 at 9600 baud: register 0 = 455");
    EXPECT_TRUE(survey->summary()->text().startsWith("1 device(s) found"));
    // Choosing the first device found opens the port at its rate and addresses it.
    survey->Use(0);
    w->Settle();
    EXPECT_EQ(w->window().state().link.baud, 9600u);
    EXPECT_EQ(w->window().state().link.address, 1);
    EXPECT_TRUE(w->window().state().link.open);
    EXPECT_EQ(qobject_cast<QLineEdit*>(w->PanelWidget(app::kAddressEdit))->text(), "1");
    // Set Address becomes usable once a device is addressed.
    EXPECT_TRUE(w->PanelWidget(app::kSetAddress)->isEnabled()) << "the panel talks to it now";
    const qt::WindowStatus& status = w->window().status();
    EXPECT_TRUE(status.connectionText().endsWith(" · 9600 baud · address 1 · found by the survey"))
        << status.connectionText().toStdString();
    EXPECT_TRUE(status.outcomeText().endsWith(" Find devices: using address 1 at 9600 baud"))
        << status.outcomeText().toStdString();
}

TEST(TrendValue, OnlyAWholeNumberIsDrawn) {
    struct Case {
        const char* text;
        bool drawn;
        double value;
    };
    // Trailing whitespace is accepted; empty text, words, trailing letters, nan and inf are not
    // drawn.
    for (const Case& c : std::vector<Case>{{"23.5", true, 23.5},
                                           {"-10.0", true, -10.0},
                                           {"0", true, 0},
                                           {"45.5 ", true, 45.5},
                                           {"", false, 0},
                                           {"Normal", false, 0},
                                           {"12abc", false, 0},
                                           {"nan", false, 0},
                                           {"inf", false, 0}}) {
        SCOPED_TRACE(c.text);
        // Starts at -1, so a drawn case that never sets v fails, including the 0 case.
        double v = -1;
        EXPECT_EQ(qt::TrendValue(c.text, &v), c.drawn);
        if (c.drawn) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
    }
}

}  // namespace
}  // namespace veltrano::test
