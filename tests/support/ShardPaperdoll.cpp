/*
 * Sends the player's worn things at world entry and later answers a double click on the player
 * with the paperdoll. Enter must run first: it stores the serial and name that Answer uses, and
 * until then the zero serial makes Answer refuse.
 */
#include "support/ShardPaperdoll.h"

#include "core/ByteOrder.h"
#include "fixtures/ContainerArt.h"
#include "fixtures/PaperdollArt.h"
#include "fixtures/WorldWriter.h"
#include "support/WorldPackets.h"

namespace qxtest {

Bytes OpenPaperdollPacket(std::uint32_t serial, const std::string& name, std::uint8_t flags) {
    Bytes b{0x88};
    put32(b, serial);
    // Pads with zeros up to 60 bytes; a name of 60 characters or more fills the field and leaves
    // no zero after it.
    for (std::size_t i = 0; i < 60; ++i) put8(b, i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
    put8(b, flags);
    return b;
}

void PaperdollResponder::Enter(TestShard& shard, std::uint32_t player, const std::string& name) {
    player_ = player;
    name_ = name;
    const auto worn = [&](std::uint32_t serial, int graphic, std::uint16_t hue, std::uint8_t layer) {
        ShardItem item{serial, static_cast<std::uint16_t>(graphic), 1, hue, player, 0, 0, 0, layer};
        items_.Wear(item);
        shard.SendPacket(ItemPacket(item));
    };
    worn(kWornShirtSerial, qxfix::world::kShirt, 0, 5);
    worn(kWornTrousersSerial, qxfix::paperdoll::kTrousers, 0, 4);
    worn(kWornCloakSerial, qxfix::containers::kCloak, kWornCloakHue, 20);
    worn(kWornBackpackSerial, qxfix::containers::kBackpack, 0, 21);
}

bool PaperdollResponder::Answer(TestShard& shard, const Bytes& packet) {
    if (packet.size() != 5 || packet[0] != 0x06) return false;
    // The mask drops the top bit, so 0x80000001 and 0x00000001 count as the same serial.
    if ((ReadBE32(packet.data() + 1) & 0x7FFFFFFF) != player_ || player_ == 0) return false;
    shard.SendPacket(OpenPaperdollPacket(player_, name_, 0));
    return true;
}

} // namespace qxtest
