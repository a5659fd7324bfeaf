#pragma once
// Answers item requests as a game server does: it keeps where every item of the world entry lies
// (on the ground or in a container), opens the ground backpack (0x06 with 0x24 and 0x3C), takes
// pick-ups (0x07; a pile picked up in part leaves its rest behind under a new serial) and answers
// drops (0x08) with 0x29 and the item where it went: on the ground (0x1A), in a container (0x25)
// or merged into a pile. One scripted item is never given: its pick-up is refused with 0x27, and so
// is a pick-up of an unknown item; a drop it cannot place is refused with 0x28 and the item goes
// back where it lay.
#include "support/TestShard.h"
#include "support/WorldPackets.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace qxtest {

// The backpack on the ground two tiles west of the start location, and what lies about the start.
inline constexpr std::uint32_t kGroundBackpackSerial = 0x40000100;
inline constexpr std::uint32_t kBackpackCoinsSerial = 0x40000101;
inline constexpr std::uint32_t kGroundCoinsSerial = 0x40000110;  // 500 coins south-west of the start
inline constexpr std::uint32_t kBoltedBottleSerial = 0x40000111; // two tiles north, refused: it does not belong to the player
inline constexpr std::uint32_t kTableSerial = 0x40000112;        // a table north-east of the start
inline constexpr std::uint8_t kBoltedReason = 3;

struct ShardItem {
    std::uint32_t serial = 0;
    std::uint16_t graphic = 0;
    std::uint16_t amount = 1;
    std::uint16_t hue = 0;
    std::uint32_t container = 0; // 0: on the ground; the mobile for a worn item
    std::uint16_t x = 0, y = 0;
    std::int8_t z = 0;
    std::uint8_t layer = 0; // worn on this layer of the container mobile
};

Bytes OpenContainerPacket(std::uint32_t serial, std::uint16_t gumpArt); // 0x24
// 0x1A for an item on the ground, 0x25 for one in a container, 0x2E for a worn one.
Bytes ItemPacket(const ShardItem& item);

class ItemResponder {
public:
    // The items at the world entry about a start location.
    void Reset(int startX, int startY, int startZ);
    // Sends the items that lie on the ground.
    void Enter(TestShard& shard);
    // An item worn by a mobile: it is picked up like any other, and a backpack worn takes drops.
    void Wear(const ShardItem& item);
    // Answers 0x06 on a backpack, 0x07, 0x08 and the wear request 0x13 (with 0x2E); false for any
    // other packet. Runs on the shard's thread.
    bool Answer(TestShard& shard, const Bytes& packet);

    // A container the world entry does not hold that takes drops like the backpack (a trade side).
    void AddDropContainer(std::uint32_t serial);

    std::optional<ShardItem> Find(std::uint32_t serial) const;
    std::optional<ShardItem> InHand() const;
    Bytes BackpackContents(std::uint32_t backpack = kGroundBackpackSerial) const; // 0x3C

private:
    void PickUp(TestShard& shard, std::uint32_t serial, std::uint16_t amount);
    void WearInHand(TestShard& shard, std::uint32_t serial, std::uint8_t layer, std::uint32_t mobile);
    void Drop(TestShard& shard, std::uint32_t serial, std::uint16_t x, std::uint16_t y, std::int8_t z,
              std::uint32_t container);

    mutable std::mutex mutex_;
    std::map<std::uint32_t, ShardItem> items_;
    std::optional<ShardItem> inHand_;
    std::set<std::uint32_t> dropContainers_;
    std::uint32_t nextSerial_ = 0x40000200;
};

} // namespace qxtest
