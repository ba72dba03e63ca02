// The Qt window on the offscreen platform: it builds from the model's
// replicas and drives the model. Everything else about the console is
// tested headless.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include "app/categories.h"
#include "qt/control_binder.h"
#include "support/qt_window.h"

namespace veltrano::test {
namespace {

struct Window : ::testing::Test {
    static void SetUpTestSuite() { StartQt("test_window"); }
    explicit Window(const char* profile = "temhum") {
        WindowSettings().clear();
        WindowSetup s;
        s.profile = profile;
        w = std::make_unique<QtWindow>(s);
    }
    template <class W>
    W* Widget(int id) {
        return qobject_cast<W*>(w->PanelWidget(id));
    }
    qt::MainWindow& window() { return w->window(); }

    std::unique_ptr<QtWindow> w;
};

TEST_F(Window, BuildsWithItsFourteenTabsAndCanBeResized) {
    EXPECT_EQ(window().windowTitle(), "Veltrano V3.16");
    auto* area = dynamic_cast<qt::TabArea*>(w->PanelWidget(app::kCategoryTabs));
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->bar()->count(), 14);
    const auto cats = app::AllCategories();
    for (int i = 0; i < 14; ++i) EXPECT_EQ(area->bar()->tabText(i).toStdString(), cats[static_cast<size_t>(i)].label);
    EXPECT_NE(window().minimumSize(), window().maximumSize()) << "resizable";
    EXPECT_TRUE(window().windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(Widget<QPushButton>(app::kInquireAddress)->isEnabled());
}

TEST_F(Window, TestBaudRateFillsTheAddressBox) {
    w->Scan();
    EXPECT_EQ(Widget<QLineEdit>(app::kAddressEdit)->text(), "1");
    EXPECT_EQ(Widget<QLineEdit>(app::kBaudEdit)->text(), "4800");
    EXPECT_TRUE(Widget<QPushButton>(app::kSetAddress)->isEnabled());
    EXPECT_EQ(w->messagesShown(), 1);
}

TEST_F(Window, TabClicksSwitchCategories) {
    auto* area = dynamic_cast<qt::TabArea*>(w->PanelWidget(app::kCategoryTabs));
    area->bar()->setCurrentIndex(2);
    // The page of the tab shows at once, before the model has taken the click.
    EXPECT_TRUE(window().Category(2)->IsVisible());
    w->Settle();
    EXPECT_EQ(w->Model([](app::MainDialog& m) { return m.GetTabSel(app::kCategoryTabs); }), 2);
    EXPECT_TRUE(w->Model([](app::MainDialog& m) { return m.category(2).IsVisible(); }));
    EXPECT_FALSE(w->Model([](app::MainDialog& m) { return m.category(0).IsVisible(); }));
    EXPECT_FALSE(window().Category(0)->IsVisible());
}

// Only the connection panel's own controls end the program on Enter or
// Escape; keys in a page's controls never do.
TEST_F(Window, EnterOrEscapeEndsTheProgramOnlyFromThePanel) {
    ui::Replica& page = w->ShowPage("TemHumidityPage");
    const auto rows = w->Rows(page);
    ASSERT_FALSE(rows.empty());
    struct Case {
        const char* what;
        QWidget* widget;
        bool enterCloses, escapeCloses;
    };
    auto* tabs = dynamic_cast<qt::TabArea*>(w->PanelWidget(app::kCategoryTabs));
    const Case cases[] = {
        {"page edit box", w->Widget(page, rows[0].edit), false, false},
        {"page button", w->Widget(page, rows[0].inquire), false, false},
        {"page check box", w->Widget(page, w->RealTimeBox(page)), false, false},
        {"category tabs", tabs->bar(), false, false},
        {"address box", Widget<QLineEdit>(app::kAddressEdit), true, true},
        // A focused push button takes Enter as a press, as in any dialog.
        {"panel Inquire button", Widget<QPushButton>(app::kInquireAddress), false, true},
    };
    for (const Case& c : cases) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            SCOPED_TRACE(std::string(c.what) + " key " + std::to_string(key));
            ASSERT_NE(c.widget, nullptr);
            window().show();
            ASSERT_TRUE(window().isVisible());
            QTest::keyClick(c.widget, key);
            w->Settle();
            EXPECT_EQ(window().isVisible(), !(key == Qt::Key_Escape ? c.escapeCloses : c.enterCloses));
        }
    }
}

TEST_F(Window, PagesAreLaidOutFromTheirTables) {
    ui::Replica& page = w->ShowPage("TemHumKanbanPage");
    qt::DialogView* view = window().FindView(page);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    for (const auto& row : w->Rows(page)) {
        auto* edit = qobject_cast<QLineEdit*>(view->binder().widget(row.edit));
        ASSERT_NE(edit, nullptr) << row.label;
        EXPECT_TRUE(edit->isVisible());
    }
    // A model change shows; typing goes back to the model.
    w->Model([&](app::MainDialog&) { page.model().SetItemText(1407, "23.5"); });
    EXPECT_EQ(qobject_cast<QLineEdit*>(view->binder().widget(1407))->text(), "23.5");
    QTest::keyClicks(qobject_cast<QLineEdit*>(view->binder().widget(1408)), "41");
    EXPECT_EQ(w->Model([&](app::MainDialog&) { return page.model().GetItemText(1408); }), "41");
    // A read-only box is one on screen too.
    ui::Replica& wind = w->ShowPage("WindSpeedPage");
    EXPECT_TRUE(qobject_cast<QLineEdit*>(window().FindView(wind)->binder().widget(1245))->isReadOnly());
    EXPECT_FALSE(qobject_cast<QLineEdit*>(view->binder().widget(1408))->isReadOnly());
    w->ShowPage("TemHumKanbanPage");
    // Refused "Real Time" click (port closed): the box stays clear on screen too.
    auto* box = qobject_cast<QCheckBox*>(view->binder().widget(1398));
    ASSERT_NE(box, nullptr);
    box->click();
    w->Settle();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(w->Model([&](app::MainDialog&) { return page.model().IsChecked(1398); }));
    EXPECT_EQ(w->messagesShown(), 1);
}

// A port on the network is typed: listed after the others, chosen, and
// listed again at the next start; a name that is not one is refused.
TEST_F(Window, ANetworkPortIsTypedListedChosenAndKept) {
    for (const char* good : {"tcp://10.0.0.5:4001", "rfc2217://server.local:1", "tcp://[::1]:65535"})
        EXPECT_TRUE(qt::IsNetworkPortName(good)) << good;
    for (const char* bad : {"tcp://", "tcp://host", "tcp://:4001", "tcp://host:0", "tcp://host:65536", "udp://host:1",
                            "tcp://host:12a", "/dev/ttyUSB0"})
        EXPECT_FALSE(qt::IsNetworkPortName(bad)) << bad;
    window().UseNetworkPort("tcp://127.0.0.1:4001");
    w->Settle();
    auto* ports = Widget<QComboBox>(app::kPortList);
    EXPECT_EQ(ports->currentText(), "tcp://127.0.0.1:4001 (network)");
    EXPECT_EQ(window().state().link.selected, "tcp://127.0.0.1:4001");
    const auto kept = qt::MainWindow::NetworkPortsKept();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].path, "tcp://127.0.0.1:4001");
}

struct KanbanWindow : Window {
    KanbanWindow() : Window("kanban") {}
};

// Enter in a row's box presses that row's Set up, as a click would: not
// while "Real Time" has the button disabled.
TEST_F(KanbanWindow, EnterInARowsBoxPressesItsSetUp) {
    w->Scan();
    ASSERT_TRUE(window().state().link.open);
    ui::Replica& page = w->ShowPage("TemHumKanbanPage");
    auto* upper = qobject_cast<QLineEdit*>(w->Widget(page, 1408));  // "Tem Upper"
    ASSERT_NE(upper, nullptr);
    const int shown = w->messagesShown();
    upper->clear();
    QTest::keyClicks(upper, "35");
    QTest::keyClick(upper, Qt::Key_Return);
    w->Settle();
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(w->sim.device().GetRegister(48), 350);
    EXPECT_EQ(w->messagesShown(), shown + 1) << "Write Successfully";

    qobject_cast<QCheckBox*>(w->Widget(page, w->RealTimeBox(page)))->click();
    w->Settle();
    ASSERT_TRUE(page.IsChecked(w->RealTimeBox(page)));
    upper->clear();
    QTest::keyClicks(upper, "36");
    QTest::keyClick(upper, Qt::Key_Enter);
    w->Settle();
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(w->sim.device().GetRegister(48), 350) << "Set up is disabled while Real Time is on";
    EXPECT_EQ(w->messagesShown(), shown + 1);

    // A box with no Set up: Enter does nothing at all.
    auto* temperature = qobject_cast<QLineEdit*>(w->Widget(page, 1407));
    QTest::keyClick(temperature, Qt::Key_Return);
    w->Settle();
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(w->messagesShown(), shown + 1);
}

}  // namespace
}  // namespace veltrano::test
