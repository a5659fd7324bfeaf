/*
 * Each test gets its own world here, built on global state: tile data, player, object manager and
 * the installed seams. Setup puts the recorders in place first and creates the player last. The
 * helpers then add items and mobiles through CObjectManager::HandleMove and look them up again by
 * serial, and what the world model reports back collects in the recorders and in g_sent. Since
 * that state is global, teardown has to empty the manager and detach the recorders before the next
 * test.
 */
#pragma once
// A small world for the object tests: tile data with chosen flags, the player placed at (100, 100),
// and recorders installed for the windows, the light and the packets the world model sends.
#include "core/CApp.h"
#include "fixtures/TileDataWriter.h"
#include "gumps/Gump.h"
#include "platform/clock.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "windows/PartyList.h"
#include "world/MapManager.h"
#include "world/ObjectManager.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace worldtest {

using Bytes = std::vector<std::uint8_t>;

// Graphics of the test tile data.
constexpr int kPlain = 0x1000;
constexpr int kBackpack = 0x0E75;  // container
constexpr int kSpellbook = 3834;   // container
constexpr int kSortedBox = 4006;   // container sorted by y
constexpr int kCoins = 3821;       // pile
constexpr int kArrows = 0x0F3F;    // pile
constexpr int kMapItem = 0x0FAF;   // opens its own gump
constexpr int kCandle = 0x0A0F;    // light source
constexpr int kWall = 0x0064;      // impassable, height 20
constexpr int kStairs = 0x0700;    // half height 10
constexpr int kTree = 0x0CCA;      // foliage

constexpr std::uint32_t kPlayerSerial = 0x00001000;
constexpr int kHumanBody = 400;

// Values in a row go by position, flags first and name last. The eighth is the height, so the wall
// has 20 and the stairs 10.
inline qxfix::TileDataFixture TestTiles() {
    qxfix::TileDataFixture t;
    t.items[kPlain] = {0, 2, 0, 0, 0, 0, 0, 1, "plain thing"};
    t.items[kBackpack] = {TileFlags::Container | TileFlags::ArticleA, 3, 21, 0, 0, 0, 0, 0, "backpack"};
    t.items[kSpellbook] = {TileFlags::Container | TileFlags::ArticleA, 3, 0, 0, 0, 0, 0, 1, "spellbook"};
    t.items[kSortedBox] = {TileFlags::Container, 3, 0, 0, 0, 0, 0, 1, "box"};
    t.items[kCoins] = {TileFlags::Pile, 0, 0, 0, 0, 0, 0, 0, "gold coin%s%"};
    t.items[kArrows] = {TileFlags::Pile | TileFlags::ArticleAn, 0, 0, 0, 0, 0, 0, 0, "arrow%s%"};
    t.items[kMapItem] = {TileFlags::OwnGump | TileFlags::ArticleA, 1, 0, 0, 0, 0, 0, 1, "map"};
    t.items[kCandle] = {TileFlags::LightSource | TileFlags::ArticleA, 1, 0, 7, 0, 3, 2, 2, "candle"};
    t.items[kWall] = {TileFlags::Impassable, 255, 0, 0, 0, 0, 0, 20, "wall"};
    t.items[kStairs] = {TileFlags::HalfHeight | TileFlags::Surface, 255, 0, 0, 0, 0, 0, 10, "stairs"};
    t.items[kTree] = {TileFlags::Foliage | TileFlags::Impassable, 255, 0, 0, 0, 0, 0, 20, "tree"};
    // Graphics 200 and 201 have no constant. Between them their names cover both marker forms: a
    // pair split by a slash, and a single ending.
    t.items[200] = {0, 0, 0, 0, 0, 0, 0, 0, "loa%ves/f%"};
    t.items[201] = {TileFlags::ArticleThe, 0, 0, 0, 0, 0, 0, 0, "bottle%s%"};
    return t;
}

// A window that stands for a bark or any other gump the world holds.
struct FakeGump : CGump {
    explicit FakeGump(CObj* shown = nullptr) { owner = shown; }
};

// Most calls are only noted, while keepLinked and gumpByOwner let a test steer the answers. The
// stored pointers are not owned, so compare those in destroyed by address and do not read through
// them.
struct RecordingWindows : WorldWindows {
    std::vector<const CDynamicObj*> destroyed;
    std::vector<std::string> messages;
    std::vector<CMobile*> paperdolls, statusChanges;
    std::vector<CContainerObj*> entered, left, closedContainers, redrawnContainers;
    std::vector<std::uint32_t> targetCloses;
    int deletedGumps = 0, stackGumps = 0, dragGumps = 0, radar = 0, broughtToFront = 0;
    bool keepLinked = false;
    CGump* gumpByOwner = nullptr;
    std::vector<std::string> shownTexts;

    void ObjectDestroyed(CDynamicObj* o) override { destroyed.push_back(o); }
    void DeleteGump(CGump* g) override {
        // Counts deletions carried out, not calls: null, or a pointer MemoryManager does not
        // report as live, leaves the count unchanged.
        if (g && MemoryManager::isLive(g)) {
            ++deletedGumps;
            delete g;
        }
    }
    // Both conditions must hold: with keepLinked set, a call with statusStays false still answers
    // false.
    bool KeepLinkedGump(CDynamicObj*, CGump*, bool statusStays) override { return keepLinked && statusStays; }
    // The owner asked for is ignored; every search gets the gump the test has set, or null by
    // default.
    CGump* FindGumpByOwner(CObj*) override { return gumpByOwner; }
    void BringToFront(CGump*) override { ++broughtToFront; }
    void PaperdollsChanged(CMobile* m) override { paperdolls.push_back(m); }
    void StatusChanged(CMobile* m) override { statusChanges.push_back(m); }
    void ContainerItemLeft(CContainerObj* c, CDynamicObj*) override { left.push_back(c); }
    void ItemEnteredContainer(CContainerObj* c, CDynamicObj*) override { entered.push_back(c); }
    void CloseContainerGump(CContainerObj* c) override { closedContainers.push_back(c); }
    void RedrawContainerGump(CContainerObj* c) override { redrawnContainers.push_back(c); }
    void CloseTargetGumps(std::uint32_t serial) override { targetCloses.push_back(serial); }
    void RebuildRadar() override { ++radar; }
    // The new gump has no owner object and is not kept here, so its deletion is up to the caller.
    CGump* MakeDragGump(const DraggedItem&) override {
        ++dragGumps;
        return new FakeGump;
    }
    bool OpenStackGump(CDynamicObj*) override {
        ++stackGumps;
        return true;
    }
    void SystemMessage(const char* text, std::uint16_t, std::uint16_t) override { messages.emplace_back(text); }
    // The lifetime is written through the reference, so the caller's own text object carries 4000
    // after the call.
    CGump* ShowOverheadText(CObj* o, OverheadText& t, CGump*, bool) override {
        shownTexts.push_back(t.text);
        t.lifetime = 4000;
        return new FakeGump(o);
    }
};

struct RecordingLight : WorldLight {
    int dirtied = 0;
    void DirtyLightShape(const CObj*) override { ++dirtied; }
};

// The packet sink is a plain function with no fixture to write to, so the packets go to a global
// that SetUp must clear.
inline std::vector<Bytes> g_sent;
// Copies the bytes, because a span does not own them and the sender may reuse its buffer.
inline void CapturePacket(std::span<std::uint8_t> p) { g_sent.emplace_back(p.begin(), p.end()); }

class World : public ::testing::Test {
protected:
    // The recorders go in before the player is created, so calls made while placing it are already
    // recorded.
    void SetUp() override {
        TileData::LoadImage(qxfix::MakeTileDataFile(TestTiles()));
        for (auto& m : MovesPerTile) m[0] = 4, m[1] = 2;
        SetWorldWindows(&windows);
        SetWorldLight(&light);
        SetWorldPacketSink(&CapturePacket);
        g_sent.clear();
        pPlayerObject = new CPlayerMobile(kPlayerSerial, kHumanBody, 0);
        PlacePlayer(100, 100, 0);
    }

    // Objects are deleted while the recorders are still installed, so their destruction can be
    // reported. The seams are then reset because windows and light die with the fixture.
    void TearDown() override {
        CObjectManager::DeleteAll();
        delete pPlayerObject;
        SetWorldWindows(nullptr);
        SetWorldLight(nullptr);
        SetWorldPacketSink(nullptr);
    }

    // Keeps the map position and the player object on the same tile; coordinates must fit in 16
    // signed bits.
    static void PlacePlayer(int x, int y, int z) {
        MapManager::position = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                static_cast<std::int16_t>(z)};
        pPlayerObject->AddToWorld(x, y, z);
        DrawManager::RecenterTable(); // the draw table's window about the player, as streaming leaves it
    }

    // An item lying in the world (the record's serial gets the item bit).
    static CDynamicObj* Item(std::uint32_t serial, int graphic, int x = 100, int y = 101, int amount = 1) {
        // The lookup needs the same bit as the move. A serial that already has it names the same
        // item.
        CObjectManager::HandleMove(serial | kItemSerialBit, graphic, 0, amount, x, y, 0, 0, 0, 0);
        return CObjectManager::FindObject(serial | kItemSerialBit);
    }

    // The serial is used as given, without the item bit. The result is null if nothing is found or
    // the object is not a mobile.
    static CMobile* Mobile(std::uint32_t serial, int x = 102, int y = 102, int z = 0, int direction = 0) {
        CObjectManager::HandleMove(serial, kHumanBody, 0, 0, x, y, z, direction, 0, 0);
        CDynamicObj* o = CObjectManager::FindObject(serial);
        return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
    }

    // Amounts come in list order, so a test can check sorting as well as stacking: piles of 5 and
    // then 3 give {5, 3}, and an empty container gives an empty vector.
    static std::vector<int> ContentAmounts(const CContainerObj* c) {
        std::vector<int> out;
        for (const CObj* o = c->contents.head; o; o = c->contents.Next(o)) out.push_back(o->amount);
        return out;
    }

    // Serials of every server object the manager holds, the player excluded.
    static std::set<std::uint32_t> Serials() {
        // A set makes comparisons independent of the order in the manager's list.
        std::set<std::uint32_t> out;
        for (const CDynamicObj* o = g_objects.dynamic.head; o; o = g_objects.dynamic.Next(o))
            if (o != pPlayerObject) out.insert(o->serial);
        return out;
    }

    // As the first of these members, the clock is in place before SetUp runs and outlasts both
    // recorders.
    platform::ScopedFakeClock clock{100000};
    RecordingWindows windows;
    RecordingLight light;
};

} // namespace worldtest
