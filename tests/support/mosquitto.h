#pragma once
// A Mosquitto broker of the test's own: its configuration, port and folder,
// started and stopped (and started again on the same port) by the test;
// and the broker's own client, mosquitto_sub, writing what it hears.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/tcp.h"

namespace veltrano::test {

class Broker {
public:
    // `tls`: an mqtts listener whose certificate, for 127.0.0.1, a CA of the
    // test's own signed (caFile()).
    explicit Broker(bool tls = false) : port_(FreeTcpPort()), tls_(tls) {
        std::string conf =
            "listener " + std::to_string(port_) + " 127.0.0.1\nallow_anonymous true\npersistence false\n";
        if (tls) {
            const std::string d = dir_.path();
            const std::string make =
                "cd " + d +
                " && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=test-ca -keyout ca.key -out ca.crt"
                " && openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout server.key -out server.csr"
                " && printf 'subjectAltName=IP:127.0.0.1' > san.ext"
                " && openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2"
                " -extfile san.ext -out server.crt"
                // A broker started by root reads its files as the mosquitto user.
                " && chmod a+r ca.crt server.crt server.key";
            ok_ = std::system(("(" + make + ") >/dev/null 2>&1").c_str()) == 0;
            conf += "cafile " + d + "/ca.crt\ncertfile " + d + "/server.crt\nkeyfile " + d + "/server.key\n";
        }
        Spit(dir_.path() + "/mosquitto.conf", conf);
        Start();
    }
    void Start() {
        process_ = std::make_unique<Process>(
            std::vector<std::string>{"/usr/sbin/mosquitto", "-c", dir_.path() + "/mosquitto.conf"},
            dir_.path() + "/broker.log");
        WaitFor([&] { return Listening(port_); }, 5000);
    }
    void Stop() { process_.reset(); }
    bool ok() const { return ok_; }
    bool tls() const { return tls_; }
    uint16_t port() const { return port_; }
    std::string url() const { return (tls_ ? "mqtts://127.0.0.1:" : "mqtt://127.0.0.1:") + std::to_string(port_); }
    std::string caFile() const { return dir_.path() + "/ca.crt"; }

private:
    TempDir dir_;
    uint16_t port_;
    bool tls_;
    bool ok_ = true;
    std::unique_ptr<Process> process_;
};

// mosquitto_sub on every topic, each message a line "TOPIC PAYLOAD".
class Subscriber {
public:
    explicit Subscriber(const Broker& broker) : process_(Args(broker), dir_.path() + "/heard.log") {}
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
    static std::vector<std::string> Args(const Broker& broker) {
        std::vector<std::string> a{"/usr/bin/mosquitto_sub",      "-h", "127.0.0.1", "-p",
                                   std::to_string(broker.port()), "-v", "-t",        "#"};
        if (broker.tls()) a.insert(a.end(), {"--cafile", broker.caFile()});
        return a;
    }
    TempDir dir_;
    Process process_;
};

}  // namespace veltrano::test
