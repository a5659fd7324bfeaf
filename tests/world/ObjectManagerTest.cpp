// The object manager: records that create and move objects, stepping each game step, range,
// parking, saved overhead texts, picking up and using, and the world reset.
#include "world/ObjectManager.h"

#include "net/DispatchTable.h"
#include "platform/headless.h"
#include "support/WorldPackets.h"
#include "world/WorldFixture.h"

#include <map>
#include <random>
#include <vector>

namespace {

using namespace worldtest;

// A record on the far side of the seam is moved by a whole map so that it lies beside the player:
// x 5117 - 5120 = -3, and y 2 + 4096 = 4098. Distances can then be taken by plain subtraction.
TEST_F(World, RecordsAcrossTheWrapSeamLandBesideThePlayer) {
    pPlayerObject->RemoveFromWorld();
    PlacePlayer(3, 4090, 0);
    CMobile* m = Mobile(0x20, 5117, 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->location.x, -3);
    EXPECT_EQ(m->location.y, 4098);

    // Beyond x 5120 nothing wraps: the same record is simply out of range.
    pPlayerObject->RemoveFromWorld();
    PlacePlayer(5200, 100, 0);
    // 5200 - 5117 is 83 tiles, far beyond the range, so the record makes no object.
    EXPECT_EQ(Mobile(0x21, 5117, 2), nullptr);
}

// A record is compared with the last one queued, or with where the mobile stands when none is
// queued, and an equal one is dropped. UpdateMovement then takes a step from the queue and spreads
// it over several frames, while the location is already the new cell.
TEST_F(World, AMobileQueuesChangedRecordsAndStepsAlongThem) {
    CMobile* m = Mobile(0x20, 102, 102, 0, 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->queuedSteps, 0); // the creating record is where it stands

    CObjectManager::HandleMove(0x20, kHumanBody, 0, 0, 102, 102, 0, 2, 0, 0); // identical
    EXPECT_EQ(m->queuedSteps, 0);
    CObjectManager::HandleMove(0x20, kHumanBody, 0, 0, 103, 103, 0, 3, 0, 0);
    CObjectManager::HandleMove(0x20, kHumanBody, 0, 0, 103, 103, 0, 3, 0, 0); // equal to the last queued
    ASSERT_EQ(m->queuedSteps, 1);

    CObjectManager::UpdateMovement();
    EXPECT_EQ(m->location.x, 103);
    EXPECT_EQ(m->direction, 3);
    EXPECT_EQ(m->previousLoc.x, 102);
    EXPECT_EQ(m->framesLeft, 3); // four walking frames per tile, one of them done
    EXPECT_EQ(m->stepOffsetX, 0);
    // The offset is how far the mobile is still drawn from its new cell: 44 pixels times the 3 of
    // 4 frames left gives 33, and 22 with 2 left. A step to the south-east goes straight down the
    // screen, so x stays 0.
    EXPECT_EQ(m->stepOffsetY, 44 * 3 / 4);
    EXPECT_TRUE(m->listed);

    CObjectManager::UpdateMovement();
    EXPECT_EQ(m->framesLeft, 2);
    EXPECT_EQ(m->stepOffsetY, 22);

    // A running step to the south-east.
    CObjectManager::HandleMove(0x20, kHumanBody, 0, 0, 104, 104, 0, 0x83, 0, 0);
    // Within these two updates the rest of the walking step ends and the running step begins. 0x83
    // is direction 3 with the running bit.
    for (int i = 0; i < 2; ++i) CObjectManager::UpdateMovement();
    EXPECT_EQ(m->location.x, 104);
    EXPECT_EQ(m->running, 1);
    EXPECT_EQ(m->framesLeft, 1); // two running frames per tile
}

// A mobile keeps the low 7 bits of a direction byte as 0x78 makes it, as 0x77 steps it and as a
// fifth queued 0x77 jumps it; bit 0x80 runs. The player's own update (0x20) faces it by the low three.
TEST_F(World, MobilesKeepTheLowSevenBitsOfADirection) {
    // The first byte picks the handler, as it does for a packet from the server, so the test
    // covers the handlers' own masking of the direction and not only HandleMove.
    const auto dispatch = [](const Bytes& packet) {
        const Bytes p = qxtest::AsHandled(packet);
        GetPacketHandler(p[0])(p);
    };
    const auto record = [](int x, int direction) {
        return qxtest::MobileRecord{0x20, kHumanBody, static_cast<std::uint16_t>(x), 102, 0,
                                    static_cast<std::uint8_t>(direction)};
    };
    // 0x8A is 0x0A with the running bit. The 0x08 in it must survive, which a mask of 7 would
    // drop.
    dispatch(qxtest::MobileIncomingPacket(record(102, 0x8A), {}));
    auto* m = static_cast<CMobile*>(CObjectManager::FindObject(0x20));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->direction, 0x0A);
    EXPECT_EQ(m->running, 1);
    dispatch(qxtest::MobileMovingPacket(record(102, 0x0A))); // walking now
    dispatch(qxtest::MobileMovingPacket(record(102, 0x0A)));
    // The first of the two differs from where the mobile stands only in walking instead of
    // running, and that is enough to queue it. The second equals it and is dropped.
    ASSERT_EQ(m->queuedSteps, 1);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(m->direction, 0x0A);
    EXPECT_EQ(m->running, 0);
    // Four records fill the queue; the fifth, for x 102 + 5 = 107, empties it and puts the mobile
    // there at once.
    for (int i = 1; i <= 5; ++i) dispatch(qxtest::MobileMovingPacket(record(102 + i, 0x7C)));
    EXPECT_EQ(m->queuedSteps, 0); // the fifth jumped
    EXPECT_EQ(m->direction, 0x7C);
    EXPECT_EQ(m->location.x, 107);

    dispatch(qxtest::PlayerUpdatePacket({kPlayerSerial, kHumanBody, 100, 100, 0, 0x86}));
    // 0x86 & 7 is 6.
    EXPECT_EQ(pPlayerObject->direction, 6);
}

// Only a step to a neighbouring cell is drawn gliding. Two cells at once, or none, take effect in
// a single update and leave no offset behind.
TEST_F(World, AJumpOrATurnTakesNoFrames) {
    CMobile* m = Mobile(0x20, 102, 102);
    CObjectManager::HandleMove(0x20, kHumanBody, 0, 0, 104, 102, 0, 2, 0, 0); // two cells away
    CObjectManager::UpdateMovement();
    EXPECT_EQ(m->location.x, 104);
    EXPECT_EQ(m->framesLeft, 0);
    EXPECT_EQ(m->stepOffsetX, 0);
    CObjectManager::HandleMove(0x20, kHumanBody, 0, 0, 104, 102, 0, 6, 0, 0); // a turn on the spot
    CObjectManager::UpdateMovement();
    EXPECT_EQ(m->direction, 6);
    EXPECT_EQ(m->framesLeft, 0);
}

TEST_F(World, AFifthRecordMovesTheMobileAtOnce) {
    CMobile* m = Mobile(0x20, 102, 102);
    for (int i = 1; i <= 4; ++i) CObjectManager::HandleMove(0x20, kHumanBody, 0, 0, 102 + i, 102, 0, 2, 0, 0);
    ASSERT_EQ(m->queuedSteps, 4);
    // The queue holds four. One record more means the mobile has fallen behind, so the waiting
    // steps are dropped and this place is taken without waiting for UpdateMovement.
    CObjectManager::HandleMove(0x20, kHumanBody, 0, 0, 110, 103, 5, 0x84, 0x4000, 0);
    EXPECT_EQ(m->queuedSteps, 0);
    EXPECT_EQ(m->location.x, 110);
    EXPECT_EQ(m->location.y, 103);
    EXPECT_EQ(m->location.z, 5);
    // 0x84 is direction 4 with the running bit taken off.
    EXPECT_EQ(m->direction, 4);
    // The 0x4000 in the record doesn't reach the hue.
    EXPECT_EQ(m->hue, 0);
    EXPECT_EQ(m->framesLeft, 1);
    EXPECT_TRUE(m->listed);
}

TEST_F(World, ABodyWithoutFramesPerTileMovesWithOneAndWarnsOnce) {
    // A count of 0 would leave a step without frames, so it is taken as 1: the step is begun and
    // finished in one update, which is why framesLeft is 0 below.
    MovesPerTile[kHumanBody][0] = 0;
    CMobile* a = Mobile(0x20, 102, 102);
    CMobile* b = Mobile(0x21, 105, 105);
    CObjectManager::HandleMove(0x20, kHumanBody, 0, 0, 103, 102, 0, 2, 0, 0);
    CObjectManager::HandleMove(0x21, kHumanBody, 0, 0, 106, 105, 0, 2, 0, 0);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(a->location.x, 103);
    EXPECT_EQ(a->framesLeft, 0);
    EXPECT_EQ(b->location.x, 106);
    int boxes = 0;
    for (const auto& box : platform::headless::MessageBoxes())
        if (box.text == "MovesPerTile()==0" && box.caption == "UpdateMovement:") ++boxes;
    // Two mobiles of the body stepped in the same update, yet the message came once.
    EXPECT_EQ(boxes, 1);

    // A fall takes the walking frames plus two for every 11 units.
    MovesPerTile[kHumanBody][0] = 4;
    CObjectManager::HandleMove(0x20, kHumanBody, 0, 0, 104, 102, -33, 2, 0, 0);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(a->falling, 1);
    EXPECT_EQ(a->fallHeight, 33);
    // 33 / 11 = 3, times two is 6, plus the 4 walking frames makes 10. One of them was used by the
    // update above, so 9 are left.
    EXPECT_EQ(a->GetMovesPerTile(), 10);
    EXPECT_EQ(a->framesLeft, 9);

    // Asking for the frames changes the graphic itself to 50. The fall has to be cleared first, or
    // its extra frames would be added to the 4.
    a->graphic = 1200; // bodies past the table walk as body 50
    a->falling = 0;
    EXPECT_EQ(a->GetMovesPerTile(), 4);
    EXPECT_EQ(a->graphic, 50);
}

TEST_F(World, AStandingMobileGoesIdleAfterTwoSeconds) {
    CMobile* m = Mobile(0x20);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(m->idle, 0);
    // Just past the limit of 2000 ms. The update before it, with no time gone, has to leave the
    // mobile awake.
    clock->advance(2001);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(m->idle, 1);
    EXPECT_EQ(m->frameCounter, 3);
    EXPECT_TRUE(m->listed);
    CObjectManager::HandleMove(0x20, kHumanBody, 0, 0, 103, 102, 0, 2, 0, 0);
    // The record ends the idling as soon as it is queued, before any update takes the step.
    EXPECT_EQ(m->idle, 0);
}

// An object is in range up to and including 18 tiles. One that falls out of it is released with
// its contents, except a party member, which stays known by its serial but leaves the world.
TEST_F(World, ObjectsOutOfRangeAreReleasedAndPartyMembersParked) {
    EXPECT_EQ(Item(1, kPlain, 119, 100), nullptr); // 19 tiles away on arrival
    EXPECT_NE(Item(2, kPlain, 118, 100), nullptr);

    // Only the serial in the party list makes the mobile a member, so it has to be there before
    // the player moves away.
    g_partyList.members[3].serial = 0x30;
    CMobile* member = Mobile(0x30, 110, 100);
    CMobile* stranger = Mobile(0x31, 110, 101);
    auto* pack = static_cast<CContainerObj*>(Item(3, kBackpack, 110, 102));
    CObjectManager::HandleAddToContainer(kItemSerialBit | 4, kPlain, 0, 1, 5, 5, kItemSerialBit | 3, 0);
    pPlayerObject->RemoveFromWorld();
    // From x 80 the mobiles and the pack at 110 are 30 tiles away, and the item at 118 is 38.
    PlacePlayer(80, 100, 0);
    CObjectManager::UpdateMovement();

    // Serials() leaves the player out. The item in the pack is gone along with the pack.
    EXPECT_EQ(Serials(), (std::set<std::uint32_t>{0x30}));
    (void)stranger, (void)pack;
    ASSERT_EQ(CObjectManager::FindObject(0x30), member);
    // A parked mobile is the same object as before, only inactive and in no cell, so pointers to
    // it stay good.
    EXPECT_EQ(member->active, 0);
    EXPECT_TRUE(member->notPlaced);
    EXPECT_FALSE(g_objects.world.Contains(member));

    // Its next record brings it back.
    pPlayerObject->RemoveFromWorld();
    // The player must be back first: from x 80 the record's x of 111 would still be out of range.
    PlacePlayer(100, 100, 0);
    CObjectManager::HandleMove(0x30, kHumanBody, 0, 0, 111, 100, 0, 2, 0, 0);
    EXPECT_EQ(member->active, 1);
}

TEST_F(World, OverheadTextsOfADeletedItemComeBackForFourSeconds) {
    CDynamicObj* o = Item(1, kPlain);
    o->AddOverheadText("older", 33, 3, nullptr, false);
    o->AddOverheadText("newer", 34, 3, nullptr, false);
    // Kept to show later that a text comes back with its old start time and doesn't begin its life
    // again.
    const std::uint32_t started = o->overheadTexts->startTime;
    CObjectManager::HandleDelete(kItemSerialBit | 1);
    ASSERT_EQ(CObjectManager::SavedTextCount(), 2);

    // Saved texts last through four calls and go with the fifth, as the second half of the test
    // shows.
    for (int s = 0; s < 4; ++s) CObjectManager::AgeSavedTexts();
    clock->advance(4000);
    CDynamicObj* again = Item(1, kPlain);
    std::vector<std::string> texts;
    // The newest text is the head and each one points to the one before it, so the order proves
    // that the chain was rebuilt the right way round.
    for (const OverheadText* t = again->overheadTexts; t; t = t->older) texts.push_back(t->text);
    EXPECT_EQ(texts, (std::vector<std::string>{"newer", "older"}));
    EXPECT_EQ(again->overheadTexts->hue, 34);
    EXPECT_EQ(again->overheadTexts->startTime, started);
    EXPECT_EQ(CObjectManager::SavedTextCount(), 0);

    CObjectManager::HandleDelete(kItemSerialBit | 1);
    for (int s = 0; s < 5; ++s) CObjectManager::AgeSavedTexts();
    EXPECT_EQ(CObjectManager::SavedTextCount(), 0);
    EXPECT_EQ(Item(1, kPlain)->overheadTexts, nullptr);

    // A mobile made again gets none back.
    CMobile* m = Mobile(0x40);
    m->AddOverheadText("hello", 0, 3, nullptr, false);
    CObjectManager::HandleDelete(0x40);
    EXPECT_EQ(Mobile(0x40)->overheadTexts, nullptr);
}

TEST_F(World, DeletingOnTheServersWord) {
    CDynamicObj* held = Item(1, kPlain);
    // Layer 0 is where the held object sits. Deleting it has to clear the layer as well as the
    // holding flag, or the layer would point to a released object.
    held->Equip(pPlayerObject, 0);
    CObjectManager::holding = true;
    CObjectManager::HandleDelete(kItemSerialBit | 1);
    EXPECT_FALSE(CObjectManager::holding);
    EXPECT_EQ(pPlayerObject->layers[0], nullptr);
    EXPECT_EQ(windows.targetCloses, (std::vector<std::uint32_t>{kItemSerialBit | 1}));

    // The server's word doesn't delete the player, and a party member is only parked, as it is
    // when it walks out of range.
    CObjectManager::HandleDelete(kPlayerSerial);
    EXPECT_TRUE(MemoryManager::isLive(pPlayerObject));

    g_partyList.members[0].serial = 0x50;
    CMobile* member = Mobile(0x50);
    CObjectManager::HandleDelete(0x50);
    EXPECT_EQ(CObjectManager::FindObject(0x50), member);
    EXPECT_EQ(member->active, 0);

    CMobile* dying = Mobile(0x51);
    // No object with this corpse serial exists in the test: the link is made between serials
    // alone.
    dying->PlayDeath(kItemSerialBit | 0x99, false);
    EXPECT_EQ(dying->serial, 0x80000051u);
    EXPECT_EQ(dying->action, 150); // a human body, no flag
    // While the link stands the dying mobile can't be deleted by its serial. Removing the link is
    // what releases it, because keep is false.
    CObjectManager::HandleDelete(0x80000051u);
    EXPECT_TRUE(MemoryManager::isLive(dying));
    EXPECT_EQ(CObjectManager::AddDeathLink(kItemSerialBit | 0x99, 0x80000077u, 0, 0), 0); // one entry a corpse
    CObjectManager::RemoveDeathLink(kItemSerialBit | 0x99, 0, false);
    EXPECT_FALSE(MemoryManager::isLive(dying));
}

// An amount of 0 means that none was chosen. For a pile that opens the window asking for one and
// sends nothing; for any other object the pick-up goes ahead.
TEST_F(World, APileWithoutAnAmountAsksForOneAndAnyOtherPickUpGoesAtOnce) {
    CDynamicObj* coins = Item(1, kCoins, 101, 100, 50);
    CObjectManager::GetObject(coins, 0);
    EXPECT_EQ(windows.stackGumps, 1);
    EXPECT_TRUE(g_sent.empty());

    CObjectManager::GetObject(coins, 20);
    // The object itself is deleted on pick-up. What was held is remembered apart from it, so that
    // a refusal can build it again.
    EXPECT_EQ(CObjectManager::FindObject(kItemSerialBit | 1), nullptr);
    EXPECT_TRUE(CObjectManager::holding);
    EXPECT_EQ(windows.dragGumps, 1);
    ASSERT_EQ(g_sent.size(), 1u);
    // Packet 0x07, the serial in four bytes and the amount in two, high byte first.
    EXPECT_EQ(g_sent[0], (Bytes{0x07, 0x40, 0x00, 0x00, 0x01, 0x00, 20}));

    // Too far away, or behind a wall: nothing happens.
    CDynamicObj* far = Item(2, kPlain, 104, 100);
    CObjectManager::GetObject(far, 0);
    EXPECT_EQ(CObjectManager::FindObject(kItemSerialBit | 2), far);
    CDynamicObj* behind = Item(3, kPlain, 102, 100);
    // Stands between the player at 100 and the object at 102, which would be near enough by
    // distance alone.
    Item(4, kWall, 101, 100);
    CObjectManager::GetObject(behind, 0);
    EXPECT_EQ(CObjectManager::FindObject(kItemSerialBit | 3), behind);
}

TEST_F(World, ARefusedPickUpPutsTheObjectBackWhereItWas) {
    auto* pack = static_cast<CContainerObj*>(Item(1, kBackpack, 101, 101));
    CObjectManager::HandleAddToContainer(kItemSerialBit | 2, kPlain, 0, 3, 40, 50, kItemSerialBit | 1, 0x21);
    CObjectManager::GetObject(CObjectManager::FindObject(kItemSerialBit | 2), 0);
    ASSERT_EQ(pack->contents.count, 0u);

    // Reason 5 puts the object back without a word, while reason 1 further down also shows its
    // text.
    CObjectManager::HandlePickupRefused(5);
    ASSERT_EQ(pack->contents.count, 1u);
    // Not the object that was picked up but a new one made from what was remembered: its place in
    // the pack, amount and hue.
    const CObj* back = pack->contents.head;
    EXPECT_EQ(back->location.x, 40);
    EXPECT_EQ(back->location.y, 50);
    EXPECT_EQ(back->amount, 3);
    EXPECT_EQ(back->hue, 0x21);
    EXPECT_TRUE(windows.messages.empty());
    EXPECT_FALSE(CObjectManager::holding);
    EXPECT_EQ(windows.deletedGumps, 1); // the drag gump

    CDynamicObj* ring = Item(3, kPlain);
    ring->Equip(pPlayerObject, 8);
    CObjectManager::GetObject(ring, 0);
    CObjectManager::HandlePickupRefused(1);
    // What was worn goes back to the layer it came from and not to the ground.
    EXPECT_EQ(pPlayerObject->layers[8]->serial, kItemSerialBit | 3);
    EXPECT_EQ(windows.messages, (std::vector<std::string>{"That is too far away."}));

    CObjectManager::HandlePickupRefused(0); // nothing held: nothing rebuilt
    // The pack, the item in it and the ring: the refusal with empty hands added nothing.
    EXPECT_EQ(Serials().size(), 3u);
}

TEST_F(World, UsingAnObject) {
    CDynamicObj* plain = Item(1, kPlain);
    CObjectManager::UseObject(plain);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], (Bytes{0x06, 0x40, 0x00, 0x00, 0x01}));
    EXPECT_EQ(CObjectManager::lastUsedSerial, kItemSerialBit | 1);

    FakeGump open;
    // Pretends that the object's window is already open. Using the object then brings that window
    // forward and sends nothing to the server.
    windows.gumpByOwner = &open;
    CObjectManager::UseObject(Item(2, kMapItem));
    EXPECT_EQ(windows.broughtToFront, 1);
    CObjectManager::UseObject(Item(3, 3827)); // a scroll asks for a target instead
    EXPECT_EQ(g_sent.size(), 1u);
    windows.gumpByOwner = nullptr;

    // A static has no serial the server would know, so it can't be used, but its label still works
    // and takes the amount into the text.
    CObj* wallStatic = NewStaticObj(kArrows);
    wallStatic->amount = 3;
    wallStatic->AddToWorld(101, 100, 0);
    CObjectManager::UseObject(wallStatic);
    EXPECT_EQ(g_sent.size(), 1u); // statics are not used
    CObjectManager::ShowItemLabel(wallStatic);
    ASSERT_EQ(windows.shownTexts.size(), 1u);
    EXPECT_EQ(windows.shownTexts[0], "3 arrows");
    EXPECT_EQ(wallStatic->overheadTexts->hue, 995);
}

// A record for a known serial takes the place of the old object, and one that would put a
// container into itself, directly or through what it holds, is refused. Without that the parents
// would form a circle and a walk up through them would never end.
TEST_F(World, ContainerRecordsReplaceTheirObjectAndNeverSwallowTheirContainer) {
    auto* pack = static_cast<CContainerObj*>(Item(1, kBackpack));
    CObjectManager::HandleAddToContainer(kItemSerialBit | 2, kBackpack, 0, 1, 1, 1, kItemSerialBit | 1, 0);
    auto* inner = static_cast<CContainerObj*>(CObjectManager::FindObject(kItemSerialBit | 2));
    ASSERT_TRUE(inner && inner->IsInside(pack));

    // The pack into the bag it holds, then into itself. Both leave the pack and its contents as
    // they were.
    CObjectManager::HandleAddToContainer(kItemSerialBit | 1, kPlain, 0, 1, 1, 1, kItemSerialBit | 2, 0);
    CObjectManager::HandleAddToContainer(kItemSerialBit | 1, kPlain, 0, 1, 1, 1, kItemSerialBit | 1, 0);
    EXPECT_EQ(CObjectManager::FindObject(kItemSerialBit | 1), pack);
    EXPECT_EQ(inner->parent, pack);

    CObjectManager::HandleAddToContainer(kItemSerialBit | 3, kPlain, 0, 1, 1, 1, kItemSerialBit | 2, 0);
    CObjectManager::HandleAddToContainer(kItemSerialBit | 3, kCoins, 0, 9, 2, 2, kItemSerialBit | 2, 0);
    // One object and not two: the second record replaced the first, and the amount is 9.
    ASSERT_EQ(inner->contents.count, 1u);
    EXPECT_EQ(inner->contents.head->amount, 9);

    CObjectManager::HandleAddToContainer(kItemSerialBit | 4, kPlain, 0, 1, 1, 1, kPlayerSerial, 0);
    EXPECT_EQ(pPlayerObject->contents.count, 1u);
    // Item 3 became coins above and holds nothing, so the new item is dropped and not left without
    // a place.
    CObjectManager::HandleAddToContainer(kItemSerialBit | 5, kPlain, 0, 1, 1, 1, kItemSerialBit | 3, 0);
    EXPECT_EQ(CObjectManager::FindObject(kItemSerialBit | 5), nullptr); // not a container
}

// The reset releases the ground, the mobiles, the statics and what the player wears, except layer
// 29. The player's object stays but is taken out of the world, so it has to be placed again
// afterwards.
TEST_F(World, TheWorldResetKeepsThePlayerAndWhatItCarriesDeepest) {
    CDynamicObj* shirt = NewDynamicObj(kItemSerialBit | 1, kPlain, 0);
    shirt->Equip(pPlayerObject, 5);
    CDynamicObj* bank = NewDynamicObj(kItemSerialBit | 2, kPlain, 0);
    bank->Equip(pPlayerObject, 29);
    Item(3, kPlain);
    Mobile(0x40);
    CObj* rock = NewStaticObj(kWall);
    rock->AddToWorld(99, 99, 0);
    // Counted with the rock already made, so exactly one static must be missing after the reset.
    const std::size_t staticsBefore = StaticPoolCounts().live;

    CObjectManager::DeleteAll();
    EXPECT_EQ(Serials(), (std::set<std::uint32_t>{kItemSerialBit | 2}));
    EXPECT_EQ(pPlayerObject->layers[29], bank);
    EXPECT_FALSE(pPlayerObject->IsPlaced());
    EXPECT_EQ(StaticPoolCounts().live, staticsBefore - 1);
    EXPECT_EQ(g_objects.world.count, 0u);
}

TEST_F(World, TheObjectAtACellIsTheNewestWhoseHeightHoldsZ) {
    CDynamicObj* low = Item(1, kWall, 101, 101);
    EXPECT_EQ(CObjectManager::GetObjectAt(101, 101, 0), low);
    // The wall is 20 high, and the top is not part of it: z 19 still hits, 20 doesn't.
    EXPECT_EQ(CObjectManager::GetObjectAt(101, 101, 19), low);
    EXPECT_EQ(CObjectManager::GetObjectAt(101, 101, 20), nullptr);
    CDynamicObj* newer = Item(2, kWall, 101, 101);
    EXPECT_EQ(CObjectManager::GetObjectAt(101, 101, 5), newer);
    EXPECT_EQ(CObjectManager::FindObject(kPlayerSerial), pPlayerObject);
}

constexpr auto kPlainGraphic = static_cast<std::uint16_t>(kPlain);

// The object a walk of every object finds: the player for its serial, else the newest of the serial.
CDynamicObj* walkFind(std::uint32_t serial) {
    // The player answers first, even if a newer object carries the same serial.
    if (pPlayerObject && pPlayerObject->serial == serial) return pPlayerObject;
    // The newest object is at the head of the list, so the first match is the newest.
    for (CDynamicObj* o = g_objects.dynamic.head; o; o = g_objects.dynamic.Next(o))
        if (o->serial == serial && o != pPlayerObject) return o;
    return nullptr;
}

void dispatch(const Bytes& packet) { GetPacketHandler(packet[0])(qxtest::AsHandled(packet)); }

// The walk is slow but plainly right, so it serves as the measure for the index by serial. Every
// kind of change that touches the index is mixed in, because a missed removal or a wrong order
// within one serial shows only after certain sequences.
TEST_F(World, FindingBySerialAnswersAsAWalkOfEveryObjectWould) {
    // Items, containers, mobiles wearing them, deaths (a dying mobile's serial takes the top bit, and
    // a new mobile may come under the old one) and deletions, in a long random run.
    std::mt19937 random(119);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Few serials for many steps: most of them are made, replaced and deleted again and again,
    // which is where the index could go wrong.
    const auto anItem = [&] { return kItemSerialBit | static_cast<std::uint32_t>(1 + pick(300)); };
    const auto aMobile = [&] { return 0x100u + static_cast<std::uint32_t>(pick(40)); };
    const auto near = [&] { return static_cast<std::uint16_t>(95 + pick(11)); };
    // Two serials that are never used are asked for as well, since a wrong hit is as bad as a
    // miss.
    std::vector<std::uint32_t> probes{kPlayerSerial, 0x7777, kItemSerialBit | 0x7777};
    for (std::uint32_t s = 1; s <= 300; ++s) probes.push_back(kItemSerialBit | s);
    // Each mobile serial is probed also with the top bit that a death gives it. Those from 0x128
    // on are never made.
    for (std::uint32_t s = 0x100; s < 0x140; ++s) probes.insert(probes.end(), {s, s | 0x80000000u});

    for (int step = 0; step < 2000; ++step) {
        // Now and then the index hashes by another seed: what it finds stays the same.
        if (step % 500 == 250) g_objects.bySerial.Reseed((std::uint64_t{random()} << 32) | random());
        switch (pick(8)) {
        case 0: {
            const auto graphic = static_cast<std::uint16_t>(pick(2) ? kBackpack : kPlain);
            dispatch(qxtest::WorldItemPacket({anItem(), graphic, 0, 0, near(), near()}));
            break;
        }
        case 1: {
            std::vector<qxtest::WornItem> worn;
            for (int i = pick(4); i > 0; --i)
                worn.push_back({anItem(), kPlainGraphic, static_cast<std::uint8_t>(1 + pick(24))});
            dispatch(qxtest::MobileIncomingPacket({aMobile(), kHumanBody, near(), near(), 0, 2, 0, 0, 1}, worn));
            break;
        }
        case 2:
            // The container is drawn from the same serials, so it may be missing, no container, or
            // the very item that is put into it.
            dispatch(qxtest::ContainerAddPacket({anItem(), kPlainGraphic, 0, 1, 10, 10, anItem()}));
            break;
        case 3: dispatch(qxtest::EquipPacket(anItem(), kPlain, static_cast<std::uint8_t>(1 + pick(24)), aMobile()));
            break;
        case 4: dispatch(qxtest::DeletePacket(pick(2) ? anItem() : aMobile()));
            break;
        case 5:
            dispatch(qxtest::DeathPacket(aMobile(), kItemSerialBit | static_cast<std::uint32_t>(1 + pick(300))));
            break;
        default:
            // Deaths end, and what walked out of range goes.
            clock->advance(400);
            CObjectManager::UpdateMovement();
            break;
        }
        // A sample of 40 keeps the steps quick, since each check walks the whole list. All the
        // probes are asked for once at the end.
        for (int i = 0; i < 40; ++i) {
            const std::uint32_t serial = probes[static_cast<std::size_t>(pick(static_cast<int>(probes.size())))];
            ASSERT_EQ(CObjectManager::FindObject(serial), walkFind(serial)) << "step " << step << " serial " << serial;
        }
    }
    for (const std::uint32_t serial : probes) EXPECT_EQ(CObjectManager::FindObject(serial), walkFind(serial)) << serial;
    // Equal sizes show that no released object stays in the index and none was left out of it.
    EXPECT_EQ(g_objects.bySerial.size(), g_objects.dynamic.count);
}

TEST_F(World, FillingTheWorldLooksAtAFewObjectsForEachWhateverItHolds) {
    // 160 mobiles wearing 24 items each: 4,000 objects, where a walk of every object would look at
    // some two thousand for each packet's serial.
    const std::uint64_t start = g_objects.bySerial.steps();
    std::uint32_t item = kItemSerialBit | 1;
    for (std::uint32_t m = 0; m < 160; ++m) {
        std::vector<qxtest::WornItem> worn;
        for (std::uint8_t layer = 1; layer <= 24; ++layer)
            worn.push_back({item++, kPlainGraphic, layer});
        dispatch(qxtest::MobileIncomingPacket({0x100 + m, kHumanBody, 100, 102, 0, 2, 0, 0, 1}, worn));
    }
    EXPECT_EQ(g_objects.bySerial.size(), 4001u); // and the player
    EXPECT_EQ(g_objects.dynamic.count, 4001u);
    // At most 16 objects looked at for each of the 4,000, however many are already there.
    EXPECT_LT(g_objects.bySerial.steps() - start, 4000u * 16);
    // The serials in a row spread over the chains whatever seed the index drew: each of these
    // seeds, drawn afresh on every run, keeps the lookups to a few steps each.
    std::random_device device;
    // Drawn from the machine's own randomness, so each run tries other seeds. That is why the
    // failure names the seed: Reseed with it brings the same chains back.
    std::mt19937_64 seeds((std::uint64_t{device()} << 32) ^ device());
    for (int round = 0; round < 2000; ++round) {
        const std::uint64_t seed = seeds();
        g_objects.bySerial.Reseed(seed);
        const std::uint64_t lookups = g_objects.bySerial.steps();
        for (std::uint32_t s = kItemSerialBit | 1; s < item; ++s) ASSERT_NE(CObjectManager::FindObject(s), nullptr);
        // Serials that nothing has. A miss has to go through its chain to the end, so it is the
        // dearer case.
        for (std::uint32_t s = 0; s < 4000; ++s) ASSERT_EQ(CObjectManager::FindObject(0x5000 + s), nullptr);
        // 3,840 hits and 4,000 misses may take 24,000 steps together, about three for each lookup.
        ASSERT_LT(g_objects.bySerial.steps() - lookups, 8000u * 3) << "seed " << seed;
    }
}

// The death links as a plain table: entries in the order they were made, searched from the front.
struct DeathLinkModel {
    std::vector<DeathLink> entries;
    std::map<std::uint32_t, int> liveMobiles;     // by serial
    std::map<std::uint32_t, std::uint8_t> facing; // what each corpse was turned to

    // A serial of 0 means it was not asked about and must not match. When both are given, either
    // one is enough.
    static bool matches(const DeathLink& e, std::uint32_t corpse, std::uint32_t mobile) {
        return (corpse && e.corpseSerial == corpse) || (mobile && e.mobileSerial == mobile);
    }
    // The first link of a corpse stays; a later one for the same corpse is ignored.
    void Add(const DeathLink& l) {
        for (const DeathLink& e : entries)
            if (e.corpseSerial == l.corpseSerial) return;
        entries.push_back(l);
    }
    // A mobile may have several corpses; the link made first is the one that answers.
    std::uint32_t CorpseOf(std::uint32_t mobile) const {
        for (const DeathLink& e : entries)
            if (e.mobileSerial == mobile) return e.corpseSerial;
        return 0;
    }
    bool Has(std::uint32_t corpse, std::uint32_t mobile) const {
        for (const DeathLink& e : entries)
            if (matches(e, corpse, mobile)) return true;
        return false;
    }
    // Each entry turns its corpse; without keep the newest mobile of the serial goes, and with it
    // the mobile's other entries (kept).
    void Remove(std::uint32_t corpse, std::uint32_t mobile, bool keep) {
        for (std::size_t i = 0; i < entries.size();) {
            if (!matches(entries[i], corpse, mobile)) {
                ++i;
                continue;
            }
            // Copied, because the erase below would leave a reference pointing to the next entry.
            const DeathLink e = entries[i];
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            // Direction 3 with flag 0 gives 0x83, with flag 1 it gives 3.
            facing[e.corpseSerial] = static_cast<std::uint8_t>((e.direction & 7) | (e.flag == 0 ? 0x80 : 0));
            if (!keep && liveMobiles[e.mobileSerial] > 0) {
                --liveMobiles[e.mobileSerial];
                // With keep set this call releases nothing further, so it goes only one level
                // deep. It still turns the corpses of the entries it removes.
                Remove(0, e.mobileSerial, true);
                // The inner call may have erased entries before this place as well as after it, so
                // the index means nothing now and the search starts over.
                i = 0;
            }
        }
    }
};

int mobilesOfSerial(std::uint32_t serial) {
    int n = 0;
    // Objects of one serial hang together from the newest to the oldest. Items under the same
    // serial are passed over.
    for (CDynamicObj* m = g_objects.bySerial.Newest(serial); m; m = SerialIndex::Older(m)) n += m->IsMobile();
    return n;
}

// Each step does the same to the real links and to the model, then compares the answers for random
// serials, the direction of every corpse and the number of mobiles left for each serial.
TEST_F(World, DeathLinksAnswerAsAPlainTableSearchedFromTheFrontWould) {
    // Corpses linked and unlinked by either serial, several corpses on one dying mobile, several
    // dying mobiles of one serial, removals that release mobiles and removals that keep them.
    std::mt19937 random(122);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Enough serials that the lookups grow and take entries out of the middle of their runs.
    const auto aCorpse = [&] { return kItemSerialBit | static_cast<std::uint32_t>(1 + pick(300)); };
    // The serials already carry the top bit that marks a dying mobile, as PlayDeath would leave
    // them.
    const auto aMobile = [&] { return 0x80000100u + static_cast<std::uint32_t>(pick(100)); };
    DeathLinkModel model;
    for (std::uint32_t c = 1; c <= 300; ++c) {
        // 0x55 can't come from a link, which gives only 0 to 7 with or without 0x80, so a corpse
        // turned by mistake is noticed. Plain items serve as corpses, since a link goes by serial.
        NewDynamicObj(kItemSerialBit | c, kPlain, 0)->direction = 0x55;
        model.facing[kItemSerialBit | c] = 0x55;
    }
    for (int step = 0; step < 4000; ++step) {
        const std::uint32_t corpse = aCorpse(), mobile = aMobile();
        // Linking first, then as many links made as ended.
        switch (step < 600 ? pick(2) : pick(6)) {
        case 0:
        case 1: {
            const DeathLink l{corpse, mobile, static_cast<std::uint8_t>(pick(8)), static_cast<std::uint8_t>(pick(2))};
            CObjectManager::AddDeathLink(l.corpseSerial, l.mobileSerial, l.direction, l.flag);
            model.Add(l);
            break;
        }
        case 2:
            // The constructor enters the mobile among the objects, so no pointer is kept. A link
            // may well name a serial without any mobile, or one with several.
            new CMobile(mobile, kHumanBody, 0);
            ++model.liveMobiles[mobile];
            break;
        case 3: {
            const bool keep = pick(2) != 0;
            CObjectManager::RemoveDeathLink(0, mobile, keep);
            model.Remove(0, mobile, keep);
            break;
        }
        case 4:
            CObjectManager::RemoveDeathLink(corpse, 0, false);
            model.Remove(corpse, 0, false);
            break;
        default:
            // Both serials at once: the corpse's own entry goes, and with it every entry of the
            // mobile.
            CObjectManager::RemoveDeathLink(corpse, mobile, true);
            model.Remove(corpse, mobile, true);
            break;
        }
        for (int i = 0; i < 8; ++i) {
            const std::uint32_t c = aCorpse(), m = aMobile();
            ASSERT_EQ(CObjectManager::IsDeathLinked(c, 0), model.Has(c, 0)) << "step " << step;
            ASSERT_EQ(CObjectManager::IsDeathLinked(0, m), model.Has(0, m)) << "step " << step;
            ASSERT_EQ(CObjectManager::IsDeathLinked(c, m), model.Has(c, m)) << "step " << step;
            // 0 stands for no link, for which the real lookup answers with a null pointer.
            const std::uint32_t expected = model.CorpseOf(m);
            ASSERT_EQ(CObjectManager::FindDeathLinkedObject(m), expected ? CObjectManager::FindObject(expected) : nullptr)
                << "step " << step;
        }
        for (const auto& [serial, facing] : model.facing)
            ASSERT_EQ(CObjectManager::FindObject(serial)->direction, facing) << "step " << step << " corpse " << serial;
        for (const auto& [serial, live] : model.liveMobiles)
            ASSERT_EQ(mobilesOfSerial(serial), live) << "step " << step << " mobile " << serial;
    }
    // Every link names one of these 100 mobiles, so this removes them all. Keeping the mobiles
    // leaves their release to the loop below, which then meets no link.
    for (std::uint32_t m = 0x80000100u; m < 0x80000164u; ++m) CObjectManager::RemoveDeathLink(0, m, true);
    EXPECT_FALSE(CObjectManager::IsDeathLinked(0, 0x80000100u));
    for (CDynamicObj* o = g_objects.dynamic.head; o;) {
        // Read before the release, which takes the object out of the list.
        CDynamicObj* next = g_objects.dynamic.Next(o);
        if (o != pPlayerObject) o->Release();
        o = next;
    }
}

// The worn item of a corpse layer as a plain walk of its contents finds it: the newest object of
// the layer's serial.
const CDynamicObj* walkCorpseWornItem(const CCorpse& corpse, int layer) {
    // 0 when the corpse names nothing for the layer; the loop then doesn't run and the answer is
    // null.
    const std::uint32_t serial = corpse.WornSerial(layer);
    const CDynamicObj* newest = nullptr;
    for (const CObj* o = corpse.contents.head; o && serial; o = corpse.contents.Next(o)) {
        // The contents may also hold objects that have no serial, and the cast below is right only
        // for the others.
        if (!o->IsServerObject()) continue;
        const auto* d = static_cast<const CDynamicObj*>(o);
        // Contents needn't lie in order of age, so all of them are looked at and the greatest age,
        // the newest object, wins.
        if (d->serial == serial && (!newest || d->age > newest->age)) newest = d;
    }
    return newest;
}

TEST_F(World, ACorpseFindsItsWornItemsAsAWalkOfItsContentsWould) {
    // Corpses naming their worn items, items put into them, into a backpack, worn, laid on the
    // ground and deleted; mobiles of two serials killed over and over, so that many dying mobiles
    // share a serial that corpses name, some of them put into corpses and dying there; deaths
    // ending between. A long random run through the dispatch.
    std::mt19937 random(1225);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Items take 100 to 219, corpses 1 to 6 and the backpack 50, so no random item record can
    // replace a corpse or the backpack.
    const auto anItem = [&] { return kItemSerialBit | static_cast<std::uint32_t>(100 + pick(120)); };
    const auto aCorpse = [&] { return kItemSerialBit | static_cast<std::uint32_t>(1 + pick(6)); };
    const auto aMobile = [&] { return 0x300u + static_cast<std::uint32_t>(pick(2)); };
    // Half the time the serial with a dying mobile's top bit, so that corpses name, hold and lose
    // mobiles in the middle of their death.
    const auto aDyingOrLiving = [&] { return aMobile() | (pick(2) ? 0x80000000u : 0); };
    const auto near = [&] { return static_cast<std::uint16_t>(97 + pick(7)); };
    const std::uint32_t backpack = kItemSerialBit | 50;
    dispatch(qxtest::WorldItemPacket({backpack, static_cast<std::uint16_t>(kBackpack), 0, 0, 101, 101}));
    dispatch(qxtest::MobileIncomingPacket({0x300, kHumanBody, 102, 102, 0, 2, 0, 0, 1}, {}));
    for (int step = 0; step < 3000; ++step) {
        switch (pick(12)) {
        case 0:
            dispatch(qxtest::WorldItemPacket({aCorpse(), kCorpseGraphic, 0, kHumanBody, near(), near()}));
            break;
        case 1: {
            std::vector<std::pair<std::uint8_t, std::uint32_t>> pairs;
            // Up to five pairs, none included. About one in three names a mobile in place of an
            // item, and the same serial may come twice.
            for (int i = pick(6); i > 0; --i)
                pairs.emplace_back(static_cast<std::uint8_t>(1 + pick(26)), pick(3) ? anItem() : aDyingOrLiving());
            dispatch(qxtest::CorpseEquipmentPacket(aCorpse(), pairs));
            break;
        }
        case 2:
        case 3:
            dispatch(qxtest::ContainerAddPacket({anItem(), kPlainGraphic, 0, 1, 10, 10, aCorpse()}));
            break;
        case 4:
            dispatch(qxtest::ContainerAddPacket({anItem(), kPlainGraphic, 0, 1, 10, 10, backpack}));
            break;
        case 5: dispatch(qxtest::EquipPacket(anItem(), kPlain, static_cast<std::uint8_t>(1 + pick(24)), 0x300));
            break;
        case 6: dispatch(qxtest::GroundItemPacket(anItem(), kPlain, near(), near()));
            break;
        // Three in four deletions take an item. The rest are shared between the corpses and the
        // mobiles, so that corpses last long enough to fill up.
        case 7: dispatch(qxtest::DeletePacket(pick(4) ? anItem() : pick(2) ? aCorpse() : aDyingOrLiving()));
            break;
        case 8: dispatch(qxtest::MobileIncomingPacket({aMobile(), kHumanBody, near(), near(), 0, 2, 0, 0, 1}, {}));
            break;
        case 9: dispatch(qxtest::DeathPacket(aDyingOrLiving(), aCorpse()));
            break;
        case 10:
            dispatch(qxtest::ContainerAddPacket({aDyingOrLiving(), kHumanBody, 0, 1, 10, 10, aCorpse()}));
            break;
        default:
            clock->advance(400);
            CObjectManager::UpdateMovement();
            // Deaths run on the animation passes, so without these calls the links and the dying
            // mobiles would only pile up.
            DrawManager::UpdateAnimations();
            break;
        }
        for (std::uint32_t c = 1; c <= 6; ++c) {
            // Found anew each time, since the step may have deleted the corpse or made another
            // object under its serial. The type is checked before the cast for the same reason.
            const CDynamicObj* o = CObjectManager::FindObject(kItemSerialBit | c);
            if (!o || !o->IsCorpse()) continue;
            const auto& corpse = *static_cast<const CCorpse*>(o);
            for (int layer = 1; layer <= 26; ++layer)
                ASSERT_EQ(corpse.WornItem(layer), walkCorpseWornItem(corpse, layer))
                    << "step " << step << " corpse " << c << " layer " << layer;
        }
    }
}

// An item pushed off its layer by another isn't released: it stays known by its serial, without a
// place, because the server may still move it. It belongs to its mobile until then and is released
// along with it.
TEST_F(World, AWornItemTakenOffItsLayerIsKeptWhileItsMobileLivesAndGoesWithIt) {
    const auto alive = [](std::uint32_t serial) { return CObjectManager::FindObject(kItemSerialBit | serial); };
    const auto equip = [](std::uint32_t item, int layer, std::uint32_t mobile) {
        dispatch(qxtest::EquipPacket(kItemSerialBit | item, kPlain, static_cast<std::uint8_t>(layer), mobile));
    };
    dispatch(qxtest::MobileIncomingPacket({0x300, kHumanBody, 102, 102, 0, 2, 0, 0, 1},
                                          {{kItemSerialBit | 1, kPlainGraphic, 5}}));
    dispatch(qxtest::MobileIncomingPacket({0x301, kHumanBody, 103, 102, 0, 2, 0, 0, 1}, {}));
    // Counted with both mobiles and item 1 already there.
    const std::size_t before = g_objects.dynamic.count;
    // Replaced by 0x78's list and by 0x2E: each replaced one is still known by its serial.
    dispatch(qxtest::MobileIncomingPacket({0x300, kHumanBody, 102, 102, 0, 2, 0, 0, 1},
                                          {{kItemSerialBit | 2, kPlainGraphic, 5}}));
    // Each of these takes layer 5 from the one before, so 6 is worn at the end and 1 to 5 are kept
    // without a place.
    for (std::uint32_t i = 3; i <= 6; ++i) equip(i, 5, 0x300);
    for (std::uint32_t i = 1; i <= 5; ++i) {
        ASSERT_NE(alive(i), nullptr) << i;
        EXPECT_TRUE(alive(i)->notPlaced) << i;
    }
    // Put back by the server: worn by another, on the ground; one put into a container is made
    // anew there and then worn again, in place of the last one.
    equip(1, 7, 0x301);
    dispatch(qxtest::GroundItemPacket(kItemSerialBit | 2, kPlain, 101, 100));
    dispatch(qxtest::WorldItemPacket({kItemSerialBit | 40, static_cast<std::uint16_t>(kBackpack), 0, 0, 101, 101}));
    dispatch(qxtest::ContainerAddPacket({kItemSerialBit | 3, kPlainGraphic, 0, 1, 10, 10, kItemSerialBit | 40}));
    equip(3, 5, 0x300);
    EXPECT_EQ(static_cast<CMobile*>(CObjectManager::FindObject(0x300))->layers[5], alive(3));
    // Items 2 to 6 and the backpack make six. Item 3 was made anew in the backpack, but the old
    // one went, so it counts once.
    EXPECT_EQ(g_objects.dynamic.count, before + 6);

    dispatch(qxtest::DeletePacket(0x300));
    // Item 3 is the worn one; 4, 5 and 6 were pushed off the layer and are still kept by the
    // mobile.
    for (const std::uint32_t gone : {3u, 4u, 5u, 6u}) EXPECT_EQ(alive(gone), nullptr) << gone;
    ASSERT_NE(alive(1), nullptr);
    EXPECT_EQ(alive(1)->parent, CObjectManager::FindObject(0x301));
    ASSERT_NE(alive(2), nullptr);
    EXPECT_TRUE(alive(2)->IsPlaced());
    EXPECT_EQ(Serials(), (std::set<std::uint32_t>{0x301, kItemSerialBit | 1, kItemSerialBit | 2, kItemSerialBit | 40}));

    // The player's too, and those of every mobile at a world reset.
    equip(10, 3, kPlayerSerial);
    equip(11, 3, kPlayerSerial);
    equip(12, 4, 0x301);
    equip(13, 4, 0x301);
    ASSERT_NE(alive(10), nullptr);
    ASSERT_NE(alive(12), nullptr);
    // Unlike a single deletion, this has to release the kept items of the player too, although the
    // player's object stays.
    CApp::ResetWorld();
    for (const std::uint32_t gone : {1u, 2u, 10u, 11u, 12u, 13u, 40u}) EXPECT_EQ(alive(gone), nullptr) << gone;
    EXPECT_EQ(g_objects.dynamic.count, 1u) << "only the player";
}

} // namespace
