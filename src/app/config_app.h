#pragma once
// The application: the link (its serial port), the main window, and the
// start routine that readies the main window for its run.
#include <memory>

#include "app/main_dialog.h"
#include "serial/link.h"
#include "ui/dialog.h"

namespace veltrano::app {

// The platform's sockets start-up. There is nothing to start on this
// platform; the step stays so that a platform where it can fail reports it.
bool StartPlatform();

class ConfigApp {
public:
    explicit ConfigApp(MainOptions options = {}, std::unique_ptr<Link> link = std::make_unique<Link>());
    ~ConfigApp();

    // Start routine: platform start-up, then the main window's
    // initialisation with `host`. False (the failure told in a message box)
    // if start-up failed: no window is to be shown.
    bool Start(ui::Host& host);

    Link& link() { return *link_; }
    MainDialog& main() { return *main_; }

private:
    std::unique_ptr<Link> link_;  // built before the main window, destroyed after it
    std::unique_ptr<MainDialog> main_;
};

}  // namespace veltrano::app
