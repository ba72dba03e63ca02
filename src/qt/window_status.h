#pragma once
// The main window's status bar: the port in use with its rate, address and
// route; how the last transaction ended and when; what Real Time polls and
// how often it failed. While the operator's work waits longer than about
// 200 ms it shows what is being tried, with a busy cursor and a Cancel
// button; the window goes on answering meanwhile (the model has a thread
// of its own).
#include <QFrame>
#include <QGridLayout>
#include <QStatusBar>
#include <chrono>
#include <functional>
#include <string>

#include "app/model_thread.h"
#include "app/status_words.h"
#include "app/survey.h"

class QPushButton;
class QTimer;

namespace veltrano::ui {
class Dialog;
class Replica;
}  // namespace veltrano::ui

namespace veltrano::qt {

// One field of the bar: its text elided to the room it gets, never widening
// the window; the whole text in its tooltip.
class StatusField : public QFrame {
public:
    explicit StatusField(QWidget* parent);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    // Drawn as a notice (a mismatch the operator should see).
    void setNotice(bool notice);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool notice_ = false;
};

class WindowStatus : public QStatusBar, public app::FeedSink {
public:
    static constexpr int kBusyAfterMs = 200;
    // Narrower than this many average characters, the bar takes two lines.
    static constexpr int kOneRowChars = 170;

    // `main` is the main window's replica; `cancel` stops the work under way.
    WindowStatus(const ui::Replica& main, std::function<void()> cancel, QWidget* parent);
    ~WindowStatus() override;

    // A user action (a click, a key, a selection) on `dialog`'s control
    // starts, or the model has taken it.
    void ActionBegins(const ui::Dialog* dialog, int controlId);
    void ActionDone(const ui::Dialog* dialog, int controlId);
    // Longer work of the operator's (the File menu's) starts and ends: it
    // can be cancelled; `title` names it beside its progress.
    void WorkBegins(const std::string& title);
    void WorkDone();
    // A device the survey found was chosen: the port is open on it, or
    // could not be opened.
    void DeviceChosen(const app::SurveyHit& device, bool opened);
    // Fields again from the model's state.
    void Refresh();

    // What the model tells (app::FeedSink).
    void Activity(const std::string& what) override;
    void Waiting(int waitedMs) override;
    void Progress(const std::string& step) override;
    void TransactionEnded(const Outcome& outcome) override;
    void News(app::LinkWatch::Event event, const std::string& text) override;
    void TimerBegins(const ui::Dialog* dialog, int timerId) override;
    void TimerDone(const ui::Dialog* dialog, int timerId) override;
    void MessageComing() override;
    void Cancelled() override;
    void StateChanged(const app::ModelState& state) override;

    QString connectionText() const { return connection_->text(); }
    QString selectionText() const { return selection_->text(); }
    QString outcomeText() const { return outcome_->text(); }
    QString realTimeText() const { return realTime_->text(); }
    StatusField* outcomeField() const { return outcome_; }
    QPushButton* cancelButton() const { return cancel_; }
    bool busy() const { return busy_; }
    bool twoRows() const { return twoRows_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange(bool twoRows);
    void ShowBusy();
    void EndBusy();
    // The text of the work under way: its progress, then the exchange.
    QString BusyText() const;
    // The activity that ended with no transaction outcome (the panel, the scan).
    void FinishPending();
    void SetOutcome(const std::string& what);
    app::LinkView View() const;

    const ui::Replica& main_;
    std::function<void()> cancelWork_;
    app::ModelState state_;
    StatusField* connection_;
    StatusField* selection_;
    StatusField* outcome_;
    StatusField* realTime_;
    QPushButton* cancel_;
    QTimer* busyTimer_;
    QWidget* row_ = nullptr;
    QGridLayout* grid_ = nullptr;
    bool twoRows_ = false;

    std::string activity_;  // the exchange under way, or the last one
    std::string progress_;  // the step of the work under way
    std::string work_;      // the File menu's work under way
    bool pending_ = false;  // activity_ has had no outcome yet
    bool busy_ = false;
    bool testing_ = false;
    bool cancelled_ = false;  // the work under way was cancelled
    int actions_ = 0;         // the operator's actions and work not yet taken
    app::LinkView::Scan scan_ = app::LinkView::Scan::None;
    int pollDepth_ = 0;                   // inside the real-time timer
    const ui::Dialog* polled_ = nullptr;  // whose reads are counted
    int reads_ = 0;
    int failures_ = 0;
};

}  // namespace veltrano::qt
