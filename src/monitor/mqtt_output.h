#pragma once
// The monitor's readings to an MQTT broker (libmosquitto): each value on
// its own topic, availability retained per device and for the service (its
// last will says "offline" when the service dies), and Home Assistant's
// discovery messages, sent again whenever the connection is made, so that a
// broker restarted empty learns them anew. Nothing comes back from the
// broker to a device: the service only reads.
//
// The connection is kept by the library's own thread; while it is down,
// readings are not queued (the CSV files keep them) and the connection is
// tried again with a growing delay.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "monitor/monitor.h"

struct mosquitto;

namespace veltrano::monitor {

class MqttOutput : public Output {
public:
    explicit MqttOutput(MqttSettings settings);
    ~MqttOutput() override;
    MqttOutput(const MqttOutput&) = delete;
    MqttOutput& operator=(const MqttOutput&) = delete;

    // Starts connecting (a broker that is down now is waited for); false
    // for what will never work (a CA file that cannot be read).
    bool Open(const std::vector<DeviceFacts>& devices, std::string* error) override;
    void Reading(const DeviceFacts& device, const app::Sample& sample) override;
    void Availability(const DeviceFacts& device, bool online) override;
    // Says "offline" for every device and the service, then disconnects.
    void Close() override;

    // Messages handed to the library for a connected broker.
    uint64_t published() const { return published_.load(); }
    bool connected() const { return connected_.load(); }
    // Connected and lost, in words (from the library's thread).
    std::function<void(const std::string& text)> news;

private:
    static void OnConnect(mosquitto* m, void* self, int rc);
    static void OnDisconnect(mosquitto* m, void* self, int rc);
    void Publish(const std::string& topic, const std::string& payload, int qos, bool retain);
    // Discovery, the service's and each device's availability: on every connection.
    void Announce();

    MqttSettings settings_;
    mosquitto* mosq_ = nullptr;
    std::vector<DeviceFacts> devices_;
    std::mutex mutex_;
    std::map<std::string, bool> online_;  // by device name, once known
    std::atomic<uint64_t> published_{0};
    std::atomic<bool> connected_{false};
    bool open_ = false;
};

}  // namespace veltrano::monitor
