#pragma once
// The monitor: every configured device's real-time reads on its own
// schedule, for days. Devices on the same port share it in turn (one bus,
// one master, one thread); devices on different ports run side by side.
// Each tick's row goes to the outputs (CSV files, an MQTT broker) by the
// rules of the value log: complete rows, a failed read an empty field. A
// device none of whose reads succeeded is unavailable until one does; a
// port that went away is opened again once a second, as the window does.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/value_log.h"
#include "monitor/monitor_config.h"
#include "serial/link.h"

namespace veltrano::monitor {

// A device as the outputs know it.
struct DeviceFacts {
    DeviceSettings settings;
    std::vector<app::LogColumn> columns;  // what a tick refreshes, in page order
    std::vector<std::string> names;       // each value's own name (app::ValueNames)
};

class Output {
public:
    virtual ~Output() = default;
    // Before the first poll; false, with the reason, refuses the start.
    virtual bool Open(const std::vector<DeviceFacts>& /*devices*/, std::string* /*error*/) { return true; }
    // A tick's row. From the device's port thread: an output is told of one
    // device from one thread only, of several devices from several.
    virtual void Reading(const DeviceFacts& device, const app::Sample& sample) = 0;
    // The device answers again (true), or no read of a tick succeeded.
    virtual void Availability(const DeviceFacts& /*device*/, bool /*online*/) {}
    // After the last tick of every device.
    virtual void Close() {}
};

class Monitor {
public:
    // The link a port is reached through (tests give memory lines).
    using MakeLink = std::function<std::unique_ptr<Link>(const std::string& port)>;

    Monitor(MonitorConfig config, std::vector<Output*> outputs, MakeLink makeLink = {});
    // Stops first.
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // Builds every device's page, opens the outputs, then starts the ports'
    // threads; false (nothing started) with the reason.
    bool Start(std::string* error);
    // Each port ends after the tick under way; then the outputs close.
    void Stop();

    const std::vector<DeviceFacts>& devices() const { return facts_; }
    // Ticks run so far, every device together.
    uint64_t ticks() const { return ticks_.load(); }
    // Said once each: a port gone and back, a port that cannot be opened.
    // From the ports' threads, one call at a time.
    std::function<void(const std::string& text)> news;

private:
    struct Slot;
    struct Port;
    void Run(Port& port);
    void Tick(Port& port, Slot& slot);
    void Tell(const std::string& text);

    MonitorConfig config_;
    std::vector<Output*> outputs_;
    MakeLink makeLink_;
    std::vector<DeviceFacts> facts_;
    std::vector<std::unique_ptr<Port>> ports_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool started_ = false;
    std::atomic<uint64_t> ticks_{0};
    std::mutex newsMutex_;
};

// Rows to CSV files, one per device, DIR/NAME.csv: continued when they
// hold the same columns, refused when they hold another log.
class CsvOutput : public Output {
public:
    explicit CsvOutput(std::string dir) : dir_(std::move(dir)) {}
    ~CsvOutput() override;
    bool Open(const std::vector<DeviceFacts>& devices, std::string* error) override;
    void Reading(const DeviceFacts& device, const app::Sample& sample) override;
    void Close() override;
    // A row that could not be written (the disk full), in words; from a port's thread.
    std::function<void(const std::string& text)> trouble;
    uint64_t rows() const { return rows_.load(); }

private:
    std::string dir_;
    std::vector<std::pair<std::string, std::unique_ptr<app::CsvLog>>> logs_;  // by device name
    std::atomic<uint64_t> rows_{0};
};

}  // namespace veltrano::monitor
