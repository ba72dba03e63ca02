/*
 * Runs one request/reply transaction on a Link. Exchange refuses to start once cancel is raised,
 * arms the wire with a completion test when the wire completes by length, sends link.txBuffer,
 * then awaits the reply into link.rxBuffer and records its length. ReplyIsWhole is that completion
 * test: it works out from the request alone how long the reply must be, so the wait can end on the
 * reply's last byte. The Report functions pass events to the link's callbacks and do nothing when
 * none is set.
 */
#include "modbus/exchange.h"

#include <string>
#include <vector>

#include "modbus/crc16.h"
#include "modbus/frames.h"

namespace veltrano {
namespace {

// The request as the wire took it: traced when it all left, else a
// "TX failed" note.
void SendRequest(Link& link, uint16_t length) {
    // Cleared before sending, so a silent or failed exchange leaves no reply length from the
    // previous one.
    link.replyLength = 0;
    const Wire::SendReport sent = link.wire().Send(link.txBuffer, length);
    if (!link.trace) return;
    if (!sent.failure) {
        link.trace("TX", link.txBuffer, length);
        return;
    }
    const std::string note = std::string("TX failed: ") + sent.failure + ", " + std::to_string(sent.sent) + " of " +
                             std::to_string(length) + " bytes sent";
    link.trace(note.c_str(), nullptr, 0);
}

}  // namespace

bool ReplyIsWhole(const uint8_t* request, uint16_t requestLength, const uint8_t* reply, uint16_t n) {
    if (requestLength < 4 || n < 5 || !CrcMatches(reply, n)) return false;
    if (request[0] == 0xFD && request[1] == 0xFD && request[2] == 0xFD)
        return n == 7 && reply[0] == 0xFD && reply[1] == 0xFD && reply[2] == 0xFD;
    if (reply[0] != request[0]) return false;
    const uint8_t function = request[1];
    if (reply[1] == (function | 0x80)) return n == 5;
    if (reply[1] != function) return false;
    switch (function) {
        case fn::kReadHolding:
            // Example: a read of 3 registers carries 0x00 0x03 in request[4] and request[5], so
            // the whole reply is 5 + 2*3 = 11 bytes: address, function, byte count, six data bytes
            // and the two CRC bytes.
            return requestLength >= 8 && n == 5 + 2 * (static_cast<unsigned>(request[4]) << 8 | request[5]);
        case fn::kWriteSingle:
        case fn::kWriteMultiple: return n == 8;
        default: return false;
    }
}

ReplyComplete CompletionFor(const uint8_t* request, uint16_t length) {
    // The request is copied into the lambda, so the test does not depend on txBuffer keeping its
    // contents.
    return [frame = std::vector<uint8_t>(request, request + length)](const uint8_t* reply, uint16_t n) {
        return ReplyIsWhole(frame.data(), static_cast<uint16_t>(frame.size()), reply, n);
    };
}

uint16_t Exchange(Link& link, uint16_t length, int pollMs) { return Exchange(link, length, kReplyPolls, pollMs); }

uint16_t Exchange(Link& link, uint16_t length, int polls, int pollMs) {
    CheckLinkWorkAllowed();
    if (link.cancel && link.cancel->load()) throw Cancelled();
    link.wire().Expect(link.wire().completesByLength() ? CompletionFor(link.txBuffer, length) : nullptr);
    SendRequest(link, length);
    const uint16_t n = link.wire().Await(link.rxBuffer, Link::kBufferSize, ReplyWait{polls, pollMs, link.waiting});
    if (n > 0) {
        link.replyLength = n;
        if (link.trace) link.trace("RX", link.rxBuffer, n);
    }
    return n;
}

void ReportActivity(Link& link, const std::string& what) {
    if (link.activity) link.activity(what);
}

void ReportProgress(Link& link, const std::string& step) {
    if (link.progress) link.progress(step);
}

void ReportOutcome(Link& link, uint8_t function, uint16_t reg, const ReplyVerdict& verdict) {
    if (link.outcome) link.outcome(Outcome{function, reg, verdict});
}

}  // namespace veltrano
