/*
 * Plays the health bars of the mobiles near the player. Enter stores the player's serial, resets
 * the pet and places two mobiles; Answer then picks the reply by the requested serial: the player
 * from the speech side's live data, the pet from its own changing state, the others from a fixed
 * table. A serial that matches none gives false, so the caller can offer the packet elsewhere.
 */
#include "support/ShardStatus.h"

#include "core/ByteOrder.h"
#include "support/ShardShop.h"
#include "support/ShardTrade.h"

#include <algorithm>

namespace qxtest {
namespace {

constexpr std::uint16_t kPlayerHits = 60;

// The other mobiles the shard places, whose bars a player may drag out too.
struct Bystander {
    std::uint32_t serial;
    const char* name;
    std::uint16_t hits, maxHits;
};
constexpr Bystander kBystanders[] = {{kTravellerSerial, "a traveller", kTravellerHits, kTravellerMaxHits},
                                     {kVendorSerial, kVendorName, 40, 40},
                                     {kTraderSerial, kTraderName, 45, 60}};

// Reads a fixed-width text field, ending at the first zero byte, the field's width or the packet's
// end, so an unterminated name is still bounded.
std::string nameAt(const Bytes& p, std::size_t offset, std::size_t size) {
    std::string s;
    for (std::size_t i = offset; i < p.size() && i < offset + size && p[i] != 0; ++i) s.push_back(static_cast<char>(p[i]));
    return s;
}

} // namespace

// The maximum goes before the current value, the reverse of the argument order MobileStatusPacket
// takes for hit points.
Bytes UpdatePairPacket(std::uint8_t id, std::uint32_t serial, std::uint16_t maximum, std::uint16_t current) {
    Bytes b{id};
    put32(b, serial);
    put16(b, maximum);
    put16(b, current);
    return b;
}

void StatusResponder::Enter(TestShard& shard, const MobileRecord& player) {
    player_ = player.serial;
    petName_ = "a hireling";
    petHits_ = kPetHits;
    const MobileRecord pet{kPetSerial, 400, static_cast<std::uint16_t>(player.x - 2), static_cast<std::uint16_t>(player.y + 2),
                           player.z, 2, 0, 0, 2};
    const MobileRecord traveller{kTravellerSerial, 400, static_cast<std::uint16_t>(player.x + 3),
                                 static_cast<std::uint16_t>(player.y - 1), player.z, 6, 0, 0, 1};
    shard.SendPacket(MobileIncomingPacket(pet, {}));
    shard.SendPacket(MobileIncomingPacket(traveller, {}));
}

bool StatusResponder::Answer(TestShard& shard, const Bytes& p) {
    if (p[0] == 0x34 && p.size() == 10 && p[5] == 4) {
        const std::uint32_t serial = ReadBE32(p.data() + 6);
        // Without a speech side the player's own request drops through to the table and is
        // refused.
        if (serial == player_ && speech_) {
            // A copy, so the values filled in below do not reach the speech side's own statistics.
            StatusBlock stats = speech_->PlayerStats();
            // Stamina and mana follow dexterity and intelligence.
            stats.shown[0] = stats.shown[1] = stats.dexterity;
            stats.shown[2] = stats.shown[3] = stats.intelligence;
            shard.SendPacket(MobileStatusPacket(serial, speech_->PlayerName(), kPlayerHits, kPlayerHits, false, stats));
        } else if (serial == kPetSerial) {
            shard.SendPacket(MobileStatusPacket(serial, petName_, petHits_, kPetMaxHits, true, std::nullopt));
            // The gain is stored at once though its packet goes out later: the first request
            // reports 12 and schedules 14, and a second one inside the delay already reports 14.
            // The cap turns 19 + 2 into 20.
            petHits_ = static_cast<std::uint16_t>(std::min<int>(petHits_ + 2, kPetMaxHits));
            shard.SendPacketAfter(kPetRecoveryMs, UpdatePairPacket(0xA1, serial, kPetMaxHits, petHits_));
        } else {
            const auto* b = std::find_if(std::begin(kBystanders), std::end(kBystanders),
                                         [serial](const Bystander& m) { return m.serial == serial; });
            if (b == std::end(kBystanders)) return false;
            shard.SendPacket(MobileStatusPacket(serial, b->name, b->hits, b->maxHits, false, std::nullopt));
        }
        return true;
    }
    // One id byte, four of serial and thirty of name make the 35; renames of other mobiles are
    // left unanswered.
    if (p[0] == 0x75 && p.size() == 35 && ReadBE32(p.data() + 1) == kPetSerial) {
        petName_ = nameAt(p, 5, 30);
        shard.SendPacket(MobileStatusPacket(kPetSerial, petName_, petHits_, kPetMaxHits, true, std::nullopt));
        return true;
    }
    return false;
}

} // namespace qxtest
