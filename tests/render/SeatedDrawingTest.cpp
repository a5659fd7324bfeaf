// Mobiles seated on chairs: who sits and facing where, the fold of the seated figure for each
// facing with a worn shirt and the chair drawn over it, the covered layers, and hitting the figure.
#include "core/CApp.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/WorldWriter.h"
#include "platform/clock.h"
#include "render/Blitters.h"
#include "render/DrawManager.h"
#include "render/ObjectPlacement.h"
#include "support/WorldScene.h"
#include "world/ObjectManager.h"
#include "world/SeatedMobiles.h"
#include "world/Walking.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qxfix::world;

constexpr int kW = 640, kH = 480;
constexpr int kNorthChair = 2896, kSouthChair = 2895, kWestChair = 2897; // chair part 1 north and west
constexpr int kMount = 0x3E9F;
constexpr Color16 kChairColour = 0x2108;
constexpr Color16 kShirtColour = Rgb5(20, 0, 20);

struct Canvas {
    std::vector<Color16> pixels = std::vector<Color16>(kW * kH, 0);
    Canvas() { SetBlitTarget(pixels.data(), kW); }
    Color16 at(int x, int y) const { return x >= 0 && y >= 0 && x < kW && y < kH ? pixels[y * kW + x] : 0; }
    // The first and last row (exclusive) holding a pixel of the colour, and its columns in a row.
    int firstRow(Color16 c) const {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (at(x, y) == c) return y;
        return -1;
    }
    int endRow(Color16 c) const {
        for (int y = kH - 1; y >= 0; --y)
            for (int x = 0; x < kW; ++x)
                if (at(x, y) == c) return y + 1;
        return -1;
    }
    int firstColumn(int y, Color16 c) const {
        for (int x = 0; x < kW; ++x)
            if (at(x, y) == c) return x;
        return -1;
    }
};

// The generated world with solid chairs of the four facings besides its own.
qxfix::InstallOptions chairWorld() {
    qxfix::InstallOptions options;
    const qxfix::Bytes solid = qxfix::MakeStaticArtFromPixels(30, 44, std::vector<std::uint16_t>(30 * 44, kChairColour));
    for (const int g : {kNorthChair, kSouthChair, kWestChair, kEastChair}) {
        qxfix::SetItem(options.gameData.items[4], 0x4000 + g, qxfix::IndexedItem::Of(solid));
        options.tileData.items[g] = {0, 20, 0, 0, 0, 0, 0, 6, "chair"};
    }
    options.tileData.items[kMount] = {0, 0, 25, 0, 200, 0, 0, 0, "mount"};
    return options;
}

class Seated : public ::testing::Test {
protected:
    void SetUp() override {
        scene.Enter(kStartX, kStartY, kStartZ);
        m = scene.AddMobile(0x2000, kHumanBody, kStartX - 3, kStartY - 3, 0, 0);
        ASSERT_NE(m, nullptr);
    }
    // A chair (a server item) where the mobile stands.
    CDynamicObj* chairUnder(int graphic) {
        CObjectManager::HandleMove(kItemSerialBit | 0x77, graphic, 0, 1, m->location.x, m->location.y, 0, 0, 0, 0);
        m->Relist();
        return CObjectManager::FindObject(kItemSerialBit | 0x77);
    }
    void wear(int graphic, int layer) {
        NewDynamicObj(kItemSerialBit | static_cast<std::uint32_t>(graphic), graphic, 0)->Equip(m, layer);
        m->Relist();
    }
    // The chair, then the mobile, drawn alone on black as the world pass draws them.
    Canvas draw(CObj* chair) {
        Canvas c;
        if (chair) chair->DrawClip({0, 0, kW, kH});
        m->DrawClip({0, 0, kW, kH});
        return c;
    }
    void anchor(int* x, int* y) const {
        MobileAnchor(*m, x, y);
        *x -= g_viewX;
        *y -= g_viewY;
    }

    platform::ScopedFakeClock clock{100000};
    qxtest::WorldScene scene{chairWorld()};
    CMobile* m = nullptr;
};

TEST_F(Seated, WhoSitsOnAChair) {
    // The generated chair facing east: a human facing north sits on it facing east, 0 lower.
    m->RemoveFromWorld();
    m->AddToWorld(kEastChairX, kEastChairY, 0);
    Seat seat;
    ASSERT_TRUE(IsSittingOnChair(*m, &seat));
    EXPECT_EQ(seat.chair->graphic, kEastChair);
    EXPECT_EQ(SeatedFacing(*seat.chair, m->direction), 2);
    EXPECT_EQ(seat.chair->offsetEastSouth, 0);

    struct Case {
        const char* what;
        void (*change)(CMobile&);
    };
    const Case never[] = {
        {"a ghost", [](CMobile& x) { x.graphic = 402; }},
        {"a creature", [](CMobile& x) { x.graphic = 50; }},
        {"between steps", [](CMobile& x) { x.framesLeft = 2; }},
    };
    for (const Case& c : never) {
        m->RemoveFromDrawList();
        c.change(*m);
        m->AddToDrawList();
        EXPECT_FALSE(IsSittingOnChair(*m)) << c.what;
        m->RemoveFromDrawList();
        m->graphic = kHumanBody;
        m->framesLeft = 0;
        m->AddToDrawList();
        ASSERT_TRUE(IsSittingOnChair(*m)) << "after " << c.what;
    }
    // The player between the frames of a step.
    CPlayerMobile* p = pPlayerObject;
    p->RemoveFromWorld();
    p->AddToWorld(kEastChairX, kEastChairY, 0);
    EXPECT_TRUE(IsSittingOnChair(*p));
    g_walk.framesIntoStep = 1;
    EXPECT_FALSE(IsSittingOnChair(*p));
    g_walk.framesIntoStep = 0;
    NewDynamicObj(kItemSerialBit | kMount, kMount, 0)->Equip(m, 25);
    m->Relist();
    EXPECT_FALSE(IsSittingOnChair(*m)) << "mounted";
    // A chair more than 1 below.
    CMobile* other = scene.AddMobile(0x2001, kHumanBody, kEastChairX, kEastChairY, 2, 0);
    EXPECT_FALSE(IsSittingOnChair(*other));
}

TEST_F(Seated, AnIdleOnlyChairSeatsAMobileThatHasStoodStillTwoSeconds) {
    CObjectManager::HandleMove(0x2000, kHumanBody, 0, 0, kIdleChairX, kIdleChairY, 0, 0, 0, 0);
    for (int i = 0; i < 8 && m->queuedSteps + m->framesLeft > 0; ++i) {
        clock->advance(80);
        CObjectManager::UpdateMovement();
    }
    ASSERT_EQ(m->location.x, kIdleChairX);
    ASSERT_EQ(m->location.y, kIdleChairY);
    EXPECT_FALSE(IsSittingOnChair(*m)) << "just arrived";
    clock->advance(1900);
    CObjectManager::UpdateMovement();
    EXPECT_FALSE(IsSittingOnChair(*m)) << "still for less than 2 seconds";
    clock->advance(200);
    CObjectManager::UpdateMovement();
    EXPECT_TRUE(IsSittingOnChair(*m));
}

TEST(SeatedFacing, TheNearestAllowedFacingInTheOrderOfTurns) {
    struct Case {
        int chair, facing, seated;
    };
    const Case cases[] = {
        {kEastChair, 2, 2}, {kEastChair, 0, 2}, {kEastChair, 6, 2}, // no turn reaches east: facing - 4
        {1113, 2, 4},       {1113, 6, 0},       {1113, 1, 0},       {1113, 3, 4}, // north and south
        {4604, 5, 6},       {4604, 7, 0},       {4604, 3, 4},       // every facing: +1 before -1
        {kWestChair, 2, 6}, {kWestChair, 5, 6}, {kNorthChair, 3, 0}, {kSouthChair, 0, 4},
    };
    for (const Case& c : cases) {
        const ChairEntry* chair = FindChair(c.chair);
        ASSERT_NE(chair, nullptr) << c.chair;
        EXPECT_EQ(SeatedFacing(*chair, c.facing), c.seated) << c.chair << " facing " << c.facing;
    }
    EXPECT_EQ(FindChair(1112), nullptr);
    EXPECT_EQ(FindChair(0), nullptr);
    EXPECT_EQ(FindChair(6009)->facings, 0x1F);
    EXPECT_EQ(FindChair(2603)->offsetNorthWest, -8);
}

TEST(SeatRemap, TheFourFoldsSpotChecked) {
    auto px = [](int row, int column) { return row * 64 + column; };
    struct Case {
        int facing, r, k, index;
    };
    const Case cases[] = {
        {0, 25, 10, 0},            {0, 26, 10, px(0, 7)},       {0, 30, 1, px(4, 0)},       // north
        {6, 25, 10, 0},            {6, 30, 62, px(4, 63)},      {6, 127, 5, px(101, 8)},    // west
        {2, 11, 5, 0},             {2, 12, 5, px(0, 5)},        {2, 55, 9, px(43, 9)},      // east
        {2, 56, 10, px(44, 10)},   {2, 63, 10, px(52, 7)},      {2, 71, 2, px(62, 0)},
        {2, 72, 5, px(64, 0)},     {2, 127, 30, px(119, 22)},
        {4, 63, 10, px(52, 13)},   {4, 71, 60, px(62, 63)},     {4, 72, 60, px(64, 63)},    // south
    };
    for (const Case& c : cases) EXPECT_EQ(SeatRemap(c.facing, c.r, c.k), c.index) << c.facing << ":" << c.r << "," << c.k;
}

TEST(LayerCover, WhatCoversWhat) {
    CDynamicObj robe(kItemSerialBit | 1, 0x1F03, 0), hood(kItemSerialBit | 2, 8270, 0), apron(kItemSerialBit | 3, 0x153B, 0);
    struct Case {
        int layer;
        CDynamicObj* on22;
        CDynamicObj* on24;
        bool covered;
    };
    const Case cases[] = {
        {3, nullptr, nullptr, false}, {3, nullptr, &apron, true},   {4, nullptr, &apron, true},
        {13, &robe, nullptr, true},   {19, &robe, nullptr, true},   {11, &robe, nullptr, false},
        {11, &hood, nullptr, true},   {13, nullptr, &apron, false}, {5, &robe, &apron, false},
    };
    for (const Case& c : cases) {
        const CDynamicObj* layers[kLayerCount] = {};
        layers[22] = c.on22;
        layers[24] = c.on24;
        EXPECT_EQ(IsLayerCovered(c.layer, layers), c.covered) << c.layer;
    }
}

// The seated figure of each facing against the standing one: how far it sinks, how its lowest row
// moves sideways, the shirt kept on the torso, and the chair over the figure facing north and west.
TEST_F(Seated, EachFacingFoldsTheFigureAndNorthAndWestShowTheChairOverIt) {
    wear(kShirt, 5);
    const Color16 legs = Rgb5(6, 6, 12);
    struct Case {
        int chair, facing;
        int top, end, shift; // ink rows from the anchor; columns the lowest row moved
        bool chairOver;
    };
    const Case cases[] = {
        {kNorthChair, 0, -34, 26, 3, true},
        {kEastChair, 2, -48, 8, 8, false},
        {kSouthChair, 4, -48, 8, -8, false},
        {kWestChair, 6, -34, 26, -3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        CDynamicObj* chair = chairUnder(c.chair);
        m->RemoveFromDrawList();
        m->direction = static_cast<std::uint8_t>(c.facing);
        m->idle = 1;
        m->AddToDrawList();
        ASSERT_TRUE(IsSittingOnChair(*m));
        int ax = 0, ay = 0;
        anchor(&ax, &ay);

        // Standing, the figure's head is 60 rows over its feet.
        m->RemoveFromDrawList();
        chair->RemoveFromWorld();
        m->AddToDrawList();
        const Canvas standing = draw(nullptr);
        EXPECT_EQ(standing.firstRow(Rgb5(28, 22, 18)), ay - 60);
        chair = chairUnder(c.chair);

        const Canvas seated = draw(chair);
        EXPECT_EQ(seated.firstRow(Rgb5(28, 22, 18)), ay + c.top) << "the head sinks";
        EXPECT_EQ(seated.endRow(legs), ay + c.end) << "the feet";
        const int lowest = seated.endRow(legs) - 1;
        const int standingLowest = standing.endRow(legs) - 1;
        EXPECT_EQ(seated.firstColumn(lowest, legs) - standing.firstColumn(standingLowest, legs), c.shift);
        // The shirt over the torso.
        EXPECT_NE(seated.firstColumn(ay + c.top + 20, kShirtColour), -1);

        // Where the chair and the figure overlap in the chair's near half, north and west show
        // the chair, east and south the figure.
        const ScreenRect r = chair->PlayRect();
        const int middle = (r.left + r.right) / 2;
        int overChair = 0, overFigure = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = c.facing == 0 ? middle - 1 : r.left; x < (c.facing == 0 ? r.right : middle + 1); ++x) {
                const Color16 p = seated.at(x, y);
                overChair += p == kChairColour;
                overFigure += p != kChairColour && p != 0;
            }
        if (c.chairOver) {
            EXPECT_EQ(overFigure, 0);
        } else {
            EXPECT_GT(overFigure, 0);
        }
        EXPECT_GT(overChair, 0);
        chair->Release();
    }
}

TEST_F(Seated, AHitOnTheSeatedFigureAndAMissBesideIt) {
    chairUnder(kEastChair);
    ASSERT_TRUE(IsSittingOnChair(*m));
    int ax = 0, ay = 0;
    MobileAnchor(*m, &ax, &ay);
    // The seated head: rows 48 to 38 over the feet, columns about the anchor.
    EXPECT_NE(m->HitTestSitting(ax, ay - 45), 0);
    EXPECT_EQ(m->HitTestSitting(ax, ay - 49), 0) << "above the head";
    EXPECT_EQ(m->HitTestSitting(ax - 40, ay - 45), 0) << "outside the canvas";
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(ax - g_viewX, ay - 45 - g_viewY, 1), m);
    EXPECT_NE(DrawManager::GetDrawItemAtScreenLoc(ax - g_viewX, ay - 55 - g_viewY, 1), m)
        << "where the standing head would be";
}

} // namespace
