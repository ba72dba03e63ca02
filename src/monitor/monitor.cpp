/*
 * Reads the configured devices in real time, with one thread for each distinct port. Start groups
 * the devices by port and builds each device's page, sampler and DeviceFacts. It then opens every
 * output and, only after all of them have opened, starts each port's Run loop. Run sleeps until
 * the earliest slot is due, or until Stop raises stop_, and calls Tick. Tick reopens the port when
 * needed and sends the sample to every output. Stop joins the threads before closing the outputs,
 * so no Reading comes after Close.
 */
#include "monitor/monitor.h"

#include <algorithm>
#include <map>

#include "app/categories.h"
#include "app/link_watch.h"
#include "modbus/result_code.h"
#include "pages/device_page.h"
#include "pages/page_registry.h"

namespace veltrano::monitor {

using Clock = std::chrono::steady_clock;

struct Monitor::Slot {
    const DeviceFacts* facts = nullptr;
    std::unique_ptr<pages::DevicePage> page;
    std::unique_ptr<app::TickSampler> sampler;
    Clock::duration every{};
    Clock::time_point next{};
    int online = -1;  // unknown until the first tick
};

struct Monitor::Port {
    std::string name;
    std::unique_ptr<Link> link;
    std::unique_ptr<app::LinkWatch> watch;
    std::vector<std::unique_ptr<Slot>> slots;
    std::string openTrouble;  // what the last failed opening said, to say it once
    std::thread thread;
};

Monitor::Monitor(MonitorConfig config, std::vector<Output*> outputs, MakeLink makeLink)
    : config_(std::move(config)), outputs_(std::move(outputs)), makeLink_(std::move(makeLink)) {
    if (!makeLink_) makeLink_ = [](const std::string&) { return std::make_unique<Link>(); };
}

Monitor::~Monitor() { Stop(); }

bool Monitor::Start(std::string* error) {
    if (started_) return true;
    std::map<std::string, Port*> byName;
    // slot->facts points into facts_, so a reallocation during the loop would leave earlier slots
    // pointing at freed memory.
    facts_.reserve(config_.devices.size());  // the slots keep pointers to their facts
    for (const DeviceSettings& d : config_.devices) {
        // operator[] inserts a null pointer for a new port name, so the first device on a port
        // creates the Port and later devices reuse it.
        Port*& port = byName[d.port];
        if (!port) {
            ports_.push_back(std::make_unique<Port>());
            port = ports_.back().get();
            port->name = d.port;
            port->link = makeLink_(d.port);
            if (config_.fast) port->link->wire().SetCompletionByLength(true);
            port->watch = std::make_unique<app::LinkWatch>(*port->link);
        }
        auto slot = std::make_unique<Slot>();
        const pages::PageInfo* info = pages::FindPage(d.page);
        if (!info) {
            *error = d.name + ": no page " + d.page;
            ports_.clear();
            return false;
        }
        slot->page = pages::MakePage(info->templateId, *port->link);
        slot->page->Initialize();
        app::FurnishPage(*slot->page);
        // As the operator's choice in the list would: the page follows it.
        for (const auto& [id, entry] : d.select) {
            const auto& items = slot->page->control(id).items;
            // The entry becomes its index in the control's item list; an entry that is not in the
            // list gives items.size().
            slot->page->SelectCombo(id, static_cast<int>(std::find(items.begin(), items.end(), entry) - items.begin()));
        }
        DeviceFacts facts;
        facts.settings = d;
        facts.columns = app::LogColumns(*slot->page);
        facts.names = app::ValueNames(facts.columns);
        facts_.push_back(std::move(facts));
        slot->facts = &facts_.back();
        slot->sampler = std::make_unique<app::TickSampler>(*slot->page);
        slot->every = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(d.every));
        port->slots.push_back(std::move(slot));
    }
    for (size_t i = 0; i < outputs_.size(); ++i) {
        if (outputs_[i]->Open(facts_, error)) continue;
        for (size_t k = 0; k < i; ++k) outputs_[k]->Close();
        ports_.clear();
        return false;
    }
    started_ = true;
    const auto now = Clock::now();
    for (auto& port : ports_) {
        for (auto& slot : port->slots) slot->next = now;
        port->link->StartReceiving();
        port->thread = std::thread([this, p = port.get()] { Run(*p); });
    }
    return true;
}

void Monitor::Stop() {
    if (!started_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& port : ports_)
        if (port->thread.joinable()) port->thread.join();
    for (auto& port : ports_) port->link->StopReceiving();
    for (Output* out : outputs_) out->Close();
    started_ = false;
}

void Monitor::Tell(const std::string& text) {
    std::lock_guard<std::mutex> lock(newsMutex_);
    if (news) news(text);
}

void Monitor::Run(Port& port) {
    for (;;) {
        Slot* due = nullptr;
        for (auto& s : port.slots)
            if (!due || s->next < due->next) due = s.get();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // wait_until returns the predicate's value: true means Stop ran, and false means the
            // due time came.
            if (wake_.wait_until(lock, due->next, [&] { return stop_; })) break;
        }
        Tick(port, *due);
        // On schedule, not after the tick: a slow tick does not push the
        // next ones back, and ticks missed meanwhile are skipped, not crowded in.
        const auto now = Clock::now();
        // Example: with every at 1 s, next at 10 s and the tick ending at 12.3 s, next steps to
        // 11, then 12, then 13.
        do due->next += due->every;
        while (due->next <= now);
    }
    port.link->portOpen = false;
    port.link->wire().Close();
}

void Monitor::Tick(Port& port, Slot& slot) {
    Link& link = *port.link;
    const DeviceSettings& d = slot.facts->settings;
    // A device that went away is looked for again once a second; meanwhile
    // its ticks come to nothing at once, and say so in empty fields.
    if (const auto event = port.watch->Check(); event != app::LinkWatch::Event::None) Tell(port.watch->Describe(event));
    // Devices on one port may use different rates, so a baud mismatch reopens the shared port;
    // nothing is reopened while the watch reports the device gone.
    if (!port.watch->gone() && (!link.portOpen || link.wire().baudRate() != d.baud)) {
        port.watch->Forget();
        if (link.Reopen(port.name, d.baud)) {
            if (!port.openTrouble.empty()) Tell("opened " + port.name + " at " + std::to_string(d.baud) + " baud");
            port.openTrouble.clear();
        } else if (const std::string why = "cannot open " + port.name + ": " + link.wire().OpenErrorText();
                   why != port.openTrouble) {
            // Holds the last failure text, so the same failure is told only once, and a successful
            // opening is announced only after a failure.
            port.openTrouble = why;
            Tell(why + (why.back() == '.' ? "" : ".") + " Trying again at each poll.");
        }
    }
    link.deviceAddress = d.address;
    const app::Sample sample = app::RunTick(*slot.page, *slot.sampler);
    ++ticks_;
    // Online if any value was read without failure and is non-empty, or if the tick made reads and
    // its worst result is OK.
    bool online = false;
    for (size_t i = 0; i < sample.values.size(); ++i)
        online = online || (!sample.failed[i] && !sample.values[i].empty());
    online = online || (sample.reads > 0 && sample.worst == kResultOk);
    for (Output* out : outputs_) out->Reading(*slot.facts, sample);
    // slot.online starts at -1, so the first tick always reports availability; after that, only
    // changes are reported.
    if (slot.online != static_cast<int>(online)) {
        slot.online = online;
        for (Output* out : outputs_) out->Availability(*slot.facts, online);
    }
}

CsvOutput::~CsvOutput() { Close(); }

bool CsvOutput::Open(const std::vector<DeviceFacts>& devices, std::string* error) {
    Close();
    for (const DeviceFacts& d : devices) {
        const std::string path = dir_ + "/" + d.settings.name + ".csv";
        auto log = std::make_unique<app::CsvLog>();
        std::string why;
        const app::CsvLog::Start start = log->OpenFor(path, d.columns, false, &why);
        // Overwrite is passed as false, so a file that holds other columns refuses the start
        // instead of being replaced.
        if (start != app::CsvLog::Start::Created && start != app::CsvLog::Start::Appended) {
            *error = d.settings.name + ": " + why;
            Close();
            return false;
        }
        logs_.emplace_back(d.settings.name, std::move(log));
    }
    return true;
}

void CsvOutput::Reading(const DeviceFacts& device, const app::Sample& sample) {
    for (auto& [name, log] : logs_) {
        if (name != device.settings.name) continue;
        std::string why;
        if (log->WriteRow(sample, &why))
            ++rows_;
        else if (trouble)
            trouble(device.settings.name + ": a row was not written: " + why);
        return;
    }
}

void CsvOutput::Close() {
    for (auto& [name, log] : logs_) log->Close(nullptr);
    logs_.clear();
}

}  // namespace veltrano::monitor
