#pragma once
// The choices of the character-creation screens, as the creation request carries them.
#include <cstdint>

struct CharCreateInfo {
    struct Skill {
        std::uint8_t id = 0, value = 0;
    };
    std::uint8_t sex = 0;
    std::uint8_t strength = 0, dexterity = 0, intelligence = 0;
    Skill skills[3];
    std::uint16_t skinHue = 0, hairStyle = 0, hairHue = 0, beardStyle = 0, beardHue = 0;
    std::uint8_t shard = 0;
    std::uint8_t startCity = 0xFF;
    std::uint32_t slot = 0;
    std::uint16_t shirtHue = 0, pantsHue = 0;
};

// The record the creation screens fill and the creation request sends.
extern CharCreateInfo g_creationRecord;
