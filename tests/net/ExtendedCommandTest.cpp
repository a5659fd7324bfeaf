// The extended command 0xBF through its handler: walk keys, the help mail, closing a server gump,
// the party's member lists, bars, texts and invitation with the speech line's answers, every sender
// byte for byte, the test shard's party, and packets that change nothing.
#include "comm/ServiceTestSupport.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "fixtures/TileDataWriter.h"
#include "fixtures/WorldWriter.h"
#include "gumps/BarkGump.h"
#include "gumps/GenericGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputWindow.h"
#include "gumps/MouseManager.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "net/ExtendedCommand.h"
#include "net/NetInfo.h"
#include "net/PacketBuilders.h"
#include "render/DrawManager.h"
#include "support/GumpTestSupport.h"
#include "support/PacketBytes.h"
#include "support/ShardParty.h"
#include "support/StatusPackets.h"
#include "support/ShardSpeech.h"
#include "support/TestShard.h"
#include "support/TextFixture.h"
#include "support/WorldPackets.h"
#include "windows/PartyList.h"
#include "windows/PartyWindows.h"
#include "windows/StatusGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/TileData.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;
using qxtest::Concat;
using qxtest::put16;
using qxtest::put32;
using qxtest::put8;

constexpr std::uint32_t kPlayer = 0x1000;
// Aldo and Bea get a mobile from Mobile() when a test wants them in range. kFar stays without one
// in most tests and stands for a member out of range.
constexpr std::uint32_t kAldo = 0x2001, kBea = 0x2002, kFar = 0x2FFF;
// The size SetUp gives to art 2051 and 2052. It is also the step between party bars, so the layout
// test computes its positions from it.
constexpr int kBarW = 150, kBarH = 40;
// The gump layouts below spell this number out in their text, as in "{gumppic 0 0 7000}", so
// change both together.
constexpr int kGumpPicture = 7000;

// Packets the client sent, oldest first. The sink is a plain function without state of its own,
// hence the global; tests clear it before the step they want to measure.
std::vector<Bytes> g_sent;
void capture(std::span<std::uint8_t> p) { g_sent.emplace_back(p.begin(), p.end()); }

// Keeps the button calls apart from the chat lines, so a check of one is not disturbed by the
// other.
struct SpyPartyWindows : PartyWindows {
    void AddLeaderButtons() override { calls.emplace_back("add"); }
    void RemoveLeaderButtons() override { calls.emplace_back("remove"); }
    void AddChatLine(std::u16string_view line) override { lines.emplace_back(line); }
    void OpenPartyChatGump() override { calls.emplace_back("open chat"); }
    std::vector<std::string> calls;
    std::vector<std::u16string> lines;
};

// Puts the 16-bit subcommand in front of the data and wraps both under id 0xBF.
Bytes ExtendedPacket(std::uint16_t subcommand, const Bytes& data) {
    Bytes b;
    put16(b, subcommand);
    b.insert(b.end(), data.begin(), data.end());
    return qxtest::Variable(0xBF, b);
}

// Four bytes for each value, high byte first: 0x2001 becomes 00 00 20 01.
Bytes Longs(std::initializer_list<std::uint32_t> values) {
    Bytes b;
    for (std::uint32_t v : values) put32(b, v);
    return b;
}

// A player at 100, 100 with art for the status bars, a spy for the party windows and a sink that
// collects sent packets. Party list, input window and client socket are globals, so TearDown has
// to put them back.
class Extended : public ::testing::Test {
protected:
    void SetUp() override {
        using A = gumptest::Art;
        // Windows get their sizes from this art. The two entries of kBarW by kBarH decide where
        // the party bars stand.
        gumptest::Start({A(2050, 264, 140), A(2051, kBarW, kBarH), A(2052, kBarW, kBarH), A(2053, 109, 11),
                         A(2054, 109, 11), A(2056, 109, 11), A(40, 109, 11), A(41, 109, 11),
                         A(kGumpPicture, 20, 20)});
        texttest::StartText();
        TileData::LoadImage(qxfix::MakeTileDataFile(qxfix::WorldTileData()));
        MouseManager::startup();
        pPlayerObject = new CPlayerMobile(kPlayer, 400, 0);
        MapManager::position = {100, 100, 0};
        pPlayerObject->AddToWorld(100, 100, 0);
        DrawManager::RecenterTable();
        SetWorldPacketSink(&capture);
        // Emptied after the sink is set, so nothing left by an earlier test counts for this one.
        g_sent.clear();
        SetPartyWindows(&windows);
        CGumpManager::RebuildDC();
        g_bInWorld = true;
    }
    void TearDown() override {
        delete g_pInputWindow;
        g_pInputWindow = nullptr;
        SetPartyWindows(nullptr);
        // The list is a global; without this the next test would start with this one's members and
        // invitation.
        g_partyList = PartyList{};
        gumptest::CloseWindowsAndWorld();
        // Tests that never connect have a null socket here, and delete does nothing on null.
        delete g_pClientSock;
        g_pClientSock = nullptr;
        // Comes last, so a packet sent while the windows and the world close still goes to
        // capture.
        SetWorldPacketSink(nullptr);
    }

    static void Dispatch(const Bytes& packet) {
        const Bytes p = qxtest::AsHandled(packet);
        PacketHandler handler = GetPacketHandler(p[0]);
        // ASSERT leaves Dispatch and not the calling test, which goes on with a failure recorded
        // and the packet unhandled.
        ASSERT_NE(handler, nullptr);
        handler(p);
    }
    // Puts a mobile of that serial at 101, 100, one tile from the player, and returns it. For
    // kPlayer it returns the existing player and moves nothing; the result is null if the serial
    // does not end up naming a mobile.
    static CMobile* Mobile(std::uint32_t serial) {
        if (serial == kPlayer) return pPlayerObject;
        CObjectManager::HandleMove(serial, 400, 0, 0, 101, 100, 0, 0, 0, 0);
        CDynamicObj* o = CObjectManager::FindObject(serial);
        return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
    }
    // Skips the slots with serial 0 and keeps slot order, so comparing the result also checks who
    // comes first.
    static std::vector<std::uint32_t> Members() {
        std::vector<std::uint32_t> serials;
        for (const PartyList::Member& m : g_partyList.members)
            if (m.serial) serials.push_back(m.serial);
        return serials;
    }
    static CStatusGump* BarOf(std::uint32_t serial) {
        CDynamicObj* o = CObjectManager::FindObject(serial);
        const auto open = CStatusGump::WindowsOf(o);
        // Null means no bar or more than one, so a duplicate bar fails a test just as a missing
        // one does.
        return open.size() == 1 ? open.front() : nullptr;
    }
    // The serials of the status requests sent since the last clear (0x34 of type 4).
    static std::vector<std::uint32_t> StatusRequests() {
        std::vector<std::uint32_t> serials;
        // The serial stands in bytes 6 to 9, high byte first. The upper bytes are widened to 32
        // bits before the shift, because a byte would be promoted to int and a shift by 24 could
        // reach its sign bit.
        for (const Bytes& p : g_sent)
            if (p.size() == 10 && p[0] == 0x34 && p[5] == 4)
                serials.push_back(std::uint32_t{p[6]} << 24 | std::uint32_t{p[7]} << 16 | p[8] << 8 | p[9]);
        return serials;
    }
    // Walks the top-level gumps from the front and returns the first bark whose whole text
    // matches, or null.
    static CBarkGump* BarkSaying(std::u16string_view text) {
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            if (g->IsBarkGump() && static_cast<CBarkGump*>(g)->wideText == text) return static_cast<CBarkGump*>(g);
        return nullptr;
    }
    // Makes the speech line on first use and feeds it one character at a time. A '\r' in the text
    // sends what was typed so far, so one call can enter several lines.
    void Type(const std::u16string& keys) {
        if (!g_pInputWindow) g_pInputWindow = new CInputWindow;
        for (char16_t c : keys) g_pInputWindow->OnChar(c);
    }

    SpyPartyWindows windows;
};

TEST_F(Extended, WalkKeysFillTheirSlotsOnlyWhileThePlayerExists) {
    // The full packet holds exactly five keys, one for each slot, in order.
    Dispatch(ExtendedPacket(1, Longs({11, 22, 33, 44, 55})));
    EXPECT_EQ(std::vector<std::uint32_t>(std::begin(pPlayerObject->fastWalkKeys), std::end(pPlayerObject->fastWalkKeys)),
              (std::vector<std::uint32_t>{11, 22, 33, 44, 55}));
    // Taking a key hands out 11 from slot 0 and frees that slot, which is where 66 must land.
    EXPECT_EQ(pPlayerObject->TakeWalkKey(), 11u);
    Dispatch(ExtendedPacket(2, Longs({66})));
    EXPECT_EQ(pPlayerObject->fastWalkKeys[0], 66u) << "one more key takes the free slot";
    // The length is checked before any slot is written: key 55 in the last slot is still there.
    Dispatch(ExtendedPacket(1, Longs({1, 2, 3, 4})));
    EXPECT_EQ(pPlayerObject->fastWalkKeys[4], 55u) << "four keys are too short a packet";

    // Removes the player together with the world. Both key packets must then return without
    // touching the null pointer or making a player.
    gumptest::CloseWindowsAndWorld();
    Dispatch(ExtendedPacket(1, Longs({1, 2, 3, 4, 5})));
    Dispatch(ExtendedPacket(2, Longs({6})));
    EXPECT_EQ(pPlayerObject, nullptr);
}

// Runs against a connected test shard, since the reply is read from what the shard received.
TEST_F(Extended, CloseGumpClosesTheServersGumpsOfThatTypeWithTheirReply) {
    qxtest::TestShard shard;
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    // The two gumps differ in their type, 0x99 and 0x42, which is what the packet picks by. The
    // serials 0x51 and 0x52 show up in the reply.
    auto* first = new GenericGump(0, 0, "{gumppic 0 0 7000}", {}, 0x51, 0x99);
    auto* other = new GenericGump(50, 0, "{gumppic 0 0 7000}", {}, 0x52, 0x42);
    // The type to close, then the button to report: 7 has to come back in the reply.
    Dispatch(ExtendedPacket(4, Longs({0x99, 7})));
    // The gump may be deleted by now, so the test asks whether the pointer is live and does not
    // look through it.
    EXPECT_FALSE(MemoryManager::isLive(first));
    EXPECT_TRUE(MemoryManager::isLive(other));
    std::vector<Bytes> replies;
    ASSERT_TRUE(qxtest::PollClientUntil([&] {
        // The received packets are gone through from the start on each poll, so the list is
        // rebuilt; without this a reply could be counted twice.
        replies.clear();
        for (const Bytes& p : shard.ReceivedPackets())
            if (p[0] == 0xB1) replies.push_back(p);
        return !replies.empty();
    }));
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_GE(replies[0].size(), 15u);
    // Skips the id and the two length bytes. The next 12 bytes are serial 0x51, type 0x99 and
    // button 7.
    EXPECT_EQ(Bytes(replies[0].begin() + 3, replies[0].begin() + 15), Concat({Longs({0x51, 0x99, 7})}));
    Dispatch(ExtendedPacket(4, Longs({0x42})));
    EXPECT_TRUE(MemoryManager::isLive(other)) << "a packet without the button is skipped";
}

TEST_F(Extended, TheFacetIsTheMapNumberTheCursorsReadAndTheWorldKeepsItsPlace) {
    MapManager::mapNumber = 0;
    // The map number is a single byte. Changing it must not move the map position, which stays at
    // x 100.
    Dispatch(ExtendedPacket(8, {1}));
    EXPECT_EQ(MapManager::mapNumber, 1);
    EXPECT_EQ(MapManager::position.x, 100);
    Dispatch(ExtendedPacket(8, {}));
    EXPECT_EQ(MapManager::mapNumber, 1) << "a packet without the byte is skipped";
}

// The list before, the packet, and what follows.
struct PartyCase {
    const char* what;
    // Sent as an ordinary member list first; left empty, no list is sent and the case starts
    // without a party.
    std::vector<std::uint32_t> before;
    Bytes packet;
    std::vector<std::uint32_t> members;
    // 1 when the player has the first slot, and also when there is no party at all.
    std::uint8_t playerLeads;
    std::vector<std::string> leaderCalls;
    // Serials asked for by a status request, in the order sent.
    std::vector<std::uint32_t> requests;
    std::vector<std::uint32_t> bars; // the serials with a status bar afterwards
};

TEST_F(Extended, PartyListsAndRemovals) {
    using qxtest::PartyMemberListPacket;
    using qxtest::PartyMemberRemovedPacket;
    // The first serial leads. Removing the leader or the player ends the party: no members, the
    // leader buttons back and the bars gone. Removing another member asks for the rest again. An
    // identical list causes no calls or requests, while a mere change of order updates the buttons
    // but asks nobody.
    const PartyCase cases[] = {
        {"the player leads", {}, PartyMemberListPacket({kPlayer, kAldo, kBea}), {kPlayer, kAldo, kBea}, 1, {"add"},
         {kPlayer, kAldo, kBea}, {kPlayer, kAldo, kBea}},
        {"another leads", {}, PartyMemberListPacket({kAldo, kPlayer, kBea}), {kAldo, kPlayer, kBea}, 0, {"remove"},
         {kAldo, kPlayer, kBea}, {kPlayer, kAldo, kBea}},
        {"a member out of range", {}, PartyMemberListPacket({kAldo, kPlayer, kFar}), {kAldo, kPlayer, kFar}, 0,
         {"remove"}, {kAldo, kPlayer, kFar}, {kPlayer, kAldo}},
        {"another member removed", {kAldo, kPlayer, kBea}, PartyMemberRemovedPacket(kBea, {kAldo, kPlayer}),
         {kAldo, kPlayer}, 0, {"remove"}, {kAldo, kPlayer}, {kPlayer, kAldo}},
        {"the leader removed", {kAldo, kPlayer, kBea}, PartyMemberRemovedPacket(kAldo, {kPlayer, kBea}), {}, 1,
         {"add"}, {}, {}},
        {"the player removed", {kAldo, kPlayer, kBea}, PartyMemberRemovedPacket(kPlayer, {kAldo, kBea}), {}, 1,
         {"add"}, {}, {}},
        {"the same list again", {kPlayer, kAldo, kBea}, PartyMemberListPacket({kPlayer, kAldo, kBea}),
         {kPlayer, kAldo, kBea}, 1, {}, {}, {kPlayer, kAldo, kBea}},
        {"a new member", {kPlayer, kAldo}, PartyMemberListPacket({kPlayer, kAldo, kBea}), {kPlayer, kAldo, kBea}, 1,
         {"add"}, {kBea}, {kPlayer, kAldo, kBea}},
        {"the same members in another order", {kAldo, kPlayer, kBea}, PartyMemberListPacket({kPlayer, kBea, kAldo}),
         {kPlayer, kBea, kAldo}, 1, {"add"}, {}, {kPlayer, kAldo, kBea}},
    };
    for (const PartyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Aldo and Bea must exist before the list arrives, so that their bars can open. kFar gets
        // no mobile, which makes it the member out of range.
        Mobile(kAldo);
        Mobile(kBea);
        if (!c.before.empty()) Dispatch(PartyMemberListPacket(c.before));
        // Drops what the starting list caused, so the checks see the effects of c.packet alone.
        g_sent.clear();
        windows.calls.clear();

        Dispatch(c.packet);
        EXPECT_EQ(Members(), c.members);
        EXPECT_EQ(g_partyList.playerLeads, c.playerLeads);
        EXPECT_EQ(windows.calls, c.leaderCalls);
        EXPECT_EQ(StatusRequests(), c.requests);
        std::vector<std::uint32_t> bars;
        // Bars are looked up in this fixed order, so c.bars lists player, Aldo, Bea even where the
        // party order differs.
        for (std::uint32_t s : {kPlayer, kAldo, kBea})
            if (CStatusGump* bar = BarOf(s)) {
                bars.push_back(s);
                EXPECT_TRUE(bar->minimized);
                EXPECT_NE(bar->partyButtons[0], nullptr) << "a member's bar carries the party buttons";
            }
        EXPECT_EQ(bars, c.bars);
        // Covers the empty slots too. No status packet has arrived, so a member in range has an
        // empty name, and the one without a mobile is marked as not online.
        for (const PartyList::Member& m : g_partyList.members)
            EXPECT_STREQ(m.name, m.serial == kFar ? "<Not Online>" : "");

        // The bars are closed and the waiting deletes carried out before the list is reset, so the
        // next case does not find a bar of this one.
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
        g_partyList = PartyList{};
    }
}

// Aldo already has a name and was in range, so he is not asked again. kFar came into range between
// the two lists and Bea is new, so these two are.
TEST_F(Extended, AChangedListKeepsTheNamesItHeldAndAsksWhoIsNewOrNewlyInRange) {
    Mobile(kAldo);
    Dispatch(qxtest::PartyMemberListPacket({kPlayer, kAldo, kFar}));
    // The status reply fills the name in slot 1, which the longer list below must carry over.
    Dispatch(qxtest::MobileStatusPacket(kAldo, "Aldo", 10, 10, false, std::nullopt));
    Mobile(kFar);
    g_sent.clear();
    Dispatch(qxtest::PartyMemberListPacket({kPlayer, kAldo, kFar, kBea}));
    EXPECT_EQ(StatusRequests(), (std::vector<std::uint32_t>{kFar, kBea}));
    EXPECT_STREQ(g_partyList.members[1].name, "Aldo");
    EXPECT_STREQ(g_partyList.members[3].name, "<Not Online>");
    g_sent.clear();
    // Bea has no mobile and stays out of range. Repeating the list must not ask for her each time,
    // or a shard that resends it would be flooded with requests.
    for (int i = 0; i < 100; ++i) Dispatch(qxtest::PartyMemberListPacket({kPlayer, kAldo, kFar, kBea}));
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(Extended, AMemberWithAnOpenBarKeepsItAndGainsThePartyButtons) {
    MouseManager::OnMouseMove(300, 200);
    CGump* open = CGumpManager::OpenGump(Mobile(kAldo), CStatusGump::kGumpId, nullptr, false);
    ASSERT_TRUE(open && open->IsStatusGump());
    // As the second member Aldo would get a new bar at 0, 40. Unchanged coordinates show that an
    // open bar is not laid out again.
    const int x = open->x, y = open->y;
    Dispatch(qxtest::PartyMemberListPacket({kPlayer, kAldo}));
    // The same pointer means the bar was kept and not replaced, and BarOf also rules out a second
    // one beside it.
    EXPECT_EQ(BarOf(kAldo), open);
    EXPECT_EQ(open->x, x);
    EXPECT_EQ(open->y, y);
    EXPECT_NE(static_cast<CStatusGump*>(open)->partyButtons[0], nullptr);
}

// Seven members fill the first column and start the second: indexes 0 to 4 stand at x 0 with y
// from 0 to 160, index 5 at 150, 0 and index 6 at 150, 40.
TEST_F(Extended, PartyBarsStandInTwoColumnsOfFive) {
    std::vector<std::uint32_t> serials{kPlayer};
    for (std::uint32_t i = 1; i < 7; ++i) serials.push_back(Mobile(0x3000 + i)->serial);
    Dispatch(qxtest::PartyMemberListPacket(serials));
    for (std::size_t i = 0; i < serials.size(); ++i) {
        CStatusGump* bar = BarOf(serials[i]);
        ASSERT_NE(bar, nullptr) << i;
        EXPECT_EQ(bar->x, i < 5 ? 0 : kBarW) << i;
        EXPECT_EQ(bar->y, static_cast<int>(i % 5) * kBarH) << i;
        EXPECT_EQ(bar->parent, nullptr) << "at top level";
    }
}

TEST_F(Extended, MemberCountsAreBoundedByTheSlotsAndThePacket) {
    // Twice as many members as there are slots. The first ten are kept in order and the rest are
    // dropped, with one request for each member kept.
    std::vector<std::uint32_t> twenty;
    for (std::uint32_t i = 0; i < 20; ++i) twenty.push_back(0x5000 + i);
    Dispatch(qxtest::PartyMemberListPacket(twenty));
    EXPECT_EQ(Members(), std::vector<std::uint32_t>(twenty.begin(), twenty.begin() + 10));
    EXPECT_EQ(StatusRequests().size(), 10u);

    g_sent.clear();
    const PartyList before = g_partyList;
    // The count says 5 but two serials follow. Reading on would run past the packet, so the whole
    // list is refused and not cut to fit.
    Bytes runsPast = qxtest::PartyPacket(1, Concat({{5}, Longs({kAldo, kBea})}));
    Dispatch(runsPast);
    // Here the first serial is the one removed, which leaves one serial for a count of 2. The
    // packet after it lacks even the count.
    Dispatch(qxtest::PartyPacket(2, Concat({{2}, Longs({kAldo, kBea})})));
    Dispatch(qxtest::PartyPacket(1, {}));
    // Compares the whole list at once, so a change to a field this test does not name also shows.
    EXPECT_EQ(std::memcmp(&before, &g_partyList, sizeof before), 0);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(Extended, PartyTextIsABarkInThePartyColourAndReachesTheChatWindow) {
    Mobile(kAldo);
    Dispatch(qxtest::PartyMemberListPacket({kAldo, kPlayer}));
    // Written straight into the slot, because no status packet names Aldo here and the line takes
    // its sender from the list.
    std::snprintf(g_partyList.members[0].name, sizeof g_partyList.members[0].name, "Aldo");
    // A colour that the barks can be recognised by. The setting is a global and is put back to 0
    // at the end.
    cfg::PartyMessageHue = 1153;
    struct Case {
        Bytes packet;
        std::u16string line;
    };
    // Longer than the 2048 characters a text may have. The limit applies to the message alone: the
    // name in brackets comes on top of it.
    const std::u16string longText(3000, u'x');
    // Kinds 3, 4 and 5 give the same form of line. A sender who is not in the list, like kFar,
    // leaves the brackets empty.
    const Case cases[] = {
        {qxtest::PartyTextPacket(4, kAldo, u"hello there"), u"[Aldo]: hello there"},
        {qxtest::PartyTextPacket(3, kAldo, u"no end", false), u"[Aldo]: no end"},
        {qxtest::PartyTextPacket(5, kFar, u"who?"), u"[]: who?"},
        {qxtest::PartyTextPacket(4, kAldo, longText), u"[Aldo]: " + longText.substr(0, 2048)},
    };
    for (const Case& c : cases) {
        Dispatch(c.packet);
        ASSERT_FALSE(windows.lines.empty());
        EXPECT_EQ(windows.lines.back(), c.line);
        CBarkGump* bark = BarkSaying(c.line);
        ASSERT_NE(bark, nullptr);
        EXPECT_TRUE(bark->unicode);
        EXPECT_EQ(bark->wideText, c.line);
        EXPECT_EQ(bark->hue, 1153);
        EXPECT_EQ(bark->font, 3);
        // The bark belongs to no object, although Aldo stands in the world, so it is not tied to
        // the speaker.
        EXPECT_EQ(bark->GetOwner(), nullptr);
    }
    EXPECT_EQ(windows.lines.size(), 4u);
    const Bytes sender = Longs({kAldo});
    // Three of the sender's four bytes. The handler must skip the packet before it reads the
    // serial, so no fifth line appears.
    Dispatch(qxtest::PartyPacket(4, Bytes(sender.begin(), sender.begin() + 3)));
    EXPECT_EQ(windows.lines.size(), 4u) << "a text without its whole sender is skipped";
    cfg::PartyMessageHue = 0;
}

// The invitation stays in the list until the speech line answers it, and either answer uses it up.
TEST_F(Extended, AnInvitationIsAcceptedOrDeclinedFromTheSpeechLine) {
    Dispatch(qxtest::PartyInvitationPacket(kAldo));
    EXPECT_EQ(g_partyList.inviter, kAldo);
    EXPECT_EQ(g_partyList.invitationPending, 1);
    Type(u"/accept\r");
    EXPECT_EQ(g_partyList.invitationPending, 0);
    // Accepting sends two packets in this order: the acceptance with the inviter's serial, then
    // the loot permission, here 1.
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[0], qxtest::AsHandled(qxtest::PartyPacket(8, Longs({kAldo}))));
    EXPECT_EQ(g_sent[1], qxtest::AsHandled(qxtest::PartyPacket(6, {1})));

    g_sent.clear();
    Dispatch(qxtest::PartyInvitationPacket(kBea));
    Type(u"/decline\r");
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], qxtest::AsHandled(qxtest::PartyPacket(9, Longs({kBea}))));
    // Declining has cleared the pending flag, so this line must not send an acceptance to Bea
    // after all.
    Type(u"/accept\r");
    EXPECT_EQ(g_sent.size(), 1u) << "no invitation is pending any more";
}

// Aldo is the second member, so "/2" addresses him: the numbers count from 1. A word that is no
// command, as in "/hi all", goes to the whole party as text.
TEST_F(Extended, TheSpeechLinesPartyWordsSendTheirRequests) {
    Mobile(kAldo);
    Dispatch(qxtest::PartyMemberListPacket({kPlayer, kAldo}));
    g_sent.clear();
    Type(u"/add\r/rem\r/2 psst\r/hi all\r/quit\r");
    // "/add" and "/rem" send serial 0 because the line names nobody, and "/quit" is a removal of
    // the player's own serial. Texts go out as 16-bit characters, high byte first, with a zero at
    // the end.
    const Bytes wanted[] = {
        qxtest::PartyPacket(1, Longs({0})),
        qxtest::PartyPacket(2, Longs({0})),
        qxtest::PartyPacket(3, Concat({Longs({kAldo}), {0, 'p', 0, 's', 0, 's', 0, 't', 0, 0}})),
        qxtest::PartyPacket(4, {0, 'h', 0, 'i', 0, ' ', 0, 'a', 0, 'l', 0, 'l', 0, 0}),
        qxtest::PartyPacket(2, Longs({kPlayer})),
    };
    ASSERT_EQ(g_sent.size(), std::size(wanted));
    for (std::size_t i = 0; i < std::size(wanted); ++i) EXPECT_EQ(g_sent[i], qxtest::AsHandled(wanted[i])) << i;
}

// The packets are spelled out as literal bytes, so a mistake shared by a sender and the packet
// helpers cannot hide here.
TEST_F(Extended, EverySenderByteForByte) {
    struct Case {
        const char* what;
        std::function<void()> send;
        // The packets as they travel, in sending order. Accepting is the one case that sends two.
        std::vector<Bytes> wire;
    };
    // Accept and decline take their serial from here and write it as 00 00 20 01.
    g_partyList.inviter = 0x2001;
    // The two bytes after the id are the length of the whole packet. The private message "hi"
    // takes 3 + 2 + 1 + 4 bytes up to its text, then 4 for the letters and 2 for the final zero:
    // 16, or 0x10.
    const Case cases[] = {
        {"add member", [] { SendPartyAddMember(0); }, {{0xBF, 0x00, 0x0A, 0x00, 0x06, 0x01, 0, 0, 0, 0}}},
        {"remove member", [] { SendPartyRemoveMember(0x01020304); },
         {{0xBF, 0x00, 0x0A, 0x00, 0x06, 0x02, 0x01, 0x02, 0x03, 0x04}}},
        {"private message", [] { SendPartyPrivateMessage(u"hi", 0x0A0B0C0D); },
         {{0xBF, 0x00, 0x10, 0x00, 0x06, 0x03, 0x0A, 0x0B, 0x0C, 0x0D, 0x00, 'h', 0x00, 'i', 0x00, 0x00}}},
        {"party message", [] { SendPartyMessage(u"h\u00e9\u4e16"); },
         {{0xBF, 0x00, 0x0E, 0x00, 0x06, 0x04, 0x00, 'h', 0x00, 0xE9, 0x4E, 0x16, 0x00, 0x00}}},
        {"loot permission", [] {
             // The permission byte is read from the list when sending. It goes back to 1
             // afterwards because the accept case below expects a 1 in its second packet.
             g_partyList.mayLootMe = 0;
             SendPartyLootPermission();
             g_partyList.mayLootMe = 1;
         },
         {{0xBF, 0x00, 0x07, 0x00, 0x06, 0x06, 0x00}}},
        {"accept", [] { SendPartyAccept(); },
         {{0xBF, 0x00, 0x0A, 0x00, 0x06, 0x08, 0x00, 0x00, 0x20, 0x01}, {0xBF, 0x00, 0x07, 0x00, 0x06, 0x06, 0x01}}},
        {"decline", [] { SendPartyDecline(); }, {{0xBF, 0x00, 0x0A, 0x00, 0x06, 0x09, 0x00, 0x00, 0x20, 0x01}}},
        {"wrestling disarm", [] { SendWrestlingDisarm(); }, {{0xBF, 0x00, 0x05, 0x00, 0x09}}},
        {"wrestling stun", [] { SendWrestlingStun(); }, {{0xBF, 0x00, 0x05, 0x00, 0x0A}}},
        {"quest arrow", [] { SendQuestArrowClick(1); }, {{0xBF, 0x00, 0x06, 0x00, 0x07, 0x01}}},
    };
    for (const Case& c : cases) {
        g_sent.clear();
        c.send();
        std::vector<Bytes> handled;
        // The sink sees packets in the form the handlers use, so the literals are converted before
        // the comparison.
        for (const Bytes& w : c.wire) handled.push_back(qxtest::AsHandled(w));
        EXPECT_EQ(g_sent, handled) << c.what;
    }
}

TEST_F(Extended, UnknownShortAndWorldEditPacketsChangeNothing) {
    // Fills the walk keys, and the party below, with known values; with everything empty, a
    // handler that wrongly cleared them would go unnoticed.
    Dispatch(ExtendedPacket(1, Longs({11, 22, 33, 44, 55})));
    Mobile(kAldo);
    Dispatch(qxtest::PartyMemberListPacket({kPlayer, kAldo}));
    g_sent.clear();
    const PartyList party = g_partyList;
    const std::vector<std::uint32_t> keys(std::begin(pPlayerObject->fastWalkKeys), std::end(pPlayerObject->fastWalkKeys));
    // Counts the top-level gumps, so a window opened or closed by one of the packets would show.
    const auto gumps = [] {
        int n = 0;
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) ++n;
        return n;
    };
    const int gumpCount = gumps();
    const int map = MapManager::mapNumber;

    // Two unknown subcommands, two bodies too short to hold a subcommand, and two party kinds the
    // handler does not take. Kind 9 is the decline, which the client sends.
    std::vector<Bytes> packets{ExtendedPacket(0x63, Longs({1, 2})), ExtendedPacket(0, {}),
                               qxtest::Variable(0xBF, {0x00}), qxtest::Variable(0xBF, {}),
                               qxtest::PartyPacket(0x55, Longs({kAldo})), qxtest::PartyPacket(9, Longs({kAldo}))};
    const std::pair<std::uint8_t, PacketHandler> worldEdits[] = {
        {0x3E, &HandleWorldEditVersion}, {0x3F, &HandleWorldEditStatics}, {0x40, &HandleWorldEditMapBlock},
        {0x41, &HandleWorldEditTileData}, {0x42, &HandleWorldEditObject}, {0x43, &HandleWorldEdit43},
        {0x44, &HandleWorldEdit44}, {0x45, &HandleWorldEdit45}, {0x5C, &HandleWorldEdit5C},
        {0x92, &HandleWorldEditMulti}, {0x94, &HandleWorldEditData}};
    for (const auto& [id, handler] : worldEdits) {
        // Checks that the table leads to the intended handler. Otherwise a missing entry could
        // pass as a packet that changes nothing.
        EXPECT_EQ(GetPacketHandler(id), handler) << int{id};
        // The body is filled with a non-zero byte, so a handler that stored any of it would leave
        // a visible trace. Fixed packets get the length from the table, variable ones a body of 12
        // bytes.
        Bytes p = IsVariablePacket(id) ? qxtest::Variable(id, Bytes(12, 0xBF)) : Bytes(PacketFixedLength(id), 0xBF);
        // The fixed packet was filled from its first byte on, so the id has to be written over the
        // filling.
        p[0] = id;
        packets.push_back(p);
    }
    for (const Bytes& p : packets) Dispatch(p);
    EXPECT_EQ(std::memcmp(&party, &g_partyList, sizeof party), 0);
    EXPECT_EQ(std::vector<std::uint32_t>(std::begin(pPlayerObject->fastWalkKeys), std::end(pPlayerObject->fastWalkKeys)),
              keys);
    EXPECT_EQ(gumps(), gumpCount);
    EXPECT_EQ(MapManager::mapNumber, map);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(Extended, TheShardsPartyFromItsWordToTheGuardsGreeting) {
    // Takes away the capturing sink, so the client's packets go to the shard over the connection
    // and not into g_sent.
    SetWorldPacketSink(nullptr);
    cfg::SpamLimit = 1000;
    CNetInfo net;
    qxtest::SpeechResponder speech;
    qxtest::TestShard shard; // stops before the responder goes
    shard.OnPacket([&](qxtest::TestShard& s, const Bytes& p) { speech.Answer(s, p); });
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    speech.Enter(shard, {kPlayer, 400, 100, 100, 0, 0, 0, 0, 1}, "Hero");
    // The guard arrives with the shard's packets some time after entering, and the party word
    // needs him there to answer.
    ASSERT_TRUE(qxtest::PollClientUntil([] { return CObjectManager::FindObject(qxtest::kGuardSerial) != nullptr; }));

    Type(u"party\r");
    // The answer comes back over the connection, so the test polls until the invitation is in the
    // list before accepting it.
    ASSERT_TRUE(qxtest::PollClientUntil([] { return g_partyList.invitationPending == 1; }));
    EXPECT_EQ(g_partyList.inviter, qxtest::kGuardSerial);
    Type(u"/accept\r");
    // The name in brackets comes from the guard's slot in the party list, so the slot must have
    // been filled by the time the greeting arrives.
    const std::u16string greeting = std::u16string(u"[a guard]: ") + qxtest::kGuardPartyGreeting;
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return BarkSaying(greeting) != nullptr; }));
    // The guard invited and stands first, which makes him the leader and the player a plain
    // member.
    EXPECT_EQ(Members(), (std::vector<std::uint32_t>{qxtest::kGuardSerial, kPlayer}));
    EXPECT_EQ(g_partyList.playerLeads, 0);
    EXPECT_NE(BarOf(qxtest::kGuardSerial), nullptr);

    std::vector<Bytes> requests;
    // The shard keeps the packets as they travelled, so they are compared with the built ones
    // directly, without AsHandled.
    for (const Bytes& p : shard.ReceivedPackets())
        if (p[0] == 0xBF) requests.push_back(p);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], qxtest::PartyPacket(8, Longs({qxtest::kGuardSerial})));
    EXPECT_EQ(requests[1], qxtest::PartyPacket(6, {1}));
}

// The help mail through the service connection held in memory.
class HelpMail : public servicetest::Service {};

TEST_F(HelpMail, FourTextsWithoutTheirZerosReachTheMailIntact) {
    // Each text fills its 32-byte field and leaves no room for a zero. A reader that looked for
    // one would run into the next field, and the different letters would show it.
    const std::string to(32, 'a'), name(32, 'b'), body(32, 'd');
    const Bytes data = Concat({qxtest::FixedText(to, 32), qxtest::FixedText(name, 32),
                               qxtest::FixedText("stuck", 32), qxtest::FixedText(body, 32)});
    const Bytes packet = qxtest::AsHandled(ExtendedPacket(3, data));
    GetPacketHandler(0xBF)(packet);
    // One byte short of the 4 * 32 = 128 the packet needs, so no mail may be made from it.
    const Bytes shortPacket = qxtest::AsHandled(ExtendedPacket(3, Bytes(data.begin(), data.end() - 1)));
    GetPacketHandler(0xBF)(shortPacket);

    const auto sent = servicetest::Sent();
    ASSERT_EQ(sent.size(), 1u) << "the short packet is skipped";
    const std::u16string a(32, u'a'), b(32, u'b'), d(32, u'd');
    // The first text serves as the To address and again in From, the second as the name. The head
    // stops at the "@", so what follows up to the subject is left unchecked.
    const std::u16string head = u"/x\r\nTo: <" + a + u"> \"" + b + u"\" (dummy)\r\nFrom: <" + a + u"@";
    const std::u16string tail = u"\r\nSubject: stuck\r\n\r\n" + d + u"\r\n";
    EXPECT_EQ(sent[0].substr(0, head.size()), head);
    // Without this a mail shorter than the tail would make the subtraction below wrap around to a
    // huge position.
    ASSERT_GE(sent[0].size(), tail.size());
    EXPECT_EQ(sent[0].substr(sent[0].size() - tail.size()), tail);
}

} // namespace
