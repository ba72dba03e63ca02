// The window at 1.5x scaling on a 1920x1080 screen (1280x720 in the
// window's own pixels), offscreen: it opens inside the screen, every page
// keeps its controls inside the window without sideways scrolling, and
// icons are drawn for the screen's pixels, not scaled up from the 1x ones.
#include <gtest/gtest.h>

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "support/qt_window.h"

namespace veltrano::test {
namespace {

struct ScaledWindow : ::testing::Test {
    static void SetUpTestSuite() { StartQt("test_qt_window_scaled", QSize(1920, 1080), 1.5); }
    void SetUp() override {
        WindowSettings().clear();
        WindowSetup s;
        s.profile = nullptr;  // no port at all
        w = std::make_unique<QtWindow>(s);
    }
    std::unique_ptr<QtWindow> w;
};

TEST_F(ScaledWindow, OpensInsideTheScreenAndReachesEveryPage) {
    qt::MainWindow& window = w->window();
    ASSERT_DOUBLE_EQ(window.devicePixelRatioF(), 1.5);
    const QRect room = window.screen()->availableGeometry();
    ASSERT_EQ(room.size(), QSize(1280, 720));
    EXPECT_TRUE(room.contains(window.frameGeometry())) << "a first start fits the screen";
    EXPECT_LE(window.minimumWidth(), room.width() - 16) << "room for a window frame";
    EXPECT_LE(window.minimumHeight(), room.height() - 40) << "room for a title bar";

    for (ui::Dialog* category : window.main().children()) {
        const std::vector<ui::Dialog*> pages =
            category->children().empty() ? std::vector<ui::Dialog*>{category} : category->children();
        for (ui::Dialog* page : pages) {
            SCOPED_TRACE(page->className());
            ASSERT_EQ(&w->ShowPage(page->className()), page);
            for (int k = 0; k < 10; ++k) QCoreApplication::processEvents();
            QScrollArea* scroll = window.FindView(*page)->scrollArea();
            ASSERT_NE(scroll, nullptr);
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
            EXPECT_TRUE(window.rect().contains(QRect(scroll->mapTo(&window, QPoint()), scroll->size())));
        }
    }

    const QPixmap icon = qt::IconPixmap(app::kAppIcon, 32);
    EXPECT_EQ(icon.size(), QSize(48, 48)) << "drawn at the screen's pixels";
    EXPECT_DOUBLE_EQ(icon.devicePixelRatio(), 1.5);
}

}  // namespace
}  // namespace veltrano::test
