// Map cells and statics streamed about the player: the window of blocks, block edges, the wrap of
// the world below x 5120, the band above it, the land cut-off, the choice of stretched land, and
// runs of places and seasons streamed once a frame.
#include "core/CApp.h"
#include "fixtures/WorldWriter.h"
#include "gumps/GumpManager.h"
#include "net/DispatchTable.h"
#include "render/AnimatedArt.h"
#include "render/DrawManager.h"
#include "support/LoginShard.h"
#include "support/WalkResponder.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "world/LandTiles.h"
#include "world/MapManager.h"
#include "world/ObjectManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <tuple>
#include <vector>

namespace {

using namespace qxfix::world;

WorldLoc at(int x, int y, int z = 0) {
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
}

TEST(MapDistance, TakesTheShorterWayAndKeepsTheBandApart) {
    struct Case {
        WorldLoc a, b;
        int distance;
    } cases[] = {
        {at(5119, 0), at(5120, 0), 9999}, {at(2, 0), at(5117, 0), 5},      {at(10, 4094), at(10, 1), 3},
        {at(5200, 0), at(5300, 40), 100}, {at(5200, 4094), at(5200, 1), 4093}, {at(7, 7), at(7, 7), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapDistance(c.a, c.b), c.distance) << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y;
        EXPECT_EQ(MapDistance(c.b, c.a.x, c.a.y), c.distance);
    }
}

// Grass at 0, sand in the first rows, z 1 along y 0, a bump of 3 at (12, 40); a tree at (2, 26)
// and at (50, 26), trees in the blocks at both sides of the wrap in y, and an empty block.
qxfix::InstallOptions streamingWorld() {
    qxfix::InstallOptions options;
    options.gameData.map = qxfix::MakeMap(6 * 512, [](int x, int y) {
        const std::int8_t z = y == 0 ? 1 : (x == 12 && y == 40) ? 3 : 0;
        return qxfix::MapCell{static_cast<std::uint16_t>(y < 8 ? kSand : kGrass), z};
    });
    auto& statics = options.gameData.items[2];
    statics.clear();
    const auto tree = [&](int x, int y) {
        qxfix::SetItem(statics, (x >> 3) * 512 + (y >> 3),
                       qxfix::IndexedItem::Of(qxfix::MakeStaticsBlock(
                           {{static_cast<std::uint16_t>(kTree), static_cast<std::uint8_t>(x & 7),
                             static_cast<std::uint8_t>(y & 7), 0, 0}})));
    };
    tree(2, 26);
    tree(50, 26);
    tree(20, 4093);
    tree(20, 2);
    qxfix::SetItem(statics, 1 * 512 + 1, qxfix::IndexedItem::Of({}));
    return options;
}

std::vector<std::pair<int, int>> staticsPlaced() {
    std::vector<std::pair<int, int>> out;
    for (const CObj* o = g_objects.world.head; o; o = g_objects.world.Next(o))
        if (!o->IsServerObject()) out.emplace_back(o->location.x, o->location.y);
    std::sort(out.begin(), out.end());
    return out;
}

const CDrawItem* landAt(int x, int y) {
    for (const CDrawItem* e = DrawMapThingie::table[y & 63][x & 63]; e; e = e->next)
        if (e->IsLand() && e->location.x == x && e->location.y == y) return e;
    return nullptr;
}

int landGraphic(const CDrawItem* land) {
    return land->IsStretchedLand() ? static_cast<const CStretchedLandTile*>(land)->graphic
                                   : static_cast<const CLandTile*>(land)->graphic;
}

// The player object steps ahead of the map position, as a predicted step does.
void stepPlayer(int dx, int dy) {
    CPlayerMobile* p = pPlayerObject;
    p->RemoveFromDrawList();
    p->location.x = static_cast<std::int16_t>(p->location.x + dx);
    p->location.y = static_cast<std::int16_t>(p->location.y + dy);
    p->AddToDrawList();
    MapManager::MovePlayer(dx, dy, p->location.z);
}

TEST(MapCells, OutsideTheWorldThereIsNoLandAndNeighboursWrap) {
    qxtest::WorldScene scene(streamingWorld());
    for (const auto& [x, y] : {std::pair{-1, 5}, std::pair{6144, 0}, std::pair{0, 4096}, std::pair{3, -1}}) {
        EXPECT_EQ(MapManager::GetLandGraphic(x, y), 32769);
        const std::int8_t* z = MapManager::GetCornerHeights(x, y);
        EXPECT_TRUE(std::all_of(z, z + 4, [](std::int8_t v) { return v == 0; }));
    }
    EXPECT_EQ(MapManager::GetLandGraphic(20, 3), kSand);
    const std::int8_t* z = MapManager::GetCornerHeights(20, 4095); // the south corners are row 0's
    EXPECT_EQ(std::vector<int>(z, z + 4), (std::vector<int>{0, 0, 1, 1}));
    z = MapManager::GetCornerHeights(11, 40);
    EXPECT_EQ(std::vector<int>(z, z + 4), (std::vector<int>{0, 3, 0, 0}));
}

TEST(MapStreaming, EnteringLoadsTheWindowOfBlocksAndTheLandAbout) {
    qxtest::WorldScene scene(streamingWorld());
    scene.Enter(26, 26, 0);
    EXPECT_EQ(LandPoolCounts().live + StretchedLandPoolCounts().live, 37u * 37u);
    EXPECT_NE(landAt(8, 8), nullptr);
    EXPECT_NE(landAt(44, 44), nullptr);
    EXPECT_EQ(landAt(45, 26), nullptr);
    // The window is blocks 1 .. 6 both ways: every one of them loaded, the empty one too.
    EXPECT_EQ(MapManager::windowBlockX, 1);
    EXPECT_EQ(MapManager::windowBlockY, 1);
    EXPECT_EQ(std::count(MapManager::loadedBlocks.begin(), MapManager::loadedBlocks.end(), -1), 0);
    EXPECT_NE(std::find(MapManager::loadedBlocks.begin(), MapManager::loadedBlocks.end(), 1 * 512 + 1),
              MapManager::loadedBlocks.end());
    EXPECT_EQ(staticsPlaced(), (std::vector<std::pair<int, int>>{{50, 26}}));
}

TEST(MapStreaming, CrossingABlockEdgeLoadsTheBlocksAheadAndDropsThoseBehind) {
    qxtest::WorldScene scene(streamingWorld());
    scene.Enter(26, 26, 0);
    stepPlayer(-1, 0); // (25 - 18) >> 3 = 0: the window moves one block west
    EXPECT_EQ(MapManager::position.x, 25);
    EXPECT_EQ(MapManager::windowBlockX, 0);
    EXPECT_EQ(staticsPlaced(), (std::vector<std::pair<int, int>>{{2, 26}}));
    EXPECT_NE(landAt(7, 26), nullptr);
    stepPlayer(-1, 0); // the same window: nothing is read again
    EXPECT_EQ(staticsPlaced(), (std::vector<std::pair<int, int>>{{2, 26}}));
}

TEST(MapStreaming, AtTheWrapTheLandReadsAcrossAndTheTableMovesAlong) {
    qxtest::WorldScene scene(streamingWorld());
    scene.Enter(20, 4095, 0);
    // Cells past the edge are made at their own coordinates from the rows they wrap to.
    ASSERT_NE(landAt(20, 4098), nullptr);
    EXPECT_EQ(landGraphic(landAt(20, 4098)), kSand);
    EXPECT_EQ(landGraphic(landAt(20, 4090)), kGrass);
    // Statics never wrap: the blocks past the edge load nothing.
    EXPECT_EQ(staticsPlaced(), (std::vector<std::pair<int, int>>{{20, 4093}}));

    const ScreenRect before = landAt(20, 4098)->PlayRect();
    stepPlayer(0, 1);
    EXPECT_EQ(MapManager::position.y, 0);
    EXPECT_EQ(pPlayerObject->location.y, 0);
    EXPECT_EQ(landGraphic(landAt(20, 2)), kSand); // the tile that stood at 4098
    EXPECT_EQ(landAt(20, 4098), nullptr);
    EXPECT_EQ(staticsPlaced(), (std::vector<std::pair<int, int>>{{20, -3}, {20, 2}}));
    EXPECT_EQ(landAt(20, 2)->PlayRect(), before); // the view moved along
}

TEST(MapStreaming, TheBandAndTheWrappingPartDoNotShareStatics) {
    qxfix::InstallOptions options = streamingWorld();
    auto& statics = options.gameData.items[2];
    for (const int x : {5116, 5141})
        qxfix::SetItem(statics, (x >> 3) * 512 + (4090 >> 3),
                       qxfix::IndexedItem::Of(qxfix::MakeStaticsBlock(
                           {{static_cast<std::uint16_t>(kTree), static_cast<std::uint8_t>(x & 7), 4090 & 7, 0, 0}})));
    qxtest::WorldScene scene(options);
    scene.Enter(5117, 4090, 0); // the window reaches blocks of the band
    EXPECT_EQ(staticsPlaced(), (std::vector<std::pair<int, int>>{{5116, 4090}}));
    CPlayerMobile* p = pPlayerObject;
    p->RemoveFromDrawList();
    p->location = at(5140, 4090);
    p->AddToDrawList();
    MapManager::SetPlayerPosition(5140, 4090, 0, 0); // the window reaches back into the wrapping part
    EXPECT_EQ(staticsPlaced(), (std::vector<std::pair<int, int>>{{5141, 4090}}));
    EXPECT_EQ(landGraphic(landAt(5140, 4100)), 580); // past the band's edge
}

TEST(MapStreaming, TheLandCutoffFollowsAPlayerBelowGround) {
    qxtest::WorldScene scene(streamingWorld());
    scene.Enter(26, 26, -17);
    EXPECT_EQ(DrawManager::landZCutoffMode, 1);
    EXPECT_EQ(DrawManager::landCutoffZ, -1);
    MapManager::SetPlayerPosition(26, 26, -16, 0);
    EXPECT_EQ(DrawManager::landZCutoffMode, 0);
}

TEST(MapStreaming, TexturedCellsNearAHeightChangeAreStretched) {
    qxtest::WorldScene scene(streamingWorld());
    scene.Enter(26, 26, 0);
    EXPECT_TRUE(landAt(10, 40)->IsStretchedLand()); // the bump two cells east
    EXPECT_TRUE(landAt(11, 40)->IsStretchedLand()); // its corners differ
    EXPECT_FALSE(landAt(9, 40)->IsStretchedLand()); // the bump is three cells east
    EXPECT_FALSE(landAt(26, 30)->IsStretchedLand());
}

// A tree in every block of the first 48 x 48, at a place of its own in each.
qxfix::InstallOptions wood() {
    qxfix::InstallOptions options = streamingWorld();
    auto& statics = options.gameData.items[2];
    for (int bx = 0; bx < 48; ++bx)
        for (int by = 0; by < 48; ++by)
            qxfix::SetItem(statics, bx * 512 + by,
                           qxfix::IndexedItem::Of(qxfix::MakeStaticsBlock(
                               {{static_cast<std::uint16_t>(kTree), static_cast<std::uint8_t>((bx + by) & 7),
                                 static_cast<std::uint8_t>(bx & 7), 0, 0}})));
    return options;
}

// What streaming leaves: the statics, the land of the table, the loaded blocks, the window, the
// place, the view, the season and the cut-offs.
struct StreamedState {
    std::vector<std::tuple<int, int, int, int>> statics, land;
    std::vector<std::int32_t> blocks;
    std::vector<int> rest;
    bool operator==(const StreamedState&) const = default;
};

StreamedState streamedState() {
    StreamedState s;
    for (const CObj* o = g_objects.world.head; o; o = g_objects.world.Next(o))
        if (!o->IsServerObject()) s.statics.emplace_back(o->location.x, o->location.y, o->location.z, o->graphic);
    for (auto& row : DrawMapThingie::table)
        for (const CDrawItem* head : row)
            for (const CDrawItem* e = head; e; e = e->next)
                if (e->IsLand()) s.land.emplace_back(e->location.x, e->location.y, e->location.z, landGraphic(e));
    std::sort(s.statics.begin(), s.statics.end());
    std::sort(s.land.begin(), s.land.end());
    s.blocks.assign(MapManager::loadedBlocks.begin(), MapManager::loadedBlocks.end());
    std::sort(s.blocks.begin(), s.blocks.end());
    const WorldLoc& p = MapManager::position;
    s.rest = {MapManager::windowBlockX, MapManager::windowBlockY, p.x, p.y, p.z, g_viewX, g_viewY, g_season,
              DrawManager::landZCutoffMode, DrawManager::landCutoffZ, pPlayerObject->drawZ};
    return s;
}

// The serial the scene gives the player.
constexpr std::uint32_t kPlayer = 0x1000;

qxtest::Bytes mapChange(std::uint8_t map) {
    qxtest::Bytes b{0x76};
    for (int i = 0; i < 3; ++i) qxtest::put16(b, 0);
    qxtest::put8(b, map);
    for (const std::uint16_t v : {0, 0, 6144, 4096}) qxtest::put16(b, v);
    return b;
}

// Places by steps, jumps and teleports (player updates, move rejects and entries into the world),
// now and then to either side of the band's edge at x 5120, with map changes and season changes
// between, from a seed.
std::vector<qxtest::Bytes> placesAndSeasons(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<qxtest::Bytes> packets;
    int x = 120, y = 120;
    for (int i = 0; i < 80; ++i) {
        const int kind = static_cast<int>(random() % 12);
        if (kind < 2) {
            packets.push_back(qxtest::SeasonPacket(static_cast<std::uint8_t>(random() % 4), 0));
            continue;
        }
        if (kind == 2) {
            packets.push_back(mapChange(0));
            continue;
        }
        const int reach = kind < 7 ? 2 : kind < 9 ? 20 : 150;
        x = std::clamp(x + static_cast<int>(random() % (2 * reach + 1)) - reach, 40, 330);
        y = std::clamp(y + static_cast<int>(random() % (2 * reach + 1)) - reach, 40, 330);
        if (kind == 10) x = y = 120;
        const auto place = [&](int px) {
            const auto at = static_cast<std::uint16_t>(px);
            switch (random() % 6) {
            case 0: packets.push_back(qxtest::MoveRejectPacket(0, at, static_cast<std::uint16_t>(y), 2, 0)); break;
            case 1: {
                qxtest::EnterWorld e;
                e.serial = kPlayer;
                e.x = at;
                e.y = static_cast<std::uint16_t>(y);
                e.z = 0;
                packets.push_back(qxtest::EnterWorldPacket(e));
                break;
            }
            default:
                packets.push_back(qxtest::PlayerUpdatePacket({kPlayer, 400, at, static_cast<std::uint16_t>(y), 0, 0, 0, 0}));
            }
        };
        if (kind != 11) {
            place(x);
            continue;
        }
        // Across the band's edge and back, a few cells either way, the land of both sides overlapping.
        const int west = 5114 + static_cast<int>(random() % 6), east = 5120 + static_cast<int>(random() % 6);
        place(random() % 2 ? west : east);
        place(random() % 2 ? west : east);
        place(random() % 2 ? west : east);
    }
    // The run ends across the edge: the land both sides asked for stays the first side's.
    for (const int px : {5117, 5122, 5118})
        packets.push_back(qxtest::PlayerUpdatePacket({kPlayer, 400, static_cast<std::uint16_t>(px), 120, 0, 0, 0, 0}));
    return packets;
}

// The packets through the dispatch, with a frame after those for which frameAfter says so and one
// at the end; what the stream left, and whether no statics were loaded until the first frame (an
// entry into the world takes them all away at once).
StreamedState play(const std::vector<qxtest::Bytes>& packets, const std::function<bool(std::size_t)>& frameAfter,
                   bool* stillUntilAFrame) {
    qxtest::WorldScene scene(wood());
    CGumpManager::startup();
    scene.Enter(120, 120, 0);
    const auto before = streamedState().statics;
    bool framed = false;
    *stillUntilAFrame = true;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const qxtest::Bytes p = qxtest::AsHandled(packets[i]);
        GetPacketHandler(p[0])(p);
        const auto now = streamedState().statics;
        if (!framed && !std::includes(before.begin(), before.end(), now.begin(), now.end())) *stillUntilAFrame = false;
        if (!frameAfter(i)) continue;
        CApp::Update(true);
        framed = true;
    }
    CApp::Update(true);
    StreamedState after = streamedState();
    CGumpManager::shutdown();
    return after;
}

TEST(MapStreaming, ARunOfPlacesAndSeasonsStreamsOnceAFrameAndLeavesWhatEachPacketWould) {
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        const auto packets = placesAndSeasons(seed);
        bool still = false;
        const StreamedState eachPacket = play(packets, [](std::size_t) { return true; }, &still);
        const StreamedState once = play(packets, [](std::size_t) { return false; }, &still);
        EXPECT_TRUE(still) << "nothing is streamed before the frame";
        EXPECT_TRUE(once == eachPacket);
        const StreamedState some = play(packets, [](std::size_t i) { return i % 7 == 3; }, &still);
        EXPECT_TRUE(some == eachPacket);
    }
}

} // namespace
