/*
 * Carries serial line data over a telnet stream and uses the COM-PORT-OPTION to set the remote
 * line's rate, data bits, parity and stop bits. Outgoing line data and port commands are built
 * with 0xFF doubled. TelnetClient consumes received bytes one at a time, resuming across reads
 * through mode_. It splits them into line data, option negotiation answered through the us_ and
 * him_ tables, and subnegotiations, of which only the baud reply is kept. Rfc2217Wire feeds every
 * TcpWire read through that client via Decode, so Begin and SetLine see the server's replies while
 * Until reads.
 */
#include "serial/rfc2217_wire.h"

#include <chrono>

namespace veltrano {

using namespace telnet;

// Each 0xFF is followed by a second one, so {0x01, 0xFF} becomes {0x01, 0xFF, 0xFF}; the reserve
// is only a guess at the growth.
std::vector<uint8_t> EscapeIac(const uint8_t* bytes, size_t length) {
    std::vector<uint8_t> out;
    out.reserve(length + 4);
    for (size_t i = 0; i < length; ++i) {
        out.push_back(bytes[i]);
        if (bytes[i] == kIac) out.push_back(kIac);
    }
    return out;
}

std::vector<uint8_t> ComPortCommand(uint8_t code, const std::vector<uint8_t>& value) {
    // For kSetBaudRate with 9600 the value is {0, 0, 0x25, 0x80}, giving 4 header bytes, 4 value
    // bytes and IAC SE.
    std::vector<uint8_t> out{kIac, kSb, kComPort, code};
    const std::vector<uint8_t> escaped = EscapeIac(value.data(), value.size());
    out.insert(out.end(), escaped.begin(), escaped.end());
    out.insert(out.end(), {kIac, kSe});
    return out;
}

// Marking these Asked lets the server's matching DO or WILL switch them On in Option without a
// second answer.
std::vector<uint8_t> TelnetClient::Hello() {
    us_[kComPort] = State::Asked;
    us_[kBinary] = State::Asked;
    him_[kBinary] = State::Asked;
    return {kIac, kWill, kComPort, kIac, kWill, kBinary, kIac, kDo, kBinary};
}

// mode_, verb_ and sub_ outlive the call, so a command split between two reads is finished on the
// next one.
void TelnetClient::Take(const uint8_t* bytes, size_t length, std::vector<uint8_t>* data, std::vector<uint8_t>* answer) {
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        switch (mode_) {
            case Mode::Data:
                if (b == kIac)
                    mode_ = Mode::Iac;
                else
                    data->push_back(b);
                break;
            case Mode::Iac: Command(b, data); break;
            case Mode::Option:
                // verb_ was saved by Command; this byte is the option it applies to.
                Option(verb_, b, answer);
                mode_ = Mode::Data;
                break;
            case Mode::Sub:
                if (b == kIac)
                    mode_ = Mode::SubIac;
                else if (sub_.size() < kMaxSub)
                    sub_.push_back(b);
                break;
            case Mode::SubIac:
                // IAC IAC inside a subnegotiation is one literal 0xFF.
                if (b == kIac) {
                    if (sub_.size() < kMaxSub) sub_.push_back(b);
                    mode_ = Mode::Sub;
                    break;
                }
                // SE ends it; any other command ends it too, and is taken as one.
                SubNegotiation();
                mode_ = Mode::Data;
                // The subnegotiation is handled before the command, because Command on kSb would
                // clear sub_.
                if (b != kSe) Command(b, data);
                break;
        }
    }
}

void TelnetClient::Command(uint8_t byte, std::vector<uint8_t>* data) {
    switch (byte) {
        case kIac:
            data->push_back(kIac);
            mode_ = Mode::Data;
            break;
        case kWill:
        case kWont:
        case kDo:
        case kDont:
            verb_ = byte;
            mode_ = Mode::Option;
            break;
        case kSb:
            sub_.clear();
            mode_ = Mode::Sub;
            break;
        default: mode_ = Mode::Data;  // NOP, GA, a break: nothing for the line
    }
}

void TelnetClient::Option(uint8_t verb, uint8_t option, std::vector<uint8_t>* answer) {
    // Appends the three bytes IAC, verb and option.
    auto say = [&](uint8_t v) { answer->insert(answer->end(), {kIac, v, option}); };
    const bool ours = option == kComPort || option == kBinary || option == kSuppressGoAhead;
    const bool theirs = option == kBinary || option == kSuppressGoAhead;
    switch (verb) {
        case kWill:
            // An option already On gets no reply, which stops two ends echoing requests forever.
            if (him_[option] == State::On) break;
            // Reply DO only to an unasked change; Asked means our DO already went. An unasked WILL
            // SUPPRESS-GO-AHEAD gets DO, while an unasked WILL COM-PORT-OPTION gets DONT.
            if (him_[option] == State::Asked || theirs) {
                if (him_[option] == State::Off) say(kDo);
                him_[option] = State::On;
            } else {
                say(kDont);
            }
            break;
        case kWont:
            if (him_[option] == State::On) say(kDont);
            him_[option] = State::Off;
            break;
        case kDo:
            if (us_[option] == State::On) break;
            if (us_[option] == State::Asked || ours) {
                if (us_[option] == State::Off) say(kWill);
                us_[option] = State::On;
            } else {
                say(kWont);
            }
            break;
        case kDont:
            // Set whatever the state, so Begin's wait ends on a refusal.
            if (option == kComPort) comPortRefused_ = true;
            if (us_[option] == State::On) say(kWont);
            us_[option] = State::Off;
            break;
    }
}

void TelnetClient::SubNegotiation() {
    // Needs the option byte, reply code 101 and four big-endian value bytes; 00 00 25 80 gives
    // 9600.
    if (sub_.size() >= 6 && sub_[0] == kComPort && sub_[1] == kServerReply + kSetBaudRate) {
        reportedBaud_ = static_cast<uint32_t>(sub_[2]) << 24 | static_cast<uint32_t>(sub_[3]) << 16 |
                        static_cast<uint32_t>(sub_[4]) << 8 | sub_[5];
        ++baudReplies_;
    }
    sub_.clear();
}

void Rfc2217Wire::Encode(const uint8_t* bytes, uint16_t length, std::vector<uint8_t>* out) {
    *out = EscapeIac(bytes, length);
}

void Rfc2217Wire::Decode(const uint8_t* bytes, size_t length, std::vector<uint8_t>* data) {
    // Negotiation answers are written at once, inside the read, so Until keeps negotiating while
    // it waits.
    std::vector<uint8_t> answer;
    telnet_.Take(bytes, length, data, &answer);
    size_t sent = 0;
    if (!answer.empty()) WriteRaw(answer, &sent);
}

bool Rfc2217Wire::SendTelnet(const std::vector<uint8_t>& bytes, std::string* why) {
    size_t sent = 0;
    // WriteRaw returns null on success and the failure text otherwise.
    if (const char* failure = WriteRaw(bytes, &sent)) {
        *why = failure;
        return false;
    }
    return true;
}

bool Rfc2217Wire::Until(const std::function<bool()>& done, std::string* seen) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole wait, and each ReadSome gets only the time left.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kNegotiateMs);
    std::vector<uint8_t> data;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        data.clear();
        // ReadSome is false once the server has closed the connection.
        if (!ReadSome(static_cast<int>(left), &data)) return false;
        // What the server says in plain text before it hangs up ("port in use").
        for (uint8_t c : data)
            if (c >= 0x20 && c < 0x7F && seen->size() < 120) *seen += static_cast<char>(c);
    }
    return true;
}

std::string Rfc2217Wire::Closed(const std::string& seen) const {
    // Spaces are trimmed from both ends, so "  port in use " becomes "(port in use)"; a blank or
    // empty text gives the bare message.
    const size_t first = seen.find_first_not_of(' ');
    if (first == std::string::npos) return kNetServerClosed;
    return std::string(kNetServerClosed) + " (" + seen.substr(first, seen.find_last_not_of(' ') - first + 1) + ")";
}

bool Rfc2217Wire::Begin(std::string* why) {
    // A fresh client keeps option states from an earlier connection from carrying over.
    telnet_ = TelnetClient{};
    if (!SendTelnet(telnet_.Hello(), why)) return false;
    std::string seen;
    const bool answered = Until([this] { return telnet_.comPortAgreed() || telnet_.comPortRefused(); }, &seen);
    // Until also returns true on a refusal, so refusal is checked first.
    if (telnet_.comPortRefused()) {
        *why = address_.Endpoint() + " refuses serial port control (telnet COM-PORT-OPTION, RFC 2217)";
        return false;
    }
    if (!answered) {
        *why = HungUp() ? Closed(seen)
                        : address_.Endpoint() +
                              " does not offer serial port control (no telnet COM-PORT-OPTION, RFC 2217, within 3 s)";
        return false;
    }
    return SetLine(why);
}

bool Rfc2217Wire::SetLine(std::string* why) {
    // Only a reply counted after this point confirms this request.
    const unsigned before = telnet_.baudReplies();
    std::vector<uint8_t> out;
    // The rate goes last: its reply then also says the others were taken.
    for (const auto& c :
         {ComPortCommand(kSetDataSize, {8}), ComPortCommand(kSetParity, {1}), ComPortCommand(kSetStopSize, {1}),
          ComPortCommand(kSetBaudRate, {static_cast<uint8_t>(baud_ >> 24), static_cast<uint8_t>(baud_ >> 16),
                                        static_cast<uint8_t>(baud_ >> 8), static_cast<uint8_t>(baud_)})})
        out.insert(out.end(), c.begin(), c.end());
    if (!SendTelnet(out, why)) return false;
    std::string seen;
    if (!Until([&] { return telnet_.baudReplies() > before; }, &seen)) {
        *why = HungUp()
                   ? Closed(seen)
                   : address_.Endpoint() + " did not confirm the rate of " + std::to_string(baud_) + " baud within 3 s";
        return false;
    }
    // The server answers with the rate it did set.
    const uint32_t set = telnet_.reportedBaud();
    // A reported rate of 0 is not treated as a mismatch.
    if (set != 0 && set != baud_) {
        *why = address_.Endpoint() + " set its line to " + std::to_string(set) + " baud, not " + std::to_string(baud_);
        return false;
    }
    return true;
}

}  // namespace veltrano
