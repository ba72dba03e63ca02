// The six register transactions against a simulated device: request bytes
// on the wire, every result code, and the replies that must not pass.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <tuple>

#ifndef _WIN32
#include <termios.h>
#endif

#include "modbus/exchange.h"
#include "modbus/reply_checks.h"
#include "support/pty_pair.h"
#include "support/sim_link.h"

namespace veltrano {
namespace {

using test::DeviceAt;
using test::SimLink;
using test::WithCrc;
using Bytes = std::vector<uint8_t>;
using sim::Fault;
using Clock = std::chrono::steady_clock;

Fault Once(Fault::Kind kind, int param = 0) {
    Fault f;
    f.kind = kind;
    f.param = param;
    f.count = 1;
    return f;
}

Fault Reply(Bytes bytes, bool appendCrc = true) {
    Fault f = Once(Fault::Kind::Replace);
    f.bytes = std::move(bytes);
    f.appendCrc = appendCrc;
    return f;
}

enum class Op { Read, Read32, ReadFloat, Write, Write32, WritePair };

ResultCode RunOp(ModbusMaster& m, Op op) {
    int16_t v16;
    uint32_t v32;
    float f;
    switch (op) {
        case Op::Read: return m.ReadRegister(0x0010, &v16);
        case Op::Read32: return m.ReadRegister32(0x0010, &v32);
        case Op::ReadFloat: return m.ReadFloat(0x0010, &f);
        case Op::Write: return m.WriteRegister(0x0010, 0x1234);
        case Op::Write32: return m.WriteRegister32(0x0010, 0x12345678);
        case Op::WritePair: return m.WriteRegisterPair(0x0010, 0x0102, 0x0304);
    }
    return 0xFF;
}

const char* Name(Op op) {
    static const char* names[] = {"ReadRegister",  "ReadRegister32",  "ReadFloat",
                                  "WriteRegister", "WriteRegister32", "WriteRegisterPair"};
    return names[static_cast<int>(op)];
}

// The transactions' logic in memory; what only the serial port's timing
// shows (the wait, late replies) on a pseudo-terminal.
template <class Line>
class TransactionsOn : public ::testing::Test {
protected:
    TransactionsOn() : s(DeviceAt(1, 9600)) {}
    void SetUp() override { ASSERT_TRUE(s.Open(9600, 1)); }
    Line s;
};
using Transactions = TransactionsOn<SimLink>;
using WireTransactions = TransactionsOn<test::WireLink>;

TEST_F(Transactions, RequestsOnTheWireAndValuesBack) {
    s.sim.device().SetRegister(0x0010, 0xFFCE);
    s.sim.device().SetRegister(0x0011, 0x0019);
    int16_t v16 = 0;
    uint32_t v32 = 0;
    float f = 0;
    ASSERT_EQ(s.master.ReadRegister(0x0010, &v16), kResultOk);
    EXPECT_EQ(v16, -50);
    ASSERT_EQ(s.master.ReadRegister32(0x0010, &v32), kResultOk);
    EXPECT_EQ(v32, 0xFFCE0019u) << "first register is the high half";
    s.sim.device().SetRegister(0x0010, 0x41BC);
    s.sim.device().SetRegister(0x0011, 0x0000);
    ASSERT_EQ(s.master.ReadFloat(0x0010, &f), kResultOk);
    EXPECT_EQ(f, 23.5f);
    ASSERT_EQ(s.master.WriteRegister(0x0020, static_cast<uint16_t>(-50)), kResultOk);
    ASSERT_EQ(s.master.WriteRegister32(0x0100, 0x12345678), kResultOk);
    ASSERT_EQ(s.master.WriteRegisterPair(0x0200, 0xAAAA, 0x5555), kResultOk);
    EXPECT_EQ(s.sim.device().GetRegister(0x0020), 0xFFCE);
    EXPECT_EQ(s.sim.device().GetRegister(0x0100), 0x1234);
    EXPECT_EQ(s.sim.device().GetRegister(0x0101), 0x5678);
    EXPECT_EQ(s.sim.device().GetRegister(0x0201), 0x5555);

    const auto heard = s.sim.TakeRequests();
    ASSERT_EQ(heard.size(), 6u);
    EXPECT_EQ(heard[0], WithCrc({1, 3, 0x00, 0x10, 0, 1}));
    EXPECT_EQ(heard[1], WithCrc({1, 3, 0x00, 0x10, 0, 2}));
    EXPECT_EQ(heard[3], WithCrc({1, 6, 0x00, 0x20, 0xFF, 0xCE}));
    EXPECT_EQ(heard[4], WithCrc({1, 0x10, 0x01, 0x00, 0, 2, 4, 0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(heard[5], WithCrc({1, 0x10, 0x02, 0x00, 0, 2, 4, 0xAA, 0xAA, 0x55, 0x55}));
}

TEST_F(Transactions, AddressIsTheCurrentDeviceAddress) {
    sim::Device::Config c = DeviceAt(5, 9600);
    SimLink other(c);
    ASSERT_TRUE(other.Open(9600, 5));
    other.sim.device().SetRegister(0x1234, 7);
    int16_t v = 0;
    ASSERT_EQ(other.master.ReadRegister(0x1234, &v), kResultOk);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(other.sim.TakeRequests().at(0), WithCrc({5, 3, 0x12, 0x34, 0, 1}));
}

TEST_F(WireTransactions, ClosedPortReturnsOneAtOnceAndLeavesTheFrameQueue) {
    s.link.portOpen = false;
    s.link.serial()->frameQueue.Push(0x77);
    for (Op op : {Op::Read, Op::Read32, Op::ReadFloat, Op::Write, Op::Write32, Op::WritePair}) {
        const auto t = Clock::now();
        EXPECT_EQ(RunOp(s.master, op), kResultPortClosed) << Name(op);
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - t).count(), 0.05) << Name(op);
    }
    EXPECT_EQ(s.link.serial()->frameQueue.Count(), 1);
    EXPECT_EQ(s.sim.requestCount(), 0u);
}

struct FaultCase {
    const char* what;
    Op op;
    std::function<Fault()> fault;
    ResultCode expected;
};

const std::vector<FaultCase>& FaultCases() {
    static const std::vector<FaultCase> cases = {
        {"plain", Op::Read, [] { return Fault{}; }, kResultOk},
        {"plain", Op::Write32, [] { return Fault{}; }, kResultOk},
        {"exception reply", Op::Read, [] { return Once(Fault::Kind::Exception, 2); }, kResultNoReply},
        {"exception reply", Op::Read32, [] { return Once(Fault::Kind::Exception, 2); }, kResultNoReply},
        {"exception reply", Op::Write, [] { return Once(Fault::Kind::Exception, 2); }, kResultBadCheck},
        {"exception reply", Op::Write32, [] { return Once(Fault::Kind::Exception, 2); }, kResultNoReply},
        {"exception reply", Op::WritePair, [] { return Once(Fault::Kind::Exception, 2); }, kResultNoReply},
        {"other address, right CRC", Op::Read, [] { return Once(Fault::Kind::WrongAddress); }, kResultNoReply},
        {"other address, right CRC", Op::ReadFloat, [] { return Once(Fault::Kind::WrongAddress); }, kResultNoReply},
        {"other address, right CRC", Op::Write, [] { return Once(Fault::Kind::WrongAddress); }, kResultBadCheck},
        {"other address, right CRC", Op::Write32, [] { return Once(Fault::Kind::WrongAddress); }, kResultNoReply},
        {"bad CRC", Op::Read, [] { return Once(Fault::Kind::BadCrc); }, kResultBadCheck},
        {"bad CRC", Op::Read32, [] { return Once(Fault::Kind::BadCrc); }, kResultBadCheck},
        {"bad CRC", Op::Write, [] { return Once(Fault::Kind::BadCrc); }, kResultBadCheck},
        {"bad CRC", Op::WritePair, [] { return Once(Fault::Kind::BadCrc); }, kResultBadCheck},
        {"echo differs in one data byte", Op::Write, [] { return Once(Fault::Kind::EchoMismatch); }, kResultBadCheck},
        {"bad CRC from another address", Op::Read,
         [] {
             return Reply({2, 3, 2, 0, 1, 0x00, 0x00}, false);
         },
         kResultNoReply},
        {"exception 01 83 02", Op::Read,
         [] {
             return Reply({1, 0x83, 2});
         },
         kResultNoReply},
        {"noise before the reply", Op::Read, [] { return Once(Fault::Kind::Noise, 3); }, kResultNoReply},
        {"standard 8-byte write reply", Op::Write32,
         [] {
             return Reply({1, 0x10, 0, 0x10, 0, 2});
         },
         kResultOk},
        {"write reply with count 1", Op::Write32,
         [] {
             return Reply({1, 0x10, 0, 0x10, 0, 1});
         },
         kResultNoReply},
        {"4-byte write reply", Op::Write32,
         [] {
             return Reply({1, 0x10});
         },
         kResultOk},
        {"3-byte reply", Op::Read,
         [] {
             return Reply({1, 3, 2}, false);
         },
         kResultNoReply},
        {"3-byte reply", Op::Write,
         [] {
             return Reply({1, 6, 0}, false);
         },
         kResultNoReply},
        {"split, gap past 30 polls", Op::Read, [] { return Once(Fault::Kind::Split, 120); }, kResultNoReply},
        {"split, gap past 30 polls", Op::Write, [] { return Once(Fault::Kind::Split, 120); }, kResultNoReply},
        {"split, gap within 30 polls", Op::Read, [] { return Once(Fault::Kind::Split, 4); }, kResultOk},
    };
    return cases;
}

template <class Line>
void RunFaultCases(Line& s) {
    for (const auto& c : FaultCases()) {
        SCOPED_TRACE(std::string(Name(c.op)) + ": " + c.what);
        s.sim.device().SetFault(c.fault());
        EXPECT_EQ(RunOp(s.master, c.op), c.expected);
        // Let a split reply's tail land, then clear it as the next drain would.
        test::Idle(s.sim, c.expected == kResultOk ? 0 : 160);
        s.sim.device().SetFault(Fault{});
    }
}

// Every fault in memory; the same on the port, which is what makes the
// memory line stand for it.
TEST_F(Transactions, EveryResultCodePath) { RunFaultCases(s); }
TEST_F(WireTransactions, EveryResultCodePathAsInMemory) { RunFaultCases(s); }
// A reply handed over the moment it is whole is judged the same: only the
// wait for the line's silence is saved.
TEST_F(Transactions, EveryResultCodePathCompletedByLength) {
    s.link.wire().SetCompletionByLength(true);
    RunFaultCases(s);
}
TEST_F(WireTransactions, EveryResultCodePathCompletedByLength) {
    s.link.wire().SetCompletionByLength(true);
    RunFaultCases(s);
}

TEST_F(WireTransactions, SilentDeviceGivesTwoAfterAboutHalfASecond) {
    for (Op op : {Op::Read, Op::Write}) {
        Fault f;
        f.kind = Fault::Kind::Silent;
        s.sim.device().SetFault(f);
        const auto t = Clock::now();
        EXPECT_EQ(RunOp(s.master, op), kResultNoReply) << Name(op);
        const double secs = std::chrono::duration<double>(Clock::now() - t).count();
        EXPECT_GT(secs, 0.45) << "50 polls of 10 ms";
        EXPECT_LT(secs, 2.0);
    }
}

TEST_F(Transactions, WrongRateIsSilence) {
    ASSERT_TRUE(s.Open(4800, 1));
    int16_t v;
    EXPECT_EQ(s.master.ReadRegister(0, &v), kResultNoReply);
    EXPECT_GE(s.sim.noiseCount(), 1u);
    EXPECT_EQ(s.sim.requestCount(), 0u);
}

// Register 0x0010 (1111) is read with its reply 620 ms late, past the
// master's wait; register 0x0030 holds 2222 for the read after it.
void MissALateReply(test::WireLink& s) {
    s.sim.device().SetRegister(0x0010, 1111);
    s.sim.device().SetRegister(0x0030, 2222);
    s.sim.device().SetFault(Once(Fault::Kind::Delay, 620));
    int16_t v = 0;
    EXPECT_EQ(s.master.ReadRegister(0x0010, &v), kResultNoReply);
}

TEST_F(WireTransactions, LateReplyIsDrainedAndNeverTakenForTheNextOne) {
    MissALateReply(s);
    int16_t v = 0;
    // The late reply lands in the frame queue after the master gave up.
    for (int i = 0; i < 100 && s.link.serial()->frameQueue.Count() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(s.link.serial()->frameQueue.Count(), 0);
    ASSERT_EQ(s.master.ReadRegister(0x0030, &v), kResultOk);
    EXPECT_EQ(v, 2222);
}

// A late reply still on its way in when the next request goes out: without
// waiting for its burst to end, the drain finds nothing and the next read
// takes the earlier register's value (or both replies run into one frame).
TEST_F(WireTransactions, LateReplyStillArrivingIsDrainedBeforeTheNextRequest) {
    MissALateReply(s);
    // The next request leaves as soon as the late reply's first bytes are in.
    const auto until = Clock::now() + std::chrono::seconds(3);
    while (s.link.serial()->receiveQueue.Count() == 0 && s.link.serial()->frameQueue.Count() == 0 &&
           Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_TRUE(s.link.serial()->receiveQueue.Count() > 0 || s.link.serial()->frameQueue.Count() > 0);
    int16_t v = 0;
    ASSERT_EQ(s.master.ReadRegister(0x0030, &v), kResultOk);
    EXPECT_EQ(v, 2222);
}

// Replies that pass their checks but stop short must not be completed from
// bytes an earlier reply left in the receive buffer.
TEST_F(Transactions, ShortRepliesAreNeverFilledFromAnEarlierReply) {
    s.sim.device().SetRegister(0x0010, 0x1234);
    s.sim.device().SetRegister(0x0011, 0x5678);
    uint32_t v32 = 0;
    ASSERT_EQ(s.master.ReadRegister32(0x0010, &v32), kResultOk);  // leaves 12 34 56 78 in rxBuffer

    struct Case {
        const char* what;
        Op op;
        Bytes reply;
    };
    const std::vector<Case> cases = {
        {"read reply without its value", Op::Read, {1, 3, 2}},
        {"read reply with one value byte", Op::Read, {1, 3, 2, 0x12}},
        {"two-register read answered with one", Op::Read32, {1, 3, 2, 0x12, 0x34}},
        {"two-register float answered with one", Op::ReadFloat, {1, 3, 2, 0x12, 0x34}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s.sim.device().SetFault(Reply(c.reply));
        EXPECT_EQ(RunOp(s.master, c.op), kResultNoReply);
    }
    // The same write twice: the first echo leaves its CRC where a cut-short
    // second echo would otherwise be compared.
    ASSERT_EQ(RunOp(s.master, Op::Write), kResultOk);
    s.sim.device().SetFault(Reply({1, 6, 0, 0x10, 0x12, 0x34}, false));
    EXPECT_EQ(RunOp(s.master, Op::Write), kResultNoReply) << "an echo cut short is not a success";
    // A two-register write compares its reply only with the 13 request bytes.
    Bytes longReply{1, 0x10, 0, 0x10, 0, 2, 4, 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0, 0};
    s.sim.device().SetFault(Reply(longReply));
    EXPECT_EQ(RunOp(s.master, Op::Write32), kResultNoReply);
}

TEST_F(Transactions, ExchangeTracesWhatWasWrittenAndTheReply) {
    std::vector<std::pair<std::string, Bytes>> seen;
    s.link.trace = [&](const char* d, const uint8_t* b, uint16_t n) { seen.push_back({d, Bytes(b, b + n)}); };
    s.sim.device().SetRegister(0, 25);
    int16_t v;
    ASSERT_EQ(s.master.ReadRegister(0, &v), kResultOk);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::pair<std::string, Bytes>{"TX", {1, 3, 0, 0, 0, 1, 0x84, 0x0A}}));
    EXPECT_EQ(seen[1].first, "RX");
    EXPECT_EQ(seen[1].second, WithCrc({1, 3, 2, 0, 25}));
    EXPECT_EQ(s.link.replyLength, 7);

    // The device goes away: the request never left, and the trace says so.
    seen.clear();
    s.sim.Unplug();
    EXPECT_EQ(s.master.ReadRegister(0, &v), kResultNoReply);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, "TX failed: the device is gone, 0 of 8 bytes sent");
    EXPECT_TRUE(seen[0].second.empty());
    EXPECT_EQ(s.link.replyLength, 0);
}

// Front ends learn what each transaction tries, how long it waits, and how
// it ended, once per transaction, whatever the path it takes.
TEST_F(Transactions, ObserversHearEachTransactionOnce) {
    struct Heard {
        std::vector<std::string> activity;
        std::vector<std::tuple<uint8_t, uint16_t, uint8_t>> outcomes;
        std::vector<Verdict> verdicts;
        int waits = 0;
    } h;
    s.link.activity = [&](const std::string& what) { h.activity.push_back(what); };
    s.link.waiting = [&](int) { ++h.waits; };
    s.link.outcome = [&](const Outcome& o) {
        h.outcomes.emplace_back(o.function, o.reg, o.result());
        h.verdicts.push_back(o.verdict.verdict);
    };
    int16_t v;
    ASSERT_EQ(s.master.ReadRegister(48, &v), kResultOk);
    ASSERT_EQ(s.master.WriteRegister(49, 7), kResultOk);
    ASSERT_EQ(s.master.WriteRegisterPair(288, 1, 400), kResultOk);
    sim::Fault silent;
    silent.kind = sim::Fault::Kind::Silent;
    silent.count = 1;
    s.sim.device().SetFault(silent);
    const int before = h.waits;
    EXPECT_EQ(s.master.WriteRegister32(100, 5), kResultNoReply);
    EXPECT_EQ(h.waits - before, 50) << "every empty poll of the wait";
    s.link.portOpen = false;
    EXPECT_EQ(s.master.ReadFloat(7, nullptr), kResultPortClosed);
    EXPECT_EQ(h.activity, (std::vector<std::string>{"reading register 48", "writing register 49",
                                                    "writing registers 288 and 289", "writing registers 100 and 101"}));
    using O = std::tuple<uint8_t, uint16_t, uint8_t>;
    EXPECT_EQ(h.outcomes, (std::vector<O>{{3, 48, 0}, {6, 49, 0}, {0x10, 288, 0}, {0x10, 100, 2}, {3, 7, 1}}));
    EXPECT_EQ(h.verdicts,
              (std::vector<Verdict>{Verdict::Ok, Verdict::Ok, Verdict::Ok, Verdict::NoReply, Verdict::PortClosed}))
        << "the reason travels with the outcome";
}

#ifndef _WIN32  // plays the device on the pty master itself (test_win32_comport does it under wine)
// A freshly plugged adapter's tty has never been configured: IXON, ICRNL
// and the rest as the kernel sets them. Requests and replies full of the
// bytes those settings act on (XON, XOFF, CR, LF) pass whole, through the
// receive thread, and a 0x13 in a reply stops nothing.
TEST(WireUnconfiguredTty, RepliesPassWholeAndRequestsKeepLeaving) {
    test::PtyPair pty(test::PtyPair::Settings::KernelDefault);
    ASSERT_TRUE(pty.ok());
    termios t{};
    ASSERT_EQ(tcgetattr(pty.holder(), &t), 0);
    ASSERT_TRUE(t.c_iflag & IXON) << "the kernel's default";

    // One holding register: 06 stores and echoes, 03 reads it back.
    std::atomic<bool> stop{false};
    std::atomic<int> requests{0};
    std::thread device([&] {
        Bytes got;
        uint16_t value = 0;
        while (!stop) {
            pollfd p{pty.master(), POLLIN, 0};
            ::poll(&p, 1, 20);
            uint8_t b[64];
            const ssize_t r = ::read(pty.master(), b, sizeof b);
            if (r > 0) got.insert(got.end(), b, b + r);
            while (got.size() >= 8) {
                const Bytes request(got.begin(), got.begin() + 8);
                got.erase(got.begin(), got.begin() + 8);
                ++requests;
                if (request[1] == 0x06) {
                    value = static_cast<uint16_t>(request[4] << 8 | request[5]);
                    pty.Send(request);
                } else {
                    pty.Send(WithCrc({1, 3, 2, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}));
                }
            }
        }
    });

    Link link;
    link.StartReceiving();
    link.deviceAddress = 1;
    ModbusMaster m(link);
    ASSERT_NE(link.Reopen(pty.slavePath(), 9600), 0);
    // A machine stalled past 30 polls splits a reply, which the link's rule
    // makes a failure of its own. One more try once the line is quiet tells
    // that from the fault, which is the same every time: a swallowed 0x11
    // fails the CRC, a swallowed XOFF stops every later request.
    int sent = 0;
    auto tried = [&](const std::function<ResultCode()>& op) {
        ++sent;
        const ResultCode r = op();
        if (r == kResultOk) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        uint8_t stale[64];
        while (TakeFrame(*link.serial(), stale, sizeof stale) > 0) {
        }
        ++sent;
        return op();
    };
    // 0x0013 is 1.9 degrees; CRCs of these carry the same bytes too.
    const uint16_t values[] = {0x0013, 0x1113, 0x1311, 0x0D0A, 0x0A0D, 0x110D, 0x0025};
    for (uint16_t value : values) {
        SCOPED_TRACE(value);
        EXPECT_EQ(tried([&] { return m.WriteRegister(0x30, value); }), kResultOk);
        int16_t back = 0;
        EXPECT_EQ(tried([&] { return m.ReadRegister(0x30, &back); }), kResultOk);
        EXPECT_EQ(static_cast<uint16_t>(back), value);
    }
    EXPECT_EQ(requests.load(), sent) << "every request reached the device";

    link.StopReceiving();
    link.wire().Close();
    stop = true;
    device.join();
}
#endif

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// The reply checks on their own, with the request that was sent: each
// verdict as the rules give it, and the value only from received bytes.
TEST(ReplyChecks, VerdictsOfKnownReplies) {
    Bytes read1(8), read2(8), write1(8), write2(13);
    BuildReadRequest(read1.data(), 1, 0x30, 1);
    BuildReadRequest(read2.data(), 1, 0x30, 2);
    BuildWriteSingle(write1.data(), 1, 0x10, 0xFFCE);
    BuildWriteTwo(write2.data(), 1, 0x100, 0x1234, 0x5678);
    Bytes echo1 = write1, echo1Changed = write1;
    echo1Changed[5] ^= 1;
    const Bytes echo2 = WithCrc({1, 0x10, 0x01, 0x00, 0x00, 0x02});
    struct Case {
        const char* what;
        const Bytes& request;
        Bytes reply;
        ResultCode want;
        Verdict verdict;
        Bytes value;  // read: the value bytes on success
    };
    using V = Verdict;
    const Case cases[] = {
        {"-50", read1, WithCrc({1, 3, 2, 0xFF, 0xCE}), kResultOk, V::Ok, {0xFF, 0xCE}},
        {"byte count not examined", read1, WithCrc({1, 3, 9, 0x00, 0x11}), kResultOk, V::Ok, {0x00, 0x11}},
        {"bytes beyond the value ignored", read1, WithCrc({1, 3, 2, 0, 7, 0xAA}), kResultOk, V::Ok, {0, 7}},
        {"two registers",
         read2,
         WithCrc({1, 3, 4, 0x12, 0x34, 0x56, 0x78}),
         kResultOk,
         V::Ok,
         {0x12, 0x34, 0x56, 0x78}},
        {"nothing", read1, {}, kResultNoReply, V::NoReply, {}},
        {"exception", read1, WithCrc({1, 0x83, 2}), kResultNoReply, V::Exception, {}},
        {"another function", read1, WithCrc({1, 4, 2, 0, 1}), kResultNoReply, V::WrongFunction, {}},
        {"another address, right CRC", read1, WithCrc({2, 3, 2, 0, 1}), kResultNoReply, V::WrongAddress, {}},
        {"address tested before CRC", read1, {2, 3, 2, 0, 1, 0, 0}, kResultNoReply, V::WrongAddress, {}},
        {"wrong CRC", read1, {1, 3, 2, 0, 1, 0, 0}, kResultBadCheck, V::BadCrc, {}},
        {"three bytes", read1, {1, 3, 2}, kResultNoReply, V::TooShort, {}},
        {"CRC right but no value", read1, WithCrc({1, 3, 2}), kResultNoReply, V::WrongLength, {}},
        {"half of two registers", read2, WithCrc({1, 3, 4, 0x12, 0x34}), kResultNoReply, V::WrongLength, {}},
        {"echo", write1, echo1, kResultOk, V::Ok, {}},
        {"echo with a data byte changed", write1, echo1Changed, kResultBadCheck, V::EchoDiffers, {}},
        {"echo cut short", write1, Bytes(write1.begin(), write1.begin() + 6), kResultNoReply, V::WrongLength, {}},
        {"echo cut short and differing", write1, {1, 6, 0, 0x11, 0xFF}, kResultBadCheck, V::EchoDiffers, {}},
        {"write exception", write1, WithCrc({1, 0x86, 2}), kResultBadCheck, V::EchoDiffers, {}},
        {"standard write-two reply", write2, echo2, kResultOk, V::Ok, {}},
        {"write-two count 1", write2, WithCrc({1, 0x10, 0x01, 0x00, 0x00, 0x01}), kResultNoReply, V::WrongEcho, {}},
        {"write-two exception", write2, WithCrc({1, 0x90, 4}), kResultNoReply, V::Exception, {}},
        {"write-two from elsewhere",
         write2,
         WithCrc({9, 0x10, 0x01, 0x00, 0x00, 0x02}),
         kResultNoReply,
         V::WrongAddress,
         {}},
        {"address and function only", write2, WithCrc({1, 0x10}), kResultOk, V::Ok, {}},
        {"write-two bad CRC", write2, {1, 0x10, 0x01, 0x00, 0x00, 0x02, 0, 0}, kResultBadCheck, V::BadCrc, {}},
        {"the whole request echoed", write2, WithCrc(write2), kResultOk, V::Ok, {}},
        {"longer than the request",
         write2,
         WithCrc([&] {
             Bytes b = write2;
             b.push_back(0);
             return b;
         }()),
         kResultNoReply,
         V::WrongLength,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reply in a buffer of exactly its length: the sanitizers see any read past it.
        const std::unique_ptr<uint8_t[]> reply(new uint8_t[c.reply.size() ? c.reply.size() : 1]);
        std::copy(c.reply.begin(), c.reply.end(), reply.get());
        const uint16_t n = static_cast<uint16_t>(c.reply.size());
        ReplyVerdict verdict;
        uint8_t value[4] = {0xA5, 0xA5, 0xA5, 0xA5};
        if (c.request[1] == 0x03)
            verdict = CheckReadReply(c.request.data(), reply.get(), n, value);
        else if (c.request[1] == 0x06)
            verdict = CheckWriteSingleReply(c.request.data(), 8, reply.get(), n);
        else
            verdict = CheckWriteMultipleReply(c.request.data(), 13, reply.get(), n);
        const ResultCode got = ResultOf(verdict);
        EXPECT_EQ(got, c.want) << "one mapping from the verdict to the result code";
        EXPECT_EQ(verdict.verdict, c.verdict);
        if (!c.value.empty()) {
            EXPECT_EQ(Bytes(value, value + c.value.size()), c.value);
        }
        if (got != kResultOk) {
            EXPECT_EQ(value[0], 0xA5) << "nothing written on failure";
        }
    }
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// The words a verdict is said in, by the status bar, the traffic panel and
// --trace alike.
TEST(ReplyChecks, EachVerdictIsToldInItsOwnWords) {
    Bytes read(8), write(8);
    BuildReadRequest(read.data(), 1, 0x30, 1);
    BuildWriteSingle(write.data(), 1, 0x30, 5);
    std::vector<uint8_t> badCrc = WithCrc({1, 3, 2, 0, 42});
    badCrc.back() ^= 0xFF;
    struct Case {
        const Bytes& request;
        Bytes reply;
        const char* words;
    };
    const Case cases[] = {
        {read, WithCrc({1, 3, 2, 0, 42}), "ok"},
        {read, {}, "no reply"},
        {read, WithCrc({1, 0x83, 2}), "exception 02 from the device (illegal data address)"},
        {read, WithCrc({1, 0x83, 0x0C}), "exception 0C from the device"},  // no name for it
        {read, {1, 3}, "reply too short (2 bytes)"},
        {read, badCrc, "CRC mismatch"},
        {read, WithCrc({7, 3, 2, 0, 42}), "reply from address 7, not 1"},
        {read, WithCrc({1, 4, 2, 0, 42}), "wrong function code in the reply"},
        {read, WithCrc({1, 3, 2}), "reply of the wrong length (5 bytes)"},
        {write, WithCrc({1, 6, 0, 48, 0, 99}), "echo differs from the request"},
        {write, WithCrc({1, 0x86, 2}),
         "echo differs from the request: exception 02 from the device (illegal data address)"},
        {write, WithCrc({7, 6, 0, 48, 0, 5}), "echo differs from the request: reply from address 7, not 1"},
    };
    for (const Case& c : cases) {
        uint8_t value[2];
        const uint16_t n = static_cast<uint16_t>(c.reply.size());
        const ReplyVerdict v = c.request[1] == 3 ? CheckReadReply(c.request.data(), c.reply.data(), n, value)
                                                 : CheckWriteSingleReply(c.request.data(), 8, c.reply.data(), n);
        EXPECT_EQ(DescribeVerdict(v), c.words);
    }
    EXPECT_EQ(DescribeVerdict(VerdictOf(Verdict::PortClosed)), "port not open, nothing sent");
}

}  // namespace
}  // namespace veltrano
