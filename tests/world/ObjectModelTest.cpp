// The world-object classes: hues, names, art, pools, container order, wearing, overhead texts,
// personal light and what destruction clears.
#include "world/Objects.h"

#include "render/Lighting.h"
#include "world/WorldFixture.h"

namespace {

using namespace worldtest;

// The low 14 bits hold the ramp number and the two top bits are flags. A ramp of 3000 or more
// folds to 1 with its flags kept, so 0xC000 | 3500 gives 0xC001, while 2999 passes unchanged. With
// ramp 0 the 0x4000 bit is dropped and 0x8000 stays, so 0xC000 gives 0x8000.
TEST(NormalizeHue, KeepsRampsAndFoldsTheRest) {
    const struct {
        std::uint16_t in, out;
    } cases[] = {{0x8005, 0x8005}, {0x4000, 0}, {0xC000, 0x8000}, {0, 0},
                 {3000, 1},        {2999, 2999}, {0xC000 | 3500, 0xC001}, {0x3FFF, 1}};
    for (const auto& c : cases) EXPECT_EQ(NormalizeHue(c.in), c.out) << std::hex << c.in;
}

// The plural form carries no article, so the same backpack is "a backpack" or "backpack". A
// negative graphic must give an empty string and not null, because EXPECT_STREQ tells the two
// apart.
TEST_F(World, TileNamesTakeArticlesAndPluralForms) {
    const struct {
        int graphic;
        bool plural;
        const char* name;
    } cases[] = {
        {200, true, "loaves"},  {200, false, "loaf"},      {201, true, "bottles"},
        {201, false, "the bottle"}, {kBackpack, false, "a backpack"}, {kBackpack, true, "backpack"},
        {kArrows, false, "an arrow"}, {-5, false, ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(GetTileName(c.graphic, c.plural), c.name) << c.graphic;

    // GetName chooses between plural and singular from the amount at the time of the call, so
    // writing the field is enough to change the name.
    CDynamicObj* arrows = Item(1, kArrows, 100, 101, 12);
    EXPECT_STREQ(arrows->GetName(), "arrows");
    arrows->amount = 1;
    EXPECT_STREQ(arrows->GetName(), "an arrow");
}

TEST_F(World, ArtOfCoinsFollowsTheAmountAndMobilesShowTheirIcon) {
    CDynamicObj* coins = Item(1, 654);
    // The amount picks one of three neighbouring pictures: 1 gives the base graphic, 5 the next
    // one and 6 the one after. An amount of 0 falls back to the base picture. The expected art is
    // the tile number plus 0x4000.
    for (auto [amount, art] : {std::pair{1, 654}, {5, 655}, {6, 656}, {0, 654}}) {
        coins->amount = static_cast<std::uint16_t>(amount);
        EXPECT_EQ(coins->GetArt(), art + 0x4000) << amount;
    }
    CDynamicObj* plain = Item(2, kPlain);
    // For an item that is not coins the increment is simply added to the graphic before the 0x4000
    // offset.
    plain->graphicIncrement = 2;
    EXPECT_EQ(plain->GetArt(), kPlain + 2 + 0x4000);

    // A mobile's art is not computed from its body number: body 226 has a lower art number than
    // body 225. A human body has no such icon and answers -1, which callers must not use as an art
    // index.
    CMobile* m = Mobile(3);
    m->graphic = 225;
    EXPECT_EQ(m->GetArt(), 24866);
    m->graphic = 226;
    EXPECT_EQ(m->GetArt(), 24864);
    m->graphic = kHumanBody;
    EXPECT_EQ(m->GetArt(), -1);
}

TEST_F(World, HeightsTopsAndKinds) {
    CDynamicObj* stairs = Item(1, kStairs);
    EXPECT_EQ(stairs->GetTopZ(), 5); // half height counts
    CDynamicObj* wall = Item(2, kWall);
    EXPECT_EQ(wall->GetTopZ(), 20);
    CMobile* m = Mobile(3);
    // A mobile gets a height of 15 and no tile flags, so flag tests written for items find nothing
    // set on it.
    EXPECT_EQ(m->GetTopZ(), 15);
    EXPECT_EQ(m->GetTileFlags(), 0u);
    EXPECT_FALSE(m->IsMovable());
    EXPECT_TRUE(Item(4, kPlain)->IsMovable());
    EXPECT_FALSE(wall->IsMovable());
    // The status bit overrides the tile data: the same wall that was fixed a line earlier becomes
    // movable.
    wall->SetStatusFlags(CDynamicObj::StatusMovable);
    EXPECT_TRUE(wall->IsMovable());
    EXPECT_TRUE(m->IsContainerLike());
    EXPECT_FALSE(Item(5, kMapItem)->IsContainerLike());
}

TEST_F(World, PoolsGrowByWholeBlocksAndReuseReleasedObjects) {
    // The counts are compared with a snapshot because objects made earlier may already occupy
    // slots in the pool.
    const PoolCounts before = StaticPoolCounts();
    std::vector<CObj*> statics;
    // 513 is one more than a block of 512, so these objects cannot all fit in a single block,
    // whatever was free before.
    for (int i = 0; i < 513; ++i) statics.push_back(NewStaticObj(kPlain));
    EXPECT_EQ(StaticPoolCounts().live, before.live + 513);
    EXPECT_EQ(StaticPoolCounts().allocated % 512, 0u);
    EXPECT_GE(StaticPoolCounts().allocated, before.live + 513);
    const std::size_t grown = StaticPoolCounts().allocated;

    // After the loop this pointer is only an address to look up; it must not be dereferenced.
    CObj* released = statics.back();
    for (CObj* o : statics) o->Release();
    EXPECT_EQ(StaticPoolCounts().live, before.live);
    EXPECT_FALSE(MemoryManager::isLive(released)); // a free slot holds no object

    for (int i = 0; i < 513; ++i) statics[i] = NewStaticObj(kCandle);
    EXPECT_EQ(StaticPoolCounts().allocated, grown); // no new block
    EXPECT_EQ(statics[0]->amount, 7);               // from the tile data's value
    EXPECT_EQ(statics[0]->hue, 3);                  // and its second word
    EXPECT_TRUE(statics[0]->notPlaced);
    for (CObj* o : statics) o->Release();

    const PoolCounts dynamicBefore = DynamicPoolCounts();
    std::vector<CDynamicObj*> items;
    // 65 is one more than the dynamic pool's block of 64. Each object needs its own serial, since
    // FindObject looks objects up by it and Release has to end that registration.
    for (std::uint32_t i = 0; i < 65; ++i) items.push_back(NewDynamicObj(kItemSerialBit | (0x500 + i), kPlain, 0));
    EXPECT_EQ(DynamicPoolCounts().allocated % 64, 0u);
    EXPECT_EQ(DynamicPoolCounts().live, dynamicBefore.live + 65);
    EXPECT_EQ(CObjectManager::FindObject(kItemSerialBit | 0x500), items[0]);
    for (CDynamicObj* o : items) o->Release();
    EXPECT_EQ(CObjectManager::FindObject(kItemSerialBit | 0x500), nullptr);

    // The land pool is never given back: a first block of 128, or the free slots of earlier blocks.
    const PoolCounts landBefore = StretchedLandPoolCounts();
    // The base is the lowest corner, 0. The top is 4, the height of both corners 1 and 3, and not
    // the highest corner, 8. GetZAt depends on its argument: 3 gives the full 8, while 0 gives 2,
    // midway between 0 and 4.
    const std::int8_t corners[4] = {0, 4, 8, 4};
    CStretchedLandTile* land = NewStretchedLandTile(3, {10, 10, 4}, corners);
    EXPECT_EQ(land->GetTopZ(), 4); // split along corners 1-3
    EXPECT_EQ(land->GetBaseZ(), 0);
    EXPECT_EQ(land->GetZAt(3), 8);
    EXPECT_EQ(land->GetZAt(0), 2);
    EXPECT_EQ(StretchedLandPoolCounts().allocated, std::max<std::size_t>(landBefore.allocated, 128u));
    land->Release();
    EXPECT_EQ(StretchedLandPoolCounts().live, landBefore.live);
}

TEST_F(World, ContainersKeepTheirOwnOrder) {
    auto* book = static_cast<CContainerObj*>(Item(1, kSpellbook));
    // The spellbook sorts by amount, lowest first, whatever the order of arrival. The amount is
    // therefore set before PutInContainer, so that the key is ready when the scroll is linked.
    for (int spell : {3, 1, 2}) {
        CDynamicObj* scroll = NewDynamicObj(kItemSerialBit | (0x10 + spell), kPlain, 0);
        scroll->amount = static_cast<std::uint16_t>(spell);
        scroll->PutInContainer(book, 0, 0, 0);
    }
    EXPECT_EQ(ContentAmounts(book), (std::vector<int>{1, 2, 3}));

    auto* box = static_cast<CContainerObj*>(Item(2, kSortedBox));
    // This box sorts by the y position, highest first. The amount merely repeats y so that
    // ContentAmounts can show the order.
    for (int y : {10, 30, 20}) {
        CDynamicObj* item = NewDynamicObj(kItemSerialBit | (0x20 + y), kPlain, 0);
        item->amount = static_cast<std::uint16_t>(y);
        item->PutInContainer(box, 5, y, 0);
    }
    EXPECT_EQ(ContentAmounts(box), (std::vector<int>{30, 20, 10}));

    auto* pack = static_cast<CContainerObj*>(Item(3, kBackpack));
    for (int n : {1, 2, 3}) {
        CDynamicObj* item = NewDynamicObj(kItemSerialBit | (0x40 + n), kPlain, 0);
        item->amount = static_cast<std::uint16_t>(n);
        item->PutInContainer(pack, 0, 0, 0);
    }
    EXPECT_EQ(ContentAmounts(pack), (std::vector<int>{3, 2, 1})); // newest first
    // Each of the three loops put in three items, and every insertion was reported once.
    EXPECT_EQ(windows.entered.size(), 9u);

    // Taking one out unlinks it and tells the container's gumps.
    CDynamicObj* middle = CObjectManager::FindObject(kItemSerialBit | 0x42);
    // Removal only unlinks the item; it stays a live object, so its parent can still be read
    // afterwards. The window layer is told the container and not the item.
    middle->RemoveFromWorld();
    EXPECT_EQ(ContentAmounts(pack), (std::vector<int>{3, 1}));
    EXPECT_EQ(middle->parent, nullptr);
    ASSERT_EQ(windows.left.size(), 1u);
    EXPECT_EQ(windows.left[0], pack);
    EXPECT_TRUE(middle->IsInside(pack) == false);
    EXPECT_TRUE(CObjectManager::FindObject(kItemSerialBit | 0x43)->IsInside(pack));
}

TEST_F(World, ReleasingAContainerReleasesWhatItHoldsAtEveryDepth) {
    auto* outer = static_cast<CContainerObj*>(Item(1, kBackpack));
    auto* inner = static_cast<CContainerObj*>(new CContainerObj(kItemSerialBit | 2, kBackpack, 0));
    inner->PutInContainer(outer, 1, 1, 0);
    NewDynamicObj(kItemSerialBit | 3, kPlain, 0)->PutInContainer(inner, 2, 2, 0);
    // One Release has to travel down two levels: outer to inner, then inner to the plain item.
    // Each of the three objects reports its destruction once, so the children must not be released
    // separately.
    outer->Release();
    for (std::uint32_t s : {1u, 2u, 3u}) EXPECT_EQ(CObjectManager::FindObject(kItemSerialBit | s), nullptr) << s;
    EXPECT_EQ(windows.destroyed.size(), 3u);
}

TEST_F(World, WearingTakesTheLayerAndAnItemAlreadyThereComesOff) {
    CMobile* m = Mobile(5);
    CDynamicObj* shirt = NewDynamicObj(kItemSerialBit | 1, kPlain, 0);
    CDynamicObj* robe = NewDynamicObj(kItemSerialBit | 2, kPlain, 0);
    shirt->Equip(m, 5);
    EXPECT_TRUE(shirt->IsWornByParent());
    ASSERT_FALSE(windows.paperdolls.empty());
    EXPECT_EQ(windows.paperdolls.back(), m);
    // The robe takes the same layer 5. The shirt is detached and left unplaced, but it is not
    // destroyed.
    robe->Equip(m, 5);
    EXPECT_EQ(m->layers[5], robe);
    EXPECT_EQ(shirt->parent, nullptr);
    EXPECT_TRUE(shirt->notPlaced);

    shirt->Equip(m, 30); // no layer 30: nothing changes
    EXPECT_EQ(shirt->parent, nullptr);

    CDynamicObj* candle = NewDynamicObj(kItemSerialBit | 3, kCandle, 0);
    // Equipping a light source also enters it in the shared light list, although it is worn and
    // does not lie in the world.
    candle->Equip(m, 2);
    EXPECT_TRUE(g_objects.light.Contains(candle));

    EXPECT_EQ(CObjectManager::FindObject(kItemSerialBit | 1), shirt) << "kept while its mobile lives";
    // The mobile also releases the shirt, which has no parent any more, so the test must not
    // release it again. From here on the item pointers serve only as addresses.
    m->Release(); // releases what it wears, and the item that came off with it
    EXPECT_EQ(CObjectManager::FindObject(kItemSerialBit | 2), nullptr);
    EXPECT_FALSE(g_objects.light.Contains(candle) && MemoryManager::isLive(candle));
    EXPECT_EQ(CObjectManager::FindObject(kItemSerialBit | 1), nullptr);
}

TEST_F(World, AFourthOverheadTextDropsTheOldestThatIsNotKept) {
    CDynamicObj* o = Item(1, kPlain);
    // The last argument marks a text as kept. With a limit of three, adding "three" skips the
    // older "kept" and drops "one". The list runs from newest to oldest through the older links.
    o->AddOverheadText("kept", 0, 3, nullptr, true);
    o->AddOverheadText("one", 0, 3, nullptr, false);
    o->AddOverheadText("two", 0, 3, nullptr, false);
    EXPECT_EQ(o->OverheadTextCount(), 3);
    o->AddOverheadText("three", 0, 3, nullptr, false);
    EXPECT_EQ(o->OverheadTextCount(), 3);
    std::vector<std::string> texts;
    for (const OverheadText* t = o->overheadTexts; t; t = t->older) texts.push_back(t->text);
    EXPECT_EQ(texts, (std::vector<std::string>{"three", "two", "kept"}));
    EXPECT_EQ(windows.deletedGumps, 1); // the bark of "one"

    // Clearing spares kept texts as well, so one remains.
    o->ClearOverheadTexts();
    ASSERT_EQ(o->OverheadTextCount(), 1);
    EXPECT_EQ(o->overheadTexts->text, "kept");

    // A bark that ends by itself takes its text off the object.
    o->RemoveOverheadText(o->overheadTexts->bark);
    EXPECT_EQ(o->OverheadTextCount(), 0);
}

TEST_F(World, PersonalLightRebuildsTheRadarWhileThePlayerIsPlacedAndLeavesTheGlobalLevel) {
    const int before = windows.radar;
    pPlayerObject->SetPersonalLight(5);
    EXPECT_EQ(pPlayerObject->personalLight, 5);
    EXPECT_EQ(windows.radar, before + 1);
    pPlayerObject->SetPersonalLight(5); // the same level changes nothing
    EXPECT_EQ(windows.radar, before + 1);
    pPlayerObject->RemoveFromWorld();
    pPlayerObject->SetPersonalLight(7); // stored only
    EXPECT_EQ(windows.radar, before + 1);
    // Placing the player again rebuilds the radar by itself, which accounts for the second count;
    // the level 7 stored meanwhile caused none.
    pPlayerObject->AddToWorld(100, 100, 0);
    EXPECT_EQ(windows.radar, before + 2);
    pPlayerObject->SetPersonalLight(2);
    EXPECT_EQ(windows.radar, before + 3);
    EXPECT_EQ(GetGlobalLightLevel(), 0) << "the server's level stays as it was";

    CDynamicObj* other = Item(1, kPlain);
    other->SetPersonalLight(9); // only the player's counts
    EXPECT_EQ(other->personalLight, 0);
}

TEST_F(World, LeavingTheWorldClosesLinkedWindowsUnlessAStatusGumpStays) {
    CMobile* m = Mobile(7);
    auto* status = new FakeGump(m);
    auto* second = new FakeGump(m);
    m->linkedGump[0] = status;
    m->linkedGump[1] = second;
    // Leaving the world deletes both linked gumps, so the test must not delete them itself.
    m->RemoveFromWorld();
    EXPECT_FALSE(MemoryManager::isLive(status));
    EXPECT_FALSE(MemoryManager::isLive(second));

    // A party member's status gump stays open, and forgets the object when it is destroyed.
    g_partyList.members[0].serial = 8;
    windows.keepLinked = true;
    CMobile* member = Mobile(8);
    auto* memberStatus = new FakeGump(member);
    member->linkedGump[0] = memberStatus;
    member->RemoveFromWorld();
    ASSERT_TRUE(MemoryManager::isLive(memberStatus));
    EXPECT_EQ(memberStatus->owner, member);
    // The gump outlives its object, so its owner pointer has to be cleared here or it would
    // dangle. The destruction is reported once in total, even though the member left the world
    // before its release.
    member->Release();
    EXPECT_EQ(memberStatus->owner, nullptr);
    EXPECT_EQ(std::count(windows.destroyed.begin(), windows.destroyed.end(), member), 1);
    // Nothing else deletes the gump that stayed open, so the test does.
    delete memberStatus;
}

TEST_F(World, HidingAMobileClosesItsGumpsAndWarModeFollowsTheFlags) {
    struct Closer : RecordingWindows {
        int closed = 0;
        void CloseGumpsOwnedBy(CObj*) override { ++closed; }
    } closer;
    // The counting recorder replaces the fixture's own. It lives on this function's stack, so the
    // fixture's recorder must be put back before the function returns, or later notifications
    // would go through a dangling pointer.
    SetWorldWindows(&closer);
    CMobile* m = Mobile(9);
    m->SetStatusFlags(CDynamicObj::StatusHidden | CDynamicObj::StatusWarMode);
    m->SetStatusFlags(CDynamicObj::StatusHidden);
    EXPECT_EQ(closer.closed, 1); // only when the bit is newly set
    EXPECT_EQ(m->warMode, 0u);
    m->SetStatusFlags(CDynamicObj::StatusWarMode);
    EXPECT_EQ(m->warMode, 1u);
    // War mode is worked out again on every call: the flags are the same as before, yet the ghost
    // body now turns it off.
    m->graphic = 402;
    m->SetStatusFlags(CDynamicObj::StatusWarMode);
    EXPECT_EQ(m->warMode, 0u); // never for a ghost
    m->Release();
    SetWorldWindows(&windows);
}

TEST_F(World, MapItemsKeepPins) {
    auto* map = static_cast<CGumpItemObj*>(Item(1, kMapItem));
    ASSERT_TRUE(map->IsGumpItem());
    // The first argument is the operation. 1 appends and ignores the index, 2 inserts at the
    // index, 4 removes and 5 clears; these return the new pin count. 3 moves a pin and returns its
    // index, or -1 when there is no such pin.
    EXPECT_EQ(map->EditCoursePins(1, 0, 10, 10), 1);
    EXPECT_EQ(map->EditCoursePins(1, 0, 30, 30), 2);
    EXPECT_EQ(map->EditCoursePins(2, 1, 20, 20), 3);
    EXPECT_EQ(map->EditCoursePins(2, 0, 5, 5), 4);
    EXPECT_EQ(map->EditCoursePins(3, 2, 21, 22), 2);
    EXPECT_EQ(map->EditCoursePins(3, 9, 1, 1), -1);
    EXPECT_EQ(map->EditCoursePins(4, 0, 0, 0), 3);
    // The x values went from 10, 30 to 10, 20, 30, then 5, 10, 20, 30. Moving index 2 made 20 into
    // 21, and removing index 0 took the 5 away.
    std::vector<int> xs;
    for (int i = 0; i < map->pinCount; ++i) xs.push_back(map->PinAt(i)->x);
    EXPECT_EQ(xs, (std::vector<int>{10, 21, 30}));
    EXPECT_EQ(map->EditCoursePins(5, 0, 0, 0), 0);
    EXPECT_EQ(map->PinAt(0), nullptr);
}

} // namespace
