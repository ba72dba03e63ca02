#pragma once
// Several simulated devices on one line: what the master hears when more
// than one of them answers the same request (the broadcast routes and the
// short frame reach every device that speaks them). Both transports of the
// simulated bus, in memory and on the pseudo-terminal, use it.

#include <algorithm>
#include <vector>

#include "modbus/crc16.h"
#include "sim/device.h"

namespace veltrano::sim {

// Two drivers on one RS-485 pair: the receiver hears neither reply but a mix,
// here each byte the OR of the bytes sent in that character time, as long as
// the longest reply and starting with the earliest. The drivers are never in
// step to the bit, so even replies that are the same byte for byte are not
// heard as one: a mix that happens to check is heard with its last byte
// damaged. A reply's own split or delay fault is not kept in the mix.
inline Device::Reply Collide(const std::vector<Device::Reply>& replies) {
    Device::Reply mixed;
    if (replies.empty()) return mixed;
    mixed.delayMs = replies.front().delayMs;
    for (const Device::Reply& r : replies) {
        mixed.delayMs = std::min(mixed.delayMs, r.delayMs);
        if (r.bytes.size() > mixed.bytes.size()) mixed.bytes.resize(r.bytes.size(), 0);
        for (size_t i = 0; i < r.bytes.size(); ++i) mixed.bytes[i] |= r.bytes[i];
    }
    if (mixed.bytes.size() >= 4 && CrcMatches(mixed.bytes.data(), static_cast<uint32_t>(mixed.bytes.size())))
        mixed.bytes.back() ^= 0xFF;
    return mixed;
}

}  // namespace veltrano::sim
