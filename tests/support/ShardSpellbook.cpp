/*
 * Puts one spellbook item in the world and keeps the client's cast packets for a test to read.
 * Reset sets the book's tile and empties the record, so it has to run before Enter, which sends
 * the item there. Answer serves the double click from constants without the lock; the mutex covers
 * the position and the recorded casts, which Casts copies out.
 */
#include "support/ShardSpellbook.h"

#include "core/ByteOrder.h"
#include "fixtures/SpellbookArt.h"
#include "support/PacketBytes.h"
#include "support/ShardItems.h"
#include "support/WorldPackets.h"

namespace qxtest {
namespace {

constexpr std::uint16_t kScrollGraphic = 0x1F2E;
constexpr std::uint32_t kFirstSpellSerial = 0x40000301;

} // namespace

const std::vector<std::uint16_t>& SpellbookResponder::Spells() {
    static const std::vector<std::uint16_t> spells{1, 3, 6, 10, 12};
    return spells;
}

void SpellbookResponder::Reset(int startX, int startY, int startZ) {
    std::lock_guard lock(mutex_);
    x_ = startX + 1;
    y_ = startY + 2;
    z_ = startZ;
    casts_.clear();
}

void SpellbookResponder::Enter(TestShard& shard) {
    std::lock_guard lock(mutex_);
    shard.SendPacket(GroundItemPacket(kSpellbookSerial, qxfix::spellbooks::kSpellbookGraphic, x_, y_, z_));
}

// The first byte is read without a size check, so the packet must not be empty.
bool SpellbookResponder::Answer(TestShard& shard, const Bytes& packet) {
    const std::uint8_t* p = packet.data();
    if (p[0] == 0x06 && packet.size() == 5) {
        if (ReadBE32(p + 1) != kSpellbookSerial) return false;
        shard.SendPacket(OpenContainerPacket(kSpellbookSerial, kSpellbookGump));
        std::vector<ContainedItem> contents;
        std::uint32_t serial = kFirstSpellSerial;
        // Serials count up in list order: spell 6, the third entry, gets 0x40000303.
        for (std::uint16_t spell : Spells())
            contents.push_back({serial++, kScrollGraphic, 0, spell, 0, 0, kSpellbookSerial, 0});
        shard.SendPacket(ContentsPacket(contents));
        return true;
    }
    if (p[0] == 0x12 && packet.size() >= 5 && (p[3] == 0x27 || p[3] == 0x56)) {
        std::lock_guard lock(mutex_);
        casts_.push_back(packet);
        return true;
    }
    return false;
}

std::vector<Bytes> SpellbookResponder::Casts() const {
    std::lock_guard lock(mutex_);
    return casts_;
}

} // namespace qxtest
