#pragma once
// The test shard's answers to war mode and the quest arrow: a war-mode request (0x72) is confirmed
// with the same five bytes and told back as a system line with its fighting style; a click on the
// quest arrow (0xBF/7) is told back naming the button.
#include "support/TestShard.h"

#include <string>

namespace qxtest {

// The system lines the shard sends back.
std::string WarModeLine(const Bytes& request);
std::string QuestArrowClickLine(std::uint8_t button);

// False for any other packet.
bool AnswerFighting(TestShard& shard, const Bytes& packet);

} // namespace qxtest
