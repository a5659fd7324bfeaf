#pragma once
// The test shard's server gump: the word "gump" sends a layout with a picture, a tile picture,
// texts, a cropped text, a check box, two radio buttons in a group, a text entry, page buttons and
// a reply button; the reply (0xB1) is told back as a system line.
#include "support/TestShard.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qxtest {

inline constexpr std::uint32_t kServerGumpSerial = 0x00000BEE, kServerGumpType = 0x00005EED;
inline constexpr std::uint32_t kServerGumpOk = 1, kServerGumpBox = 1, kServerGumpNorth = 10, kServerGumpSouth = 11;
inline constexpr std::uint16_t kServerGumpEntry = 7;

// 0xB0.
Bytes GenericGumpPacket(std::uint32_t serial, std::uint32_t typeId, std::uint32_t x, std::uint32_t y,
                        const std::string& layout, const std::vector<std::u16string>& texts);
// The layout and texts the word "gump" sends.
std::string ServerGumpLayout();
std::vector<std::u16string> ServerGumpTexts();
// The system line that answers a reply: "Gump reply: button 1, switches 1 10, entry \"text\"."
std::string DescribeGumpReply(const Bytes& reply);

// The word "gump": false for another word.
bool SendServerGump(TestShard& shard, const std::string& word);
// Tells a 0xB1 back as a system line; false for any other packet.
bool AnswerServerGump(TestShard& shard, const Bytes& packet);

} // namespace qxtest
