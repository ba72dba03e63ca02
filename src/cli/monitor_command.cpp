// monitor CONFIG [--mqtt URL] [--csv-dir DIR] [--client-id ID] [--mqtt-ca FILE]:
// every configured device polled on its schedule, to CSV files and an MQTT
// broker, until SIGTERM or Ctrl-C (every file complete); SIGHUP rereads
// the configuration, and a configuration that is refused keeps the one
// running.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/internal.h"
#include "monitor/monitor.h"
#ifdef VELTRANO_MQTT
#include "monitor/mqtt_output.h"
#endif

namespace veltrano::cli::internal {
namespace {

// These flags are set by the signal handlers and polled by RunMonitor's loop; the handlers do
// nothing else.
std::atomic<bool> gStop{false};
std::atomic<bool> gReload{false};

// Installed for both SIGINT and SIGTERM.
void OnStop(int) { gStop = true; }
#ifdef SIGHUP
void OnReload(int) { gReload = true; }
#endif

// The *Given flags tell "given on the command line" apart from "left to the file".
struct MonitorOptions {
    std::string config;
    // Giving --mqtt replaces the file's whole MQTT settings, not just the URL.
    std::string mqtt;  // overrides the file's
    bool mqttGiven = false;
    std::string csvDir;
    bool csvDirGiven = false;
    std::string clientId;
    std::string caFile;
};

const char* kMonitorUsage =
    "usage: veltrano-cli monitor CONFIG [--mqtt URL] [--csv-dir DIR] [--client-id ID] [--mqtt-ca FILE]\n"
    "  polls every device CONFIG lists on its own schedule; readings to a CSV file per device\n"
    "  (--csv-dir, or the file's \"csv_dir\") and to an MQTT broker (--mqtt mqtt://[USER:PASSWORD@]HOST[:PORT]\n"
    "  or mqtts://..., or the file's \"mqtt\"); replies on serial ports end when whole unless the file says\n"
    "  \"fast\": false; SIGTERM or Ctrl-C ends it, SIGHUP rereads CONFIG\n";

// "2026-12-13T05:20:01.123+01:00 device gone: ..." on stderr, one line at a time.
class Journal {
public:
    explicit Journal(FILE* err) : err_(err) {}
    // Say can be called from the hooks of the outputs and the monitor. The mutex keeps each line
    // whole, and fflush puts it out at once.
    void Say(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::fprintf(err_, "%s %s\n", app::IsoTime(std::chrono::system_clock::now()).c_str(), text.c_str());
        std::fflush(err_);
    }

private:
    FILE* err_;
    std::mutex mutex_;
};

// One configuration running: its outputs and its monitor.
struct Running {
    monitor::MonitorConfig config;
    std::unique_ptr<monitor::CsvOutput> csv;
#ifdef VELTRANO_MQTT
    std::unique_ptr<monitor::MqttOutput> mqtt;
#endif
    std::unique_ptr<monitor::Monitor> monitor;
};

// Reads and checks the configuration with the command line's overrides.
bool Load(const MonitorOptions& m, monitor::MonitorConfig* config, std::string* error) {
    // The order of overrides matters. --mqtt starts from empty MQTT settings with a client id made
    // from the configuration's name (name "boiler" gives "veltrano-monitor-boiler"). --client-id
    // and --mqtt-ca then apply on top of either the file's settings or --mqtt's.
    if (!monitor::ReadMonitorConfig(m.config, config, error)) return false;
    if (m.mqttGiven) {
        config->mqtt = monitor::MqttSettings{};
        if (!monitor::ParseMqttUrl(m.mqtt, &config->mqtt, error)) {
            *error = "--mqtt: " + *error;
            return false;
        }
        config->mqtt.clientId = "veltrano-monitor-" + config->name;
    }
    if (!m.clientId.empty()) {
        if (!monitor::IsSafeName(m.clientId)) {
            *error = "--client-id \"" + m.clientId + "\" may hold only letters, digits, '-', '_' and '.'";
            return false;
        }
        config->mqtt.clientId = m.clientId;
    }
    if (!m.caFile.empty()) config->mqtt.caFile = m.caFile;
    if (m.csvDirGiven) config->csvDir = m.csvDir;
    // A configuration with neither a CSV directory nor a broker is refused, because its readings
    // would go nowhere.
    if (config->mqtt.url.empty() && config->csvDir.empty()) {
        *error = m.config + ": the readings go nowhere: give \"mqtt\" or \"csv_dir\" (or --mqtt, --csv-dir)";
        return false;
    }
#ifndef VELTRANO_MQTT
    if (!config->mqtt.url.empty()) {
        *error = "this veltrano-cli was built without MQTT; use --csv-dir";
        return false;
    }
#endif
    return true;
}

// The outputs are owned by `r` next to the monitor, which holds only raw pointers to them. Every
// hook captures `journal` by reference, so the journal must outlive `r`. The result is whatever
// Monitor::Start reports.
bool Start(Running& r, Journal& journal, std::string* error) {
    std::vector<monitor::Output*> outputs;
    if (!r.config.csvDir.empty()) {
        r.csv = std::make_unique<monitor::CsvOutput>(r.config.csvDir);
        r.csv->trouble = [&journal](const std::string& t) { journal.Say(t); };
        outputs.push_back(r.csv.get());
    }
#ifdef VELTRANO_MQTT
    if (!r.config.mqtt.url.empty()) {
        r.mqtt = std::make_unique<monitor::MqttOutput>(r.config.mqtt);
        r.mqtt->news = [&journal](const std::string& t) { journal.Say(t); };
        outputs.push_back(r.mqtt.get());
    }
#endif
    r.monitor = std::make_unique<monitor::Monitor>(r.config, outputs);
    r.monitor->news = [&journal](const std::string& t) { journal.Say(t); };
    return r.monitor->Start(error);
}

}  // namespace

int RunMonitor(const std::vector<std::string>& args, FILE* out, FILE* err) {
    MonitorOptions m;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string* v, bool* given = nullptr) {
            // A missing or empty value is refused, so "--mqtt ''" is a usage error rather than an
            // empty URL.
            if (i + 1 >= args.size() || args[i + 1].empty()) return false;
            *v = args[++i];
            if (given) *given = true;
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kMonitorUsage, out);
            return 0;
        } else if (a == "--mqtt") {
            if (!value(&m.mqtt, &m.mqttGiven)) return Usage(err, "--mqtt needs a URL");
        } else if (a == "--csv-dir") {
            if (!value(&m.csvDir, &m.csvDirGiven)) return Usage(err, "--csv-dir needs a DIR");
        } else if (a == "--client-id") {
            if (!value(&m.clientId)) return Usage(err, "--client-id needs an ID");
        } else if (a == "--mqtt-ca") {
            if (!value(&m.caFile)) return Usage(err, "--mqtt-ca needs a FILE");
        } else if (!a.empty() && a[0] == '-') {
            return Usage(err, "monitor: no option " + a);
        } else if (m.config.empty()) {
            m.config = a;
        } else {
            return Usage(err, "monitor takes one CONFIG, not also " + a);
        }
    }
    if (m.config.empty()) return Usage(err, "monitor needs a CONFIG file");

    Journal journal(err);
    auto running = std::make_unique<Running>();
    std::string error;
    if (!Load(m, &running->config, &error)) {
        std::fprintf(err, "veltrano-cli: %s\n", error.c_str());
        // A configuration that does not load exits with kRefusedInput; one that loads but does not
        // start exits with kResultPortClosed.
        return kRefusedInput;
    }
    if (!Start(*running, journal, &error)) {
        std::fprintf(err, "veltrano-cli: %s\n", error.c_str());
        return kResultPortClosed;
    }
    journal.Say("monitoring " + std::to_string(running->config.devices.size()) + " devices of " + m.config);

    // The flags are cleared before the handlers are installed, so a signal left from an earlier
    // run in the same process is not acted on.
    gStop = false;
    gReload = false;
    auto oldInt = std::signal(SIGINT, OnStop);
    auto oldTerm = std::signal(SIGTERM, OnStop);
#ifdef SIGHUP
    auto oldHup = std::signal(SIGHUP, OnReload);
#endif
    while (!gStop) {
        // The 100 ms sleep bounds how long a stop or reload waits. exchange(false) clears the
        // request, so several SIGHUPs within one sleep cause one reread.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!gReload.exchange(false)) continue;
        // The new configuration whole, or the old one goes on.
        auto next = std::make_unique<Running>();
        if (!Load(m, &next->config, &error)) {
            journal.Say("the configuration was not reread: " + error + "; the one running goes on");
            continue;
        }
        // The old configuration is copied before `running` is destroyed, so it can be started
        // again if the new one fails. The old monitor is stopped and destroyed before the new one
        // starts, so the two never run at once.
        const monitor::MonitorConfig previous = running->config;
        running->monitor->Stop();
        running.reset();
        if (Start(*next, journal, &error)) {
            running = std::move(next);
            journal.Say("reread " + m.config + ": " + std::to_string(running->config.devices.size()) + " devices");
            continue;
        }
        journal.Say("the reread configuration did not start: " + error + "; starting the one before again");
        auto again = std::make_unique<Running>();
        again->config = previous;
        // If even the previous configuration will not start, nothing is left to monitor, and the
        // command exits with kResultPortClosed.
        if (!Start(*again, journal, &error)) {
            journal.Say("nothing runs: " + error);
            std::signal(SIGINT, oldInt);
            std::signal(SIGTERM, oldTerm);
            return kResultPortClosed;
        }
        running = std::move(again);
    }
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
#ifdef SIGHUP
    std::signal(SIGHUP, oldHup);
#endif
    // A normal end stops the monitor before the final journal line.
    running->monitor->Stop();
    journal.Say("stopped; every file complete");
    return 0;
}

}  // namespace veltrano::cli::internal
