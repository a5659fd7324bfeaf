/*
 * Builds the house packets and answers two words with one packet each, keeping no state.
 */
#include "support/ShardSeasons.h"

#include "fixtures/SeasonArt.h"
#include "support/WorldPackets.h"

namespace qxtest {

Bytes MultiTargetPacket(std::uint32_t cursorId, std::uint16_t multi, std::int16_t dx, std::int16_t dy,
                        std::int16_t dz) {
    Bytes b{0x99, 1};
    put32(b, cursorId);
    // Six bytes are written so far; twelve zeros bring the multi number to offset 18.
    b.resize(18, 0);
    put16(b, multi);
    // Negative offsets travel as two's complement, so -1 is sent as 0xFFFF.
    put16(b, static_cast<std::uint16_t>(dx));
    put16(b, static_cast<std::uint16_t>(dy));
    put16(b, static_cast<std::uint16_t>(dz));
    return b;
}

Bytes SmallHousePacket() {
    using namespace qxfix::seasons;
    // Adding 0x4000 marks the graphic as a multi and not a single item.
    return GroundItemPacket(kSmallHouseSerial, 0x4000 + kSmallHouse, kSmallHouseX, kSmallHouseY);
}

bool SendSeasonWords(TestShard& shard, const std::string& word) {
    if (word == "house")
        shard.SendPacket(MultiTargetPacket(kHousePlacementCursor, qxfix::seasons::kSmallHouse, 0, 0, 0));
    else if (word == "winter")
        shard.SendPacket(SeasonPacket(kWinter, 0));
    else
        return false;
    return true;
}

} // namespace qxtest
