#pragma once
// Small terrain for the walking tests: grass land at height 0 about the player at (100, 100), with
// cells raised, flooded or built on per test, and a connection object so that walk requests go out
// (to the packet sink unless a test connects it to the test shard).
#include "net/ClientSock.h"
#include "render/DrawManager.h"
#include "world/Walking.h"
#include "world/WorldFixture.h"

namespace walktest {

using namespace worldtest;

// Land graphics and item graphics of the walking tiles.
constexpr int kGrass = 3;
constexpr int kWater = 168;              // impassable land
constexpr int kFloor = 0x0519;           // surface, no height
constexpr int kStair = 0x0750;           // stairs of height 10 rising north
constexpr int kStairEast = 0x0751;       // the same rising east
constexpr std::uint32_t kRisingEast = 0x40000000;

inline qxfix::TileDataFixture WalkTiles() {
    qxfix::TileDataFixture t = TestTiles();
    t.land[kWater] = {TileFlags::Impassable, 0, "water"};
    t.items[kFloor] = {TileFlags::Surface, 255, 0, 0, 0, 0, 0, 0, "floor"};
    t.items[kStair] = {TileFlags::HalfHeight | TileFlags::Surface, 255, 0, 0, 0, 0, 0, 10, "stairs"};
    t.items[kStairEast] = {TileFlags::HalfHeight | TileFlags::Surface | kRisingEast, 255, 0, 0, 0, 0, 0, 10, "stairs"};
    return t;
}

struct RecordingSound : WorldSound {
    std::vector<int> simple;
    void PlaySimple(int sound, int, int) override { simple.push_back(sound); }
};

class Walk : public World {
protected:
    void SetUp() override {
        World::SetUp();
        TileData::LoadImage(qxfix::MakeTileDataFile(WalkTiles()));
        SetWorldSound(&sound);
        for (int x = 96; x <= 104; ++x)
            for (int y = 96; y <= 104; ++y) Land(x, y, 0);
        g_pClientSock = new CClientSock;
        ResetWalkState();
    }

    void TearDown() override {
        delete g_pClientSock;
        g_pClientSock = nullptr;
        SetWorldSound(nullptr);
        World::TearDown();
    }

    // Replaces the land of a cell.
    static void Land(int x, int y, int z, int graphic = kGrass) {
        for (CDrawItem* e = DrawMapThingie::table[y & 63][x & 63]; e; e = e->next)
            if (e->IsLand()) {
                e->RemoveFromDrawList();
                e->Release();
                break;
            }
        NewLandTile(graphic, {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)})
            ->AddToDrawList();
    }

    static CObj* Static(int graphic, int x, int y, int z) {
        CObj* o = NewStaticObj(graphic);
        o->AddToWorld(x, y, z);
        return o;
    }

    // The player stands at (x, y, z) facing the world direction, with nothing queued.
    static void Stand(int x, int y, int z, int facing) {
        pPlayerObject->RemoveFromWorld();
        PlacePlayer(x, y, z);
        pPlayerObject->direction = static_cast<std::uint8_t>(facing);
        ResetWalkState();
    }

    // Game steps until the queued records are all shown (at most limit).
    static int StepUntilShown(int limit = 40) {
        int steps = 0;
        while (g_walk.applied < g_walk.count && steps < limit) {
            UpdateWalk();
            ++steps;
        }
        return steps;
    }

    static WorldLoc Loc(int x, int y, int z) {
        return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
    }

    RecordingSound sound;
};

inline bool SameLoc(const WorldLoc& a, const WorldLoc& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

} // namespace walktest
