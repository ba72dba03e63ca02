#pragma once
// The one request/reply rule every exchange follows: the wire drops what is
// left of earlier replies and sends the request, then the reply is awaited
// for up to 50 rounds of 10 ms; the first one that finds a reply ends the
// wait. Nothing is retried.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "serial/link.h"

namespace veltrano {

constexpr int kReplyPolls = 50;
constexpr int kReplyPollMs = 10;

// The operator cancelled the work under way (link.cancel was raised): the
// exchange that was to come next was not started.
struct Cancelled : std::runtime_error {
    Cancelled() : std::runtime_error("cancelled") {}
};

// What a whole reply to `request` is: a read of N registers 5 + 2N bytes, a
// write 8, an exception 5, the FD FD FD short frame 7; each from the
// request's address (the short frame's FD FD FD) and function, with a CRC
// that checks. Anything else has no length known (always false).
bool ReplyIsWhole(const uint8_t* request, uint16_t requestLength, const uint8_t* reply, uint16_t n);
ReplyComplete CompletionFor(const uint8_t* request, uint16_t length);

// Sends the `length` bytes at the start of link.txBuffer and returns the
// reply length (0: no reply); the reply is in link.rxBuffer.
// Pages with a block read of their own poll at another interval.
uint16_t Exchange(Link& link, uint16_t length, int pollMs = kReplyPollMs);
// The same with a wait of its own: `polls` rounds of `pollMs` (the bus
// survey's short wait for each address).
uint16_t Exchange(Link& link, uint16_t length, int polls, int pollMs);

// Tells the link's observers what is tried next, and how a transaction ended.
void ReportActivity(Link& link, const std::string& what);
void ReportOutcome(Link& link, uint8_t function, uint16_t reg, const ReplyVerdict& verdict);
// Tells the link's observer which step of a longer piece of work is under way.
void ReportProgress(Link& link, const std::string& step);

}  // namespace veltrano
