/*
 * Adds three entries to the File menu (save settings, compare with a file, load settings), each
 * calling Run with its kind. Run checks that settings can be handled now, asks for a file on the
 * window's thread, and then hands the work to the model's thread through RunWork. A shared report
 * carries the result back to the done callback, which shows its summary in a box. Before anything
 * is done, the page seen when asking is compared with the page the model now shows.
 */
#include "qt/settings_actions.h"

#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <memory>

#include "app/main_dialog.h"
#include "app/page_actions.h"
#include "pages/device_page.h"
#include "qt/main_window.h"

namespace veltrano::qt {

SettingsActions::SettingsActions(MainWindow& window, QMenu& file) : QObject(&window), window_(window) {
    // The helper's [&] capture lives only as long as the constructor; each slot captures just this
    // and its kind, by value.
    auto add = [&](const char* text, const char* name, Kind kind) {
        QAction* a = file.addAction(text, this, [this, kind] { Run(kind); });
        a->setObjectName(name);
        // All three entries grey out while work is under way.
        window.LockWhileWorking(a);
    };
    add("&Save settings…", "SaveSettings", Kind::Save);
    add("&Compare with file…", "CompareSettings", Kind::Compare);
    add("&Load settings…", "LoadSettings", Kind::Load);
}

void SettingsActions::Run(Kind kind) {
    const char* title = kind == Kind::Save      ? "Save settings"
                        : kind == Kind::Compare ? "Compare with file"
                                                : "Load settings";
    const app::ModelState& state = window_.state();
    // A non-empty reason from the model means no settings entry can work now; it is shown in place
    // of the file dialog.
    if (!state.settingsUnavailable.empty()) {
        QMessageBox::information(&window_, title, QString::fromStdString(state.settingsUnavailable));
        return;
    }
    const QString filter = "Settings (*.json);;All files (*)";
    // The suggested name is the page's class name plus ".json", offered only when saving.
    const QString suggested = QString::fromStdString(state.pageClass) + ".json";
    const QString chosen = kind == Kind::Save ? QFileDialog::getSaveFileName(&window_, title, suggested, filter)
                                              : QFileDialog::getOpenFileName(&window_, title, QString(), filter);
    if (chosen.isEmpty()) return;
    const std::string path = chosen.toStdString();
    const ui::Dialog* page = state.page;
    // Shared so that the work on the model's thread fills it and the done callback reads it after
    // Run has returned.
    auto report = std::make_shared<app::SettingsReport>();
    window_.RunWork(
        title,
        [kind, path, page, title, report](app::MainDialog& main) {
            pages::DevicePage* p = main.VisiblePage();
            // If the page changed between asking and running, the work is refused and the summary
            // says why.
            if (p != page) {
                report->refused = true;
                report->summary = "Another page came on show; nothing was done.";
                return;
            }
            // The questions come in the model's own message boxes, as its
            // work goes on.
            const app::Ask ask = [&main, title](const std::string& question) {
                return main.MessageBox(question, title, ui::Icon::Question, ui::Buttons::YesNo) == ui::kIdYes;
            };
            *report = kind == Kind::Save      ? app::SaveSettingsOf(p, path, ask)
                      : kind == Kind::Compare ? app::CompareSettingsOf(p, path)
                                              : app::LoadSettingsConfirmed(p, path, ask);
        },
        [this, title, report] {
            // A cancelled piece of work has no summary: the status bar said so.
            if (report->summary.empty()) return;
            // The report's ok flag picks an information or a warning box; open shows it without
            // blocking.
            auto* box = new QMessageBox(report->ok ? QMessageBox::Information : QMessageBox::Warning, title,
                                        QString::fromStdString(report->summary), QMessageBox::Ok, &window_);
            box->setObjectName("SettingsSummary");
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        });
}

}  // namespace veltrano::qt
