#pragma once
// A serial server's port reached over TCP (tcp://HOST:PORT): the RTU frames
// go on the stream as they are, and the line's rate is the server's own
// setting. There is no receive thread: a reply is read as it arrives while
// it is awaited. A TCP segment boundary is no silence on the line, so a
// reply ends as soon as it is whole by its length and CRC; one that never
// is (a reply from another address, a bad CRC, noise) ends after 100 ms
// with no byte. A serial line's 30 ms is too short here: a server gathers
// what its port receives before sending it on (ser2net held back the rest
// of a 2400-baud reply for 41 ms after its first byte).

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "serial/net_socket.h"
#include "serial/wire.h"

namespace veltrano {

class TcpWire : public Wire {
public:
    static constexpr int kConnectMs = 3000;
    static constexpr int kSilenceMs = 100;
    static constexpr int kWriteMs = 1000;

    TcpWire() = default;
    ~TcpWire() override = default;
    TcpWire(const TcpWire&) = delete;
    TcpWire& operator=(const TcpWire&) = delete;

    // On the address the wire is connected to already (and still is), the
    // connection is kept and only the rate changes: a server may still be
    // releasing its port when a new connection comes right after a close.
    int Reopen(const std::string& path, uint32_t baud) override;
    int Open() override;
    void Close() override;
    bool IsOpen() const override { return socket_.IsOpen(); }
    bool HungUp() const override { return hungUp_; }
    bool ConfirmHungUp() override;
    const std::string& devicePath() const override { return path_; }
    uint32_t baudRate() const override { return baud_; }
    std::string OpenErrorText() const override { return openError_; }

    void Expect(ReplyComplete complete) override { complete_ = std::move(complete); }
    bool completesByLength() const override { return true; }
    bool setsLineRate() const override { return false; }
    std::string HangUpText() const override { return hangUpText_; }
    // A server's gathering of the line's bytes (ser2net's character delay
    // among them) and a local network's round trip.
    int ExtraLatencyMs() const override { return 25; }

    SendReport Send(const uint8_t* request, uint16_t length) override;
    uint16_t Await(uint8_t* reply, uint16_t maximum, const ReplyWait& wait) override;

    // Which kind of network port this wire speaks.
    virtual NetAddress::Kind protocol() const { return NetAddress::Kind::Raw; }

protected:
    // What the protocol needs once connected, before any line data (nothing
    // on a raw stream); false and why when the server will not have it.
    virtual bool Begin(std::string* /*why*/) { return true; }
    // The rate asked for on a connection kept open (nothing to do on a raw stream).
    virtual bool ChangeRate(std::string* /*why*/) { return true; }
    // Line data as it goes on the stream, and line data out of what came.
    virtual void Encode(const uint8_t* bytes, uint16_t length, std::vector<uint8_t>* out) {
        out->assign(bytes, bytes + length);
    }
    virtual void Decode(const uint8_t* bytes, size_t length, std::vector<uint8_t>* data) {
        data->insert(data->end(), bytes, bytes + length);
    }

    // Reads what is waiting (within `timeoutMs`) and decodes it into `data`;
    // false when the server closed the connection (then HungUp).
    bool ReadSome(int timeoutMs, std::vector<uint8_t>* data);
    // Writes protocol bytes; false (and HungUp when the server went) on failure.
    const char* WriteRaw(const std::vector<uint8_t>& bytes, size_t* sent);
    void MarkHungUp();

    NetSocket socket_;
    NetAddress address_;
    uint32_t baud_ = 9600;

private:
    // Drops whatever is left of earlier replies.
    void DropStale();

    std::string path_;
    bool parsed_ = false;
    std::string parseError_;
    std::string openError_;
    std::atomic<bool> hungUp_{false};
    std::string hangUpText_;
    ReplyComplete complete_;
};

}  // namespace veltrano
