/*
 * Keeps window-side copies of a tree of model dialogs, in step with the model across two threads.
 * A Replica is built for each model dialog, and a Feed, set as the model's observer, copies each
 * changed control and posts it to the view thread. There, Channel::Apply either shows the change
 * or holds it while an operator action on that control is pending. Handlers installed by Wire turn
 * the operator's actions into Do calls, which count the control as pending, run the action on the
 * model's loop through the Runner, and post Acked back. Acked then lets the model's latest state
 * through. The Channel is shared by the Mirror, each Feed and every posted closure, so it outlives
 * the Mirror while posts are queued.
 */
#include "ui/mirror.h"

namespace veltrano::ui {

// inFlight is only touched by Do and Acked, both on the view thread. unapplied is atomic because
// Feed posts from the model's thread.
struct Replica::Channel : std::enable_shared_from_this<Replica::Channel> {
    ViewPort* port = nullptr;
    Mirror::Runner run;
    // Filled depth-first by the constructor's copy, so front() is always the root that
    // Mirror::root returns.
    std::vector<std::unique_ptr<Replica>> replicas;  // root first
    std::map<const Dialog*, Replica*> byModel;
    std::function<void(Replica&, int, bool)> onAction;
    int inFlight = 0;
    std::atomic<int> unapplied{0};

    // Model to view: `fn` runs on the view's thread, in order.
    void Post(std::function<void()> fn) {
        // Counted before posting, so a reader never sees zero while a change is still queued.
        ++unapplied;
        // Capturing self keeps the Channel, and with it the replicas, alive until this closure has
        // run.
        port->Post([self = shared_from_this(), fn = std::move(fn)] {
            fn();
            --self->unapplied;
        });
    }

    static bool Pending(const Replica& r, int id) {
        auto it = r.pending_.find(id);
        return it != r.pending_.end() && it->second > 0;
    }
    // A page or category shown by its tab control waits, like the control,
    // for the operator's selection to be taken.
    static bool ParentPending(const Replica& r) {
        // The root has no parent and is never held back; parent() is a Dialog*, hence the cast.
        const auto* parent = dynamic_cast<const Replica*>(r.parent());
        return parent && Pending(*parent, r.parentControl());
    }

    // The model's word is always recorded in latest_. It is shown only when no operator action on
    // the control is waiting; otherwise Settle shows it later. New tips replace the whole map and
    // stay flagged until a Take passes them on.
    void Apply(Replica& r, const Control& c, const std::map<int, std::string>* tips) {
        r.latest_[c.id] = c;
        if (tips) {
            r.tips_ = *tips;
            r.tipsChanged_ = true;
        }
        if (!Pending(r, c.id)) {
            r.Take(c, r.tipsChanged_);
            r.tipsChanged_ = false;
        }
    }

    // While the operator's tab choice is pending, the page keeps the visibility Wire gave it;
    // Settle applies latestVisible_ afterwards.
    void Shown(Replica& r, bool visible) {
        r.latestVisible_ = visible;
        if (!ParentPending(r)) r.Show(visible);
    }

    // For a tab control, every page of that tab also gets the model's latest visibility, undoing
    // Wire's early showing if the model chose otherwise.
    void Settle(Replica& r, int id) {
        if (auto it = r.latest_.find(id); it != r.latest_.end()) {
            r.Take(it->second, r.tipsChanged_);
            r.tipsChanged_ = false;
        }
        if (r.control(id).kind != Kind::Tab) return;
        for (Dialog* child : r.children())
            if (child->parentControl() == id)
                if (auto* c = dynamic_cast<Replica*>(child)) c->Show(c->latestVisible_);
    }

    void Do(Replica& r, int id, std::function<void(Dialog&)> action) {
        // An id of 0 marks nothing pending, but the action still counts in inFlight.
        if (id) ++r.pending_[id];
        ++inFlight;
        if (onAction) onAction(r, id, false);
        Replica* replica = &r;
        // The Ack is posted from `after`, behind every change the action made, since Feed posted
        // those while it ran. Settle therefore sees the model's state after the action.
        run([replica, action = std::move(action)] { action(replica->model()); },
            [self = shared_from_this(), replica, id] {
                self->Post([self, replica, id] { self->Acked(*replica, id); });
            });
    }

    void Wire(Replica& r);

    void Acked(Replica& r, int id) {
        // With several actions on one control outstanding, only the last ack releases it. For
        // example, typing "1" then "12" makes the count 2. After the first ack the count is 1 and
        // the model's echo "1" is held. After the second it is 0, and latest_ ("12") is shown.
        if (id && --r.pending_[id] <= 0) {
            r.pending_.erase(id);
            Settle(r, id);
        }
        --inFlight;
        if (onAction) onAction(r, id, true);
    }
};

// Must run on the model's loop, since it reads the model's controls and calls Describe. Assigning
// the whole Control overwrites what AddControl set. Seeding latest_ gives Settle a value even
// before any change arrives.
Replica::Replica(Dialog& model) : Dialog(model.templateId(), model.className(), model.caption()), model_(model) {
    for (int id : model.controlOrder()) {
        const Control& c = model.control(id);
        AddControl(id, c.kind) = c;
        latest_[id] = c;
        if (std::string tip = model.Describe(id); !tip.empty()) tips_[id] = std::move(tip);
    }
    layout() = model.layout();
    MoveWindow(model.windowRect());
    Show(model.IsVisible());
    latestVisible_ = model.IsVisible();
    for (const auto& [edit, button] : model.enterButtons()) SetEnterButton(edit, button);
}

std::string Replica::Describe(int id) const {
    auto it = tips_.find(id);
    return it == tips_.end() ? std::string() : it->second;
}

void Replica::Take(const Control& c, bool told) {
    Control& mine = mutableControl(c.id);
    // Skipping an identical control avoids a Changed notification that has nothing to show, unless
    // the tooltips changed.
    if (mine == c && !told) return;
    mine = c;
    Changed(c.id);
}

struct Mirror::Feed : Dialog::Observer {
    std::shared_ptr<Replica::Channel> channel;
    Replica* replica;

    void ControlChanged(Dialog& dialog, int id) override {
        // Copied by value on the model's thread, so the posted closure never reads the model from
        // the view thread.
        Control c = dialog.control(id);
        // A list's choice may change what the rows after it convert.
        std::shared_ptr<std::map<int, std::string>> tips;
        if (c.kind == Kind::ComboBox) {
            // The map goes in a shared_ptr so the capture stays copyable, as std::function
            // requires.
            tips = std::make_shared<std::map<int, std::string>>();
            for (int other : dialog.controlOrder())
                if (std::string tip = dialog.Describe(other); !tip.empty()) (*tips)[other] = std::move(tip);
        }
        channel->Post([ch = channel.get(), r = replica, c = std::move(c), tips] { ch->Apply(*r, c, tips.get()); });
    }
    void DialogShown(Dialog&, bool visible) override {
        channel->Post([ch = channel.get(), r = replica, visible] { ch->Shown(*r, visible); });
    }
};

Mirror::Mirror(Dialog& root, ViewPort& port, Runner run) : channel_(std::make_shared<Replica::Channel>()) {
    channel_->port = &port;
    channel_->run = std::move(run);
    std::function<Replica*(Dialog&)> copy = [&](Dialog& model) {
        channel_->replicas.push_back(std::make_unique<Replica>(model));
        Replica* r = channel_->replicas.back().get();
        channel_->byModel[&model] = r;
        // Children are copied before the parent returns, and each replica is adopted into the same
        // tab control as its model.
        for (Dialog* child : model.children()) r->AdoptChild(*copy(*child), child->parentControl());
        return r;
    };
    copy(root);
    for (auto& r : channel_->replicas) {
        channel_->Wire(*r);
        auto feed = std::make_unique<Feed>();
        feed->channel = channel_;
        feed->replica = r.get();
        // This replaces any observer the model had. Detach clears it only if it is still this
        // Feed.
        r->model().SetObserver(feed.get());
        feeds_.push_back(std::move(feed));
    }
}

void Mirror::Detach() {
    if (detached_) return;
    detached_ = true;
    for (auto& feed : feeds_)
        if (feed->replica->model().observer() == feed.get()) feed->replica->model().SetObserver(nullptr);
}

Mirror::~Mirror() { Detach(); }

Replica& Mirror::root() { return *channel_->replicas.front(); }

Replica* Mirror::Find(const Dialog* model) const {
    auto it = channel_->byModel.find(model);
    return it == channel_->byModel.end() ? nullptr : it->second;
}

void Mirror::Do(Replica& replica, int id, std::function<void(Dialog&)> action) {
    channel_->Do(replica, id, std::move(action));
}

int Mirror::inFlight() const { return channel_->inFlight; }
int Mirror::unapplied() const { return channel_->unapplied.load(); }
void Mirror::OnAction(std::function<void(Replica&, int, bool)> onAction) { channel_->onAction = std::move(onAction); }

// What the operator does to a replica's control is done to the model's.
void Replica::Channel::Wire(Replica& r) {
    Channel& ch = *this;
    for (int id : r.controlOrder()) {
        const Control& c = r.control(id);
        switch (c.kind) {
            case Kind::Button:
            case Kind::CheckBox:
                // The replica's own Click has already toggled a check box locally. The model's
                // Click toggles the model's own state, and pending keeps the operator's state on
                // screen until the ack.
                r.OnCommand(id, [&ch, &r, id] { ch.Do(r, id, [id](Dialog& m) { m.Click(id); }); });
                break;
            case Kind::ComboBox:
                r.OnSelChange(id, [&ch, &r, id] {
                    // The selection is read now and captured by value, because the replica may
                    // change again before the model's loop runs the action.
                    const int sel = r.GetCurSel(id);
                    ch.Do(r, id, [id, sel](Dialog& m) { m.SelectCombo(id, sel); });
                });
                r.OnDropDown(id, [&ch, &r, id] { ch.Do(r, id, [id](Dialog& m) { m.DropDown(id); }); });
                if (c.editable)
                    r.OnEditChange(id, [&ch, &r, id] {
                        const std::string text = r.control(id).text;
                        ch.Do(r, id, [id, text](Dialog& m) { m.TypeText(id, text); });
                    });
                break;
            case Kind::Edit:
                r.OnEditChange(id, [&ch, &r, id] {
                    const std::string text = r.control(id).text;
                    ch.Do(r, id, [id, text](Dialog& m) { m.TypeText(id, text); });
                });
                break;
            case Kind::Tab:
                r.OnSelChange(id, [&ch, &r, id] {
                    const int sel = r.GetTabSel(id);
                    // The page of the tab shows at once, as the model will show it.
                    int index = 0;
                    // Pages are numbered only among the children of this tab control, in
                    // children() order, to match the tab indices.
                    for (Dialog* child : r.children())
                        if (child->parentControl() == id) child->Show(index++ == sel);
                    ch.Do(r, id, [id, sel](Dialog& m) { m.SelectTab(id, sel); });
                });
                break;
            default: break;
        }
    }
}

}  // namespace veltrano::ui
