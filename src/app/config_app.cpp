#include "app/config_app.h"

#include "app/main_ids.h"

namespace veltrano::app {

bool StartPlatform() { return true; }

ConfigApp::ConfigApp(MainOptions options, std::unique_ptr<Link> link)
    : link_(std::move(link)), main_(std::make_unique<MainDialog>(*link_, std::move(options))) {}

ConfigApp::~ConfigApp() {
    main_.reset();  // stops the receive thread
    link_.reset();  // closes the port if it is open
}

bool ConfigApp::Start(ui::Host& host) {
    main_->SetHost(&host);
    if (!StartPlatform()) {
        main_->MessageBox(kSocketsFailedText, "", ui::Icon::None, ui::Buttons::Ok);
        return false;
    }
    main_->Initialize();
    return true;
}

}  // namespace veltrano::app
