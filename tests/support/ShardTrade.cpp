/*
 * Plays the other side of a secure trade through packets alone. Enter clears the record, stores
 * the player's serial and places the trader; a double click on the trader then sets up both
 * containers and opens the window. Later trade packets are recorded first and answered by their
 * action byte. The mutex guards the player's serial and the record, and is released before
 * anything is sent.
 */
#include "support/ShardTrade.h"

#include "core/ByteOrder.h"
#include "fixtures/ContainerArt.h"
#include "fixtures/ShopArt.h"

namespace qxtest {

// The flag byte tells whether a name follows, and a zero byte ends the body either way, so a
// nameless body is 15 bytes.
Bytes SecureTradePacket(std::uint8_t action, std::uint32_t serial, std::uint32_t first, std::uint32_t second,
                        const std::optional<std::string>& name) {
    Bytes b;
    put8(b, action);
    put32(b, serial);
    put32(b, first);
    put32(b, second);
    put8(b, name ? 1 : 0);
    if (name)
        for (char c : *name) put8(b, static_cast<std::uint8_t>(c));
    put8(b, 0);
    return Variable(0x6F, b);
}

void TradeResponder::Enter(TestShard& shard, std::uint32_t player, int startX, int startY, int startZ) {
    {
        std::lock_guard lock(mutex_);
        received_.clear();
        player_ = player;
    }
    const MobileRecord trader{kTraderSerial, 400, static_cast<std::uint16_t>(startX),
                              static_cast<std::uint16_t>(startY + 4), static_cast<std::int8_t>(startZ), 0, 0x0021, 0, 1};
    shard.SendPacket(MobileIncomingPacket(trader, {}));
}

bool TradeResponder::Answer(TestShard& shard, const Bytes& p) {
    if (p.empty()) return false;
    if (p[0] == 0x06 && p.size() == 5 && ReadBE32(p.data() + 1) == kTraderSerial) {
        using namespace qxfix;
        const auto box = static_cast<std::uint16_t>(trade::kContainerGraphic);
        // The trade containers lie in the player, as a server keeps them.
        const std::uint32_t player = [this] {
            std::lock_guard lock(mutex_);
            return player_;
        }();
        // Both containers go out before the cloak, which names one of them as its parent, and
        // before the packet that opens the trade on them.
        for (std::uint32_t serial : {kOwnTradeSerial, kTraderTradeSerial})
            shard.SendPacket(ContainerAddPacket({serial, box, 0, 1, 0, 0, player, 0}));
        shard.SendPacket(ContainerAddPacket(
            {kOfferedCloakSerial, static_cast<std::uint16_t>(containers::kCloak), 0, 1, 40, 20, kTraderTradeSerial,
             static_cast<std::uint16_t>(containers::kCloakHue)}));
        items_.AddDropContainer(kOwnTradeSerial);
        shard.SendPacket(SecureTradePacket(0, kTraderSerial, kOwnTradeSerial, kTraderTradeSerial, kTraderName));
        return true;
    }
    // Eight bytes cover the id, length, action and serial; anything shorter is refused and not
    // recorded.
    if (p[0] != 0x6F || p.size() < 8) return false;
    {
        std::lock_guard lock(mutex_);
        received_.push_back(p);
    }
    const std::uint8_t action = p[3];
    // An accept gets two packets, the update and then the close, while a cancel gets the close
    // alone. Other actions are recorded without a reply.
    if (action == 2) shard.SendPacket(SecureTradePacket(2, kOwnTradeSerial, 1, 1));
    if (action == 1 || action == 2) shard.SendPacket(SecureTradePacket(1, kOwnTradeSerial, 0, 0));
    return true;
}

std::vector<Bytes> TradeResponder::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

} // namespace qxtest
