#pragma once
// A Mosquitto broker of the test's own: its configuration, port and folder,
// started and stopped (and started again on the same port) by the test;
// and the broker's own client, mosquitto_sub, writing what it hears.
#include <memory>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/tcp.h"

namespace veltrano::test {

class Broker {
public:
    Broker() : port_(FreeTcpPort()) {
        Spit(dir_.path() + "/mosquitto.conf",
             "listener " + std::to_string(port_) + " 127.0.0.1\nallow_anonymous true\npersistence false\n");
        Start();
    }
    void Start() {
        process_ = std::make_unique<Process>(
            std::vector<std::string>{"/usr/sbin/mosquitto", "-c", dir_.path() + "/mosquitto.conf"},
            dir_.path() + "/broker.log");
        WaitFor([&] { return Listening(port_); }, 5000);
    }
    void Stop() { process_.reset(); }
    uint16_t port() const { return port_; }
    std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }

private:
    TempDir dir_;
    uint16_t port_;
    std::unique_ptr<Process> process_;
};

// mosquitto_sub on every topic, each message a line "TOPIC PAYLOAD".
class Subscriber {
public:
    explicit Subscriber(const Broker& broker)
        : process_({"/usr/bin/mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(broker.port()), "-v", "-t", "#"},
                   dir_.path() + "/heard.log") {}
    std::vector<std::string> Lines() const { return test::Lines(process_.Log()); }
    // The messages heard on `topic`, payloads in order.
    std::vector<std::string> On(const std::string& topic) const {
        std::vector<std::string> out;
        for (const std::string& l : Lines())
            if (l.size() > topic.size() && l.compare(0, topic.size() + 1, topic + " ") == 0)
                out.push_back(l.substr(topic.size() + 1));
        return out;
    }
    bool Heard(const std::string& topic, const std::string& payload, int ms = 5000) const {
        return WaitFor(
            [&] {
                for (const std::string& p : On(topic))
                    if (payload.empty() || p == payload) return true;
                return false;
            },
            ms);
    }

private:
    TempDir dir_;
    Process process_;
};

}  // namespace veltrano::test
