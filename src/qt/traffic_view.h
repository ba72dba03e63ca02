#pragma once
// The traffic panel: every frame the console sends and receives, one line
// each (time, gap, result, frame), the last several thousand kept. It only
// hears what the model tells of the link: lines are gathered as the
// exchanges run and shown in batches by a timer, so a busy link never holds
// up the window.
#include <QWidget>
#include <memory>

#include "app/model_thread.h"
#include "app/traffic_log.h"

class QPlainTextEdit;
class QTimer;
class QToolButton;
class QLabel;

namespace veltrano::qt {

class TrafficView : public QWidget, public app::FeedSink {
public:
    explicit TrafficView(QWidget* parent);
    ~TrafficView() override;

    // What the model tells of the link.
    void Activity(const std::string& what) override;
    void Frame(const std::string& direction, const std::vector<uint8_t>& bytes,
               std::chrono::system_clock::time_point when) override;
    void TransactionEnded(const Outcome& outcome) override;
    void Idle() override;

    app::TrafficLog& log() { return log_; }
    // Lines waiting are shown now (the timer does it every 100 ms).
    void Flush();
    void SetPaused(bool paused);
    bool paused() const { return paused_; }
    void Clear();
    // The selection, or every line kept when nothing is selected.
    QString Text() const;
    void CopyToClipboard() const;
    bool SaveTo(const QString& path, QString* error) const;
    int shownLines() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Rebuild();
    void AskAndSave();
    void UpdateCount();

    app::TrafficLog log_;
    QPlainTextEdit* text_;
    QToolButton* pause_;
    QLabel* count_;
    QTimer* timer_;
    QStringList waiting_;
    bool paused_ = false;
    uint64_t shownUpTo_ = 0;  // sequence of the last line in the text
};

}  // namespace veltrano::qt
