#pragma once
// "Find devices on the bus…": one read to every address at every rate, the
// devices listed as they answer, progress and Cancel in the status bar (and
// here); choosing one opens the port at its rate and addresses it.
#include <QDialog>
#include <memory>
#include <vector>

#include "app/survey.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace veltrano::qt {

class MainWindow;

class SurveyDialog : public QDialog {
public:
    explicit SurveyDialog(MainWindow& window);
    ~SurveyDialog() override;

    // The plan as the dialog's fields say; false with the reason when they say none.
    bool Plan(app::SurveyPlan* plan, QString* why) const;
    // Runs the survey on the port the list shows.
    void Start();
    // The device of the list's row `row` becomes the one in use.
    void Use(int row);
    bool running() const { return running_; }
    const std::vector<app::SurveyHit>& found() const { return found_; }
    QListWidget* list() const { return list_; }
    QLabel* summary() const { return summary_; }

protected:
    void reject() override;

private:
    void Add(const app::SurveyHit& hit, uint16_t reg);

    MainWindow& window_;
    std::vector<QCheckBox*> rates_;
    QSpinBox* from_;
    QSpinBox* to_;
    QSpinBox* reg_;
    QPushButton* start_;
    QPushButton* cancel_;
    QPushButton* use_;
    QListWidget* list_;
    QLabel* summary_;
    std::vector<app::SurveyHit> found_;
    bool running_ = false;
    // Reached from the model's thread's posts: null once the dialog is gone.
    std::shared_ptr<SurveyDialog*> self_;
};

}  // namespace veltrano::qt
