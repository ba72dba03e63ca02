#pragma once
// The operator's toolkit in the window, beside the pages: the File menu
// (every row of the page read; settings saved, compared and loaded; live
// values logged to a file), View > Traffic, and View > Trend plot of the
// page that is showing.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "app/model_thread.h"
#include "app/value_log.h"

class QAction;
class QMenu;
class QMenuBar;
class QVBoxLayout;
class QWidget;

namespace veltrano::qt {

class MainWindow;
class TrafficView;
class TrendPlot;

// Called once by the main window after its menu bar and body are built.
void InstallOperatorToolkit(MainWindow& window, QMenuBar& menus, QVBoxLayout& body);

class OperatorToolkit : public QObject, public app::FeedSink {
public:
    OperatorToolkit(MainWindow& window, QMenuBar& menus, QVBoxLayout& body);
    ~OperatorToolkit() override;

    static OperatorToolkit* Of(MainWindow& window);

    TrafficView& traffic() { return *traffic_; }
    TrendPlot& trend() { return *trend_; }
    QAction& showTraffic() { return *showTraffic_; }
    QAction& showTrend() { return *showTrend_; }
    QAction& inquireEveryRow() { return *inquireAll_; }

    // Logs the page on show to `path`, one row per Real Time tick, until
    // StopLog (or the page is left). A file that holds the same columns is
    // appended to (`appended`); one that holds another log is replaced only
    // when `replace` says yes to the question (no one to ask: refused).
    // False, with the reason, if the file cannot be made.
    bool StartLog(const QString& path, QString* error, const std::function<bool(const QString&)>& replace = {},
                  bool* appended = nullptr);
    void StopLog();
    bool logging() const { return log_ != nullptr; }
    qint64 rowsLogged() const { return rows_; }

    // What the model tells.
    void PageShown(const app::PageFacts& page) override;
    void TickSampled(const ui::Dialog* page, const app::Sample& sample) override;

private:
    // The page's tab text ("Tem&Hum Kanban").
    QString PageLabel() const;
    void ShowPanel(QWidget* panel, bool on);
    void ToggleLog(bool on);
    void InquireEveryRow();

    MainWindow& window_;
    app::FeedFanout& feed_;
    TrafficView* traffic_;
    TrendPlot* trend_;
    QAction* showTraffic_;
    QAction* showTrend_;
    QAction* logAction_;
    QAction* inquireAll_;
    app::PageFacts page_;  // the page on show, which the trend follows
    std::unique_ptr<app::CsvLog> log_;
    const ui::Dialog* logPage_ = nullptr;
    QString logPath_;
    qint64 rows_ = 0;
};

}  // namespace veltrano::qt
