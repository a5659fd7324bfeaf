// The radar on a generated map with statics and its own colour table, headless: the turned picture,
// the wrap of the first region and the bounds of the second, statics and hues, shading, the pixel
// formats, the rebuild timing and the mark on the fake clock, missing files and art, the mouse, and
// the world's calls that rebuild it.
#include "core/CApp.h"
#include "core/Config.h"
#include "core/QXReport.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/RadarFiles.h"
#include "fixtures/SeasonArt.h"
#include "fixtures/WorldWriter.h"
#include "gumps/Desktop.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "gumps/RadarHooks.h"
#include "net/EffectHandlers.h"
#include "platform/clock.h"
#include "render/HueManager.h"
#include "render/Lighting.h"
#include "render/ShadeTable.h"
#include "render/Surfaces.h"
#include "support/GumpTestSupport.h"
#include "support/TestEnvironment.h"
#include "support/WorldScene.h"
#include "windows/RadarGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using qxfix::Bytes;

// Blocks are numbered down the columns, block (bx, by) being bx * 512 + by, so the whole map is
// 768 x 512 blocks or 6144 x 4096 tiles. Block (640, 0), where x 5120 begins, is number 327680.
constexpr int kBlocksY = 512, kWholeMap = 768 * 512;
constexpr int kGhostBody = 402;

// Test graphics: the statics' item graphics and their colours.
constexpr std::uint16_t kHued = 0x0200, kLow = 0x0201, kWhiteThing = 0x0202, kEdgeThing = 0x0203;
// 0x5A00 has a 5-bit red of 22, which the hue test uses as its index into the hue's colours.
constexpr std::uint16_t kHuedColour = 0x5A00, kLowColour = 0x001F;

// The land of every written block: graphics 0x40 .. 0x71 by place (never 2), z 0.
int landGraphic(int x, int y) { return 0x40 + (x * 3 + y * 5) % 50; }

// A block is 4 header bytes and 64 cells of 3 bytes, a little-endian graphic and z, 196 bytes in
// all. Cells run row by row: i = 10 is the tile 2 right and 1 down from the block's corner.
Bytes landBlock(int bx, int by) {
    Bytes out(4, 0);
    for (int i = 0; i < 64; ++i) {
        qxfix::PutLE16(out, static_cast<std::uint16_t>(landGraphic(bx * 8 + (i & 7), by * 8 + (i >> 3))));
        out.push_back(0);
    }
    return out;
}

// Blocks on both sides of the wrap in x and y, and at the corners of the second region.
std::map<int, Bytes> cornerBlocks() {
    // Written are the tiles x 0..63, 5056..5183 and 6080..6143, each with y 0..63 and 4032..4095.
    // A test that expects a land colour must look inside these ranges.
    std::map<int, Bytes> blocks;
    for (int bx0 : {0, 632, 640, 760})
        for (int by0 : {0, 504})
            for (int bx = bx0; bx < bx0 + 8; ++bx)
                for (int by = by0; by < by0 + 8; ++by) blocks[bx * kBlocksY + by] = landBlock(bx, by);
    return blocks;
}

// The hue comes last and defaults to 0, so the tests can leave it out of a braced list.
struct Static {
    int x, y, z;
    std::uint16_t graphic, hue = 0;
};

// Statics by world place, and raw records appended to a block (records outside the block's cells).
void putStatics(qxfix::GameData& data, const std::vector<Static>& statics, const std::map<int, Bytes>& raw = {}) {
    // Starting from a copy of the raw records puts them ahead of the placed statics when both fall
    // in one block.
    std::map<int, Bytes> blocks = raw;
    for (const Static& s : statics) {
        // The high bits of a place pick the block and the low three the cell: (5126, 6) is block
        // (640, 0), cell (6, 6). Indexing the map creates an empty block on first use, and later
        // statics there are appended in list order.
        Bytes& b = blocks[(s.x >> 3) * kBlocksY + (s.y >> 3)];
        const Bytes r = qxfix::MakeStaticsBlock({{s.graphic, static_cast<std::uint8_t>(s.x & 7),
                                                  static_cast<std::uint8_t>(s.y & 7), static_cast<std::int8_t>(s.z), s.hue}});
        b.insert(b.end(), r.begin(), r.end());
    }
    auto& items = data.items[2];
    // Every block starts out absent, so statics exist only where the test puts them and not where
    // the generated install may have some.
    items.assign(kWholeMap, qxfix::IndexedItem::Absent());
    for (const auto& [n, bytes] : blocks) items[static_cast<std::size_t>(n)] = qxfix::IndexedItem::Of(bytes);
}

// Land graphics index the table directly and item graphics from 0x4000 on. The test statics get
// fixed colours here, while the land keeps the fixture's own.
std::vector<std::uint16_t> testColours() {
    std::vector<std::uint16_t> colours = qxfix::RadarColours();
    colours[0x4000 + kHued] = kHuedColour;
    colours[0x4000 + kLow] = kLowColour;
    colours[0x4000 + kWhiteThing] = 0x7FFF;
    colours[0x4000 + kEdgeThing] = 0x03E0;
    return colours;
}

// The land colour of a place as the radar shows it at a light level.
Color16 shaded(Color16 c, int level = 0) {
    // White is lowered to 30, 30, 30 before shading, and the lowest bit is set after it so that
    // even black stays nonzero: 0x7FFF becomes 0x7BDE and, at level 0, ends as 0x7BDF.
    if (c == 0x7FFF) c = Rgb5(30, 30, 30);
    return static_cast<Color16>(ShadePixel(c, level) | 1);
}

// Takes real map coordinates only. A place seen across the wrap must be passed as the tile it
// stands for, 5119 and not -1, because a negative sum would give a graphic below 0x40.
Color16 landColour(int x, int y, int level = 0) {
    return shaded(testColours()[static_cast<std::size_t>(landGraphic(x, y))], level);
}

// Each test calls Start, then Place, then Open, since the radar centres its area on the player.
// The player, the light levels, the mouse capture and the pixel format are globals that outlast a
// test, so TearDown puts them back.
class Radar : public ::testing::Test {
protected:
    // The install with the test statics, the map replaced by one of the corner blocks (or by one
    // of mapBlocks blocks when given), and radarcol.mul with the test colours.
    void Start(const std::vector<Static>& statics = {}, const std::map<int, Bytes>& raw = {}, int mapBlocks = kWholeMap,
               bool colourFile = true) {
        // The statics go into the options before the install is written. The map and colour files
        // are replaced afterwards, and only then is the data started, so it sees the final files.
        qxfix::InstallOptions options;
        putStatics(options.gameData, statics, raw);
        folder = qxfix::WriteInstallFolder(qxtest::MakeTempDir("radar"), options).folder;
        std::map<int, Bytes> blocks = cornerBlocks();
        // Blocks past the shortened end are dropped so that the sparse map holds none beyond its
        // size. With mapBlocks = 513, only column 0 and block (1, 0) remain.
        std::erase_if(blocks, [&](const auto& b) { return b.first >= mapBlocks; });
        ASSERT_TRUE(qxfix::WriteSparseMap(folder + "map0.mul", blocks, mapBlocks));
        const Bytes colours = qxfix::RadarColoursFile(testColours());
        if (colourFile)
            ASSERT_TRUE(qxtest::WriteFile(folder + "radarcol.mul", std::string(colours.begin(), colours.end())));
        else
            std::remove((folder + "radarcol.mul").c_str());
        qxtest::StartInstalledData();
        gumptest::StartScreen();
        MouseManager::startup();
    }
    void TearDown() override {
        // The capture is released before the windows close, so that it doesn't keep pointing to a
        // gump that is gone.
        MouseManager::SetCapture(nullptr);
        gumptest::CloseWindowsAndWorld();
        ResetLightLevels();
        cfg::use565 = false;
    }

    // The body counts only when the player is created; later calls just move the existing one. To
    // change the body, delete the player and clear the pointer first. Moving doesn't redraw the
    // radar, so tests call Rebuild or let the clock run.
    static CPlayerMobile* Place(int x, int y, int body = 400) {
        if (!pPlayerObject) pPlayerObject = new CPlayerMobile(0x1000, body, 0);
        pPlayerObject->location = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0};
        return pPlayerObject;
    }
    static CRadarGump* Open(int id = CRadarGump::kSmallArt) {
        CGump* g = CGumpManager::OpenGump(nullptr, id, nullptr, false);
        return g && g->IsRadarGump() ? static_cast<CRadarGump*>(g) : nullptr;
    }
    // The map pixel of a world place, which must lie in the area.
    static Color16 MapAt(const CRadarGump& r, int x, int y) {
        // Frame 0 holds the unturned map, one pixel a tile, row by row. With AreaLeft() at -36, x
        // -1 is column 35.
        const int c = x - r.AreaLeft(), row = y - r.AreaTop();
        EXPECT_TRUE(c >= 0 && row >= 0 && c < r.MapWidth() && row < r.MapHeight()) << x << "," << y;
        return r.Frame(0)->Pixels()[row * r.MapWidth() + c];
    }
    static Color16 DisplayAt(const CRadarGump& r, int x, int y) { return r.Display()->Pixels()[y * r.Display()->width + x]; }

    std::string folder;
};

// The second Open asks for the small art again and must still give the large one, because a radar
// is already open. The first pointer isn't used after that call.
TEST_F(Radar, OpensAtTheOriginWithItsArtAndReplacesAnOpenOneByTheLargeOne) {
    Start();
    Place(30, 30);
    CRadarGump* small = Open();
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(CGumpManager::radarGump, small);
    EXPECT_EQ(small->x, 0);
    EXPECT_EQ(small->y, 0);
    EXPECT_EQ(small->art, CRadarGump::kSmallArt);
    EXPECT_EQ(small->width, qxfix::radar::kSmallSide);
    // The map has half the picture's side because turning it spreads each tile over two rows.
    EXPECT_EQ(small->MapWidth(), qxfix::radar::kSmallSide / 2);
    EXPECT_STREQ(small->name, "radar gump");
    EXPECT_EQ(small->Frame(1)->width, 40);
    EXPECT_EQ(small->Frame(1)->Pixels()[0], 0x1414);

    CRadarGump* large = Open(CRadarGump::kSmallArt);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->art, CRadarGump::kLargeArt);
    EXPECT_EQ(CGumpManager::radarGump, large);
    EXPECT_EQ(large->MapHeight(), qxfix::radar::kLargeSide / 2);
    CGumpManager::DeleteGump(large);
    EXPECT_EQ(CGumpManager::radarGump, nullptr);
}

TEST_F(Radar, TurnsTheMapIntoTheKeyAreaTwoRowsATile) {
    Start();
    Place(30, 30);
    const CRadarGump& r = *Open();
    // The small map is 80 tiles wide with the player at column 40, so the area starts at 30 - 40 =
    // -10.
    ASSERT_EQ(r.AreaLeft(), -10);
    ASSERT_EQ(r.AreaTop(), -10);
    // Map column k and row b go to (79 - b + k, b + k) and the row below.
    struct Case {
        int k, b, x, y;
    } cases[] = {{40, 40, 79, 80}, {50, 40, 89, 90}, {40, 50, 69, 90}, {45, 38, 86, 83}};
    // For k = 45, b = 38 the picture column is 79 - 38 + 45 = 86 and the rows are 83 and 84.
    for (const Case& c : cases) {
        const Color16 expected = landColour(r.AreaLeft() + c.k, r.AreaTop() + c.b);
        EXPECT_EQ(MapAt(r, r.AreaLeft() + c.k, r.AreaTop() + c.b), expected);
        EXPECT_EQ(DisplayAt(r, c.x, c.y), expected) << c.k << "," << c.b;
        EXPECT_EQ(DisplayAt(r, c.x, c.y + 1), expected) << c.k << "," << c.b;
    }
    // The frame ring and the transparent corners keep the art; the centre shows the mark.
    EXPECT_EQ(DisplayAt(r, 80, 2), qxfix::radar::kFrameColour);
    EXPECT_EQ(DisplayAt(r, 0, 0), 0);
    // The mark sits one column right of the player's own tile, which covers (79, 80) and (79, 81).
    // That is why the first case above still finds the land colour there.
    EXPECT_EQ(DisplayAt(r, 80, 80), 0x7FFF);
    EXPECT_TRUE(r.MarkShown());
}

TEST_F(Radar, TheLandWrapsInTheFirstRegionWhileTheStaticsStopAtItsEdges) {
    // One static lies inside the visible first region and two lie just across its x and y edges,
    // where only their land may show.
    Start({{2, 6, 0, kEdgeThing}, {5118, 6, 0, kEdgeThing}, {2, 4094, 0, kEdgeThing}});
    const Color16 edge = shaded(0x03E0);
    Place(4, 4);
    CRadarGump& r = *Open();
    ASSERT_EQ(r.AreaLeft(), -36);
    // The first region is 5120 x 4096 tiles, so x -1 stands for 5119 and y -1 for 4095.
    EXPECT_EQ(MapAt(r, -1, 4), landColour(5119, 4)) << "x 5119 is next to 0";
    EXPECT_EQ(MapAt(r, 4, -1), landColour(4, 4095)) << "y 4095 is next to 0";
    EXPECT_EQ(MapAt(r, -2, 6), landColour(5118, 6)) << "no static across the wrap in x";
    EXPECT_EQ(MapAt(r, 2, -2), landColour(2, 4094)) << "no static across the wrap in y";
    EXPECT_EQ(MapAt(r, 2, 6), edge);

    Place(5116, 4);
    r.Rebuild();
    EXPECT_EQ(MapAt(r, 5118, 6), edge);
    // 5122 - 5120 = 2. The file also has land at x 5122, but with graphic 0x6E where (2, 6) has
    // 0x64, so the check can tell wrapping from reading straight on.
    EXPECT_EQ(MapAt(r, 5122, 6), landColour(2, 6)) << "the land of x 2, without its static";
}

TEST_F(Radar, TheSecondRegionShowsTheKeyColourOutsideItsBounds) {
    // The static at 5119 lies one tile outside the second region, so neither it nor its land may
    // show.
    Start({{5126, 6, 0, kEdgeThing}, {5119, 6, 0, kEdgeThing}});
    Place(5124, 4);
    CRadarGump& r = *Open();
    const Color16 key = r.KeyColour();
    // 0x0421 is 1 in each of red, green and blue: nearly black, yet not the 0 that marks a
    // transparent pixel.
    EXPECT_EQ(key, 0x0421);
    EXPECT_EQ(MapAt(r, 5119, 6), key) << "the first region is not joined to the second";
    EXPECT_EQ(MapAt(r, 5124, -1), key);
    EXPECT_EQ(MapAt(r, 5120, 0), landColour(5120, 0));
    EXPECT_EQ(MapAt(r, 5126, 6), shaded(0x03E0));

    // The far corner: the area runs to x 6179 and y 4129, past the last tile (6143, 4095) in both
    // directions.
    Place(6140, 4090);
    r.Rebuild();
    EXPECT_EQ(MapAt(r, 6143, 4095), landColour(6143, 4095));
    EXPECT_EQ(MapAt(r, 6144, 4090), key);
    EXPECT_EQ(MapAt(r, 6140, 4096), key);
}

TEST_F(Radar, StaticsTakeHuesUpTo1024StayBelowHigherLandAndSkipBadRecords) {
    // A record at cell (9, 2) of block (3, 3) and one of graphic 0xFFFF.
    const Bytes outside{0x00, 0x02, 9, 2, 0, 0, 0};
    // The places lie side by side on land of z 0, each testing one rule: a valid hue, a hue past
    // the limit, a static below the land, the white cap, the skipped graphic and a static level
    // with the land.
    Start({{32, 30, 0, kHued, 5},
           {33, 30, 0, kHued, 1025},
           {34, 30, -5, kLow},
           {35, 30, 0, kWhiteThing},
           {36, 30, 0, 0xFFFF},
           {37, 30, 0, kLow}},
          {{3 * kBlocksY + 3, outside}});
    Place(30, 30);
    const CRadarGump& r = *Open();
    // Hue numbers start at 1 and the lookup at 0, so hue 5 is record 4.
    const HueRecord* hue5 = HueManager::Find(4);
    ASSERT_NE(hue5, nullptr);
    // The hue replaces the static's colour by the entry at its red value, here 22, and shading
    // comes after that.
    EXPECT_EQ(MapAt(r, 32, 30), shaded(hue5->colors[Red5(kHuedColour)]));
    EXPECT_EQ(MapAt(r, 33, 30), shaded(kHuedColour)) << "a hue above 1024 counts as none";
    EXPECT_EQ(MapAt(r, 34, 30), landColour(34, 30)) << "lower than the land";
    EXPECT_EQ(MapAt(r, 35, 30), Rgb5(30, 30, 30) | 1);
    EXPECT_EQ(MapAt(r, 36, 30), landColour(36, 30)) << "graphic 0xFFFF";
    EXPECT_EQ(MapAt(r, 37, 30), shaded(kLowColour)) << "as high as the land";
    // Block (3, 3) starts at tile (24, 24), so cell (9, 2) would land on (33, 26) if the record
    // were used.
    EXPECT_EQ(MapAt(r, 33, 26), landColour(33, 26)) << "the record outside its block";
}

TEST_F(Radar, AMapCutShortShowsTheKeyColourAndNoStaticsThere) {
    // The map ends after block (1, 0): block (1, 1) and everything past it have no map data.
    Start({{2, 2, 0, kEdgeThing}, {10, 10, 0, kEdgeThing}}, {}, kBlocksY + 1);
    Place(4, 4);
    const CRadarGump& r = *Open();
    EXPECT_EQ(MapAt(r, 2, 2), shaded(0x03E0));
    EXPECT_EQ(MapAt(r, 10, 4), landColour(10, 4));
    // Tile (10, 10) is in block 1 * 512 + 1 = 513, the first one missing. The static written there
    // must not show over the key colour.
    EXPECT_EQ(MapAt(r, 10, 10), r.KeyColour());
    // x -1 wraps to 5119 in block column 639, far past the end of the short map.
    EXPECT_EQ(MapAt(r, -1, 4), r.KeyColour());
}

TEST_F(Radar, ShowsTheSamePictureIn555And565WithEveryMapPixelSet) {
    Start({{32, 30, 0, kHued, 5}, {35, 30, 0, kWhiteThing}});
    Place(30, 30);
    CRadarGump* r = Open();
    // The pixels are copied because the gump, and its picture with it, is deleted before the
    // second one opens.
    const std::vector<Color16> narrow(r->Display()->Pixels(), r->Display()->Pixels() + r->width * r->height);
    CGumpManager::DeleteGump(r);

    // The format has to be set before the radar opens, as its pictures are built for the current
    // one.
    cfg::use565 = true;
    r = Open();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->KeyColour(), 0x0841);
    const Color16* wide = r->Display()->Pixels();
    // The mark is checked by itself and left out of the loop, being full white in 565 and not a
    // widened 555 value.
    const int centre = (r->height / 2) * r->width + r->width / 2;
    EXPECT_EQ(wide[centre], 0xFFFF) << "the mark";
    for (int i = 0; i < r->width * r->height; ++i)
        if (i != centre) {
            ASSERT_EQ(wide[i], Widen555To565(narrow[static_cast<std::size_t>(i)])) << i;
        }
    const Color16* map = r->Frame(0)->Pixels();
    // A zero in the map would be a hole in the picture, so the key colour and the darkest land
    // must be nonzero too.
    for (int i = 0; i < r->MapWidth() * r->MapHeight(); ++i) ASSERT_NE(map[i], 0) << i;
}

TEST_F(Radar, RebuildsEvery500MsAndBlinksTheMarkEveryFifthUpdate) {
    // The fake clock must be in place before the radar opens, so that its first rebuild time is
    // taken from it.
    platform::ScopedFakeClock clock;
    Start();
    Place(30, 30);
    CRadarGump& r = *Open();
    // The player moves one tile without a rebuild, so AreaLeft() shows when the next one happens:
    // it stays at -10 and then becomes 31 - 40 = -9.
    Place(31, 30);
    clock->advance(499);
    CGumpManager::Update();
    EXPECT_EQ(r.AreaLeft(), -10) << "no rebuild before 500 ms";
    clock->advance(1);
    CGumpManager::Update();
    EXPECT_EQ(r.AreaLeft(), -9);
    EXPECT_TRUE(r.MarkShown()) << "a rebuild shows the mark at once";

    // The clock stands still here, so no rebuild can bring the mark back early. The two updates
    // above and the first three here make five shown, then five are hidden, then it shows again.
    std::vector<bool> shown;
    for (int i = 0; i < 10; ++i) {
        CGumpManager::Update();
        shown.push_back(r.MarkShown());
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false, false, false, false, false, true, true}));
    EXPECT_EQ(DisplayAt(r, 80, 80), 0x7FFF);
}

TEST_F(Radar, WithoutItsColourFileTheMapIsShadedBlack) {
    Start({}, {}, kWholeMap, false);
    // Remembering the log's length limits the search to what opening the radar adds.
    const std::size_t logStart = qxtest::ReadFile(QXReport::reportFilePath()).size();
    Place(30, 30);
    const CRadarGump& r = *Open();
    EXPECT_NE(qxtest::ReadFile(QXReport::reportFilePath()).find("CRadarGump::CRadarGump: cannot open file ''.", logStart),
              std::string::npos);
    // With no table each colour is 0, and the lowest bit set after shading makes it 1.
    EXPECT_EQ(MapAt(r, 30, 30), 0x0001);
    EXPECT_EQ(MapAt(r, 20, 25), 0x0001);
}

TEST_F(Radar, AShortColourFileKeepsWhatItHolds) {
    Start();
    // The radar reads its colours when it is created, so the file can still be cut after Start as
    // long as Open comes later.
    const Bytes colours = qxfix::RadarColoursFile(testColours());
    // Up to and including land graphic 0x50.
    ASSERT_TRUE(qxtest::WriteFile(folder + "radarcol.mul", std::string(colours.begin(), colours.begin() + 2 * 0x51 + 1)));
    Place(30, 30);
    const CRadarGump& r = *Open();
    EXPECT_EQ(r.Colours()[0x50], testColours()[0x50]);
    // The cut file has 2 * 0x51 + 1 = 163 bytes: entries 0 to 0x50 and half of the next. The half
    // entry must count as missing and stay 0.
    EXPECT_EQ(r.Colours()[0x51], 0);
    EXPECT_EQ(r.Colours()[0x4000], 0);
}

TEST_F(Radar, ShadesByGlobalMinusPersonalLightButNotForAGhost) {
    Start();
    Place(30, 30);
    SetGlobalLightLevel(20);
    CRadarGump& r = *Open();
    EXPECT_EQ(MapAt(r, 30, 30), landColour(30, 30, 20));
    // The field is written directly, which doesn't trigger a rebuild as SetPersonalLight does, so
    // Rebuild follows by hand. The level is then 20 - 5 = 15.
    pPlayerObject->personalLight = 5;
    r.Rebuild();
    EXPECT_EQ(MapAt(r, 30, 30), landColour(30, 30, 15));
    // 20 - 25 = -5, which must be raised to 0 before shading.
    pPlayerObject->personalLight = 25;
    r.Rebuild();
    EXPECT_EQ(MapAt(r, 30, 30), landColour(30, 30, 0)) << "a negative level is none";

    // A new player is needed because Place sets the body only on creation. The global light is
    // still 20, so level 0 below comes from the ghost body alone.
    delete pPlayerObject;
    pPlayerObject = nullptr;
    Place(30, 30, kGhostBody);
    r.Rebuild();
    EXPECT_EQ(MapAt(r, 31, 30), landColour(31, 30, 0));
}

TEST_F(Radar, WithoutFrameArtItDrawsAndWritesNothing) {
    Start();
    Place(30, 30);
    // The back buffer is filled with a value the radar doesn't use, so a single stray write would
    // show.
    std::fill_n(g_backBuffer, g_screenWidth * g_screenHeight, Color16{0x1234});
    // Built directly, not through Open, to give it an art number for which there is no frame.
    auto* r = new CRadarGump(10, 10, 5099);
    r->AddToParent(nullptr);
    EXPECT_EQ(r->width, 0);
    EXPECT_EQ(r->Display()->width, 0);
    // Twelve calls pass the blink's change of state more than once, so both drawing and removing
    // the mark are tried on an empty picture.
    for (int i = 0; i < 12; ++i) r->BlinkPlayerMark();
    r->Rebuild();
    r->Draw({0, 0, g_screenWidth, g_screenHeight});
    EXPECT_FALSE(r->IsPointInside(0, 0));
    for (int i = 0; i < g_screenWidth * g_screenHeight; ++i) ASSERT_EQ(g_backBuffer[i], 0x1234) << i;
}

TEST_F(Radar, DrawsThePictureOrItsMinimizedBlock) {
    Start();
    Place(30, 30);
    CRadarGump& r = *Open();
    r.x = 100;
    r.y = 50;
    std::fill_n(g_backBuffer, g_screenWidth * g_screenHeight, Color16{0x1234});
    r.Draw({0, 0, g_screenWidth, g_screenHeight});
    const auto at = [](int x, int y) { return g_backBuffer[y * g_screenWidth + x]; };
    EXPECT_EQ(at(100, 50), 0x1234) << "a transparent corner";
    EXPECT_EQ(at(100 + 79, 50 + 80), DisplayAt(r, 79, 80));
    // Hit tests use coordinates relative to the gump and follow the picture: a transparent pixel
    // is outside.
    EXPECT_TRUE(r.IsPointInside(79, 80));
    EXPECT_FALSE(r.IsPointInside(0, 0));

    r.minimized = 1;
    std::fill_n(g_backBuffer, g_screenWidth * g_screenHeight, Color16{0x1234});
    r.Draw({0, 0, g_screenWidth, g_screenHeight});
    EXPECT_EQ(at(100, 50), 0x1414);
    // The block is 40 x 20 pixels, so from (100, 50) its last one is (139, 69) and column 140 is
    // already outside.
    EXPECT_EQ(at(139, 69), 0x1414);
    EXPECT_EQ(at(140, 50), 0x1234);
    EXPECT_TRUE(r.IsPointInside(0, 0));
}

TEST_F(Radar, DraggingKeeps160PixelsInsideAndTheRightButtonCloses) {
    Start();
    Place(30, 30);
    CRadarGump& r = *Open(CRadarGump::kLargeArt);
    // The grab point is relative to the gump. Moving the mouse to (102, 103) shifts the gump by
    // (2, 3), too little to count as a drag.
    r.OnLButtonDown(100, 100);
    r.HandleMouseDrag(102, 103);
    EXPECT_EQ(r.x, 2) << "a pending click moves with the button held";
    EXPECT_FALSE(r.click.dragStarted);
    // Mouse positions are relative to the gump, now at (2, 3), so subtracting that offset asks for
    // a position of exactly (-1000, -1000). The limit stops it with 160 pixels still on the
    // screen.
    r.HandleMouseDrag(100 - 2 - 1000, 100 - 3 - 1000);
    EXPECT_TRUE(r.click.dragStarted);
    EXPECT_EQ(r.x, 160 - r.width);
    EXPECT_EQ(r.y, 160 - r.height);
    r.HandleMouseDrag(5000, 5000);
    EXPECT_EQ(r.x, g_screenWidth - 160);
    EXPECT_EQ(r.y, g_screenHeight - 160);
    r.OnLButtonUp(0, 0);
    EXPECT_FALSE(r.click.held);
    r.HandleMouseDrag(0, 0);
    EXPECT_EQ(r.x, g_screenWidth - 160) << "released";

    r.OnRButtonUp(10, 10);
    // The right button only queues the deletion; the gump goes away when the queue is drained, and
    // r must not be used after that.
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(CGumpManager::radarGump, nullptr);
}

TEST_F(Radar, TheSavedDesktopBringsEitherSizeBackInItsPlace) {
    Start();
    Place(30, 30);
    for (const int art : {CRadarGump::kSmallArt, CRadarGump::kLargeArt}) {
        CRadarGump* r = Open(art);
        ASSERT_NE(r, nullptr);
        // A place other than the (0, 0) where a radar opens, so the checks below prove that the
        // position was restored.
        r->x = 300;
        r->y = 40;
        const std::vector<std::uint8_t> file = ComposeDesktop();
        CGumpManager::CloseAllGumps();
        ASSERT_EQ(CGumpManager::radarGump, nullptr);
        RestoreDesktop(file);
        ASSERT_NE(CGumpManager::radarGump, nullptr);
        EXPECT_EQ(CGumpManager::radarGump->art, art);
        EXPECT_EQ(CGumpManager::radarGump->x, 300);
        EXPECT_EQ(CGumpManager::radarGump->y, 40);
        // Closing it lets the next round open the size it asks for, as opening over an existing
        // radar would replace it.
        CGumpManager::CloseAllGumps();
    }
}

// The world's calls reach the open radar: counted through its rebuild hook.
int g_rebuilds = 0;
// Stands in for the real rebuild, so the picture stays unchanged while calls are counted.
void countRebuild(CGump*) { ++g_rebuilds; }

// Objects entering or leaving rebuild it once at the next game step, or with the view refresh that
// streamed them in.
TEST(RadarWorld, TheViewRefreshObjectsAndLightRebuildTheOpenRadar) {
    using namespace qxfix::world;
    platform::ScopedFakeClock clock;
    qxtest::WorldScene scene;
    gumptest::StartScreen();
    scene.Enter(kStartX, kStartY, kStartZ);
    ASSERT_NE(CGumpManager::OpenGump(nullptr, CRadarGump::kSmallArt, nullptr, false), nullptr);
    GetRadarHooks().rebuild = &countRebuild;
    // Counts only the rebuilds asked for during the action; work left for the game step shows up
    // only if the action runs that step.
    const auto counted = [](auto&& action) {
        g_rebuilds = 0;
        action();
        return g_rebuilds;
    };
    const auto gameStep = [&] {
        clock->advance(100);
        CApp::Update(true);
    };
    // Uses up the rebuild still pending from entering the scene, so that the counts below start
    // clean.
    gameStep();
    EXPECT_EQ(counted([] { MapManager::Refresh(); }), 1) << "a view refresh";
    // Eight tiles are one block, so objects enter and leave along with the refresh. They must
    // share its single rebuild, and the next game step must find nothing left.
    EXPECT_EQ(counted([&] { MapManager::SetPlayerPosition(kStartX, kStartY + 8, kStartZ, 0); }), 1)
        << "a block row streamed in and another out";
    EXPECT_EQ(counted(gameStep), 0) << "nothing left for the game step";
    // Moves back uncounted, so the items below enter near the player.
    MapManager::SetPlayerPosition(kStartX, kStartY, kStartZ, 0);
    constexpr std::uint32_t kItem = kItemSerialBit | 0x900;
    const auto enter = [](std::uint32_t serial, int dx) {
        CObjectManager::HandleMove(serial, kTree, 0, 1, kStartX + dx, kStartY, 0, 0, 0, 0);
    };
    EXPECT_EQ(counted([&] {
                  for (int i = 0; i < 3; ++i) enter(kItem + static_cast<std::uint32_t>(i), i + 1);
              }), 0)
        << "objects entering wait for the game step";
    EXPECT_EQ(counted(gameStep), 1) << "objects entering";
    // The deletes and the game step are counted together: three objects leave, yet there is one
    // rebuild.
    EXPECT_EQ(counted([&] {
                  for (int i = 0; i < 3; ++i) CObjectManager::HandleDelete(kItem + static_cast<std::uint32_t>(i));
                  gameStep();
              }), 1)
        << "objects leaving";
    EXPECT_EQ(counted(gameStep), 0) << "no change, no rebuild";
    // Light changes rebuild at once, without waiting for a game step.
    EXPECT_EQ(counted([] { pPlayerObject->SetPersonalLight(4); }), 1) << "the personal light";
    const std::uint8_t night[] = {0x4F, 12};
    EXPECT_EQ(counted([&] { HandleGlobalLight(night); }), 1) << "the global light packet";
    CGumpManager::CloseAllGumps();
    EXPECT_EQ(counted([] { pPlayerObject->SetPersonalLight(0); }), 0) << "no radar, no rebuild";
    // The hooks are global, so the radar's own registration runs again to take the place of the
    // counting one.
    RegisterRadarGump();
    ResetLightLevels();
}

TEST(RadarWorld, HousePartsStandOnTheGeneratedLand) {
    using namespace qxfix::seasons;
    qxtest::WorldScene scene;
    gumptest::StartScreen();
    scene.Enter(qxfix::world::kStartX, qxfix::world::kStartY, qxfix::world::kStartZ);
    // A graphic of 0x4000 plus a multi's number places a whole house, whose parts are kept apart
    // from the ordinary items. The check below makes sure there are parts to draw.
    CObjectManager::HandleMove(kItemSerialBit | 0x700, 0x4000 + kSmallHouse, 0, 0, kSmallHouseX, kSmallHouseY, 5, 0, 0, 0);
    ASSERT_GT(g_objects.multiComponents.count, 0u);
    auto* r = static_cast<CRadarGump*>(CGumpManager::OpenGump(nullptr, CRadarGump::kLargeArt, nullptr, false));
    ASSERT_NE(r, nullptr);
    // The same lookup as the fixture's MapAt but without its bounds check, so the places must lie
    // within the large map's area.
    const auto mapAt = [r](int x, int y) { return r->Frame(0)->Pixels()[(y - r->AreaTop()) * r->MapWidth() + x - r->AreaLeft()]; };
    // This scene uses the fixture's plain colour table, without the changes of testColours.
    const std::vector<std::uint16_t> colours = qxfix::RadarColours();
    EXPECT_EQ(mapAt(kSmallHouseX - 1, kSmallHouseY - 1), shaded(colours[0x4000 + qxfix::world::kWall]));
    EXPECT_EQ(mapAt(kSmallHouseX + 1, kSmallHouseY + 1), shaded(colours[0x4000 + qxfix::world::kFloor]));
    EXPECT_EQ(mapAt(qxfix::world::kYardCandleX, qxfix::world::kYardCandleY), Rgb5(30, 30, 30) | 1) << "a white candle";
    EXPECT_EQ(mapAt(qxfix::world::kStartX - 3, qxfix::world::kStartY), shaded(colours[qxfix::world::kGrass]));
    // Past the generated map's blocks there is no map data.
    EXPECT_EQ(mapAt(r->AreaLeft(), r->AreaTop()), r->KeyColour());
    CGumpManager::CloseAllGumps();
}

} // namespace
