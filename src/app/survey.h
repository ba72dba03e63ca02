#pragma once
// A survey of the bus: one read of one register sent to every address at
// every rate asked for, listing each address that answers with its rate. A
// valid read reply and a valid exception reply both mean a device is there;
// a reply that fails its checks (a CRC that does not check, another address,
// bytes of two devices at once, a device at a neighbouring rate) means
// something answered, and is listed apart, not as a device.
//
// Each address is given one short wait (SurveyWaitMs), not the exchange's
// half second, so that a dead address costs little. The exchanges are the
// link's own: --trace, the link's observers, completion by length and the
// cancel flag all apply. No dialog here: the window and the command line
// show progress (ReportProgress) and the devices as they are found.
//
// The port is left open at the last rate tried: the last rate of the plan
// when the survey ran to its end, the rate under way when it was cancelled.
// deviceAddress is left as it was; UseFound addresses one device found.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modbus/verdict.h"
#include "serial/link.h"

namespace veltrano::app {

struct SurveyPlan {
    std::vector<uint32_t> rates{2400, 4800, 9600};
    uint8_t from = 1, to = 247;  // addresses, both included; 1..247
    uint16_t reg = 0;            // read with a count of 1
};

// An address that answered at a rate: a device (a read's value or the
// exception code it refused with), or something garbled.
struct SurveyHit {
    uint8_t address = 0;
    uint32_t baud = 0;
    ReplyVerdict verdict;  // Ok, Exception, or why the reply was garbled
    uint16_t value = 0;    // the register, when verdict is Ok
    bool device() const { return verdict.ok() || verdict.verdict == Verdict::Exception; }
};

// Polls of the survey's wait: fine enough that a reply is taken soon after
// it is there, coarse enough that the sleeps' overrun stays small.
constexpr int kSurveyPollMs = 2;

// The longest one address is waited for at `rate`: the request (8 bytes) and
// the longest reply (7 bytes, a read of one register) on the wire, 10 bits a
// character, plus the margin: 3.5 characters, the silence a device must hear
// before it may take the request as ended and answer, and 4 ms for its
// turnaround and the receive side's poll; without completion by length also
// the 30 ms of quiet after which the receive side hands a reply over. At
// 9600 that is 53.3 ms (23.3 ms completed by length), so that a sweep of
// 1..247 stays within 15 s; a device slower to answer is missed. Through a
// serial server on the network the wire's own latency is added.
double SurveyWaitMs(uint32_t rate, bool completesByLength);

class Survey {
public:
    Survey(Link& link, std::string path, SurveyPlan plan = {});

    enum class Outcome { Done, PortFailed };
    // Runs the whole plan. A cancel (link.cancel raised) ends it before its
    // next exchange: Cancelled is thrown on, and what was found stays here.
    Outcome Run();

    // Told of each device and each garbled reply as it is met (optional).
    std::function<void(const SurveyHit& hit)> found;
    std::function<void(const SurveyHit& hit)> garbled;

    const std::vector<SurveyHit>& devices() const { return devices_; }
    const std::vector<SurveyHit>& garbledReplies() const { return garbled_; }
    // Why the port did not open at some rate (Outcome::PortFailed).
    const std::string& openError() const { return openError_; }
    const SurveyPlan& plan() const { return plan_; }

private:
    void Ask(uint8_t address, uint32_t rate, int polls);

    Link& link_;
    std::string path_;
    SurveyPlan plan_;
    std::vector<SurveyHit> devices_;
    std::vector<SurveyHit> garbled_;
    std::string openError_;
};

// Opens the port at the rate the device was found at and addresses it:
// what choosing a device of the list does. Returns Link::Reopen's result.
int UseFound(Link& link, const std::string& path, const SurveyHit& device);

// "address 7 at 4800 baud: register 0 = 255",
// "address 12 at 9600 baud: exception 02 (illegal data address)",
// "address 3 at 9600 baud: garbled reply (CRC mismatch)".
std::string DescribeHit(const SurveyHit& hit, uint16_t reg);

}  // namespace veltrano::app
