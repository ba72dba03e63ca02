#pragma once
// The model's way to the window: jobs posted to the window's thread, and
// the message boxes and modal dialogs the model asks for, shown modal to
// the window while the model waits for the answer.
#include <QObject>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include "ui/threaded_host.h"

class QDialog;
class QWidget;

namespace veltrano::qt {

class QtHost : public QObject, public ui::ViewPort, public ui::Presenter {
public:
    QtHost() = default;

    // Any thread: `fn` runs on this object's thread, in order.
    void Post(std::function<void()> fn) override;
    // Posted and not yet run.
    int pending() const { return pending_.load(); }

    void ShowMessage(const ui::Dialog* owner, const ui::MessageBoxRequest& request,
                     std::function<void(int)> answer) override;
    void RunModal(const ui::Dialog* owner, std::shared_ptr<ui::Mirror> dialog,
                  std::function<void(int)> answer) override;
    void EndModal(const ui::Dialog* dialog, int result) override;

    // The window that shows a model dialog (the main window): the one its
    // message boxes are modal to, and the one EndModal ends.
    void SetWindow(const ui::Dialog* model, QDialog* window) { windows_[model] = window; }
    void Forget(const ui::Dialog* model) { windows_.erase(model); }
    // Message boxes shown on screen so far.
    int messagesShown() const { return shown_; }

private:
    QWidget* WindowOf(const ui::Dialog* owner) const;

    std::map<const ui::Dialog*, QDialog*> windows_;
    std::atomic<int> pending_{0};
    int shown_ = 0;
};

}  // namespace veltrano::qt
