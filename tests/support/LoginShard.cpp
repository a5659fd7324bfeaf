/*
 * Builds the server's login packets and plays both ends of a scripted log-in. The login port
 * answers with a shard list and then a relay to the game port; the game port sends the characters,
 * and enterWorld puts the player and the things around it into the world. Later game packets go to
 * a chain of responders. Both handlers hold mutex_ for the whole answer, so a change made to the
 * script under Lock() falls between two packets and not inside one.
 */
#include "support/LoginShard.h"

#include "support/ShardChat.h"

#include "fixtures/SoundWriter.h"
#include "support/ShardCreation.h"
#include "support/ShardNames.h"
#include "support/ShardSeasons.h"
#include "support/WorldPackets.h"

#include <algorithm>

namespace qxtest {
namespace {

constexpr std::uint8_t kAccountInUse = 1;
constexpr std::uint8_t kFeatureChat = 0x01;

// A text field of fixed size, zero-filled.
void putText(Bytes& b, const std::string& text, std::size_t size) {
    // Longer text is cut at size, and text that fills the field has no zero after it.
    for (std::size_t i = 0; i < size; ++i) put8(b, i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// Writes five slots of 60 bytes whatever the list holds, so the fields that follow stay at a fixed
// offset. A missing character goes out as a slot with an empty name.
void putSlots(Bytes& b, const std::vector<CharacterListing>& characters) {
    for (std::size_t i = 0; i < 5; ++i) {
        const CharacterListing none;
        const CharacterListing& c = i < characters.size() ? characters[i] : none;
        putText(b, c.name, 30);
        putText(b, c.password, 30);
    }
}

void putCities(Bytes& b, const std::vector<CityListing>& cities) {
    put8(b, static_cast<std::uint32_t>(cities.size()));
    for (const CityListing& c : cities) {
        put8(b, c.index);
        putText(b, c.city, 31);
        putText(b, c.building, 31);
    }
}

// Reads a fixed field up to its first zero. The check against the packet's end makes a short
// packet give shorter or empty text instead of a read past its bytes.
std::string textAt(const Bytes& packet, std::size_t offset, std::size_t size) {
    std::string s;
    for (std::size_t i = offset; i < offset + size && i < packet.size() && packet[i]; ++i)
        s += static_cast<char>(packet[i]);
    return s;
}

} // namespace

Bytes ServerListPacket(std::uint8_t loginKey, const std::vector<ShardListing>& shards) {
    Bytes b;
    put8(b, loginKey);
    put16(b, static_cast<std::uint32_t>(shards.size()));
    for (const ShardListing& s : shards) {
        put16(b, s.id);
        putText(b, s.name, 32);
        put8(b, s.percentFull);
        // The cast keeps the bit pattern of a negative zone: -5 goes out as 0xFB.
        put8(b, static_cast<std::uint8_t>(s.timeZone));
        put32(b, s.address);
    }
    return Variable(0xA8, b);
}

Bytes RelayPacket(std::uint32_t address, std::uint16_t port, std::uint32_t key) {
    Bytes b{0x8C};
    put32(b, address);
    put16(b, port);
    put32(b, key);
    return b;
}

Bytes CharacterListCitiesPacket(const std::vector<CharacterListing>& characters,
                                const std::vector<CityListing>& cities) {
    Bytes b;
    // The count must agree with the five slots putSlots writes, so seven listings are announced as
    // 5.
    put8(b, static_cast<std::uint32_t>(std::min<std::size_t>(characters.size(), 5)));
    putSlots(b, characters);
    putCities(b, cities);
    return Variable(0xA9, b);
}

// Differs from the packet with cities alone in two places: the login key follows the character
// count, and the shards stand between slots and cities. Their names get 16 bytes here against 32
// in the server list.
Bytes CharacterListPacket(std::uint8_t loginKey, const std::vector<CharacterListing>& characters,
                          const std::vector<ShardListing>& shards, const std::vector<CityListing>& cities) {
    Bytes b;
    put8(b, static_cast<std::uint32_t>(std::min<std::size_t>(characters.size(), 5)));
    put8(b, loginKey);
    putSlots(b, characters);
    put8(b, static_cast<std::uint32_t>(shards.size()));
    for (const ShardListing& s : shards) {
        put8(b, s.id);
        putText(b, s.name, 16);
    }
    putCities(b, cities);
    return Variable(0x81, b);
}

Bytes CharacterListUpdatePacket(const std::vector<CharacterListing>& characters) {
    Bytes b;
    put8(b, static_cast<std::uint32_t>(std::min<std::size_t>(characters.size(), 5)));
    putSlots(b, characters);
    return Variable(0x86, b);
}

Bytes EnterWorldPacket(const EnterWorld& e) {
    Bytes b{0x1B};
    put32(b, e.serial);
    put32(b, 0);
    put16(b, e.body);
    put16(b, e.x);
    put16(b, e.y);
    put16(b, static_cast<std::uint16_t>(e.z));
    put8(b, e.direction);
    put8(b, e.map);
    put32(b, 0);
    put16(b, e.areaLeft);
    put16(b, e.areaTop);
    put16(b, e.areaWidth);
    put16(b, e.areaHeight);
    // The fields above fill 31 bytes, so this adds six zero bytes to reach the packet's fixed
    // length of 37.
    b.resize(37, 0);
    return b;
}

LoginShard::LoginShard() : game_(0, 120, kGamePortAddress) { install(); }

LoginShard::LoginShard(std::uint16_t loginPort, std::uint16_t gamePort, int lifetimeSeconds)
    : login_(loginPort, lifetimeSeconds), game_(gamePort, lifetimeSeconds, kGamePortAddress) {
    install();
}

// Links the responders that need one another and hooks up both ports. The handlers capture this,
// and they use the script and the responders; login_ and game_ are declared after those members
// and so are destroyed before them. Keep that order when adding a member the handlers use.
void LoginShard::install() {
    speech_.SetCourse(&course_);
    speech_.SetWalking(&walking_);
    status_.SetSpeech(&speech_);
    game_.SetCipher(TestShard::Cipher::Game);
    game_.SetCompression(true);
    login_.OnPacket([this](TestShard& s, const Bytes& p) { onLogin(s, p); });
    game_.OnPacket([this](TestShard& s, const Bytes& p) { onGame(s, p); });
}

void LoginShard::onLogin(TestShard& shard, const Bytes& packet) {
    std::lock_guard lock(mutex_);
    const LoginScript& s = script_;
    if (packet[0] == 0x80) {
        const std::string account = textAt(packet, 1, 30);
        // With no account in the script any name passes; otherwise both the name and the password,
        // the 30 bytes after it, must match.
        const bool known = s.account.empty() || (account == s.account && textAt(packet, 31, 30) == s.password);
        const bool inUse = !s.refusedAccount.empty() && account == s.refusedAccount;
        if (s.denyReason || !known || inUse) {
            // A reason set in the script wins over the others. Without one, the refused account
            // gets 1 and an unknown account or wrong password gets 0.
            const Bytes denied{0x82, s.denyReason.value_or(inUse ? kAccountInUse : 0)};
            shard.SendPacket(denied);
        } else {
            shard.SendPacket(ServerListPacket(s.loginKey, s.shards));
        }
    } else if (packet[0] == 0xA0) {
        // The port is asked of game_ itself, so the relay is right whichever port the game shard
        // listens on.
        shard.SendPacket(RelayPacket(game_.ListenAddress(), game_.Port(), s.relayKey));
    }
}

void LoginShard::onGame(TestShard& shard, const Bytes& packet) {
    std::lock_guard lock(mutex_);
    LoginScript& s = script_;
    // The exact length makes the reads at 31 to 34 valid. They hold the slot with its high byte
    // first: 0, 0, 0, 2 means slot 2.
    if (packet[0] == 0x83 && packet.size() == 39) {
        const std::size_t slot = (std::size_t{packet[31]} << 24) | (std::size_t{packet[32]} << 16) |
                                 (std::size_t{packet[33]} << 8) | packet[34];
        if (s.deleteRefusal) {
            const Bytes refused{0x85, *s.deleteRefusal};
            shard.SendPacket(refused);
        } else {
            // The slot is blanked and not erased, so the characters after it keep their slot
            // numbers. A slot beyond the list changes nothing, but the update is still sent.
            if (slot < s.characters.size()) s.characters[slot] = {};
            shard.SendPacket(CharacterListUpdatePacket(s.characters));
        }
    } else if (packet[0] == 0x91) {
        const bool fresh = !s.newAccount.empty() && textAt(packet, 5, 30) == s.newAccount;
        // The features the shard enables (0xB9) come before the characters: chat.
        shard.SendPacket(Bytes{0xB9, 0x00, kFeatureChat});
        shard.SendPacket(CharacterListCitiesPacket(fresh ? std::vector<CharacterListing>{} : s.characters, s.cities));
    } else if (packet[0] == 0x5D) {
        // The character's name: 30 bytes after the id and the 4-byte pattern.
        enterWorld(shard, textAt(packet, 5, 30));
    } else if (const auto created = DecodeCreateCharacter(packet)) {
        if (s.creationRefusal) {
            const Bytes refused{0x53, *s.creationRefusal};
            shard.SendPacket(refused);
        } else {
            if (created->slot < 5) {
                // Grows the list when needed and never shrinks it. With one character and a new
                // one for slot 3 it becomes four long, and slots 1 and 2 stay free. The character
                // stays in the script, so a later log-in lists it.
                s.characters.resize(std::max<std::size_t>(s.characters.size(), created->slot + 1));
                s.characters[created->slot] = {created->name, created->password};
            }
            enterWorld(shard, created->name);
        }
    } else if (packet[0] == 0xB5 || packet[0] == 0xB3) {
        s.chatReceived.push_back(packet);
        AnswerChat(shard, packet, s.chatName);
    } else if (!skills_.Answer(shard, packet) && !paperdoll_.Answer(shard, packet) && !shop_.Answer(shard, packet) && !trade_.Answer(shard, packet) && !speech_.Answer(shard, packet) &&
               !course_.Answer(shard, packet) && !items_.Answer(shard, packet) && !book_.Answer(shard, packet) &&
               !spellbook_.Answer(shard, packet) && !profile_.Answer(shard, packet) &&
               !board_.Answer(shard, packet) &&
               !status_.Answer(shard, packet) && !AnswerNameRequest(shard, packet)) {
        // The condition above stops at the first responder that returns true, so its order decides
        // who gets a packet two of them would take. Walking gets what the others have left.
        walking_.Answer(shard, packet);
    }
}

// Runs with mutex_ already held by onGame and must not lock it again, since std::mutex is not
// recursive. The world entry and 0x55 go out before the responders add their things, so the client
// has its player first.
void LoginShard::enterWorld(TestShard& shard, const std::string& name) {
    const EnterWorld& w = script_.world;
    // Gives the walk responder the same serial, place and direction that the entry packet tells
    // the client, so both start from one position.
    walking_.Place({w.serial, w.body, w.x, w.y, static_cast<std::int8_t>(w.z), w.direction, 0, 0, 1});
    shard.SendPacket(EnterWorldPacket(w));
    const Bytes complete{0x55};
    shard.SendPacket(complete);
    items_.Reset(w.x, w.y, w.z);
    items_.Enter(shard);
    book_.Reset(w.x, w.y, w.z);
    book_.Enter(shard);
    board_.Reset(w.x, w.y, w.z, name);
    board_.Enter(shard);
    spellbook_.Reset(w.x, w.y, w.z);
    spellbook_.Enter(shard);
    course_.Enter(shard, w.x, w.y, w.z);
    shard.SendPacket(SmallHousePacket());
    shop_.Enter(shard, w.x, w.y, w.z);
    trade_.Enter(shard, w.serial, w.x, w.y, w.z);
    // An ambient loop and a sound a few tiles east of the player.
    shard.SendPacket(SoundEffectPacket(0, qxfix::sounds::kAmbientLoop, 0, 0, 0));
    shard.SendPacket(SoundEffectPacket(1, qxfix::sounds::kPositioned, static_cast<std::uint16_t>(w.x + 4),
                                       static_cast<std::uint16_t>(w.y - 2), w.z));
    speech_.Enter(shard, {w.serial, w.body, w.x, w.y, static_cast<std::int8_t>(w.z), w.direction},
                  name);
    status_.Enter(shard, {w.serial, w.body, w.x, w.y, static_cast<std::int8_t>(w.z), w.direction});
    paperdoll_.Enter(shard, w.serial, name);
    skills_.Reset();
    profile_.Reset(w.serial, name);
}

} // namespace qxtest
