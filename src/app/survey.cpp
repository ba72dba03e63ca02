/*
 * Sweeps a range of addresses at each rate of a plan, sending a one-register read to each address
 * and sorting the answers into devices and garbled replies. Run reopens the link at every rate,
 * turns one short wait into a poll count, and calls Ask per address. Ask builds the request in the
 * link's transmit buffer, runs the exchange, checks the reply and files the hit. Hits accumulate
 * in the Survey across all rates, and the found and garbled callbacks hear each one as it is
 * filed.
 */
#include "app/survey.h"

#include <cmath>
#include <cstdio>

#include "modbus/exchange.h"
#include "modbus/frames.h"
#include "modbus/reply_checks.h"

namespace veltrano::app {
namespace {

constexpr double kLongestReplyBytes = 7;  // address, 03, byte count, one register, CRC
constexpr double kFrameGapChars = 3.5;
constexpr double kTurnaroundMs = 4;
constexpr double kBurstEndMs = 30;  // the receive side's 30 quiet polls

}  // namespace

double SurveyWaitMs(uint32_t rate, bool completesByLength) {
    // One character is 10 bits, so 10000 / rate milliseconds; a rate of 0 is taken as 9600, about
    // 1.042 ms a character.
    const double charMs = 10000.0 / (rate ? rate : 9600);
    // At 9600: (8 + 7 + 3.5) characters × 1.042 ms = 19.3 ms on the wire, before the turnaround
    // and burst-end margins are added.
    const double onWire = (kReadRequestLength + kLongestReplyBytes + kFrameGapChars) * charMs;
    return onWire + kTurnaroundMs + (completesByLength ? 0 : kBurstEndMs);
}

Survey::Survey(Link& link, std::string path, SurveyPlan plan)
    : link_(link), path_(std::move(path)), plan_(std::move(plan)) {}

Survey::Outcome Survey::Run() {
    // An inverted range gives no addresses, yet each rate is still opened; from and to are
    // promoted to int, so the count is at most 255.
    const int count = plan_.to >= plan_.from ? plan_.to - plan_.from + 1 : 0;
    for (uint32_t rate : plan_.rates) {
        // A port that fails to open at any rate ends the whole survey; hits from earlier rates
        // stay in devices_ and garbled_.
        if (!link_.Reopen(path_, rate)) {
            openError_ = link_.wire().OpenErrorText();
            return Outcome::PortFailed;
        }
        const std::string at = std::to_string(rate) + " baud";
        ReportActivity(link_, "survey of the bus at " + at);
        // A server on the network hands a reply on later than the line has it.
        const double waitMs = SurveyWaitMs(rate, link_.wire().completesByLength()) + link_.wire().ExtraLatencyMs();
        // Rounded up so the wait is never cut short, e.g. 53.3 ms over 2 ms polls gives 27 polls.
        const int polls = static_cast<int>(std::ceil(waitMs / kSurveyPollMs));
        for (int k = 0; k < count; ++k) {
            // from + k never passes to, so the cast to uint8_t loses nothing.
            const uint8_t address = static_cast<uint8_t>(plan_.from + k);
            ReportProgress(link_, at + ": address " + std::to_string(address) + " of " + std::to_string(plan_.to));
            Ask(address, rate, polls);
        }
    }
    return Outcome::Done;
}

void Survey::Ask(uint8_t address, uint32_t rate, int polls) {
    const uint16_t length = BuildReadRequest(link_.txBuffer, address, plan_.reg, 1);
    const uint16_t n = Exchange(link_, length, polls, kSurveyPollMs);
    SurveyHit hit;
    hit.address = address;
    hit.baud = rate;
    uint8_t value[2] = {0, 0};
    hit.verdict = CheckReadReply(link_.txBuffer, link_.rxBuffer, n, value);
    // The register's two bytes are taken high byte first.
    hit.value = static_cast<uint16_t>(value[0] << 8 | value[1]);
    // Every exchange is reported, silent ones included, before silence is dropped below.
    ReportOutcome(link_, fn::kReadHolding, plan_.reg, hit.verdict);
    // No reply makes no hit at all; only something that answered is listed.
    if (hit.verdict.verdict == Verdict::NoReply) return;
    if (hit.device()) {
        devices_.push_back(hit);
        if (found) found(hit);
    } else {
        garbled_.push_back(hit);
        if (garbled) garbled(hit);
    }
}

int UseFound(Link& link, const std::string& path, const SurveyHit& device) {
    const int ok = link.Reopen(path, device.baud);
    // deviceAddress is set even when Reopen fails; the returned value is the only sign of that.
    link.deviceAddress = device.address;
    return ok;
}

std::string DescribeHit(const SurveyHit& hit, uint16_t reg) {
    std::string text = "address " + std::to_string(hit.address) + " at " + std::to_string(hit.baud) + " baud: ";
    if (hit.verdict.ok()) return text + "register " + std::to_string(reg) + " = " + std::to_string(hit.value);
    if (hit.verdict.verdict == Verdict::Exception) {
        char code[8];
        std::snprintf(code, sizeof code, "%02X", hit.verdict.exception);
        const std::string name = ExceptionName(hit.verdict.exception);
        // The name in brackets is left out when ExceptionName gives an empty string.
        return text + "exception " + code + (name.empty() ? "" : " (" + name + ")");
    }
    return text + "garbled reply (" + DescribeVerdict(hit.verdict) + ")";
}

}  // namespace veltrano::app
