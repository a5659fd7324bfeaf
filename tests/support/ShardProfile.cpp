/*
 * Keeps one editable profile for the player behind a mutex and answers profile packets from it.
 * Mode 0 reads it and mode 1 replaces its body, so the next request shows what the client last
 * wrote. Reset changes the serial and name; the body and the recorded updates outlast it.
 */
#include "support/ShardProfile.h"

#include "core/ByteOrder.h"
#include "support/WorldPackets.h"

namespace qxtest {
namespace {

void putWide(Bytes& b, const std::u16string& text, bool terminated) {
    for (char16_t c : text) put16(b, c);
    if (terminated) put16(b, 0);
}

} // namespace

Bytes ProfilePacket(std::uint32_t serial, const std::string& header, const std::u16string& footer,
                    const std::u16string& body, bool terminated) {
    Bytes payload;
    put32(payload, serial);
    putText(payload, header);
    payload.push_back(0);
    // The footer keeps its zero even when the body is sent without one, because that zero marks
    // where the body starts.
    putWide(payload, footer, true);
    putWide(payload, body, terminated);
    return Variable(0xB8, payload);
}

void ProfileResponder::Reset(std::uint32_t player, const std::string& name) {
    std::lock_guard lock(mutex_);
    player_ = player;
    name_ = name;
}

bool ProfileResponder::Answer(TestShard& shard, const Bytes& packet) {
    if (packet[0] != 0xB8 || packet.size() < 8) return false;
    const std::uint8_t* p = packet.data();
    const std::uint32_t serial = ReadBE32(p + 4);
    std::lock_guard lock(mutex_);
    if (p[3] == 0) {
        if (serial == player_)
            shard.SendPacket(ProfilePacket(serial, name_, kProfileFooter, body_));
        else
            shard.SendPacket(ProfilePacket(serial, "A stranger", u"", u"Nothing is known of this one."));
        return true;
    }
    if (p[3] != 1 || packet.size() < 12) return false;
    // Recorded before the serial is checked, so an update for another serial is listed too but
    // leaves the body alone.
    updates_.push_back(packet);
    if (serial != player_) return true;
    const std::size_t n = ReadBE16(p + 10);
    body_.clear();
    // n counts UTF-16 units, not bytes, and the second test stops at the packet's end if n claims
    // too much: with n = 5 in a 16-byte packet, two units are read.
    for (std::size_t i = 0; i < n && 12 + 2 * i + 1 < packet.size(); ++i)
        body_.push_back(static_cast<char16_t>(ReadBE16(p + 12 + 2 * i)));
    return true;
}

std::vector<Bytes> ProfileResponder::Updates() const {
    std::lock_guard lock(mutex_);
    return updates_;
}

std::u16string ProfileResponder::Body() const {
    std::lock_guard lock(mutex_);
    return body_;
}

} // namespace qxtest
