#include "qt/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/main_ids.h"
#include "qt/operator_toolkit.h"
#include "qt/survey_dialog.h"
#include "qt/window_status.h"
#include "serial/link.h"

namespace veltrano::qt {

using namespace veltrano::app;

namespace {

QSettings Settings() { return QSettings(MainWindow::kSettingsOrganization, MainWindow::kSettingsApplication); }

// The smallest window that still shows the panel, both tab strips, a few
// rows of a page and the status bar: it fits an 800x600 screen with room
// for a title bar.
constexpr QSize kSmallest(640, 400);

}  // namespace

MainWindow::MainWindow(app::ModelThread& model, app::FeedFanout& feed, const Options& options)
    : QDialog(nullptr), model_(model), feed_(feed), main_(model.window()), options_(options) {
    // Every exchange runs on the model's thread; one here would freeze the window.
    ForbidLinkWorkOnThisThread();
    setObjectName("MainDialog");
    setWindowTitle(ControlBinder::Text(main_.caption()));
    QIcon icon;
    for (int size : {16, 32, 48, 64}) icon.addPixmap(IconPixmap(kAppIcon, size));
    setWindowIcon(icon);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

    status_ = new WindowStatus(
        main_, [this] { model_.Cancel(); }, this);
    greyTimer_ = new QTimer(this);
    greyTimer_->setSingleShot(true);
    connect(greyTimer_, &QTimer::timeout, this, [this] { ApplyLock(true); });
    hooks_.changed = [this](ui::Dialog&, int) {
        status_->Refresh();
        // A change of page may come in steps (a category first, then its
        // sub-tab): look once they are in.
        if (!pageCheckPosted_) {
            pageCheckPosted_ = true;
            QTimer::singleShot(0, this, [this] {
                pageCheckPosted_ = false;
                NotePage();
            });
        }
    };
    // Every action on a replica, whichever widget it came from.
    model_.mirror().OnAction([this](ui::Replica& dialog, int id, bool done) { OnAction(dialog, id, done); });
    binder_ = new ControlBinder(main_, this);
    binder_->onChanged = [this](int id) { hooks_.changed(main_, id); };
    auto w = [this](int id) { return binder_->widget(id); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* menu = new QMenuBar(this);
    outer->setMenuBar(menu);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 6);
    body->setSpacing(6);
    outer->addLayout(body, 1);
    body_ = body;
    outer->addWidget(status_);

    auto* panel = new QHBoxLayout;
    panel->setSpacing(8);
    auto group = [&](int groupId, std::initializer_list<int> ids) {
        auto* box = static_cast<QGroupBox*>(w(groupId));
        auto* g = new QGridLayout(box);
        g->setHorizontalSpacing(6);
        int col = 0;
        for (int id : ids) g->addWidget(w(id), 0, col++);
        panel->addWidget(box, groupId == kSerialGroup ? 5 : 4);
    };
    group(kSerialGroup, {kPortList, kTestBaudRate});
    // A port on the network is typed, not found: beside the list.
    networkPort_ = new QAction("&Network port…", this);
    networkPort_->setObjectName("NetworkPort");
    networkPort_->setToolTip("A serial server on the network: tcp://HOST:PORT (raw frames) or rfc2217://HOST:PORT");
    connect(networkPort_, &QAction::triggered, this, [this] { AskNetworkPort(); });
    auto* typed = new QToolButton(w(kSerialGroup));
    typed->setDefaultAction(networkPort_);
    typed->setText("…");
    static_cast<QGridLayout*>(w(kSerialGroup)->layout())->addWidget(typed, 0, 2);
    group(kDeviceGroup, {kAddressEdit, kInquireAddress, kSetAddress});
    group(kBaudGroup, {kBaudEdit, kInquireBaud, kSetBaud});
    // The list grows with the window; it asks only for room to tell the ports apart.
    auto* ports = static_cast<QComboBox*>(w(kPortList));
    ports->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ports->setMinimumContentsLength(12);
    ports->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (int id : {kAddressEdit, kBaudEdit}) {
        auto* e = static_cast<QLineEdit*>(w(id));
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
        e->setMaximumWidth(90);
    }
    // Buttons keep the style's width where there is room, and give way to
    // their text's own width in a narrow window.
    for (int id : {kTestBaudRate, kInquireAddress, kSetAddress, kInquireBaud, kSetBaud}) {
        auto* b = static_cast<QPushButton*>(w(id));
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(ControlBinder::Text(main_.control(id).text)) + 18);
    }
    body->addLayout(panel);
    body->addWidget(w(kCategoryTabs), 1);

    DialogView::PlaceChildren(main_, *binder_, categories_, &hooks_);
    lastPage_ = CurrentPage();
    feed_.Add(this);
    feed_.Add(status_);
    // The toolkit's menus come first; Help stays the last, as operators expect.
    InstallOperatorToolkit(*this, *menu, *body);
    QMenu* port = new QMenu("&Port", menu);
    port->setObjectName("PortMenu");
    menu->insertMenu(menu->actions().size() > 1 ? menu->actions()[1] : nullptr, port);
    port->addAction(networkPort_);
    QAction* survey = port->addAction("&Find devices on the bus…", this, [this] { ShowSurvey(); });
    survey->setObjectName("FindDevices");
    LockWhileWorking(survey);
    byLength_ = port->addAction("&End replies when whole");
    byLength_->setObjectName("CompleteByLength");
    byLength_->setCheckable(true);
    byLength_->setToolTip(
        "Faster: a reply ends as soon as its length is in with a valid CRC, not after 30 ms of silence "
        "(network ports always do)");
    connect(byLength_, &QAction::toggled, this, [this](bool on) { SetCompletionByLength(on); });
    QMenu* help = menu->addMenu("&Help");
    help->addAction(ControlBinder::Text(kAboutMenuText), this, [this] {
        model_.mirror().Do(main_, 0, [](ui::Dialog& m) { static_cast<app::MainDialog&>(m).SysCommand(kAboutCommand); });
    });
    binder_->SyncAll();
    binder_->widget(kPortList)->setToolTip("The port \"Test Baud Rate\" tries; only the test opens it");
    binder_->widget(kTestBaudRate)
        ->setToolTip("Short frame at 2400, 4800 and 9600 baud, then the communication registers at address 255 and 0");

    // Enter or Escape on the connection panel's controls ends the program.
    // Not on the category tabs: the pages live inside them, and keys their
    // controls leave unhandled travel up through the tab control to this
    // window, where they end nothing.
    for (int id : main_.controlOrder())
        if (id != kCategoryTabs) w(id)->installEventFilter(this);
    for (ui::Dialog* category : main_.children()) WatchPageEdits(*category);
    if (auto* tabs = dynamic_cast<TabArea*>(w(kCategoryTabs))) {
        // Fourteen categories side by side: keep the tabs tight; a window
        // narrower than the strip scrolls it.
        tabs->bar()->setStyleSheet(
            "QTabBar::tab { padding: 5px 7px; margin-right: 1px; border: 1px solid #a8a8a8;"
            " border-bottom: none; border-top-left-radius: 3px; border-top-right-radius: 3px;"
            " background: #dedede; }"
            "QTabBar::tab:selected { background: #fafafa; margin-bottom: -1px; }"
            "QTabBar::tab:!selected:hover { background: #ebebeb; }");
    }

    auto shortcut = [this](QKeySequence keys, void (MainWindow::*step)(int), int by) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, step, by] { (this->*step)(by); });
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), &MainWindow::StepPage, 1);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), &MainWindow::StepPage, -1);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), &MainWindow::StepCategory, 1);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), &MainWindow::StepCategory, -1);

    setMinimumSize(minimumSizeHint().expandedTo(kSmallest));
    if (options_.remember) RestoreSettings();
    status_->Refresh();
}

void MainWindow::showEvent(QShowEvent* event) {
    // The sizes the tabs and pages ask for are final only now: a first start
    // opens at the default size measured from them.
    if (!placed_) {
        placed_ = true;
        // Layouts keep the hints they measured while the pages were being
        // placed and polished (each layout item caches its widget's hint);
        // measure afresh.
        for (QWidget* w : findChildren<QWidget*>()) w->updateGeometry();
        for (QLayout* l : findChildren<QLayout*>()) l->invalidate();
        setMinimumSize(minimumSizeHint().expandedTo(kSmallest));
        resize(DefaultSize());
    }
    QDialog::showEvent(event);
}

MainWindow::~MainWindow() {
    model_.mirror().OnAction(nullptr);
    feed_.Remove(status_);
    feed_.Remove(this);
}

namespace {
// The tab control of a container of pages (0: a category that is one page).
int SubTabControl(const ui::Dialog& category) {
    for (int id : category.controlOrder())
        if (category.control(id).kind == ui::Kind::Tab) return id;
    return 0;
}
int PageCount(const ui::Dialog& category) { return static_cast<int>(category.children().size()); }
}  // namespace

ui::Replica* MainWindow::Category(int index) {
    const auto& categories = main_.children();
    if (index < 0 || index >= static_cast<int>(categories.size())) return nullptr;
    return static_cast<ui::Replica*>(categories[static_cast<size_t>(index)]);
}

ui::Replica* MainWindow::CurrentPage() {
    ui::Replica* category = Category(main_.GetTabSel(kCategoryTabs));
    if (!category || category->children().empty()) return category;
    const int sub = category->GetTabSel(SubTabControl(*category));
    if (sub < 0 || sub >= PageCount(*category)) return nullptr;
    return static_cast<ui::Replica*>(category->children()[static_cast<size_t>(sub)]);
}

void MainWindow::OnPageChanged(std::function<void()> callback) {
    if (callback) pageChanged_.push_back(std::move(callback));
}

void MainWindow::NotePage() {
    ui::Dialog* page = CurrentPage();
    if (page == lastPage_) return;
    lastPage_ = page;
    // A copy: a callback may add another.
    const auto callbacks = pageChanged_;
    for (const auto& callback : callbacks) callback();
}

DialogView* MainWindow::FindView(const ui::Dialog& dialog) {
    for (DialogView* v : categories_)
        if (DialogView* found = v->FindView(dialog)) return found;
    return nullptr;
}

QSize MainWindow::DefaultSize() const {
    // The window's own hint holds the page showing now; make room for the
    // tallest page, and for the widest with the margins around it.
    QSize showing, largest;
    int width = sizeHint().width();
    for (DialogView* category : categories_) {
        category->ForEach([&](DialogView& v) {
            if (!v.isPage()) return;
            const QSize hint = v.pageHint();
            largest = largest.expandedTo(hint);
            QWidget* placed = v.placed();
            if (placed->isVisibleTo(this)) showing = showing.expandedTo(hint);
            int margins = 0;
            for (const QWidget* w = placed->parentWidget(); w; w = w->parentWidget()) {
                if (const QLayout* l = w->layout())
                    margins += l->contentsMargins().left() + l->contentsMargins().right();
                if (w == this) break;
            }
            width = std::max(
                width, hint.width() + margins + body_->contentsMargins().left() + body_->contentsMargins().right());
        });
    }
    QSize want(width, sizeHint().height() + std::max(0, largest.height() - showing.height()));
    if (const QScreen* s = screen()) {
        // Leave room for a title bar and the frame.
        const QSize room = s->availableGeometry().size() - QSize(16, 40);
        want = want.boundedTo(room);
    }
    return want.expandedTo(minimumSize());
}

void MainWindow::SaveSettings() const {
    if (!options_.remember) return;
    QSettings s = Settings();
    s.setValue("window/geometry", saveGeometry());
    if (options_.rememberPort) {
        // The port in use; before any is opened, the one chosen in the list.
        const app::LinkView& link = state_.link;
        const std::string port = link.open ? link.path : link.selected;
        if (!port.empty()) s.setValue("connection/port", QString::fromStdString(port));
    }
    const int category = main_.GetTabSel(kCategoryTabs);
    s.setValue("navigation/category", category);
    int subTab = 0;
    if (auto* c = const_cast<MainWindow*>(this)->Category(category); c && !c->children().empty())
        subTab = c->GetTabSel(SubTabControl(*c));
    s.setValue("navigation/subTab", subTab);
}

void MainWindow::RestoreSettings() {
    QSettings s = Settings();
    const QByteArray geometry = s.value("window/geometry").toByteArray();
    if (!geometry.isEmpty()) placed_ = restoreGeometry(geometry);
    if (options_.rememberPort) {
        const std::string port = s.value("connection/port").toString().toStdString();
        const auto& ports = state_.portPaths;
        for (size_t i = 0; i < ports.size(); ++i)
            if (!port.empty() && ports[i] == port)
                model_.Act([i](app::MainDialog& m) { m.SetCurSel(kPortList, static_cast<int>(i)); });
    }
    if (s.contains("navigation/category"))
        SelectCategory(s.value("navigation/category").toInt(), s.value("navigation/subTab", 0).toInt());
    byLength_->setChecked(s.value("connection/completeByLength", false).toBool());
}

void MainWindow::SelectCategory(int index, int subTab) {
    ui::Replica* category = Category(index);
    if (!category) return;
    // As clicks on the tabs would: the model shows and hides the pages.
    main_.SelectTab(kCategoryTabs, index);
    if (subTab >= 0 && subTab < PageCount(*category)) category->SelectTab(SubTabControl(*category), subTab);
    status_->Refresh();
    NotePage();
}

void MainWindow::StepCategory(int step) {
    const int count = static_cast<int>(main_.children().size());
    const int current = std::max(0, main_.GetTabSel(kCategoryTabs));
    const int next = ((current + step) % count + count) % count;
    main_.SelectTab(kCategoryTabs, next);
    status_->Refresh();
    NotePage();
}

void MainWindow::StepPage(int step) {
    const int count = static_cast<int>(main_.children().size());
    const int current = std::max(0, main_.GetTabSel(kCategoryTabs));
    if (ui::Replica* c = Category(current); c && !c->children().empty()) {
        const int sub = c->GetTabSel(SubTabControl(*c)) + step;
        if (sub >= 0 && sub < PageCount(*c)) {
            c->SelectTab(SubTabControl(*c), sub);
            status_->Refresh();
            NotePage();
            return;
        }
    }
    // Past the last sub-tab: the next category from its first page (its
    // last, going back).
    const int next = ((current + step) % count + count) % count;
    const ui::Replica* c = Category(next);
    SelectCategory(next, step > 0 || !c || c->children().empty() ? 0 : PageCount(*c) - 1);
}

void MainWindow::Press(ui::Dialog& dialog, int id) {
    if (binder_->locked()) return;
    dialog.Click(id);
}

void MainWindow::OnAction(ui::Replica& dialog, int id, bool done) {
    const bool click = id && dialog.Has(id) &&
                       (dialog.control(id).kind == ui::Kind::Button || dialog.control(id).kind == ui::Kind::CheckBox);
    if (done) {
        status_->ActionDone(&dialog, id);
        if (click) Lock(-1);
        NotePage();
    } else {
        status_->ActionBegins(&dialog, id);
        if (click) Lock(1);
    }
}

void MainWindow::RunWork(const std::string& title, std::function<void(app::MainDialog&)> work,
                         std::function<void()> done) {
    status_->WorkBegins(title);
    Lock(1);
    model_.Act(std::move(work), [this, done = std::move(done)] {
        Lock(-1);
        status_->WorkDone();
        if (done) done();
    });
}

bool IsNetworkPortName(const std::string& name) {
    for (const char* scheme : {"tcp://", "rfc2217://"}) {
        const std::string prefix = scheme;
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const size_t colon = rest.rfind(':');
        if (colon == 0 || colon == std::string::npos || colon + 1 >= rest.size()) return false;
        const std::string port = rest.substr(colon + 1);
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
        const int number = std::stoi(port);
        return number >= 1 && number <= 65535;
    }
    return false;
}

void MainWindow::AskNetworkPort() {
    bool ok = false;
    const QString typed = QInputDialog::getText(
        this, "Network port", "A serial server on the network:\ntcp://HOST:PORT (raw frames) or rfc2217://HOST:PORT",
        QLineEdit::Normal, "tcp://", &ok);
    if (!ok) return;
    const std::string name = typed.trimmed().toStdString();
    if (!IsNetworkPortName(name)) {
        QMessageBox::information(
            this, "Network port",
            "\"" + typed.trimmed() + "\" is not a network port: tcp://HOST:PORT or rfc2217://HOST:PORT");
        return;
    }
    UseNetworkPort(name);
}

void MainWindow::UseNetworkPort(const std::string& name) {
    model_.Act([name](app::MainDialog& m) { m.AddPort(PortEntry{name, "network"}); });
    if (!options_.remember) return;
    QSettings s = Settings();
    QStringList known = s.value("connection/networkPorts").toStringList();
    known.removeAll(QString::fromStdString(name));
    known.prepend(QString::fromStdString(name));
    s.setValue("connection/networkPorts", known.mid(0, kNetworkPortsKept));
}

SurveyDialog* MainWindow::ShowSurvey() {
    if (!survey_) {
        survey_ = new SurveyDialog(*this);
        survey_->setAttribute(Qt::WA_DeleteOnClose);
    }
    survey_->show();
    survey_->raise();
    return survey_;
}

void MainWindow::SetCompletionByLength(bool on) {
    model_.Act([on](app::MainDialog& m) { m.link().wire().SetCompletionByLength(on); });
    if (options_.remember) Settings().setValue("connection/completeByLength", on);
}

std::vector<PortEntry> MainWindow::NetworkPortsKept() {
    std::vector<PortEntry> ports;
    for (const QString& name : Settings().value("connection/networkPorts").toStringList())
        if (IsNetworkPortName(name.toStdString())) ports.push_back(PortEntry{name.toStdString(), "network"});
    return ports;
}

void MainWindow::LockWhileWorking(QAction* action) {
    lockedActions_.push_back(action);
    action->setEnabled(locks_ == 0);
}

void MainWindow::Lock(int by) {
    const bool was = locks_ > 0;
    locks_ = std::max(0, locks_ + by);
    const bool now = locks_ > 0;
    if (was == now) return;
    if (now) {
        // Drawn disabled only once the work takes a moment: a quick read
        // does not flash every button.
        ApplyLock(false);
        greyTimer_->start(WindowStatus::kBusyAfterMs);
    } else {
        greyTimer_->stop();
        ApplyLock(false);
    }
}

void MainWindow::ApplyLock(bool greyed) {
    const bool locked = locks_ > 0;
    greyed = greyed && locked;
    binder_->SetLocked(locked, greyed);
    for (DialogView* category : categories_)
        category->ForEach([&](DialogView& v) { v.binder().SetLocked(locked, greyed); });
    for (QAction* a : lockedActions_) a->setEnabled(!locked);
}

void MainWindow::done(int result) {
    SaveSettings();
    QDialog::done(result);
}

void MainWindow::WatchPageEdits(ui::Dialog& dialog) {
    if (DialogView* view = FindView(dialog)) {
        for (int id : dialog.controlOrder()) {
            if (dialog.control(id).kind != ui::Kind::Edit) continue;
            if (QWidget* edit = view->binder().widget(id)) {
                edit->installEventFilter(this);
                pageEdits_[edit] = {&dialog, id};
            }
        }
    }
    for (ui::Dialog* child : dialog.children()) WatchPageEdits(*child);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool escape = key->key() == Qt::Key_Escape;
    if (!enter && !escape) return QDialog::eventFilter(watched, event);
    if (auto it = pageEdits_.find(watched); it != pageEdits_.end()) {
        // Enter in a row's box presses its Set up, as a click would (not
        // while "Real Time" has it disabled); Escape does nothing.
        ui::Dialog& page = *it->second.first;
        if (enter)
            if (const int button = page.EnterButton(it->second.second)) Press(page, button);
        return true;
    }
    if (enter && qobject_cast<QPushButton*>(watched)) {
        // A dialog's focused push button is its default: Enter presses it
        // (after a click on Inquire, Enter must not end the program).
        for (int id : main_.controlOrder())
            if (binder_->widget(id) == watched) {
                if (main_.IsEnabled(id)) Press(main_, id);
                return true;
            }
    }
    model_.mirror().Do(main_, 0, [enter](ui::Dialog& m) {
        if (enter)
            m.KeyEnter();
        else
            m.KeyEscape();
    });
    return true;
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Keys from the pages' controls end nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    QDialog::closeEvent(event);
}

}  // namespace veltrano::qt
