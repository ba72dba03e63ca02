// veltrano-cli's register commands against a simulated device; the survey of a simulated bus.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <termios.h>

#include "support/process.h"
#endif

#include <filesystem>

#include "cli/commands.h"
#include "modbus/typed_number.h"
#include "support/capture.h"
#include "support/files.h"
#include "support/pty_pair.h"
#include "support/sim_link.h"

namespace veltrano {
namespace {

using test::Capture;
using test::Captured;

// Fixture for the register commands: each test gets a fresh simulated device at address 7 and 4800
// baud. Registers 48 and 49 are preset so reads have known values.
class Cli : public ::testing::Test {
protected:
    // Runs before every TEST_F, so a fault or register change made by one test never reaches the
    // next.
    void SetUp() override {
        sim::Device::Config c;
        c.address = 7;
        c.baud = 4800;
        sim = std::make_unique<sim::Simulator>(c);
        sim->device().SetRegister(48, 255);
        // The cast stores -52 as its 16-bit two's-complement pattern, 65536 - 52 = 65484. That is
        // the figure the unsigned read of register 49 expects.
        sim->device().SetRegister(49, static_cast<uint16_t>(-52));
        std::string error;
        // ASSERT inside SetUp ends the test early when the simulator cannot start; the error text
        // is streamed to say why.
        ASSERT_TRUE(sim->Start(&error)) << error;
    }
    // Builds the argument list with the fixture's port, baud and address in front, so the device
    // is always reached, then runs the CLI in-process. With trace set, --trace goes before the
    // command, because words after a command are taken as its arguments.
    Captured Cli7(std::vector<std::string> command, bool trace = false) {
        std::vector<std::string> args{"--port", sim->path(), "--baud", "4800", "--address", "7"};
        if (trace) args.push_back("--trace");
        args.insert(args.end(), command.begin(), command.end());
        // Capture hands the command its own out and err streams and returns them as text with the
        // exit code. The assertions compare stdout and stderr exactly.
        return Capture([&](FILE* out, FILE* err) { return cli::Run(args, out, err); });
    }
    // Owned by the fixture and kept alive for the whole test, so every Cli7 call talks to the same
    // device and sees its registers change.
    std::unique_ptr<sim::Simulator> sim;
};

// With --trace, stderr holds one TX line for the request and one RX line for the reply; stdout
// holds only the value.
TEST_F(Cli, ReadWithTracePrintsFramesAndTheValue) {
    const Captured c = Cli7({"read", "48"}, true);
    EXPECT_EQ(c.code, 0);
    EXPECT_EQ(c.out, "255\n");
    // The exact frames are compared, so any change in request layout or checksum shows up here.
    EXPECT_EQ(c.err, "TX 07 03 00 30 00 01 84 63\nRX 07 03 02 00 FF 70 04\n");
    sim::Fault bad;
    bad.kind = sim::Fault::Kind::BadCrc;
    // The fault stays set with no count, so the second read's reply arrives with a corrupted
    // check.
    sim->device().SetFault(bad);
    const Captured f = Cli7({"read", "48"}, true);
    // A checksum failure has its own result code; the trace explains it on a line starting with
    // "-- ".
    EXPECT_EQ(f.code, kResultBadCheck);
    EXPECT_NE(f.err.find("\n-- CRC mismatch\n"), std::string::npos) << "why, in the window's words: " << f.err;
}

// Each write is followed by a read of the same register, checking the value round-trips in the
// CLI's own text form.
TEST_F(Cli, ValuesInAndOut) {
    struct Case {
        std::vector<std::string> command;
        std::string out;
    };
    // Cases run in order against one device, and later reads depend on earlier writes. Reorder
    // them only in write/read pairs.
    const std::vector<Case> cases = {
        {{"read", "49"}, "65484\n"},  // unsigned: -52 as 16 bits
        {{"write", "0x60", "-2"}, ""},
        {{"read", "0x60"}, "65534\n"},
        {{"write32", "100", "-1"}, ""},
        {{"read32", "100"}, "4294967295\n"},
        {{"writefloat", "102", "23.5"}, ""},
        {{"readfloat", "102"}, "23.5\n"},
        {{"writefloat", "102", "0.1"}, ""},
        {{"readfloat", "102"}, "0.1\n"},  // shortest text that reads back to the same single
        {{"writepair", "110", "1", "0xFFFF"}, ""},
        {{"read32", "110"}, "131071\n"},
        // What readfloat prints, written back: the largest single, a denormal.
        {{"writefloat", "102", "3.4028235e+38"}, ""},
        {{"readfloat", "102"}, "3.4028235e+38\n"},
        {{"writefloat", "102", "-1e-45"}, ""},
        {{"readfloat", "102"}, "-1e-45\n"},
    };
    // The trace names the command and its first argument, which is enough to tell the cases apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command[0] + " " + c.command[1]);
        const Captured r = Cli7(c.command);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // Writing -2 to 16 bits leaves 0xFFFE. The read of 0x60 above printed it unsigned as 65534.
    EXPECT_EQ(sim->device().GetRegister(0x60), 0xFFFE);
    // write32 of -1 at register 100 fills both halves with ones. This checks the first of the two
    // registers directly on the device.
    EXPECT_EQ(sim->device().GetRegister(100), 0xFFFF);
}

// Exit codes: the operation's result code for failures on the wire, 1 when the port cannot be
// opened, 64 for usage errors. Every case must leave stdout empty.
TEST_F(Cli, ExitsWithTheResultCodeOrSixtyFour) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string errHas;
    };
    // The first two cases reach the real port with the wrong baud or address, so nothing answers
    // and "no reply" gives code 2.
    const std::vector<Case> cases = {
        {{"--port", sim->path(), "--baud", "9600", "--address", "7", "read", "48"}, 2, "no reply"},
        {{"--port", sim->path(), "--baud", "4800", "--address", "8", "read", "48"}, 2, "no reply"},
        {{"--port", "/nonexistent/tty", "read", "1"}, 1, "Serial port open failed!"},
        {{"--port", sim->path(), "frobnicate", "1"}, 64, "unknown command 'frobnicate'"},
        {{"--port", sim->path(), "read"}, 64, "read takes one argument: REG"},
        {{"--port", sim->path(), "read", "1", "2"}, 64, "read takes one argument: REG"},
        {{"--port", sim->path(), "read", "70000"}, 64, "REG must be 0..65535"},
        {{"--port", sim->path(), "write", "1", "70000"}, 64, "VALUE must fit 16 bits"},
        {{"--port", sim->path(), "writefloat", "1", "1e39"}, 64, "usage:"},
        {{"--port", sim->path(), "writefloat", "1", "inf"}, 64, "usage:"},
        {{"--port", sim->path(), "scan", "now"}, 64, "scan takes no arguments"},
        {{"--port", "", "read", "1"}, 64, "--port needs a PATH"},  // not the first port found
        {{"--port"}, 64, "--port needs a PATH"},
        {{"--port=", "read", "1"}, 64, "--port needs a PATH"},  // not "read" as the port
        {{"--baud=", "read", "1"}, 64, "--baud needs a rate"},
        {{"--bogus"}, 64, "usage:"},
        {{}, 64, "no command"},
    };
    // Joins the arguments with spaces for the trace, so a failing case shows its full command
    // line.
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        // No port lister is passed here; every case names --port, or fails in parsing before a
        // port is needed.
        const Captured r = Capture([&](FILE* out, FILE* err) { return cli::Run(c.args, out, err); });
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        // Errors go only to stderr, so scripts reading stdout never take an error message for a
        // value.
        EXPECT_TRUE(r.out.empty());
    }
    // A usage error is one whether or not a port exists: it is found before
    // any port is looked for.
    const std::vector<std::vector<std::string>> usage = {
        {"frobnicate"}, {"read", "70000"}, {"read"}, {"set-address", "x"}, {"page", "NoSuchPage", "inquire"}};
    // Each call passes a port lister that returns no ports. A usage error must still give 64, not
    // the 1 of a missing port.
    for (const auto& args : usage) {
        SCOPED_TRACE(args[0]);
        const Captured r = Capture(
            [&](FILE* out, FILE* err) { return cli::Run(args, out, err, [] { return std::vector<PortEntry>{}; }); });
        EXPECT_EQ(r.code, 64) << r.err;
        // No "Serial port" text proves parsing refused the command before any port was looked for
        // or opened.
        EXPECT_EQ(r.err.find("Serial port"), std::string::npos) << r.err;
    }
}

#ifndef _WIN32  // a symbolic link named like a USB adapter's node
// Without --port only a USB adapter is chosen, and only when it is the one
// plugged in; frames never go to an on-board port by default.
TEST_F(Cli, PortChosenOnlyWhenExactlyOneUsbAdapterIsPresent) {
    // A symbolic link named like a USB serial node points at the simulator, so the lister's entry
    // leads to a real device.
    const std::string adapter = ::testing::TempDir() + "/ttyUSB3";
    std::filesystem::remove(adapter);
    // The stale link is removed first because create_symlink fails when the name already exists,
    // for example after an interrupted run.
    std::filesystem::create_symlink(sim->path(), adapter);
    struct Case {
        std::vector<PortEntry> ports;
        int code;
        std::string errHas;
    };
    // Cases: no ports; only an on-board port; one USB adapter next to an on-board port; two
    // USB-like nodes. Only the third may choose a port.
    const std::vector<Case> cases = {
        {{}, 1, "No USB adapter found; give the port with --port PATH"},
        {{{"/dev/ttyS0", ""}}, 1, "No USB adapter found (other ports: /dev/ttyS0)"},
        {{{adapter, "FT232R USB UART"}, {"/dev/ttyS0", ""}},
         0,
         "veltrano-cli: using " + adapter + " (FT232R USB UART), the one USB adapter\n"},
        {{{adapter, ""}, {"/dev/ttyACM0", ""}}, 1, "2 USB adapters found (" + adapter + ", /dev/ttyACM0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ports.size());
        const Captured r = Capture([&](FILE* out, FILE* err) {
            // No --port is given, so the port comes only from the lister lambda returning this
            // case's entries.
            return cli::Run({"--baud", "4800", "--address", "7", "read", "48"}, out, err, [&] { return c.ports; });
        });
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        // Only the successful case may print the register value; a refused choice must print
        // nothing on stdout.
        EXPECT_EQ(r.out, c.code == 0 ? "255\n" : "");
    }
    // Removes the link so later runs and other tests start without it.
    std::filesystem::remove(adapter);
}
#endif

#ifndef _WIN32  // stops the terminal's output with tcflow
// --trace shows only what left the port: a request stuck in a stopped
// output is a failed write, not a TX line.
TEST(CliTrace, AWriteThatNeverLeftIsSaidNotTraced) {
    // A pseudo-terminal pair: the CLI opens the slave path and the test holds the other end.
    test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    // TCOOFF suspends output on the held end, so bytes written to the slave cannot leave and the
    // write stalls.
    ASSERT_EQ(tcflow(pty.holder(), TCOOFF), 0);  // output suspended: nothing can leave
    const Captured r = Capture([&](FILE* out, FILE* err) {
        return cli::Run({"--port", pty.slavePath(), "--trace", "read", "1"}, out, err);
    });
    // The stalled write is reported as failure code 2, the same as a missing reply.
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.find("TX 01"), std::string::npos) << r.err;
    // The message gives the timeout and how many of the 8 request bytes went out: none here.
    EXPECT_NE(r.err.find("TX failed: timed out after 1 s, 0 of 8 bytes sent\n"), std::string::npos) << r.err;
    // Output is resumed before the pair is destroyed.
    tcflow(pty.holder(), TCOON);
}
#endif

// The simulated device answers with a protocol exception; the CLI's message names the function,
// the exception and its meaning.
TEST_F(Cli, DeviceExceptionIsReportedWithItsMeaning) {
    struct Case {
        std::vector<std::string> command;
        int param, code;
        std::string err;
    };
    // param picks the exception number the device sends. The expected exit code differs between
    // the two cases, so it is the operation's result, not the exception number.
    const std::vector<Case> cases = {
        {{"write", "48", "1"},
         2,
         3,
         "veltrano-cli: result 3: the device refused function 06 with exception 02 (illegal data address)\n"},
        {{"read", "48"},
         4,
         2,
         "veltrano-cli: result 2: the device refused function 03 with exception 04 (server device failure)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command[0]);
        sim::Fault f;
        f.kind = sim::Fault::Kind::Exception;
        f.param = c.param;
        f.count = 1;
        // count = 1 limits the fault to one exchange, so the second case starts with a device that
        // answers normally apart from its own fault.
        sim->device().SetFault(f);
        const Captured r = Cli7(c.command);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// Fixture for the console commands (scan, inquire, set-address, set-baud), each test making its
// own simulator.
struct CliConsole : ::testing::Test {
    // Only --port is given, so address and baud come from what the command finds or its defaults.
    Captured Run(sim::Simulator& sim, std::vector<std::string> command) {
        std::vector<std::string> args{"--port", sim.path()};
        args.insert(args.end(), command.begin(), command.end());
        return Capture([&](FILE* out, FILE* err) { return cli::Run(args, out, err); });
    }
    // Builds a device at address 5 with the given baud; dialects picks how it answers the scan,
    // one of the sim's kDialect constants.
    static sim::Device::Config Dev(uint8_t dialects, uint32_t baud) {
        sim::Device::Config c;
        c.address = 5;
        c.baud = baud;
        c.dialects = dialects;
        return c;
    }
};

// scan and inquire report the device's address and baud. The set commands change them on the
// device, which is checked through the simulator directly.
TEST_F(CliConsole, ScanInquireAndSetUpThroughTheWindowsOwnCode) {
    sim::Simulator sim(Dev(sim::kDialectShort, 4800));
    ASSERT_TRUE(sim.Start());
    Captured c = Run(sim, {"scan"});
    EXPECT_EQ(c.code, 0);
    // The separators in the expected line are full-width colons, matched byte for byte.
    EXPECT_EQ(c.out, "Device address：5  BaudRate：4800\n");
    c = Run(sim, {"inquire"});
    EXPECT_EQ(c.code, 0) << c.err;
    EXPECT_EQ(c.out, "address 5\nbaud 4800\n");
    c = Run(sim, {"set-address", "9"});
    EXPECT_EQ(c.code, 0) << c.err;
    EXPECT_EQ(c.out, "Address set successfully\n");
    // The device's address changed to 9. set-baud after it still works because each Run starts a
    // new scan-based exchange rather than using the old address.
    EXPECT_EQ(sim.device().address(), 9);
    c = Run(sim, {"set-baud", "2400"});
    EXPECT_EQ(c.code, 0) << c.err;
    EXPECT_EQ(c.out, "Baudrate set successfully\n");
    EXPECT_EQ(sim.device().baud(), 2400u);
    // Values the panel refuses are refused before the scan: nothing is sent.
    sim.TakeRequests();
    // Each refused value must return kRefusedInput with the panel's own message on stderr, and no
    // request may reach the device.
    for (auto [command, value, text] : {std::tuple{"set-baud", "19200", "Baudrate Error\n"},
                                        std::tuple{"set-address", "300", "Address must be 1 to 255\n"},
                                        std::tuple{"set-address", "256", "Address Cannot be 0\n"}}) {
        SCOPED_TRACE(std::string(command) + " " + value);
        c = Run(sim, {command, value});
        EXPECT_EQ(c.code, cli::kRefusedInput);
        EXPECT_EQ(c.err, text);
        EXPECT_EQ(c.out, "");
        // TakeRequests returns and clears what the simulator received since the last call, so
        // empty means this command alone sent nothing.
        EXPECT_TRUE(sim.TakeRequests().empty());
    }
    // The address set earlier is unchanged after the refusals.
    EXPECT_EQ(sim.device().address(), 9);
}

// A device with the broadcast dialect answers scan with a three-line description; a device with no
// dialect answers nothing.
TEST_F(CliConsole, RegisterRouteTextAndExitCodes) {
    sim::Simulator sim(Dev(sim::kDialectBroadcast, 9600));
    ASSERT_TRUE(sim.Start());
    Captured c = Run(sim, {"scan"});
    EXPECT_EQ(c.code, 0);
    EXPECT_EQ(c.out, "Soil Transmitter\nAddress：5  BaudRate：9600\nNo Check\n");

    // A second simulator whose device never answers a scan, giving the failure path.
    sim::Simulator silent(Dev(sim::kDialectNone, 9600));
    ASSERT_TRUE(silent.Start());
    c = Run(silent, {"scan"});
    EXPECT_EQ(c.code, 2);
    // The scan failure text goes to stderr with code 2 and stdout stays empty.
    EXPECT_EQ(c.err, "End of Test UnKnow BaudRate\n") << "a failure goes to stderr, as every command's";
    EXPECT_EQ(c.out, "");

    // A port that cannot be opened gives 1. rfind(..., 0) == 0 checks that stderr starts with the
    // message.
    c = Capture([](FILE* out, FILE* err) { return cli::Run({"--port", "/nonexistent/tty", "scan"}, out, err); });
    EXPECT_EQ(c.code, 1);
    EXPECT_EQ(c.err.rfind("Serial port open failed!", 0), 0u) << c.err;
    EXPECT_EQ(c.out, "");
    // set-address without N is a usage error even with a port path that does not exist, because
    // arguments are checked first.
    c = Capture([](FILE* out, FILE* err) { return cli::Run({"--port", "/x", "set-address"}, out, err); });
    EXPECT_EQ(c.code, 64);
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// page list needs no port; it prints one tab-separated line per page: class name, group and title.
TEST(CliPages, ListInquireAndSet) {
    Captured c = Capture([](FILE* out, FILE* err) { return cli::Run({"page", "list"}, out, err); });
    EXPECT_EQ(c.code, 0);
    EXPECT_NE(c.out.find("TemHumKanbanPage\tTemperature&&humidity\tTem&&Hum Kanban\n"), std::string::npos);
    EXPECT_NE(c.out.find("Sf6Page\tGas\t SF6 \n"), std::string::npos);
    EXPECT_NE(c.out.find("WaterGaugePage\tWaterGauge\t-\n"), std::string::npos);
    size_t lines = 0;
    for (char ch : c.out) lines += ch == '\n';
    // The count of newlines pins the number of listed pages, so adding or removing a page must
    // update it.
    EXPECT_EQ(lines, 54u);

    sim::Device::Config cfg;
    cfg.address = 3;
    cfg.baud = 9600;
    cfg.profile = sim::FindProfile("kanban");
    sim::Simulator sim(cfg);
    ASSERT_TRUE(sim.Start());
    // 0xFF38 is -200 as a signed 16-bit value. Read in tenths, the inquire output shows -20.0.
    sim.device().SetRegister(1, 0xFF38);
    // Runs page commands against this simulator at address 3 and 9600 baud. The tail is the page
    // name and its command.
    auto page = [&](std::vector<std::string> tail) {
        std::vector<std::string> args{"--port", sim.path(), "--baud", "9600", "--address", "3", "page"};
        args.insert(args.end(), tail.begin(), tail.end());
        return Capture([&](FILE* out, FILE* err) { return cli::Run(args, out, err); });
    };
    c = page({"TemHumidityPage", "inquire"});
    EXPECT_EQ(c.code, 0) << c.err;
    EXPECT_EQ(c.out.substr(0, 22), "Temperature\t-20.0\t℃\n");
    // A row is found by its label; the value is written in tenths to the row's register.
    c = page({"TemHumKanbanPage", "set", "Tem Under", "-5.25"});
    EXPECT_EQ(c.code, 0) << c.err;
    EXPECT_EQ(c.out, "Write Successfully\n");
    // 0xFFCC is -52, so -5.25 is stored as -52 tenths. The expected values truncate the last tenth
    // toward zero, as 25.56 becomes 255 below.
    EXPECT_EQ(sim.device().GetRegister(49), 0xFFCC);
    // A row can also be named by its edit id instead of its label.
    c = page({"TemHumKanbanPage", "set", "1409", "25.56"});  // by edit id
    EXPECT_EQ(c.code, 0) << c.err;
    EXPECT_EQ(sim.device().GetRegister(53), 255);
    c = page({"TemHumKanbanPage", "set", "Tem Upper", "35"});
    EXPECT_EQ(c.code, 0) << c.err;
    // 35 in tenths is 350. Each refusal below must leave this value in place.
    EXPECT_EQ(sim.device().GetRegister(48), 350);
    // Refused typed numbers: nothing sent, the register as it was, their own status.
    struct Refusal {
        const char* typed;
        std::string says;
    };
    // The range is a signed 16-bit register read in tenths: -32768 / 10 to 32767 / 10.
    const std::string range = "Number out of range (-3276.8 to 3276.7), nothing was written!";
    for (const Refusal& r :
         {Refusal{"hot", TypedErrorText(TypedError::NoNumber)}, Refusal{"", TypedErrorText(TypedError::NoNumber)},
          Refusal{"35,5", TypedErrorText(TypedError::CommaDecimal)},
          Refusal{"35abc", TypedErrorText(TypedError::TrailingText)},  // wrote 35
          Refusal{"1e300", range}, Refusal{"4000", range},             // 40000 wrapped: -2553.6 on the device
          Refusal{"3276.8", range}}) {                                 // -3276.8
        SCOPED_TRACE(r.typed);
        c = page({"TemHumKanbanPage", "set", "Tem Upper", r.typed});
        EXPECT_EQ(c.code, cli::kRefusedInput);
        EXPECT_EQ(c.err, r.says + "\n");
        EXPECT_EQ(c.out, "");
        // Register 48 still holds 350 after every refused input.
        EXPECT_EQ(sim.device().GetRegister(48), 350);
    }
    // A row that exists but has no Set up is a usage error, not a refusal.
    c = page({"TemHumKanbanPage", "set", "Temperature", "1"});
    EXPECT_EQ(c.code, 64) << "no Set up on that row";
    c = page({"NoSuchPage", "inquire"});
    EXPECT_EQ(c.code, 64);

    // A page command on a port that cannot be opened gives code 1, with the page's own "not open"
    // wording.
    c = Capture([](FILE* out, FILE* err) {
        return cli::Run({"--port", "/nonexistent/tty", "page", "SmokePage", "inquire"}, out, err);
    });
    EXPECT_EQ(c.code, 1);
    EXPECT_NE(c.err.find("Serial port not open!"), std::string::npos) << c.err;
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// The page commands beyond one row at a time: list selection, one real-time
// tick, buttons that fill several boxes, pages with their own wording, and
// command buttons, against each page's own demo device.
struct CliPageDevice : ::testing::Test {
    // Reuses the running simulator while the same profile is asked for; a different profile
    // replaces it with a new device at address 1 and 9600 baud.
    Captured Page(const char* profileName, std::vector<std::string> args) {
        // profile holds the name of the current simulator's profile. sim.reset() stops the old
        // device before the new one takes its place.
        if (!sim || profile != profileName) {
            sim.reset();
            profile = profileName;
            sim::Device::Config cfg;
            cfg.address = 1;
            cfg.baud = 9600;
            cfg.profile = sim::FindProfile(profileName);
            EXPECT_NE(cfg.profile, nullptr) << profileName;
            sim = std::make_unique<sim::Simulator>(cfg);
            EXPECT_TRUE(sim->Start());
        }
        std::vector<std::string> all{"--port", sim->path(), "--baud", "9600", "--address", "1"};
        all.insert(all.end(), args.begin(), args.end());
        // Clears requests left by an earlier call, so RegistersHeard reports only what this
        // command sent.
        sim->TakeRequests();
        return Capture([&](FILE* out, FILE* err) { return cli::Run(all, out, err); });
    }
    // Reads and clears the simulator's request log, returning the starting register of each
    // request in arrival order.
    std::vector<uint16_t> RegistersHeard() {
        std::vector<uint16_t> regs;
        // Bytes 2 and 3 of each request hold the register address, high byte first: bytes 0x00 and
        // 0x30 give 48.
        for (const auto& f : sim->TakeRequests()) regs.push_back(static_cast<uint16_t>(f[2] << 8 | f[3]));
        return regs;
    }
    std::string profile;
    std::unique_ptr<sim::Simulator> sim;
};

// The selection given with --select changes both which registers poll reads and which boxes it
// blanks.
TEST_F(CliPageDevice, SelectThenPollReadsWhatTheSelectionLeaves) {
    Captured c = Page("no2", {"page", "No2Page", "poll"});
    EXPECT_EQ(c.code, 0) << c.err;
    // Without a selection, one poll reads registers 1, 0, 2, 2, in that order.
    EXPECT_EQ(RegistersHeard(), (std::vector<uint16_t>{1, 0, 2, 2}));
    EXPECT_NE(c.out.find("NO2\t"), std::string::npos);
    c = Page("no2", {"--select", "1234=NO2", "page", "No2Page", "poll"});
    EXPECT_EQ(c.code, 0) << c.err;
    // With the gas-only type selected, only the two reads of register 2 remain.
    EXPECT_EQ(RegistersHeard(), (std::vector<uint16_t>{2, 2})) << "the gas-only type reads the gas alone";
    EXPECT_NE(c.out.find("Temperature\t \t℃\n"), std::string::npos) << "blanked by the selection";

    struct Bad {
        std::vector<std::string> args;
        const char* says;
    };
    // A row the selected type disables: said, not sent, not waited for as "no reply".
    c = Page("co2", {"--select", "1237=CO2", "page", "Co2Page", "set", "Tem Upper", "35"});
    // A row disabled by the selection is refused with kRefusedInput and a message naming the row
    // and the selected item.
    EXPECT_EQ(c.code, cli::kRefusedInput);
    EXPECT_EQ(c.err, "veltrano-cli: 'Tem Upper' is not available for the selected type ('CO2'); nothing written\n");
    // Empty proves the refusal came before any request, so no timeout was waited for.
    EXPECT_TRUE(RegistersHeard().empty());
    // Bad selections: an unknown item, an unknown list id, a missing '=', and --select on a
    // non-page command. All are usage errors found before sending.
    const std::vector<Bad> bad = {
        {{"--select", "1234=CO", "page", "No2Page", "poll"}, "no entry 'CO'"},
        {{"--select", "999=NO2", "page", "No2Page", "poll"}, "no list 999"},
        {{"--select", "NO2", "page", "No2Page", "poll"}, "ID=ITEM"},
        {{"--select", "1234=NO2", "read", "1"}, "goes with a page command"},
    };
    // Page reuses the no2 simulator for every case and clears requests before each, so each empty
    // check covers one command.
    for (const auto& b : bad) {
        c = Page("no2", b.args);
        EXPECT_EQ(c.code, 64);
        EXPECT_NE(c.err.find(b.says), std::string::npos) << c.err;
        EXPECT_TRUE(RegistersHeard().empty());
    }
}

// MultiGasPage's poll is one request starting at register 0. Its exit code is the worst result of
// the tick.
TEST_F(CliPageDevice, PollIsOneBlockReadAndItsStatusIsTheWorstResult) {
    Captured c = Page("multigas", {"page", "MultiGasPage", "poll"});
    EXPECT_EQ(c.code, 0) << c.err;
    // Only register 0 is heard: one block read, not a request per box.
    EXPECT_EQ(RegistersHeard(), (std::vector<uint16_t>{0}));
    EXPECT_NE(c.out.find("PM2.5\t"), std::string::npos);
    sim::Fault silent;
    silent.kind = sim::Fault::Kind::Silent;
    // The silent fault has no count, so the next poll's request goes unanswered.
    sim->device().SetFault(silent);
    c = Page("multigas", {"page", "MultiGasPage", "poll"});
    EXPECT_EQ(c.code, 2);
    // The failed read prints the label and unit with an empty value between them.
    EXPECT_NE(c.out.find("PM2.5\t\tug/m3\n"), std::string::npos) << "a failed read leaves the box empty";
}

// One inquire button covers two reads; each must happen once, and every filled box is printed.
TEST_F(CliPageDevice, InquirePressesEachButtonOnceAndPrintsEveryValue) {
    Captured c = Page("wind-direction", {"page", "WindDirectionPage", "inquire"});
    EXPECT_EQ(c.code, 0) << c.err;
    // Exactly registers 0 and 1, once each. A duplicate would show up as an extra entry.
    EXPECT_EQ(RegistersHeard(), (std::vector<uint16_t>{0, 1})) << "one button, two reads, once";
    EXPECT_NE(c.out.find("Wind"), std::string::npos);
    size_t lines = 0;
    for (char ch : c.out) lines += ch == '\n';
    EXPECT_EQ(lines, 3u) << c.out;
}

// Pages with their own success wording, command buttons taking no value, and a choice row
// accepting only its listed entries.
TEST_F(CliPageDevice, PagesWithTheirOwnWordingAndCommandButtons) {
    struct Case {
        const char* profile;
        std::vector<std::string> args;
        int code;
        const char* out;
    };
    // The wrong number of values for a row, or an entry not in the list, is a usage error with
    // nothing on stdout.
    const std::vector<Case> cases = {
        {"ph", {"page", "PhPage", "set", "PH Calibration point one", "4.00"}, 0, "Write success\n"},
        {"ph", {"page", "PhPage", "set", "PH Calibration point one"}, 64, ""},
        {"do", {"page", "DoPage", "set", "Zero calibration"}, 0, "Write Success\n"},
        {"do", {"page", "DoPage", "set", "Zero calibration", "1"}, 64, ""},
        {"tilt", {"page", "TiltPage", "set", "Installation method", "Sideways"}, 64, ""},
        {"tilt", {"page", "TiltPage", "set", "Installation method", "Vertical"}, 0, "Write Success\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.args[1] + " " + k.args[3]);
        const Captured c = Page(k.profile, k.args);
        EXPECT_EQ(c.code, k.code) << c.err;
        EXPECT_EQ(c.out, k.out);
    }
    // The last successful case, the Vertical choice on the tilt device, left its entry code in
    // register 82.
    EXPECT_EQ(sim->device().GetRegister(82), 102) << "the tilt's entry code";
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// --help for the program and for every command, --version; nothing is
// looked for or sent.
TEST(CliHelp, EveryCommandHasItsHelpAndThereIsAVersion) {
    // Each case gives the arguments and a piece of text its help output must contain.
    struct Case {
        std::vector<std::string> args;
        std::string has;
    };
    const std::vector<Case> cases = {
        {{"--help"}, "Usage: veltrano-cli [OPTIONS] COMMAND"},
        {{"read", "--help"}, "Usage: veltrano-cli read REG\n"},
        {{"read32", "-h"}, "Usage: veltrano-cli read32 REG\n"},
        {{"readfloat", "--help"}, "Usage: veltrano-cli readfloat REG\n"},
        {{"write", "--help"}, "Usage: veltrano-cli write REG VALUE\n"},
        {{"write32", "--help"}, "Usage: veltrano-cli write32 REG VALUE\n"},
        {{"writefloat", "--help"}, "Usage: veltrano-cli writefloat REG VALUE\n"},
        {{"writepair", "--help"}, "Usage: veltrano-cli writepair REG V1 V2\n"},
        {{"scan", "--help"}, "Usage: veltrano-cli scan\n"},
        {{"inquire", "--help"}, "Usage: veltrano-cli inquire\n"},
        {{"set-address", "--help"}, "Usage: veltrano-cli set-address N\n"},
        {{"set-baud", "--help"}, "Usage: veltrano-cli set-baud N\n"},
        {{"page", "--help"}, "page NAME COMMAND"},
        {{"page", "list", "--help"}, "Usage: veltrano-cli page list\n"},
        {{"page", "SmokePage", "inquire", "--help"}, "Usage: veltrano-cli page NAME inquire\n"},
        {{"page", "SmokePage", "set", "--help"}, "page NAME set LABEL [VALUE]"},
        {{"page", "SmokePage", "poll", "--help"}, "--every SECONDS"},
        {{"page", "SmokePage", "save", "--help"}, "page NAME save FILE"},
        {{"page", "SmokePage", "diff", "--help"}, "page NAME diff FILE"},
        {{"page", "SmokePage", "load", "--help"}, "--dry-run"},
        {{"--version"}, "veltrano-cli 3.16\n"},
    };
    // Help and version must exit 0, print to stdout and leave stderr empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const Captured r = Capture([&](FILE* out, FILE* err) {
            // The lister fails the test if it is ever called, proving help never looks for a port.
            return cli::Run(c.args, out, err, [] {
                ADD_FAILURE() << "ports looked for";
                return std::vector<PortEntry>{};
            });
        });
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.out.find(c.has), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
    // The top-level help is checked once more to list each command on an indented line of its own.
    const Captured top = Capture([](FILE* out, FILE* err) { return cli::Run({"--help"}, out, err); });
    // Matching a newline, two spaces, the name and a space finds the command as a list entry, not
    // just anywhere in the text.
    for (const char* command : {"read32", "writepair", "scan", "set-address", "set-baud", "page"})
        EXPECT_NE(top.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
}

// Once a command is named, what follows is its arguments, even a word that
// spells another command or looks like an option.
TEST(CliHelp, WordsAfterACommandAreItsArguments) {
    // Each case gives the arguments and the usage message expected on stderr.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"page", "TemHumKanbanPage", "set", "list", "5"}, "no row 'list' with a Set up on TemHumKanbanPage"},
        {{"page", "TemHumKanbanPage", "save", "diff", "x"}, "save takes one argument: FILE"},
        {{"read", "48", "--trace"}, "read takes one argument: REG"},
        {{"page", "list", "inquire"}, "no page 'list'"},
        {{"--select", "1=a", "--select", "2", "page", "No2Page", "poll"}, "--select needs ID=ITEM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        // The lister returns no ports, so a case that got past parsing would fail on the port
        // instead of giving kUsageError.
        const Captured r = Capture(
            [&](FILE* out, FILE* err) { return cli::Run(c.args, out, err, [] { return std::vector<PortEntry>{}; }); });
        // Every case must give kUsageError, with its own message.
        EXPECT_EQ(r.code, cli::kUsageError);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// survey, in memory: the bus on a memory line, each command's link on it.
struct CliSurvey : ::testing::Test {
    // Puts --port with the memory line's path in front of the arguments. The link factory gives
    // the CLI a wire on that line instead of opening a serial port.
    Captured Run(sim::MemoryLine& line, std::vector<std::string> args) {
        // Inserted at the front so that --port comes before the command, where it is read as a
        // global option.
        args.insert(args.begin(), {"--port", line.path()});
        return Capture([&](FILE* out, FILE* err) {
            return cli::Run(
                args, out, err, [] { return std::vector<PortEntry>{}; },
                [&] { return std::make_unique<Link>(line.MakeWire()); });
        });
    }
    // The bus: a device at 7 and 4800 baud, a waterleak profile at 12 and 9600 baud, and two
    // devices both at address 5 and 9600 baud. Their replies to the same request clash.
    static std::vector<sim::Device::Config> Bus() {
        return {test::DeviceAt(7, 4800), test::ProfileAt("waterleak", 12, 9600), test::DeviceAt(5, 9600),
                test::DeviceAt(5, 9600)};
    }
};

// Found devices go to stdout as found; progress and the garbled reply go to stderr. Exit is 0 when
// something was found and 2 when nothing was.
TEST_F(CliSurvey, DevicesOnStdoutAsFoundProgressOnStderrExitByWhatWasFound) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;
        std::vector<std::string> errHas;
    };
    const std::vector<Case> cases = {
        {{"survey", "--bauds", "4800,9600", "--from", "1", "--to", "15"},
         0,
         "address 7 at 4800 baud: register 0 = 255\n"
         "address 12 at 9600 baud: exception 02 (illegal data address)\n"
         "2 devices found, 1 garbled reply not counted\n",
         {"veltrano-cli: survey of the bus at 4800 baud, addresses 1 to 15\n"
          "veltrano-cli: survey of the bus at 9600 baud, addresses 1 to 15\n",
          "veltrano-cli: address 5 at 9600 baud: garbled reply (CRC mismatch): something answered, not counted\n"}},
        {{"survey", "--bauds", "9600", "--from", "13", "--to", "20"}, 2, "no device found\n", {}},
        {{"survey", "--bauds", "2400", "--from", "7", "--to", "7", "--register", "0x30"}, 2, "no device found\n", {}},
        {{"survey", "--bauds", "4800", "--from", "7", "--to", "7", "--register", "0x30"},
         0,
         "address 7 at 4800 baud: register 48 = 4660\n1 device found\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2] + " " + c.args[4] + ".." + c.args[6]);
        // A fresh memory line per case, so the line's clock and the devices start from zero each
        // time.
        sim::MemoryLine line(Bus());
        // Presets device 0, the one at address 7, so register 0 reads 255 and register 0x30 reads
        // 0x1234, printed as 4660.
        line.device(0).SetRegister(0, 255);
        line.device(0).SetRegister(0x30, 0x1234);
        const Captured r = Run(line, c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.out);
        for (const std::string& has : c.errHas) EXPECT_NE(r.err.find(has), std::string::npos) << r.err;
        // A progress line meant for a live terminal must not appear when stderr is captured.
        EXPECT_EQ(r.err.find("baud: address"), std::string::npos) << "no live line into a file: " << r.err;
    }
}

// Each tail is added after "survey". Both the lister and the link factory fail the test if called,
// so parsing must refuse before any port is touched.
TEST_F(CliSurvey, BadOptionsAreUsageErrorsBeforeAnyPortIsOpened) {
    const std::vector<std::vector<std::string>> bad = {
        {"--bauds", "300"},
        {"--bauds", "57600"},
        {"--bauds", "4800,x"},
        {"--bauds", "4800,,9600"},
        {"--bauds", ""},
        {"--bauds", "2400,"},
        {"--from", "0"},
        {"--to", "248"},
        {"--from", "x"},
        {"--from", "10", "--to", "5"},
        {"--register", "70000"},
        {"--register", "-1"},
        {"now"},
    };
    for (const auto& tail : bad) {
        SCOPED_TRACE(tail[0] + (tail.size() > 1 ? " " + tail[1] : ""));
        std::vector<std::string> args{"survey"};
        args.insert(args.end(), tail.begin(), tail.end());
        const Captured r = Capture([&](FILE* out, FILE* err) {
            // The fourth argument of Run, after the port lister, is the link factory.
            return cli::Run(
                args, out, err,
                [] {
                    ADD_FAILURE() << "ports looked for";
                    return std::vector<PortEntry>{};
                },
                [] {
                    ADD_FAILURE() << "a link made";
                    return std::make_unique<Link>();
                });
        });
        // Every bad option gives kUsageError with stdout empty.
        EXPECT_EQ(r.code, cli::kUsageError) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// --fast: replies end when whole, for the register commands and the survey
// alike. Line time of the memory line at 9600 for a read of one register:
// 8.3 ms out, 1.5 ms turnaround, 7.3 ms back, then 30 ms of quiet unless
// whole; found at the next 10 ms poll (the survey's own wait: 2 ms polls).
TEST_F(CliSurvey, FastEndsRepliesByTheirLength) {
    // lineMs is the memory line's clock after the command, in milliseconds of simulated line time.
    struct Case {
        std::vector<std::string> args;
        int code;
        double lineMs;
    };
    // For the read: 8.3 + 1.5 + 7.3 = 17.1 ms. Then 30 ms of quiet gives 47.1 ms, found at the 50
    // ms poll. With --fast the whole reply is seen at 17.1 ms, found at the 20 ms poll.
    const std::vector<Case> cases = {
        {{"--baud", "9600", "--address", "12", "read", "1"}, 0, 50},
        {{"--fast", "--baud", "9600", "--address", "12", "read", "1"}, 0, 20},
        {{"survey", "--bauds", "9600", "--from", "1", "--to", "1"}, 2, 54},
        {{"--fast", "survey", "--bauds", "9600", "--from", "1", "--to", "1"}, 2, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        // A kanban device at address 12. The survey's only address, 1, has no device, which gives
        // its code 2.
        sim::MemoryLine line(test::ProfileAt("kanban", 12, 9600));
        const Captured r = Run(line, c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        // The clock is simulated, so the times are compared exactly.
        EXPECT_EQ(line.nowMs(), c.lineMs);
    }
}

#ifndef _WIN32  // veltrano-sim and signals to a child: Linux
// The programs themselves: veltrano-sim serving a bus on a pseudo-terminal,
// veltrano-cli surveying it, and Ctrl-C part way.
class WireCliSurvey : public ::testing::Test {
protected:
    // Starts the veltrano-sim program with three devices at different addresses and rates on a
    // pseudo-terminal, linked under bus.
    void SetUp() override {
        bus = ::testing::TempDir() + "/bus" + std::to_string(::getpid());
        // The child's own output goes to bus + ".log", shown when the link never appears.
        sim = std::make_unique<test::Process>(
            std::vector<std::string>{VELTRANO_SIM, "--bus", "kanban@2:2400,co2@7,waterleak@12:9600", "--link", bus},
            bus + ".log");
        // Waits up to 5 s for the link to exist before any test uses it.
        ASSERT_TRUE(test::WaitFor([&] { return test::Exists(bus); }, 5000)) << sim->Log();
    }
    // Starts veltrano-cli with stdout and stderr to files of their own.
    pid_t Start(const std::vector<std::string>& args) {
        // veltrano-cli always gets --port with the simulator's link first, then the test's
        // arguments.
        std::vector<std::string> argv{VELTRANO_CLI, "--port", bus};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargs;
        // The argument vector points into argv's own strings, so argv must outlive the spawn. It
        // ends with a null pointer, as posix_spawn requires.
        for (auto& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Descriptors 1 and 2 of the child are opened on files of their own, so Out and Err can
        // read them while it runs or after.
        posix_spawn_file_actions_addopen(&fa, 1, (bus + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, (bus + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        // cargs[0] is used as the program path and the test's environment is passed on.
        EXPECT_EQ(posix_spawn(&pid, cargs[0], &fa, nullptr, cargs.data(), environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        return pid;
    }
    // Its exit status, waited for up to `ms`; -1 (and killed) when it did not end.
    static int Wait(pid_t pid, int ms) {
        int status = 0;
        // Polls every 10 ms without blocking, so a child that never ends cannot hang the test.
        for (int waited = 0; waited < ms; waited += 10) {
            // A normal exit returns its status; ending by a signal returns -1.
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // After the timeout the child is killed and reaped, so no process outlives the test.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    // Both read the whole file again on each call; the tests call them repeatedly while the child
    // is still writing.
    std::string Out() const { return test::Slurp(bus + ".out"); }
    std::string Err() const { return test::Slurp(bus + ".err"); }

    // Base path for the link, the simulator's log and the CLI's .out and .err files. The pid in it
    // keeps concurrent runs apart.
    std::string bus;
    std::unique_ptr<test::Process> sim;
};

// Each device is found at its own rate, and stdout lists them in address order with the total
// last.
TEST_F(WireCliSurvey, FindsTheBussDevicesEachAtItsRate) {
    const pid_t cli = Start({"survey", "--from", "1", "--to", "15"});
    EXPECT_EQ(Wait(cli, 30000), 0) << Err();
    // The humidity the first two show drifts: its value is not compared.
    const std::vector<std::string> lines = test::Lines(Out());
    // Each entry is checked as the start of its line, so the drifting value after "= " is not
    // compared.
    const std::vector<std::string> starts = {
        "address 2 at 2400 baud: register 0 = ", "address 7 at 4800 baud: register 0 = ",
        "address 12 at 9600 baud: exception 02 (illegal data address)", "3 devices found"};
    ASSERT_EQ(lines.size(), starts.size()) << Out();
    for (size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(lines[i].rfind(starts[i], 0), 0u) << lines[i];
    EXPECT_NE(Err().find("survey of the bus at 2400 baud, addresses 1 to 15\n"), std::string::npos) << Err();
}

// An interrupt mid-sweep prints what was already found and exits with kInterrupted.
TEST_F(WireCliSurvey, CtrlCEndsItWithWhatWasFoundPrinted) {
    // No range or rates are given, so the survey covers its defaults and runs long enough to be
    // interrupted.
    const pid_t cli = Start({"survey"});
    // The device at 2 is found at once; the rest of the sweep would take a minute.
    EXPECT_TRUE(test::WaitFor([&] { return Out().find("address 2 at 2400") != std::string::npos; }, 10000));
    // SIGINT is sent only after the first device has been printed, so exactly one is found.
    kill(cli, SIGINT);
    EXPECT_EQ(Wait(cli, 5000), cli::kInterrupted) << Err();
    const std::vector<std::string> lines = test::Lines(Out());
    ASSERT_EQ(lines.size(), 2u) << Out();
    EXPECT_EQ(lines[0].rfind("address 2 at 2400 baud: register 0 = ", 0), 0u) << lines[0];
    // The summary says the sweep was stopped, so a partial count is not taken for a full one.
    EXPECT_EQ(lines[1], "1 device found (stopped before the end)");
}
#endif

}  // namespace
}  // namespace veltrano
