#include "qt/window_status.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QTime>
#include <QTimer>

#include "app/main_ids.h"
#include "ui/mirror.h"

namespace veltrano::qt {

StatusField::StatusField(QWidget* parent) : QFrame(parent) {
    // The bar shares its width by stretch, not by the length of the texts.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void StatusField::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setToolTip(text);
    setAccessibleName(text);
    if (sizePolicy().horizontalPolicy() != QSizePolicy::Ignored) updateGeometry();
    update();
}

void StatusField::setNotice(bool notice) {
    if (notice == notice_) return;
    notice_ = notice;
    update();
}

QSize StatusField::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return QSize(fm.horizontalAdvance(text_) + 16, fm.height() + 4);
}

QSize StatusField::minimumSizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return QSize(fm.averageCharWidth() * 6, fm.height() + 4);
}

void StatusField::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    if (notice_) {
        // A pale amber band; the words say the same without it.
        p.fillRect(rect(), QColor(0xff, 0xe0, 0x82));
        p.setPen(QColor(0x20, 0x20, 0x20));
    } else {
        p.setPen(palette().color(QPalette::WindowText));
    }
    const QRect r = contentsRect().adjusted(6, 0, -6, 0);
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text_, Qt::ElideRight, r.width()));
}

WindowStatus::WindowStatus(const ui::Replica& main, std::function<void()> cancel, QWidget* parent)
    : QStatusBar(parent),
      main_(main),
      cancelWork_(std::move(cancel)),
      connection_(new StatusField(this)),
      selection_(new StatusField(this)),
      outcome_(new StatusField(this)),
      realTime_(new StatusField(this)),
      cancel_(new QPushButton("Cancel", this)),
      busyTimer_(new QTimer(this)) {
    setObjectName("StatusBar");
    connection_->setObjectName("StatusConnection");
    selection_->setObjectName("StatusSelection");
    outcome_->setObjectName("StatusOutcome");
    realTime_->setObjectName("StatusRealTime");
    cancel_->setObjectName("StatusCancel");
    cancel_->setToolTip("Stop the work under way before its next exchange");
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (cancelWork_) cancelWork_();
    });
    busyTimer_->setSingleShot(true);
    connect(busyTimer_, &QTimer::timeout, this, [this] {
        if (actions_ > 0) ShowBusy();
    });
    selection_->setNotice(true);
    selection_->hide();
    // The port, the selection note and Real Time take the room their words
    // need, the outcome the rest; each is cut short (whole in its tooltip)
    // rather than widen the window.
    for (StatusField* f : {connection_, selection_, realTime_})
        f->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row_ = new QWidget(this);
    grid_ = new QGridLayout(row_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(10);
    grid_->setVerticalSpacing(0);
    for (StatusField* f : {connection_, selection_, outcome_, realTime_}) f->setParent(row_);
    addWidget(row_, 1);
    addPermanentWidget(cancel_);
    Arrange(false);
    setStyleSheet("QStatusBar { border-top: 1px solid palette(mid); }");
    outcome_->setText("No transaction yet");
    Refresh();
}

WindowStatus::~WindowStatus() { EndBusy(); }

app::LinkView WindowStatus::View() const {
    app::LinkView v = state_.link;
    v.testing = testing_;
    v.scan = scan_;
    return v;
}

void WindowStatus::Arrange(bool twoRows) {
    if (grid_->count() && twoRows == twoRows_) return;
    twoRows_ = twoRows;
    for (StatusField* f : {connection_, selection_, outcome_, realTime_}) grid_->removeWidget(f);
    for (int c = 0; c < 4; ++c) grid_->setColumnStretch(c, 0);
    if (twoRows) {
        // The port and Real Time above, the outcome (and a selection note) below.
        grid_->addWidget(connection_, 0, 0, 1, 2);
        grid_->addWidget(realTime_, 0, 2);
        grid_->addWidget(outcome_, 1, 0);
        grid_->addWidget(selection_, 1, 1, 1, 2);
        grid_->setColumnStretch(0, 1);
    } else {
        grid_->addWidget(connection_, 0, 0);
        grid_->addWidget(selection_, 0, 1);
        grid_->addWidget(outcome_, 0, 2);
        grid_->addWidget(realTime_, 0, 3);
        grid_->setColumnStretch(2, 1);
    }
}

void WindowStatus::resizeEvent(QResizeEvent* event) {
    // One line where the three fields have room for their usual words; two
    // in a narrow window. Decided by the width alone, so the bar does not
    // change height as the words change.
    Arrange(width() < fontMetrics().averageCharWidth() * kOneRowChars);
    QStatusBar::resizeEvent(event);
}

void WindowStatus::Refresh() {
    const app::LinkView v = View();
    connection_->setText(QString::fromStdString(app::ConnectionWords(v)));
    const QString mismatch = QString::fromStdString(app::SelectionWords(v));
    selection_->setText(mismatch);
    selection_->setVisible(!mismatch.isEmpty());
    const ui::Dialog* page = state_.realTime ? state_.page : nullptr;
    if (page != polled_) {
        polled_ = page;
        reads_ = failures_ = 0;
    }
    realTime_->setText(QString::fromStdString(app::RealTimeWords(page ? state_.pageLabel : "", reads_, failures_)));
}

void WindowStatus::SetOutcome(const std::string& what) {
    outcome_->setText(QTime::currentTime().toString("HH:mm:ss") + " " + QString::fromStdString(what));
}

QString WindowStatus::BusyText() const {
    std::string s = work_.empty() ? "" : work_ + ": ";
    if (!progress_.empty()) s += progress_ + (activity_.empty() ? "" : " · ");
    return QString::fromStdString(s + activity_) + "…";
}

void WindowStatus::ShowBusy() {
    // Only the operator's own work is theirs to wait for, and to cancel; a
    // real-time tick shows what it tries and nothing more.
    if (actions_ > 0) {
        if (!QGuiApplication::overrideCursor()) QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        cancel_->show();
    }
    if (busy_) return;
    busy_ = true;
    outcome_->setText(BusyText());
    Refresh();
}

void WindowStatus::EndBusy() {
    if (busyTimer_) busyTimer_->stop();
    if (cancel_) cancel_->hide();
    if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    busy_ = false;
}

void WindowStatus::Activity(const std::string& what) {
    activity_ = what;
    pending_ = true;
    if (!busy_) return;
    // Between the passes of a scan, or the reads of a page: say what is next.
    outcome_->setText(BusyText());
    Refresh();
}

void WindowStatus::Waiting(int waitedMs) {
    if (waitedMs >= kBusyAfterMs) ShowBusy();
}

void WindowStatus::Progress(const std::string& step) {
    // A new step: the exchange before it is done with.
    progress_ = step;
    activity_.clear();
    pending_ = false;
    if (busy_) outcome_->setText(BusyText());
}

void WindowStatus::TransactionEnded(const Outcome& outcome) {
    SetOutcome(app::TransactionWords(pending_ ? activity_ : "", outcome.function, outcome.reg) + ": " +
               DescribeVerdict(outcome.verdict));
    pending_ = false;
    if (pollDepth_ > 0 && polled_) {
        ++reads_;
        if (!outcome.verdict.ok()) ++failures_;
    }
    Refresh();
}

void WindowStatus::News(app::LinkWatch::Event, const std::string& text) {
    SetOutcome(text);
    Refresh();
}

void WindowStatus::StateChanged(const app::ModelState& state) {
    state_ = state;
    Refresh();
}

namespace {
app::LinkView::Scan ScanOf(const std::string& resultText) {
    if (resultText.empty()) return app::LinkView::Scan::None;
    if (resultText.rfind("Serial port open failed!", 0) == 0) return app::LinkView::Scan::OpenFailed;
    if (resultText.rfind("End of Test UnKnow BaudRate", 0) == 0) return app::LinkView::Scan::NothingFound;
    return app::LinkView::Scan::Found;
}
}  // namespace

void WindowStatus::FinishPending() {
    if (cancelled_) return;
    if (testing_) {
        scan_ = ScanOf(state_.scanResult);
        pending_ = false;
        switch (scan_) {
            case app::LinkView::Scan::Found: SetOutcome("Test Baud Rate: device found"); break;
            case app::LinkView::Scan::NothingFound: SetOutcome("Test Baud Rate: no device answered"); break;
            case app::LinkView::Scan::OpenFailed: SetOutcome("Test Baud Rate: the port could not be opened"); break;
            case app::LinkView::Scan::None:
            case app::LinkView::Scan::Surveyed: break;
        }
        return;
    }
    if (!pending_) return;
    pending_ = false;
    // An exchange that told no verdict: only whether something came.
    SetOutcome(app::TransactionWords(activity_, 0, 0) + ": " + app::UnjudgedWords(state_.replyLength));
}

void WindowStatus::MessageComing() {
    EndBusy();
    FinishPending();
    Refresh();
}

void WindowStatus::Cancelled() {
    cancelled_ = true;
    // The exchange it was about to start never left.
    const std::string next = pending_ && !activity_.empty() ? " before " + activity_ : "";
    pending_ = false;
    if (testing_)
        SetOutcome("Test Baud Rate: cancelled" + next + "; the port is as it was before");
    else
        SetOutcome((work_.empty() ? std::string() : work_ + ": ") + "cancelled" + next);
    EndBusy();
    Refresh();
}

void WindowStatus::ActionBegins(const ui::Dialog* dialog, int controlId) {
    if (actions_++ == 0) {
        cancelled_ = false;
        progress_.clear();
        busyTimer_->start(kBusyAfterMs);
    }
    if (dialog == &main_ && controlId == app::kTestBaudRate && main_.IsEnabled(app::kTestBaudRate)) {
        testing_ = true;
        pending_ = false;
    }
}

void WindowStatus::ActionDone(const ui::Dialog* dialog, int controlId) {
    if (actions_ > 0) --actions_;
    if (actions_ > 0) return;
    EndBusy();
    FinishPending();
    progress_.clear();
    if (testing_ && dialog == &main_ && controlId == app::kTestBaudRate) testing_ = false;
    Refresh();
}

void WindowStatus::WorkBegins(const std::string& title) {
    work_ = title;
    ActionBegins(nullptr, 0);
}

void WindowStatus::WorkDone() {
    ActionDone(nullptr, 0);
    if (actions_ == 0) work_.clear();
}

void WindowStatus::DeviceChosen(const app::SurveyHit& device, bool opened) {
    // Whatever the last Test Baud Rate found, this is the device now.
    scan_ = opened ? app::LinkView::Scan::Surveyed : app::LinkView::Scan::OpenFailed;
    SetOutcome(opened ? "Find devices: using address " + std::to_string(device.address) + " at " +
                            std::to_string(device.baud) + " baud"
                      : "Find devices: the port could not be opened");
    Refresh();
}

void WindowStatus::TimerBegins(const ui::Dialog* dialog, int timerId) {
    if (dialog != &main_.model() || timerId != app::kPollTimer) return;
    ++pollDepth_;
    Refresh();  // counts start afresh when another page is polled
}

void WindowStatus::TimerDone(const ui::Dialog* dialog, int timerId) {
    if (dialog == &main_.model() && timerId == app::kPollTimer && pollDepth_ > 0) --pollDepth_;
    // A tick inside the operator's work leaves the work's busy state alone.
    if (actions_ == 0) {
        EndBusy();
        FinishPending();
    }
    Refresh();
}

}  // namespace veltrano::qt
