/*
 * Builds the party packets and plays the server's side of a small party with the guard. The
 * builders write their own data and PartyPacket puts the shared sub-command and the op in front.
 * AnswerParty keeps no state: a reply is worked out from the request and the player's serial
 * alone.
 */
#include "support/ShardParty.h"

#include "support/ShardSpeech.h"
#include "support/StatusPackets.h"
#include "support/WorldPackets.h"

#include <optional>

namespace qxtest {
namespace {

// Big-endian; gives 0 instead of reading past the end when fewer than four bytes are left.
std::uint32_t get32(const Bytes& p, std::size_t at) {
    if (at + 4 > p.size()) return 0;
    return (std::uint32_t{p[at]} << 24) | (std::uint32_t{p[at + 1]} << 16) | (std::uint32_t{p[at + 2]} << 8) | p[at + 3];
}

// Stops at a zero unit or at the end of the packet, and drops an odd last byte. The bytes 00 48 00
// 69 00 00 give "Hi".
std::u16string wideFrom(const Bytes& p, std::size_t at) {
    std::u16string text;
    for (std::size_t i = at; i + 1 < p.size(); i += 2) {
        const auto c = static_cast<char16_t>((p[i] << 8) | p[i + 1]);
        if (!c) break;
        text.push_back(c);
    }
    return text;
}

} // namespace

Bytes PartyPacket(std::uint8_t op, const Bytes& data) {
    Bytes b;
    put16(b, 6);
    put8(b, op);
    b.insert(b.end(), data.begin(), data.end());
    return Variable(0xBF, b);
}

Bytes PartyMemberListPacket(const std::vector<std::uint32_t>& serials) {
    Bytes b;
    put8(b, static_cast<std::uint32_t>(serials.size()));
    for (std::uint32_t s : serials) put32(b, s);
    return PartyPacket(1, b);
}

Bytes PartyMemberRemovedPacket(std::uint32_t removed, const std::vector<std::uint32_t>& remaining) {
    Bytes b;
    // The count covers the members who stay, not the removed serial written after it.
    put8(b, static_cast<std::uint32_t>(remaining.size()));
    put32(b, removed);
    for (std::uint32_t s : remaining) put32(b, s);
    return PartyPacket(2, b);
}

Bytes PartyTextPacket(std::uint8_t op, std::uint32_t sender, const std::u16string& text, bool terminated) {
    Bytes b;
    put32(b, sender);
    for (char16_t c : text) put16(b, c);
    if (terminated) put16(b, 0);
    return PartyPacket(op, b);
}

Bytes PartyInvitationPacket(std::uint32_t leader) {
    Bytes b;
    put32(b, leader);
    return PartyPacket(7, b);
}

bool SendPartyWord(TestShard& shard, const std::string& word) {
    if (word != "party") return false;
    shard.SendPacket(PartyInvitationPacket(kGuardSerial));
    return true;
}

bool AnswerParty(TestShard& shard, const Bytes& p, std::uint32_t player) {
    // After the id and length, bytes 3 and 4 hold the sub-command and byte 5 the op. An op with no
    // case below is still claimed, without a reply.
    if (p.size() < 6 || p[0] != 0xBF || p[3] != 0 || p[4] != 6) return false;
    switch (p[5]) {
    case 1:
        // The leader is listed first, so the player comes before the guard here and after it when
        // accepting an invitation.
        shard.SendPacket(PartyMemberListPacket({player, kGuardSerial}));
        shard.SendPacket(MobileStatusPacket(kGuardSerial, "a guard", 18, 25, false, std::nullopt));
        shard.SendPacket(PartyTextPacket(4, kGuardSerial, kGuardJoinedText));
        break;
    case 8:
        // The guard's status first, so that its greeting carries its name.
        shard.SendPacket(PartyMemberListPacket({kGuardSerial, player}));
        shard.SendPacket(MobileStatusPacket(kGuardSerial, "a guard", 18, 25, false, std::nullopt));
        shard.SendPacket(PartyTextPacket(4, kGuardSerial, kGuardPartyGreeting));
        break;
    case 2:
        // Only the player's own removal is answered; the empty list of remaining members ends the
        // party.
        if (get32(p, 6) == player) shard.SendPacket(PartyMemberRemovedPacket(player, {}));
        break;
    // Op 3 has four more bytes before its text than op 4, hence offset 10 and not 6.
    case 3: shard.SendPacket(PartyTextPacket(3, player, wideFrom(p, 10))); break;
    case 4: shard.SendPacket(PartyTextPacket(4, player, wideFrom(p, 6))); break;
    default: break;
    }
    return true;
}

} // namespace qxtest
