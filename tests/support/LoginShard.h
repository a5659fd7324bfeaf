#pragma once
// The scripted login and game server: a login port that answers the account login with its shard
// list and the shard choice with the relay to its own game port, and a game port that answers the
// game login with the character list and the play request with the world entry. The login port
// listens on 127.0.0.1, the game port on 127.0.0.2: a relay to the client's own address would keep
// the login connection, and this machine's name may well stand for 127.0.0.1. Both are loopback
// only and stop with the object (or by themselves, as the test shard does).
#include "fixtures/WorldWriter.h"
#include "support/ShardBoard.h"
#include "support/ShardBook.h"
#include "support/ShardSpellbook.h"
#include "support/ShardItems.h"
#include "support/ShardShop.h"
#include "support/ShardPaperdoll.h"
#include "support/ShardProfile.h"
#include "support/ShardSkills.h"
#include "support/ShardTrade.h"
#include "support/ShardSpeech.h"
#include "support/ShardStatus.h"
#include "support/TestShard.h"
#include "support/ShardCourse.h"
#include "support/WalkResponder.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qxtest {

inline constexpr std::uint32_t kGamePortAddress = 0x7F000002; // 127.0.0.2

struct ShardListing {
    std::uint16_t id = 0;
    std::string name;
    std::uint8_t percentFull = 0;
    std::int8_t timeZone = 0;
    std::uint32_t address = 0x7F000001;
};

struct CharacterListing {
    std::string name, password;
};

struct CityListing {
    std::uint8_t index = 0;
    std::string city, building;
};

struct EnterWorld {
    std::uint32_t serial = 0x00001234;
    std::uint16_t body = 400;
    // The start location of the generated world in the install folder.
    std::uint16_t x = qxfix::world::kStartX, y = qxfix::world::kStartY;
    std::int16_t z = qxfix::world::kStartZ;
    std::uint8_t direction = 2;
    std::uint8_t map = 0;
    std::uint16_t areaLeft = 0, areaTop = 0, areaWidth = 6144, areaHeight = 4096;
};

// Server packets of the login, with their lengths in network order (as on the wire).
Bytes ServerListPacket(std::uint8_t loginKey, const std::vector<ShardListing>& shards);
Bytes RelayPacket(std::uint32_t address, std::uint16_t port, std::uint32_t key);
// Five slots are always sent; listings past the fifth are dropped.
Bytes CharacterListCitiesPacket(const std::vector<CharacterListing>& characters,
                                const std::vector<CityListing>& cities);
Bytes CharacterListPacket(std::uint8_t loginKey, const std::vector<CharacterListing>& characters,
                          const std::vector<ShardListing>& shards, const std::vector<CityListing>& cities);
Bytes CharacterListUpdatePacket(const std::vector<CharacterListing>& characters);
Bytes EnterWorldPacket(const EnterWorld& e);

// What the server does, set before the client connects (or under lock()).
struct LoginScript {
    std::string account, password;           // empty: any account is taken
    std::optional<std::uint8_t> denyReason;  // answers the account login with 0x82
    std::uint8_t loginKey = 7;
    std::vector<ShardListing> shards = {{1, "Test Shard", 10, 0}};
    std::uint32_t relayKey = 0x0BADF00D;
    // By slot; a slot with an empty name is free.
    std::vector<CharacterListing> characters = {{"Hero", ""}};
    // An account of this name has no characters: the client goes straight to character creation.
    std::string newAccount = "newplayer";
    // An account of this name is refused with 0x82 as one already in use.
    std::string refusedAccount = "refused";
    // Answers a delete request with 0x85 and this reason; without one the character goes and the
    // list update 0x86 follows.
    std::optional<std::uint8_t> deleteRefusal;
    std::vector<CityListing> cities = {{0, "Brighthaven", "The Lantern Inn"}, {1, "Saltmere", "The Docks"}};
    // Answers the character-creation request with 0x53 and this code; without one the new character
    // takes its slot and enters the world.
    std::optional<std::uint8_t> creationRefusal;
    EnterWorld world;
    // The chat packets the client sent (0xB5, 0xB3), in order; read under Lock().
    std::vector<Bytes> chatReceived;
    // The player's chat name, once the client gave one.
    std::u16string chatName;
};

class LoginShard {
public:
    LoginShard();
    LoginShard(std::uint16_t loginPort, std::uint16_t gamePort, int lifetimeSeconds);

    TestShard& Login() { return login_; }
    TestShard& Game() { return game_; }
    LoginScript& Script() { return script_; }
    // Answers the player's walk requests once it has entered the world.
    WalkResponder& Walking() { return walking_; }
    // Answers pick-ups, drops and the opening of the ground backpack.
    ItemResponder& Items() { return items_; }
    // Opens the book near the start and keeps what the client writes in it.
    BookResponder& Book() { return book_; }
    // The bulletin board near the start and the posts and removals the client sends.
    BoardResponder& Board() { return board_; }
    // Opens the spellbook near the start and records the casts.
    SpellbookResponder& Spellbook() { return spellbook_; }
    // Opens the course map and records its edits.
    CourseResponder& Course() { return course_; }
    // The shopkeeper near the start and the bills the client signs.
    ShopResponder& Shop() { return shop_; }
    // Aldric near the start, who opens a secure trade, and the trade packets the client sends.
    TradeResponder& Trade() { return trade_; }
    // The player's skill list, and the locks and uses the client sends.
    SkillResponder& Skills() { return skills_; }
    // Answers profile requests and records the player's updates.
    ProfileResponder& Profile() { return profile_; }
    std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex_); }

private:
    void install();
    void onLogin(TestShard& shard, const Bytes& packet);
    void onGame(TestShard& shard, const Bytes& packet);
    void enterWorld(TestShard& shard, const std::string& name);

    std::mutex mutex_;
    LoginScript script_;
    WalkResponder walking_;
    SpeechResponder speech_;
    StatusResponder status_;
    ItemResponder items_;
    BookResponder book_;
    BoardResponder board_;
    SpellbookResponder spellbook_;
    CourseResponder course_;
    ShopResponder shop_;
    TradeResponder trade_{items_};
    PaperdollResponder paperdoll_{items_};
    SkillResponder skills_;
    ProfileResponder profile_;
    TestShard login_;
    TestShard game_;
};

} // namespace qxtest
