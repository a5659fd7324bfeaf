// The graphic manager: grey table, fade steps, the death fade over frames and the play sizes.
#include "RenderTestItems.h"

#include "core/CApp.h"
#include "core/CDHDCache.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/RenderFiles.h"
#include "support/TestEnvironment.h"
#include "core/QXReport.h"
#include "gumps/GumpManager.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "support/WorldPackets.h"
#include "platform/headless.h"
#include "render/AnimatedArt.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>

using namespace rendertest;
namespace hl = platform::headless;

namespace {

// SetUp only writes the install folder, and each test calls start() itself, so a test can replace
// or delete a data file in between. FileManager starts first, then GraphicManager, and the values
// under test are read from the globals afterwards.
class DataFiles : public ::testing::Test {
protected:
    void SetUp() override { folder = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install")).folder; }
    void start() {
        FileManager::startup();
        GraphicManager::startup();
    }
    std::string folder;
};

TEST_F(DataFiles, PaletteAndSpeedsAreRead) {
    start();
    EXPECT_EQ(g_palette[10].red, 10);
    EXPECT_EQ(g_palette[10].green, 245);
    EXPECT_EQ(g_palette[255].blue, 127);
    // The first index is the body, the second is 0 for walking and 1 for running. Body 0 shows the
    // walking default of 4.
    EXPECT_EQ(MovesPerTile[400][0], 5);
    EXPECT_EQ(MovesPerTile[400][1], 3);
    EXPECT_EQ(MovesPerTile[0][0], 4);
}

TEST_F(DataFiles, ShortFileAndNonPositiveSpeedsKeepTheDefaults) {
    // Body 1 walks 0 and runs -3, body 2 walks 7; the file ends in the middle of body 500.
    qxtest::WriteFile(folder + "animinfo.mul", qxfix::AnimInfoBytes({{1, {0, -3}}, {2, {7, 1}}, {500, {9, 9}}}, 1001));
    start();
    // Both speeds of body 1 are rejected, 0 as well as -3, so the defaults of 4 and 2 stay.
    EXPECT_EQ(MovesPerTile[1][0], 4);
    EXPECT_EQ(MovesPerTile[1][1], 2);
    EXPECT_EQ(MovesPerTile[2][0], 7);
    EXPECT_EQ(MovesPerTile[500][0], 9);
    // The 9 written for running lies past the end of the file, so the default 2 stays although
    // walking was read.
    EXPECT_EQ(MovesPerTile[500][1], 2);
    EXPECT_EQ(MovesPerTile[999][0], 4);
}

TEST(LandArt, IdsAreMaskedAndMissingArtFallsBackToArtZero) {
    // Art 0, 1 and 0x103 exist; 2 is absent.
    qxfix::InstallOptions options;
    auto& art = options.gameData.items[4];
    // 0x104 entries make 0x103 the last valid index. Entries left absent stand for art that is not
    // in the file.
    art.assign(0x104, qxfix::IndexedItem::Absent());
    art[0] = qxfix::IndexedItem::Of({0xA0, 0xA0, 0xA0, 0xA0});
    art[1] = qxfix::IndexedItem::Of({0xA1, 0xA1, 0xA1, 0xA1});
    art[0x103] = qxfix::IndexedItem::Of({0xB3, 0xB3, 0xB3, 0xB3});
    qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
    FileManager::startup();
    std::snprintf(CApp::installPath, sizeof CApp::installPath, "%s", FileManager::getHDPath());
    CApp::hdConfig = HDConfig::MaxHD;
    CDHDCache::startup();
    CDHDCache::Init();

    // An empty item gives -1, which no byte can equal, so a failed lookup shows as a mismatch
    // instead of a read past the end.
    const auto first = [](int id) {
        const ArtItem a = GraphicManager::GetLandArt(id);
        return a.empty() ? -1 : a[0];
    };
    EXPECT_EQ(first(1), 0xA1);
    // Clearing bit 0x4000 of 0x4103 leaves 0x103, whose art starts with 0xB3.
    EXPECT_EQ(first(0x4103), 0xB3); // 0x4103 would be item art
    EXPECT_EQ(first(2), 0xA0);
}

TEST_F(DataFiles, MissingFilesLeaveZeroPaletteAndDefaults) {
    // The files go after SetUp has written them and before start() reads them, so startup meets a
    // folder that lacks just these two.
    std::remove((folder + "palette.mul").c_str());
    std::remove((folder + "animinfo.mul").c_str());
    start();
    EXPECT_EQ(g_palette[10].green, 0);
    EXPECT_EQ(MovesPerTile[400][0], 4);
}

TEST_F(DataFiles, GreyTable) {
    start();
    EXPECT_EQ(g_greyTable[0], 0);
    // v = ((536 R + 104 G + 160 B) / 100) >> 3
    EXPECT_EQ(g_greyTable[0x7C00], (20 << 10) | (20 << 5) | 20); // pure red: 166 >> 3
    EXPECT_EQ(g_greyTable[0x03E0], (4 << 10) | (4 << 5) | 4);    // pure green: 32 >> 3
    // White keeps its full value: 31 * (536 + 104 + 160) / 100 = 248, and 248 >> 3 = 31 in each
    // channel.
    EXPECT_EQ(g_greyTable[0x7FFF], 0x7FFF);
    EXPECT_EQ(g_greyTable[0x0001], 0); // (160 / 100) >> 3
}

struct DarkenCase {
    bool use565;
    std::uint16_t in, out;
};

// googletest prints the parameter through this operator, so a failing case reads as its format and
// hex pixel, such as "565 7e0".
std::ostream& operator<<(std::ostream& os, const DarkenCase& c) {
    return os << (c.use565 ? "565 " : "555 ") << std::hex << c.in;
}

class Darken : public ::testing::TestWithParam<DarkenCase> {};

// A step takes one from a five-bit channel and stops at 0: 0x7FFF holds 31, 31, 31 and becomes 30,
// 30, 30, which is 0x7BDE. The six-bit green of 565 drops its lowest bit and loses two, so 63
// becomes 60 (0x07E0 to 0x0780) and 1 becomes 0.
TEST_P(Darken, EveryChannelLosesOneStep) {
    cfg::use565 = GetParam().use565;
    std::uint16_t p = GetParam().in;
    GraphicManager::DarkenSpan(&p, 1);
    EXPECT_EQ(p, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Pixels, Darken,
                         ::testing::Values(DarkenCase{false, 0x7FFF, 0x7BDE}, DarkenCase{false, 0x0421, 0},
                                           DarkenCase{false, 0x7C00, 0x7800}, DarkenCase{false, 0, 0},
                                           DarkenCase{true, 0xFFFF, 0xF79E}, DarkenCase{true, 0x0020, 0},
                                           DarkenCase{true, 0x0841, 0}, DarkenCase{true, 0x07E0, 0x0780}));

TEST(GraphicManager, ThirtyOneStepsMakeEveryPixelBlack) {
    for (bool use565 : {false, true}) {
        cfg::use565 = use565;
        std::uint16_t p = 0xFFFF;
        // After 30 steps a five-bit channel has gone from 31 to 1 and the six-bit green from 63 to
        // 2, so the pixel is not yet black. The next step clears both formats together.
        for (int i = 0; i < 30; ++i) GraphicManager::DarkenSpan(&p, 1);
        EXPECT_NE(p, 0);
        GraphicManager::DarkenSpan(&p, 1);
        EXPECT_EQ(p, 0);
    }
}

TEST(GraphicManager, PlaySizes) {
    for (auto [w, h] : {std::pair{800, 600}, std::pair{640, 480}}) {
        GraphicManager::setGameplayWindowPixelWidthAndHeight(w, h);
        EXPECT_EQ(GraphicManager::getGameplayWindowPixelWidth(), w);
        EXPECT_EQ(GraphicManager::getGameplayWindowHalfHeight(), h / 2);
    }
    // The loop ends at 640x480, so the size is set to 800x600 again. The 640x480 found below then
    // comes from the fallback and not from a size that was merely kept.
    GraphicManager::setGameplayWindowPixelWidthAndHeight(800, 600);
    GraphicManager::setGameplayWindowPixelWidthAndHeight(1024, 768);
    EXPECT_EQ(GraphicManager::getGameplayWindowPixelWidth(), 640);
    EXPECT_EQ(GraphicManager::getGameplayWindowPixelHeight(), 480);
    EXPECT_NE(QXReport::lastLine().find("Currently only supports 640x480 & 800x600"), std::string::npos);
}

TEST(GraphicManager, TileToScreen) {
    g_viewX = 1000;
    g_viewY = 500;
    int x = 0, y = 0;
    // With these numbers x is 6150 * 22 - 1000 = 134300 and y is 308 - 500 + 20 = -172. A tile
    // above the view gives a negative y, not a clamped one.
    GraphicManager::TileToScreen(10, 4, &x, &y);
    EXPECT_EQ(x, (10 - 4 + 6144) * 22 - 1000);
    EXPECT_EQ(y, 14 * 22 - 500 + 20);
}

// Sets up a 640x480 screen with one item that covers it, so any redrawn rectangle reaches that
// item and leaves its clip in DrawLog. The socket is a member, and a test connects by pointing
// g_pClientSock at it.
class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        g_screenWidth = 640;
        g_screenHeight = 480;
        platform::headless::ClearFrames();
        CGumpManager::RebuildDC(); // presenting goes through the device context it builds
        // Masking with 63 wraps -32 round to 32, which keeps the column and the row within 0 to
        // 63.
        DrawManager::firstColumn = (0 - 32) & 63;
        DrawManager::firstRow = (0 - 32) & 63;
        item.worldRect = {0, 0, 640, 480};
        item.AddToDrawList();
    }
    // The global must not outlive the socket it points to. TearDown runs before the fixture's
    // members are destroyed, and the next test starts unconnected.
    void TearDown() override { g_pClientSock = nullptr; }
    TestItem item{"world", 0, 0, 0};
    CClientSock sock;
};

TEST_F(Frame, NoConnectionDrawsNothing) {
    DrawLog().clear();
    GraphicManager::DrawFrame();
    EXPECT_TRUE(DrawLog().empty());
    // The pending full redraw is not used up by a frame that draws nothing, so the first connected
    // frame can still paint the whole screen.
    EXPECT_TRUE(IsFullRedrawPending());
}

TEST_F(Frame, OnlyDirtyRectanglesAreRedrawn) {
    g_pClientSock = &sock;
    DrawLog().clear();
    // The first connected frame uses up the pending full redraw, so the second has nothing to
    // draw. After that a single dirty rectangle gives a single draw, clipped to exactly that
    // rectangle.
    GraphicManager::DrawFrame();
    ASSERT_EQ(DrawLog().size(), 1u);
    EXPECT_EQ(DrawLog()[0].clip, (ScreenRect{0, 0, 640, 480}));

    DrawLog().clear();
    GraphicManager::DrawFrame();
    EXPECT_TRUE(DrawLog().empty());

    const ScreenRect r{10, 20, 30, 40};
    DirtyRect(&r);
    GraphicManager::DrawFrame();
    ASSERT_EQ(DrawLog().size(), 1u);
    EXPECT_EQ(DrawLog()[0].clip, r);
}

TEST_F(Frame, DeathFadeDarkensThirtyOneFramesThenRedrawsAll) {
    g_pClientSock = &sock;
    // This frame uses up the pending full redraw. DrawLog can then stay empty through the fade,
    // and the frame is also the first of the 32 counted at the end.
    GraphicManager::DrawFrame();
    std::fill_n(g_backBuffer, 640 * 480, std::uint16_t{0x7FFF});
    g_deathFadeFrame = 1;
    DrawLog().clear();
    int frames = 0;
    // The limit of 100 ends the loop even if the fade never returns to 0.
    while (g_deathFadeFrame != 0 && frames < 100) {
        const ScreenRect r{0, 0, 10, 10};
        DirtyRect(&r); // refused while the fade runs
        GraphicManager::DrawFrame();
        ++frames;
        if (frames == 30) {
            EXPECT_NE(g_backBuffer[0], 0);
        }
    }
    EXPECT_EQ(frames, 31);
    EXPECT_EQ(sock.SendCount(), 2); // 0x2C with the choice 2, once
    EXPECT_TRUE(DrawLog().empty());
    EXPECT_EQ(std::count(g_backBuffer, g_backBuffer + 640 * 480, 0), 640 * 480);
    EXPECT_EQ(platform::headless::Frames().size(), 32u); // gumps and the present ran every frame

    // The fade has ended, so this frame draws the world again over the full screen although the
    // dirty rectangles were refused, and nothing more is sent.
    GraphicManager::DrawFrame();
    ASSERT_EQ(DrawLog().size(), 1u);
    EXPECT_EQ(DrawLog()[0].clip, (ScreenRect{0, 0, 640, 480}));
    EXPECT_EQ(sock.SendCount(), 2);
}

TEST_F(Frame, TheScreenSeasonChangesClearIsClearedOnceTheNextFrameDraws) {
    g_pClientSock = &sock;
    GraphicManager::DrawFrame();
    std::fill_n(g_backBuffer, 640 * 480, std::uint16_t{0x7FFF});
    // During a death fade the world is neither redrawn nor cleared by its redraws: what the frame
    // shows is the screen the packets cleared.
    g_deathFadeFrame = 1;
    // The first byte of each packet picks its handler. Three season changes run before a single
    // frame, and the buffer must stay untouched until that frame draws.
    for (const std::uint8_t season : {1, 2, 3}) {
        const qxtest::Bytes p = qxtest::AsHandled(qxtest::SeasonPacket(season, 0));
        GetPacketHandler(p[0])(p);
    }
    EXPECT_EQ(std::count(g_backBuffer, g_backBuffer + 640 * 480, 0x7FFF), 640 * 480) << "nothing before the frame";
    GraphicManager::DrawFrame();
    EXPECT_EQ(std::count(g_backBuffer, g_backBuffer + 640 * 480, 0), 640 * 480);
    // The fade frame is a global, so it is put back to 0 to keep later tests from starting inside
    // a fade.
    g_deathFadeFrame = 0;
}

TEST_F(Frame, DeathFadeFollowsTheRing) {
    g_pClientSock = &sock;
    ResetRingAndScroll();
    ClearFullRedrawPending();
    DrawManager::ScrollView(0, -100); // ring offset 100 rows: the world view wraps the buffer end
    // Drops whatever the scroll marked dirty, so the frame is left with the fade step alone.
    ClearDirtyRects();
    std::fill_n(g_backBuffer, 640 * 480, std::uint16_t{0x7FFF});
    g_deathFadeFrame = 1;
    GraphicManager::DrawFrame();
    // Each pixel must be darkened exactly once even though the view wraps: a missed one would
    // still be 0x7FFF, and one darkened twice would be 0x77BD.
    EXPECT_TRUE(std::all_of(g_backBuffer, g_backBuffer + 640 * 480, [](std::uint16_t p) { return p == 0x7BDE; }));
    g_deathFadeFrame = 0;
}

} // namespace
