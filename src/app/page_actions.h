#pragma once
// What the window and the command line do to a whole page, without dialogs:
// read every row; save its settings to a file, compare the device with a
// file, load a file into the device (each ending with a summary of what was
// written and what failed). They run exchanges: on the model's loop.
#include <functional>
#include <string>

namespace veltrano::pages {
class DevicePage;
}

namespace veltrano::app {

// Every Inquire button of the page once, in row order (a button that fills
// several boxes reads them all), telling the link which row is read.
void InquireEveryRow(pages::DevicePage& page);

struct SettingsReport {
    bool ok = false;       // every row read (save, compare) or written (load)
    bool refused = false;  // nothing was read or written (a bad file, no page)
    int changes = 0;       // load: rows written, or that a dry run would write
    std::string summary;   // what the operator is told
};

// A question to the operator: true for yes.
using Ask = std::function<bool(const std::string& question)>;

// The page can be worked on now, or why not ("" when it can).
std::string SettingsUnavailable(const pages::DevicePage* page);
// A save in which some row failed over an existing file asks `replace`
// first; no, or no one to ask, saves beside the file instead.
SettingsReport SaveSettingsOf(pages::DevicePage* page, const std::string& path, const Ask& replace = {});
SettingsReport CompareSettingsOf(pages::DevicePage* page, const std::string& path);
SettingsReport LoadSettingsInto(pages::DevicePage* page, const std::string& path, bool dryRun = false);
// What "Load settings…" does: the rows that would change first, and the
// writes only once `confirm` says yes to them.
SettingsReport LoadSettingsConfirmed(pages::DevicePage* page, const std::string& path, const Ask& confirm);

}  // namespace veltrano::app
