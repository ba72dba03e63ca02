/*
 * Builds the operator's tools into the main window: two hidden panels (traffic and trend plot) at
 * the foot of the body, plus File and View menu entries, and follows the model through the
 * window's feed. The constructor adds the traffic view and the toolkit itself to the feed, and the
 * destructor takes them out again. PageShown resets the trend when another page comes on show.
 * TickSampled passes each sample of that page to the trend and, while a log of the same page is
 * open, writes it to the CSV file. A log starts either from the menu through ToggleLog, which asks
 * for a file and may ask questions, or by calling StartLog directly; "Inquire every row" runs as
 * window work on the model's thread.
 */
#include "qt/operator_toolkit.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/main_dialog.h"
#include "app/page_actions.h"
#include "app/status_words.h"
#include "pages/device_page.h"
#include "qt/main_window.h"
#include "qt/settings_actions.h"
#include "qt/traffic_view.h"
#include "qt/trend_plot.h"

namespace veltrano::qt {

// The window owns the toolkit as its QObject child, so the pointer returned by new need not be
// kept; Of finds the toolkit again by its object name.
void InstallOperatorToolkit(MainWindow& window, QMenuBar& menus, QVBoxLayout& body) {
    new OperatorToolkit(window, menus, body);
}

// Finds the toolkit by the name set in the constructor; nullptr if InstallOperatorToolkit was
// never called for this window.
OperatorToolkit* OperatorToolkit::Of(MainWindow& window) {
    return window.findChild<OperatorToolkit*>("OperatorToolkit");
}

OperatorToolkit::OperatorToolkit(MainWindow& window, QMenuBar& menus, QVBoxLayout& body)
    : QObject(&window), window_(window), feed_(window.feed()) {
    setObjectName("OperatorToolkit");
    traffic_ = new TrafficView(&window);
    trend_ = new TrendPlot(&window);
    // Off by default and modest in height: the window's first size is
    // measured from what shows.
    traffic_->hide();
    trend_->hide();
    traffic_->setMinimumHeight(200);
    trend_->setMinimumHeight(280);
    // Both panels go after what the window already put in the body, so they sit below the page
    // area, the trend above the traffic view.
    body.addWidget(trend_, 0);
    body.addWidget(traffic_, 0);

    QMenu* file = menus.addMenu("&File");
    file->setObjectName("FileMenu");
    inquireAll_ = file->addAction("&Inquire every row", this, [this] { InquireEveryRow(); });
    inquireAll_->setObjectName("InquireEveryRow");
    inquireAll_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    // Greyed out while the operator's work is under way, so a second inquiry cannot start during
    // one.
    window.LockWhileWorking(inquireAll_);
    file->addSeparator();
    new SettingsActions(window, *file);
    file->addSeparator();
    logAction_ = file->addAction("Log to &file…");
    logAction_->setObjectName("LogToFile");
    logAction_->setCheckable(true);
    // Connected to triggered, not toggled: the setChecked calls in StartLog, StopLog and ToggleLog
    // emit no triggered signal, so they never re-enter ToggleLog.
    connect(logAction_, &QAction::triggered, this, [this](bool on) { ToggleLog(on); });

    QMenu* view = menus.addMenu("&View");
    view->setObjectName("ViewMenu");
    showTraffic_ = view->addAction("&Traffic");
    showTraffic_->setObjectName("ShowTraffic");
    showTraffic_->setCheckable(true);
    // Unlike the log entry, this follows toggled, so a setChecked from code also shows or hides
    // the panel.
    connect(showTraffic_, &QAction::toggled, this, [this](bool on) { ShowPanel(traffic_, on); });
    showTrend_ = view->addAction("Trend &plot");
    showTrend_->setObjectName("ShowTrend");
    showTrend_->setCheckable(true);
    connect(showTrend_, &QAction::toggled, this, [this](bool on) { ShowPanel(trend_, on); });

    feed_.Add(traffic_);
    feed_.Add(this);
}

OperatorToolkit::~OperatorToolkit() {
    // The window is half destroyed here (we are one of its children): the
    // feed is reached through our own reference, never through the window.
    feed_.Remove(this);
    feed_.Remove(traffic_);
}

void OperatorToolkit::PageShown(const app::PageFacts& page) {
    // Only the page pointer is compared: a repeated report for the same page keeps the trend's
    // samples.
    if (page.page == page_.page) return;
    page_ = page;
    // A null page resets the trend to the given columns with an empty label.
    trend_->Reset(page.columns, page.page ? PageLabel() : QString());
}

void OperatorToolkit::ShowPanel(QWidget* panel, bool on) {
    panel->setVisible(on);
    // A maximised or full-screen window keeps its size, and hiding a panel never shrinks the
    // window.
    if (!on || window_.isMaximized() || window_.isFullScreen()) return;
    // A panel squeezed below its own height would clip its lower edge: the
    // window grows by what is missing, as far as the screen allows.
    window_.layout()->activate();
    // activate makes the minimum include the panel just shown. Example: window 600 high, minimum
    // now 760, screen area 700 high: the window is resized to 700.
    const int need = window_.layout()->minimumSize().height();
    int height = std::max(window_.height(), need);
    if (const QScreen* screen = window_.screen()) height = std::min(height, screen->availableGeometry().height());
    if (height > window_.height()) window_.resize(window_.width(), height);
}

// A page with an empty label falls back to its class name.
QString OperatorToolkit::PageLabel() const {
    // Tab texts double their ampersands.
    return QString::fromStdString(app::PlainLabel(page_.label.empty() ? page_.className : page_.label));
}

void OperatorToolkit::TickSampled(const ui::Dialog* page, const app::Sample& sample) {
    // Samples of any other page are dropped, from the trend and from the log alike.
    if (page != page_.page) return;
    trend_->Add(sample);
    // Rows are written only while the page the log was started for is on show; on another page,
    // log_ stays open but gets no rows.
    if (log_ && logPage_ == page) {
        std::string error;
        if (log_->WriteRow(sample, &error)) {
            ++rows_;
        } else {
            // The log is stopped before the warning box is shown, so no later tick tries the
            // failing file again.
            StopLog();
            QMessageBox::warning(&window_, "Log to file", "Logging stopped: " + QString::fromStdString(error));
        }
    }
}

void OperatorToolkit::InquireEveryRow() {
    // The page is read from the window's copy of the model state and checked again on the model's
    // thread, because the operator may change page before the work runs.
    const ui::Dialog* page = window_.state().page;
    if (!page) return;
    window_.RunWork("Inquire every row", [page](app::MainDialog& main) {
        // The page the operator saw when asking, if it is still the one on show.
        if (pages::DevicePage* p = main.VisiblePage(); p == page) app::InquireEveryRow(*p);
    });
}

bool OperatorToolkit::StartLog(const QString& path, QString* error, const std::function<bool(const QString&)>& replace,
                               bool* appended) {
    // Any earlier log is closed first, even when this start then fails.
    StopLog();
    const ui::Dialog* page = page_.page;
    if (!page) {
        if (error) *error = "No device page is showing.";
        return false;
    }
    auto log = std::make_unique<app::CsvLog>();
    std::string why;
    const auto& columns = page_.columns;
    // The first try never replaces the file. A file holding another log is replaced only if
    // `replace` exists and answers yes; without it, OtherHeader falls through to failure, with
    // `why` as the reason.
    app::CsvLog::Start start = log->OpenFor(path.toStdString(), columns, false, &why);
    if (start == app::CsvLog::Start::OtherHeader && replace &&
        replace(QString::fromStdString(why) + ".\n\nReplace it with a new log of this page?"))
        start = log->OpenFor(path.toStdString(), columns, true, &why);
    if (start != app::CsvLog::Start::Created && start != app::CsvLog::Start::Appended) {
        if (error) *error = QString::fromStdString(why);
        return false;
    }
    if (appended) *appended = start == app::CsvLog::Start::Appended;
    // Only a successful open installs the new log and resets the row count.
    log_ = std::move(log);
    logPage_ = page;
    logPath_ = path;
    rows_ = 0;
    logAction_->setChecked(true);
    logAction_->setText("Stop logging to " + path);
    return true;
}

void OperatorToolkit::StopLog() {
    if (log_) log_->Close(nullptr);
    log_.reset();
    logPage_ = nullptr;
    logAction_->setChecked(false);
    logAction_->setText("Log to &file…");
}

void OperatorToolkit::ToggleLog(bool on) {
    if (!on) {
        StopLog();
        return;
    }
    // Qt checked the action on the click; it ends up checked only through StartLog's success.
    logAction_->setChecked(false);  // until a file is chosen
    if (!page_.page) return;
    const QString className = QString::fromStdString(page_.className);
    // An existing log is continued, not replaced: the question comes only for a file of another log.
    const QString path =
        QFileDialog::getSaveFileName(&window_, "Log to file", className + ".csv", "CSV files (*.csv);;All files (*)",
                                     nullptr, QFileDialog::DontConfirmOverwrite);
    // An empty path means the file dialog was cancelled; the action stays unchecked.
    if (path.isEmpty()) return;
    QString error;
    bool appended = false;
    auto replace = [this](const QString& question) {
        return QMessageBox::question(&window_, "Log to file", question, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    if (!StartLog(path, &error, replace, &appended)) {
        QMessageBox::warning(&window_, "Log to file", "Cannot log to " + path + ": " + error);
    } else if (const bool realTime = window_.state().page == page_.page && window_.state().realTime;
               appended || !realTime) {
        QString text =
            (appended ? "Appending to " + path + ", which holds a log of this page" : "Logging " + className) + ".";
        if (!realTime) text += " A row is written each second while its \"Real Time\" box is checked.";
        QMessageBox::information(&window_, "Log to file", text);
    }
}

}  // namespace veltrano::qt
