#pragma once
// Answers the client's name request (0x98) for the mobiles the shard placed near the start, as a
// game server does when a pick-a-player field asks for the picked mobile's name.
#include "support/TestShard.h"

#include <cstdint>
#include <string>

namespace qxtest {

// 0x98 from the server: the serial and the name, zero-ended in 30 bytes.
Bytes NameReplyPacket(std::uint32_t serial, const std::string& name);
// True when the packet was a name request; a serial the shard did not place gets no answer.
bool AnswerNameRequest(TestShard& shard, const Bytes& packet);

} // namespace qxtest
