#pragma once
// Server packets of world objects and movement, built from their layouts for the test shard and
// for handler tests. Variable packets carry their length in network order, as on the wire;
// AsHandled turns it into the machine's order, as a handler sees it.
#include <cstdint>
#include <string_view>
#include <vector>

namespace qxtest {

using Bytes = std::vector<std::uint8_t>;

// Fields appended to a packet's bytes, big-endian.
inline void put8(Bytes& b, std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); }
inline void put16(Bytes& b, std::uint32_t v) {
    put8(b, v >> 8);
    put8(b, v);
}
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}
// A text's bytes as they stand, without a terminator.
inline void putText(Bytes& b, std::string_view text) {
    for (char c : text) put8(b, static_cast<unsigned char>(c));
}

struct WorldItem {
    std::uint32_t serial = 0;
    std::uint16_t graphic = 0;
    std::int8_t increment = 0;  // sent when not 0
    std::uint16_t amount = 0;   // sent when not 0
    std::uint16_t x = 0, y = 0;
    std::int8_t z = 0;
    std::uint8_t direction = 0; // sent when not 0
    std::uint16_t hue = 0;      // sent when not 0
    std::uint8_t flags = 0;     // sent when not 0
};

struct WornItem {
    std::uint32_t serial = 0;
    std::uint16_t graphic = 0;
    std::uint8_t layer = 0;
    std::uint16_t hue = 0; // sent when not 0
};

struct MobileRecord {
    std::uint32_t serial = 0;
    std::uint16_t body = 0;
    std::uint16_t x = 0, y = 0;
    std::int8_t z = 0;
    std::uint8_t direction = 0;
    std::uint16_t hue = 0;
    std::uint8_t status = 0;
    std::uint8_t notoriety = 0;
};

struct ContainedItem {
    std::uint32_t serial = 0;
    std::uint16_t graphic = 0;
    std::int8_t increment = 0;
    std::uint16_t amount = 1;
    std::uint16_t x = 0, y = 0;
    std::uint32_t container = 0;
    std::uint16_t hue = 0;
};

// A packet of the given bytes, with bytes 1-2 set to its length (network order).
Bytes Variable(std::uint8_t id, const Bytes& payload);
Bytes AsHandled(Bytes packet);

Bytes WorldItemPacket(const WorldItem& item);                              // 0x1A
// An item lying at (x, y, z), with nothing more sent.
Bytes GroundItemPacket(std::uint32_t serial, int graphic, int x, int y, int z = 0);
Bytes DeletePacket(std::uint32_t serial);                                   // 0x1D
Bytes PlayerUpdatePacket(const MobileRecord& m, std::uint16_t map = 0);     // 0x20
Bytes ContainerAddPacket(const ContainedItem& item);                        // 0x25
Bytes EquipPacket(std::uint32_t item, std::uint16_t graphic, std::uint8_t layer, std::uint32_t mobile,
                  std::uint16_t hue = 0);                                   // 0x2E
Bytes ContentsPacket(const std::vector<ContainedItem>& items);              // 0x3C
Bytes MobileMovingPacket(const MobileRecord& m);                            // 0x77
Bytes MobileIncomingPacket(const MobileRecord& m, const std::vector<WornItem>& worn); // 0x78
Bytes CorpseEquipmentPacket(std::uint32_t corpse, const std::vector<std::pair<std::uint8_t, std::uint32_t>>& pairs);
Bytes DeathPacket(std::uint32_t mobile, std::uint32_t corpse, std::uint32_t value = 0); // 0xAF
Bytes SeasonPacket(std::uint8_t season, std::uint8_t fromDesolation);       // 0xBC
Bytes WalkToPacket(int x, int y, int z);                                     // 0x38
// Mode 0 sets the ambient loop; other modes play the sound at the location.
Bytes SoundEffectPacket(std::uint8_t mode, std::uint16_t sound, std::uint16_t x, std::uint16_t y, std::int16_t z); // 0x54
// A graphical effect (0x70): its type, ends (serials, 0 for a location, and both locations), art
// and the six bytes speed, duration, backwards, ping-pong, fixed direction and explode.
struct GraphicEffect {
    std::uint8_t type = 0;
    std::uint32_t source = 0, target = 0;
    std::uint16_t graphic = 0;
    std::uint16_t fromX = 0, fromY = 0, toX = 0, toY = 0;
    std::int8_t fromZ = 0, toZ = 0;
    std::uint8_t speed = 0, duration = 0, backwards = 0, pingPong = 0, fixedDirection = 0, explode = 0;
};
Bytes GraphicEffectPacket(const GraphicEffect& e); // 0x70
// 0x7B: 0 starts recording a sequence, n plays it n times.
Bytes SequencePacket(std::uint8_t value);

} // namespace qxtest
