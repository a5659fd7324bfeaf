#pragma once
// The chat script of the test shard. An open-chat request (0xB5) without a name, while the shard
// holds none for the player, is asked for one (message 1003); with a name, or once one is held, the
// shard opens the chat window (1005) and fills it: two conferences (the second with a password), the
// player in the first, its two users and a greeting. Each chat line (0xB3) comes back as the
// player's conversation line.
#include "support/TestShard.h"

#include <string>

namespace qxtest {

inline constexpr const char16_t* kChatConference = u"Tavern";
inline constexpr const char16_t* kChatLockedConference = u"Guild Hall";
inline constexpr const char16_t* kChatHost = u"Rowan";
inline constexpr const char16_t* kChatGreeting = u"Welcome to the Tavern!";

// chatName: the player's chat name the shard holds (empty until the client gives one). False for a
// packet other than 0xB5 and 0xB3.
bool AnswerChat(TestShard& shard, const Bytes& packet, std::u16string& chatName);

} // namespace qxtest
