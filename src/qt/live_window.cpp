#include "qt/live_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <thread>

namespace veltrano::qt {

LiveWindow::LiveWindow(Options options) : windowOptions_(options.window) {
    model_ = std::make_unique<app::ModelThread>(std::move(options.main), host_, host_, feed_, options.model,
                                                std::move(options.link));
}

LiveWindow::~LiveWindow() {
    // The model first: it may be waiting on the window for an answer.
    model_->Stop();
    if (window_) host_.Forget(&model_->window().model());
    window_.reset();
    model_.reset();
}

bool LiveWindow::Start() {
    model_->Start();
    while (model_->started() == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (model_->started() < 0) return false;
    // What the model told as it started (its state, the page on show) is in
    // before the window restores its settings from it.
    Settle();
    window_ = std::make_unique<MainWindow>(*model_, feed_, windowOptions_);
    host_.SetWindow(&model_->window().model(), window_.get());
    return true;
}

bool LiveWindow::Settle(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QCoreApplication::processEvents();
        if (model_->Quiet() && host_.pending() == 0) return true;
        if (clock.elapsed() > timeoutMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void LiveWindow::OnModel(const std::function<void(app::MainDialog&)>& work) {
    model_->Call(work);
    Settle();
}

}  // namespace veltrano::qt
