/*
 * Builds and drives the main window: the connection panel, the category tabs with their pages, and
 * the port list. The constructor creates every control and category window and wires each button
 * to the connection panel or the baud scan, which both read the selected port through a callback
 * at the moment they need it. OnInitDialog then attaches the windows to the tab control, fills the
 * port list and starts the link's receive thread and the two timers. The poll timer lets the link
 * watch reopen a lost device before the poller reads, and every path that may reach a different
 * device clears the values the pages read.
 */
#include "app/main_dialog.h"

#include "app/about_dialog.h"
#include "app/main_ids.h"
#include "pages/page_registry.h"

namespace veltrano::app {
namespace {

// Converts a rectangle given in dialog units to pixels; for example Dlu(7, 7, 150, 64) gives left
// 10, top 10, right DluX(157) = 235 and bottom DluY(71) = 106.
ui::Rect Dlu(int x, int y, int w, int h) {
    return ui::Rect{MainDialog::DluX(x), MainDialog::DluY(y), MainDialog::DluX(x + w), MainDialog::DluY(y + h)};
}

}  // namespace

// state_ is declared before panel_ and scan_, so the reference they are given is to an object that
// already exists; the path lambdas are called on each use, so they always follow the current
// selection rather than the one at construction.
MainDialog::MainDialog(Link& link, MainOptions options)
    : ui::Dialog(kMainTemplate, "MainDialog", kAppTitle),
      link_(link),
      options_(std::move(options)),
      panel_(*this, link, state_, [this] { return SelectedPortPath(); }),
      scan_(*this, link, state_, panel_, [this] { return SelectedPortPath(); }),
      poller_(*this),
      watch_(link) {
    // 473 by 355 units is 709 by 532 pixels at three halves of a pixel per unit.
    MoveWindow(Dlu(0, 0, 473, 355));
    // The connection panel, in the band 7 to 71 units from the top.
    AddControl(kSerialGroup, ui::Kind::GroupBox, "Serial Number").rect = Dlu(7, 7, 150, 64);
    AddControl(kPortList, ui::Kind::ComboBox).group = kSerialGroup;
    AddControl(kTestBaudRate, ui::Kind::Button, "Test Baud Rate").group = kSerialGroup;
    AddControl(kDeviceGroup, ui::Kind::GroupBox, "Device").rect = Dlu(163, 7, 148, 64);
    AddControl(kAddressEdit, ui::Kind::Edit).group = kDeviceGroup;
    AddControl(kInquireAddress, ui::Kind::Button, "Inquire").group = kDeviceGroup;
    AddControl(kSetAddress, ui::Kind::Button, "Set up").group = kDeviceGroup;
    AddControl(kBaudGroup, ui::Kind::GroupBox, "Set Baud Rate").rect = Dlu(317, 7, 149, 64);
    AddControl(kBaudEdit, ui::Kind::Edit).group = kBaudGroup;
    AddControl(kInquireBaud, ui::Kind::Button, "Inquire").group = kBaudGroup;
    AddControl(kSetBaud, ui::Kind::Button, "Set up").group = kBaudGroup;
    AddControl(kCategoryTabs, ui::Kind::Tab).rect = Dlu(7, 77, 459, 271);

    // Every category window and every page is built with the main window.
    for (const CategoryInfo& info : AllCategories()) {
        // containers_ runs parallel to categories_: entry i is null for a category that is a
        // single page, and points into the owned container otherwise.
        if (info.subTabs.empty()) {
            categories_.push_back(pages::MakePage(info.templateId, link_));
            containers_.push_back(nullptr);
        } else {
            // The raw pointer is taken before the move; the unique_ptr in categories_ keeps the
            // same object, so the pointer stays valid for the window's life.
            auto c = std::make_unique<CategoryContainer>(link_, info);
            containers_.push_back(c.get());
            categories_.push_back(std::move(c));
        }
    }

    OnCommand(kTestBaudRate, [this] { RunScan(); });
    OnCommand(kInquireAddress, [this] { panel_.Inquire(); });
    OnCommand(kInquireBaud, [this] { panel_.Inquire(); });
    OnCommand(kSetAddress, [this] { panel_.SetAddress(); });
    OnCommand(kSetBaud, [this] { panel_.SetBaud(); });
    OnSelChange(kCategoryTabs, [this] { OnCategoryChange(); });
    OnDropDown(kPortList, [this] { RefillPortList(); });
}

MainDialog::~MainDialog() {
    // The receive thread ends before the port it reads can go away.
    link_.StopReceiving();
}

// at() throws std::out_of_range for an index past the last category, where operator[] would not
// check.
CategoryContainer* MainDialog::container(size_t index) { return containers_.at(index); }

void MainDialog::OnInitDialog() {
    // 2. The About entry (a menu of the window on this platform).
    aboutMenuText_ = kAboutMenuText;
    // 4. The 14 tabs, text only.
    const auto infos = AllCategories();
    for (size_t i = 0; i < infos.size(); ++i) InsertTab(kCategoryTabs, static_cast<int>(i), infos[i].label);
    // 5. Category windows are children of the tab control, not of the window.
    for (auto& c : categories_) {
        AdoptChild(*c, kCategoryTabs);
        // 6. Each fills the tab control's client area less 8, 20, 8, 8.
        const ui::Rect r = ControlClientRect(kCategoryTabs);
        // The margins are subtracted from the tab control's client rectangle as it is, in pixels
        // and not dialog units, leaving room above for the tab labels.
        c->MoveWindow(ui::Rect{r.left + 8, r.top + 20, r.right - 8, r.bottom - 8});
        c->Initialize();
    }
    // 7. Category 0 showing.
    for (size_t i = 0; i < categories_.size(); ++i) categories_[i]->Show(i == 0);
    SetTabSel(kCategoryTabs, 0);
    // 8. Ports, the first one preselected.
    FillPortList();
    // FillPortList selected the last entry; this moves the first launch to entry 0.
    if (GetCount(kPortList) > 0) SetCurSel(kPortList, 0);
    // 9. No route found yet.
    state_.broadcastRoute = false;
    state_.zeroAddressRoute = false;
    // 10, 11. Clear the receive state, then start the receive thread on it.
    link_.StartReceiving();
    // 12. The panel's buttons wait for a successful test.
    panel_.EnableButtons(false);
    // 13. Timers.
    SetTimer(kInquiryTimer, kInquiryTimerMs);
    SetTimer(kPollTimer, kPollTimerMs);
}

void MainDialog::OnTimer(int timerId) {
    // The inquiry timer only lowers the guard, so at most one inquiry is let through per timer
    // period.
    if (timerId == kInquiryTimer) {
        state_.inquiryGuard = false;
    } else if (timerId == kPollTimer) {
        // A device that went away is looked for again before the tick reads.
        if (watch_.Check() == LinkWatch::Event::Back) ClearReadValues();
        poller_.Tick();
        // An empty list cannot be opened; look again for an adapter plugged in since.
        if (ports_.empty()) RefillPortList();
    }
}

// Ports are listed leading first, then the system's, then the extra ones, and a path seen once is
// skipped later. For example, leading {sim}, system {COM1, COM3} and extra {COM3, tcp} give sim,
// COM1, COM3, tcp at indices 0 to 3, with index 3 selected.
void MainDialog::FillPortList() {
    ResetContent(kPortList);
    ports_.clear();
    auto add = [this](const PortEntry& p) {
        for (const PortEntry& q : ports_)
            if (q.path == p.path) return;
        ports_.push_back(p);
        AddString(kPortList, p.Label());
    };
    for (const PortEntry& p : options_.leadingPorts) add(p);
    for (const PortEntry& p : options_.listPorts()) add(p);
    for (const PortEntry& p : options_.extraPorts) add(p);
    // An empty list disables the combo box; SelectedPortPath then returns "" because there is
    // nothing to select.
    if (ports_.empty()) {
        Enable(kPortList, false);
    } else {
        Enable(kPortList, true);
        SetCurSel(kPortList, static_cast<int>(ports_.size()) - 1);
    }
}

// The path is read before FillPortList clears ports_. If it is no longer listed, the selection
// falls back to index 0.
void MainDialog::RefillPortList() {
    const std::string selected = SelectedPortPath();
    FillPortList();
    int keep = 0;
    for (size_t i = 0; i < ports_.size(); ++i)
        if (ports_[i].path == selected) keep = static_cast<int>(i);
    if (!ports_.empty()) SetCurSel(kPortList, keep);
}

// The port is added to extraPorts only once by path. If its path is already among the system's
// ports, it keeps that earlier place, and the search that follows still selects it there.
void MainDialog::AddPort(const PortEntry& port) {
    bool listed = false;
    for (const PortEntry& p : options_.extraPorts) listed = listed || p.path == port.path;
    if (!listed) options_.extraPorts.push_back(port);
    FillPortList();
    for (size_t i = 0; i < ports_.size(); ++i)
        if (ports_[i].path == port.path) SetCurSel(kPortList, static_cast<int>(i));
}

std::string MainDialog::SelectedPortPath() const {
    const int sel = GetCurSel(kPortList);
    // Both "no selection" (-1) and an index past ports_ give "".
    if (sel < 0 || sel >= static_cast<int>(ports_.size())) return "";
    return ports_[static_cast<size_t>(sel)].path;
}

void MainDialog::OnCategoryChange() {
    // A selection of -1 matches no index, so every category is hidden.
    const int sel = GetTabSel(kCategoryTabs);
    for (size_t i = 0; i < categories_.size(); ++i) categories_[i]->Show(static_cast<int>(i) == sel);
}

pages::DevicePage* MainDialog::VisiblePage() {
    const int sel = GetTabSel(kCategoryTabs);
    if (sel < 0 || sel >= static_cast<int>(categories_.size())) return nullptr;
    // Single-page categories were built by MakePage, so the downcast from ui::Dialog is to the
    // type they already have.
    if (CategoryContainer* c = containers_[static_cast<size_t>(sel)]) return c->selectedPage();
    return static_cast<pages::DevicePage*>(categories_[static_cast<size_t>(sel)].get());
}

std::string MainDialog::VisiblePageLabel() {
    const int sel = GetTabSel(kCategoryTabs);
    const auto infos = AllCategories();
    if (sel < 0 || sel >= static_cast<int>(infos.size())) return "";
    if (CategoryContainer* c = containers_[static_cast<size_t>(sel)]) {
        const int sub = c->GetTabSel(c->subTabControl());
        // A sub-tab selection outside the container's list falls back to the category's own label.
        if (sub >= 0 && sub < static_cast<int>(c->info().subTabs.size()))
            return c->info().subTabs[static_cast<size_t>(sub)].label;
    }
    return infos[static_cast<size_t>(sel)].label;
}

// The first page in tab order with a matching class wins; for a container both the category tab
// and the sub-tab are selected. Returns nullptr and changes no tab when no page matches.
pages::DevicePage* MainDialog::ShowPage(const std::string& className) {
    for (size_t i = 0; i < categories_.size(); ++i) {
        if (CategoryContainer* c = containers_[i]) {
            for (size_t j = 0; j < c->pageCount(); ++j) {
                if (c->page(j).className() != className) continue;
                SelectTab(kCategoryTabs, static_cast<int>(i));
                c->SelectTab(c->subTabControl(), static_cast<int>(j));
                return &c->page(j);
            }
        } else if (categories_[i]->className() == className) {
            SelectTab(kCategoryTabs, static_cast<int>(i));
            return static_cast<pages::DevicePage*>(categories_[i].get());
        }
    }
    return nullptr;
}

BaudRateTest::Outcome MainDialog::RunScan() {
    watch_.Forget();
    const BaudRateTest::Outcome outcome = scan_.Run();
    // Only an outcome that reached a device clears the pages; NothingFound and PortFailed leave
    // the old values as they are.
    if (outcome != BaudRateTest::Outcome::NothingFound && outcome != BaudRateTest::Outcome::PortFailed)
        ClearReadValues();
    return outcome;
}

Survey::Outcome MainDialog::RunSurvey(const SurveyPlan& plan, std::function<void(const SurveyHit&)> found) {
    watch_.Forget();
    Survey survey(link_, SelectedPortPath(), plan);
    survey.found = std::move(found);
    return survey.Run();
}

bool MainDialog::UseSurveyed(const SurveyHit& device) {
    watch_.Forget();
    const bool open = UseFound(link_, SelectedPortPath(), device) != 0;
    // The routes are reset before the open is checked, so a failed open also leaves no route in
    // place.
    state_.broadcastRoute = state_.zeroAddressRoute = false;
    if (!open) return false;
    state_.currentBaud = device.baud;
    SetItemInt(kAddressEdit, device.address);
    SetItemInt(kBaudEdit, device.baud);
    panel_.EnableButtons(true);
    ClearReadValues();
    return true;
}

void MainDialog::ClearReadValues() {
    for (size_t i = 0; i < categories_.size(); ++i) {
        if (CategoryContainer* c = containers_[i]) {
            for (size_t j = 0; j < c->pageCount(); ++j) c->page(j).ClearReadValues();
        } else {
            static_cast<pages::DevicePage*>(categories_[i].get())->ClearReadValues();
        }
    }
}

void MainDialog::SysCommand(int command) {
    // The low four bits are masked off before the comparison, so commands that differ only in
    // those bits all open About.
    if ((command & 0xFFF0) != kAboutCommand) return;
    AboutDialog about;
    if (ui::Host* h = host()) h->RunModal(*this, about);
}

}  // namespace veltrano::app
