// Where items, corpses and mobiles are placed and listed, their band entries, and what the roof
// above the player, the roofs over a mobile and the foliage in front of the player hide.
#include "core/CApp.h"
#include "core/Config.h"
#include "fixtures/WorldWriter.h"
#include "net/DispatchTable.h"
#include "render/BigMobComponent.h"
#include "render/Blitters.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "render/ObjectPlacement.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "world/ObjectManager.h"
#include "world/SeatedMobiles.h"
#include "world/Walking.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qxfix::world;

constexpr int kArrows = 0x0F3F; // a pile with art
constexpr int kNoArt = 0x1000;
constexpr int kPx = 10, kPy = 40;
constexpr int kCreature = 100;
constexpr int kCloak = 0x1F00, kCloakAnimation = 500; // worn, drawn wider than the body

// A column is 22 pixels wide, half a 44-pixel land diamond, so x - y counts half-diamonds to the
// right. Adding the map width keeps the result positive for cells whose y exceeds x: (12, 44)
// gives kWorldTileWidth - 32.
int column(int x, int y) { return x - y + kWorldTileWidth; }
int row(int x, int y) { return x + y; }

// The generated land without its statics, a pile with art, and a tall corpse frame of body 400.
qxfix::InstallOptions plainWorld() {
    qxfix::InstallOptions options;
    // With the generated statics gone, a roof, tree or chair in these tests can only be one that
    // the test placed, so cut-offs and cell contents follow from the test alone.
    options.gameData.items[2].clear();
    options.tileData.items[kArrows] = {TileFlags::Pile, 0, 0, 0, 0, 0, 0, 0, "arrow%s%"};
    // Static art is stored behind the land art, so graphic g has its entry at 0x4000 + g. The 60
    // pixels are all opaque, which makes the pile's size exactly 10 x 6.
    qxfix::SetItem(options.gameData.items[4], 0x4000 + kArrows,
                   qxfix::IndexedItem::Of(qxfix::MakeStaticArtFromPixels(10, 6, std::vector<std::uint16_t>(60, 0x7FFF))));
    // The death pose (action 21, frame 5) facing north: 130 rows, 100 of them below the anchor.
    qxfix::AnimFrameFixture pose{10, -100, 20, 130, std::vector<int>(20 * 130, 2)};
    // Five empty frames come first so that the pose gets index 5, the one frame of the action that
    // has pixels.
    std::vector<qxfix::AnimFrameFixture> frames(5);
    frames.push_back(pose);
    qxfix::SetItem(options.gameData.items[6], qxfix::AnimationNumber(kHumanBody, 21, 3),
                   qxfix::IndexedItem::Of(qxfix::MakeAnimItem(std::vector<std::uint16_t>(256, 0x03E0), frames)));
    // A cloak whose death pose is 80 wide about the anchor, where the body's is 20.
    options.tileData.items[kCloak] = {0, 0, 0, 0, kCloakAnimation, 0, 0, 0, "cloak"};
    std::vector<qxfix::AnimFrameFixture> cloakFrames(5);
    // A frame's top row is the anchor minus centre y minus height: 100 - 130 = -30, so the pose
    // runs from 30 rows above the anchor to 100 below it. Centre x 40 of 80 puts 40 columns on
    // either side.
    cloakFrames.push_back({40, -100, 80, 130, std::vector<int>(80 * 130, 2)});
    qxfix::SetItem(options.gameData.items[6], qxfix::AnimationNumber(kCloakAnimation, 21, 3),
                   qxfix::IndexedItem::Of(qxfix::MakeAnimItem(std::vector<std::uint16_t>(256, 0x7C00), cloakFrames)));
    // A creature as tall, walking north.
    qxfix::SetItem(options.gameData.items[6], qxfix::AnimationNumber(kCreature, 0, 3),
                   qxfix::IndexedItem::Of(qxfix::MakeAnimItem(std::vector<std::uint16_t>(256, 0x03E0), {pose})));
    return options;
}

class Placement : public ::testing::Test {
protected:
    void SetUp() override { scene.Enter(kPx, kPy, 0); }

    static CObj* Static(int graphic, int x, int y, int z) {
        CObj* o = NewStaticObj(graphic);
        o->AddToWorld(x, y, z);
        return o;
    }
    // Releases the objects of the world list that no server message created, so the player and
    // other server objects stay. The successor is read before Release, because the link in o
    // cannot be relied on afterwards.
    static void ClearStatics() {
        for (CObj* o = g_objects.world.head; o;) {
            CObj* next = g_objects.world.Next(o);
            if (!o->IsServerObject()) o->Release();
            o = next;
        }
    }
    // Puts the player on a cell directly, without a walk step. The player leaves the draw list
    // while its location still names the old cell, gets its draw height from the new location and
    // is listed there. The roof cut-off comes last because it depends on where the player now
    // stands.
    static void MovePlayerTo(int x, int y, int z) {
        CPlayerMobile* p = pPlayerObject;
        p->RemoveFromDrawList();
        p->location = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
        p->UpdateDrawZ();
        p->AddToDrawList();
        DrawManager::UpdateRoofCutoff();
    }
    // The table has 64 x 64 cells and is indexed by the low six bits of each coordinate, so cells
    // 64 apart share a slot: x 70 and x 6 both read column 6. The search compares addresses and
    // therefore finds this very item, not one that looks like it.
    static bool InCell(int x, int y, const CDrawItem* item) {
        for (const CDrawItem* e = DrawMapThingie::table[y & 63][x & 63]; e; e = e->next)
            if (e == item) return true;
        return false;
    }

    qxtest::WorldScene scene{plainWorld()};
};

TEST_F(Placement, ItemsStandOnTheirCellWithTheirArt) {
    const CObj* wall = Static(kWall, 12, 44, 2); // art 44 x 80
    const int c = column(12, 44), r = row(12, 44);
    // Height 2 lifts the art by 8 rows, 4 for each step of z. The art is centred on 22 * c and its
    // bottom edge is 43 rows below the cell's top: with r = 56 the top is 1232 - 8 + 43 - 80 =
    // 1187 and the bottom 1267.
    EXPECT_EQ(wall->rect, (ScreenRect{22 * c - 22, 22 * r - 8 + 43 - 80, 22 * c + 22, 22 * r - 8 + 43}));

    // The amount of 2 is what makes this a double pile; the second copy is drawn 5 right and 5
    // down, so 10 x 6 art needs a rectangle of 15 x 11. Centring uses the widened size, hence 15 /
    // 2 = 7 in the left edge.
    CObjectManager::HandleMove(kItemSerialBit | 1, kArrows, 0, 2, 12, 44, 0, 0, 0, 0);
    const CObj* pile = CObjectManager::FindObject(kItemSerialBit | 1);
    EXPECT_EQ(pile->rect.right - pile->rect.left, 15); // 10 wide, 5 more for the second copy
    EXPECT_EQ(pile->rect.bottom - pile->rect.top, 11);
    EXPECT_EQ(pile->rect.left, 22 * c - 7);

    // Without art there is no size to centre, and the rectangle becomes a 44 x 44 square starting
    // at the column and row themselves.
    const CObj* bare = Static(kNoArt, 12, 44, 0);
    EXPECT_EQ(bare->rect, (ScreenRect{22 * c, 22 * r, 22 * c + 44, 22 * r + 44}));
}

TEST_F(Placement, AStepListsAMobileInTheLargerCellOfItsSourceAndTarget) {
    CMobile* m = scene.AddMobile(0x200, kHumanBody, 13, 39, 0, 1); // north-east from (12, 40)
    ASSERT_NE(m, nullptr);
    m->RemoveFromDrawList();
    // A mobile with frames left already has its target as location, and its direction leads back
    // to the source. The listing cell takes the larger x and the larger y of the two: from (12,
    // 40) to (13, 39) that is (13, 40), so neither end of the step draws over it.
    m->framesLeft = 2;
    m->AddToDrawList();
    EXPECT_TRUE(InCell(13, 40, m));
    m->RemoveFromDrawList();
    m->framesLeft = 0;
    m->AddToDrawList();
    EXPECT_TRUE(InCell(13, 39, m));
    EXPECT_FALSE(InCell(13, 40, m));

    // The player is still on its source cell while its step runs: north-east lists it one east.
    CPlayerMobile* p = pPlayerObject;
    p->RemoveFromDrawList();
    p->direction = 1;
    // The player works the other way round: location is the source (10, 40) and direction 1 leads
    // to the target (11, 39). The larger coordinates give (11, 40).
    g_walk.framesIntoStep = 2;
    p->AddToDrawList();
    EXPECT_TRUE(InCell(kPx + 1, kPy, p));
    // The walk state is global, so a step left running here would shift the player's listing cell
    // in later tests.
    g_walk.framesIntoStep = 0;
}

TEST_F(Placement, ATallCorpseGetsBandEntriesThatDrawItsLowerRows) {
    // For a corpse the amount field carries the body, which is how the tall death pose of body 400
    // gets chosen.
    CObjectManager::HandleMove(kItemSerialBit | 2, kCorpseGraphic, 0, kHumanBody, 12, 40, 0, 0, 0, 0);
    auto* corpse = static_cast<CCorpse*>(CObjectManager::FindObject(kItemSerialBit | 2));
    ASSERT_NE(corpse, nullptr);
    const int anchor = 22 * row(12, 40) + 20;
    EXPECT_EQ(corpse->anchorRow, anchor);
    EXPECT_EQ(corpse->rect.bottom, anchor + 100);
    std::vector<CBigMobComponent*> bands;
    // New entries are linked at the head of the corpse's list, so the last band comes first.
    // Inserting each at the front of the vector restores the order from top to bottom.
    for (CBigMobComponent* b = corpse->bigMobComponents; b; b = b->nextComponent) bands.insert(bands.begin(), b);
    ASSERT_EQ(bands.size(), 3u);
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(bands[g]->bandTop, anchor + 44 * g);
        // The 100 rows below the anchor are cut into bands of 44, the last one shorter. With the
        // anchor at 22 * 52 + 20 = 1164 the bands are 1164 to 1208, 1208 to 1252 and 1252 to 1264.
        EXPECT_EQ(bands[g]->bandBottom, g == 2 ? anchor + 100 : anchor + 44 * (g + 1));
        // One step in both x and y raises the row by 2, which is 44 pixels, the height of a band.
        // Each band is thus listed with the ground it lies on, and land drawn later does not cover
        // the lower part of the body.
        EXPECT_EQ(bands[g]->location.x, 12 + g + 1); // one cell nearer the viewer each
        EXPECT_EQ(bands[g]->location.y, 40 + g + 1);
        EXPECT_TRUE(bands[g]->listed);
    }

    // The corpse draws down to its anchor row, the second band entry its own 44 rows.
    std::vector<Color16> canvas(640 * 480, 0);
    SetBlitTarget(canvas.data(), 640);
    // Finds the first and last canvas row with a non-zero pixel and returns them as world rows. It
    // also wipes the canvas, so each call sees only what was drawn since the one before. If
    // nothing was drawn, both values are g_viewY - 1.
    const auto drawnRows = [&] {
        int first = -1, last = -1;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (canvas[y * 640 + x]) {
                    if (first < 0) first = y;
                    last = y;
                }
        std::fill(canvas.begin(), canvas.end(), 0);
        return std::pair{first + g_viewY, last + g_viewY};
    };
    corpse->DrawClip({0, 0, 640, 480});
    EXPECT_EQ(drawnRows(), (std::pair{anchor - 30, anchor - 1}));
    bands[1]->DrawClip({0, 0, 640, 480});
    EXPECT_EQ(drawnRows(), (std::pair{anchor + 44, anchor + 87}));

    corpse->RemoveFromDrawList();
    EXPECT_EQ(corpse->bigMobComponents, nullptr);
    // The vector still holds the addresses of entries that went away with the listing. They may be
    // asked about with isLive but must not be dereferenced here.
    for (CBigMobComponent* b : bands) EXPECT_FALSE(MemoryManager::isLive(b));
}

TEST_F(Placement, ItemsPutIntoACorpseWidenItOnceBeforeTheNextFrame) {
    // The first byte of a packet is its number and selects the handler, so these steps take the
    // same route as messages from the server.
    const auto dispatch = [](const qxtest::Bytes& packet) {
        const qxtest::Bytes p = qxtest::AsHandled(packet);
        GetPacketHandler(p[0])(p);
    };
    constexpr std::uint32_t kBody = kItemSerialBit | 2, kWorn = kItemSerialBit | 9;
    dispatch(qxtest::WorldItemPacket({kBody, kCorpseGraphic, 0, kHumanBody, 12, 40}));
    auto* corpse = static_cast<CCorpse*>(CObjectManager::FindObject(kBody));
    ASSERT_NE(corpse, nullptr);
    scene.Redraw();
    const ScreenRect bare = corpse->rect;
    // The bare pose spans 10 columns on either side of ax. The cloak spans 40, which is what the
    // later rectangle checks measure.
    const int ax = 22 * column(12, 40) + 1, anchor = 22 * row(12, 40) + 20;
    ASSERT_EQ(bare.right - bare.left, 20);

    // The equipment list names the cloak's serial before the cloak itself has been added, and the
    // 30 arrows that come in between are not worn. The corpse can only widen once the last packet
    // supplies the item for that serial.
    dispatch(qxtest::CorpseEquipmentPacket(kBody, {{5, kWorn}}));
    for (std::uint32_t i = 10; i < 40; ++i)
        dispatch(qxtest::ContainerAddPacket({kItemSerialBit | i, kArrows, 0, 1, 0, 0, kBody}));
    dispatch(qxtest::ContainerAddPacket({kWorn, kCloak, 0, 1, 0, 0, kBody}));
    EXPECT_EQ(corpse->rect, bare) << "not listed again for each item that came";
    // The sample point is 30 columns right of the anchor, beyond the body's 10 but within the
    // cloak's 40, and 10 rows above it, inside the pose's upper 30 rows. Only the cloak can colour
    // it.
    const int cloakX = qxtest::WorldScene::PlayX(ax + 30), cloakY = qxtest::WorldScene::PlayY(anchor - 10);
    // Read before the frame is drawn, so the checks below show that the colour arrived with that
    // frame and was not there already.
    const Color16 ground = scene.Pixel(cloakX, cloakY);

    scene.Draw();
    EXPECT_EQ(corpse->rect.left, ax - 40);
    EXPECT_EQ(corpse->rect.right, ax + 40);
    EXPECT_EQ(scene.Pixel(cloakX, cloakY), 0x7C00) << "the cloak drawn in the frame";
    EXPECT_NE(ground, 0x7C00);
    // Drawing works through the queue of corpses to list again and empties it; an entry left
    // behind would have the corpse listed again in the next frame too.
    EXPECT_EQ(g_objects.corpsesToRelist.count, 0u);
}

TEST(BandEntries, AListingAfterTheCullKeepsOneSetOfThem) {
    qxtest::WorldScene scene(plainWorld());
    CPlayerMobile* p = scene.Enter(kPx, kPy, 0, kCreature);
    // Counts only entries that are in a cell, so a set left linked but unlisted would not hide a
    // wrong number. The creature uses the same 130-row pose as the corpse and needs three bands as
    // well.
    const auto count = [p] {
        int n = 0;
        for (const CBigMobComponent* b = p->bigMobComponents; b; b = b->nextComponent) n += b->listed;
        return n;
    };
    // Entering the world and this call may both list the player; the count must still be one set
    // of three, not six.
    p->AddToDrawList();
    EXPECT_EQ(count(), 3);
    DrawManager::CullCell(kPx & 63, kPy & 63); // unlists the player and lists it again
    EXPECT_EQ(count(), 3);
    EXPECT_TRUE(p->listed);
}

TEST_F(Placement, TheRoofCutoffIsTheLowestJoinedRoofAndNeverBelowTheHead) {
    // The head is 16 above the feet, and no result goes below that. Joined tiles at 20, 24 and 17
    // give 17; the one at 10 touches the tile at 17 but is not joined, or the result would be 16.
    // In the low roof, 15 is joined and raised to 16. At height 120 the head alone gives 136,
    // although nothing is overhead.
    struct Case {
        const char* name;
        int playerZ;
        std::vector<std::array<int, 4>> statics; // graphic, x, y, z
        int cutoff;
    } cases[] = {
        {"no roof", 0, {}, kNoRoofCutoff},
        {"joined roof tiles", 0, {{kRoof, kPx + 1, kPy + 1, 20}, {kRoof, kPx + 2, kPy + 1, 24}, {kRoof, kPx + 1, kPy + 2, 17},
                                  {kRoof, kPx + 1, kPy + 3, 10}}, 17},
        {"a low roof", 0, {{kRoof, kPx + 1, kPy + 1, 20}, {kRoof, kPx + 2, kPy + 1, 15}}, 16},
        {"a table is no roof", 0, {{kWall, kPx, kPy, 10}}, kNoRoofCutoff},
        {"a floor above", 0, {{kFloor, kPx, kPy, 30}}, 30},
        {"high up in the open", 120, {}, 136},
    };
    for (const Case& c : cases) {
        // Statics stay in the world between cases, so each case has to clear the roofs of the one
        // before. Moving the player to the same cell again is what computes the new cut-off.
        ClearStatics();
        for (const auto& s : c.statics) Static(s[0], s[1], s[2], s[3]);
        MovePlayerTo(kPx, kPy, c.playerZ);
        EXPECT_EQ(g_roofCutoffZ, c.cutoff) << c.name;
    }
}

TEST_F(Placement, TheRoofFillStopsAtTheTablesEdgeInsteadOfWrappingRoundIt) {
    // A roof from the south-east cell to the window's east edge; past the edge lies the table
    // column of the window's west edge, where a lower roof stands.
    for (int x = kPx + 1; x <= kPx + 31; ++x) Static(kRoof, x, kPy + 1, 20);
    // x is 10 - 32 = -22, and -22 & 63 is 42, the slot that follows the last roof tile at x 41. A
    // fill that stepped on from 41 would meet this roof at 18 and return 18 in place of 20.
    Static(kRoof, kPx - 32, kPy + 1, 18);
    MovePlayerTo(kPx, kPy, 0);
    EXPECT_EQ(g_roofCutoffZ, 20);
}

TEST_F(Placement, AnItemUnderTheRoofIsHiddenUntilThePlayerStepsOut) {
    const CObj* roof = Static(kRoof, kPx + 1, kPy + 1, 20);
    const CObj* upstairs = Static(kCandle, kPx + 5, kPy, 20);
    const CObj* downstairs = Static(kCandle, kPx + 5, kPy + 1, 0);
    MovePlayerTo(kPx, kPy, 0);
    EXPECT_EQ(g_roofCutoffZ, 20);
    EXPECT_TRUE(roof->IsHidden());
    // The candle is five cells from the player and not under the roof tile. It is hidden because
    // its height reaches the cut-off of 20, which applies to the whole view.
    EXPECT_TRUE(upstairs->IsHidden());
    EXPECT_FALSE(downstairs->IsHidden());

    // Cleared first so that the check below proves that the change of the cut-off itself asks for
    // a full redraw.
    ClearFullRedrawPending();
    // At x 5 the south-east cell is (6, 41), which has no roof, so the cut-off goes back to none.
    MovePlayerTo(kPx - 5, kPy, 0);
    EXPECT_EQ(g_roofCutoffZ, kNoRoofCutoff);
    EXPECT_TRUE(IsFullRedrawPending());
    EXPECT_FALSE(roof->IsHidden());
    EXPECT_FALSE(upstairs->IsHidden());
}

TEST_F(Placement, AMobileUnderAFiveCellRoofIsHiddenButThePlayerIsNot) {
    constexpr int mx = 20, my = 50;
    std::vector<CObj*> roofs;
    for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{1, 0}, std::pair{0, 1}, std::pair{2, 2}})
        roofs.push_back(Static(kRoof, mx + dx, my + dy, 20));
    const CMobile* m = scene.AddMobile(0x300, kHumanBody, mx, my, 0, 4);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsHidden());
    // This is the tile at (22, 52), the last one placed. Four of the five tiles remain, which
    // shows that all five are needed. The vector's last pointer must not be used after this.
    roofs.back()->Release();
    EXPECT_FALSE(m->IsHidden()); // a gap in the chain
    Static(kRoof, mx + 2, my + 2, 20);
    EXPECT_TRUE(m->IsHidden());
    // The player now stands under the very roof that hides the mobile, so the different answer
    // comes from being the player and not from the place.
    MovePlayerTo(mx, my, 0);
    EXPECT_FALSE(pPlayerObject->IsHidden());
}

TEST_F(Placement, ListingOnAPileUnderARoofAndOnAChairCostsTheSameHoweverHighThePile) {
    constexpr int mx = 20, my = 50, kChair = 2895;
    for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{1, 0}, std::pair{0, 1}, std::pair{2, 2}})
        Static(kRoof, mx + dx, my + dy, 20);
    Static(kChair, mx, my, 0);
    const auto dispatch = [](const qxtest::Bytes& p) { GetPacketHandler(p[0])(qxtest::AsHandled(p)); };
    // These lambdas capture nothing, which lets them convert to the plain function pointer in the
    // case table; mx and my can be used inside because they are compile-time constants.
    const auto mobile = [](std::uint32_t serial) {
        return qxtest::MobileIncomingPacket({serial, kHumanBody, mx, my, 0, 4, 0, 0, 1}, {});
    };
    const auto item = [](std::uint32_t serial) { return qxtest::GroundItemPacket(serial, kArrows, mx, my, 0); };
    const struct {
        const char* name;
        qxtest::Bytes (*packet)(std::uint32_t);
        std::uint32_t first;
        bool landCutoff;
    } cases[] = {{"mobiles", mobile, 0x300, false},
                 {"items", item, 0x40000300, false},
                 {"mobiles below the land", mobile, 0x300, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are static members shared with other tests, so they are saved here and put
        // back at the end of each case.
        const int cutoffMode = DrawManager::landZCutoffMode, cutoffZ = DrawManager::landCutoffZ;
        DrawManager::landZCutoffMode = c.landCutoff;
        DrawManager::landCutoffZ = 100;
        std::vector<std::uint64_t> cost;
        for (std::uint32_t i = 0; i < 2000; ++i) {
            // The step counter only grows, so the cost of one packet is the difference across its
            // dispatch.
            const std::uint64_t before = g_cellWalkSteps;
            dispatch(c.packet(c.first + i));
            cost.push_back(g_cellWalkSteps - before);
        }
        // Compares the 11th arrival with the 2000th. If listing walked the pile, the last would
        // cost far more. Counting steps rather than time makes the result the same on every
        // machine.
        EXPECT_EQ(cost[10], cost.back());
        const CDynamicObj* top = CObjectManager::FindObject(c.first + 1999);
        ASSERT_NE(top, nullptr);
        // Equal cost alone would also hold if the chair and roof lookups found nothing, so the
        // last mobile must really be seated and hidden.
        if (top->IsMobile()) {
            EXPECT_TRUE(IsSittingOnChair(*static_cast<const CMobile*>(top)));
            EXPECT_TRUE(top->IsHidden()) << "under the roof";
        }
        // The third case uses the same serials as the first and the same cell as both others, so
        // the pile has to be gone before it starts.
        for (std::uint32_t i = 0; i < 2000; ++i) dispatch(qxtest::DeletePacket(c.first + i));
        DrawManager::landZCutoffMode = cutoffMode;
        DrawManager::landCutoffZ = cutoffZ;
    }
}

TEST_F(Placement, FoliageInFrontOfThePlayerHidesOnTheNextRoofUpdate) {
    const CObj* front = Static(kTree, kPx + 1, kPy + 1, 0);
    const CObj* behind = Static(kTree, kPx - 1, kPy - 1, 0);
    EXPECT_FALSE(front->IsHidden()); // the cached state until the update
    // Whether a tree is hidden is kept from the last roof update. The tree at (11, 41) is one cell
    // nearer the viewer than the player and hides; the one at (9, 39) lies behind and stays
    // visible.
    DrawManager::UpdateRoofCutoff();
    EXPECT_TRUE(front->IsHidden());
    EXPECT_FALSE(behind->IsHidden());
}

TEST(NotorietyHue, ClassesOutsideTheTableHaveNone) {
    CMobile m(0x10, kHumanBody, 0);
    for (const auto& [notoriety, hue] : {std::pair{0, 0}, std::pair{1, 89}, std::pair{6, 34}, std::pair{7, 0},
                                         std::pair{103, 946}, std::pair{-1, 0}}) {
        // Classes 7 and -1 lie just outside the ordinary range and give hue 0, while 103 has a hue
        // of its own. A lookup without bounds checks would read past the table here.
        m.notoriety = notoriety;
        EXPECT_EQ(GetNotorietyHue(&m), hue) << notoriety;
    }
    EXPECT_EQ(GetNotorietyHue(nullptr), 0);
}

} // namespace
