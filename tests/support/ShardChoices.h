#pragma once
// The server's requests for a choice as the test shard sends them, and its answers to the client's
// choices: a target picked on the ground, an item or text menu answered, a text query and a hue.
#include "support/TestShard.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qxtest {

struct MenuItem {
    std::uint16_t graphic = 0, hue = 0;
    std::string text;
};

// The graphics of the menu the word "menu" sends (art the generated install holds).
inline constexpr std::uint16_t kMenuGraphics[] = {0x0EED, 0x0F0E, 0x1515};
inline constexpr std::uint32_t kMenuSerial = 0x00000BEE, kQuerySerial = 0x00000BEE;
inline constexpr std::uint32_t kTargetCursor = 0x00000028;
inline constexpr std::uint32_t kDyeTubSerial = 0x40000D00;

Bytes TargetRequestPacket(std::uint8_t type, std::uint32_t cursorId, std::uint8_t flags);        // 0x6C
Bytes ItemMenuPacket(std::uint32_t serial, std::uint16_t menuId, const std::string& title,
                     const std::vector<MenuItem>& items);                                         // 0x7C
Bytes StringQueryPacket(std::uint32_t serial, std::uint16_t queryId, const std::string& prompt, std::uint8_t cancel,
                        std::uint8_t style, std::uint32_t limit, const std::string& description);   // 0xAB
Bytes HuePickerPacket(std::uint32_t serial, std::uint16_t echoed, std::uint16_t graphic);          // 0x95

// The shard's words "target", "menu", "choose", "query" and "dye": false for another word.
bool SendChoiceRequest(TestShard& shard, const std::string& word);
// Tells the client's target response, menu choice, query reply or hue choice back as a system line;
// false for any other packet.
bool AnswerChoice(TestShard& shard, const Bytes& packet);

} // namespace qxtest
