#pragma once
// A serial server on the network, as a port name (tcp://HOST:PORT,
// rfc2217://HOST:PORT), and the TCP stream to it: connected within a bound,
// read without blocking, written whole or said why not. Winsock on Windows,
// BSD sockets elsewhere; one behaviour on both.

#include <cstddef>
#include <cstdint>
#include <string>

namespace veltrano {

struct NetAddress {
    enum class Kind { Raw, Rfc2217 };
    Kind kind = Kind::Raw;
    std::string host;  // without the brackets of an IPv6 literal
    uint16_t port = 0;
    // "10.0.0.5:4001", "[::1]:4001": how the errors name it.
    std::string Endpoint() const;
};

// Whether `name` is written as a network port ("scheme://..."), whatever
// its scheme; a device path never is.
bool IsNetworkPortName(const std::string& name);
// tcp://HOST:PORT or rfc2217://HOST:PORT; otherwise false and why, in words.
bool ParseNetAddress(const std::string& name, NetAddress* address, std::string* why);

class NetSocket {
public:
    NetSocket() = default;
    ~NetSocket() { Close(); }
    NetSocket(const NetSocket&) = delete;
    NetSocket& operator=(const NetSocket&) = delete;

    // Looks the host up and connects, all within `timeoutMs`; false and why
    // ("connection refused by 10.0.0.5:4001", "10.0.0.5:4001 does not
    // answer", "no such host: nohost.example") when it fails.
    bool Connect(const NetAddress& address, int timeoutMs, std::string* why);
    void Close();
    bool IsOpen() const { return handle_ != kNone; }

    // Whether bytes (or the peer's close) are waiting, within `timeoutMs`.
    bool WaitReadable(int timeoutMs);
    // What is waiting, without blocking: bytes read, 0 when nothing is, or
    // kClosed when the peer closed or reset the connection.
    static constexpr long kClosed = -1;
    long Read(uint8_t* buffer, size_t maximum);
    // Writes all `length` bytes within `timeoutMs`; nullptr, or why it fell
    // short with `*sent` the bytes that did leave.
    const char* WriteAll(const uint8_t* bytes, size_t length, int timeoutMs, size_t* sent);
    // Whether the peer has closed, asked of the socket now; takes no data.
    bool PeerClosed();

private:
    static constexpr intptr_t kNone = -1;
    bool WaitFor(bool write, int timeoutMs);
    intptr_t handle_ = kNone;  // a descriptor, or a SOCKET on Windows
};

// Why a write to the network fell short.
inline constexpr const char* kNetServerClosed = "the server closed the connection";
inline constexpr const char* kNetWriteTimedOut = "the server took no more bytes for 1 s";
inline constexpr const char* kNetWriteFailed = "the connection failed";
inline constexpr const char* kNetNotOpen = "the port is not open";

}  // namespace veltrano
