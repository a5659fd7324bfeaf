// Status, skill and combat packets: the statistic messages, the status record reaching the target
// bars, party and shop, follow and group replies, the skill tables at their edges, death, the attack
// target, and the test shard's words for them.
#include "fixtures/MidiWriter.h"
#include "support/ShardSpeech.h"
#include "support/StatusPackets.h"
#include "support/TestEnvironment.h"
#include "support/TestShard.h"
#include "support/WorldScene.h"

#include "audio/MusicManager.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "gumps/BarkGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputWindow.h"
#include "gumps/LiveGump.h"
#include "gumps/MapGump.h"
#include "gumps/TargetGump.h"
#include "gumps/TextManager.h"
#include "gumps/WaitingGump.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "net/NetInfo.h"
#include "net/StatusHandlers.h"
#include "platform/clock.h"
#include "platform/headless_sequencer.h"
#include "render/DirtyRect.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/Lighting.h"
#include "render/ObjectPlacement.h"
#include "windows/PartyList.h"
#include "world/ObjectManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using qxtest::AsHandled;
using qxtest::Bytes;
using qxtest::MobileStatusPacket;
using qxtest::StatusBlock;
namespace w = qxfix::world;

// kGuard and kOther are put into the scene by SetUp. kNobody never is, so a packet that carries it
// asks for a mobile that cannot be found.
constexpr std::uint32_t kGuard = 0x2000, kOther = 0x2001, kNobody = 0x2999;

// Keeps the calls in order. StatusArrived pushes to arrived and renamable together, so the last
// entries of both describe the same call. The record itself is dropped here; tests read
// g_statusRecord for it.
struct RecordingStatus : StatusWindows {
    std::vector<std::uint32_t> arrived, gold;
    std::vector<bool> renamable;
    std::vector<CMobile*> attributes;
    void StatusArrived(std::uint32_t serial, const StatusRecord&, bool rename) override {
        arrived.push_back(serial);
        renamable.push_back(rename);
    }
    // Only the mobile is kept, not the pairs, so the length of the vector tells how often a
    // mobile's status gump was notified.
    void AttributesChanged(CMobile* m, std::optional<StatPair>, std::optional<StatPair>,
                           std::optional<StatPair>) override {
        attributes.push_back(m);
    }
    void ShopGold(std::uint32_t g) override { gold.push_back(g); }
};

// Counts and keeps what the skill handlers tell the window. openOnList is the one member that also
// steers them: a test sets it, and the handler reads it and resets it through the two accessors.
struct RecordingSkills : SkillsWindow {
    std::vector<std::pair<int, int>> changes;
    std::vector<int> setValues;
    bool openOnList = false;
    int opened = 0, fullLists = 0;
    std::vector<std::vector<SkillValue>> separate;
    void ShowSkillChange(int id, int value) override { changes.emplace_back(id, value); }
    void SetSkillValues(int id) override { setValues.push_back(id); }
    bool GetOpenOnSkillList() override { return openOnList; }
    void SetOpenOnSkillList(bool open) override { openOnList = open; }
    void OpenSkillsWindow() override { ++opened; }
    void FullListArrived() override { ++fullLists; }
    // The values are copied because the span is only a view and need not outlive the call.
    void SeparateListArrived(std::span<const SkillValue> values) override {
        separate.emplace_back(values.begin(), values.end());
    }
};

struct RecordingSongs : SongPlayer {
    std::vector<std::vector<int>> songs;
    // The two flags are stored as ints beside the song number, so a call with both set compares
    // equal to {42, 1, 1}. The answer is true for every request.
    bool PlaySong(int song, bool replaceOpen, bool force) override {
        songs.push_back({song, replaceOpen, force});
        return true;
    }
};

// The maximum goes before the current value: pairPacket(0xA1, kGuard, 44, 22) must read back as 22
// of 44 hits.
Bytes pairPacket(std::uint8_t id, std::uint32_t serial, std::uint16_t maximum, std::uint16_t current) {
    Bytes b{id};
    qxtest::put32(b, serial);
    qxtest::put16(b, maximum);
    qxtest::put16(b, current);
    return b;
}

Bytes twoSerials(std::uint8_t id, std::uint32_t first, std::uint32_t second) {
    Bytes b{id};
    qxtest::put32(b, first);
    qxtest::put32(b, second);
    return b;
}

Bytes serialPacket(std::uint8_t id, std::uint32_t serial) {
    Bytes b{id};
    qxtest::put32(b, serial);
    return b;
}

struct SkillRecord {
    std::uint16_t id, value, base;
    std::uint8_t lock;
};

// The body is the list type, then id, value, base and lock for each record, then an id of 0 as the
// end mark. With terminated false the end mark is left out, for lists that bring their own 0 or
// simply stop.
Bytes skillList(std::uint8_t type, const std::vector<SkillRecord>& records, bool terminated = true) {
    Bytes b{type};
    for (const SkillRecord& s : records) {
        qxtest::put16(b, s.id);
        qxtest::put16(b, s.value);
        qxtest::put16(b, s.base);
        qxtest::put8(b, s.lock);
    }
    if (terminated) qxtest::put16(b, 0);
    return qxtest::Variable(0x3A, b);
}

// Type 255 announces a single skill, so exactly one record follows and no end mark.
Bytes oneSkill(std::uint16_t id, std::uint16_t value, std::uint16_t base, std::uint8_t lock) {
    Bytes b{255};
    qxtest::put16(b, id);
    qxtest::put16(b, value);
    qxtest::put16(b, base);
    qxtest::put8(b, lock);
    return qxtest::Variable(0x3A, b);
}

// Sets only the three statistics and the gold; the other fields keep the defaults of StatusBlock.
StatusBlock stats(std::uint16_t strength, std::uint16_t dexterity, std::uint16_t intelligence, std::uint32_t gold = 0) {
    StatusBlock s;
    s.strength = strength;
    s.dexterity = dexterity;
    s.intelligence = intelligence;
    s.gold = gold;
    return s;
}

class Status : public ::testing::Test {
protected:
    // The managers start before the scene is entered, and the recorders go in last, so they hold
    // nothing from the entry itself. The guard and the other mobile stand two tiles from the
    // player on different axes.
    void SetUp() override {
        CGumpManager::startup();
        FontManager::startup();
        TextManager::startup();
        player = scene.Enter(w::kStartX, w::kStartY, w::kStartZ);
        guard = scene.AddMobile(kGuard, 400, w::kStartX + 2, w::kStartY, w::kStartZ, 4);
        other = scene.AddMobile(kOther, 400, w::kStartX, w::kStartY + 2, w::kStartZ, 4);
        SetStatusWindows(&status);
        SetSkillsWindow(&skills);
        SetSongPlayer(&songs);
    }
    // The recorders are members of the fixture, so the global pointers to them must be cleared
    // before the fixture is destroyed.
    void TearDown() override {
        SetStatusWindows(nullptr);
        SetSkillsWindow(nullptr);
        SetSongPlayer(nullptr);
        CGumpManager::shutdown();
    }

    // Runs the handler directly, chosen by the first byte of the packet in its handled form. There
    // is no socket or queue between, so the effects can be checked as soon as this returns.
    static void Dispatch(const Bytes& packet) {
        const Bytes p = AsHandled(packet);
        GetPacketHandler(p[0])(p);
    }
    static std::string Journal() {
        const JournalEntry* e = TextManager::Newest();
        return e ? e->text : "";
    }
    // The caller takes TextManager::Count() beforehand and passes it in. The walk starts at the
    // oldest entry and skips that many: with a count of 4 and 7 entries now, entries 4, 5 and 6
    // are returned. This holds as long as no old entry is dropped in between.
    static std::vector<std::string> JournalSince(int count) {
        std::vector<std::string> lines;
        const JournalEntry* e = TextManager::Oldest();
        for (int i = 0; e; e = TextManager::Next(e), ++i)
            if (i >= count) lines.push_back(e->text);
        return lines;
    }
    // Walks only the top-level gumps, from the front one along its siblings; a bark gump inside
    // another gump would not be counted.
    static int Barks() {
        int n = 0;
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) n += g->IsBarkGump();
        return n;
    }
    // Hits stay at 60 of 60, so only the statistics differ between calls. An empty optional sends
    // the packet without its statistics block.
    void PlayerStatus(const std::optional<StatusBlock>& s) {
        Dispatch(MobileStatusPacket(player->serial, "Hero", 60, 60, false, s));
    }

    // Declared before the scene, so the fake clock is in place when the scene is built and is
    // removed only after the scene is gone.
    platform::ScopedFakeClock clock{50000};
    qxtest::WorldScene scene;
    CPlayerMobile* player = nullptr;
    CMobile* guard = nullptr;
    CMobile* other = nullptr;
    RecordingStatus status;
    RecordingSkills skills;
    RecordingSongs songs;
};

TEST_F(Status, StatisticMessagesFollowTheRememberedValues) {
    // The rows build on each other and must keep their order. From 50, 40, 30 the second row gives
    // +3, -2 and +1. The third moves strength to 60 in silence but still remembers it, which is
    // why the fourth reports a change of 1 and not of 8.
    struct Case {
        const char* what;
        StatusBlock next;
        bool report;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"unchanged", stats(50, 40, 30), true, {}},
        {"all three",
         stats(53, 38, 31),
         true,
         {"Your strength has changed by 3.  It is now 53.", "Your dexterity has changed by -2.  It is now 38.",
          "Your intelligence has changed by 1.  It is now 31."}},
        {"StatReport off", stats(60, 38, 31), false, {}},
        {"after StatReport off", stats(61, 38, 31), true, {"Your strength has changed by 1.  It is now 61."}},
    };
    // Right after entering the world nothing is remembered: no message.
    int lines = TextManager::Count();
    PlayerStatus(stats(50, 40, 30));
    EXPECT_EQ(TextManager::Count(), lines);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cfg::StatReport = c.report;
        lines = TextManager::Count();
        PlayerStatus(c.next);
        EXPECT_EQ(JournalSince(lines), c.lines);
    }
    // The setting is turned on explicitly, so the silence that follows can only come from the
    // packet naming another mobile.
    cfg::StatReport = true;
    // Another mobile's statistics are not the player's.
    lines = TextManager::Count();
    // These statistics differ from the player's 61, 38, 31 in all three values, so mistaking them
    // for the player's would give messages and change the remembered strength.
    Dispatch(MobileStatusPacket(kGuard, "a guard", 10, 20, false, stats(1, 1, 1)));
    EXPECT_EQ(TextManager::Count(), lines);
    EXPECT_EQ(player->rememberedStats[0], 61);
}

TEST_F(Status, TheRecordReachesShopPartyBarsAndStatusGumps) {
    // No statistics block: no gold for the shop's bill, and the remembered values stay.
    PlayerStatus(stats(50, 40, 30, 900));
    // The shop is still called for a status without the block, with 0 gold, and so the recorder
    // ends up with 900 and then 0.
    PlayerStatus(std::nullopt);
    EXPECT_EQ(status.gold, (std::vector<std::uint32_t>{900, 0}));
    EXPECT_FALSE(g_statusRecord.statsPresent);
    EXPECT_EQ(player->rememberedStats[0], 50);
    // A block that the packet says is there but that is cut short counts as absent.
    Bytes cut = MobileStatusPacket(player->serial, "Hero", 60, 60, false, stats(70, 40, 30, 900));
    // Dropping one byte leaves the statistics block a byte short. The length in the packet's
    // header has to be lowered with it, or the packet would claim more than it holds and the test
    // would be about a wrong length instead.
    cut.resize(cut.size() - 1);
    cut[2] = static_cast<std::uint8_t>(cut.size());
    const int lines = TextManager::Count();
    Dispatch(cut);
    // Guards the call to back(), which is undefined on an empty vector.
    ASSERT_FALSE(status.gold.empty());
    EXPECT_EQ(status.gold.back(), 0u);
    EXPECT_EQ(TextManager::Count(), lines);

    // A party member's name is copied, cut at 30 characters; the renamable byte is handed on.
    g_partyList.members[3].serial = kGuard;
    const std::string longName(40, 'g');
    // The name has 40 characters, so both copies must end after 30. Slot 3 holds the guard's
    // serial, while slot 0 is free and must not pick up the name.
    Dispatch(MobileStatusPacket(kGuard, longName, 10, 20, true, std::nullopt));
    EXPECT_EQ(std::string(g_partyList.members[3].name), longName.substr(0, 30));
    EXPECT_EQ(std::string(g_statusRecord.name), longName.substr(0, 30));
    ASSERT_FALSE(status.arrived.empty());
    EXPECT_EQ(status.arrived.back(), kGuard);
    EXPECT_TRUE(status.renamable.back());
    EXPECT_EQ(std::string(g_partyList.members[0].name), "") << "a free slot took the name";
    // The shop hears only of the player's gold.
    EXPECT_EQ(status.gold.size(), 3u);
}

TEST_F(Status, TargetBarHitsFollowStatusAttributesAndHitsButNotMana) {
    // The same bar is read after each packet below, so the packets must update it in place.
    CTargetGump* bar = OpenAttackTargetGump(guard);
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char* what;
        Bytes packet;
        int hits, maxHits;
    };
    Bytes attributes{0x2D};
    qxtest::put32(attributes, kGuard);
    // Each pair is maximum then current. The first one is the hits, so the bar must show 12 of 30;
    // the other two pairs carry different numbers so that a mix-up would show.
    for (std::uint16_t v : {30, 12, 40, 41, 50, 51}) qxtest::put16(attributes, v);
    // The rows share one bar. The last four expect 22 of 44 because the 0xA1 row left it there,
    // and their own numbers must not appear.
    const Case cases[] = {
        {"0x11", MobileStatusPacket(kGuard, "a guard", 7, 20, false, std::nullopt), 7, 20},
        {"0x2D", attributes, 12, 30},
        {"0xA1", pairPacket(0xA1, kGuard, 44, 22), 22, 44},
        {"0xA2 leaves the bar", pairPacket(0xA2, kGuard, 90, 80), 22, 44},
        {"0xA3 leaves the bar", pairPacket(0xA3, kGuard, 90, 80), 22, 44},
        {"another mobile", pairPacket(0xA1, kOther, 5, 1), 22, 44},
        {"no mobile", pairPacket(0xA1, kNobody, 5, 1), 22, 44},
    };
    // Five of the seven rows reach AttributesChanged: 0x2D, the guard's 0xA1, 0xA2 and 0xA3, and
    // 0xA1 for the other mobile. The 0x11 row goes through StatusArrived, and the unknown serial
    // is dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dispatch(c.packet);
        EXPECT_EQ(bar->hits, c.hits);
        EXPECT_EQ(bar->maxHits, c.maxHits);
    }
    // The status gump of each mobile hears of its pairs; an unknown serial changes nothing.
    EXPECT_EQ(status.attributes.size(), 5u);
    // The player keeps its own pairs.
    Dispatch(pairPacket(0xA2, player->serial, 70, 65));
    Dispatch(pairPacket(0xA3, player->serial, 80, 75));
    Dispatch(pairPacket(0xA1, player->serial, 90, 85));
    // All six numbers differ, so a swapped pair or a swapped maximum and current value cannot
    // pass: 0xA1 gives the hits, 0xA2 the mana and 0xA3 the stamina.
    EXPECT_EQ(std::vector<int>({player->maxHits, player->hits, player->maxMana, player->mana, player->maxStamina,
                                player->stamina}),
              std::vector<int>({90, 85, 70, 65, 80, 75}));
}

TEST_F(Status, FollowAndGroupRepliesSpeakWithTheirNames) {
    // The first serial is the follower and the second the one followed. Starting to follow is
    // spoken over the followed mobile; a first serial of 0 ends it and is spoken over the player.
    Dispatch(twoSerials(0x15, player->serial, kGuard));
    EXPECT_EQ(Journal(), "???: Now following.");
    EXPECT_EQ(guard->OverheadTextCount(), 1);
    EXPECT_TRUE(player->following);
    EXPECT_EQ(player->followedSerial, kGuard);
    Dispatch(twoSerials(0x15, 0, kGuard));
    EXPECT_EQ(Journal(), "YOU: No longer following.");
    EXPECT_EQ(player->OverheadTextCount(), 1);
    EXPECT_FALSE(player->following);
    // Following someone who is not there says nothing.
    const int lines = TextManager::Count();
    Dispatch(twoSerials(0x15, player->serial, kNobody));
    EXPECT_EQ(TextManager::Count(), lines);

    // over is the mobile that must carry the text, and null means the reply must stay silent. With
    // a first serial of 0, a second value of 0 or 1 selects a message instead of naming a mobile.
    // A group reply about two other mobiles is not the player's concern.
    struct Case {
        std::uint32_t first, second;
        CObj* over;
        std::string text;
    };
    const Case cases[] = {
        {0, 0, player, "Illegal group."},
        {0, 1, player, "Removed from group."},
        {player->serial, kGuard, guard, "Now grouped."},
        {kOther, kGuard, nullptr, ""},
        {0, kNobody, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Earlier texts are removed so that a count of 1, and the first text in the list, belong
        // to this row alone.
        player->DeleteOverheadTexts();
        guard->DeleteOverheadTexts();
        const int before = TextManager::Count();
        Dispatch(twoSerials(0x39, c.first, c.second));
        if (!c.over) {
            EXPECT_EQ(TextManager::Count(), before);
            continue;
        }
        ASSERT_EQ(c.over->OverheadTextCount(), 1);
        EXPECT_EQ(c.over->overheadTexts->text, c.text);
    }
}

// The two forms number skills differently. A single skill uses its id as the index, so 49 is the
// last one allowed. A list counts from 1, so 50 is valid there and lands at the same entry, 49.
TEST_F(Status, SkillIdsAreCheckedBeforeAnyTableIsWritten) {
    // One skill: ids below 50 only.
    Dispatch(oneSkill(49, 1000, 900, 2));
    Dispatch(oneSkill(50, 1, 1, 1));
    Dispatch(oneSkill(65535, 1, 1, 1));
    // A single entry shows that ids 50 and 65535 were refused before the window was told, not just
    // kept out of the table.
    EXPECT_EQ(skills.changes, (std::vector<std::pair<int, int>>{{49, 1000}}));
    EXPECT_EQ(skills.setValues, std::vector<int>{49});
    EXPECT_EQ(g_skills.values[49].base, 900);

    // A full list: the tables are cleared, ids 1 to 50 land at id - 1, 51 and 65535 are skipped.
    skills.openOnList = true;
    Dispatch(skillList(0, {{1, 11, 10, 0}, {51, 9, 9, 9}, {65535, 9, 9, 9}, {50, 500, 400, 1}}));
    // The flag opens the window once and is reset by doing so; the lists sent later therefore do
    // not ask for it again.
    EXPECT_EQ(skills.opened, 1);
    EXPECT_FALSE(skills.openOnList);
    EXPECT_EQ(skills.fullLists, 1);
    EXPECT_EQ(g_skills.values[0].value, 11);
    EXPECT_EQ(g_skills.values[49].value, 500);
    EXPECT_EQ(g_skills.values[49].lock, 1);
    // Exactly two values are set, those of ids 1 and 50. A third would mean that a refused id had
    // been written somewhere in the table or that an old value had survived the clearing.
    EXPECT_EQ(std::count_if(std::begin(g_skills.values), std::end(g_skills.values),
                            [](const SkillValue& v) { return v.value != 0; }),
              2);
    // An id of 0 first clears the tables and adds nothing.
    Dispatch(skillList(0, {{0, 7, 7, 7}, {2, 7, 7, 7}}, false));
    // The 0 ends the list at once, so the record for id 2 behind it is not read, and the values of
    // the list before are gone.
    EXPECT_TRUE(std::all_of(std::begin(g_skills.values), std::end(g_skills.values),
                            [](const SkillValue& v) { return v.value == 0 && v.base == 0; }));
    // More than 50 records: the first 50 are read, the rest never.
    std::vector<SkillRecord> many;
    // Records 1 to 50 give each skill its own id as value. The last ten all name id 1 with values
    // 51 to 60, so reading past the fiftieth would replace the 1 in entry 0.
    for (std::uint16_t i = 1; i <= 60; ++i) many.push_back({static_cast<std::uint16_t>(i > 50 ? 1 : i), i, i, 0});
    Dispatch(skillList(0, many));
    EXPECT_EQ(g_skills.values[0].value, 1);
    EXPECT_EQ(g_skills.values[49].value, 50);
    // A list for a window of its own leaves the shared tables alone.
    Dispatch(skillList(1, {{3, 33, 30, 2}}));
    // The window gets a full table of 50 although one record was sent. Id 3 lands at index 2 with
    // 33, the rest is zero, and the shared entry 2 still has the 3 from the list before.
    ASSERT_EQ(skills.separate.size(), 1u);
    ASSERT_EQ(skills.separate[0].size(), 50u);
    EXPECT_EQ(skills.separate[0][2].value, 33);
    EXPECT_EQ(skills.separate[0][0].value, 0);
    EXPECT_EQ(g_skills.values[2].value, 3);
}

TEST_F(Status, SkillNamesKeepAtMostFiftyOfEightyCharacters) {
    // After type 254 comes the number of names, then for each one a usable byte, a length, the
    // text and a closing zero. Odd entries are marked usable.
    Bytes b{254};
    qxtest::put16(b, 60);
    for (int i = 0; i < 60; ++i) {
        const std::string name = i == 1 ? std::string(100, 'x') : "skill " + std::to_string(i);
        qxtest::put8(b, i % 2);
        // The length counts the closing zero as well: "skill 0" is sent with 8.
        qxtest::put8(b, static_cast<std::uint32_t>(name.size() + 1));
        for (char c : name) qxtest::put8(b, static_cast<std::uint8_t>(c));
        qxtest::put8(b, 0);
    }
    Dispatch(qxtest::Variable(0x3A, b));
    EXPECT_EQ(g_skills.nameCount, 50);
    EXPECT_EQ(std::string(g_skills.names[0].text), "skill 0");
    EXPECT_EQ(std::string(g_skills.names[1].text), std::string(80, 'x'));
    EXPECT_EQ(g_skills.names[1].usable, 1);
    // Entry 1 is stored with 80 of its 100 characters but must be skipped by its full length in
    // the packet. The right name at entry 49 shows that the reader did not lose its place.
    EXPECT_EQ(std::string(g_skills.names[49].text), "skill 49");

    // A count the packet does not hold is logged and keeps the names there are.
    Bytes cut{254};
    // Three names are announced, but the first one claims 200 bytes and only a single character
    // follows.
    qxtest::put16(cut, 3);
    qxtest::put8(cut, 1);
    qxtest::put8(cut, 200);
    qxtest::put8(cut, 'a');
    Dispatch(qxtest::Variable(0x3A, cut));
    EXPECT_EQ(g_skills.nameCount, 50);
    EXPECT_EQ(std::string(g_skills.names[0].text), "skill 0");
}

TEST_F(Status, DeathStateOneKeepsTextsWhileDeathTakesThemAllAndTheClosableWindows) {
    // The global socket is set for the whole test and deleted and nulled at its end, so a later
    // test does not find a stale pointer.
    g_pClientSock = new CClientSock;
    guard->AddOverheadText("HALT", 0, 3, nullptr, false);
    TextManager::AddSystemMessage(0, 3, "a line in the message area");
    CGumpManager::ShowWaitingGump("waiting", nullptr, false, false);
    ASSERT_NE(CGumpManager::modalGump, nullptr);
    const int barks = Barks();
    // At least two barks are open: the text over the guard and the line in the message area.
    ASSERT_GE(barks, 2);

    // State 1 closes the waiting gump and does nothing else checked here: the texts stay, no fade
    // begins and no song is asked for.
    Dispatch(qxtest::DeathStatePacket(1));
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    EXPECT_EQ(guard->OverheadTextCount(), 1);
    EXPECT_EQ(Barks(), barks);
    EXPECT_EQ(g_deathFadeFrame, 0);
    EXPECT_TRUE(songs.songs.empty());

    // War mode is set by hand so that there is something for the death to leave.
    player->warMode = 1;
    CGumpManager::ShowWaitingGump("waiting again", nullptr, false, false);
    // The death closes the closable windows; the game view and its edges stay.
    cfg::AllowWindowResize = true;
    GraphicManager::pMapGump = new CMapGump;
    // A plain top-level gump stands for the windows that a death closes.
    auto* window = new CGump(10, 10, nullptr, 1, 40, 40);
    window->AddToParent(nullptr);
    Dispatch(qxtest::DeathStatePacket(0));
    // Closed gumps are deleted later, not on the spot, so the queue is emptied before asking which
    // ones are alive. From here on window may point to freed memory and is only handed to
    // IsLiveGump, never dereferenced.
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(IsLiveGump(window));
    EXPECT_TRUE(IsLiveGump(GraphicManager::pMapGump));
    for (GameAreaEdgeGump* edge : g_pGameAreaEdge) EXPECT_TRUE(IsLiveGump(edge));
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    EXPECT_EQ(guard->OverheadTextCount(), 0);
    EXPECT_EQ(Barks(), 0);
    // A fade starts at frame 1; 0 means that none is running.
    EXPECT_EQ(g_deathFadeFrame, 1);
    EXPECT_EQ(songs.songs, (std::vector<std::vector<int>>{{42, 1, 1}}));
    EXPECT_EQ(CApp::warModeRequest, 0) << "war mode is left";
    delete g_pClientSock;
    g_pClientSock = nullptr;
}

TEST_F(Status, ADeathAgainDuringItsFadeStartsItOverTakesTheTextsSinceAndAsksForItsSongAgain) {
    g_pClientSock = new CClientSock;
    guard->AddOverheadText("HALT", 0, 3, nullptr, false);
    Dispatch(qxtest::DeathStatePacket(0));
    // Each drawn frame moves the fade on by one, so ten frames take it from 1 to 11.
    for (int i = 0; i < 10; ++i) GraphicManager::DrawFrame();
    EXPECT_EQ(g_deathFadeFrame, 11);
    // A text that comes during the fade (a follow reply is no speech) goes with the next death.
    Dispatch(twoSerials(0x15, 0, 0));
    guard->AddOverheadText("AGAIN", 0, 3, nullptr, false);
    // The follow reply with a first serial of 0 has put its text over the player, so each mobile
    // now carries one text for the next death to remove.
    ASSERT_EQ(player->OverheadTextCount(), 1);
    // State 2 counts as a death just as 0 does. The fade goes back from 11 to 1 instead of running
    // on.
    Dispatch(qxtest::DeathStatePacket(2));
    EXPECT_EQ(g_deathFadeFrame, 1);
    EXPECT_EQ(player->OverheadTextCount(), 0);
    EXPECT_EQ(guard->OverheadTextCount(), 0);
    EXPECT_EQ(Barks(), 0);
    EXPECT_EQ(songs.songs, (std::vector<std::vector<int>>{{42, 1, 1}, {42, 1, 1}}));
    // Once the fade has ended, a death is a new one with its song.
    for (int i = 0; i < 31; ++i) GraphicManager::DrawFrame();
    // The second death set the fade to 1 again; after 31 more frames it has run out and the
    // counter is back at 0.
    ASSERT_EQ(g_deathFadeFrame, 0);
    Dispatch(qxtest::DeathStatePacket(0));
    EXPECT_EQ(songs.songs, (std::vector<std::vector<int>>{{42, 1, 1}, {42, 1, 1}, {42, 1, 1}}));
    delete g_pClientSock;
    g_pClientSock = nullptr;
}

// The death song through the music module on the fake sequencer, with the war songs and the death
// song in the install.
class DeathSong : public Status {
protected:
    // The base fixture installs its song recorder, which has to go so that the requests are not
    // caught there. Song files, sequencer and settings must all be in place before CMusicManager()
    // is called at the end.
    void SetUp() override {
        Status::SetUp();
        SetSongPlayer(nullptr);
        const std::string music = scene.folder + "music/";
        std::filesystem::create_directories(music);
        for (int song : {38, 39, 40, MusicManager::kDeathSong}) {
            const Bytes midi = qxfix::SongMidi(song);
            ASSERT_TRUE(qxtest::WriteFile(music + qxfix::SongFileName(song), std::string(midi.begin(), midi.end())));
        }
        platform::SetSequencer(&sequencer);
        cfg::Music = true;
        cfg::MusicVol = 255;
        MusicManager::CMusicManager();
    }
    // The song is stopped while the fake sequencer is still attached, and the sequencer, a member
    // of this fixture, is detached before it is destroyed. The music module is set up again only
    // after the settings are restored.
    void TearDown() override {
        MusicManager::Stop();
        platform::SetSequencer(nullptr);
        cfg::Music = savedMusic;
        cfg::MusicVol = savedVolume;
        MusicManager::CMusicManager();
        Status::TearDown();
    }
    // Asks the sequencer and not the module: it must be playing, and the file it has open must be
    // the death song's.
    bool DeathSongPlays() const {
        const std::string& path = sequencer.openPath();
        return sequencer.playing() && path.ends_with("/" + qxfix::SongFileName(MusicManager::kDeathSong));
    }
    // The music module's updates until a fade has ended.
    static void FadeOut() {
        // The limit of 30 updates keeps a fade that never ends from hanging the test; the check
        // after it fails instead.
        for (int i = 0; i < 30 && MusicManager::CurrentState().fading; ++i) MusicManager::Update();
    }

    // Both settings are saved when the fixture is constructed, which is before SetUp changes them.
    const bool savedMusic = cfg::Music;
    const int savedVolume = cfg::MusicVol;
    platform::headless::FakeSequencer sequencer;
};

TEST_F(DeathSong, ADeathAgainPlaysTheSongTheFirstCouldNotWithTheMusicSwitchedOnBetween) {
    // With the music off the first death starts its fade but no song.
    MusicManager::Enable(false);
    Dispatch(qxtest::DeathStatePacket(0));
    EXPECT_FALSE(sequencer.playing());
    MusicManager::Enable(true);
    // The second death must fall inside the fade of the first, otherwise it would count as a new
    // death and prove nothing about a repeated one.
    ASSERT_NE(g_deathFadeFrame, 0);
    Dispatch(qxtest::DeathStatePacket(2));
    EXPECT_TRUE(DeathSongPlays());
}

TEST_F(DeathSong, ADeathAgainTakesOverFromASongForcedBetween) {
    Dispatch(qxtest::DeathStatePacket(0));
    ASSERT_TRUE(DeathSongPlays());
    // War mode: the module's next choice forces a war song, which fades the death song out.
    Dispatch(Bytes{0x72, 1, 0, 0x32, 0});
    ASSERT_EQ(player->warMode, 1u);
    MusicManager::Update();
    // Which war song is chosen is left to the module, so only the range is checked.
    const int war = MusicManager::CurrentState().currentSong;
    ASSERT_GE(war, MusicManager::kFirstWar);
    ASSERT_LE(war, MusicManager::kLastWar);
    ASSERT_NE(g_deathFadeFrame, 0);
    // The module names the death song as current at once, but the sequencer may still be fading
    // the old one out. That is why the fade is run to its end before the sequencer is asked.
    Dispatch(qxtest::DeathStatePacket(0));
    EXPECT_EQ(MusicManager::CurrentState().currentSong, MusicManager::kDeathSong);
    FadeOut();
    EXPECT_TRUE(DeathSongPlays());
}

TEST_F(Status, TheAttackTargetGetsItsBarItsHueAndBothRedraws) {
    // The notorieties differ, so each mobile's mark is compared with a hue worked out from its own
    // value.
    guard->notoriety = 5;
    other->notoriety = 1;
    Dispatch(qxtest::CombatantConfirmedPacket(kGuard));
    const auto bars = OpenTargetGumps();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0]->kind, CTargetGump::AttackTargetBar);
    EXPECT_EQ(bars[0]->serial, kGuard);
    EXPECT_EQ(g_combat.attackTarget, kGuard);
    EXPECT_EQ(GameViewMarkHue(*guard), GetNotorietyHue(guard));
    // Without this check the comparison above would also pass if both hues were 0, which stands
    // for no mark.
    EXPECT_NE(GameViewMarkHue(*guard), 0);
    EXPECT_EQ(GameViewMarkHue(*other), 0);

    // The old and the new target are redrawn; the bar moves to the new one.
    ClearDirtyRects();
    // Both records of pending redraws are emptied first, so what is found afterwards comes from
    // the change of target.
    ClearFullRedrawPending();
    Dispatch(qxtest::CombatantConfirmedPacket(kOther));
    const auto dirty = DirtyRects();
    // A rectangle counts as covered only when one dirty rectangle contains it completely; two that
    // each cover a part are not enough.
    const auto covers = [&](const ScreenRect& r) {
        return std::any_of(dirty.begin(), dirty.end(), [&](const ScreenRect& d) {
            return d.left <= r.left && d.top <= r.top && d.right >= r.right && d.bottom >= r.bottom;
        });
    };
    EXPECT_TRUE(covers(guard->PlayRect()));
    EXPECT_TRUE(covers(other->PlayRect()));
    ASSERT_EQ(OpenTargetGumps().size(), 1u);
    EXPECT_EQ(OpenTargetGumps()[0]->serial, kOther);
    EXPECT_EQ(GameViewMarkHue(*guard), 0);
    EXPECT_EQ(GameViewMarkHue(*other), GetNotorietyHue(other));
    EXPECT_NE(GameViewMarkHue(*other), 0);

    // 0x30 knows only mobiles that are there; 0x31 forgets it.
    Dispatch(serialPacket(0x30, kNobody));
    EXPECT_EQ(GetCombatant(), nullptr);
    Dispatch(serialPacket(0x30, kGuard));
    EXPECT_EQ(GetCombatant(), guard);
    Dispatch(Bytes{0x31});
    EXPECT_EQ(GetCombatant(), nullptr);
    // War mode with its fighting style.
    Dispatch(Bytes{0x72, 1, 7, 8, 9});
    EXPECT_EQ(player->warMode, 1u);
    // The three bytes after the war flag are the fighting style in order, so the last one, 9, is
    // found at index 2.
    EXPECT_EQ(CApp::fightingStyle[2], 9);
}

TEST_F(Status, ShortPacketsChangeNothing) {
    PlayerStatus(stats(50, 40, 30));
    // A copy, not a reference, because the handlers write into the global record itself.
    const StatusRecord before = g_statusRecord;
    // The filler is all 0x41, so a name read from this packet would show up as a row of letters A
    // instead of the old name.
    Dispatch(qxtest::Variable(0x11, Bytes(38, 0x41)));
    Dispatch(qxtest::Variable(0x3A, {}));
    // This single skill ends after its id, and the list on the next line ends halfway through the
    // value of skill 1.
    Dispatch(qxtest::Variable(0x3A, {255, 0, 1}));
    Dispatch(qxtest::Variable(0x3A, {0, 0, 1, 0}));
    EXPECT_EQ(std::string(g_statusRecord.name), before.name);
    EXPECT_TRUE(skills.changes.empty());
    EXPECT_EQ(g_skills.values[0].value, 0);
}

// The shard's side: the player's status arrives after the world entry, and the words change it,
// open the guard's bar, place the quest arrow, change the light and kill the player, who walks as a
// ghost.
TEST_F(Status, TheTestShardAnswersTheStatusAndCombatWords) {
    SetStatusWindows(nullptr);
    SetSongPlayer(nullptr);
    CNetInfo net;
    qxtest::TestShard shard;
    qxtest::SpeechResponder responder;
    shard.OnPacket([&](qxtest::TestShard& s, const Bytes& p) { responder.Answer(s, p); });
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    responder.Enter(shard, {player->serial, 400, static_cast<std::uint16_t>(w::kStartX),
                            static_cast<std::uint16_t>(w::kStartY), static_cast<std::int8_t>(w::kStartZ), 2},
                    "Hero");
    // The remembered strength of 50 is the base for the word "status" below. Without waiting for
    // it, the change to 51 would be the first status seen and would give no message.
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return player->rememberedStats[0] == 50; }));
    // The guard must exist on the client before the attack word can give it a bar.
    ASSERT_TRUE(qxtest::PollClientUntil([] { return CObjectManager::FindObject(qxtest::kGuardSerial) != nullptr; }));

    g_bInWorld = true;
    cfg::SpamLimit = 1000;
    CInputWindow line;
    const auto say = [&](const std::string& text) {
        // The words go through the input line one character at a time, and the carriage return
        // sends them.
        for (char c : text + "\r") line.OnChar(c);
    };
    say("status");
    ASSERT_TRUE(qxtest::PollClientUntil(
        [] { return Journal() == "Your strength has changed by 1.  It is now 51."; }))
        << Journal();
    say("attack");
    ASSERT_TRUE(qxtest::PollClientUntil([] {
        // The hits belong to the polled condition because the bar may open before the packet with
        // its hits has arrived.
        const auto bars = OpenTargetGumps();
        return bars.size() == 1 && bars[0]->serial == qxtest::kGuardSerial && bars[0]->hits == 18;
    }));
    EXPECT_EQ(OpenTargetGumps()[0]->maxHits, 25);
    say("arrow");
    ASSERT_TRUE(qxtest::PollClientUntil([] { return CGumpManager::questArrow && CGumpManager::questArrow->visible; }));
    say("night");
    // Night comes before day on purpose: only after a different level does a light level of 0 show
    // that the second word worked.
    ASSERT_TRUE(qxtest::PollClientUntil([] { return GetGlobalLightLevel() == qxtest::kNightLevel; }));
    say("day");
    ASSERT_TRUE(qxtest::PollClientUntil([] { return GetGlobalLightLevel() == 0; }));
    say("die");
    // The fade and the ghost body are waited for one after the other, since they need not arrive
    // in the same poll.
    ASSERT_TRUE(qxtest::PollClientUntil([] { return g_deathFadeFrame != 0; }));
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return player->graphic == qxtest::kGhostBody; }));
    EXPECT_TRUE(player->IsGhost());
    // The client socket is deleted while the shard and the net object, both locals of this test,
    // still exist.
    delete g_pClientSock;
    g_pClientSock = nullptr;
}

} // namespace
