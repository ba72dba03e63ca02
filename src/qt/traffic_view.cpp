/*
 * Implements the traffic panel: the model's FeedSink calls feed log_, whose onLine callback turns
 * each new line into text queued in waiting_ while the panel is visible and not paused. A 100 ms
 * timer runs Flush, which appends the queue in one batch and follows the end only when the view
 * already sat there. shownUpTo_ holds the log's total at the last draw, so Rebuild, run on show
 * and on resume, appends only lines with a higher sequence, or redraws all kept lines when some
 * were dropped meanwhile. Copy and Save read the log rather than the widget, except that Copy
 * prefers a selection.
 */
#include "qt/traffic_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltrano::qt {

TrafficView::TrafficView(QWidget* parent)
    : QWidget(parent),
      text_(new QPlainTextEdit(this)),
      pause_(new QToolButton(this)),
      count_(new QLabel(this)),
      timer_(new QTimer(this)) {
    setObjectName("TrafficView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    auto* title = new QLabel("<b>Traffic</b>", this);
    bar->addWidget(title);
    bar->addSpacing(8);
    pause_->setText("Pause");
    pause_->setCheckable(true);
    pause_->setObjectName("TrafficPause");
    // toggled reaches SetPaused, whose equality check stops the loop when SetPaused itself sets
    // the button.
    connect(pause_, &QToolButton::toggled, this, [this](bool on) { SetPaused(on); });
    // Makes, names and wires a button and adds it to the bar in call order, so Pause comes first,
    // then Clear, Copy and Save.
    auto button = [&](const char* label, const char* name, auto slot) {
        auto* b = new QToolButton(this);
        b->setText(label);
        b->setObjectName(name);
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
    };
    bar->addWidget(pause_);
    button("Clear", "TrafficClear", [this] { Clear(); });
    button("Copy", "TrafficCopy", [this] { CopyToClipboard(); });
    button("Save…", "TrafficSave", [this] { AskAndSave(); });
    bar->addStretch(1);
    count_->setObjectName("TrafficCount");
    bar->addWidget(count_);
    column->addLayout(bar);

    text_->setObjectName("TrafficText");
    text_->setReadOnly(true);
    text_->setUndoRedoEnabled(false);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The widget keeps no more blocks than the log keeps lines, so it drops its oldest lines as
    // the log does.
    text_->setMaximumBlockCount(static_cast<int>(log_.capacity()));
    text_->setPlaceholderText("Frames appear here as the console sends and receives them.");
    column->addWidget(text_, 1);

    // Lines that come while paused or hidden are not queued; they stay in the log and Rebuild
    // draws them later.
    log_.onLine = [this](const app::TrafficLine& line) {
        if (!paused_ && isVisible()) waiting_.push_back(QString::fromStdString(app::FormatTrafficLine(line)));
    };
    connect(timer_, &QTimer::timeout, this, [this] { Flush(); });
    timer_->start(100);
    UpdateCount();
}

TrafficView::~TrafficView() = default;

void TrafficView::Activity(const std::string&) { log_.Activity(); }

void TrafficView::Frame(const std::string& direction, const std::vector<uint8_t>& bytes,
                        std::chrono::system_clock::time_point when) {
    log_.Frame(direction.c_str(), bytes.data(), static_cast<uint16_t>(bytes.size()), when);
}

void TrafficView::TransactionEnded(const Outcome& outcome) { log_.Outcome(outcome.verdict); }

// The model finished its work: a transaction still open has ended.
void TrafficView::Idle() { log_.Settle(); }

void TrafficView::Flush() {
    if (waiting_.isEmpty()) return;
    // Follow the newest line only when the operator is already at the end.
    QScrollBar* bar = text_->verticalScrollBar();
    // Within two of the maximum counts as at the end.
    const bool atEnd = bar->value() >= bar->maximum() - 2;
    // Beyond the capacity the text would drop them at once.
    const int keep = static_cast<int>(log_.capacity());
    // Only the newest are kept: say capacity 5000 and 6000 waiting, mid(1000) keeps the last 5000.
    if (waiting_.size() > keep) waiting_ = waiting_.mid(waiting_.size() - keep);
    text_->appendPlainText(waiting_.join('\n'));
    waiting_.clear();
    // Marks the text as current, so a later Rebuild does not draw these lines twice.
    shownUpTo_ = log_.total();
    if (atEnd) bar->setValue(bar->maximum());
    UpdateCount();
}

void TrafficView::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (pause_->isChecked() != paused) pause_->setChecked(paused);
    pause_->setText(paused ? "Resume" : "Pause");
    // Lines kept meanwhile come back on resume.
    if (!paused) Rebuild();
}

void TrafficView::Clear() {
    log_.Clear();
    waiting_.clear();
    text_->clear();
    // Taken after the log is cleared, so Rebuild finds nothing new and does not redraw the cleared
    // lines.
    shownUpTo_ = log_.total();
    UpdateCount();
}

QString TrafficView::Text() const {
    QString selected = text_->textCursor().selectedText();
    // selectedText separates lines with U+2029; they become newlines, and a final newline makes it
    // end like the whole-log text.
    if (!selected.isEmpty()) return selected.replace(QChar::ParagraphSeparator, '\n') + '\n';
    QString all;
    for (const app::TrafficLine& line : log_.lines())
        all += QString::fromStdString(app::FormatTrafficLine(line)) + '\n';
    return all;
}

void TrafficView::CopyToClipboard() const { QApplication::clipboard()->setText(Text()); }

// Writes every kept line, never the selection; error is filled only when non-null, and a failure
// found after the flush also returns false.
bool TrafficView::SaveTo(const QString& path, QString* error) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        if (error) *error = file.errorString();
        return false;
    }
    QTextStream out(&file);
    for (const app::TrafficLine& line : log_.lines())
        out << QString::fromStdString(app::FormatTrafficLine(line)) << '\n';
    out.flush();
    if (file.error() != QFile::NoError) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

// An empty document still has one block, so blockCount alone would say 1.
int TrafficView::shownLines() const { return text_->document()->isEmpty() ? 0 : text_->blockCount(); }

void TrafficView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Lines that came while hidden were kept, not drawn.
    Rebuild();
}

void TrafficView::Rebuild() {
    // The queued lines are still in the log and are drawn below by sequence, so dropping them here
    // loses nothing.
    waiting_.clear();
    if (shownUpTo_ == log_.total()) return;
    // Only the lines not yet in the text; a long absence redraws it whole.
    const auto& lines = log_.lines();
    const bool whole = lines.empty() || lines.front().sequence > shownUpTo_ + 1;
    if (whole) text_->clear();
    for (const app::TrafficLine& line : lines)
        if (whole || line.sequence > shownUpTo_)
            waiting_.push_back(QString::fromStdString(app::FormatTrafficLine(line)));
    shownUpTo_ = log_.total();
    if (!waiting_.isEmpty()) {
        text_->appendPlainText(waiting_.join('\n'));
        waiting_.clear();
    }
    // Unlike Flush, always ends at the newest line.
    text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
    UpdateCount();
}

void TrafficView::AskAndSave() {
    const QString path =
        QFileDialog::getSaveFileName(this, "Save traffic", "traffic.txt", "Text files (*.txt);;All files (*)");
    // An empty path means the operator cancelled the dialog.
    if (path.isEmpty()) return;
    QString error;
    if (!SaveTo(path, &error)) QMessageBox::warning(this, "Save traffic", "Cannot write " + path + ": " + error);
}

void TrafficView::UpdateCount() {
    // Counts the lines the log keeps, not those drawn in the text.
    count_->setText(QString("%1 lines kept (last %2)").arg(log_.lines().size()).arg(log_.capacity()));
}

}  // namespace veltrano::qt
