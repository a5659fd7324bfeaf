#pragma once
// The paperdoll side of the test shard: the player enters the world wearing a shirt, trousers, a
// hued cloak and a backpack (layer 21), kept by the item responder so that they can be taken off,
// dropped and worn again (0x13, answered with 0x2E); a double click on the player (0x06, also with
// the desktop's bit 0x80000000) is answered with the open-paperdoll packet 0x88.
#include "support/ShardItems.h"
#include "support/TestShard.h"

#include <cstdint>
#include <string>

namespace qxtest {

inline constexpr std::uint32_t kWornShirtSerial = 0x40000F20, kWornTrousersSerial = 0x40000F21,
                               kWornCloakSerial = 0x40000F22, kWornBackpackSerial = 0x40000F23;
inline constexpr std::uint16_t kWornCloakHue = 38;

// 0x88: serial, the 60-byte name text, the flag byte (1 in war mode).
Bytes OpenPaperdollPacket(std::uint32_t serial, const std::string& name, std::uint8_t flags);

class PaperdollResponder {
public:
    explicit PaperdollResponder(ItemResponder& items) : items_(items) {}
    // Dresses the player (after the item responder's reset) and sends what it wears.
    void Enter(TestShard& shard, std::uint32_t player, const std::string& name);
    // Answers 0x06 on the player; false for any other packet. Runs on the shard's thread.
    bool Answer(TestShard& shard, const Bytes& packet);

private:
    ItemResponder& items_;
    std::uint32_t player_ = 0;
    std::string name_;
};

} // namespace qxtest
