/*
 * Builds server packets byte by byte from plain records. Each function appends its fields in wire
 * order with the big-endian put helpers, so the order of the calls is the packet's layout.
 * Fixed-size packets start with their id, while variable ones collect a payload first and pass it
 * to Variable, which adds the id and length. Fields shared by two packets are written by putMobile
 * and putContained.
 */
#include "support/WorldPackets.h"

#include "net/PacketManager.h"

#include <algorithm>

namespace qxtest {
namespace {

// Shared by 0x77 and 0x78, so a change to the order here alters both.
void putMobile(Bytes& b, const MobileRecord& m) {
    put32(b, m.serial);
    put16(b, m.body);
    put16(b, m.x);
    put16(b, m.y);
    // A negative height goes out as two's complement: -5 becomes 0xFB.
    put8(b, static_cast<std::uint8_t>(m.z));
    put8(b, m.direction);
    put16(b, m.hue);
    put8(b, m.status);
    put8(b, m.notoriety);
}

void putContained(Bytes& b, const ContainedItem& i) {
    put32(b, i.serial);
    put16(b, i.graphic);
    put8(b, static_cast<std::uint8_t>(i.increment));
    put16(b, i.amount);
    put16(b, i.x);
    put16(b, i.y);
    put32(b, i.container);
    put16(b, i.hue);
}

} // namespace

// The length counts the three header bytes: a payload of 300 gives 303, sent as 0x01 0x2F.
Bytes Variable(std::uint8_t id, const Bytes& payload) {
    Bytes p(3 + payload.size());
    p[0] = id;
    std::copy(payload.begin(), payload.end(), p.begin() + 3);
    p[1] = static_cast<std::uint8_t>(p.size() >> 8);
    p[2] = static_cast<std::uint8_t>(p.size());
    return p;
}

// Works on its own copy, so the caller's packet keeps network order. Fixed-size packets and those
// under three bytes come back unchanged.
Bytes AsHandled(Bytes p) {
    if (p.size() >= 3 && IsVariablePacket(p[0])) PacketStoreLength(p.data(), static_cast<std::uint16_t>(p.size()));
    return p;
}

// Optional fields are announced by high bits of the fields before them: amount in the serial,
// increment in the graphic, direction in x, hue and flags in y. With x = 1000 and direction 3, x
// goes out as 0x83E8 and a byte 3 follows y. The values themselves must leave those bits clear, so
// x stays below 0x8000 and y below 0x4000.
Bytes WorldItemPacket(const WorldItem& i) {
    Bytes b;
    put32(b, i.serial | (i.amount ? 0x80000000u : 0));
    put16(b, i.graphic | (i.increment ? 0x8000 : 0));
    if (i.increment) put8(b, static_cast<std::uint8_t>(i.increment));
    if (i.amount) put16(b, i.amount);
    put16(b, i.x | (i.direction ? 0x8000 : 0));
    put16(b, i.y | (i.hue ? 0x8000 : 0) | (i.flags ? 0x4000 : 0));
    if (i.direction) put8(b, i.direction);
    // Sent in every case, between the optional direction and hue; moving it would shift what the
    // reader takes for each.
    put8(b, static_cast<std::uint8_t>(i.z));
    if (i.hue) put16(b, i.hue);
    if (i.flags) put8(b, i.flags);
    return Variable(0x1A, b);
}

Bytes GroundItemPacket(std::uint32_t serial, int graphic, int x, int y, int z) {
    WorldItem item;
    item.serial = serial;
    item.graphic = static_cast<std::uint16_t>(graphic);
    item.x = static_cast<std::uint16_t>(x);
    item.y = static_cast<std::uint16_t>(y);
    item.z = static_cast<std::int8_t>(z);
    return WorldItemPacket(item);
}

Bytes SoundEffectPacket(std::uint8_t mode, std::uint16_t sound, std::uint16_t x, std::uint16_t y, std::int16_t z) {
    Bytes b{0x54, mode};
    put16(b, sound);
    put16(b, 0);
    put16(b, x);
    put16(b, y);
    put16(b, static_cast<std::uint16_t>(z));
    return b;
}

Bytes GraphicEffectPacket(const GraphicEffect& e) {
    Bytes b{0x70, e.type};
    put32(b, e.source);
    put32(b, e.target);
    put16(b, e.graphic);
    put16(b, e.fromX);
    put16(b, e.fromY);
    put8(b, static_cast<std::uint8_t>(e.fromZ));
    put16(b, e.toX);
    put16(b, e.toY);
    put8(b, static_cast<std::uint8_t>(e.toZ));
    for (const std::uint8_t v : {e.speed, e.duration, e.backwards, e.pingPong, e.fixedDirection, e.explode}) put8(b, v);
    return b;
}

Bytes SequencePacket(std::uint8_t value) { return {0x7B, value}; }

Bytes DeletePacket(std::uint32_t serial) {
    Bytes b{0x1D};
    put32(b, serial);
    return b;
}

// The order differs from putMobile: position comes after hue and status, and direction before z,
// so that helper can't be used here.
Bytes PlayerUpdatePacket(const MobileRecord& m, std::uint16_t map) {
    Bytes b{0x20};
    put32(b, m.serial);
    put16(b, m.body);
    put8(b, 0);
    put16(b, m.hue);
    put8(b, m.status);
    put16(b, m.x);
    put16(b, m.y);
    put16(b, map);
    put8(b, m.direction);
    put8(b, static_cast<std::uint8_t>(m.z));
    return b;
}

Bytes ContainerAddPacket(const ContainedItem& item) {
    Bytes b{0x25};
    putContained(b, item);
    return b;
}

Bytes EquipPacket(std::uint32_t item, std::uint16_t graphic, std::uint8_t layer, std::uint32_t mobile,
                  std::uint16_t hue) {
    Bytes b{0x2E};
    put32(b, item);
    put16(b, graphic);
    put8(b, 0);
    put8(b, layer);
    put32(b, mobile);
    put16(b, hue);
    return b;
}

Bytes ContentsPacket(const std::vector<ContainedItem>& items) {
    Bytes b;
    // The count comes first, so unlike the worn items of 0x78 this list needs no closing zero.
    put16(b, static_cast<std::uint32_t>(items.size()));
    for (const auto& i : items) putContained(b, i);
    return Variable(0x3C, b);
}

Bytes MobileMovingPacket(const MobileRecord& m) {
    Bytes b{0x77};
    putMobile(b, m);
    return b;
}

Bytes MobileIncomingPacket(const MobileRecord& m, const std::vector<WornItem>& worn) {
    Bytes b;
    putMobile(b, m);
    for (const auto& w : worn) {
        put32(b, w.serial);
        // The graphic's top bit says that a hue follows; without it the next item's serial comes
        // straight after the layer.
        put16(b, w.graphic | (w.hue ? 0x8000 : 0));
        put8(b, w.layer);
        if (w.hue) put16(b, w.hue);
    }
    // A zero serial closes the list, so a worn item needs a serial other than 0.
    put32(b, 0);
    return Variable(0x78, b);
}

Bytes CorpseEquipmentPacket(std::uint32_t corpse, const std::vector<std::pair<std::uint8_t, std::uint32_t>>& pairs) {
    Bytes b;
    put32(b, corpse);
    for (const auto& [layer, serial] : pairs) {
        put8(b, layer);
        put32(b, serial);
    }
    // The pairs end with a zero layer and no serial after it.
    put8(b, 0);
    return Variable(0x89, b);
}

Bytes DeathPacket(std::uint32_t mobile, std::uint32_t corpse, std::uint32_t value) {
    Bytes b{0xAF};
    put32(b, mobile);
    put32(b, corpse);
    put32(b, value);
    return b;
}

Bytes SeasonPacket(std::uint8_t season, std::uint8_t fromDesolation) { return {0xBC, season, fromDesolation}; }

Bytes WalkToPacket(int x, int y, int z) {
    Bytes b{0x38};
    put16(b, static_cast<std::uint32_t>(x));
    put16(b, static_cast<std::uint32_t>(y));
    // The low 16 bits are kept, so z = -5 is sent as 0xFFFB.
    put16(b, static_cast<std::uint32_t>(z));
    return b;
}

} // namespace qxtest
