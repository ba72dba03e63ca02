// "Test Baud Rate": every outcome of the scan, against simulated devices.
#include <gtest/gtest.h>

#include "app/baud_scan.h"
#include "support/console.h"
#include "support/sim_link.h"

namespace veltrano {
namespace {

using app::BaudRateTest;
using test::Console;
using test::Device;
using test::WithCrc;
using O = BaudRateTest::Outcome;

// One row per outcome of the scan: the simulated device to build, an optional hook run before the
// scan, the outcome Run must return, the last message shown, and the port, address, route and
// panel state it must leave behind.
struct ScanCase {
    const char* name;
    sim::Device::Config device;
    // Runs after the console is built and before the scan starts; the out-of-table case uses it to
    // put a fault on the simulated device.
    std::function<void(Console&)> prepare;
    O outcome;
    // Compared whole, except for PortFailed, where only this prefix is checked because the message
    // gains a second line with the reason.
    std::string text;
    std::string caption;
    ui::Icon icon;
    uint32_t portRate;     // 0: port closed
    uint8_t address;       // deviceAddress afterwards
    bool broadcast, zero;  // route flags afterwards
    bool panelEnabled;
    // The rows expect 0 at 2400, 1 at 4800 and 2 for every 9600 device.
    size_t noise;  // passes heard at the wrong rate
};

// Takes the config by value and returns the changed copy, so a row can set the parity and
// line-format bytes in one expression.
sim::Device::Config WithLine(sim::Device::Config c, uint8_t parity, uint8_t f3, uint8_t f4) {
    c.parity = parity;
    c.lineFormat3 = f3;
    c.lineFormat4 = f4;
    return c;
}

// Prepare hook for rows that need nothing done before the scan.
const auto kNone = [](Console&) {};

// Lets gtest print a failing parameter as its row name.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class Scan : public ::testing::TestWithParam<ScanCase> {};

// Builds a console around the row's device, runs the hook, runs one scan, and then checks the
// message and every piece of state the row records.
TEST_P(Scan, Outcome) {
    const ScanCase& c = GetParam();
    Console con(c.device);
    c.prepare(con);
    const O outcome = con.main->scan().Run();
    EXPECT_EQ(outcome, c.outcome);
    // Only the last message is checked, so any earlier messages shown during the scan are not
    // compared.
    const auto& m = con.LastMessage();
    EXPECT_EQ(m.text.substr(0, c.text.size()), c.text);
    if (outcome != O::PortFailed) {
        EXPECT_EQ(m.text, c.text);
    }
    EXPECT_EQ(m.caption, c.caption);
    EXPECT_EQ(m.icon, c.icon);
    EXPECT_EQ(m.buttons, ui::Buttons::Ok);
    // The link's atomic flag and the simulated wire must agree, so a scan that closes one but not
    // the other fails here.
    EXPECT_EQ(con.link->portOpen.load(), c.portRate != 0);
    EXPECT_EQ(con.link->wire().IsOpen(), c.portRate != 0);
    // The wire's rate is checked only when the row expects the port to stay open.
    if (c.portRate) {
        EXPECT_EQ(con.link->wire().baudRate(), c.portRate);
    }
    EXPECT_EQ(con.link->deviceAddress, c.address);
    EXPECT_EQ(con.main->connection().broadcastRoute, c.broadcast);
    EXPECT_EQ(con.main->connection().zeroAddressRoute, c.zero);
    EXPECT_EQ(con.PanelEnabled(), c.panelEnabled);
    // The scan button is re-enabled after every outcome, and the port list is too unless it has no
    // entries, since an empty list stays disabled.
    EXPECT_TRUE(con.main->IsEnabled(app::kTestBaudRate));
    EXPECT_TRUE(con.main->IsEnabled(app::kPortList) || con.main->GetCount(app::kPortList) == 0);
    EXPECT_EQ(con.sim.noiseCount(), c.noise);
}

// Dialect flags can be ORed together, as the first-pass test does to make a device answer two
// dialects.
constexpr uint8_t kShort = sim::kDialectShort, kBroadcast = sim::kDialectBroadcast, kZero = sim::kDialectZero;

// Short-frame rows keep the device's own address, broadcast rows leave 255 with the broadcast flag
// set, zero-address rows leave 0 with the zero flag set, and NothingFound leaves the port open at
// 9600 with the panel disabled.
INSTANTIATE_TEST_SUITE_P(AllOutcomes, Scan,
                         ::testing::Values(ScanCase{"ShortFrameAt2400", Device(5, 2400, kShort), kNone, O::ShortFrame,
                                                    "Device address：5  BaudRate：2400", "Test Result", ui::Icon::None,
                                                    2400, 5, false, false, true, 0},
                                           ScanCase{"ShortFrameAt4800", Device(12, 4800, kShort), kNone, O::ShortFrame,
                                                    "Device address：12  BaudRate：4800", "Test Result", ui::Icon::None,
                                                    4800, 12, false, false, true, 1},
                                           ScanCase{"ShortFrameAt9600", Device(200, 9600, kShort), kNone, O::ShortFrame,
                                                    "Device address：200  BaudRate：9600", "Test Result",
                                                    ui::Icon::None, 9600, 200, false, false, true, 2},
                                           ScanCase{
                                               "Broadcast", WithLine(Device(7, 9600, kBroadcast), 1, 0, 1), kNone,
                                               O::Broadcast,
                                               "Soil Transmitter\r\nAddress：7  BaudRate：9600\r\nOdd Parity Check",
                                               "Test Result", ui::Icon::None, 9600, 255, true, false, true, 2},
                                           ScanCase{"BroadcastAbnormalLineFormat",
                                                    WithLine(Device(7, 9600, kBroadcast), 0, 0, 2), kNone, O::Broadcast,
                                                    "Soil Transmitter\r\nAddress：7  BaudRate：9600\r\nNo "
                                                    "Check\r\nStop bit exception,please "
                                                    "reconfigure address or baud rate",
                                                    "Abnormal test results", ui::Icon::Question, 9600, 255, true, false,
                                                    true, 2},
                                           ScanCase{"ZeroAddress", WithLine(Device(9, 9600, kZero), 2, 0, 1), kNone,
                                                    O::ZeroAddress,
                                                    "Soil Transmitter\r\nAddress：9  Baudrate：9600\r\nParity Check",
                                                    "Test Results", ui::Icon::None, 9600, 0, false, true, true, 2},
                                           ScanCase{"ZeroAddressUnknownParity",
                                                    WithLine(Device(9, 9600, kZero), 7, 0, 1), kNone, O::ZeroAddress,
                                                    "Soil Transmitter\r\nAddress：9  Baudrate：9600\r\nError Checking",
                                                    "Test Results", ui::Icon::None, 9600, 0, false, true, true, 2},
                                           ScanCase{"RegisterRouteBaudCodeOutOfTable", Device(7, 9600, kBroadcast),
                                                    [](Console& c) {
                                                        // Swaps in one reply with these bytes; the row
                                                        // expects the text to read BaudRate 0 while the port
                                                        // still ends at 9600 on the broadcast route.
                                                        sim::Fault f;
                                                        f.kind = sim::Fault::Kind::Replace;
                                                        f.count = 1;
                                                        f.bytes = {0xFF, 3, 10, 0, 7, 0, 7, 0, 0, 0, 0, 0, 1};
                                                        c.sim.device().SetFault(f);
                                                    },
                                                    O::Broadcast,
                                                    "Soil Transmitter\r\nAddress：7  BaudRate：0\r\nNo Check",
                                                    "Test Result", ui::Icon::None, 9600, 255, true, false, true, 2},
                                           ScanCase{"NothingFound", Device(1, 9600, sim::kDialectNone), kNone,
                                                    O::NothingFound, "End of Test UnKnow BaudRate", "Test Result",
                                                    ui::Icon::None, 9600, 0, false, false, false, 2}),
                         [](const ::testing::TestParamInfo<ScanCase>& p) { return p.param.name; });

// A broadcast success sets the route and address 255; the device then goes silent, and a second
// scan that finds nothing clears the route but leaves the panel on and the address as it was.
TEST(ScanMore, NothingFoundAfterAnEarlierSuccessKeepsThePanelAndClearsTheRoute) {
    Console con(Device(7, 9600, kBroadcast));
    ASSERT_EQ(con.main->scan().Run(), O::Broadcast);
    sim::Fault silent;
    silent.kind = sim::Fault::Kind::Silent;
    con.sim.device().SetFault(silent);
    EXPECT_EQ(con.main->scan().Run(), O::NothingFound);
    EXPECT_TRUE(con.PanelEnabled());
    EXPECT_FALSE(con.main->connection().broadcastRoute);
    EXPECT_EQ(con.link->deviceAddress, 255) << "unchanged by a scan that finds nothing";
    // With no route flag left, the panel uses the short frame.
    con.sim.TakeRequests();
    con.main->Click(app::kInquireAddress);
    const auto heard = con.sim.TakeRequests();
    ASSERT_EQ(heard.size(), 1u);
    // Same bytes as the first-pass request in the short-frame test below.
    EXPECT_EQ(heard[0], (std::vector<uint8_t>{0xFD, 0xFD, 0xFD, 0, 0, 0xE9, 0x88}));
}

// Two devices answering the broadcast route at once: nothing is found, and
// the result says why that may be and what finds them.
TEST(ScanMore, GarbledRepliesPointToTheSurvey) {
    // Both devices share one bus and both answer the broadcast route at 9600.
    Console con(std::vector<sim::Device::Config>{Device(7, 9600, kBroadcast), Device(9, 9600, kBroadcast)});
    EXPECT_EQ(con.main->scan().Run(), O::NothingFound);
    // The garbled-reply hint is added after the usual NothingFound line and is shown unchanged as
    // the last message.
    EXPECT_EQ(con.main->scan().resultText(),
              "End of Test UnKnow BaudRate\r\nReplies came garbled: more than one device may be answering on this "
              "bus. A survey lists them one by one (Port > Find devices on the bus…, or veltrano-cli survey).");
    EXPECT_EQ(con.LastMessage().text, con.main->scan().resultText());
}

// The device answers both the short frame and the broadcast route, but only one request is heard,
// so the scan stops at its first hit.
TEST(ScanMore, FirstPassHitNeverTriesTheRegisterRoutes) {
    Console con(Device(5, 2400, kShort | kBroadcast));
    ASSERT_EQ(con.main->scan().Run(), O::ShortFrame);
    const auto heard = con.sim.TakeRequests();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (std::vector<uint8_t>{0xFD, 0xFD, 0xFD, 0x00, 0x00, 0xE9, 0x88}));
    // A hit also fills the address and baud edits with the found values.
    EXPECT_EQ(con.main->GetItemText(app::kAddressEdit), "5");
    EXPECT_EQ(con.main->GetItemText(app::kBaudEdit), "2400");
}

TEST(ScanMore, PortThatCannotBeOpenedEndsTheScanClosed) {
    // No simulated device is attached and the only port entry names a path that does not exist.
    Console con(Device(5, 2400, kShort), /*withDevice=*/false, {PortEntry{"/nonexistent/ttyUSB9", ""}});
    EXPECT_EQ(con.main->scan().Run(), O::PortFailed);
    const auto& m = con.LastMessage();
    EXPECT_EQ(m.text, "Serial port open failed!\nThe port does not exist (adapter unplugged?).");
    EXPECT_EQ(m.caption, "Warning");
    EXPECT_EQ(m.icon, ui::Icon::Question);
    // Exactly one message is shown, so the scan does not retry other rates after the open fails.
    EXPECT_EQ(con.host.messages.size(), 1u) << "one message, then the scan ends";
    EXPECT_FALSE(con.link->portOpen.load());
    EXPECT_FALSE(con.link->wire().IsOpen());
    // The panel stays disabled, while the scan button and port list stay usable for another try.
    EXPECT_FALSE(con.PanelEnabled());
    EXPECT_TRUE(con.main->IsEnabled(app::kTestBaudRate));
    EXPECT_TRUE(con.main->IsEnabled(app::kPortList));
}

// With no port entries the port list is disabled before the scan, and the scan still reports an
// open failure rather than doing nothing.
TEST(ScanMore, EmptyPortListIsAnOpenFailure) {
    Console con(Device(5, 2400, kShort), /*withDevice=*/false);
    EXPECT_FALSE(con.main->IsEnabled(app::kPortList));
    EXPECT_EQ(con.main->scan().Run(), O::PortFailed);
    EXPECT_EQ(con.LastMessage().text.substr(0, 24), "Serial port open failed!");
    EXPECT_FALSE(con.PanelEnabled());
}

#ifndef _WIN32  // wine does not keep a second handle off a COM port (test_win32_serial_port covers it)
// Runs against a real wire rather than the simulated link, so the port can be held by a second
// handle.
TEST(WireScan, BusyPortSaysWhyOnTheSecondLine) {
    test::WireConsole con(Device(5, 2400, kShort));
    SerialPort other;  // another program holds the port
    other.Configure(con.sim.path(), 8, 0, 0, 9600);
    // The other handle must be holding the port before the scan starts; otherwise the test's
    // premise does not hold.
    ASSERT_NE(other.Open(), 0);
    EXPECT_EQ(con.main->scan().Run(), O::PortFailed);
    EXPECT_EQ(con.LastMessage().text, "Serial port open failed!\nThe port is in use by another program.");
}
#endif

}  // namespace
}  // namespace veltrano
