/*
 * Plays the server's side of chat for the test shard. The only state is the player's chat name,
 * which the caller owns and passes in by reference, so it lasts from one packet to the next.
 */
#include "support/ShardChat.h"

#include "support/ShardSpeech.h"

namespace qxtest {
namespace {

// Big-endian UTF-16 units from offset up to a 0 unit or the end.
std::u16string unitsFrom(const Bytes& packet, std::size_t offset) {
    std::u16string text;
    // A unit ends the text only when both of its bytes are 0, as plain letters have a zero high
    // byte.
    for (std::size_t i = offset; i + 1 < packet.size() && (packet[i] | packet[i + 1]); i += 2)
        text.push_back(static_cast<char16_t>((packet[i] << 8) | packet[i + 1]));
    return text;
}

void openChat(TestShard& shard, const std::u16string& name) {
    shard.SendPacket(ChatMessagePacket(1005, name, u""));
    shard.SendPacket(ChatMessagePacket(1000, kChatConference, u"0"));
    shard.SendPacket(ChatMessagePacket(1000, kChatLockedConference, u"1"));
    shard.SendPacket(ChatMessagePacket(1009, kChatConference, u""));
    shard.SendPacket(ChatMessagePacket(1006, u"0" + name, u""));
    // The digit is part of the text, ahead of the user's name: 0 for the player, 1 for the host.
    shard.SendPacket(ChatMessagePacket(1006, u"1" + std::u16string(kChatHost), u""));
    shard.SendPacket(ChatMessagePacket(37, u"1" + std::u16string(kChatHost), kChatGreeting));
}

} // namespace

bool AnswerChat(TestShard& shard, const Bytes& packet, std::u16string& chatName) {
    if (packet.empty()) return false;
    if (packet[0] == 0xB5) {
        if (packet.size() >= 4) {
            // An empty name leaves the held one in place, so a later request without a name still
            // opens the chat.
            if (const std::u16string name = unitsFrom(packet, 2); !name.empty()) chatName = name;
        }
        if (chatName.empty())
            shard.SendPacket(ChatMessagePacket(kChatNameRequest, u"", u""));
        else
            openChat(shard, chatName);
        return true;
    }
    if (packet[0] != 0xB3) return false;
    const std::u16string line = unitsFrom(packet, 7);
    // A plain line ('a') shows its text; any other shows with its command letter.
    const std::u16string text = !line.empty() && line[0] == u'a' ? line.substr(1) : line;
    // The line "X" is handled but not echoed.
    if (line != u"X") shard.SendPacket(ChatMessagePacket(37, u"0" + chatName, text));
    return true;
}

} // namespace qxtest
