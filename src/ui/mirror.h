#pragma once
// The window's copies of the model's dialogs. The model's dialogs live on
// the model's loop; the window shows replicas of them that it reads on its
// own thread whenever it likes. Every change of a model dialog is sent over
// as a copy of the control (or of the dialog's visibility), in the order it
// happened; what the operator does to a replica goes to the model as the
// same action on the original.
//
// While the model has not yet taken an action of the operator's on a
// control (a click waiting behind a slow exchange, typing), that control
// keeps showing what the operator did; the model's own word on it is
// applied once the action has been taken, so that an echo of older typing
// never overwrites newer.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace veltrano::ui {

// The front end's thread, as the model reaches it.
class ViewPort {
public:
    virtual ~ViewPort() = default;
    // Runs `fn` on the view's thread, after everything posted before it.
    virtual void Post(std::function<void()> fn) = 0;
};

// A model dialog as the window sees it. Its handlers hand the operator's
// actions to the model; its state is the model's, as last sent over.
class Replica : public Dialog {
public:
    explicit Replica(Dialog& model);
    // The dialog it copies: to name it in a job for the model's loop; never
    // to be read off that loop.
    Dialog& model() const { return model_; }
    std::string Describe(int id) const override;

private:
    friend class Mirror;
    struct Channel;
    // The control as the model has it; `told` even when it is the same (its
    // tooltips changed).
    void Take(const Control& c, bool told = false);

    Dialog& model_;
    std::map<int, std::string> tips_;
    // The model's latest word on each control, and on the dialog's
    // visibility, and how many of the operator's actions on each control it
    // has still to take.
    std::map<int, Control> latest_;
    bool latestVisible_ = true;
    std::map<int, int> pending_;
    bool tipsChanged_ = false;  // since the last time a list told the window
};

class Mirror {
public:
    // Runs an operator's `action` on the model's loop, then `after` however
    // the action ended (the application adds what goes around it: the
    // cancel scope, the modal queue, telling the window what changed).
    using Runner = std::function<void(std::function<void()> action, std::function<void()> after)>;

    // Copies `root`'s tree and feeds its changes through `port`: on the
    // model's loop, or before it runs anything.
    Mirror(Dialog& root, ViewPort& port, Runner run);
    // Stops the feeding: on the model's loop, or once it has stopped; before
    // the mirror goes. The replicas stay as long as the mirror or a change
    // on its way to them.
    void Detach();
    ~Mirror();
    Mirror(const Mirror&) = delete;
    Mirror& operator=(const Mirror&) = delete;

    // View's thread from here on.
    Replica& root();
    Replica* Find(const Dialog* model) const;
    // The replica's dialog does `action`, as the operator's action on
    // control `id` (0: none): onAction is told now (done false), and again
    // (done true) once the model has taken it.
    void Do(Replica& replica, int id, std::function<void(Dialog& model)> action);
    // The operator's actions posted and not yet taken.
    int inFlight() const;
    // Changes sent over and not yet applied (any thread).
    int unapplied() const;
    void OnAction(std::function<void(Replica& replica, int id, bool done)> onAction);

private:
    struct Feed;
    std::shared_ptr<Replica::Channel> channel_;
    std::vector<std::unique_ptr<Feed>> feeds_;
    bool detached_ = false;
};

}  // namespace veltrano::ui
