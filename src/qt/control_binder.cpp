/*
 * Builds one Qt widget per control of a ui::Dialog and keeps the two in step. The constructor
 * creates the widgets in the dialog's control order, then registers as the dialog's observer. The
 * model reports changes through ControlChanged, and Sync copies each control's state into its
 * widget. User actions travel back through widget signals to TypeText, Click, SelectCombo and
 * SelectTab, wrapped by Act. The syncing_ flag, raised while Sync writes, keeps those writes from
 * returning to the model as user actions.
 */
#include "qt/control_binder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace veltrano::qt {
namespace {

// A drop-down list that tells the model when the operator opens it.
class DropDownCombo : public QComboBox {
public:
    DropDownCombo(QWidget* parent, std::function<void()> onOpen) : QComboBox(parent), onOpen_(std::move(onOpen)) {
        // A wheel turned to scroll the page must not change a sensor type or
        // a value list on its way past: only a list that has the focus takes it.
        setFocusPolicy(Qt::StrongFocus);
    }
    // Calls the model's hook before Qt opens the list, so anything done in DropDown happens first.
    void showPopup() override {
        if (onOpen_) onOpen_();
        QComboBox::showPopup();
    }

protected:
    void wheelEvent(QWheelEvent* event) override {
        // An ignored wheel event goes on to the parent, so the page around the list scrolls
        // instead.
        if (!hasFocus()) {
            event->ignore();
            return;
        }
        QComboBox::wheelEvent(event);
    }

private:
    std::function<void()> onOpen_;
};

}  // namespace

template <class F>
void ControlBinder::Act(int id, F&& action) {
    // Both calls are skipped when onAction is empty; the action itself runs either way.
    if (onAction) onAction(id, false);
    action();
    if (onAction) onAction(id, true);
}

QString ControlBinder::Text(const std::string& s) {
    // Every CR is removed, not only those before LF: "a\r\nb" becomes "a\nb".
    QString t = QString::fromUtf8(s.c_str());
    t.remove(QLatin1Char('\r'));
    return t;
}

// Icon resources are files under res/icons named by their id (icon160.svg);
// the application icon (128) is veltrano.svg.
QPixmap IconPixmap(int iconId, int size) {
    // With no application object the ratio is 1; at ratio 2 a 56-pixel icon is drawn on 112 device
    // pixels.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const int device = qRound(size * ratio);
    QPixmap pm(device, device);
    pm.fill(Qt::transparent);
    const QString base =
        iconId == 128 ? QStringLiteral(":/icons/veltrano") : QStringLiteral(":/icons/icon%1").arg(iconId);
    // An SVG wins over a PNG of the same id; with neither file, the transparent pixmap is
    // returned.
    if (QFile::exists(base + ".svg")) {
        QSvgRenderer svg(base + ".svg");
        QPainter p(&pm);
        svg.render(&p);
    } else if (QFile::exists(base + ".png")) {
        // Replaces the blank pixmap; KeepAspectRatio can leave a non-square PNG smaller than
        // `device` in one direction.
        pm = QPixmap(base + ".png").scaled(device, device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Set after drawing so the pixmap reports `size` logical pixels.
    pm.setDevicePixelRatio(ratio);
    return pm;
}

TabArea::TabArea(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)), pane_(new QWidget(this)) {
    bar_->setExpanding(false);
    bar_->setUsesScrollButtons(true);
    bar_->setDrawBase(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bar_);
    v->addWidget(pane_, 1);
    auto* g = new QGridLayout(pane_);
    g->setContentsMargins(8, 8, 8, 8);
}

// Every child lands in cell (0, 0), stacked on the others; the cast relies on the grid layout the
// constructor gave pane_.
void TabArea::AddChild(QWidget* child) { static_cast<QGridLayout*>(pane_->layout())->addWidget(child, 0, 0); }

ControlBinder::ControlBinder(ui::Dialog& dialog, QWidget* parent) : QObject(parent), dialog_(dialog) {
    for (int id : dialog.controlOrder()) {
        const ui::Control& c = dialog.control(id);
        Create(c, parent);
    }
    dialog_.SetObserver(this);
    // The widgets are created blank, so this fills them; describe is still empty here, so tooltips
    // need a later SyncAll or RefreshTooltips.
    SyncAll();
}

ControlBinder::~ControlBinder() {
    // Unregisters only while still the observer, leaving any binder that replaced it in place.
    if (dialog_.observer() == this) dialog_.SetObserver(nullptr);
}

QWidget* ControlBinder::widget(int id) const {
    auto it = widgets_.find(id);
    return it == widgets_.end() ? nullptr : it->second;
}

void ControlBinder::Create(const ui::Control& c, QWidget* parent) {
    const int id = c.id;
    QWidget* w = nullptr;
    switch (c.kind) {
        case ui::Kind::Edit: {
            auto* e = new QLineEdit(parent);
            // textEdited fires for typing only, not for setText, so Sync's own writes do not come
            // back here.
            connect(e, &QLineEdit::textEdited, this, [this, id](const QString& t) {
                if (!syncing_) dialog_.TypeText(id, t.toStdString());
            });
            w = e;
            break;
        }
        case ui::Kind::Button: {
            auto* b = new QPushButton(parent);
            // Neither auto-default nor default, so Enter in a line edit presses no button.
            b->setAutoDefault(false);
            b->setDefault(false);
            connect(b, &QPushButton::clicked, this, [this, id] {
                // A click while locked is dropped, not queued.
                if (!locked_) Act(id, [&] { dialog_.Click(id); });
            });
            w = b;
            break;
        }
        case ui::Kind::CheckBox: {
            auto* b = new QCheckBox(parent);
            // The model decides the state (a click may be refused): undo the
            // widget's own toggle and let the model's answer come back.
            connect(b, &QCheckBox::clicked, this, [this, id, b] {
                if (syncing_) return;
                syncing_ = true;
                b->setChecked(dialog_.IsChecked(id));
                syncing_ = false;
                // When locked the click is dropped; Sync runs either way, so the box shows the
                // model's state afterwards.
                if (!locked_) Act(id, [&] { dialog_.Click(id); });
                Sync(dialog_.control(id));
            });
            w = b;
            break;
        }
        case ui::Kind::ComboBox: {
            auto* cb = new DropDownCombo(parent, [this, id] { dialog_.DropDown(id); });
            cb->setEditable(c.editable);
            connect(cb, QOverload<int>::of(&QComboBox::activated), this, [this, id](int index) {
                // activated fires only for the user's choice, not for setCurrentIndex.
                if (!syncing_) Act(id, [&] { dialog_.SelectCombo(id, index); });
            });
            if (c.editable)
                connect(cb, &QComboBox::editTextChanged, this, [this, id](const QString& t) {
                    if (!syncing_) dialog_.TypeText(id, t.toStdString());
                });
            w = cb;
            break;
        }
        case ui::Kind::Static: {
            auto* l = new QLabel(parent);
            // Plain text, so markup characters in a text are shown as they are.
            l->setTextFormat(Qt::PlainText);
            w = l;
            break;
        }
        case ui::Kind::Picture: w = new QLabel(parent); break;
        case ui::Kind::GroupBox: w = new QGroupBox(parent); break;
        case ui::Kind::Tab: {
            auto* t = new TabArea(parent);
            connect(t->bar(), &QTabBar::currentChanged, this, [this, id](int index) {
                // currentChanged also fires for setCurrentIndex, addTab and removeTab, hence
                // syncing_; -1 means the strip is empty.
                if (!syncing_ && index >= 0) Act(id, [&] { dialog_.SelectTab(id, index); });
            });
            w = t;
            break;
        }
    }
    // Object names take the form ctl<id>, e.g. ctl1435.
    w->setObjectName(QStringLiteral("ctl%1").arg(id));
    widgets_[id] = w;
}

void ControlBinder::Sync(const ui::Control& c) {
    QWidget* w = widget(c.id);
    if (!w) return;
    // Raised for the whole update so the signals these setters emit are not taken as user actions.
    syncing_ = true;
    const bool clickable = c.kind == ui::Kind::Button || c.kind == ui::Kind::CheckBox;
    // Buttons and check boxes also go disabled while greyed_; every other kind follows only the
    // model.
    w->setEnabled(c.enabled && !(greyed_ && clickable));
    switch (c.kind) {
        case ui::Kind::Edit: {
            auto* e = static_cast<QLineEdit*>(w);
            const QString t = Text(c.text);
            // Only a changed text is set, so the cursor of a box being typed in is not moved to
            // the end.
            if (e->text() != t) e->setText(t);
            e->setReadOnly(c.readOnly);
            StyleAlarm(e, AlarmOf(t));
            break;
        }
        case ui::Kind::Button: static_cast<QPushButton*>(w)->setText(Text(c.text)); break;
        case ui::Kind::CheckBox: {
            auto* b = static_cast<QCheckBox*>(w);
            b->setText(Text(c.text));
            b->setChecked(c.checked);
            break;
        }
        case ui::Kind::ComboBox: {
            auto* cb = static_cast<QComboBox*>(w);
            QStringList items;
            for (const auto& i : c.items) items << Text(i);
            QStringList have;
            for (int i = 0; i < cb->count(); ++i) have << cb->itemText(i);
            // The items are rebuilt only when they differ, since clear() also drops the current
            // selection.
            if (have != items) {
                cb->clear();
                cb->addItems(items);
            }
            // A selection of -1 leaves the list with no current item.
            cb->setCurrentIndex(c.selection);
            if (c.editable && cb->currentText() != Text(c.text)) cb->setEditText(Text(c.text));
            break;
        }
        case ui::Kind::Static: static_cast<QLabel*>(w)->setText(Text(c.text)); break;
        case ui::Kind::Picture: static_cast<QLabel*>(w)->setPixmap(IconPixmap(c.icon, 56)); break;
        case ui::Kind::GroupBox: static_cast<QGroupBox*>(w)->setTitle(Text(c.text)); break;
        case ui::Kind::Tab: {
            QTabBar* bar = static_cast<TabArea*>(w)->bar();
            while (bar->count() > static_cast<int>(c.items.size())) bar->removeTab(bar->count() - 1);
            // Existing tabs are renamed in place and only missing ones added, so an unchanged
            // strip keeps its tabs.
            for (size_t i = 0; i < c.items.size(); ++i) {
                const QString t = Text(c.items[i]);
                if (static_cast<int>(i) < bar->count())
                    bar->setTabText(static_cast<int>(i), t);
                else
                    bar->addTab(t);
            }
            if (c.selection >= 0) bar->setCurrentIndex(c.selection);
            break;
        }
    }
    // Rows without the visible style are never shown.
    w->setVisible(c.visible);
    syncing_ = false;
}

void ControlBinder::SyncAll() {
    for (int id : dialog_.controlOrder()) Sync(dialog_.control(id));
    RefreshTooltips();
}

void ControlBinder::SetLocked(bool locked, bool greyed) {
    // locked_ changes at once; widgets are touched only when the grey state changes.
    locked_ = locked;
    if (greyed == greyed_) return;
    greyed_ = greyed;
    for (int id : dialog_.controlOrder()) {
        const ui::Control& c = dialog_.control(id);
        // Only buttons and check boxes, as in Sync; a control the model disabled stays disabled
        // when the grey lifts.
        if (c.kind == ui::Kind::Button || c.kind == ui::Kind::CheckBox)
            if (QWidget* w = widget(id)) w->setEnabled(c.enabled && !greyed_);
    }
}

void ControlBinder::RefreshTooltips() {
    // Nothing happens until describe is set.
    if (!describe) return;
    for (const auto& [id, w] : widgets_) {
        const QString tip = QString::fromStdString(describe(id));
        if (w->toolTip() != tip) w->setToolTip(tip);
    }
}

void ControlBinder::ControlChanged(ui::Dialog&, int id) {
    // Ids the dialog does not have are ignored.
    if (!dialog_.Has(id)) return;
    Sync(dialog_.control(id));
    // A list's selection may change what the rows after it convert.
    if (dialog_.control(id).kind == ui::Kind::ComboBox) RefreshTooltips();
    if (onChanged) onChanged(id);
}

ControlBinder::Alarm ControlBinder::AlarmOf(const QString& text) {
    // Exact, case-sensitive matches: "warning" or "Err" stays plain.
    if (text == QLatin1String("Warning")) return Alarm::Warning;
    if (text == QLatin1String("err")) return Alarm::Fault;
    return Alarm::None;
}

void ControlBinder::StyleAlarm(QWidget* edit, Alarm alarm) {
    if (!edit) return;
    static const char* const kNames[] = {"", "warning", "fault"};
    // Indexed by the enum's order: None 0, Warning 1, Fault 2.
    const char* name = kNames[static_cast<int>(alarm)];
    // An unchanged alarm returns here, so palette and font are not reset on every sync.
    if (edit->property("alarm").toString() == QLatin1String(name)) return;
    edit->setProperty("alarm", QString::fromLatin1(name));
    // Strong colours and bold text, in the box's own palette so that its
    // size stays; the word itself remains the sign.
    // Only the roles set here are the box's own; the rest, and everything
    // once the alarm is over, come from the window as before.
    QPalette palette;
    QFont font;
    if (alarm != Alarm::None) {
        // Warning: red box with white text; fault: amber box with black text.
        const QColor base = alarm == Alarm::Warning ? QColor(0xc6, 0x28, 0x28) : QColor(0xff, 0xb3, 0x00);
        const QColor text = alarm == Alarm::Warning ? QColor(Qt::white) : QColor(Qt::black);
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(g, QPalette::Base, base);
            palette.setColor(g, QPalette::Text, text);
        }
        font.setBold(true);
    }
    edit->setPalette(palette);
    edit->setFont(font);
}

void ControlBinder::DialogShown(ui::Dialog&, bool visible) {
    if (onShown) onShown(visible);
}

}  // namespace veltrano::qt
