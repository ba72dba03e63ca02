#pragma once
// The File menu's settings entries for the page on show: save its settings
// to a file, compare the device with a file, load a file into the device.
// The work runs on the model's thread, its progress in the status bar and
// cancellable; each ends with a summary of what was written and what failed.
#include <QObject>

class QMenu;

namespace veltrano::qt {

class MainWindow;

class SettingsActions : public QObject {
public:
    SettingsActions(MainWindow& window, QMenu& file);

private:
    enum class Kind { Save, Compare, Load };
    void Run(Kind kind);

    MainWindow& window_;
};

}  // namespace veltrano::qt
