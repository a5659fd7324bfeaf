// The handlers of world objects and movement: a script of packets from the test shard, and each
// handler's fields, edge cases and malformed forms.
#include "net/WorldHandlers.h"

#include "core/Config.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "net/NetInfo.h"
#include "render/AnimatedArt.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"
#include "world/WorldFixture.h"

namespace {

using namespace worldtest;
using qxtest::AsHandled;

// Or-ing this into a small number gives an item serial, so I | 1 is an item while 0x200 is a
// mobile.
constexpr std::uint32_t I = kItemSerialBit;

// Calls the given handler directly, without the dispatch table or a socket. Only the first test
// below goes through the whole receive path.
void handle(PacketHandler h, const Bytes& packet) { h(AsHandled(packet)); }

// A packet handler is a plain function pointer, so it can report back only through a variable at
// file level.
bool g_scriptDone = false;
void scriptDone(std::span<const std::uint8_t>) { g_scriptDone = true; }

class Handlers : public World {};

TEST_F(Handlers, AScriptFromTheShardLeavesExactlyTheObjectsItDescribes) {
    CNetInfo net;
    qxtest::TestShard shard;
    // The flag and the handler must both be in place before sending, because the last packet of
    // the script is what ends the wait.
    g_scriptDone = false;
    SetPacketHandler(0x55, &scriptDone);
    CApp::chosenServerAddress = qxtest::TestShard::Address();
    CApp::chosenServerPort = shard.Port();
    g_pClientSock = new CClientSock;
    ASSERT_EQ(g_pClientSock->Connect(qxtest::TestShard::Address(), shard.Port()), 1);
    // Client and shard both change over before the first packet, or they would not agree on how
    // the bytes are packed.
    g_pClientSock->SetGameMode(true);
    shard.SetCompression(true);

    const qxtest::MobileRecord orc{0x200, 17, 103, 100, 0, 2, 0x0455, 0, 3};
    // The order matters: a container has to exist before anything is put into it. So backpack 2
    // precedes item 22, and the orc, who wears backpack 11, precedes the contents of 11.
    const std::vector<Bytes> script = {
        qxtest::WorldItemPacket({I | 1, kPlain, 0, 0, 101, 101}),
        qxtest::WorldItemPacket({I | 2, kBackpack, 0, 0, 99, 100}),
        qxtest::WorldItemPacket({I | 3, kCoins, 0, 200, 100, 99, 0, 0, 0x21}),
        qxtest::MobileIncomingPacket(orc, {{I | 10, kPlain, 5, 0x22}, {I | 11, kBackpack, 21}}),
        qxtest::ContentsPacket({{I | 20, kPlain, 0, 1, 10, 10, I | 11}, {I | 21, kCoins, 0, 60, 20, 20, I | 11}}),
        qxtest::ContainerAddPacket({I | 22, kPlain, 0, 1, 5, 6, I | 2}),
        qxtest::EquipPacket(I | 12, kCandle, 2, 0x200),
        qxtest::DeletePacket(I | 1),
        qxtest::MobileMovingPacket({0x200, 17, 104, 100, 0, 2, 0x0455, 0, 3}),
        qxtest::WorldItemPacket({I | 30, kPlain, 0, 0, 140, 100}), // out of range on arrival
        {0x55},
    };
    for (const Bytes& p : script) shard.SendPacket(p);
    ASSERT_TRUE(qxtest::PollClientUntil([] { return g_scriptDone; }));

    // Compares the whole set, so an object too many fails as well as one missing. Item 1 was
    // deleted and item 30 lay out of range, so neither appears.
    EXPECT_EQ(Serials(), (std::set<std::uint32_t>{I | 2, I | 3, 0x200, I | 10, I | 11, I | 12, I | 20, I | 21, I | 22}));
    auto* m = static_cast<CMobile*>(CObjectManager::FindObject(0x200));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->layers[5]->serial, I | 10);
    EXPECT_EQ(m->layers[5]->hue, 0x22);
    EXPECT_EQ(m->layers[2]->graphic, kCandle);
    auto* pack = static_cast<CContainerObj*>(m->layers[21]);
    // Amounts 1 and 60 were sent in that order; the newest item stands first in the list.
    EXPECT_EQ(ContentAmounts(pack), (std::vector<int>{60, 1}));
    // The orc was already known at x 103, so the move to 104 is queued as a step.
    EXPECT_EQ(m->queuedSteps, 1);
    EXPECT_EQ(m->notoriety, 3);
    EXPECT_EQ(CObjectManager::FindObject(I | 3)->amount, 200);
    EXPECT_EQ(CObjectManager::FindObject(I | 3)->hue, 0x21);
    EXPECT_EQ(static_cast<CContainerObj*>(CObjectManager::FindObject(I | 2))->contents.count, 1u);

    delete g_pClientSock;
    // Cleared after the delete, so that the global does not keep pointing at the freed socket.
    g_pClientSock = nullptr;
}

TEST_F(Handlers, ASmallWorldItemTakesItsDefaultsAndThePlayersOwnIsIgnored) {
    const Bytes small = qxtest::WorldItemPacket({I | 1, kPlain, 0, 0, 101, 102, -5});
    // The shortest form: id 1, length 2, serial 4, graphic 2, x 2, y 2 and z 1 make 14 bytes. The
    // fields with default values are left out.
    EXPECT_EQ(small.size(), 14u);
    handle(&HandleWorldItem, small);
    const CDynamicObj* o = CObjectManager::FindObject(I | 1);
    ASSERT_NE(o, nullptr);
    // A missing amount means one item, not none.
    EXPECT_EQ(o->amount, 1);
    EXPECT_EQ(o->direction, 0);
    EXPECT_EQ(o->hue, 0);
    EXPECT_EQ(o->status, 0);
    EXPECT_EQ(o->location.z, -5);

    // Here each optional field has a value, so a field read out of order would give wrong values
    // for those after it.
    handle(&HandleWorldItem, qxtest::WorldItemPacket({I | 2, kPlain, 3, 7, 101, 103, 4, 5, 0x8123, 0x20}));
    o = CObjectManager::FindObject(I | 2);
    EXPECT_EQ(o->graphicIncrement, 3);
    EXPECT_EQ(o->amount, 7);
    EXPECT_EQ(o->direction, 5);
    EXPECT_EQ(o->hue, 0x8123);
    EXPECT_EQ(o->status, 0x20);
    EXPECT_EQ(o->location.y, 103);

    // A copy, so that it still holds the old position if the handler moves the player.
    const WorldLoc before = pPlayerObject->location;
    handle(&HandleWorldItem, qxtest::WorldItemPacket({kPlayerSerial, kPlain, 0, 0, 50, 50}));
    EXPECT_EQ(pPlayerObject->location.x, before.x);
    EXPECT_EQ(pPlayerObject->graphic, kHumanBody);
}

TEST_F(Handlers, MalformedPacketsAreSkippedAndChangeNothing) {
    auto* pack = static_cast<CContainerObj*>(Item(1, kBackpack));
    CObjectManager::HandleAddToContainer(I | 2, kPlain, 0, 1, 1, 1, I | 1, 0);
    CMobile* m = Mobile(0x200);
    // The set of serials before the bad packets; each case must leave exactly this set behind.
    const std::set<std::uint32_t> before = Serials();

    Bytes huge = qxtest::ContentsPacket({{I | 3, kPlain, 0, 1, 1, 1, I | 1}});
    // Byte 3 is the high byte of the count, after the id and the two length bytes. The low byte
    // stays 1, and 0x7F01 is 32513.
    huge[3] = 0x7F; // a count of 32513 records in a packet that holds one
    Bytes cutItem = qxtest::WorldItemPacket({I | 4, kPlain, 0, 9, 101, 101, 0, 0, 0x25});
    cutItem.resize(cutItem.size() - 2);
    // The length is set to the shortened size, so the packet is refused for its missing field and
    // not for a length that disagrees.
    cutItem[2] = static_cast<std::uint8_t>(cutItem.size());
    const Bytes badLayer = qxtest::EquipPacket(I | 5, kPlain, 30, 0x200);
    Bytes shortEquip = qxtest::EquipPacket(I | 6, kPlain, 4, 0x200);
    shortEquip.resize(10);
    // 0x300 lacks the item bit, so it cannot name something worn.
    const Bytes mobileAsItem = qxtest::EquipPacket(0x300, kPlain, 4, 0x200);
    const Bytes shortDelete = {0x1D, 0x40, 0x00};
    const Bytes itemAsMobile = qxtest::MobileIncomingPacket({I | 7, 17, 101, 101}, {});

    const struct {
        const char* name;
        PacketHandler handler;
        Bytes packet;
    } cases[] = {
        {"huge count", &HandleContainerContents, huge},         {"cut world item", &HandleWorldItem, cutItem},
        {"layer 30", &HandleEquipItem, badLayer},                {"short equip", &HandleEquipItem, shortEquip},
        {"mobile serial worn", &HandleEquipItem, mobileAsItem}, {"short delete", &HandleDeleteObject, shortDelete},
        {"item serial incoming", &HandleMobileIncoming, itemAsMobile},
        {"empty", &HandlePlayerUpdate, Bytes{0x20}},
    };
    for (const auto& c : cases) {
        handle(c.handler, c.packet);
        EXPECT_EQ(Serials(), before) << c.name;
    }
    // The serials alone would not show an item that had changed its place, so the pack's count and
    // the mobile's layers are checked too.
    EXPECT_EQ(pack->contents.count, 1u);
    for (CDynamicObj* worn : m->layers) EXPECT_EQ(worn, nullptr);
}

TEST_F(Handlers, WornItemsOfAnIncomingMobile) {
    // Only the terminator: no items.
    handle(&HandleMobileIncoming, qxtest::MobileIncomingPacket({0x200, 17, 103, 100}, {}));
    auto* m = static_cast<CMobile*>(CObjectManager::FindObject(0x200));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Serials(), (std::set<std::uint32_t>{0x200}));

    // A record on a layer outside the table is skipped, the rest are worn; an existing item moves.
    Item(5, kPlain);
    // Item 5 already lies in the world and must move to layer 6, not be made twice. The record for
    // layer 31 comes first, so skipping it must not end the list. The hue 0x4000 is stored as 0.
    handle(&HandleMobileIncoming,
           qxtest::MobileIncomingPacket({0x200, 17, 103, 100},
                                        {{I | 4, kPlain, 31}, {I | 5, kPlain, 6}, {I | 6, kBackpack, 21, 0x4000}}));
    EXPECT_EQ(CObjectManager::FindObject(I | 4), nullptr);
    EXPECT_EQ(m->layers[6]->serial, I | 5);
    ASSERT_NE(m->layers[21], nullptr);
    EXPECT_TRUE(m->layers[21]->IsContainerLike());
    EXPECT_EQ(m->layers[21]->hue, 0);
    EXPECT_TRUE(m->listed);

    // The worn list runs past the packet's end: what came whole is kept.
    Bytes cut = qxtest::MobileIncomingPacket({0x201, 17, 104, 100}, {{I | 7, kPlain, 3}, {I | 8, kPlain, 4}});
    // Takes off the terminator and the end of the second record. The length is then set to match,
    // so only the list itself runs short.
    cut.resize(cut.size() - 6);
    cut[2] = static_cast<std::uint8_t>(cut.size());
    handle(&HandleMobileIncoming, cut);
    auto* second = static_cast<CMobile*>(CObjectManager::FindObject(0x201));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->layers[3]->serial, I | 7);
    EXPECT_EQ(CObjectManager::FindObject(I | 8), nullptr);
}

TEST_F(Handlers, IncomingMobilesAskForNamesAndStatusAsTheOptionsSay) {
    cfg::ShowIncomingNames = true;
    handle(&HandleMobileIncoming, qxtest::MobileIncomingPacket({0x200, 17, 103, 100}, {}));
    ASSERT_EQ(g_sent.size(), 1u);
    // A name request is the id 0x09 and the mobile's serial, high byte first.
    EXPECT_EQ(g_sent[0], (Bytes{0x09, 0, 0, 0x02, 0x00}));
    handle(&HandleMobileIncoming, qxtest::MobileIncomingPacket({0x200, 17, 103, 100}, {})); // known now
    // This mobile is new, but its flags hold 0x80, and no name is asked for.
    handle(&HandleMobileIncoming, qxtest::MobileIncomingPacket({0x201, 17, 103, 100, 0, 0, 0, 0x80}, {}));
    EXPECT_EQ(g_sent.size(), 1u);

    FakeGump status;
    // The fake window manager now reports a gump for the mobile, and that alone brings a status
    // request, even for a known mobile with the names option off.
    windows.gumpByOwner = &status;
    cfg::ShowIncomingNames = false;
    handle(&HandleMobileIncoming, qxtest::MobileIncomingPacket({0x200, 17, 103, 100}, {}));
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[1], (Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 4, 0, 0, 0x02, 0x00}));
    // The gump is a local, so the pointer must not outlast it.
    windows.gumpByOwner = nullptr;
}

TEST_F(Handlers, ContainerContentsRefillTheContainer) {
    auto* pack = static_cast<CContainerObj*>(Item(1, kBackpack));
    pack->openGump = new FakeGump(pack);
    CObjectManager::HandleAddToContainer(I | 2, kPlain, 0, 1, 1, 1, I | 1, 0);

    handle(&HandleContainerContents, qxtest::ContentsPacket({}));
    // An empty list names no container, so nothing is emptied and no gump closes.
    EXPECT_EQ(pack->contents.count, 1u);
    EXPECT_TRUE(windows.closedContainers.empty());

    handle(&HandleContainerContents, qxtest::ContentsPacket({{I | 3, kPlain, 0, 4, 1, 1, I | 1},
                                                             {I | 4, kPlain, 0, 5, 1, 1, I | 1}}));
    EXPECT_EQ(ContentAmounts(pack), (std::vector<int>{5, 4}));
    // The new contents replace the old ones: the item that was there before is deleted, not kept
    // beside them.
    EXPECT_EQ(CObjectManager::FindObject(I | 2), nullptr);
    EXPECT_EQ(windows.closedContainers, (std::vector<CContainerObj*>{pack}));
    // Two records for the same container lead to one close and one redraw, not one for each.
    EXPECT_EQ(windows.redrawnContainers, (std::vector<CContainerObj*>{pack}));
    EXPECT_FALSE(CObjectManager::contentsLoading);
}

TEST_F(Handlers, EquippingOnThePlayerRegraphsOnOthersKeepsTheGraphic) {
    CMobile* m = Mobile(0x200);
    CDynamicObj* hat = Item(5, kPlain);
    handle(&HandleEquipItem, qxtest::EquipPacket(I | 5, kCandle, 6, 0x200, 0x4000));
    EXPECT_EQ(m->layers[6], hat);
    // Another mobile's item keeps the graphic it had, although the packet says kCandle; on the
    // player the same packet graphic is taken over.
    EXPECT_EQ(hat->graphic, kPlain);
    EXPECT_EQ(hat->hue, 0);
    handle(&HandleEquipItem, qxtest::EquipPacket(I | 5, kCandle, 6, kPlayerSerial));
    EXPECT_EQ(pPlayerObject->layers[6], hat);
    // Wearing the hat on the player takes it off the first mobile, so one item is never worn
    // twice.
    EXPECT_EQ(m->layers[6], nullptr);
    EXPECT_EQ(hat->graphic, kCandle);
    handle(&HandleEquipItem, qxtest::EquipPacket(I | 6, kPlain, 6, 0x999)); // no such mobile
    EXPECT_EQ(CObjectManager::FindObject(I | 6), nullptr);
}

TEST_F(Handlers, PlayerUpdateMovesThePlayerAndTheMapPosition) {
    handle(&HandlePlayerUpdate, qxtest::PlayerUpdatePacket({kPlayerSerial, 0x4191, 120, 130, 7, 0x82, 3005, 0x40}, 2));
    EXPECT_EQ(pPlayerObject->location.x, 120);
    EXPECT_EQ(pPlayerObject->location.y, 130);
    EXPECT_EQ(pPlayerObject->location.z, 7);
    // Values are reduced before they are stored: body 0x4191 loses its 0x4000 bit, direction 0x82
    // becomes 2, and hue 3005 becomes 1.
    EXPECT_EQ(pPlayerObject->graphic, 0x191);
    EXPECT_EQ(pPlayerObject->direction, 2);
    EXPECT_EQ(pPlayerObject->hue, 1);
    EXPECT_EQ(pPlayerObject->warMode, 1u);
    EXPECT_EQ(MapManager::position.x, 120);
    EXPECT_EQ(MapManager::mapNumber, 2);
    EXPECT_EQ(windows.statusChanges.size(), 1u);
    EXPECT_TRUE(pPlayerObject->listed);

    // An update for a serial that is not the player's is ignored, so the position from the first
    // packet stays.
    handle(&HandlePlayerUpdate, qxtest::PlayerUpdatePacket({0x999, 0x191, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(pPlayerObject->location.x, 120);
}

TEST_F(Handlers, CorpseEquipmentTakesLayersOneToTwentySix) {
    handle(&HandleWorldItem, qxtest::WorldItemPacket({I | 9, kCorpseGraphic, 0, 0, 101, 101}));
    auto* corpse = static_cast<CCorpse*>(CObjectManager::FindObject(I | 9));
    ASSERT_TRUE(corpse && corpse->IsCorpse());
    // Layer 27 is placed between two valid ones, to show that it is skipped and the pairs after it
    // are still read.
    handle(&HandleCorpseEquipment, qxtest::CorpseEquipmentPacket(I | 9, {{1, I | 40}, {27, I | 41}, {26, I | 42}}));
    EXPECT_EQ(corpse->WornSerial(1), I | 40);
    EXPECT_EQ(corpse->WornSerial(26), I | 42);
    // For no corpse the pairs are read and nothing is set.
    handle(&HandleCorpseEquipment, qxtest::CorpseEquipmentPacket(I | 8, {{2, I | 43}}));
    EXPECT_EQ(corpse->WornSerial(2), 0u);
}

TEST_F(Handlers, ASeasonChangeDropsTheStaticsAndLandButKeepsServerObjects) {
    CObj* rock = NewStaticObj(kWall);
    rock->AddToWorld(99, 99, 0);
    Item(1, kPlain);
    NewLandTile(3, {100, 100, 0})->AddToDrawList();
    // Taken after the rock is placed, so that it counts in the total and its removal shows as one
    // less.
    const std::size_t statics = StaticPoolCounts().live;

    handle(&HandleSeasonChange, qxtest::SeasonPacket(static_cast<std::uint8_t>(g_season), 1));
    EXPECT_EQ(StaticPoolCounts().live, statics); // the current season changes nothing

    handle(&HandleSeasonChange, qxtest::SeasonPacket(2, 0));
    EXPECT_EQ(g_season, 2);
    EXPECT_EQ(StaticPoolCounts().live, statics) << "the statics go with the next frame's stream";
    MapManager::ApplyStream();
    EXPECT_EQ(StaticPoolCounts().live, statics - 1);
    // The land is made again about the player, from the map (none here) instead of graphic 3.
    EXPECT_EQ(LandPoolCounts().live, 37u * 37u);
    // The draw table repeats every 64 tiles in each direction, so tile 100 is found at index 100 &
    // 63 = 36.
    for (const CDrawItem* e = DrawMapThingie::table[100 & 63][100 & 63]; e; e = e->next)
        EXPECT_TRUE(!e->IsLand() || static_cast<const CLandTile*>(e)->graphic != 3);
    EXPECT_NE(CObjectManager::FindObject(I | 1), nullptr);
    EXPECT_TRUE(pPlayerObject->IsPlaced());

    cfg::Desolation = false;
    handle(&HandleSeasonChange, qxtest::SeasonPacket(4, 0));
    // With the option off, season 4 is refused and the season stays at 2.
    EXPECT_EQ(g_season, 2);
    handle(&HandleSeasonChange, qxtest::SeasonPacket(9, 0));
    // A number beyond the known seasons becomes 0 instead of being ignored.
    EXPECT_EQ(g_season, 0);
    cfg::Desolation = true;
    handle(&HandleSeasonChange, qxtest::SeasonPacket(4, 0));
    EXPECT_EQ(g_season, 4);
    handle(&HandleSeasonChange, qxtest::SeasonPacket(1, 0)); // leaving desolation needs the flag
    EXPECT_EQ(g_season, 4);
    handle(&HandleSeasonChange, qxtest::SeasonPacket(1, 1));
    EXPECT_EQ(g_season, 1);
}

TEST_F(Handlers, AnimationsDeathsAndDrops) {
    CMobile* m = Mobile(0x200);
    handle(&HandleAnimation, {0x6E, 0, 0, 0x02, 0x00, 0, 12, 0, 7, 0, 3, 1, 0, 2});
    EXPECT_EQ(m->animating, 1);
    EXPECT_EQ(m->action, 12);
    EXPECT_EQ(m->actionFrameCount, 7);
    // Seven frames are numbered 0 to 6, so a backward run begins at 6.
    EXPECT_EQ(m->actionFrame, 6); // backwards starts at the last frame
    // The packet asks for 3 runs, and the one now starting is already taken off.
    EXPECT_EQ(m->actionRepeatsLeft, 2);
    EXPECT_EQ(m->actionDelay, 2);

    handle(&HandleDeathAnimation, {0xAF, 0, 0, 0x02, 0x00, 0x40, 0, 0, 0x09, 0, 0, 0, 0});
    // The object lives on under its old serial with the top bit set, so m remains usable, but
    // 0x200 no longer names it. The link to the corpse is kept under the corpse's own serial.
    EXPECT_EQ(m->serial, 0x80000200u);
    EXPECT_EQ(m->action, 149);
    EXPECT_TRUE(CObjectManager::IsDeathLinked(I | 9, 0));

    CObjectManager::holding = true;
    handle(&HandleDropAccepted, {0x29});
    EXPECT_FALSE(CObjectManager::holding);
    // The bytes after the id are the step's sequence number and the player's notoriety.
    handle(&HandleMoveAccept, {0x22, 5, 104});
    EXPECT_EQ(pPlayerObject->notoriety, 104);
    EXPECT_TRUE(pPlayerObject->CanHarmFreely());
    EXPECT_EQ(m->GetNotoriety(), 0);
}

} // namespace
