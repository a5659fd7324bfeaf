/*
 * Builds server packets field by field in wire order. The fixed-length ones begin with their id,
 * while the status packet hands its body to Variable together with the id.
 */
#include "support/StatusPackets.h"

namespace qxtest {

Bytes MobileStatusPacket(std::uint32_t serial, const std::string& name, std::uint16_t hits, std::uint16_t maxHits,
                         bool renamable, const std::optional<StatusBlock>& stats) {
    Bytes b;
    put32(b, serial);
    // The name takes exactly 30 bytes: "Ann" is followed by 27 zeros, and a name of 30 or more
    // characters is cut and has no closing zero.
    for (std::size_t i = 0; i < 30; ++i) put8(b, i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
    put16(b, hits);
    put16(b, maxHits);
    put8(b, renamable ? 1 : 0);
    // Tells the reader whether the statistics block follows.
    put8(b, stats ? 1 : 0);
    if (stats) {
        put8(b, stats->sex);
        put16(b, stats->strength);
        put16(b, stats->dexterity);
        put16(b, stats->intelligence);
        for (std::uint16_t v : stats->shown) put16(b, v);
        put32(b, stats->gold);
        put16(b, stats->armour);
        put16(b, stats->weight);
    }
    return Variable(0x11, b);
}

Bytes DeathStatePacket(std::uint8_t state) { return {0x2C, state}; }

Bytes GlobalLightPacket(std::uint8_t level) { return {0x4F, level}; }

Bytes CombatantConfirmedPacket(std::uint32_t serial) {
    Bytes b{0xAA};
    put32(b, serial);
    return b;
}

Bytes QuestArrowPacket(bool active, std::uint16_t x, std::uint16_t y) {
    Bytes b{0xBA, static_cast<std::uint8_t>(active ? 1 : 0)};
    put16(b, x);
    put16(b, y);
    return b;
}

} // namespace qxtest
