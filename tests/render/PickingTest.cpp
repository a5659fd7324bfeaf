// Picking what the world draws at a play-window point: land diamonds, item art, animation runs.
#include "core/CApp.h"
#include "core/CDHDCache.h"
#include "core/FileManager.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/TableRecords.h"
#include "fixtures/TileDataWriter.h"
#include "gumps/MouseManager.h"
#include "render/DrawManager.h"
#include "render/Picking.h"
#include "fixtures/WorldWriter.h"
#include "support/TestEnvironment.h"
#include "support/WorldScene.h"
#include "world/LandTiles.h"
#include "world/ObjectManager.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPost = 0x0100;  // 10 x 20 art, rows 5 .. 9 transparent
constexpr int kCoins = 0x0200; // a pile: 4 x 4 art
constexpr int kNoArt = 0x0300;

// Zero is the transparent pixel value, so the band of rows 5 to 9 is a hole across the full width
// that a pick has to fall through.
std::vector<std::uint16_t> postPixels() {
    std::vector<std::uint16_t> p(10 * 20, 0x1234);
    for (int y = 5; y < 10; ++y)
        for (int x = 0; x < 10; ++x) p[y * 10 + x] = 0;
    return p;
}

class Picking : public ::testing::Test {
protected:
    void SetUp() override {
        qxfix::InstallOptions options;
        auto& art = options.gameData.items[4];
        // The index is made long enough to include kNoArt, but its entry stays absent. That
        // graphic is therefore a valid one without art, not one beyond the end of the index.
        art.assign(0x4000 + kNoArt + 1, qxfix::IndexedItem::Absent());
        art[0x4000 + kPost] = qxfix::IndexedItem::Of(qxfix::MakeStaticArtFromPixels(10, 20, postPixels()));
        art[0x4000 + kCoins] =
            qxfix::IndexedItem::Of(qxfix::MakeStaticArtFromPixels(4, 4, std::vector<std::uint16_t>(16, 0x4321)));
        options.tileData.items[kCoins] = {TileFlags::Pile, 0, 0, 0, 0, 0, 0, 0, "coin%s%"};
        // The folder has to exist before FileManager starts, and its path must be in
        // CApp::installPath before the art cache opens its files.
        const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
        FileManager::startup();
        std::snprintf(CApp::installPath, sizeof CApp::installPath, "%s", FileManager::getHDPath());
        CApp::hdConfig = HDConfig::MaxHD;
        CDHDCache::startup();
        CDHDCache::Init();
        // The tile data is loaded straight from memory; it supplies the pile flag that makes
        // kCoins double when its amount is 2.
        TileData::LoadImage(qxfix::MakeTileDataFile(options.tileData));

        pPlayerObject = new CPlayerMobile(1, 400, 0);
        // The location is set before the table is recentred, since the window of listed cells lies
        // around the player.
        pPlayerObject->location = {100, 100, 0};
        DrawManager::ClearTable();
        DrawManager::RecenterTable();
        // The land diamond of (100, 100, 0) at play-window (300, 200).
        g_viewX = 22 * 6144 - 22 - 300;
        // Cell (100, 100) has row 200, so its diamond starts at world row 4400 and the view at
        // 4200, which puts it at window row 200. Likewise its left edge, 22 * 6144 - 22, comes out
        // at 300.
        g_viewY = 22 * 200 - 200;
    }
    void TearDown() override {
        CObjectManager::DeleteAll();
        // The player is deleted here after the other objects, and the pointer is cleared so that
        // the next test does not start with a dangling player.
        delete pPlayerObject;
        pPlayerObject = nullptr;
    }

    static CLandTile* land(int x, int y, int z = 0) {
        CLandTile* t = NewLandTile(3, {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)});
        t->AddToDrawList();
        return t;
    }
    // A static at (x, y) whose rectangle's corner lies at play-window (left, top).
    static CObj* item(int graphic, int x, int y, int left, int top, int width, int height, int amount = 1, int z = 0) {
        CObj* o = NewStaticObj(graphic);
        o->amount = static_cast<std::uint16_t>(amount);
        o->AddToWorld(x, y, z);
        // Adding to the world computes a rectangle from the art and cell. Overwriting it
        // afterwards lets a test place the item at any window position while the cell still
        // decides the front-to-back order.
        o->rect = {left + g_viewX, top + g_viewY, left + width + g_viewX, top + height + g_viewY};
        return o;
    }
};

TEST_F(Picking, FrontToBackThroughTransparentArt) {
    CLandTile* ground = land(100, 100);
    CObj* post = item(kPost, 100, 100, 310, 200, 10, 20);
    CObj* front = item(kPost, 101, 101, 310, 197, 10, 20); // a cell nearer the viewer, 3 rows higher

    struct Case {
        int x, y, excludeLand;
        CDrawItem* expected;
        const char* what;
    };
    // The front post's hole covers window rows 202 to 206 and the rear one's 205 to 209. At row
    // 198 the front art is hit, at 202 its hole shows row 2 of the rear post, and at 206 both are
    // holes, so the land is found unless it is excluded.
    for (const Case& c : {
             Case{312, 198, 0, front, "opaque art of the front post"},
             Case{312, 202, 0, post, "the front post's hole shows the post behind"},
             Case{318, 206, 0, ground, "both holes show the land"},
             Case{318, 206, 1, nullptr, "land excluded: nothing"},
             Case{322, 222, 0, ground, "on land only"},
             Case{322, 243, 0, ground, "the diamond's bottom point"},
             Case{300, 200, 0, nullptr, "the rectangle's corner is outside the diamond"},
             Case{300, 243, 0, nullptr, "outside its lower-left edge"},
         }) {
        EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(c.x, c.y, c.excludeLand), c.expected) << c.what;
    }
    // The same point gave the land above. The object lookup passes over land and returns null
    // instead.
    EXPECT_EQ(CObjectManager::GetObjAtScreenLoc(318, 206), nullptr) << "objects only";
    EXPECT_EQ(CObjectManager::GetObjAtScreenLoc(312, 198), front);
}

TEST_F(Picking, HiddenLandAndSpecialGraphics) {
    CLandTile* high = land(100, 100, 10);
    const int top = 200 - 40; // z 10 lifts the diamond 40 rows
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(322, top + 22, 0), high);
    // Only the land's height decides here: the tile at 10 is above the cut-off of 5 and can no
    // longer be picked, though it is still listed.
    DrawManager::landZCutoffMode = 1;
    DrawManager::landCutoffZ = 5;
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(322, top + 22, 0), nullptr) << "above the cut-off";
    // The mode is a static member, so it must be off again before the next picks expect the land.
    DrawManager::landZCutoffMode = 0;

    // The item covers the whole diamond and lies on the same cell, so without the exception for
    // graphic 1 it would be picked before the land.
    item(1, 100, 100, 300, top, 44, 44, 1, 10);
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(322, top + 22, 0), high) << "graphic 1 never matches";

    CObj* bare = item(kNoArt, 100, 100, 300, top, 44, 44, 1, 10);
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(322, top + 22, 0), bare) << "no art: the diamond counts";
    // This point is inside the item's 44 x 44 rectangle but outside the diamond, near its upper
    // left corner. The rectangle alone is not enough for a hit.
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(301, top + 1, 1), nullptr);
}

TEST_F(Picking, DoublePileHasASecondCopyFiveDown) {
    // The rectangle is 9 x 9: 4 pixels of art and 5 of offset to the second copy.
    CObj* pile = item(kCoins, 100, 100, 300, 200, 9, 9, 2);
    ASSERT_TRUE(pile->IsDoublePile());
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(301, 201, 1), pile);
    // The point is 7 right and 7 down, outside the first 4 x 4 copy. Less the offset of 5 it is
    // pixel (2, 2) of the second.
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(307, 207, 1), pile) << "the second copy";
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(307, 201, 1), nullptr) << "beside both copies";
    // The rectangle keeps its 9 x 9 size, so the miss that follows comes from the test for the
    // second copy and not from the bounds.
    pile->amount = 1;
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(307, 207, 1), nullptr);
}

TEST_F(Picking, NearestLandCentreWinsAndTiesGoToTheFront) {
    CLandTile* a = land(100, 100);
    CLandTile* b = land(101, 100); // one column right, one row down: 22 and 22 pixels away
    int mx = 0, my = 0;
    // The centres are at (322, 222) and (344, 244). This point is 3 and 10 pixels from the first
    // but 19 and 12 from the second; the next one has these distances swapped and picks (101,
    // 100).
    GetLocationAtScreenPoint(322 + 3, 222 + 10, &mx, &my);
    EXPECT_EQ(mx, 100);
    EXPECT_EQ(my, 100);
    GetLocationAtScreenPoint(322 + 19, 222 + 12, &mx, &my);
    EXPECT_EQ(mx, 101);
    // Equidistant from both centres: the one met first from the front, (101, 100).
    EXPECT_EQ(DrawManager::GetLandAtScreenLoc(322 + 11, 222 + 11), b);
    EXPECT_EQ(DrawManager::GetLandAtScreenLoc(322, 222), a);
    // Both tiles are still listed, but neither counts for a point this far away. The outputs are
    // set to -1 and do not keep the earlier coordinates.
    GetLocationAtScreenPoint(0, 0, &mx, &my);
    EXPECT_EQ(mx, -1);
    EXPECT_EQ(my, -1);
}

// A frame's runs: {n, dy, dx} headers with n pixel bytes, then the end marker.
std::vector<std::uint8_t> runs(std::initializer_list<std::array<int, 3>> list, bool end = true) {
    qxfix::Bytes out;
    for (const auto& r : list) {
        // The header packs the length into bits 0 to 11, dy into 12 to 21 and dx into 22 to 31.
        // Negative offsets are masked to ten bits in two's complement: -2 becomes 0x3FE and -3
        // becomes 0x3FD, which the reader has to sign-extend.
        const std::uint32_t header = (static_cast<std::uint32_t>(r[0]) & 0xFFF) |
                                     ((static_cast<std::uint32_t>(r[1]) & 0x3FF) << 12) |
                                     ((static_cast<std::uint32_t>(r[2]) & 0x3FF) << 22);
        qxfix::PutLE32(out, header);
        out.insert(out.end(), static_cast<std::size_t>(r[0]), 7);
    }
    // Leaving out the marker lets a test build a frame that simply stops, where only the length of
    // the data ends the walk.
    if (end) qxfix::PutLE32(out, 0x7FFF7FFF);
    return out;
}

TEST(HitTestAnimFrame, RunsMirroringAndTheEnd) {
    // Row -2: columns -3 .. 0 from the anchor; row 0: columns 2 .. 4.
    const auto frame = runs({{4, -2, -3}, {3, 0, 2}});
    struct Case {
        int x, y, mirrored;
        bool hit;
    };
    // With the anchor at (100, 50), the first run covers x 97 to 100 on row 48 and the second 102
    // to 104 on row 50. Mirrored, they cover 100 + 3 - 4 = 99 to 102 and 100 - 2 - 3 = 95 to 97.
    // The cases test the ends of these ranges and the columns next to them.
    for (const Case& c : {Case{97, 48, 0, true}, Case{100, 48, 0, true}, Case{101, 48, 0, false},
                          Case{96, 48, 0, false}, Case{102, 50, 0, true}, Case{104, 50, 0, true},
                          Case{105, 50, 0, false}, Case{102, 49, 0, false},
                          // Mirrored: anchor - dx - n <= x < anchor - dx.
                          Case{99, 48, 1, true}, Case{102, 48, 1, true}, Case{103, 48, 1, false},
                          Case{95, 50, 1, true}, Case{97, 50, 1, true}, Case{98, 50, 1, false}}) {
        EXPECT_EQ(HitTestAnimFrame(c.x, c.y, c.mirrored, 100, 50, frame), c.hit)
            << c.x << "," << c.y << (c.mirrored ? " mirrored" : "");
    }
    // A cut frame without the end marker, and a run that claims more bytes than there are.
    const auto cut = runs({{3, 0, 0}}, false);
    // The run itself is whole, so a pixel in it still counts although no marker follows.
    EXPECT_TRUE(HitTestAnimFrame(101, 50, 0, 100, 50, cut));
    auto overlong = runs({{3, 0, 0}}, false);
    // Six bytes are the 4-byte header and 2 pixels. Setting the low byte to 0xFF then makes the
    // run claim 255 pixels, so skipping it to look for row 51 would lead beyond the data; the walk
    // has to end with a miss.
    overlong.resize(6);
    overlong[0] = 0xFF;
    EXPECT_FALSE(HitTestAnimFrame(101, 51, 0, 100, 50, overlong));
    EXPECT_FALSE(HitTestAnimFrame(101, 50, 0, 100, 50, {}));
}

// The generated world with a cloak (animation body 450) and a human death pose added.
constexpr int kCloak = 0x1515;
constexpr int kFloor = qxfix::world::kFloor;

qxfix::AnimFrameFixture block(int width, int height, int centerX, int centerY) {
    qxfix::AnimFrameFixture f;
    f.width = width;
    f.height = height;
    f.centerX = centerX;
    f.centerY = centerY;
    // Pixel value 1 is a palette index and not transparent, so the whole rectangle can be hit.
    f.pixels.assign(static_cast<std::size_t>(width * height), 1);
    return f;
}

qxfix::InstallOptions worldWithCloakAndDeath() {
    qxfix::InstallOptions options;
    auto& anims = options.gameData.items[6];
    const std::vector<std::uint16_t> palette(256, 0x3DEF);
    // The cloak covers rows 45 .. 26 above the feet, 20 pixels either side of them.
    for (int action : {0, 2, 4})
        for (int d = 0; d < 5; ++d)
            qxfix::SetItem(anims, qxfix::AnimationNumber(450, action, d),
                           qxfix::IndexedItem::Of(qxfix::MakeAnimItem(palette, std::vector(9, block(40, 20, 20, 25)))));
    // Frame 5 of the human death actions: 50 x 12 lying on the feet row.
    std::vector<qxfix::AnimFrameFixture> death(6);
    // With centre y 0 the 12 rows lie directly above the feet row, and centre x 25 spreads the 50
    // columns evenly. Frames 0 to 4 stay empty.
    death[5] = block(50, 12, 25, 0);
    for (int action : {21, 22})
        for (int d = 0; d < 5; ++d)
            qxfix::SetItem(anims, qxfix::AnimationNumber(400, action, d),
                           qxfix::IndexedItem::Of(qxfix::MakeAnimItem(palette, death)));
    // The value 450 ties the worn item to the animation body added above; without it the cloak
    // would have no frames to draw or pick.
    options.tileData.items[kCloak] = {0, 1, 20, 0, 450, 0, 0, 0, "cloak"};
    return options;
}

// World pixels of a mobile's feet at height 0.
int anchorX(int x, int y) { return 22 * (x - y + 6144) + 1; }
// The feet row is 20 below the top of the cell's diamond. Height is left out, so this holds only
// for mobiles and corpses at z 0.
int anchorY(int x, int y) { return 22 * (x + y) + 20; }

TEST(WorldPicking, MobilesByTheirFramesAndWornItemsOverWhatLiesBehind) {
    using namespace qxfix::world;
    qxtest::WorldScene scene(worldWithCloakAndDeath());
    CPlayerMobile* player = scene.Enter(kStartX, kStartY, kStartZ); // facing north: drawn mirrored
    // It stands two cells west of the player, which is 44 pixels left and 44 up, and faces the
    // opposite way, so mirrored and plain frames are both tested.
    CMobile* other = scene.AddMobile(0x2000, kHumanBody, kStartX - 2, kStartY, 0, 4);
    ASSERT_NE(other, nullptr);
    CObjectManager::HandleEquip(0x40003000, kCloak, 0, 20, 0x2000, 0);
    // The floor shares the mobile's cell, so a pick that misses the mobile's pixels has an item to
    // fall through to before the land.
    CObjectManager::HandleMove(0x40003001, kFloor, 0, 1, kStartX - 2, kStartY, 0, 0, 0, 0);
    CDrawItem* floor = CObjectManager::FindObject(0x40003001);
    CObjectManager::HandleMove(0x40003002, kCorpseGraphic, 0, kHumanBody, kStartX - 2, kStartY + 1, 0, 0, 0, 0);
    CDrawItem* corpse = CObjectManager::FindObject(0x40003002);
    ASSERT_TRUE(floor && corpse);
    scene.Draw();

    const int ox = anchorX(kStartX - 2, kStartY), oy = anchorY(kStartX - 2, kStartY);
    const int px = anchorX(kStartX, kStartY), py = anchorY(kStartX, kStartY);
    const int cx = anchorX(kStartX - 2, kStartY + 1), cy = anchorY(kStartX - 2, kStartY + 1);
    // Tests name world pixels relative to a mobile's feet. The conversion to play-window
    // coordinates happens here because picking works in those.
    const auto pick = [](int worldX, int worldY, int excludeLand = 0) {
        return DrawManager::GetDrawItemAtScreenLoc(qxtest::WorldScene::PlayX(worldX), qxtest::WorldScene::PlayY(worldY),
                                                   excludeLand);
    };
    EXPECT_EQ(pick(ox, oy - 40), other) << "the body";
    EXPECT_EQ(pick(ox + 7, oy - 40), other) << "the arm on its right";
    // The point is 15 columns left and 40 rows up, inside the cloak's 20 columns and rows 45 to
    // 26. The pick returns the mobile and not the worn item.
    EXPECT_EQ(pick(ox - 15, oy - 40), other) << "the cloak counts for its wearer";
    // Ten rows above the feet is below the cloak's lowest row, 26, so only the legs could stop the
    // pick, and the gap between them lets it through.
    EXPECT_EQ(pick(ox, oy - 10), floor) << "between the legs: the item it stands on";
    EXPECT_EQ(pick(ox - 15, oy + 2), floor);
    EXPECT_EQ(pick(px - 8, py - 40), player) << "the mirrored arm on the player's left";
    // Together with the check before it, this shows that the hit test mirrors the frame as the
    // drawing does: the arm is found on one side only.
    EXPECT_EQ(pick(px + 7, py - 40, 1), nullptr) << "no arm on the player's right";
    EXPECT_TRUE(pick(px + 7, py - 40)->IsLand());
    // The pose reaches 25 columns to each side and 12 rows up, so (20, 6) hits it, while 20 rows
    // up passes over it to the land.
    EXPECT_EQ(pick(cx + 20, cy - 6), corpse) << "the corpse's death pose";
    EXPECT_TRUE(pick(cx - 20, cy - 20)->IsLand()) << "above the lying corpse";
}

} // namespace
