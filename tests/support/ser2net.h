#pragma once
// ser2net in front of a device's pseudo-terminal: raw TCP or telnet with
// RFC 2217 port control, on a free local port of its own, with its own
// configuration in a folder of its own. Stopped and started again, it
// listens on the same port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "support/files.h"
#include "support/process.h"
#include "support/tcp.h"

namespace veltrano::test {

class Ser2net {
public:
    enum class Mode { Raw, Rfc2217 };

    // `rate`: the serial side's own setting (what a raw port talks at).
    explicit Ser2net(Mode mode, uint32_t rate = 9600) : mode_(mode), rate_(rate), port_(FreeTcpPort()) {
        static int count = 0;
        dir_ = ::testing::TempDir() + "/ser2net_" + std::to_string(::getpid()) + "_" + std::to_string(count++);
        ::mkdir(dir_.c_str(), 0700);
    }
    ~Ser2net() { Stop(); }
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    // Serves `device` (the first time; again the same one after) and waits
    // until it listens.
    bool Start(const std::string& device = "") {
        if (!device.empty()) device_ = device;
        const std::string accepter = mode_ == Mode::Raw ? "tcp" : "telnet(rfc2217),tcp";
        Spit(dir_ + "/ser2net.yaml", "connection: &sensor\n  accepter: " + accepter + ",127.0.0.1," +
                                         std::to_string(port_) + "\n  connector: serialdev," + device_ + "," +
                                         std::to_string(rate_) + "n81,local\n");
        // No UUCP lock files for a pseudo-terminal; a pid file of its own.
        process_ = std::make_unique<Process>(std::vector<std::string>{"/usr/sbin/ser2net", "-n", "-u", "-P",
                                                                      dir_ + "/pid", "-c", dir_ + "/ser2net.yaml"},
                                             dir_ + "/log");
        return process_->started() && WaitFor([this] { return Listening(port_); }, 5000);
    }
    void Stop() {
        if (process_) process_->Stop();
        process_.reset();
    }
    bool Restart() {
        Stop();
        return Start();
    }

    std::string url() const {
        return (mode_ == Mode::Raw ? "tcp://127.0.0.1:" : "rfc2217://127.0.0.1:") + std::to_string(port_);
    }
    std::string log() const { return process_ ? process_->Log() : ""; }

private:
    Mode mode_;
    uint32_t rate_;
    uint16_t port_;
    std::string dir_;
    std::string device_;
    std::unique_ptr<Process> process_;
};

}  // namespace veltrano::test
