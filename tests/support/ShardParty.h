#pragma once
// The party the word "party" starts on the test shard: the guard invites the player (0xBF/6/7);
// the player's accept (6/8) makes a party of the guard, who leads, and the player (6/1), and the
// guard greets it (6/4). The player's add-member request (6/1) makes a party the player leads, the
// guard the second member, who says so (6/4). Party texts come back to the party as the player's;
// "/quit" ends it.
#include "support/TestShard.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qxtest {

inline constexpr const char16_t* kGuardPartyGreeting = u"Welcome to the party, friend.";
inline constexpr const char16_t* kGuardJoinedText = u"At your orders, leader.";

// 0xBF/6 with the op and its data.
Bytes PartyPacket(std::uint8_t op, const Bytes& data);
Bytes PartyMemberListPacket(const std::vector<std::uint32_t>& serials);                          // 6/1
Bytes PartyMemberRemovedPacket(std::uint32_t removed, const std::vector<std::uint32_t>& remaining); // 6/2
// A party text of op 3, 4 or 5; without its zero unit when unterminated.
Bytes PartyTextPacket(std::uint8_t op, std::uint32_t sender, const std::u16string& text, bool terminated = true);
Bytes PartyInvitationPacket(std::uint32_t leader);                                              // 6/7

// The word "party": the guard's invitation. False for another word.
bool SendPartyWord(TestShard& shard, const std::string& word);
// The client's party requests (0xBF/6) of the player; false for any other packet.
bool AnswerParty(TestShard& shard, const Bytes& packet, std::uint32_t player);

} // namespace qxtest
