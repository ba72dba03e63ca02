// The window an operator expects, through the real Qt front end on the
// offscreen platform against the simulator: it resizes and scrolls, its
// status bar tells the port, each outcome and Real Time apart, it shows
// what a long wait is trying, alarms stand out, the tab keys walk the
// pages, tooltips come from the page tables, and settings come back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/status_words.h"
#include "pages/table_page.h"
#include "qt/window_status.h"
#include "support/qt_window.h"

namespace veltrano::test {
namespace {

struct Operator : ::testing::Test {
    static void SetUpTestSuite() { StartQt("test_qt_window"); }
    void SetUp() override { WindowSettings().clear(); }

    // `after` ports are listed after the device, `before` ones ahead of it.
    void Start(const char* profile = "temhum", uint32_t baud = 4800, uint8_t dialects = sim::kDialectShort,
               std::vector<PortEntry> after = {}, std::vector<PortEntry> before = {}) {
        WindowSetup s;
        s.profile = profile;
        s.baud = baud;
        s.dialects = dialects;
        s.after = std::move(after);
        s.before = std::move(before);
        w = std::make_unique<QtWindow>(s);
    }
    qt::MainWindow& window() { return w->window(); }
    qt::WindowStatus& status() { return window().status(); }
    QWidget* PanelWidget(int id) { return w->PanelWidget(id); }
    QWidget* PageWidget(ui::Dialog& page, int id) { return w->Widget(page, id); }
    void Click(QWidget* widget) { w->Click(widget); }
    void Scan() { w->Scan(); }
    void ChooseCombo(QWidget* widget, int index) {
        auto* combo = qobject_cast<QComboBox*>(widget);
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(index);
        emit combo->activated(index);  // as the operator's choice in the list
        w->Settle();
    }
    std::string Outcome() { return status().outcomeText().toStdString(); }
    // The model at rest, and the layout and resize events it led to in.
    void Settle() {
        w->Settle();
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }
    // Every page of every category, shown in turn.
    void ForEachPage(const std::function<void(ui::Replica&)>& visit) {
        const auto pages = w->Model([](app::MainDialog& m) {
            std::vector<std::string> names;
            for (size_t i = 0; i < m.categoryCount(); ++i) {
                if (app::CategoryContainer* c = m.container(i))
                    for (size_t j = 0; j < c->pageCount(); ++j) names.push_back(c->page(j).className());
                else
                    names.push_back(m.category(i).className());
            }
            return names;
        });
        for (const std::string& name : pages) visit(w->ShowPage(name));
    }
    // What the model's page says a control does.
    std::string Describe(const ui::Replica& page, int id) {
        return w->Model([&](app::MainDialog&) { return page.model().Describe(id); });
    }

    std::unique_ptr<QtWindow> w;
};

// The outcome field: "HH:MM:SS <what>: <words>".
::testing::AssertionResult EndsAs(const std::string& field, const std::string& words) {
    const bool stamped = QRegularExpression("^\\d\\d:\\d\\d:\\d\\d ").match(QString::fromStdString(field)).hasMatch();
    const bool ends =
        field.size() >= words.size() && field.compare(field.size() - words.size(), words.size(), words) == 0;
    if (stamped && ends) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the field says \"" << field << "\", not \"HH:MM:SS ..." << words << "\"";
}

// --- layout ---

TEST_F(Operator, EveryControlOfEveryPageIsReachableOnASmallScreenAndAllFitsALaptop) {
    Start();
    EXPECT_LE(window().minimumWidth(), 800 - 16) << "an 800x600 screen, less a window frame";
    EXPECT_LE(window().minimumHeight(), 600 - 40) << "an 800x600 screen, less a title bar";
    auto* tabs = dynamic_cast<qt::TabArea*>(PanelWidget(app::kCategoryTabs));
    ASSERT_NE(tabs, nullptr);
    EXPECT_LT(tabs->bar()->minimumSizeHint().width(), 400)
        << "the category strip scrolls, it does not widen the window";

    struct Screen {
        QSize size;
        bool fits;  // every page without scroll bars
    };
    for (const Screen& screen : {Screen{{800, 600}, false}, Screen{{1366, 768}, true}}) {
        window().resize(screen.size);
        Settle();
        ASSERT_EQ(window().size(), screen.size);
        ForEachPage([&](ui::Replica& page) {
            SCOPED_TRACE(page.className() + " at " + std::to_string(screen.size.width()));
            Settle();
            qt::DialogView* view = window().FindView(page);
            ASSERT_NE(view, nullptr);
            QScrollArea* scroll = view->scrollArea();
            ASSERT_NE(scroll, nullptr);
            EXPECT_TRUE(window().rect().contains(QRect(scroll->mapTo(&window(), QPoint()), scroll->size())));
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "rows flow into one column, not off the side";
            if (screen.fits) {
                EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
            }
            std::vector<std::pair<int, QRect>> placed;
            for (int id : page.controlOrder()) {
                QWidget* c = view->binder().widget(id);
                if (!page.control(id).visible || !c || !c->isVisibleTo(scroll)) continue;
                scroll->ensureWidgetVisible(c, 0, 0);
                const QRect inViewport(c->mapTo(scroll->viewport(), QPoint()), c->size());
                EXPECT_TRUE(scroll->viewport()->rect().contains(inViewport)) << "control " << id;
                if (page.control(id).group == 0) placed.emplace_back(id, QRect(c->mapTo(view, QPoint()), c->size()));
            }
            // Reflowed or not, no control lies over another.
            for (size_t a = 0; a < placed.size(); ++a)
                for (size_t b = a + 1; b < placed.size(); ++b)
                    EXPECT_FALSE(placed[a].second.intersects(placed[b].second))
                        << placed[a].first << " and " << placed[b].first;
        });
    }
}

// A page takes the whole height of its tab, in a category of sub-tabs and
// in one of a single page, so that it scrolls only when the window is small.
TEST_F(Operator, APageFillsItsTab) {
    Start();
    window().resize(1366, 768);
    Settle();
    for (const char* name : {"TemHumidityPage", "TiltPage"}) {
        ui::Replica& page = w->ShowPage(name);
        Settle();
        QScrollArea* scroll = window().FindView(page)->scrollArea();
        ASSERT_NE(scroll, nullptr);
        const QWidget* pane = scroll->parentWidget();
        EXPECT_GE(scroll->geometry().bottom(), pane->height() - pane->layout()->contentsMargins().bottom() - 2)
            << name << ": " << scroll->height() << " px of a " << pane->height() << " px pane";
    }
}

TEST_F(Operator, AFirstStartOpensWithRoomForTheLargestPage) {
    Start();
    const QSize opened = window().size();
    ForEachPage([&](ui::Replica& page) {
        Settle();
        QScrollArea* scroll = window().FindView(page)->scrollArea();
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible() || scroll->horizontalScrollBar()->isVisible())
            << page.className() << ": " << scroll->sizeHint().height() << " px of page in a "
            << scroll->viewport()->height() << " px viewport";
    });
    EXPECT_EQ(window().size(), opened);
    EXPECT_TRUE(window().screen()->availableGeometry().contains(window().geometry()));
}

// --- the status bar ---

TEST_F(Operator, StatusBarTellsWhatEachTransactionCameTo) {
    Start();
    EXPECT_EQ(status().connectionText(), "Port not open");
    ui::Replica& page = w->ShowPage("TemHumidityPage");
    const auto row = w->Rows(page).at(0);  // "Temperature", register 1
    Click(PageWidget(page, row.inquire));
    EXPECT_TRUE(EndsAs(Outcome(), "read register 1: port not open, nothing sent"));

    Scan();
    EXPECT_EQ(status().connectionText().toStdString(), w->sim.path() + " · 4800 baud · address 1 · short frame");
    EXPECT_TRUE(EndsAs(Outcome(), "Test Baud Rate: device found"));

    struct Case {
        sim::Fault fault;
        const char* words;
    };
    using K = sim::Fault::Kind;
    const Case cases[] = {
        {{}, "read register 1: ok"},
        {{K::Silent}, "read register 1: no reply"},
        {{K::Exception, 2}, "read register 1: exception 02 from the device (illegal data address)"},
        {{K::BadCrc}, "read register 1: CRC mismatch"},
        {{K::WrongAddress}, "read register 1: reply from address 2, not 1"},
        {{}, "read register 1: ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        w->sim.device().SetFault(c.fault);
        const int shown = w->messagesShown();
        Click(PageWidget(page, row.inquire));
        EXPECT_TRUE(EndsAs(Outcome(), c.words));
        // The message box keeps the page's one wording for every failure.
        EXPECT_EQ(w->messagesShown(), shown + (c.fault.kind == K::None ? 0 : 1));
        EXPECT_FALSE(status().busy());
    }
}

TEST_F(Operator, StatusBarAfterAScanThatFindsNothingOrCannotOpen) {
    Start("temhum", 4800, sim::kDialectNone, {PortEntry{"/nonexistent/veltrano-port", ""}});
    struct Case {
        int entry;
        std::string connection;
        const char* outcome;
    };
    const Case cases[] = {
        {0, w->sim.path() + " · 9600 baud · address 0 · no device found", "Test Baud Rate: no device answered"},
        {1, "Port not open", "Test Baud Rate: the port could not be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        ChooseCombo(PanelWidget(app::kPortList), c.entry);
        Scan();
        EXPECT_EQ(status().connectionText().toStdString(), c.connection);
        EXPECT_TRUE(EndsAs(Outcome(), c.outcome));
    }
}

TEST_F(Operator, StatusBarSaysPlainlyWhenTheListShowsAnotherPort) {
    Start("temhum", 4800, sim::kDialectShort, {PortEntry{"/dev/null", "other"}});
    ChooseCombo(PanelWidget(app::kPortList), 1);
    EXPECT_EQ(status().selectionText(), "") << "no port is open: nothing to tell apart";
    ChooseCombo(PanelWidget(app::kPortList), 0);
    Scan();
    ChooseCombo(PanelWidget(app::kPortList), 1);
    EXPECT_EQ(status().selectionText(), "The list shows /dev/null, not the port in use: Test Baud Rate opens it");
    EXPECT_EQ(status().connectionText().toStdString(), w->sim.path() + " · 4800 baud · address 1 · short frame");
    // Inquire still talks to the device on the open port.
    ui::Replica& page = w->ShowPage("TemHumidityPage");
    Click(PageWidget(page, w->Rows(page).at(0).inquire));
    EXPECT_TRUE(EndsAs(Outcome(), "read register 1: ok"));
    ChooseCombo(PanelWidget(app::kPortList), 0);
    EXPECT_EQ(status().selectionText(), "");
}

TEST_F(Operator, RealTimeSaysWhatItPollsAndCountsItsFailures) {
    Start();
    Scan();
    ui::Replica& page = w->ShowPage("TemHumidityPage");  // two reads a tick
    EXPECT_EQ(status().realTimeText(), "Real Time off");
    const int box = w->RealTimeBox(page);
    Click(PageWidget(page, box));
    ASSERT_TRUE(page.IsChecked(box));
    EXPECT_EQ(status().realTimeText(), "Real Time: Tem&Humidity, every 1 s");
    w->Tick();
    EXPECT_EQ(status().realTimeText(), "Real Time: Tem&Humidity, every 1 s, 0 of 2 reads failed");
    w->sim.device().SetFault({sim::Fault::Kind::Silent});
    const int shown = w->messagesShown();
    w->Tick();
    EXPECT_EQ(status().realTimeText(), "Real Time: Tem&Humidity, every 1 s, 2 of 4 reads failed");
    EXPECT_TRUE(EndsAs(Outcome(), "read register 0: no reply")) << "a dead device is told from a slow one";
    EXPECT_EQ(w->messagesShown(), shown) << "Real Time shows no message";
    w->sim.device().SetFault({});
    // Another page showing: nothing is polled; back again, the count starts afresh.
    w->Model([](app::MainDialog& m) { m.SelectTab(app::kCategoryTabs, 2); });
    EXPECT_EQ(status().realTimeText(), "Real Time off");
    w->ShowPage("TemHumidityPage");
    EXPECT_EQ(status().realTimeText(), "Real Time: Tem&Humidity, every 1 s");
}

// --- busy feedback ---

// What the outcome field said each time it changed, and whether the busy
// cursor was up then.
struct TextLog : QObject {
    struct Said {
        QString text;
        bool busyCursor;
    };
    explicit TextLog(qt::StatusField* f) : field(f) { f->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        // The field's tooltip is its whole text.
        if (e->type() == QEvent::ToolTipChange) {
            const QCursor* c = QGuiApplication::overrideCursor();
            said.push_back({field->text(), c && c->shape() == Qt::BusyCursor});
        }
        return false;
    }
    bool Showed(const QString& text) const {
        for (const Said& p : said)
            if (p.text == text && p.busyCursor) return true;
        return false;
    }
    qt::StatusField* field;
    std::vector<Said> said;
};

TEST_F(Operator, ALongWaitShowsWhatIsTriedWithABusyCursorAndAShortOneDoesNot) {
    Start("temhum", 9600);  // found on the third short-frame pass
    TextLog log(status().outcomeField());
    Scan();
    // Said between the passes, while the model is in the scan.
    EXPECT_TRUE(log.Showed("short frame at 2400 baud…"));
    EXPECT_TRUE(log.Showed("short frame at 4800 baud…"));
    EXPECT_TRUE(log.Showed("short frame at 9600 baud…"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(status().busy());
    EXPECT_FALSE(status().cancelButton()->isVisible());
    EXPECT_EQ(status().connectionText().toStdString(), w->sim.path() + " · 9600 baud · address 1 · short frame");
    EXPECT_EQ(window().state().scanResult, "Device address：1  BaudRate：9600") << "the scan itself is unchanged";

    // The threshold, as an exchange of the operator's reports its empty polls.
    status().ActionBegins(&window().main(), 0);
    const size_t before = log.said.size();
    status().Activity("reading register 7");
    status().Waiting(qt::WindowStatus::kBusyAfterMs - 10);
    EXPECT_FALSE(status().busy());
    EXPECT_EQ(log.said.size(), before) << "no note for a short wait";
    status().Waiting(qt::WindowStatus::kBusyAfterMs);
    EXPECT_TRUE(status().busy());
    EXPECT_TRUE(log.Showed("reading register 7…"));
    EXPECT_FALSE(status().cancelButton()->isHidden()) << "the operator's own work can be cancelled";
    status().TransactionEnded(veltrano::Outcome{3, 7, VerdictOf(Verdict::Ok, 1)});
    status().ActionDone(&window().main(), 0);
    EXPECT_FALSE(status().busy());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(status().cancelButton()->isHidden());

    ui::Replica& page = w->ShowPage("TemHumidityPage");
    const int inquire = w->Rows(page).at(0).inquire;
    w->sim.device().SetFault({sim::Fault::Kind::Silent});
    Click(PageWidget(page, inquire));
    EXPECT_TRUE(log.Showed("reading register 1…"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "not left over the message box, nor after it";

    // A real-time tick's wait is said, without the cursor or Cancel: it is not the operator's to wait for.
    const int box = w->RealTimeBox(page);
    Click(PageWidget(page, box));
    log.said.clear();
    w->Tick();
    ASSERT_FALSE(log.said.empty());
    for (const TextLog::Said& said : log.said) EXPECT_FALSE(said.busyCursor) << said.text.toStdString();
    EXPECT_TRUE(status().cancelButton()->isHidden());
}

// --- alarms ---

TEST_F(Operator, AlarmStyleFollowsTheStatusText) {
    Start("waterleak");
    w->sim.device().SetRegister(2, 2);  // leak
    Scan();
    ui::Replica& page = w->ShowPage("WaterLeakPage");
    const auto row = w->Rows(page).at(0);
    const int box = row.edit;
    auto* edit = qobject_cast<QLineEdit*>(PageWidget(page, box));
    ASSERT_NE(edit, nullptr);
    const QColor plain = edit->palette().color(QPalette::Base);
    Click(PageWidget(page, row.inquire));
    ASSERT_EQ(edit->text(), "Warning");

    const QColor red(0xc6, 0x28, 0x28), amber(0xff, 0xb3, 0x00);
    struct Case {
        const char* text;  // what the page puts in the box; nullptr: the device's word, read above
        const char* shown;
        const char* alarm;
        QColor base;
    };
    const Case cases[] = {
        {nullptr, "Warning", "warning", red},
        {"Normal", "Normal", "", plain},
        {"err", "err", "fault", amber},
        {"Warning", "Warning", "warning", red},
        {"", "", "", plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        if (c.text) w->Model([&](app::MainDialog&) { page.model().SetItemText(box, c.text); });
        EXPECT_EQ(edit->text(), c.shown) << "the word stays as the page gives it";
        EXPECT_EQ(edit->property("alarm").toString(), c.alarm);
        EXPECT_EQ(edit->palette().color(QPalette::Base), c.base);
        // And so it is drawn: away from the text, at the box's right end.
        const QImage image = edit->grab().toImage();
        const QColor drawn = image.pixelColor(image.width() - 6, image.height() / 2);
        EXPECT_LT(std::abs(drawn.red() - c.base.red()) + std::abs(drawn.green() - c.base.green()) +
                      std::abs(drawn.blue() - c.base.blue()),
                  40)
            << drawn.name().toStdString();
    }
}

// --- keyboard ---

TEST_F(Operator, TabKeysWalkTheCategoriesAndTheirSubTabs) {
    Start();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    auto where = [&] {
        return w->Model([](app::MainDialog& m) {
            const int category = m.GetTabSel(app::kCategoryTabs);
            app::CategoryContainer* c = m.container(static_cast<size_t>(category));
            return std::make_pair(category, c ? c->GetTabSel(c->subTabControl()) : 0);
        });
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::pair<int, int> to;  // category, sub-tab
    };
    const Step steps[] = {
        {Qt::Key_Tab, ctrl, {0, 1}},           {Qt::Key_Tab, ctrl, {0, 2}},
        {Qt::Key_Tab, ctrl, {0, 3}},           {Qt::Key_Tab, ctrl, {1, 0}},  // on into the next category
        {Qt::Key_Backtab, ctrlShift, {0, 3}},  {Qt::Key_PageDown, ctrl, {1, 0}},
        {Qt::Key_PageUp, ctrl, {0, 3}},        {Qt::Key_PageUp, ctrl, {13, 0}},  // round to the last
        {Qt::Key_Backtab, ctrlShift, {12, 0}},                                   // a category that is one page
        {Qt::Key_Tab, ctrl, {13, 0}},          {Qt::Key_PageDown, ctrl, {0, 3}},
    };
    for (const Step& s : steps) {
        // From wherever the focus is on the page showing.
        ui::Replica* page = window().CurrentPage();
        ASSERT_NE(page, nullptr);
        QWidget* focus = PageWidget(*page, w->RealTimeBox(*page));
        focus->setFocus();
        QTest::keyClick(focus, s.key, s.modifiers);
        EXPECT_EQ(where(), s.to) << "key " << s.key;
        EXPECT_TRUE(w->Model([](app::MainDialog& m) { return m.VisiblePage()->IsShowing(); }));
        EXPECT_EQ(&window().CurrentPage()->model(), w->Model([](app::MainDialog& m) -> ui::Dialog* {
            return m.VisiblePage();
        })) << "the window shows the model's page";
    }
}

// What a panel beside the pages hears: the page on show after each change,
// however it came, and nothing when the page stays.
TEST_F(Operator, ThePageOnShowIsToldOncePerChange) {
    Start();
    std::vector<std::string> told;
    window().OnPageChanged([&] {
        ui::Dialog* page = window().CurrentPage();
        told.push_back(page ? page->className() : "none");
    });
    auto modelPage = [&] { return w->Model([](app::MainDialog& m) -> ui::Dialog* { return m.VisiblePage(); }); };
    EXPECT_EQ(&window().CurrentPage()->model(), modelPage());
    window().StepPage(1);  // a shortcut
    auto* tabs = dynamic_cast<qt::TabArea*>(PanelWidget(app::kCategoryTabs));
    ASSERT_NE(tabs, nullptr);
    tabs->bar()->setCurrentIndex(5);  // a click on a category
    Settle();
    w->ShowPage("TemHumKanbanPage");  // the model's own choice, category then sub-tab
    Settle();
    w->ShowPage("TemHumKanbanPage");  // the same again: nothing new
    window().StepCategory(0);
    Settle();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0], w->Model([](app::MainDialog& m) { return m.container(0)->page(1).className(); }));
    EXPECT_EQ(told[2], "TemHumKanbanPage");
    EXPECT_EQ(&window().CurrentPage()->model(), modelPage());
}

// --- tooltips ---

TEST_F(Operator, EveryRowsControlsSayWhatTheirTableSays) {
    Start();
    int described = 0;
    ForEachPage([&](ui::Replica& page) {
        const auto rows = w->Model([&](app::MainDialog&) {
            auto& p = static_cast<pages::DevicePage&>(page.model());
            auto all = p.Rows();
            const auto commands = p.Commands();
            all.insert(all.end(), commands.begin(), commands.end());
            return all;
        });
        for (const auto& row : rows)
            for (int id : {row.edit, row.inquire, row.setup}) {
                if (!id) continue;
                const std::string text = Describe(page, id);
                EXPECT_EQ(PageWidget(page, id)->toolTip().toStdString(), text) << page.className() << " " << id;
                described += !text.empty();
            }
    });
    EXPECT_GT(described, 500);

    ui::Replica& kanban = w->ShowPage("TemHumKanbanPage");
    EXPECT_EQ(PageWidget(kanban, 1408)->toolTip(), "register 48, signed, x0.1; Set up: number x10, function 06");
    // A row's label says the same as its box.
    EXPECT_EQ(PageWidget(kanban, pages::TablePage::LabelId(2))->toolTip(), PageWidget(kanban, 1408)->toolTip());

    // A conversion chosen by the page's list: the tooltip follows the choice.
    ui::Replica& ec = w->ShowPage("EcPage");
    EXPECT_EQ(PageWidget(ec, 1615)->toolTip(), "register 0, signed");
    ChooseCombo(PageWidget(ec, 1614), 1);  // "Precision 0.1"
    EXPECT_EQ(PageWidget(ec, 1615)->toolTip(), "register 0, signed, x0.1");
}

// --- settings ---

TEST_F(Operator, SizePlacePortAndPageComeBackAtTheNextStart) {
    // The device is entry 1, after another port.
    Start("temhum", 4800, sim::kDialectShort, {}, {PortEntry{"/dev/null", "other"}});
    struct Case {
        const char* what;
        bool scan;  // the device's port opened, then entry 0 chosen
        bool rememberPort;
        int expected;  // the entry selected at the next start
    };
    const Case cases[] = {
        {"the chosen port", false, true, 1},
        {"the port in use, not a later choice", true, true, 1},
        {"no port remembered (the demo)", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowSettings().clear();
        qt::MainWindow::Options options;
        options.rememberPort = c.rememberPort;
        w->Close();
        w->Build(options);
        ChooseCombo(PanelWidget(app::kPortList), 1);
        if (c.scan) {
            Scan();
            ASSERT_TRUE(window().state().link.open);
            ChooseCombo(PanelWidget(app::kPortList), 0);
        }
        const QRect placed(40, 30, 1000, 700);
        window().setGeometry(placed);
        w->ShowPage("AirPressurePage");  // category 6, sub-tab 1
        window().done(0);                // as closing the window does

        w->Close();
        w->Build(options);
        EXPECT_EQ(window().geometry(), placed);
        EXPECT_EQ(w->Model([](app::MainDialog& m) { return m.GetCurSel(app::kPortList); }), c.expected);
        ASSERT_NE(window().CurrentPage(), nullptr);
        EXPECT_EQ(window().CurrentPage()->className(), "AirPressurePage");
        EXPECT_EQ(w->Model([](app::MainDialog& m) { return m.VisiblePage()->className(); }), "AirPressurePage");
        EXPECT_TRUE(window().FindView(*window().CurrentPage())->isVisible());
    }

    // A port that is gone since, and a category past the end: ignored.
    WindowSettings().setValue("connection/port", "/dev/veltrano-gone");
    WindowSettings().setValue("navigation/category", 99);
    w->Close();
    w->Build({});
    EXPECT_EQ(w->Model([](app::MainDialog& m) { return m.GetCurSel(app::kPortList); }), 0);
    EXPECT_EQ(window().CurrentPage()->className(), "TemperaturePage");
}

}  // namespace
}  // namespace veltrano::test
