#pragma once
// The test shard's multis and seasons: the small house it places near the player's start at world
// entry, the word "house", which asks the player to place one (multi placement request 0x99), and
// the word "winter", which turns the season (0xBC) to winter (kept until the player logs out).
#include "support/TestShard.h"

#include <cstdint>
#include <string>

namespace qxtest {

inline constexpr std::uint32_t kSmallHouseSerial = 0x40000E00;
inline constexpr std::uint32_t kHousePlacementCursor = 0x00000029;
// The season the word "winter" sends: the world's trees are drawn bare.
inline constexpr std::uint8_t kWinter = 3;

// 0x99: place multi number `multi`, the preview offset by (dx, dy, dz).
Bytes MultiTargetPacket(std::uint32_t cursorId, std::uint16_t multi, std::int16_t dx, std::int16_t dy,
                        std::int16_t dz);
// 0x1A of the small house standing at its place.
Bytes SmallHousePacket();
// Answers the words about multis and seasons; false for any other word.
bool SendSeasonWords(TestShard& shard, const std::string& word);

} // namespace qxtest
