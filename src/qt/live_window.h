#pragma once
// The console's window with its model running: the host (the model's way to
// the window), the model on a thread of its own, and the main window that
// shows it. Built in that order; taken down in the reverse, the model
// stopped first. The window program, its tests and its benchmarks use it.
#include <functional>
#include <memory>

#include "app/model_thread.h"
#include "qt/main_window.h"
#include "qt/qt_host.h"

namespace veltrano::qt {

class LiveWindow {
public:
    struct Options {
        app::MainOptions main;
        MainWindow::Options window;
        app::ModelThread::Options model;
        std::unique_ptr<Link> link = std::make_unique<Link>();
    };

    explicit LiveWindow(Options options);
    ~LiveWindow();
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    // Starts the model, answering the window's events meanwhile, then
    // builds the window: false if start-up failed.
    bool Start();

    MainWindow& window() { return *window_; }
    app::ModelThread& model() { return *model_; }
    QtHost& host() { return host_; }
    app::FeedFanout& feed() { return feed_; }

    // Answers the window's events until the model has nothing to do and
    // the window shows everything it was told: false after `timeoutMs`
    // (tests and pictures; a message box waiting for an answer keeps it busy).
    bool Settle(int timeoutMs = 30000);
    // Runs `work` on the model's thread and waits for it, then settles (tests).
    void OnModel(const std::function<void(app::MainDialog& main)>& work);

private:
    QtHost host_;
    app::FeedFanout feed_;
    std::unique_ptr<app::ModelThread> model_;
    std::unique_ptr<MainWindow> window_;
    MainWindow::Options windowOptions_;
};

}  // namespace veltrano::qt
