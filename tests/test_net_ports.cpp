// Ports on the network: tcp:// and rfc2217:// names, the telnet stream,
// replies that arrive in pieces, failures said in words, and ser2net in
// front of the simulated device for the scan, the panel and the command line.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <thread>

#include "app/baud_scan.h"
#include "app/status_words.h"
#include "cli/commands.h"
#include "modbus/modbus_master.h"
#include "serial/net_socket.h"
#include "serial/rfc2217_wire.h"
#include "sim/profile.h"
#include "support/capture.h"
#include "support/console.h"
#include "support/files.h"
#include "support/ser2net.h"
#include "support/sim_link.h"

namespace veltrano {
namespace {

using namespace telnet;
using test::Ser2net;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using Mode = Ser2net::Mode;

// Elapsed time in seconds as a double, taken on the steady clock so a change of the system clock
// cannot stretch or shrink the time bounds the failure tests check.
double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// One row of the name table: the name, whether IsNetworkPortName claims it, the exact refusal text
// ParseNetAddress must give, and for names that parse the kind and endpoint expected back.
struct NameCase {
    const char* name;
    bool network;     // goes to the network side at all
    std::string why;  // "" when it parses
    NetAddress::Kind kind = NetAddress::Kind::Raw;
    std::string endpoint;
};

TEST(NetPortNames, ParsedOrRefusedInWords) {
    // The usage hints that refusal texts end with, so each row's expected text is built from the
    // same two strings.
    const std::string tcp = "write tcp://HOST:PORT", both = "write tcp://HOST:PORT or rfc2217://HOST:PORT";
    for (const NameCase& c : {
             // Rows that parse: the scheme is matched without regard to case ("RFC2217" gives
             // Rfc2217), a bracketed IPv6 host keeps its brackets in the endpoint, and 65535 is
             // accepted as the top port.
             NameCase{"tcp://10.0.0.5:4001", true, "", NetAddress::Kind::Raw, "10.0.0.5:4001"},
             NameCase{"RFC2217://sensors.local:7000", true, "", NetAddress::Kind::Rfc2217, "sensors.local:7000"},
             NameCase{"tcp://[::1]:65535", true, "", NetAddress::Kind::Raw, "[::1]:65535"},
             NameCase{"tcp://10.0.0.5:", true, "no port number: " + tcp},
             NameCase{"rfc2217://:4001", true, "no host: write rfc2217://HOST:PORT"},
             NameCase{"tcp://h:0", true, "port 0 is out of range (1 to 65535)"},
             NameCase{"tcp://h:123456789012", true, "port 123456789012 is out of range (1 to 65535)"},
             NameCase{"tcp://h:4001/", true, "'4001/' is no port number: " + tcp},
             NameCase{"tcp://a b:1", true, "'a b' is no host name: " + tcp},
             NameCase{"tcp://::1:502", true, "an IPv6 address goes in brackets: tcp://[::1]:PORT"},
             NameCase{"udp://h:1", true, "unknown kind of port 'udp://': " + both},
             NameCase{"/dev/ttyUSB0", false, "not a network port: " + both},
             NameCase{"./odd://name", false, "not a network port: " + both},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsNetworkPortName(c.name), c.network);
        NetAddress a;
        std::string why;
        // Success is exactly an empty expected text, and why is compared even on success, so a
        // parse that succeeds must leave it empty.
        EXPECT_EQ(ParseNetAddress(c.name, &a, &why), c.why.empty());
        EXPECT_EQ(why, c.why);
        // Kind and endpoint are checked only for names that parse; on refusal the contents of a
        // are not looked at.
        if (c.why.empty()) {
            EXPECT_EQ(a.kind, c.kind);
            EXPECT_EQ(a.Endpoint(), c.endpoint);
        }
    }
}

// A raw tcp port carries no rate of its own. With serverRate set, the words show "the server's
// rate" in place of v.baud, so 2400 never appears, and the gone state keeps that part and tells of
// reopening.
TEST(NetPortNames, StatusBarShowsNoRateOfOursOnARawPort) {
    app::LinkView v;
    v.open = true;
    v.path = "tcp://10.0.0.5:4001";
    v.baud = 2400;
    v.address = 1;
    v.serverRate = true;
    EXPECT_EQ(app::ConnectionWords(v), "tcp://10.0.0.5:4001 · the server's rate · address 1 · short frame");
    v.open = false;
    v.gone = true;
    EXPECT_EQ(app::ConnectionWords(v),
              "tcp://10.0.0.5:4001 · the server's rate · device gone, reopening once a second");
}

// What a serial server says first (ser2net's own opening), line data with a
// 0xFF in it, the reply to a rate of 65280 (0xFF in the value, doubled), a
// NOP, more data.
Bytes Joined(std::initializer_list<Bytes> parts) {
    // Concatenates the parts in order, so streams and expected answers can be written as readable
    // pieces.
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
// Forty bytes in five pieces: 12 of negotiation, 9 more, 5 of line data with a doubled 0xFF, an
// 11-byte subnegotiation with a doubled 0xFF in its value, and a lone command followed by one data
// byte.
const Bytes kServerStream = Joined({
    {kIac, kWill, kSuppressGoAhead, kIac, kDo, kSuppressGoAhead, kIac, kWill, 1, kIac, kDont, 1},
    {kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kComPort},
    {0x01, 0x03, kIac, kIac, 0x02},
    {kIac, kSb, kComPort, 101, 0, 0, kIac, kIac, 0, kIac, kSe},
    {kIac, 241, 0x7F},
});

// Every pair of cut points a ≤ b, empty pieces included, feeds the stream as three Take calls. A
// sequence may then be split anywhere, even between an IAC and its doubled partner. With n = 40
// that is 41·42/2 = 861 runs, and each must give the same data and answers.
TEST(Telnet, LineDataAndAnswersWhateverTheSplits) {
    // The line's bytes with the doubled 0xFF folded to one, plus the 0x7F after the lone command;
    // nothing from negotiation or the subnegotiation leaks into the data.
    const Bytes data = {0x01, 0x03, 0xFF, 0x02, 0x7F};
    // SGA taken both ways; the server's ECHO declined; nothing said twice.
    const Bytes answer = {kIac, kDo, kSuppressGoAhead, kIac, kWill, kSuppressGoAhead, kIac, kDont, 1};
    const size_t n = kServerStream.size();
    for (size_t a = 0; a <= n; ++a) {
        for (size_t b = a; b <= n; ++b) {
            // A fresh client for each split, so state from one run cannot carry into the next;
            // Hello comes before any server bytes.
            TelnetClient t;
            t.Hello();
            Bytes gotData, gotAnswer;
            t.Take(kServerStream.data(), a, &gotData, &gotAnswer);
            t.Take(kServerStream.data() + a, b - a, &gotData, &gotAnswer);
            t.Take(kServerStream.data() + b, n - b, &gotData, &gotAnswer);
            ASSERT_EQ(gotData, data) << "split at " << a << " and " << b;
            ASSERT_EQ(gotAnswer, answer) << "split at " << a << " and " << b;
            // The value bytes 0,0,0xFF,0xFF,0 unescape to 0,0,0xFF,0, read big-endian as
            // 0x0000FF00 = 65280. The one subnegotiation counts as exactly one rate reply.
            ASSERT_TRUE(t.comPortAgreed());
            ASSERT_EQ(t.baudReplies(), 1u);
            ASSERT_EQ(t.reportedBaud(), 65280u);
        }
    }
}

// Each case gives the server's bytes, the exact answer, and whether port control ends up refused.
// None holds a complete rate reply, so baudReplies must stay at zero in all of them.
TEST(Telnet, RefusalsAndRequestsForUnknownOptions) {
    struct Case {
        const char* name;
        Bytes server;
        Bytes answer;
        bool refused;
    };
    // The client's decline of option 24, expected once for each time the server asks for it.
    const Bytes wont24 = {kIac, kWont, 24};
    // A plain refusal of port control draws no answer. A withdrawal after agreement is
    // acknowledged with WONT, and both end with comPortRefused true. A repeated request for an
    // unsupported option is declined each time it comes.
    for (const Case& c : {
             Case{"port control refused", {kIac, kDont, kComPort}, {}, true},
             Case{"agreed, then withdrawn",
                  Joined({{kIac, kDo, kComPort}, {kIac, kDont, kComPort}}),
                  {kIac, kWont, kComPort},
                  true},
             Case{"an option we do not do, asked twice", Joined({{kIac, kDo, 24}, {kIac, kDo, 24}}),
                  Joined({wont24, wont24}), false},
             Case{"binary withdrawn by the server",
                  Joined({{kIac, kWill, kBinary}, {kIac, kWont, kBinary}}),
                  {kIac, kDont, kBinary},
                  false},
             // A subnegotiation cut by a command ends there; the command still counts.
             Case{"unterminated subnegotiation", {kIac, kSb, kComPort, 101, 0, kIac, kDo, 24, 0x41}, wont24, false},
         }) {
        SCOPED_TRACE(c.name);
        TelnetClient t;
        t.Hello();
        Bytes data, answer;
        // All bytes go in one Take, so these cases test what each sequence means, not how it is
        // split.
        t.Take(c.server.data(), c.server.size(), &data, &answer);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(t.comPortRefused(), c.refused);
        EXPECT_EQ(t.baudReplies(), 0u);
    }
}

// All 256 byte values are escaped and fed to a client that never called Hello. Only 0xFF is
// doubled (256 + 1 = 257), Take gives back the original bytes, and no answer is made.
TEST(Telnet, EveryByteValueComesBackAsSent) {
    Bytes all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
    const Bytes escaped = EscapeIac(all.data(), all.size());
    EXPECT_EQ(escaped.size(), 257u) << "0xFF doubled, nothing else";
    TelnetClient t;
    Bytes data, answer;
    t.Take(escaped.data(), escaped.size(), &data, &answer);
    EXPECT_EQ(data, all);
    EXPECT_TRUE(answer.empty());
    // The same doubling applies to a 0xFF inside a COM-PORT subnegotiation's value, but not to the
    // closing IAC SE.
    EXPECT_EQ(ComPortCommand(kSetBaudRate, {0, 0, 0xFF, 0}),
              (Bytes{kIac, kSb, kComPort, kSetBaudRate, 0, 0, 0xFF, 0xFF, 0, kIac, kSe}));
}

// --- on a loopback socket: a server that does what the case says ---

// One connection at a time on 127.0.0.1, handed to the case's script.
class ScriptedServer {
public:
    using Script = std::function<void(int fd)>;
    // sin_port is left zero, so bind takes a free port chosen by the kernel, and getsockname reads
    // it back into port.
    explicit ScriptedServer(Script script, int backlog = 4) {
        // SOCK_CLOEXEC keeps the listener from being inherited by a program started through exec.
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname needs n to start as the size of the buffer it may fill.
        socklen_t n = sizeof a;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, backlog);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        // With no script, no thread calls accept, so connections wait in the listen queue
        // unanswered.
        if (!script) return;  // listens, never accepts
        // Connections are served one at a time: the script runs to its end and the socket is
        // closed before the next accept, so a second client waits in the queue.
        thread_ = std::thread([this, script] {
            for (;;) {
                const int c = ::accept(listener_, nullptr, nullptr);
                // The loop ends when accept fails, as it does once the destructor has shut the
                // listener down.
                if (c < 0) return;
                script(c);
                ::close(c);
            }
        });
    }
    // Shutdown comes first to wake a thread blocked in accept. The join comes before close, so the
    // descriptor is not closed while the thread may still use it.
    ~ScriptedServer() {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    std::string url(const char* scheme = "tcp") const { return std::string(scheme) + "://" + endpoint(); }
    std::string endpoint() const { return "127.0.0.1:" + std::to_string(port); }
    uint16_t port = 0;

private:
    int listener_ = -1;
    std::thread thread_;
};

// Reads `n` bytes (or what comes within a second).
Bytes Take(int fd, size_t n) {
    // Returns fewer than n bytes when a second passes with nothing, or when the peer closes or
    // errors. The second restarts after each chunk, so the whole call can last longer. Scripts
    // read a short result as the client having gone.
    Bytes b(n);
    size_t got = 0;
    for (pollfd p{fd, POLLIN, 0}; got < n;) {
        // A poll timeout or error is folded into r = 0, so it ends the loop just like end of
        // stream.
        const ssize_t r = ::poll(&p, 1, 1000) > 0 ? ::recv(fd, b.data() + got, n - got, 0) : 0;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    b.resize(got);
    return b;
}
// MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE; the
// result is not looked at.
void Say(int fd, const Bytes& b) { ::send(fd, b.data(), b.size(), MSG_NOSIGNAL); }
void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A Link opened on url, with a ModbusMaster on it. link is declared before master, so it exists
// when master is built from it; deviceAddress is set afterwards in the body, before Reopen. ok is
// true when Reopen returns nonzero.
struct Opened {
    explicit Opened(const std::string& url) {
        link.deviceAddress = 1;
        ok = link.Reopen(url, 9600) != 0;
    }
    Link link;
    ModbusMaster master{link};
    bool ok = false;
};

// The server waits for the whole 8-byte read request. The address-1 reply is 7 bytes with its CRC.
// The cases show a reply ends when its length is complete, not at a segment boundary or a 60 ms
// gap. Bytes after it in the same segment are not taken. A frame that never completes ends at a
// 250 ms silence.
TEST(WireNetReplies, ASegmentBoundaryIsNoEndOfFrame) {
    const Bytes reply = test::WithCrc({1, 3, 2, 0x12, 0x34});     // to a read of register 0 at address 1
    const Bytes stranger = test::WithCrc({8, 3, 2, 0x12, 0x34});  // from another address
    Bytes withJunk = reply;
    withJunk.insert(withJunk.end(), {0, 0, 0});
    struct Case {
        const char* name;
        Bytes frame;
        int gapMs;        // between its first 3 bytes and the rest; 0: one segment
        bool noiseAfter;  // the line never falls quiet after it
        uint16_t length;  // of the reply taken
    };
    for (const Case& c : {
             Case{"whole by its length across a 20 ms gap", reply, 20, false, 7},
             Case{"whole by its length across a gap a serial line would end it at", reply, 60, false, 7},
             Case{"whole by its length though noise follows", reply, 20, true, 7},
             Case{"whole by its length, more in the same segment", withJunk, 0, false, 7},
             Case{"never whole, joined across a 60 ms gap", stranger, 60, false, 7},
             Case{"never whole, ended by a silence", stranger, 250, false, 3},
         }) {
        SCOPED_TRACE(c.name);
        // Reads the request, then sends the first 3 bytes and after gapMs the rest. A zero gap
        // sends the frame whole and then an empty second piece. Noise is 60 zero bytes 5 ms apart,
        // about 300 ms, before waiting for the client to go.
        ScriptedServer server([&c](int fd) {
            if (Take(fd, 8).size() < 8) return;
            // With a 20 ms gap, cut is 3: {1,3,2} goes first, then 0x12,0x34 and the two CRC
            // bytes.
            const size_t cut = c.gapMs ? 3 : c.frame.size();
            Say(fd, Bytes(c.frame.begin(), c.frame.begin() + static_cast<long>(cut)));
            Pause(c.gapMs);
            Say(fd, Bytes(c.frame.begin() + static_cast<long>(cut), c.frame.end()));
            for (int i = 0; c.noiseAfter && i < 60; ++i, Pause(5)) Say(fd, {0});
            Take(fd, 1);  // until the client goes
        });
        // server is declared first, so it is listening before the client connects; o is destroyed
        // before server at the end of each pass.
        Opened o(server.url());
        ASSERT_TRUE(o.ok) << o.link.wire().OpenErrorText();
        int16_t value = 0;
        const ResultCode r = o.master.ReadRegister(0, &value);
        // 7 means the whole frame was taken; 3 means only the bytes before the 250 ms silence.
        EXPECT_EQ(o.link.replyLength, c.length);
        // Only the address-1 frame can yield a result and a value; for the stranger only the
        // length taken is checked.
        if (c.frame[0] == 1) {
            EXPECT_EQ(r, kResultOk);
            EXPECT_EQ(value, 0x1234);
        }
        // Closing here lets the script's last Take return at once, so the server's destructor does
        // not wait out its poll when it joins.
        o.link.wire().Close();
    }
}

TEST(WireNetFailures, OpeningSaysWhyWithinItsBound) {
    // Answers every connection with a refusal of port control, then reads until the client goes.
    ScriptedServer refusesControl([](int fd) {
        Say(fd, {kIac, kDont, kComPort});
        Take(fd, 64);
    });
    ScriptedServer neverAccepts(nullptr, 0);
    // The one place in its queue taken: further connections are never answered.
    Opened filler(neverAccepts.url());
    // Nothing listens on this port, so connecting to it is expected to be refused.
    const uint16_t closed = test::FreeTcpPort();
    const std::string closedEndpoint = "127.0.0.1:" + std::to_string(closed);
    struct Case {
        std::string url;
        std::string why;
        double atMost;  // seconds
    };
    for (const Case& c : {
             // Bounds: a refusal must come within a second, and an unanswered connect within
             // TcpWire::kConnectMs plus one second of slack.
             Case{"tcp://" + closedEndpoint, "connection refused by " + closedEndpoint, 1},
             Case{neverAccepts.url(), neverAccepts.endpoint() + " does not answer", TcpWire::kConnectMs / 1000.0 + 1},
             Case{refusesControl.url("rfc2217"),
                  refusesControl.endpoint() + " refuses serial port control (telnet COM-PORT-OPTION, RFC 2217)", 1},
         }) {
        SCOPED_TRACE(c.url);
        const auto start = Clock::now();
        // The timing covers the whole of Opened, including Reopen.
        Opened o(c.url);
        EXPECT_FALSE(o.ok);
        EXPECT_FALSE(o.link.wire().IsOpen());
        EXPECT_EQ(o.link.wire().OpenErrorText(), c.why);
        EXPECT_LT(SecondsSince(start), c.atMost);
        int16_t value = 0;
        // After a failed open, a read on the link reports kResultPortClosed.
        EXPECT_EQ(o.master.ReadRegister(0, &value), kResultPortClosed);
    }
    // The command line: the same words, and "port not open".
    const test::Captured cli = test::Capture([&](FILE* out, FILE* err) {
        return cli::Run({"--port", "tcp://" + closedEndpoint, "read", "0"}, out, err);
    });
    // The command line must exit with 1 and show the same refusal words on its error stream.
    EXPECT_EQ(cli.code, 1);
    EXPECT_NE(cli.err.find("connection refused by " + closedEndpoint), std::string::npos) << cli.err;
}

TEST(WireNetFailures, ServerClosingMidReplyIsSaidAtOnce) {
    // The script reads the request, sends 3 of the 7 reply bytes, and returns, so the connection
    // closes mid-reply.
    ScriptedServer server([](int fd) {
        Take(fd, 8);
        Say(fd, {1, 3, 2});
    });
    Opened o(server.url());
    ASSERT_TRUE(o.ok);
    const auto start = Clock::now();
    int16_t value = 0;
    EXPECT_EQ(o.master.ReadRegister(0, &value), kResultNoReply);
    // Staying under 0.4 s shows the close is taken as a hang-up, not waited out as a missing
    // reply.
    EXPECT_LT(SecondsSince(start), 0.4) << "not the whole reply wait";
    EXPECT_TRUE(o.link.wire().HungUp());
    EXPECT_TRUE(o.link.wire().ConfirmHungUp());
    EXPECT_EQ(o.link.wire().HangUpText(), "the server closed the connection");
    // A later Send gives the same hang-up words as its failure.
    const Wire::SendReport sent = o.link.wire().Send(o.link.txBuffer, 8);
    EXPECT_STREQ(sent.failure, "the server closed the connection");
}

// --- ser2net in front of the simulated device ---

// A console whose port list holds only the server's port.
struct NetConsole {
    // net is declared before con because con's port list is built from net.url(). net.Start needs
    // the simulator's path, so it is called in the body once con exists.
    NetConsole(Mode mode, uint32_t serverRate, const sim::Device::Config& device)
        : net(mode, serverRate), con(device, false, {PortEntry{net.url(), "ser2net"}}) {
        EXPECT_TRUE(net.Start(con.sim.path())) << net.log();
        // Each activity text the link reports is kept in order, so tests can check what was tried
        // first.
        con.link->activity = [this](const std::string& what) { tried.push_back(what); };
    }
    Ser2net net;
    test::WireConsole con;
    std::vector<std::string> tried;
};

struct NetScanCase {
    const char* name;
    Mode mode;
    uint32_t serverRate;
    sim::Device::Config device;
    app::BaudRateTest::Outcome outcome;
    std::string text;
    uint32_t wireRate;
    size_t noise;       // passes the device heard at another rate
    std::string first;  // what was tried first
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const NetScanCase& c, std::ostream* os) { *os << c.name; }
class WireSer2netScan : public ::testing::TestWithParam<NetScanCase> {};

// Runs the console's baud scan through ser2net. It checks the outcome, the last message, the rate
// left on the wire, how many passes the device heard at a wrong rate, and the first attempt.
TEST_P(WireSer2netScan, FindsTheDevice) {
    const NetScanCase& c = GetParam();
    NetConsole n(c.mode, c.serverRate, c.device);
    EXPECT_EQ(n.con.main->scan().Run(), c.outcome);
    EXPECT_EQ(n.con.LastMessage().text, c.text);
    EXPECT_EQ(n.con.link->wire().baudRate(), c.wireRate);
    EXPECT_EQ(n.con.sim.noiseCount(), c.noise);
    ASSERT_FALSE(n.tried.empty());
    EXPECT_EQ(n.tried.front(), c.first);
}

using O = app::BaudRateTest::Outcome;
constexpr uint8_t kShortDialect = sim::kDialectShort;
// Added to the found message only on raw ports, where the line rate belongs to the server.
const std::string kServerNote = "\r\nThe line rate is the serial server's own setting.";

// On RFC 2217 the scan starts at 2400, so noise counts the lower rates tried first: 0 at 2400, 1
// at 4800, 2 at 9600. On raw ports the wire stays at 9600 even with the server at 4800. Each test
// is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Ser2net, WireSer2netScan,
    ::testing::Values(
        // Raw: once, at the server's rate; the wire keeps the rate it had.
        NetScanCase{"RawShortFrame", Mode::Raw, 9600, test::Device(5, 9600, kShortDialect), O::ShortFrame,
                    "Device address：5  BaudRate：9600" + kServerNote, 9600, 0, "short frame at the server's rate"},
        NetScanCase{"RawBroadcastAt4800", Mode::Raw, 4800, test::Device(7, 4800, sim::kDialectBroadcast), O::Broadcast,
                    "Soil Transmitter\r\nAddress：7  BaudRate：4800\r\nNo Check" + kServerNote, 9600, 0,
                    "short frame at the server's rate"},
        NetScanCase{"RawDeviceAtAnotherRate", Mode::Raw, 9600, test::Device(1, 4800, kShortDialect), O::NothingFound,
                    "End of Test UnKnow BaudRate", 9600, 3, "short frame at the server's rate"},
        // RFC 2217: the console sets the rate, pass after pass, as on a local port.
        NetScanCase{"Rfc2217At2400", Mode::Rfc2217, 9600, test::Device(5, 2400, kShortDialect), O::ShortFrame,
                    "Device address：5  BaudRate：2400", 2400, 0, "short frame at 2400 baud"},
        NetScanCase{"Rfc2217At4800", Mode::Rfc2217, 9600, test::Device(5, 4800, kShortDialect), O::ShortFrame,
                    "Device address：5  BaudRate：4800", 4800, 1, "short frame at 2400 baud"},
        NetScanCase{"Rfc2217At9600", Mode::Rfc2217, 9600, test::Device(5, 9600, kShortDialect), O::ShortFrame,
                    "Device address：5  BaudRate：9600", 9600, 2, "short frame at 2400 baud"}),
    [](const ::testing::TestParamInfo<NetScanCase>& p) { return p.param.name; });

// Per mode: scan, inquire, set address 9, set 4800 baud, inquire again. On raw the device moves to
// 4800 while the server stays at 9600, so the second inquiry hears nothing and the box holds " ".
// RFC 2217 follows the new rate and reads 4800.
TEST(WireSer2netPanel, InquireAndSetUpThroughBothKinds) {
    struct Case {
        Mode mode;
        std::string baudSet;
        std::string baudAfter;  // Inquire's baud box after the change (" ": unheard)
    };
    for (const Case& c : {
             Case{Mode::Raw,
                  "Baudrate set successfully\r\nChange the serial server's port to 4800 baud too, or the device will "
                  "not be heard.",
                  " "},
             Case{Mode::Rfc2217, "Baudrate set successfully", "4800"},
         }) {
        SCOPED_TRACE(c.mode == Mode::Raw ? "raw" : "rfc2217");
        NetConsole n(c.mode, 9600, test::Device(5, 9600, kShortDialect));
        app::MainDialog& m = *n.con.main;
        ASSERT_EQ(m.scan().Run(), O::ShortFrame);
        m.Timer(app::kInquiryTimer);
        m.Click(app::kInquireAddress);
        EXPECT_EQ(m.GetItemText(app::kAddressEdit), "5");
        EXPECT_EQ(m.GetItemText(app::kBaudEdit), "9600");
        m.TypeText(app::kAddressEdit, "9");
        m.Click(app::kSetAddress);
        EXPECT_EQ(n.con.LastMessage().text, "Address set successfully");
        // The simulated device itself must hold the new address, not just the message.
        EXPECT_EQ(n.con.sim.device().address(), 9);
        m.TypeText(app::kBaudEdit, "4800");
        m.Click(app::kSetBaud);
        EXPECT_EQ(n.con.LastMessage().text, c.baudSet);
        m.Timer(app::kInquiryTimer);
        m.Click(app::kInquireAddress);
        EXPECT_EQ(m.GetItemText(app::kBaudEdit), c.baudAfter);
    }
}

// A device at address 1 and 9600 baud with no dialect, given the "kanban" profile that the CLI
// tests' TemHumKanbanPage runs against.
sim::Device::Config Kanban() {
    sim::Device::Config d = test::Device(1, 9600, sim::kDialectNone);
    d.profile = sim::FindProfile("kanban");
    return d;
}

TEST(WireSer2netCli, PageInquireAndSet) {
    for (Mode mode : {Mode::Raw, Mode::Rfc2217}) {
        sim::Simulator sim(Kanban());
        ASSERT_TRUE(sim.Start());
        Ser2net net(mode);
        ASSERT_TRUE(net.Start(sim.path())) << net.log();
        // Builds the page command's arguments from the fixed head and the given tail, runs the
        // CLI, and captures its code and output.
        auto page = [&](std::vector<std::string> tail) {
            std::vector<std::string> args{"--port", net.url(), "page", "TemHumKanbanPage"};
            args.insert(args.end(), tail.begin(), tail.end());
            return test::Capture([&](FILE* out, FILE* err) { return cli::Run(args, out, err); });
        };
        test::Captured c = page({"set", "Tem Upper", "35"});
        EXPECT_EQ(c.code, 0) << c.err;
        EXPECT_EQ(c.out, "Write Successfully\n");
        // Setting "Tem Upper" to 35 stores 350 in register 48, one tenth per unit, and inquire
        // shows it back as 35.0.
        EXPECT_EQ(sim.device().GetRegister(48), 350);
        c = page({"inquire"});
        EXPECT_EQ(c.code, 0) << c.err;
        EXPECT_NE(c.out.find("\nTem Upper\t35.0\t"), std::string::npos) << c.out;
    }
}

// A survey through a server: every device of the bus behind it, in spite of
// the server's gathering of the line's bytes before it sends them on.
TEST(WireSer2netCli, SurveyFindsTheBusBehindTheServer) {
    // Two kanban devices on one simulated bus, at addresses 3 and 77, behind a raw server; the
    // survey tries 9600 only.
    std::vector<sim::Device::Config> devices(2, Kanban());
    devices[0].address = 3;
    devices[1].address = 77;
    sim::Simulator bus(devices);
    ASSERT_TRUE(bus.Start());
    Ser2net net(Mode::Raw);
    ASSERT_TRUE(net.Start(bus.path())) << net.log();
    const test::Captured c = test::Capture([&](FILE* out, FILE* err) {
        return cli::Run({"--port", net.url(), "survey", "--bauds", "9600", "--to", "80"}, out, err);
    });
    EXPECT_EQ(c.code, 0) << c.err;
    EXPECT_NE(c.out.find("address 3 at 9600 baud: register 0 = "), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("address 77 at 9600 baud: register 0 = "), std::string::npos) << c.out;
}

TEST(WireSer2netCli, PollCarriesOnAcrossAServerRestart) {
    sim::Simulator sim(Kanban());
    ASSERT_TRUE(sim.Start());
    Ser2net net(Mode::Raw);
    ASSERT_TRUE(net.Start(sim.path())) << net.log();
    // The pid in the name keeps parallel runs from sharing the file; it is removed before and
    // after.
    const std::string csv = ::testing::TempDir() + "/net_poll_" + std::to_string(::getpid()) + ".csv";
    std::remove(csv.c_str());
    test::Captured c;
    // The poll runs on its own thread so the main thread can stop and restart the server mid-run;
    // c is read only after the join.
    std::thread poll([&] {
        c = test::Capture([&](FILE* out, FILE* err) {
            return cli::Run({"--port", net.url(), "page", "TemHumKanbanPage", "poll", "--every", "0.5", "--count", "14",
                             "--csv", csv},
                            out, err);
        });
    });
    // About two ticks pass before the stop. The 1500 ms outage at 0.5 s ticks covers about three,
    // which matches the check for at least 3 empty rows.
    Pause(1200);
    net.Stop();
    Pause(1500);
    EXPECT_TRUE(net.Restart()) << net.log();
    poll.join();

    const std::vector<std::string> rows = test::Lines(test::Slurp(csv));
    ASSERT_EQ(rows.size(), 15u) << "the header and every tick";
    size_t empty = 0;
    // A row counts as empty when it has two commas side by side or ends in a comma, that is, a
    // missing field; starting at 1 skips the header.
    for (size_t i = 1; i < rows.size(); ++i) empty += rows[i].find(",,") != std::string::npos || rows[i].back() == ',';
    EXPECT_GE(empty, 3u) << "rows while the server was away";
    // The last row must be full, showing the poll got readings again after the restart.
    EXPECT_EQ(rows.back().find(",,"), std::string::npos) << rows.back();
    const size_t gone = c.err.find("device gone: " + net.url() +
                                   " (the server closed the connection; trying to reopen it once a second)");
    EXPECT_NE(gone, std::string::npos) << c.err;
    // The search for "reconnected" starts where "device gone" was found, so it must come later; it
    // starts from 0 only if that text is missing.
    EXPECT_NE(c.err.find("reconnected: " + net.url() + " at the server's rate", gone == std::string::npos ? 0 : gone),
              std::string::npos)
        << c.err;
    std::remove(csv.c_str());
}

}  // namespace
}  // namespace veltrano
