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
#include "support/TestEnvironment.h"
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
        art.assign(0x4000 + kNoArt + 1, qxfix::IndexedItem::Absent());
        art[0x4000 + kPost] = qxfix::IndexedItem::Of(qxfix::MakeStaticArtFromPixels(10, 20, postPixels()));
        art[0x4000 + kCoins] =
            qxfix::IndexedItem::Of(qxfix::MakeStaticArtFromPixels(4, 4, std::vector<std::uint16_t>(16, 0x4321)));
        options.tileData.items[kCoins] = {TileFlags::Pile, 0, 0, 0, 0, 0, 0, 0, "coin%s%"};
        const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
        FileManager::startup();
        std::snprintf(CApp::installPath, sizeof CApp::installPath, "%s", FileManager::getHDPath());
        CApp::hdConfig = HDConfig::MaxHD;
        CDHDCache::startup();
        CDHDCache::Init();
        TileData::LoadImage(qxfix::MakeTileDataFile(options.tileData));

        pPlayerObject = new CPlayerMobile(1, 400, 0);
        pPlayerObject->location = {100, 100, 0};
        DrawManager::ClearTable();
        DrawManager::RecenterTable();
        // The land diamond of (100, 100, 0) at play-window (300, 200).
        g_viewX = 22 * 6144 - 22 - 300;
        g_viewY = 22 * 200 - 200;
    }
    void TearDown() override {
        CObjectManager::DeleteAll();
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
    EXPECT_EQ(CObjectManager::GetObjAtScreenLoc(318, 206), nullptr) << "objects only";
    EXPECT_EQ(CObjectManager::GetObjAtScreenLoc(312, 198), front);
}

TEST_F(Picking, HiddenLandAndSpecialGraphics) {
    CLandTile* high = land(100, 100, 10);
    const int top = 200 - 40; // z 10 lifts the diamond 40 rows
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(322, top + 22, 0), high);
    DrawManager::landZCutoffMode = 1;
    DrawManager::landCutoffZ = 5;
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(322, top + 22, 0), nullptr) << "above the cut-off";
    DrawManager::landZCutoffMode = 0;

    item(1, 100, 100, 300, top, 44, 44, 1, 10);
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(322, top + 22, 0), high) << "graphic 1 never matches";

    CObj* bare = item(kNoArt, 100, 100, 300, top, 44, 44, 1, 10);
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(322, top + 22, 0), bare) << "no art: the diamond counts";
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(301, top + 1, 1), nullptr);
}

TEST_F(Picking, DoublePileHasASecondCopyFiveDown) {
    CObj* pile = item(kCoins, 100, 100, 300, 200, 9, 9, 2);
    ASSERT_TRUE(pile->IsDoublePile());
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(301, 201, 1), pile);
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(307, 207, 1), pile) << "the second copy";
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(307, 201, 1), nullptr) << "beside both copies";
    pile->amount = 1;
    EXPECT_EQ(DrawManager::GetDrawItemAtScreenLoc(307, 207, 1), nullptr);
}

TEST_F(Picking, NearestLandCentreWinsAndTiesGoToTheFront) {
    CLandTile* a = land(100, 100);
    CLandTile* b = land(101, 100); // one column right, one row down: 22 and 22 pixels away
    int mx = 0, my = 0;
    GetLocationAtScreenPoint(322 + 3, 222 + 10, &mx, &my);
    EXPECT_EQ(mx, 100);
    EXPECT_EQ(my, 100);
    GetLocationAtScreenPoint(322 + 19, 222 + 12, &mx, &my);
    EXPECT_EQ(mx, 101);
    // Equidistant from both centres: the one met first from the front, (101, 100).
    EXPECT_EQ(DrawManager::GetLandAtScreenLoc(322 + 11, 222 + 11), b);
    EXPECT_EQ(DrawManager::GetLandAtScreenLoc(322, 222), a);
    GetLocationAtScreenPoint(0, 0, &mx, &my);
    EXPECT_EQ(mx, -1);
    EXPECT_EQ(my, -1);
}

// A frame's runs: {n, dy, dx} headers with n pixel bytes, then the end marker.
std::vector<std::uint8_t> runs(std::initializer_list<std::array<int, 3>> list, bool end = true) {
    qxfix::Bytes out;
    for (const auto& r : list) {
        const std::uint32_t header = (static_cast<std::uint32_t>(r[0]) & 0xFFF) |
                                     ((static_cast<std::uint32_t>(r[1]) & 0x3FF) << 12) |
                                     ((static_cast<std::uint32_t>(r[2]) & 0x3FF) << 22);
        qxfix::PutLE32(out, header);
        out.insert(out.end(), static_cast<std::size_t>(r[0]), 7);
    }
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
    EXPECT_TRUE(HitTestAnimFrame(101, 50, 0, 100, 50, cut));
    auto overlong = runs({{3, 0, 0}}, false);
    overlong.resize(6);
    overlong[0] = 0xFF;
    EXPECT_FALSE(HitTestAnimFrame(101, 51, 0, 100, 50, overlong));
    EXPECT_FALSE(HitTestAnimFrame(101, 50, 0, 100, 50, {}));
}

} // namespace
