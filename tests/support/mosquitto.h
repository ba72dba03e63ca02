#pragma once
// A Mosquitto broker of the test's own: its configuration, port and folder,
// started and stopped (and started again on the same port) by the test;
// and the broker's own client, mosquitto_sub, writing what it hears.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"

namespace veltrano::test {

// A TCP port of 127.0.0.1 no one listens on now.
inline int FreeTcpPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

inline bool Listening(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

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
    int port() const { return port_; }
    std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }

private:
    TempDir dir_;
    int port_;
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
