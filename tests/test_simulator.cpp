// The simulated device as a Modbus slave: exception replies, profiles, wire
// pacing; several devices on one bus; the memory line's completion by length.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "modbus/exchange.h"
#include "modbus/frames.h"
#include "sim/frame_cutter.h"
#include "sim/profile.h"
#include "support/sim_link.h"

namespace veltrano {
namespace {

using test::DeviceAt;
using test::SimLink;
using test::WireLink;
using test::WithCrc;
using Bytes = std::vector<uint8_t>;

// Sends raw request bytes (CRC added) and returns the reply.
template <class Line>
Bytes Ask(test::SimLinkOn<Line>& s, Bytes request) {
    // WithCrc appends the CRC, and the request is copied into the link's transmit buffer. Exchange
    // returns the reply length, 0 when nothing came.
    request = WithCrc(std::move(request));
    std::memcpy(s.link.txBuffer, request.data(), request.size());
    const uint16_t n = Exchange(s.link, static_cast<uint16_t>(request.size()));
    return Bytes(s.link.rxBuffer, s.link.rxBuffer + n);
}

TEST(Simulator, ExceptionRepliesForWhatItCannotDo) {
    WireLink s(DeviceAt(3, 9600));
    ASSERT_TRUE(s.Open(9600, 3));
    struct Case {
        const char* what;
        Bytes request;
        Bytes reply;
    };
    // As in Modbus, an exception reply carries the function code with its high bit set (0x03
    // becomes 0x83), followed by one exception code.
    const std::vector<Case> cases = {
        {"unknown function", {3, 0x04, 0, 0, 0, 1}, WithCrc({3, 0x84, 0x01})},
        {"read of 0 registers", {3, 0x03, 0, 0, 0, 0}, WithCrc({3, 0x83, 0x03})},
        {"read of 126 registers", {3, 0x03, 0, 0, 0, 126}, WithCrc({3, 0x83, 0x03})},
        {"write-multiple byte count wrong", {3, 0x10, 0, 0, 0, 2, 3, 1, 2, 3}, WithCrc({3, 0x90, 0x03})},
        {"read past the last register", {3, 0x03, 0xFF, 0xFF, 0, 2}, WithCrc({3, 0x83, 0x02})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Ask(s, c.request), c.reply);
    }
    // 125 registers is the most one read may ask for.
    const Bytes big = Ask(s, {3, 0x03, 0, 0, 0, 125});
    ASSERT_EQ(big.size(), 3u + 250u + 2u);
    EXPECT_EQ(big[2], 250);
}

TEST(Simulator, SilentForOtherAddressesAndBadFrames) {
    WireLink s(DeviceAt(3, 9600));
    ASSERT_TRUE(s.Open(9600, 3));
    EXPECT_TRUE(Ask(s, {4, 0x03, 0, 0, 0, 1}).empty());
    EXPECT_TRUE(Ask(s, {0xFF, 0x03, 0, 0, 0, 1}).empty()) << "255 only with the broadcast dialect";
    // Two zero bytes stand where the CRC belongs. The device drops the frame, so Exchange returns
    // 0.
    std::memcpy(s.link.txBuffer, "\x03\x03\x00\x00\x00\x01\x00\x00", 8);  // wrong CRC
    EXPECT_EQ(Exchange(s.link, 8), 0);
}

TEST(Simulator, ProfileRegistersOnlyAndWritesKept) {
    sim::Device::Config c = DeviceAt(1, 9600);
    c.profile = sim::FindProfile("kanban");
    ASSERT_NE(c.profile, nullptr);
    WireLink s(c);
    ASSERT_TRUE(s.Open(9600, 1));
    // Register 200 lies outside the profile, so the read gets exception code 0x02. Register 1
    // refuses a write with the same code.
    EXPECT_EQ(Ask(s, {1, 0x03, 0, 200, 0, 1}), WithCrc({1, 0x83, 0x02})) << "outside the profile";
    EXPECT_EQ(Ask(s, {1, 0x06, 0, 1, 0, 5}), WithCrc({1, 0x86, 0x02})) << "measured values are read-only";
    int16_t v = 0;
    ASSERT_EQ(s.master.ReadRegister(50, &v), kResultOk);
    EXPECT_EQ(v, 25) << "hysteresis 2.5 in tenths";
    // -52 is sent as its 16-bit two's-complement pattern and reads back as signed -52, showing
    // that the profile keeps written values.
    ASSERT_EQ(s.master.WriteRegister(49, static_cast<uint16_t>(-52)), kResultOk);
    ASSERT_EQ(s.master.ReadRegister(49, &v), kResultOk);
    EXPECT_EQ(v, -52);
    ASSERT_EQ(s.master.ReadRegister(1, &v), kResultOk);
    EXPECT_GT(v, 200);
    EXPECT_LT(v, 260) << "a room at about 23 degrees";
}

TEST(Simulator, EveryProfileAnswersItsOwnRegisters) {
    for (const sim::Profile& p : sim::AllProfiles()) {
        SCOPED_TRACE(p.name);
        sim::Device dev(sim::Device::Config{p.address, p.baud, p.dialects, &p});
        for (const sim::RegisterDef& r : p.registers) {
            // 32-bit integers and floats span two registers; every other encoding spans one.
            const uint8_t count = (r.encoding == sim::Encoding::U32 || r.encoding == sim::Encoding::F32) ? 2 : 1;
            const auto reply = dev.Handle(
                WithCrc({p.address, 3, static_cast<uint8_t>(r.reg >> 8), static_cast<uint8_t>(r.reg), 0, count}), 12.5);
            // A reply is address, function, byte count, 2 bytes per register and a 2-byte CRC: 7
            // bytes for one register, 9 for two.
            ASSERT_EQ(reply.bytes.size(), 5u + 2u * count) << "register " << r.reg;
            EXPECT_EQ(reply.bytes[1], 3);
        }
    }
}

TEST(Simulator, RepliesAtThePaceOfTheWire) {
    // Read the reply bytes by hand as they arrive, without the receive thread.
    WireLink s(DeviceAt(1, 2400));
    // With the receive thread stopped, the test reads the port itself and records when the first
    // and the last reply bytes arrive.
    s.link.StopReceiving();
    ASSERT_TRUE(s.Open(2400, 1));
    const Bytes request = WithCrc({1, 3, 0, 0, 0, 4});
    const auto t0 = std::chrono::steady_clock::now();
    s.link.serial()->port.Write(request.data(), static_cast<uint32_t>(request.size()));
    Bytes got;
    auto firstAt = t0, lastAt = t0;
    // Loops until the 13 bytes of a four-register reply (3 + 8 + 2) have arrived, or until two
    // seconds pass.
    while (got.size() < 13 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(2)) {
        uint8_t b[32];
        const uint32_t n = s.link.serial()->port.Read(b, 32);
        if (n) {
            if (got.empty()) firstAt = std::chrono::steady_clock::now();
            lastAt = std::chrono::steady_clock::now();
            got.insert(got.end(), b, b + n);
        }
    }
    ASSERT_EQ(got.size(), 13u);
    // At 2400 baud one byte takes 10 / 2.4 = 4.17 ms, so the 8-byte request takes 33.3 ms and 12
    // reply bytes take 50 ms.
    const double request_ms = 8 * 10.0 / 2.4, reply_ms = 12 * 10.0 / 2.4;  // 10 bits a byte
    using Ms = std::chrono::duration<double, std::milli>;
    // Only lower bounds from the moment of writing: a busy machine delays the reader, never the
    // wire, and a late first read would shrink a first-to-last spread.
    const double untilFirst = Ms(firstAt - t0).count(), untilLast = Ms(lastAt - t0).count();
    EXPECT_GE(untilFirst, request_ms) << "the request itself takes that long on the wire";
    // The last byte cannot be read earlier than 33.3 + 47.5 = 80.8 ms after writing.
    EXPECT_GE(untilLast, request_ms + reply_ms * 0.95) << "the reply is paced byte by byte";
}

TEST(Simulator, ForeignMasterAtTheWrongRateIsNoise) {
    WireLink s(DeviceAt(1, 9600));
    // The master runs at 19200 and the device at 9600, so the device counts the request as noise
    // rather than as a request.
    ASSERT_TRUE(s.Open(19200, 1));
    int16_t v;
    EXPECT_EQ(s.master.ReadRegister(0, &v), kResultNoReply);
    EXPECT_EQ(s.sim.requestCount(), 0u);
    EXPECT_EQ(s.sim.noiseCount(), 1u);
    ASSERT_TRUE(s.Open(9600, 1));
    EXPECT_EQ(s.master.ReadRegister(0, &v), kResultOk);
}

// Frames are cut by the silence after them, timed as the bytes cross the
// wire at the line's rate, not as they were handed over.
TEST(FrameCutter, CutsAtTheSilenceAfterTheLastByteOnTheWire) {
    struct Chunk {
        size_t n;
        double at;  // ms
    };
    struct Case {
        const char* what;
        uint32_t rate;
        std::vector<Chunk> chunks;
        double endMs;  // the last byte off the wire
        double gapMs;  // silence that closes the frame
        uint32_t rate_out;
    };
    // One character at 9600 baud (10 bits) takes 1.042 ms, so 3.5 characters of silence take 3.646
    // ms.
    const double c9600 = 10.0 / 9600 * 1000;
    // Case 1: eight bytes end at 8.33 ms, plus 3.65 ms of silence, so the frame is due at 11.98 ms
    // and WaitMs from 0 gives 12. At 115200, 3.5 characters are only 0.30 ms, so the 1.75 ms floor
    // applies. Four bytes handed over at 1 ms queue behind the first four and still end at 8.33
    // ms. A 3 ms pause is shorter than 3.65 ms, so the frame runs on to 11.33 ms.
    const Case cases[] = {
        {"8 bytes at 9600", 9600, {{8, 0}}, 8 * c9600, 3.5 * c9600, 9600},
        {"fast lines wait 1.75 ms at least", 115200, {{8, 0}}, 8 * 10.0 / 115200 * 1000, 1.75, 115200},
        {"bytes handed over faster than the wire queue behind it",
         9600,
         {{4, 0}, {4, 1}},
         8 * c9600,
         3.5 * c9600,
         9600},
        {"a pause shorter than the silence stays in the frame",
         9600,
         {{4, 0}, {4, 4 * c9600 + 3}},
         4 * c9600 + 3 + 4 * c9600,
         3.5 * c9600,
         9600},
        {"a rate with no number is noise, timed as 9600", 0, {{8, 0}}, 8 * c9600, 3.5 * c9600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::FrameCutter cutter;
        EXPECT_EQ(cutter.WaitMs(0, 200), 200) << "nothing held: the idle wait";
        const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        size_t total = 0;
        for (const Chunk& k : c.chunks) {
            // Heard takes time in seconds, hence the division of the millisecond schedule by 1000.
            cutter.Heard(bytes + total, k.n, k.at / 1000, c.rate);
            total += k.n;
        }
        const double due = (c.endMs + c.gapMs) / 1000;
        const double last = c.chunks.back().at / 1000;
        // WaitMs rounds the time left until the frame is due up to whole milliseconds.
        EXPECT_EQ(cutter.WaitMs(last, 200), static_cast<int>(std::ceil((due - last) * 1000)));
        sim::FrameCutter::Frame frame;
        // 0.1 ms before the due time is too early to take the frame; at the due time itself it
        // must be taken.
        EXPECT_FALSE(cutter.Take(due - 0.0001, &frame)) << "taken before the silence was long enough";
        ASSERT_TRUE(cutter.Take(due, &frame));
        EXPECT_EQ(frame.bytes, Bytes(bytes, bytes + total));
        EXPECT_NEAR(frame.end * 1000, c.endMs, 1e-6);
        EXPECT_EQ(frame.rate, c.rate_out);
        EXPECT_FALSE(cutter.Take(due + 1, &frame)) << "a frame is taken once";
        // Once the frame is taken nothing is held, so WaitMs falls back to the idle wait it was
        // given.
        EXPECT_EQ(cutter.WaitMs(due, 200), 200);
    }
}

TEST(FrameCutter, KeepsTheLastBytesOfAnEndlessFrameAndDropsWhatTheLineLostOnClear) {
    sim::FrameCutter cutter;
    std::vector<uint8_t> flood(sim::FrameCutter::kMaxFrame + 100);
    for (size_t i = 0; i < flood.size(); ++i) flood[i] = static_cast<uint8_t>(i);
    // kMaxFrame + 100 bytes are heard at once at 115200. Taken at 10 s, long after their silence,
    // only the last kMaxFrame bytes remain.
    cutter.Heard(flood.data(), flood.size(), 0, 115200);
    sim::FrameCutter::Frame frame;
    ASSERT_TRUE(cutter.Take(10, &frame));
    EXPECT_EQ(frame.bytes, Bytes(flood.end() - sim::FrameCutter::kMaxFrame, flood.end()));

    cutter.Heard(flood.data(), 8, 40, 9600);
    // Clear discards the eight held bytes, so nothing is taken even once their silence would have
    // passed.
    cutter.Clear();
    EXPECT_FALSE(cutter.Take(41, &frame)) << "bytes from a line that went away are not a frame";
    cutter.Heard(flood.data(), 2, 40, 9600);
    ASSERT_TRUE(cutter.Take(41, &frame));
    EXPECT_EQ(frame.bytes, Bytes(flood.begin(), flood.begin() + 2));
    // The frame ends at 40 s plus two characters at 9600 (2.08 ms), counted from the two new bytes
    // only.
    EXPECT_NEAR(frame.end, 40 + 2 * 10.0 / 9600, 1e-9) << "timed from its own bytes, not the lost ones";
}

// A bus, in memory and on a pseudo-terminal alike.
template <class Line>
class Bus : public ::testing::Test {};
struct LineName {
    template <class Line>
    static std::string GetName(int) {
        // Names each type parameter in the test output, so the memory run and the pseudo-terminal
        // run can be told apart.
        return std::is_same_v<Line, sim::MemoryLine> ? "InMemory" : "OnPty";
    }
};
using Lines = ::testing::Types<sim::MemoryLine, sim::Simulator>;
TYPED_TEST_SUITE(Bus, Lines, LineName);

TYPED_TEST(Bus, EachDeviceAnswersItsOwnAddressAtItsOwnRate) {
    test::SimLinkOn<TypeParam> s(
        std::vector<sim::Device::Config>{DeviceAt(1, 9600), DeviceAt(7, 4800), DeviceAt(12, 9600)});
    // Devices 0, 1 and 2 get register 0 values of 100, 101 and 102, so each reply shows which
    // device answered.
    for (size_t i = 0; i < 3; ++i) s.sim.device(i).SetRegister(0, static_cast<uint16_t>(100 + i));
    struct Case {
        uint32_t baud;
        uint8_t address;
        int value;  // -1: no reply
    };
    // Addresses 1 and 12 listen at 9600 and address 7 at 4800. A request at the wrong rate for its
    // address, or to address 5, which no device has, gets no reply.
    const Case cases[] = {{9600, 1, 100}, {9600, 12, 102}, {9600, 7, -1}, {9600, 5, -1},
                          {4800, 7, 101}, {4800, 1, -1},   {4800, 12, -1}};
    size_t noise = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.address) + " at " + std::to_string(c.baud));
        ASSERT_TRUE(s.Open(c.baud, c.address));
        int16_t v = 0;
        const ResultCode r = s.master.ReadRegister(0, &v);
        EXPECT_EQ(r, c.value < 0 ? kResultNoReply : kResultOk);
        if (c.value >= 0) {
            EXPECT_EQ(v, c.value);
        }
        // A request at 9600 is noise to the one device at 4800, and one at 4800 is noise to the
        // two at 9600: 4 × 1 + 3 × 2 = 10 in all.
        noise += c.baud == 9600 ? 1 : 2;  // every device at the other rate hears noise
    }
    EXPECT_EQ(s.sim.noiseCount(), noise);
    EXPECT_EQ(s.sim.requestCount(), std::size(cases)) << "each request heard once, by whoever listens at its rate";
}

// The discovery routes reach every device that speaks them: two replies at
// once reach the master as one burst that does not check. One device alone
// at the rate answers clean.
TYPED_TEST(Bus, RepliesOfSeveralDevicesAtOnceCollide) {
    // Every device speaks all three discovery dialects, so both 9600 devices answer the requests
    // at 255 and at 0, and the short frame.
    const uint8_t all = sim::kDialectShort | sim::kDialectBroadcast | sim::kDialectZero;
    test::SimLinkOn<TypeParam> s(
        std::vector<sim::Device::Config>{DeviceAt(3, 9600, all), DeviceAt(9, 9600, all), DeviceAt(4, 4800, all)});
    struct Case {
        const char* what;
        uint32_t baud;
        Bytes request;
        Bytes clean;  // empty: garbled
    };
    const std::vector<Case> cases = {
        {"registers at 255", 9600, {0xFF, 0x03, 0x02, 0x00, 0x00, 0x05}, {}},
        {"registers at 0", 9600, {0x00, 0x03, 0x02, 0x00, 0x00, 0x05}, {}},
        {"short frame", 9600, {0xFD, 0xFD, 0xFD, 0x00, 0x00}, {}},
        {"short frame, one device at the rate",
         4800,
         {0xFD, 0xFD, 0xFD, 0x00, 0x00},
         WithCrc({0xFD, 0xFD, 0xFD, 0x02, 0x04})},
        {"own address only", 9600, {9, 0x03, 0x02, 0x00, 0x00, 0x01}, WithCrc({9, 0x03, 0x02, 0x00, 0x09})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(s.Open(c.baud, 1));
        const Bytes reply = Ask(s, c.request);
        if (!c.clean.empty()) {
            EXPECT_EQ(reply, c.clean);
            continue;
        }
        // At least five bytes came, but their CRC does not check, which is what two overlapping
        // replies would produce.
        ASSERT_GE(reply.size(), 5u) << "something answered";
        EXPECT_FALSE(CrcMatches(reply.data(), static_cast<uint32_t>(reply.size())));
    }
    EXPECT_EQ(s.sim.device(0).address(), 3);
    EXPECT_EQ(s.sim.device(1).address(), 9) << "a short frame that changes nothing leaves each address";
}

// With completion by length a whole reply is taken at its last byte; one
// that is not whole still waits for 30 ms of quiet. Timed on the memory
// line's clock at 9600 with 1 ms polls: the request is 8.3 ms on the wire,
// the turnaround 1.5 ms, a reply of 7 bytes 7.3 ms more.
TEST(MemoryLine, ReplyWholeByItsLengthIsTakenAtItsLastByte) {
    struct Case {
        const char* what;
        sim::Fault fault;
        bool byLength;
        double ms;     // line time from the request to the reply taken
        size_t bytes;  // taken
    };
    using K = sim::Fault::Kind;
    const std::vector<Case> cases = {
        {"off by default", {}, false, 48, 7},
        {"whole", {}, true, 18, 7},
        {"exception, whole at 5 bytes", {K::Exception, 2}, true, 16, 5},
        {"split by 10 ms: one frame, whole", {K::Split, 10}, true, 28, 7},
        {"split by 40 ms: its first half by silence", {K::Split, 40}, true, 43, 3},
        {"bad CRC", {K::BadCrc}, true, 48, 7},
        {"from another address", {K::WrongAddress}, true, 48, 7},
        {"noise before it", {K::Noise, 2}, true, 50, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimLink s(DeviceAt(1, 9600));
        // A fresh link starts with completion by length off.
        EXPECT_FALSE(s.link.wire().completesByLength());
        if (c.byLength) s.link.wire().SetCompletionByLength(true);
        ASSERT_TRUE(s.Open(9600, 1));
        s.sim.device().SetFault(c.fault);
        const uint16_t length = BuildReadRequest(s.link.txBuffer, 1, 0, 1);
        const double before = s.sim.nowMs();
        // On the memory line's clock, the 8.3 ms request, 1.5 ms turnaround and 7.3 ms reply end
        // at 17.1 ms, and a whole reply is taken at the 18 ms poll. Otherwise 30 ms of quiet
        // follows, giving 48. A 5-byte exception ends at 15.0 ms and is taken at 16. A 10 ms split
        // adds 10. A 40 ms split is cut by silence after its first 3 bytes, at 43.
        EXPECT_EQ(Exchange(s.link, length, 500, 1), c.bytes);
        EXPECT_EQ(s.sim.nowMs() - before, c.ms);
    }
}

}  // namespace
}  // namespace veltrano
