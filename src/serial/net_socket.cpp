#include "serial/net_socket.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace veltrano {
namespace {

using Clock = std::chrono::steady_clock;

#ifdef _WIN32
using Native = SOCKET;
constexpr int kWouldBlock = WSAEWOULDBLOCK;
constexpr int kInProgress = WSAEWOULDBLOCK;
constexpr int kRefused = WSAECONNREFUSED;
constexpr int kTimedOut = WSAETIMEDOUT;
constexpr int kNetUnreachable = WSAENETUNREACH;
constexpr int kHostUnreachable = WSAEHOSTUNREACH;
constexpr int kSendFlags = 0;
int LastError() { return WSAGetLastError(); }
std::string SystemText(int code) { return std::system_category().message(code); }
void CloseNative(Native s) { closesocket(s); }
bool SetNonBlocking(Native s) {
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}
// Winsock wants starting once per process before its first call.
void StartSockets() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}
#else
using Native = int;
constexpr int kWouldBlock = EWOULDBLOCK;
constexpr int kInProgress = EINPROGRESS;
constexpr int kRefused = ECONNREFUSED;
constexpr int kTimedOut = ETIMEDOUT;
constexpr int kNetUnreachable = ENETUNREACH;
constexpr int kHostUnreachable = EHOSTUNREACH;
// A server gone must be a failed write, not a SIGPIPE that ends the program.
constexpr int kSendFlags = MSG_NOSIGNAL;
int LastError() { return errno; }
std::string SystemText(int code) { return std::generic_category().message(code); }
void CloseNative(Native s) { ::close(s); }
bool SetNonBlocking(Native s) {
    const int flags = ::fcntl(s, F_GETFL);
    return flags >= 0 && ::fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}
void StartSockets() {}
#endif

Native AsNative(intptr_t h) { return static_cast<Native>(h); }

bool Retry(int code) {
#ifdef _WIN32
    return code == WSAEINTR;
#else
    return code == EINTR;
#endif
}

bool WouldBlock(int code) {
#ifdef EAGAIN
    if (code == EAGAIN) return true;
#endif
    return code == kWouldBlock;
}

// The other end went away (as against a failure on this side).
bool Dropped(int code) {
#ifdef _WIN32
    return code == WSAECONNRESET || code == WSAECONNABORTED || code == WSAESHUTDOWN;
#else
    return code == EPIPE || code == ECONNRESET;
#endif
}

int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

std::string ConnectErrorText(int code, const std::string& endpoint) {
    if (code == kRefused) return "connection refused by " + endpoint;
    if (code == kTimedOut) return endpoint + " does not answer";
    if (code == kNetUnreachable || code == kHostUnreachable)
        return endpoint + " cannot be reached (" + SystemText(code) + ")";
    return endpoint + ": " + SystemText(code);
}

// getaddrinfo has no time-out of its own and a name service that does not
// answer would hold the caller for as long as the resolver likes: it runs
// aside, and is left to finish alone when the bound passes first.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    int code = 0;
    addrinfo* found = nullptr;
};

addrinfo* Resolve(const NetAddress& a, Clock::time_point deadline, std::string* why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    const std::string service = std::to_string(a.port);
    addrinfo* found = nullptr;
    if (getaddrinfo(a.host.c_str(), service.c_str(), &hints, &found) == 0) return found;

    hints.ai_flags = AI_NUMERICSERV;
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, hints, host = a.host, service] {
        addrinfo* result = nullptr;
        const int code = getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
        std::lock_guard<std::mutex> lock(lookup->mutex);
        if (lookup->abandoned) {
            if (result) freeaddrinfo(result);
            return;
        }
        lookup->code = code;
        lookup->found = result;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(lookup->mutex);
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; })) {
        lookup->abandoned = true;
        *why = "no such host: " + a.host + " (the name service did not answer)";
        return nullptr;
    }
    if (lookup->code == 0 && lookup->found) return lookup->found;
    if (lookup->found) freeaddrinfo(lookup->found);
    *why = "no such host: " + a.host;
    if (lookup->code == EAI_AGAIN) *why += " (the name service did not answer)";
    return nullptr;
}

}  // namespace

std::string NetAddress::Endpoint() const {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool IsNetworkPortName(const std::string& name) {
    const size_t colon = name.find("://");
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

bool ParseNetAddress(const std::string& name, NetAddress* out, std::string* why) {
    constexpr const char* kForms = "tcp://HOST:PORT or rfc2217://HOST:PORT";
    if (!IsNetworkPortName(name)) {
        *why = std::string("not a network port: write ") + kForms;
        return false;
    }
    const size_t mark = name.find("://");
    std::string scheme = name.substr(0, mark);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    NetAddress a;
    if (scheme == "tcp") {
        a.kind = NetAddress::Kind::Raw;
    } else if (scheme == "rfc2217") {
        a.kind = NetAddress::Kind::Rfc2217;
    } else {
        *why = "unknown kind of port '" + scheme + "://': write " + kForms;
        return false;
    }
    const std::string form = scheme + "://HOST:PORT";
    const std::string rest = name.substr(mark + 3);
    std::string portText;
    bool hasPort = false;
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos) {
            *why = "an IPv6 address needs its closing ']': " + scheme + "://[::1]:PORT";
            return false;
        }
        a.host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty() && after[0] != ':') {
            *why = "text after the host: write " + form;
            return false;
        }
        hasPort = !after.empty();
        if (hasPort) portText = after.substr(1);
    } else {
        const size_t colon = rest.rfind(':');
        a.host = rest.substr(0, colon);
        hasPort = colon != std::string::npos;
        if (hasPort) portText = rest.substr(colon + 1);
        if (a.host.find(':') != std::string::npos) {
            *why = "an IPv6 address goes in brackets: " + scheme + "://[::1]:PORT";
            return false;
        }
    }
    if (a.host.empty()) {
        *why = "no host: write " + form;
        return false;
    }
    for (unsigned char c : a.host) {
        if (std::isspace(c) || c == '/' || c == '@' || c == '[' || c == ']' || c < 0x20) {
            *why = "'" + a.host + "' is no host name: write " + form;
            return false;
        }
    }
    if (!hasPort || portText.empty()) {
        *why = "no port number: write " + form;
        return false;
    }
    if (portText.size() > 5 ||
        !std::all_of(portText.begin(), portText.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        const bool digits =
            std::all_of(portText.begin(), portText.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
        *why = digits ? "port " + portText + " is out of range (1 to 65535)"
                      : "'" + portText + "' is no port number: write " + form;
        return false;
    }
    const long port = std::stol(portText);
    if (port < 1 || port > 65535) {
        *why = "port " + portText + " is out of range (1 to 65535)";
        return false;
    }
    a.port = static_cast<uint16_t>(port);
    *out = a;
    return true;
}

bool NetSocket::Connect(const NetAddress& address, int timeoutMs, std::string* why) {
    Close();
    StartSockets();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    addrinfo* list = Resolve(address, deadline, why);
    if (!list) return false;
    const std::string endpoint = address.Endpoint();
    *why = endpoint + " does not answer";
    for (addrinfo* ai = list; ai && !IsOpen(); ai = ai->ai_next) {
        int type = ai->ai_socktype;
#ifdef SOCK_CLOEXEC
        type |= SOCK_CLOEXEC;  // not handed on to programs started meanwhile
#endif
        const Native s = ::socket(ai->ai_family, type, ai->ai_protocol);
#ifdef _WIN32
        if (s == INVALID_SOCKET) {
#else
        if (s < 0) {
#endif
            *why = endpoint + ": " + SystemText(LastError());
            continue;
        }
        handle_ = static_cast<intptr_t>(s);
        int code = 0;
        if (!SetNonBlocking(s)) {
            code = LastError();
        } else if (::connect(s, ai->ai_addr, static_cast<int>(ai->ai_addrlen)) != 0) {
            code = LastError();
            if (code == kInProgress || WouldBlock(code)) {
                if (!WaitFor(true, MsLeft(deadline))) {
                    code = kTimedOut;
                } else {
                    int error = 0;
                    socklen_t length = sizeof error;
                    code = ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0
                               ? error
                               : LastError();
                }
            }
        }
        if (code != 0) {
            *why = ConnectErrorText(code, endpoint);
            Close();
        }
    }
    freeaddrinfo(list);
    if (!IsOpen()) return false;
    // Requests are small and each waits for its reply: send them at once.
    const int on = 1;
    ::setsockopt(AsNative(handle_), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    why->clear();
    return true;
}

void NetSocket::Close() {
    if (handle_ == kNone) return;
    CloseNative(AsNative(handle_));
    handle_ = kNone;
}

bool NetSocket::WaitFor(bool write, int timeoutMs) {
    if (!IsOpen()) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
#ifdef _WIN32
        // select rather than WSAPoll: older WSAPoll never reports a failed connect.
        fd_set ready, failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(AsNative(handle_), &ready);
        FD_SET(AsNative(handle_), &failed);
        const int left = MsLeft(deadline);
        timeval tv{left / 1000, (left % 1000) * 1000};
        const int r = ::select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &tv);
#else
        pollfd p{AsNative(handle_), static_cast<short>(write ? POLLOUT : POLLIN), 0};
        const int r = ::poll(&p, 1, MsLeft(deadline));
#endif
        if (r > 0) return true;
        if (r == 0 || !Retry(LastError()) || Clock::now() >= deadline) return false;
    }
}

bool NetSocket::WaitReadable(int timeoutMs) { return WaitFor(false, timeoutMs); }

long NetSocket::Read(uint8_t* buffer, size_t maximum) {
    if (!IsOpen() || maximum == 0) return 0;
    for (;;) {
        const auto n = ::recv(AsNative(handle_), reinterpret_cast<char*>(buffer), static_cast<int>(maximum), 0);
        if (n > 0) return static_cast<long>(n);
        if (n == 0) return kClosed;
        const int code = LastError();
        if (Retry(code)) continue;
        return WouldBlock(code) ? 0 : kClosed;
    }
}

const char* NetSocket::WriteAll(const uint8_t* bytes, size_t length, int timeoutMs, size_t* sent) {
    *sent = 0;
    if (!IsOpen()) return kNetNotOpen;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (*sent < length) {
        const auto n = ::send(AsNative(handle_), reinterpret_cast<const char*>(bytes + *sent),
                              static_cast<int>(length - *sent), kSendFlags);
        if (n > 0) {
            *sent += static_cast<size_t>(n);
            continue;
        }
        const int code = LastError();
        if (n < 0 && Retry(code)) continue;
        if (n < 0 && WouldBlock(code)) {
            if (!WaitFor(true, MsLeft(deadline))) return kNetWriteTimedOut;
            continue;
        }
        return n < 0 && Dropped(code) ? kNetServerClosed : kNetWriteFailed;
    }
    return nullptr;
}

bool NetSocket::PeerClosed() {
    if (!WaitFor(false, 0)) return false;  // nothing waiting: the connection stands
    uint8_t byte;
    const auto n = ::recv(AsNative(handle_), reinterpret_cast<char*>(&byte), 1, MSG_PEEK);
    if (n > 0) return false;
    return n == 0 || !WouldBlock(LastError());
}

}  // namespace veltrano
