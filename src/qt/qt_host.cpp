/*
 * Carries the model's requests over to the window's thread. Post queues closures on this object's
 * event loop. ShowMessage and RunModal open window-modal boxes and dialogs without a nested loop
 * and pass the chosen id to a callback, while EndModal closes such a dialog from the model's side.
 * windows_ maps each model dialog to the QDialog showing it, filled by SetWindow and RunModal, and
 * WindowOf uses it to choose the parent a box is modal to. pending_ is atomic because Post may be
 * called from any thread.
 */
#include "qt/qt_host.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "qt/control_binder.h"
#include "qt/dialog_view.h"

namespace veltrano::qt {

// Counted before queuing and decremented only after fn returns, so pending() covers jobs both
// waiting and running.
void QtHost::Post(std::function<void()> fn) {
    ++pending_;
    // Queued even when called from this thread: fn always runs later from the event loop, in
    // posting order.
    QMetaObject::invokeMethod(
        this,
        [this, fn = std::move(fn)] {
            fn();
            --pending_;
        },
        Qt::QueuedConnection);
}

// Parent choice: the owner's registered window first, then the active modal widget, then the first
// registered window without a parent widget; failing all three, the box has no parent.
QWidget* QtHost::WindowOf(const ui::Dialog* owner) const {
    if (auto it = windows_.find(owner); it != windows_.end()) return it->second;
    // A page's box goes over whatever is modal now, else the main window.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    for (const auto& [model, window] : windows_)
        if (window && !window->parentWidget()) return window;
    return nullptr;
}

void QtHost::ShowMessage(const ui::Dialog* owner, const ui::MessageBoxRequest& request,
                         std::function<void(int)> answer) {
    // Counted when the box is made, not when it is answered.
    ++shown_;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (request.icon) {
        case ui::Icon::None: icon = QMessageBox::NoIcon; break;
        case ui::Icon::Warning: icon = QMessageBox::Warning; break;
        case ui::Icon::Question: icon = QMessageBox::Question; break;
        case ui::Icon::Information: icon = QMessageBox::Information; break;
    }
    // Any buttons value other than OkCancel or YesNo gets a single Ok button.
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (request.buttons == ui::Buttons::OkCancel) buttons = QMessageBox::Ok | QMessageBox::Cancel;
    if (request.buttons == ui::Buttons::YesNo) buttons = QMessageBox::Yes | QMessageBox::No;
    auto* box = new QMessageBox(icon, ControlBinder::Text(request.caption), ControlBinder::Text(request.text), buttons,
                                WindowOf(owner));
    box->setObjectName("ModelMessage");
    // A question is answered yes only on purpose.
    if (request.buttons == ui::Buttons::YesNo) box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Copied out so the handler does not depend on `request` once ShowMessage has returned.
    const ui::Buttons kind = request.buttons;
    // Modal to the window, but not a loop of its own: the window goes on
    // painting, and the model waits for the answer.
    connect(box, &QMessageBox::finished, box, [box, answer, kind](int) {
        // Closed from the title bar, clickedButton is null and maps to no standard button, so the
        // switch falls through.
        switch (box->standardButton(box->clickedButton())) {
            case QMessageBox::Ok: answer(ui::kIdOk); return;
            case QMessageBox::Cancel: answer(ui::kIdCancel); return;
            case QMessageBox::Yes: answer(ui::kIdYes); return;
            case QMessageBox::No: answer(ui::kIdNo); return;
            default: break;
        }
        // Closed without a button: as its Escape key says.
        answer(kind == ui::Buttons::Ok ? ui::kIdOk : kind == ui::Buttons::YesNo ? ui::kIdNo : ui::kIdCancel);
    });
    // open returns at once; the answer comes only through the finished handler.
    box->open();
}

void QtHost::RunModal(const ui::Dialog* owner, std::shared_ptr<ui::Mirror> dialog, std::function<void(int)> answer) {
    auto* window = new QDialog(WindowOf(owner));
    window->setAttribute(Qt::WA_DeleteOnClose);
    ui::Replica& root = dialog->root();
    window->setObjectName(QString::fromStdString(root.className()));
    window->setWindowTitle(ControlBinder::Text(root.caption()));
    auto* v = new QVBoxLayout(window);
    v->addWidget(new DialogView(root, window));
    // Fixed at the size its content asks for, so this dialog cannot be resized.
    window->setFixedSize(window->sizeHint());
    const ui::Dialog* model = &root.model();
    // Registered so that EndModal and message boxes owned by this dialog find it; a second entry
    // for the same model replaces the first.
    windows_[model] = window;
    // The replicas stay as long as the widgets showing them.
    connect(window, &QDialog::finished, window, [this, model, answer, dialog](int result) {
        // The entry is erased before answering, so code run by the answer no longer finds this
        // closing window.
        windows_.erase(model);
        answer(result);
    });
    window->open();
}

void QtHost::EndModal(const ui::Dialog* dialog, int result) {
    auto it = windows_.find(dialog);
    // An unknown dialog or a null window is ignored; done emits finished, which runs the handler
    // above and answers the model.
    if (it != windows_.end() && it->second) it->second->done(result);
}

}  // namespace veltrano::qt
