/*
 * Runs the simulated line in memory. Each Send passes the request to every device in the same call
 * and schedules any reply as a Frame in pending_, timed on the line's own millisecond clock. Await
 * then moves that clock forward one poll at a time and hands over every frame whose ready time has
 * passed, so an exchange takes no wall-clock time. All shared state lives on the MemoryLine and is
 * guarded by its mutex; the wire keeps only its own path, rate, open flag and completion settings.
 * Unplug and Replug flip the flag that Open, Send and HungUp consult.
 */
#include "sim/memory_line.h"

#include <algorithm>

#include "serial/serial_driver.h"
#include "serial/serial_port.h"
#include "sim/bus.h"

namespace veltrano::sim {
namespace {

// Quiet after a burst before the receive side hands it over: its 30 polls.
constexpr double kBurstEndMs = 30;
// How long a request waits for a reply still arriving.
constexpr double kLateBurstWaitMs = 100;

// Milliseconds per character, at 10 bits a character (start, 8 data, stop): 9600 baud gives 10000
// / 9600 ≈ 1.042 ms. A rate of 0 is timed as 9600 instead of dividing by zero.
double CharMs(uint32_t baud) { return 10000.0 / (baud ? baud : 9600); }

}  // namespace

// The Wire over a MemoryLine. It holds a reference, and its destructor locks the line's mutex, so
// the line must outlive every wire MakeWire returns.
class MemoryWire final : public Wire {
public:
    explicit MemoryWire(MemoryLine& line) : line_(line) {}
    // Closing here releases the line's hold, so a later wire can open it.
    ~MemoryWire() override { Close(); }

    int Reopen(const std::string& path, uint32_t baud) override {
        Close();
        path_ = path;
        baud_ = baud;
        return Open();
    }
    // The first matching case wins: NotFound when the path is not the line's or the line is
    // unplugged, Busy when another wire holds it, BadRate for a rate SerialPort rejects. An
    // already open wire succeeds without touching the queue. The error is reset on every call, so
    // OpenErrorText reflects only the latest attempt.
    int Open() override {
        std::lock_guard<std::mutex> lock(line_.mutex_);
        error_ = SerialPort::OpenError::None;
        if (open_) return 1;
        if (path_ != line_.path_ || line_.gone_)
            error_ = SerialPort::OpenError::NotFound;
        else if (line_.held_)
            error_ = SerialPort::OpenError::Busy;
        else if (!SerialPort::IsSupportedRate(baud_))
            error_ = SerialPort::OpenError::BadRate;
        if (error_ != SerialPort::OpenError::None) return 0;
        line_.held_ = open_ = true;
        line_.pending_.clear();  // opening clears both queues
        return 1;
    }
    void Close() override {
        std::lock_guard<std::mutex> lock(line_.mutex_);
        // Only a wire that was open gives up the hold, so closing a closed wire cannot release
        // another wire's hold.
        if (open_) line_.held_ = false;
        open_ = false;
    }
    bool IsOpen() const override { return open_; }
    bool HungUp() const override {
        std::lock_guard<std::mutex> lock(line_.mutex_);
        // True only while this wire is open and the line is unplugged; ConfirmHungUp gives the
        // same answer, since there is no device to ask.
        return open_ && line_.gone_;
    }
    bool ConfirmHungUp() override { return HungUp(); }
    const std::string& devicePath() const override { return path_; }
    uint32_t baudRate() const override { return baud_; }
    std::string OpenErrorText() const override { return DescribeOpenError(error_); }

    void Expect(ReplyComplete complete) override { complete_ = std::move(complete); }
    bool completesByLength() const override { return byLength_; }
    void SetCompletionByLength(bool on) override { byLength_ = on; }

    // Runs the whole exchange under the line's mutex: it settles earlier replies, hands the
    // request to each device at the wire's rate, and schedules the replies. Once open and plugged,
    // it always reports the full length as sent.
    SendReport Send(const uint8_t* request, uint16_t length) override {
        std::lock_guard<std::mutex> lock(line_.mutex_);
        if (!open_) return SendReport{0, kWriteNotOpen};
        if (line_.gone_) return SendReport{0, kWriteDeviceGone};
        // The shared clock is the only time there is, and moving it forward is how a request
        // waits. Example: a frame that began at 40 ms and is ready at 80, with the clock at 50,
        // moves the clock to 80; one ready at 200 moves it only to 150.
        double& now = line_.clockMs_;
        auto& pending = line_.pending_;
        // A reply still arriving ends before the request leaves, and goes
        // with what had arrived already.
        for (const MemoryLine::Frame& f : pending)
            if (f.firstByteMs <= now && f.readyMs > now) now = std::min(f.readyMs, now + kLateBurstWaitMs);
        // Every frame ready by the new time is dropped, whether it sat unread or has just
        // finished. Frames not yet started stay, and a later Await takes them.
        pending.erase(std::remove_if(pending.begin(), pending.end(),
                                     [&](const MemoryLine::Frame& f) { return f.readyMs <= now; }),
                      pending.end());

        const std::vector<uint8_t> frame(request, request + length);
        const double charMs = CharMs(baud_);
        // Replies are timed from the request's last byte: an 8-byte request at 9600 baud ends
        // about 8.3 ms after now. Devices are given that moment in seconds.
        const double requestEnd = now + length * charMs;
        // Every device at the line's rate hears the request; one at another
        // rate hears noise and stays silent.
        std::vector<Device::Reply> replies;
        std::vector<std::pair<Device*, uint32_t>> newRates;
        bool heard = false;
        for (const auto& device : line_.devices_) {
            if (device->baud() != baud_) {
                ++line_.noiseCount_;
                continue;
            }
            heard = true;
            Device::Reply reply = device->Handle(frame, requestEnd / 1000.0);
            if (reply.newBaud) newRates.emplace_back(device.get(), *reply.newBaud);
            if (!reply.bytes.empty()) replies.push_back(std::move(reply));
        }
        // A frame that no device could hear counts only as noise and is not recorded as a request.
        if (heard) {
            line_.requests_.push_back(frame);
            ++line_.requestCount_;
        }
        if (!replies.empty()) {
            // One reply passes as it is. Two or more are merged by Collide, which keeps the
            // smallest delay and no split.
            const Device::Reply reply = replies.size() == 1 ? replies.front() : Collide(replies);
            // Taken at its last byte when whole, else once the line fell quiet after it.
            auto ready = [&](const std::vector<uint8_t>& bytes, double lastByteMs) {
                const bool whole =
                    byLength_ && complete_ &&
                    complete_(bytes.data(), static_cast<uint16_t>(std::min<size_t>(bytes.size(), 0xFFFF)));
                return whole ? lastByteMs : lastByteMs + kBurstEndMs;
            };
            // Example at 9600 baud with a 1.5 ms turnaround: a 7-byte reply to an 8-byte request
            // sent at 0 starts at 9.8 ms and ends at 17.1. Without completion by length it is
            // ready at 47.1, so with 10 ms polls the fifth poll (clock 50) takes it.
            const double start = requestEnd + line_.turnaroundMs_ + reply.delayMs;
            const size_t cut = reply.splitAfter > 0 ? static_cast<size_t>(reply.splitAfter) : reply.bytes.size();
            const double firstEnd = start + static_cast<double>(cut) * charMs;
            const double restStart = firstEnd + reply.splitGapMs;
            const double end = restStart + static_cast<double>(reply.bytes.size() - cut) * charMs;
            // A gap of at least the 30 ms quiet makes the halves two frames, each ready on its
            // own; a shorter gap keeps one frame whose end includes the gap. Example: 3 bytes
            // followed by a 50 ms gap give two frames, while a 20 ms gap gives one.
            if (cut < reply.bytes.size() && reply.splitGapMs >= kBurstEndMs) {
                std::vector<uint8_t> first(reply.bytes.begin(), reply.bytes.begin() + static_cast<long>(cut));
                std::vector<uint8_t> rest(reply.bytes.begin() + static_cast<long>(cut), reply.bytes.end());
                const double firstReady = ready(first, firstEnd), restReady = ready(rest, end);
                pending.push_back({start, firstReady, std::move(first)});
                pending.push_back({restStart, restReady, std::move(rest)});
            } else {
                pending.push_back({start, ready(reply.bytes, end), reply.bytes});
            }
        }
        // A new rate takes effect once the reply is out, which is timed at the old one.
        for (const auto& [device, rate] : newRates) device->SetBaud(rate);
        return SendReport{length, nullptr};
    }

    // Each poll first advances the line clock by pollMs, then takes every ready frame in queue
    // order and joins their bytes. Bytes past maximum are discarded, but their frames are still
    // removed. It returns on the first poll that yields bytes, so the clock stops at that poll.
    uint16_t Await(uint8_t* out, uint16_t maximum, const ReplyWait& wait) override {
        for (int poll = 0; poll < wait.polls; ++poll) {
            uint16_t n = 0;
            {
                std::lock_guard<std::mutex> lock(line_.mutex_);
                line_.clockMs_ += wait.pollMs;
                auto& pending = line_.pending_;
                // Every burst handed over by now is in the frame queue, in order.
                size_t taken = 0;
                for (; taken < pending.size() && pending[taken].readyMs <= line_.clockMs_; ++taken)
                    for (uint8_t b : pending[taken].bytes)
                        if (n < maximum) out[n++] = b;
                pending.erase(pending.begin(), pending.begin() + static_cast<long>(taken));
            }
            if (n > 0) return n;
            // The callback gets the total time so far: after the third empty 10 ms poll, 30.
            if (wait.waiting) wait.waiting((poll + 1) * wait.pollMs);
        }
        return 0;
    }

private:
    MemoryLine& line_;
    std::string path_;
    uint32_t baud_ = 9600;
    bool open_ = false;
    bool byLength_ = false;
    ReplyComplete complete_;
    SerialPort::OpenError error_ = SerialPort::OpenError::None;
};

MemoryLine::MemoryLine(const Device::Config& config, std::string path)
    : MemoryLine(std::vector<Device::Config>{config}, std::move(path)) {}

MemoryLine::MemoryLine(const std::vector<Device::Config>& bus, std::string path) : path_(std::move(path)) {
    for (const Device::Config& config : bus) devices_.push_back(std::make_unique<Device>(config));
    // An empty bus still gets one device with the default config, so device() always has a front
    // to return.
    if (devices_.empty()) devices_.push_back(std::make_unique<Device>(Device::Config{}));
}

std::unique_ptr<Wire> MemoryLine::MakeWire() { return std::make_unique<MemoryWire>(*this); }

void MemoryLine::Unplug() {
    std::lock_guard<std::mutex> lock(mutex_);
    gone_ = true;
    // Replies on their way are lost along with the device.
    pending_.clear();
}

// Always succeeds, and the error text is never written.
bool MemoryLine::Replug(std::string*) {
    std::lock_guard<std::mutex> lock(mutex_);
    gone_ = false;
    return true;
}

std::vector<std::vector<uint8_t>> MemoryLine::TakeRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::vector<uint8_t>> out;
    // Swapping empties the list, while requestCount keeps its running total.
    out.swap(requests_);
    return out;
}

size_t MemoryLine::requestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requestCount_;
}

size_t MemoryLine::noiseCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return noiseCount_;
}

// Only the clock moves. Frames ready by then are taken by the next Await, or dropped by the next
// Send.
void MemoryLine::Idle(double ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    clockMs_ += ms;
}

double MemoryLine::nowMs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clockMs_;
}

}  // namespace veltrano::sim
