#pragma once
// "Test Baud Rate": finds the device on the selected port by trying the
// short-frame inquiry at 2400, 4800 and 9600, then the communication
// registers at address 255 and at address 0 (both at 9600). The route that
// answers is left in force with the port open. On a port whose rate is the
// serial server's own (raw over the network) each is tried once, at it.
#include <functional>
#include <string>

#include "app/connection_panel.h"

namespace veltrano::app {

std::string ParityName(uint8_t parity);

class BaudRateTest {
public:
    enum class Outcome { ShortFrame, Broadcast, ZeroAddress, NothingFound, PortFailed };

    BaudRateTest(ui::Dialog& window, Link& link, ConnectionState& state, ConnectionPanel& panel,
                 std::function<std::string()> selectedPortPath);

    // Runs the test. A cancel of the operator's (Cancelled, thrown on to
    // the caller) leaves the port open as it was before, on the same route.
    Outcome Run();
    // The text of the result message of the last run.
    const std::string& resultText() const { return text_; }

private:
    Outcome Scan();
    bool OpenAt(const std::string& path, uint32_t rate);
    void EndScan();
    bool RegisterPass(uint8_t routeAddress, const char* format, const char* normalCaption);
    // "4800 baud", or "the server's rate" on a port whose rate is not ours to set.
    std::string RateWords(uint32_t rate) const;
    // The result's second line on such a port ("" otherwise).
    std::string ServerRateNote() const;

    ui::Dialog& window_;
    Link& link_;
    ConnectionState& state_;
    ConnectionPanel& panel_;
    std::function<std::string()> selectedPortPath_;
    std::string text_;
    int garbled_ = 0;          // replies of this test that made no sense
    bool serverRate_ = false;  // the port in test does not take our rate
};

}  // namespace veltrano::app
