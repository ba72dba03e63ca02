#pragma once
// What `veltrano-cli monitor` polls and where the readings go, read from a
// JSON file and checked whole before anything starts:
//
//   {"mqtt": "mqtt://127.0.0.1:1883", "csv_dir": "/var/lib/veltrano/site",
//    "devices": [{"name": "boiler-room", "port": "/dev/ttyUSB0", "baud": 9600,
//                 "address": 1, "page": "TemHumKanbanPage",
//                 "select": {"1131": "NH3&Tem&Hum 0-50ppm"}, "every": 1}]}
//
// A mistake is refused with the file, the entry and the reason; an unknown
// key is a mistake too (a misspelt "adress" would otherwise poll address 1).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace veltrano::monitor {

struct MqttSettings {
    std::string url;  // as given; "" when readings go to no broker
    std::string host;
    int port = 1883;
    bool tls = false;  // mqtts://
    std::string user, password;
    std::string caFile;    // mqtts: the certificates the broker's is checked against ("": the system's)
    std::string clientId;  // "": veltrano-monitor-<the configuration's name>
    std::string topicRoot = "veltrano";
    std::string discoveryPrefix = "homeassistant";
};

// mqtt://[user:pass@]host[:port] (1883) or mqtts://... (8883); false with the reason.
bool ParseMqttUrl(const std::string& url, MqttSettings* settings, std::string* error);

struct DeviceSettings {
    std::string name;  // in topics and file names: letters, digits, '-', '_', '.', ' '
    std::string port;  // a serial port, tcp://HOST:PORT or rfc2217://HOST:PORT
    uint32_t baud = 9600;
    uint8_t address = 1;
    std::string page;                                 // the class of the page whose real-time reads are polled
    std::vector<std::pair<int, std::string>> select;  // list id, entry: chosen as a click would
    double every = 1.0;                               // seconds between polls
};

struct MonitorConfig {
    std::string path;  // the file it came from
    std::string name;  // the file's name without its folder and extension
    MqttSettings mqtt;
    std::string csvDir;  // "": no CSV files
    // Replies on serial ports end when whole rather than after 30 ms of
    // silence (network ports always do). On unless "fast": false: a monitor
    // of many devices spends most of its time otherwise waiting for the
    // silence, and twice the processor time.
    bool fast = true;
    std::vector<DeviceSettings> devices;
};

// Reads the file and checks every entry: false with "FILE: devices[2]
// (boiler-room): baud 1234 is not a rate the port supports".
bool ReadMonitorConfig(const std::string& path, MonitorConfig* config, std::string* error);
bool ParseMonitorConfig(const std::string& text, const std::string& path, MonitorConfig* config, std::string* error);

// A name a topic level and a file may carry as it stands.
bool IsSafeName(const std::string& name);

}  // namespace veltrano::monitor
