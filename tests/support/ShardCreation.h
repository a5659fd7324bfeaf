#pragma once
// The game server's reading of the character-creation request (0x00, 104 bytes).
#include "support/TestShard.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qxtest {

struct CreationRequest {
    std::uint32_t pattern = 0;
    std::uint16_t word1 = 0, word2 = 0;
    std::uint8_t zero = 0;
    std::string name, password;
    std::uint8_t sex = 0, strength = 0, dexterity = 0, intelligence = 0;
    std::uint8_t skills[3][2] = {};
    std::uint16_t skinHue = 0, hairStyle = 0, hairHue = 0, beardStyle = 0, beardHue = 0;
    std::uint8_t shard = 0, startCity = 0;
    std::uint32_t slot = 0, address = 0;
    std::uint16_t shirtHue = 0, pantsHue = 0;
};

// Null unless the packet is a whole 0x00 of 104 bytes.
std::optional<CreationRequest> DecodeCreateCharacter(const Bytes& packet);

} // namespace qxtest
