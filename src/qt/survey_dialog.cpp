/*
 * A non-modal dialog that plans a search of the bus, runs it on the model's thread and lists the
 * devices that answer. Start reads the plan from the check boxes and spin boxes and runs the
 * survey through RunWork. Each hit is sent back to the window's thread and appended to found_ and
 * to the list together, so a list row is an index into found_. self_ is a shared cell pointing at
 * this dialog that the destructor nulls, so callbacks that outlive the dialog can see it is gone.
 * Use hands the chosen hit to the model and closes the dialog; closing during a search cancels it.
 */
#include "qt/survey_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <memory>

#include "app/main_dialog.h"
#include "qt/main_window.h"
#include "qt/window_status.h"

namespace veltrano::qt {

SurveyDialog::SurveyDialog(MainWindow& window)
    : QDialog(&window), window_(window), self_(std::make_shared<SurveyDialog*>(this)) {
    setObjectName("SurveyDialog");
    setWindowTitle("Find devices on the bus");
    auto* v = new QVBoxLayout(this);
    auto* port = new QLabel(this);
    port->setText("Port: " + QString::fromStdString(window.state().link.selected) +
                  "\nOne read of the register to every address at every rate checked; a device that answers, or "
                  "refuses with an exception, is listed.");
    port->setWordWrap(true);
    v->addWidget(port);
    auto* form = new QFormLayout;
    auto* rates = new QHBoxLayout;
    // Each box's text is the rate itself; Plan reads the rate back from that text.
    for (uint32_t rate : {1200u, 2400u, 4800u, 9600u, 19200u, 38400u}) {
        auto* box = new QCheckBox(QString::number(rate), this);
        box->setObjectName(QString("Rate%1").arg(rate));
        // 2400, 4800 and 9600 are checked by default.
        box->setChecked(rate == 2400 || rate == 4800 || rate == 9600);
        rates_.push_back(box);
        rates->addWidget(box);
    }
    form->addRow("Rates:", rates);
    auto spin = [&](const char* name, int lo, int hi, int value) {
        auto* s = new QSpinBox(this);
        s->setObjectName(name);
        s->setRange(lo, hi);
        s->setValue(value);
        return s;
    };
    // Both address boxes span 1 to 247; the default covers the whole range.
    from_ = spin("From", 1, 247, 1);
    to_ = spin("To", 1, 247, 247);
    reg_ = spin("Register", 0, 65535, 0);
    auto* range = new QHBoxLayout;
    range->addWidget(from_);
    range->addWidget(new QLabel("to", this));
    range->addWidget(to_);
    range->addStretch(1);
    form->addRow("Addresses:", range);
    form->addRow("Register:", reg_);
    v->addLayout(form);
    list_ = new QListWidget(this);
    list_->setObjectName("Found");
    v->addWidget(list_, 1);
    summary_ = new QLabel(this);
    summary_->setObjectName("Summary");
    v->addWidget(summary_);
    auto* buttons = new QHBoxLayout;
    start_ = new QPushButton("Start", this);
    cancel_ = new QPushButton("Cancel", this);
    use_ = new QPushButton("Use this device", this);
    auto* close = new QPushButton("Close", this);
    cancel_->setEnabled(false);
    use_->setEnabled(false);
    // With no button auto-default, pressing Enter in a spin box presses none of them.
    for (QPushButton* b : {start_, cancel_, use_, close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    connect(start_, &QPushButton::clicked, this, [this] { Start(); });
    // The model cancels the running work; Start's done callback then resets the buttons.
    connect(cancel_, &QPushButton::clicked, this, [this] { window_.model().Cancel(); });
    connect(use_, &QPushButton::clicked, this, [this] { Use(list_->currentRow()); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Use(list_->currentRow()); });
    connect(list_, &QListWidget::currentRowChanged, this,
            [this](int row) { use_->setEnabled(!running_ && row >= 0 && row < static_cast<int>(found_.size())); });
    resize(520, 420);
}

// Nulls the shared cell, so queued hits and the done callback, which hold copies of self_, skip a
// destroyed dialog.
SurveyDialog::~SurveyDialog() { *self_ = nullptr; }

// Example: From 10 and To 5 is refused with a reason, as is a plan with no rate checked.
bool SurveyDialog::Plan(app::SurveyPlan* plan, QString* why) const {
    plan->rates.clear();
    for (QCheckBox* box : rates_)
        if (box->isChecked()) plan->rates.push_back(box->text().toUInt());
    if (plan->rates.empty()) {
        *why = "Check at least one rate.";
        return false;
    }
    if (from_->value() > to_->value()) {
        *why = "The first address comes after the last.";
        return false;
    }
    // The spin box ranges make the values fit uint8_t and uint16_t.
    plan->from = static_cast<uint8_t>(from_->value());
    plan->to = static_cast<uint8_t>(to_->value());
    plan->reg = static_cast<uint16_t>(reg_->value());
    return true;
}

void SurveyDialog::Start() {
    app::SurveyPlan plan;
    QString why;
    if (!Plan(&plan, &why)) {
        summary_->setText(why);
        return;
    }
    // Checked after the plan, so a bad plan's reason shows even while busy; any window work under
    // way keeps a search from starting.
    if (running_ || window_.working()) return;
    running_ = true;
    found_.clear();
    list_->clear();
    start_->setEnabled(false);
    cancel_->setEnabled(true);
    use_->setEnabled(false);
    summary_->setText("Searching… (the status bar says how far)");
    auto self = self_;
    app::ModelThread* model = &window_.model();
    // Stays empty unless the port failed; an empty outcome makes the summary show the count found.
    auto outcome = std::make_shared<std::string>();
    window_.RunWork(
        "Find devices",
        [plan, self, model, outcome](app::MainDialog& main) {
            // The hit callback runs on the model's thread, so it touches no widget and forwards
            // each hit through ToWindow.
            const auto result = main.RunSurvey(plan, [self, model, reg = plan.reg](const app::SurveyHit& hit) {
                model->ToWindow([self, hit, reg] {
                    // A null cell means the dialog is gone, and the hit is dropped.
                    if (*self) (*self)->Add(hit, reg);
                });
            });
            if (result == app::Survey::Outcome::PortFailed) *outcome = "The port could not be opened.";
        },
        [self, outcome] {
            SurveyDialog* d = *self;
            if (!d) return;
            d->running_ = false;
            d->start_->setEnabled(true);
            d->cancel_->setEnabled(false);
            d->use_->setEnabled(d->list_->currentRow() >= 0);
            d->summary_->setText(
                !outcome->empty() ? QString::fromStdString(*outcome)
                                  : QString("%1 device(s) found; double-click one to use it.").arg(d->found_.size()));
        });
}

void SurveyDialog::Add(const app::SurveyHit& hit, uint16_t reg) {
    found_.push_back(hit);
    // Appending to found_ and to the list together keeps row i matched to found_[i].
    list_->addItem(QString::fromStdString(app::DescribeHit(hit, reg)));
}

void SurveyDialog::Use(int row) {
    if (running_ || row < 0 || row >= static_cast<int>(found_.size())) return;
    const app::SurveyHit hit = found_[static_cast<size_t>(row)];
    auto opened = std::make_shared<bool>(false);
    MainWindow* window = &window_;
    window_.RunWork(
        "Use device", [hit, opened](app::MainDialog& main) { *opened = main.UseSurveyed(hit); },
        [window, hit, opened] { window->status().DeviceChosen(hit, *opened); });
    // The dialog closes at once, before the work has run.
    accept();
}

void SurveyDialog::reject() {
    // Closing the dialog ends the search: nothing is left running unseen.
    if (running_) window_.model().Cancel();
    // After a cancel, Start's done callback still runs and resets the buttons if the dialog still
    // exists.
    QDialog::reject();
}

}  // namespace veltrano::qt
