/*
 * Carries the model's requests to the front end: message boxes and modal dialogs are posted
 * through the view port to the presenter, while the model thread waits in the loop's modal Wait
 * for the answer callback, and dialog timers become loop timers. Answers come back through a
 * shared flag and the shared alive pointer, which the destructor nulls so that a late answer wakes
 * nothing.
 */
#include "ui/threaded_host.h"

namespace veltrano::ui {

int ThreadedHost::Await(const std::function<void(std::function<void(int)>)>& ask) {
    struct Answer {
        std::atomic<bool> given{false};
        std::atomic<int> button{kIdCancel};
    };
    auto answer = std::make_shared<Answer>();
    ask([answer, alive = alive_](int button) {
        // A repeated answer after the first is ignored.
        if (answer->given.load()) return;
        answer->button = button;
        // button is stored before given, so a waiter that sees given reads the button that was
        // stored.
        answer->given = true;
        if (ModelLoop* loop = alive->load()) loop->Wake();
    });
    // If the loop stops first, any later answer goes unread and Cancel is returned.
    if (!loop_.Wait([&] { return answer->given.load(); })) return kIdCancel;
    return answer->button.load();
}

int ThreadedHost::ShowMessage(Dialog& owner, const MessageBoxRequest& request) {
    ++shown_;
    if (beforeMessage) beforeMessage();
    // shown_ and beforeMessage count auto-answered boxes too.
    if (autoAnswer) return kIdOk;
    return Await([&](std::function<void(int)> answer) {
        // The request is captured by value for the view's thread, and the owner only as a pointer
        // that names it.
        port_.Post([&presenter = presenter_, owner = &owner, request, answer] {
            presenter.ShowMessage(owner, request, answer);
        });
    });
}

void ThreadedHost::StartTimer(Dialog& dialog, int timerId, int periodMs) {
    loop_.StartTimer(&dialog, timerId, periodMs, [this, &dialog, timerId] {
        if (aroundTimer) aroundTimer(dialog, timerId, false);
        // Told the end however the tick ends.
        struct Done {
            ThreadedHost* host;
            Dialog& dialog;
            int id;
            ~Done() {
                if (host->aroundTimer) host->aroundTimer(dialog, id, true);
            }
        } done{this, dialog, timerId};
        dialog.Timer(timerId);
    });
}

void ThreadedHost::EndModal(Dialog& dialog, int result) {
    port_.Post([&presenter = presenter_, d = &dialog, result] { presenter.EndModal(d, result); });
}

int ThreadedHost::RunModal(Dialog& owner, Dialog& dialog) {
    // Initialized on the model's loop before the front end is asked to show it.
    dialog.Initialize();
    // Its input must reach it while the model waits for it to end.
    auto mirror = std::make_shared<Mirror>(
        dialog, port_, [alive = alive_](std::function<void()> action, std::function<void()> after) {
            if (ModelLoop* loop = alive->load())
                loop->PostModal([action = std::move(action), after = std::move(after)] {
                    struct After {
                        const std::function<void()>& after;
                        // after runs however action ends, even by a throw.
                        ~After() { after(); }
                    } then{after};
                    action();
                });
        });
    const int result = Await([&](std::function<void(int)> answer) {
        port_.Post(
            [&presenter = presenter_, owner = &owner, mirror, answer] { presenter.RunModal(owner, mirror, answer); });
    });
    // Detached once the run has an answer or the loop has stopped.
    mirror->Detach();
    return result;
}

}  // namespace veltrano::ui
