#pragma once
// A serial server's port with telnet's COM-PORT-OPTION (RFC 2217,
// rfc2217://HOST:PORT): the console sets the remote line's rate, data bits,
// parity and stop bits itself, so the baud-rate test works through the
// network as on a local port. Line data travels with 0xFF doubled; the
// server's telnet commands are taken out of what arrives.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serial/tcp_wire.h"

namespace veltrano {

namespace telnet {
constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
constexpr uint8_t kBinary = 0, kSuppressGoAhead = 3, kComPort = 44;
// COM-PORT-OPTION commands, client to server; the server answers each with 100 added.
constexpr uint8_t kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4;
constexpr uint8_t kServerReply = 100;
}  // namespace telnet

// Line data as it goes on a telnet stream: 0xFF doubled.
std::vector<uint8_t> EscapeIac(const uint8_t* bytes, size_t length);
// IAC SB COM-PORT-OPTION code value IAC SE, the value escaped.
std::vector<uint8_t> ComPortCommand(uint8_t code, const std::vector<uint8_t>& value);

// The client's side of telnet to a serial port server: line data out of the
// stream (whatever the splits of the reads), the server's option requests
// answered (COM-PORT-OPTION, BINARY and SUPPRESS-GO-AHEAD taken, anything
// else declined), its COM-PORT-OPTION replies kept. Answers only a change,
// so that two ends never echo each other's requests for ever.
class TelnetClient {
public:
    // Our opening: WILL COM-PORT-OPTION, and BINARY both ways.
    std::vector<uint8_t> Hello();
    // Takes bytes received: line data to `data`, what to send back to `answer`.
    void Take(const uint8_t* bytes, size_t length, std::vector<uint8_t>* data, std::vector<uint8_t>* answer);

    bool comPortAgreed() const { return us_[telnet::kComPort] == State::On; }
    bool comPortRefused() const { return comPortRefused_; }
    // Replies to SET-BAUDRATE so far, and the rate the last one gave.
    unsigned baudReplies() const { return baudReplies_; }
    uint32_t reportedBaud() const { return reportedBaud_; }

private:
    enum class State : uint8_t { Off, Asked, On };
    enum class Mode : uint8_t { Data, Iac, Option, Sub, SubIac };
    static constexpr size_t kMaxSub = 64;

    void Command(uint8_t byte, std::vector<uint8_t>* data);
    void Option(uint8_t verb, uint8_t option, std::vector<uint8_t>* answer);
    void SubNegotiation();

    State us_[256] = {};   // what we do
    State him_[256] = {};  // what the server does
    Mode mode_ = Mode::Data;
    uint8_t verb_ = 0;
    std::vector<uint8_t> sub_;
    bool comPortRefused_ = false;
    unsigned baudReplies_ = 0;
    uint32_t reportedBaud_ = 0;
};

class Rfc2217Wire final : public TcpWire {
public:
    // How long the server has to agree to port control and to take a line setting.
    static constexpr int kNegotiateMs = 3000;

    bool setsLineRate() const override { return true; }
    NetAddress::Kind protocol() const override { return NetAddress::Kind::Rfc2217; }

protected:
    bool Begin(std::string* why) override;
    bool ChangeRate(std::string* why) override { return SetLine(why); }
    void Encode(const uint8_t* bytes, uint16_t length, std::vector<uint8_t>* out) override;
    void Decode(const uint8_t* bytes, size_t length, std::vector<uint8_t>* data) override;

private:
    // 8 data bits, no parity, one stop bit and the rate last asked for;
    // true once the server has said which rate it set.
    bool SetLine(std::string* why);
    // Reads until `done` says so, the server closes or the bound passes.
    bool Until(const std::function<bool()>& done, std::string* seen);
    bool SendTelnet(const std::vector<uint8_t>& bytes, std::string* why);
    std::string Closed(const std::string& seen) const;

    TelnetClient telnet_;
};

}  // namespace veltrano
