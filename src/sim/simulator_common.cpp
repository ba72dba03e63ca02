// The parts of Simulator that do not depend on how the device is reached:
// the same here for the pseudo-terminal and for the Windows test bridge.
#include "modbus/frames.h"
#include "sim/bus.h"
#include "sim/simulator.h"

namespace veltrano::sim {

Simulator::Simulator(const std::vector<Device::Config>& bus) : Simulator(bus.empty() ? Device::Config{} : bus.front()) {
    for (size_t i = 1; i < bus.size(); ++i) more_.push_back(std::make_unique<Device>(bus[i]));
}

void Simulator::SetVerbose(std::function<void(const std::string&)> log) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_ = std::move(log);
}

void Simulator::Log(const std::string& line) {
    std::function<void(const std::string&)> log;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        log = log_;
    }
    if (log) log(line);
}

std::vector<std::vector<uint8_t>> Simulator::TakeRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::vector<uint8_t>> out;
    out.swap(requests_);
    return out;
}

Simulator::ReplyTiming Simulator::lastReplyTiming() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timing_;
}

double Simulator::ReplyStart(const Device::Reply& reply) {
    int turnaroundUs = turnaroundUs_.load();
    const int spread = turnaroundMaxUs_.load() - turnaroundUs;
    if (spread > 0) {
        jitter_ = jitter_ * 1664525u + 1013904223u;
        turnaroundUs += static_cast<int>((jitter_ >> 8) % static_cast<uint32_t>(spread + 1));
    }
    return SteadyNow() + turnaroundUs / 1e6 + reply.delayMs / 1000.0;
}

void Simulator::Answer(const FrameCutter::Frame& frame, int fd) {
    const std::vector<uint8_t>& request = frame.bytes;
    const bool bus = deviceCount() > 1;
    std::vector<Device::Reply> replies;
    std::vector<std::pair<Device*, uint32_t>> newRates;
    bool heard = false;
    for (size_t i = 0; i < deviceCount(); ++i) {
        Device& device = this->device(i);
        const uint32_t deviceRate = device.baud();
        if (frame.rate != deviceRate) {
            ++noiseCount_;
            Log("noise (" + std::to_string(request.size()) + " bytes at " + std::to_string(frame.rate) + " baud; " +
                (bus ? "device " + std::to_string(device.address()) : std::string("device")) + " listens at " +
                std::to_string(deviceRate) + ")");
            continue;
        }
        if (!heard) {
            heard = true;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            ++requestCount_;
            Log("RX " + HexBytes(request.data(), request.size()));
        }
        Device::Reply reply = device.Handle(request, SteadyNow() - startTime_);
        if (reply.newBaud) newRates.emplace_back(&device, *reply.newBaud);
        if (!reply.bytes.empty()) replies.push_back(std::move(reply));
    }
    if (!replies.empty()) {
        const Device::Reply reply = replies.size() == 1 ? replies.front() : Collide(replies);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            timing_.requestEnd = frame.end;
        }
        // Every device that answered listens at the rate the request came at.
        SendReply(fd, reply, frame.rate);
        Log(std::string(replies.size() > 1 ? "TX (" + std::to_string(replies.size()) + " replies at once) " : "TX ") +
            HexBytes(reply.bytes.data(), reply.bytes.size()));
    }
    // A new rate takes effect once the reply is out, which went at the old one.
    for (const auto& [device, rate] : newRates) {
        device->SetBaud(rate);
        Log((bus ? "device " + std::to_string(device->address()) + ": " : std::string()) + "line rate now " +
            std::to_string(rate));
    }
}

}  // namespace veltrano::sim
