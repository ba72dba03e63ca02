/*
 * Builds the MQTT topics and payloads the monitor publishes, and the Home Assistant discovery
 * messages that describe them. TopicLevel makes names usable as topic levels while keeping them
 * readable, and Slug reduces names to lower-case identifiers. ValuePayload wraps one reading as
 * JSON with its unit and time, storing a number when the text parses as one. KindOf maps a
 * column's unit and label to the unit spelling and device class Home Assistant expects.
 * DiscoveryOf combines all of these into one config message per column.
 */
#include "monitor/mqtt_topics.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace veltrano::monitor {
namespace {

// Trims only blanks and tabs; all-blank text gives "".
std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A substring test on the lowered label, so word must already be lower case.
bool Has(const std::string& label, const char* word) { return Lower(label).find(word) != std::string::npos; }

// A number as the value log writes it ("23.5", "-10.0", "1257"), nothing after it.
bool Number(const std::string& text, double* value) {
    // strtod must use up the whole trimmed text and give a finite value: "23.5" is a number, while
    // "23.5 C", "nan" and "inf" stay text.
    const std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (!end || *end != '\0' || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

}  // namespace

// The wildcards '+' and '#', the separator '/' and control characters become '_', so "a/b" is one
// level "a_b". An empty name becomes "_".
std::string TopicLevel(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (c == '+' || c == '#' || c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
    return s.empty() ? "_" : s;
}

// Each run of other characters becomes one '_', with none at either end: "Boiler Room #2" gives
// "boiler_room_2". A name with no letters or digits gives "value".
std::string Slug(const std::string& name) {
    std::string s;
    for (unsigned char c : name) {
        if (std::isalnum(c))
            s += static_cast<char>(std::tolower(c));
        else if (!s.empty() && s.back() != '_')
            s += '_';
    }
    while (!s.empty() && s.back() == '_') s.pop_back();
    return s.empty() ? "value" : s;
}

std::string ValueTopic(const MqttSettings& mqtt, const DeviceFacts& device, size_t column) {
    // at throws std::out_of_range when column has no name.
    return mqtt.topicRoot + "/" + TopicLevel(device.settings.name) + "/" + TopicLevel(device.names.at(column));
}

std::string DeviceAvailabilityTopic(const MqttSettings& mqtt, const DeviceFacts& device) {
    return mqtt.topicRoot + "/" + TopicLevel(device.settings.name) + "/availability";
}

std::string ServiceAvailabilityTopic(const MqttSettings& mqtt) {
    // Keyed by the client id, which ParseMonitorConfig keeps distinct from every device name.
    return mqtt.topicRoot + "/" + TopicLevel(mqtt.clientId) + "/availability";
}

std::string ValuePayload(const std::string& text, const std::string& unit, std::chrono::system_clock::time_point time) {
    nlohmann::json j;
    double v = 0;
    // The payload looks like {"time":…,"unit":"°C","value":23.5}, with value left as trimmed text
    // when it is not a number.
    if (Number(text, &v))
        j["value"] = v;
    else
        j["value"] = Trim(text);
    j["unit"] = unit;
    j["time"] = app::IsoTime(time);
    return j.dump();
}

SensorKind KindOf(const app::LogColumn& column) {
    const std::string unit = Trim(column.unit);
    const std::string& label = column.label;
    // Units as the pages spell them, and as Home Assistant knows them.
    struct Rule {
        const char* unit;
        const char* ha;
        const char* word;  // the label must hold it (lower case); nullptr: any label
        const char* deviceClass;
    };
    static const Rule kRules[] = {
        {"℃", "°C", nullptr, "temperature"},
        {"°C", "°C", nullptr, "temperature"},
        {"%RH", "%", nullptr, "humidity"},
        {"ppm", "ppm", "co2", "carbon_dioxide"},
        {"ppm", "ppm", "co", "carbon_monoxide"},
        {"ppm", "ppm", "tvoc", "volatile_organic_compounds_parts"},
        {"ppm", "ppm", nullptr, ""},
        {"ppb", "ppb", "tvoc", "volatile_organic_compounds_parts"},
        {"ug/m3", "µg/m³", "pm2.5", "pm25"},
        {"ug/m3", "µg/m³", "pm10", "pm10"},
        {"ug/m3", "µg/m³", "pm1", "pm1"},
        {"ug/m3", "µg/m³", nullptr, ""},
        {"mg/m3", "mg/m³", nullptr, ""},
        {"Lux", "lx", nullptr, "illuminance"},
        {"A", "A", nullptr, "current"},
        {"Kpa", "kPa", nullptr, "pressure"},
        {"KPa", "kPa", nullptr, "pressure"},
        {"db", "dB", nullptr, "sound_pressure"},
        {"dB", "dB", nullptr, "sound_pressure"},
        {"W/m2", "W/m²", nullptr, "irradiance"},
        {"mm", "mm", "rain", "precipitation"},
        {"mm", "mm", nullptr, "distance"},
        {"cm", "cm", nullptr, "distance"},
        {"m/s", "m/s", nullptr, "wind_speed"},
        {"g", "g", nullptr, "weight"},
        {"%", "%", "moisture", "moisture"},
    };
    // Only the character after the word is tested. So "pm1.0" still matches the pm1 rule, because
    // '.' is not alphanumeric, while "pm10" would not.
    for (const Rule& r : kRules) {
        if (unit != r.unit) continue;
        if (r.word) {
            // "co" must not be found inside "co2" or "conductivity".
            const std::string l = Lower(label);
            const size_t at = l.find(r.word);
            if (at == std::string::npos) continue;
            const size_t after = at + std::string(r.word).size();
            if (after < l.size() && std::isalnum(static_cast<unsigned char>(l[after]))) continue;
        }
        // Returns the spelling Home Assistant uses, so "℃" and "°C" both come out as "°C".
        return SensorKind{r.ha, r.deviceClass, true};
    }
    // pH carries no unit, so it is recognised by its label alone.
    if (unit.empty() && (Lower(Trim(label)) == "ph" || Has(label, "ph value"))) return SensorKind{"", "ph", true};
    // An unknown unit passes through as written, with no device class.
    return SensorKind{unit, "", true};
}

Discovery DiscoveryOf(const MqttSettings& mqtt, const DeviceFacts& device, size_t column) {
    const app::LogColumn& c = device.columns.at(column);
    const std::string& name = device.names.at(column);
    const std::string node = Slug(device.settings.name);
    const std::string object = Slug(name);
    // A status word ("Normal", "Warning") has no unit and is no measurement.
    const bool status = c.unit.empty() && c.sourceRegister >= 0 && KindOf(c).deviceClass.empty();
    SensorKind kind = KindOf(c);
    nlohmann::json j;
    j["name"] = name;
    // Both identifiers come from slugs of the device and column names, so they are the same on
    // every run.
    j["unique_id"] = "veltrano_" + node + "_" + object;
    j["object_id"] = node + "_" + object;
    j["state_topic"] = ValueTopic(mqtt, device, column);
    j["value_template"] = "{{ value_json.value }}";
    if (!status) {
        if (!kind.unit.empty()) j["unit_of_measurement"] = kind.unit;
        if (!kind.deviceClass.empty()) j["device_class"] = kind.deviceClass;
        j["state_class"] = "measurement";
    }
    // With mode "all", the entity is available only while both the device's and the service's
    // topics say online.
    j["availability"] = nlohmann::json::array(
        {{{"topic", DeviceAvailabilityTopic(mqtt, device)}}, {{"topic", ServiceAvailabilityTopic(mqtt)}}});
    j["availability_mode"] = "all";
    j["device"] = {{"identifiers", {"veltrano_" + node}},
                   {"name", device.settings.name},
                   {"model", device.settings.page},
                   {"manufacturer", "Veltrano"}};
    // The topic is e.g. "homeassistant/sensor/boiler_room/temperature/config" with the default
    // prefix.
    return Discovery{mqtt.discoveryPrefix + "/sensor/" + node + "/" + object + "/config", j.dump()};
}

}  // namespace veltrano::monitor
