/*
 * Runs the operator's baud-rate test. Run snapshots the port, route, state, panel buttons and
 * result text, then hands over to Scan, and puts all of them back if the operator cancels. Scan
 * sends a short frame at each trial rate, reopening the port through OpenAt each time. If none
 * parses, it tries the register block at address 255 and then at address 0 through RegisterPass. A
 * success fills the address and baud edits, shows a message and leaves the port open; every ending
 * re-enables the port controls through EndScan.
 */
#include "app/baud_scan.h"

#include <cstdio>

#include "app/main_ids.h"
#include "modbus/crc16.h"
#include "modbus/exchange.h"

namespace veltrano::app {

// Names the parity code from the first line-format register; any code above 2 falls to "Error
// Checking".
std::string ParityName(uint8_t parity) {
    switch (parity) {
        case 0: return "No Check";
        case 1: return "Odd Parity Check";
        case 2: return "Parity Check";
        default: return "Error Checking";
    }
}

BaudRateTest::BaudRateTest(ui::Dialog& window, Link& link, ConnectionState& state, ConnectionPanel& panel,
                           std::function<std::string()> selectedPortPath)
    : window_(window), link_(link), state_(state), panel_(panel), selectedPortPath_(std::move(selectedPortPath)) {}

// Undoes OpenAt's disabling of the test button and the port list. Every ending of a scan goes
// through it: success, nothing found, a failed open or a cancel.
void BaudRateTest::EndScan() {
    window_.Enable(kTestBaudRate, true);
    window_.Enable(kPortList, true);
}

// An empty path fails without trying to open, and a failed open adds the wire's own error text
// when it has one. Either failure shows a warning, ends the scan and returns false, so Scan
// returns PortFailed at once.
bool BaudRateTest::OpenAt(const std::string& path, uint32_t rate) {
    if (path.empty() || !link_.Reopen(path, rate)) {
        std::string text = "Serial port open failed!";
        if (!path.empty()) {
            if (const std::string why = link_.wire().OpenErrorText(); !why.empty()) text += "\n" + why;
        } else {
            text += "\nNo serial port is selected.";
        }
        text_ = text;
        window_.MessageBox(text, "Warning", ui::Icon::Question, ui::Buttons::Ok);
        EndScan();
        return false;
    }
    window_.Enable(kTestBaudRate, false);
    window_.Enable(kPortList, false);
    return true;
}

namespace {
std::string Format(const char* pattern, int a, int b) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}
}  // namespace

std::string BaudRateTest::RateWords(uint32_t rate) const {
    return serverRate_ ? "the server's rate" : std::to_string(rate) + " baud";
}

std::string BaudRateTest::ServerRateNote() const {
    return serverRate_ ? "\r\nThe line rate is the serial server's own setting." : "";
}

// Reads the five communication registers through routeAddress on the port as it is already open. A
// reply longer than 3 bytes that does not parse counts as garbled. On success the line format
// picks the message: second value 0 and third 1 is normal, and anything else gets the stop-bit
// warning.
bool BaudRateTest::RegisterPass(uint8_t routeAddress, const char* format, const char* normalCaption) {
    ReportActivity(link_,
                   "communication registers at address " + std::to_string(routeAddress) + ", " + RateWords(9600));
    const uint16_t n = panel_.Exchange(RegisterBlockRead(routeAddress));
    const bool parsed = panel_.ParseRegisterBlock(link_.rxBuffer, n, routeAddress);
    if (n > 3 && !parsed) ++garbled_;
    if (!parsed || n <= 3) return false;
    window_.SetItemInt(kAddressEdit, link_.deviceAddress);
    window_.SetItemInt(kBaudEdit, state_.currentBaud);
    text_ =
        Format(format, link_.deviceAddress, static_cast<int>(state_.currentBaud)) + ParityName(state_.lineFormat[0]);
    const bool normal = state_.lineFormat[1] == 0 && state_.lineFormat[2] == 1;
    if (normal) {
        text_ += ServerRateNote();
        window_.MessageBox(text_, normalCaption, ui::Icon::None, ui::Buttons::Ok);
    } else {
        text_ += "\r\nStop bit exception,please reconfigure address or baud rate" + ServerRateNote();
        window_.MessageBox(text_, "Abnormal test results", ui::Icon::Question, ui::Buttons::Ok);
    }
    EndScan();
    panel_.EnableButtons(true);
    return true;
}

BaudRateTest::Outcome BaudRateTest::Run() {
    // A cancel (between two exchanges) leaves the port and the routes as
    // they were before the test: no route was found meanwhile.
    struct Before {
        bool open;
        std::string path;
        uint32_t rate;
        uint8_t address;
        ConnectionState state;
        bool panel;
        std::string text;
    } before{link_.portOpen.load(),
             link_.wire().devicePath(),
             link_.wire().baudRate(),
             link_.deviceAddress,
             state_,
             window_.IsEnabled(kInquireAddress),
             text_};
    try {
        return Scan();
    } catch (const Cancelled&) {
        // A port that was closed stays closed. An open one goes back to its old path and rate
        // rather than staying at the rate of the last try.
        if (before.open) {
            link_.Reopen(before.path, before.rate);
        } else {
            link_.portOpen = false;
            link_.wire().Close();
        }
        link_.deviceAddress = before.address;
        state_ = before.state;
        panel_.EnableButtons(before.panel);
        text_ = before.text;
        EndScan();
        // Rethrown so that the caller still sees the cancel.
        throw;
    }
}

BaudRateTest::Outcome BaudRateTest::Scan() {
    state_.broadcastRoute = false;
    state_.zeroAddressRoute = false;
    // Both route flags are cleared first, so the short frame stays the route unless this scan
    // finds a register route.
    text_.clear();
    garbled_ = 0;
    const std::string path = selectedPortPath_();
    // A raw network port's rate is the serial server's own: each pass runs
    // once, at it, and the wire keeps the rate it had.
    const uint32_t had = link_.wire().baudRate();
    serverRate_ = false;

    // On a port that sets its rate, 2400, 4800 and 9600 each get one short frame. On a server-rate
    // port the first pass reopens at had, tries once and breaks.
    for (uint32_t rate : {2400u, 4800u, 9600u}) {
        if (!OpenAt(path, rate)) return Outcome::PortFailed;
        if (!link_.wire().setsLineRate()) {
            serverRate_ = true;
            if (!OpenAt(path, had)) return Outcome::PortFailed;
        }
        ReportActivity(link_, "short frame at " + RateWords(rate));
        const uint16_t n = panel_.Exchange(ShortFrame(0, 0));
        const bool parsed = panel_.ParseShortFrame(link_.rxBuffer, n);
        if (n > 3 && !parsed) ++garbled_;
        if (parsed) {
            window_.SetItemInt(kAddressEdit, link_.deviceAddress);
            window_.SetItemInt(kBaudEdit, state_.currentBaud);
            text_ =
                Format("Device address：%d  BaudRate：%d", link_.deviceAddress, static_cast<int>(state_.currentBaud)) +
                ServerRateNote();
            window_.MessageBox(text_, "Test Result", ui::Icon::None, ui::Buttons::Ok);
            EndScan();
            panel_.EnableButtons(true);
            return Outcome::ShortFrame;
        }
        if (serverRate_) break;
    }

    // The register passes run at 9600, or at the rate the wire had before the scan if the port
    // does not take ours.
    const uint32_t routeRate = serverRate_ ? had : 9600;
    if (!OpenAt(path, routeRate)) return Outcome::PortFailed;
    if (RegisterPass(0xFF, "Soil Transmitter\r\nAddress：%d  BaudRate：%d\r\n", "Test Result")) {
        state_.broadcastRoute = true;
        // The edits already show the address the device reported, but later register transactions
        // go out to 0xFF, the route's address.
        link_.deviceAddress = 0xFF;
        return Outcome::Broadcast;
    }

    if (!OpenAt(path, routeRate)) return Outcome::PortFailed;
    if (RegisterPass(0x00, "Soil Transmitter\r\nAddress：%d  Baudrate：%d\r\n", "Test Results")) {
        state_.zeroAddressRoute = true;
        link_.deviceAddress = 0x00;
        return Outcome::ZeroAddress;
    }

    EndScan();
    text_ = "End of Test UnKnow BaudRate";
    // Replies that came but made no sense are what two devices answering
    // the same request at once sound like.
    if (garbled_ > 0)
        text_ +=
            "\r\nReplies came garbled: more than one device may be answering on this bus. A survey lists them "
            "one by one (Port > Find devices on the bus…, or veltrano-cli survey).";
    window_.MessageBox(text_, "Test Result", ui::Icon::None, ui::Buttons::Ok);
    return Outcome::NothingFound;
}

}  // namespace veltrano::app
