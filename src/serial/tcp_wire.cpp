#include "serial/tcp_wire.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace veltrano {
namespace {

using Clock = std::chrono::steady_clock;

// Rounded up, so that a wait for the last fraction of a millisecond sleeps
// rather than spins.
int MsUntil(Clock::time_point t) {
    const auto left = t - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// How long a late reply still arriving may hold a request back (as on the serial port).
constexpr int kLateReplyWaitMs = 150;

}  // namespace

int TcpWire::Reopen(const std::string& path, uint32_t baud) {
    const bool kept = parsed_ && path == path_ && socket_.IsOpen() && !hungUp_;
    baud_ = baud;
    if (kept) {
        DropStale();
        std::string why;
        if (!hungUp_ && ChangeRate(&why)) {
            openError_.clear();
            return 1;
        }
        if (!hungUp_) {
            openError_ = why;
            Close();
            return 0;
        }
        // The connection was gone after all: a new one below.
    }
    Close();
    path_ = path;
    parsed_ = ParseNetAddress(path, &address_, &parseError_);
    return Open();
}

int TcpWire::Open() {
    Close();
    if (!parsed_) {
        openError_ = parseError_;
        return 0;
    }
    std::string why;
    if (!socket_.Connect(address_, kConnectMs, &why) || !Begin(&why)) {
        socket_.Close();
        hungUp_ = false;
        openError_ = why;
        return 0;
    }
    openError_.clear();
    hangUpText_.clear();
    return 1;
}

void TcpWire::Close() {
    socket_.Close();
    // Why it went stays for whoever reports the loss after closing.
    hungUp_ = false;
}

void TcpWire::MarkHungUp() {
    hungUp_ = true;
    hangUpText_ = kNetServerClosed;
}

bool TcpWire::ConfirmHungUp() {
    if (!socket_.IsOpen()) return false;
    if (hungUp_) return true;  // the stream ended: nothing more will come on it
    if (!socket_.PeerClosed()) return false;
    MarkHungUp();
    return true;
}

bool TcpWire::ReadSome(int timeoutMs, std::vector<uint8_t>* data) {
    if (!socket_.IsOpen() || hungUp_) return false;
    if (!socket_.WaitReadable(timeoutMs)) return true;
    uint8_t buffer[512];
    const long n = socket_.Read(buffer, sizeof buffer);
    if (n == NetSocket::kClosed) {
        MarkHungUp();
        return false;
    }
    if (n > 0) Decode(buffer, static_cast<size_t>(n), data);
    return !hungUp_;
}

const char* TcpWire::WriteRaw(const std::vector<uint8_t>& bytes, size_t* sent) {
    const char* failure = socket_.WriteAll(bytes.data(), bytes.size(), kWriteMs, sent);
    if (failure == kNetServerClosed) MarkHungUp();
    return failure;
}

void TcpWire::DropStale() {
    // A late reply may still be arriving: let it end (a silence)
    // so that its tail is not taken for the start of the next reply. When
    // nothing is waiting the request goes at once.
    std::vector<uint8_t> stale;
    if (!ReadSome(0, &stale) || stale.empty()) return;
    const auto bound = Clock::now() + std::chrono::milliseconds(kLateReplyWaitMs);
    auto last = Clock::now();
    while (Clock::now() < bound && Clock::now() - last < std::chrono::milliseconds(kSilenceMs)) {
        stale.clear();
        if (!ReadSome(MsUntil(std::min(bound, last + std::chrono::milliseconds(kSilenceMs))), &stale)) return;
        if (!stale.empty()) last = Clock::now();
    }
    // A line that never falls quiet: whatever is left goes too.
    for (int i = 0; i < 64; ++i) {
        stale.clear();
        if (!socket_.WaitReadable(0) || !ReadSome(0, &stale)) return;
    }
}

Wire::SendReport TcpWire::Send(const uint8_t* request, uint16_t length) {
    if (!socket_.IsOpen()) return SendReport{0, kNetNotOpen};
    DropStale();
    if (hungUp_) return SendReport{0, kNetServerClosed};
    std::vector<uint8_t> stream;
    Encode(request, length, &stream);
    size_t sent = 0;
    const char* failure = WriteRaw(stream, &sent);
    if (!failure) return SendReport{length, nullptr};
    // The request's bytes that left whole (the stream may escape some of them).
    uint16_t whole = 0;
    std::vector<uint8_t> prefix;
    while (whole < length) {
        Encode(request, static_cast<uint16_t>(whole + 1), &prefix);
        if (prefix.size() > sent) break;
        ++whole;
    }
    return SendReport{whole, failure};
}

uint16_t TcpWire::Await(uint8_t* reply, uint16_t maximum, const ReplyWait& wait) {
    const auto start = Clock::now();
    const auto end = start + std::chrono::milliseconds(wait.polls * wait.pollMs);
    const auto silence = std::chrono::milliseconds(kSilenceMs);
    const auto step = std::chrono::milliseconds(std::max(1, wait.pollMs));
    // With nobody to tell how long it has waited, the wait wakes only for bytes.
    auto nextTell = wait.waiting ? start + step : end;
    int told = 0;
    uint16_t n = 0;
    Clock::time_point last{};
    std::vector<uint8_t> data;
    for (;;) {
        const auto now = Clock::now();
        if (n > 0 && now - last >= silence) return n;
        // A reply still arriving when the wait is over is no reply (as on
        // the serial port); the next request drops what is left of it.
        if (now >= end) return 0;
        auto until = std::min(end, nextTell);
        if (n > 0) until = std::min(until, last + silence);
        data.clear();
        const bool open = ReadSome(MsUntil(until), &data);
        if (!data.empty()) {
            last = Clock::now();
            const size_t take = std::min<size_t>(data.size(), maximum - n);
            std::memcpy(reply + n, data.data(), take);
            // One read may bring the reply and what followed it: the reply
            // ends where it is whole, and the rest is stale.
            for (size_t whole = n + 1; complete_ && whole <= n + take; ++whole)
                if (complete_(reply, static_cast<uint16_t>(whole))) return static_cast<uint16_t>(whole);
            n = static_cast<uint16_t>(n + take);
        }
        // The server went: what came of the reply is all there will be.
        if (!open) return n;
        while (wait.waiting && Clock::now() >= nextTell && told < wait.polls) {
            ++told;
            if (n == 0) wait.waiting(told * wait.pollMs);
            nextTell += step;
        }
    }
}

}  // namespace veltrano
