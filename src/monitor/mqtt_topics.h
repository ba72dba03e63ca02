#pragma once
// What the monitor publishes, and where, without any broker: one topic per
// value (ROOT/DEVICE/VALUE, a JSON payload with the value, its unit and the
// time), a retained availability topic per device and one for the service
// (its last will), and Home Assistant's discovery messages, so that each
// value appears there with its name, unit and device class, grouped by
// device, with no configuration by hand.
#include <chrono>
#include <string>

#include "monitor/monitor.h"

namespace veltrano::monitor {

// A topic level: the name as it stands but for MQTT's wildcards and level
// separator ('+', '#', '/'), which become '_'.
std::string TopicLevel(const std::string& name);
// Letters, digits and '_' only, lower case: Home Assistant's ids.
std::string Slug(const std::string& name);

std::string ValueTopic(const MqttSettings& mqtt, const DeviceFacts& device, size_t column);
std::string DeviceAvailabilityTopic(const MqttSettings& mqtt, const DeviceFacts& device);
std::string ServiceAvailabilityTopic(const MqttSettings& mqtt);

// {"value": 23.5, "unit": "°C", "time": "2026-12-13T05:20:01.123+01:00"}: a
// number where the text is one, else the text ("Warning").
std::string ValuePayload(const std::string& text, const std::string& unit, std::chrono::system_clock::time_point time);

// How Home Assistant takes a value: the unit it knows it by, and the device
// class where the unit (and, where the unit alone does not tell, the
// label) fits one; "" for none.
struct SensorKind {
    std::string unit;
    std::string deviceClass;
    bool numeric = true;
};
SensorKind KindOf(const app::LogColumn& column);

// The retained discovery message of a value: its topic and its payload.
struct Discovery {
    std::string topic;
    std::string payload;
};
Discovery DiscoveryOf(const MqttSettings& mqtt, const DeviceFacts& device, size_t column);

}  // namespace veltrano::monitor
