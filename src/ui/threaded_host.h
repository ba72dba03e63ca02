#pragma once
// The host of a model that runs on its own loop: window timers run on the
// loop; a message box or a modal dialog is shown by the front end while the
// model waits for the answer, its timers running meanwhile as they do under
// a modal box, so the order of events is that of a window thread.
#include <atomic>
#include <functional>
#include <memory>

#include "ui/dialog.h"
#include "ui/mirror.h"
#include "ui/model_loop.h"

namespace veltrano::ui {

// What the model asks of the front end; called on the view's thread. A
// model dialog is passed to name it (compare it, look up its replica),
// never to be read.
class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows the box and calls `answer` once with the button pressed.
    virtual void ShowMessage(const Dialog* owner, const MessageBoxRequest& request,
                             std::function<void(int)> answer) = 0;
    // Shows `dialog` (its replicas) over `owner` until it ends; `answer`
    // once with its result.
    virtual void RunModal(const Dialog* owner, std::shared_ptr<Mirror> dialog, std::function<void(int)> answer) = 0;
    // The model ended `dialog`'s modal run (the main window: the program).
    virtual void EndModal(const Dialog* dialog, int result) = 0;
};

class ThreadedHost : public Host {
public:
    ThreadedHost(ModelLoop& loop, ViewPort& port, Presenter& presenter)
        : loop_(loop), port_(port), presenter_(presenter), alive_(std::make_shared<std::atomic<ModelLoop*>>(&loop)) {}
    // An answer that comes later (a box closed as the window goes) wakes nothing.
    ~ThreadedHost() override { *alive_ = nullptr; }

    // On the model's loop.
    int ShowMessage(Dialog& owner, const MessageBoxRequest& request) override;
    void StartTimer(Dialog& dialog, int timerId, int periodMs) override;
    void EndModal(Dialog& dialog, int result) override;
    int RunModal(Dialog& owner, Dialog& dialog) override;

    // Any thread. A timer's tick now, as a job; false if it was never started.
    bool FireTimer(Dialog& dialog, int timerId) { return loop_.FireTimer(&dialog, timerId); }
    void Forget(Dialog& dialog) { loop_.StopTimers(&dialog); }
    int messagesShown() const { return shown_.load(); }
    // Message boxes are answered at once with OK instead of shown (tests, pictures).
    std::atomic<bool> autoAnswer{false};

    // On the loop: told before every message box (answered at once or not),
    // and around every timer's tick (done false, then true).
    std::function<void()> beforeMessage;
    std::function<void(Dialog& dialog, int timerId, bool done)> aroundTimer;

private:
    // Waits on the loop for the front end's answer; kIdCancel if the loop stops first.
    int Await(const std::function<void(std::function<void(int)>)>& ask);

    ModelLoop& loop_;
    ViewPort& port_;
    Presenter& presenter_;
    std::atomic<int> shown_{0};
    std::shared_ptr<std::atomic<ModelLoop*>> alive_;
};

}  // namespace veltrano::ui
