#pragma once
// Server packets of status, combat, light and the quest arrow, for the test shard and the handler
// tests. Variable packets carry their length in network order, as on the wire.
#include "support/WorldPackets.h"

#include <optional>
#include <string>

namespace qxtest {

// The statistics block of a status packet.
struct StatusBlock {
    std::uint8_t sex = 0;
    std::uint16_t strength = 0, dexterity = 0, intelligence = 0;
    std::uint16_t shown[4] = {};
    std::uint32_t gold = 0;
    std::uint16_t armour = 0, weight = 0;
};

Bytes MobileStatusPacket(std::uint32_t serial, const std::string& name, std::uint16_t hits, std::uint16_t maxHits,
                         bool renamable, const std::optional<StatusBlock>& stats); // 0x11
Bytes DeathStatePacket(std::uint8_t state);                                     // 0x2C
Bytes GlobalLightPacket(std::uint8_t level);                                    // 0x4F
Bytes CombatantConfirmedPacket(std::uint32_t serial);                           // 0xAA
Bytes QuestArrowPacket(bool active, std::uint16_t x, std::uint16_t y);          // 0xBA

} // namespace qxtest
