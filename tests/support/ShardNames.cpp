/*
 * Recognises a name request by its first byte and replies with a fixed-length packet for the
 * trader or the vendor.
 */
#include "support/ShardNames.h"

#include "support/ShardShop.h"
#include "support/ShardTrade.h"

#include <algorithm>

namespace qxtest {

Bytes NameReplyPacket(std::uint32_t serial, const std::string& name) {
    constexpr std::size_t kNameBytes = 30, kLength = 7 + kNameBytes;
    Bytes p(kLength, 0);
    p[0] = 0x98;
    p[1] = static_cast<std::uint8_t>(kLength >> 8);
    p[2] = static_cast<std::uint8_t>(kLength);
    for (int i = 0; i < 4; ++i) p[3 + i] = static_cast<std::uint8_t>(serial >> (24 - 8 * i));
    // Copies at most 29 characters into the zero-filled field, so a longer name is cut and the
    // last byte stays zero.
    std::copy_n(name.begin(), std::min(name.size(), kNameBytes - 1), p.begin() + 7);
    return p;
}

bool AnswerNameRequest(TestShard& shard, const Bytes& packet) {
    if (packet.empty() || packet[0] != 0x98) return false;
    // Too short to hold a serial, but still claimed as a name request, so nothing is read past the
    // end.
    if (packet.size() < 7) return true;
    const std::uint32_t serial = (std::uint32_t{packet[3]} << 24) | (std::uint32_t{packet[4]} << 16) |
                                 (std::uint32_t{packet[5]} << 8) | packet[6];
    if (serial == kTraderSerial) shard.SendPacket(NameReplyPacket(serial, kTraderName));
    if (serial == kVendorSerial) shard.SendPacket(NameReplyPacket(serial, kVendorName));
    return true;
}

} // namespace qxtest
