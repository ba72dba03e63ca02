#pragma once
// The main window (template 102) on screen: the connection panel's three
// group boxes across the top, the category tabs below, a status bar, and the
// About entry in a Help menu (this platform has no system menu). It can be
// resized and maximised; pages scroll inside their tab when they do not fit.
// Size and place, the last port and the page shown are kept between runs.
//
// It shows the model's replicas and never runs an exchange: what the
// operator does goes to the model's thread, and while that work is under
// way the window goes on painting, resizing and scrolling, with the buttons
// that would start a second exchange locked.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "app/model_thread.h"
#include "qt/dialog_view.h"

class QAction;
class QTimer;
class QVBoxLayout;

namespace veltrano::qt {

class SurveyDialog;
class WindowStatus;

// tcp://HOST:PORT or rfc2217://HOST:PORT, the port 1 to 65535.
bool IsNetworkPortName(const std::string& name);

class MainWindow : public QDialog, public app::FeedSink {
public:
    struct Options {
        // Restore the window's size and place and the page shown at start,
        // and keep them when the window closes.
        bool remember = true;
        // The same for the port (off for the demo, whose port is made afresh).
        bool rememberPort = true;
    };
    // Where the settings live (QSettings organisation and application).
    static constexpr const char* kSettingsOrganization = "Veltrano";
    static constexpr const char* kSettingsApplication = "veltrano";

    // `feed` tells the window what the model does (it adds its parts to it).
    MainWindow(app::ModelThread& model, app::FeedFanout& feed, const Options& options);
    MainWindow(app::ModelThread& model, app::FeedFanout& feed) : MainWindow(model, feed, Options{}) {}
    ~MainWindow() override;

    app::ModelThread& model() { return model_; }
    // The main window's replica.
    ui::Replica& main() { return main_; }
    ControlBinder& binder() { return *binder_; }
    DialogView* FindView(const ui::Dialog& dialog);
    WindowStatus& status() { return *status_; }
    app::FeedFanout& feed() { return feed_; }
    // The model's latest state as the window has it.
    const app::ModelState& state() const { return state_; }
    // The replica of the model's dialog (a page, say), or nullptr.
    ui::Replica* ReplicaOf(const ui::Dialog* model) const { return model_.mirror().Find(model); }
    // The device page on show (its replica): the selected sub-tab's page of
    // the selected category, or nullptr.
    ui::Replica* CurrentPage();
    // The category's replica (a single page, or a container of pages).
    ui::Replica* Category(int index);
    // `callback` runs after the page on show has changed: at the end of the
    // operator's action (a tab clicked, a shortcut), of SelectCategory
    // (settings restored), and for a change the model makes by itself, from
    // the event loop right after.
    void OnPageChanged(std::function<void()> callback);
    // The widget that holds the panel and the category tabs: a panel docked
    // into the body layout (InstallOperatorToolkit) is a child of it.
    QWidget* PageArea() { return this; }

    // A click on a control of the window's tree as the operator's own: the
    // status bar follows it as it follows a mouse click. Nothing while the
    // buttons are locked.
    void Press(ui::Dialog& dialog, int id);
    // Ctrl+Tab (step 1) and Ctrl+Shift+Tab (-1): the next or previous page,
    // sub-tab by sub-tab, on into the next category. Ctrl+PageDown and
    // Ctrl+PageUp: the next or previous category.
    void StepPage(int step);
    void StepCategory(int step);
    void SelectCategory(int index, int subTab);

    // Work of the window's own on the model (the File menu's): `work` runs
    // on the model's thread as the operator's, cancellable, the buttons
    // locked and the status bar telling `title` and its progress; `done`
    // runs here once it ended, however.
    void RunWork(const std::string& title, std::function<void(app::MainDialog&)> work, std::function<void()> done = {});
    // Disabled while the operator's work is under way.
    void LockWhileWorking(QAction* action);
    // Buttons locked now: work of the operator's is under way.
    bool working() const { return locks_ > 0; }

    // Asks for a network port's name and uses it (the Port menu).
    void AskNetworkPort();
    // Lists the port and chooses it; kept for the next start.
    void UseNetworkPort(const std::string& name);
    // The network ports named at earlier starts, newest first.
    static std::vector<PortEntry> NetworkPortsKept();
    static constexpr int kNetworkPortsKept = 8;
    // "Find devices on the bus…" (the Port menu), shown (made if need be).
    SurveyDialog* ShowSurvey();
    // Replies on a serial port end when whole (the Port menu), kept for the next start.
    void SetCompletionByLength(bool on);

    void SaveSettings() const;
    void RestoreSettings();
    // The size a first start opens at (set when first shown, unless settings
    // placed the window): room for the largest page where the screen has it.
    QSize DefaultSize() const;

    void done(int result) override;

    // app::FeedSink
    void StateChanged(const app::ModelState& state) override { state_ = state; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Watches the edit boxes of every dialog below `dialog` (the pages).
    void WatchPageEdits(ui::Dialog& dialog);
    // Runs the page-changed callbacks if the page on show is not the last seen.
    void NotePage();
    void OnAction(ui::Replica& dialog, int id, bool done);
    void Lock(int by);
    void ApplyLock(bool greyed);

    app::ModelThread& model_;
    app::FeedFanout& feed_;
    ui::Replica& main_;
    Options options_;
    app::ModelState state_;
    ViewHooks hooks_;
    ControlBinder* binder_;
    WindowStatus* status_;
    QVBoxLayout* body_ = nullptr;  // the panel and the tabs, inside the margins
    bool placed_ = false;          // sized and placed: restored, or shown once
    std::vector<DialogView*> categories_;
    std::vector<std::function<void()>> pageChanged_;
    ui::Dialog* lastPage_ = nullptr;
    bool pageCheckPosted_ = false;
    // A page's edit box widget: its dialog and control id.
    std::map<QObject*, std::pair<ui::Dialog*, int>> pageEdits_;
    QPointer<SurveyDialog> survey_;
    QAction* networkPort_ = nullptr;
    QAction* byLength_ = nullptr;
    int locks_ = 0;  // clicks and work not yet taken
    QTimer* greyTimer_ = nullptr;
    std::vector<QAction*> lockedActions_;
};

}  // namespace veltrano::qt
