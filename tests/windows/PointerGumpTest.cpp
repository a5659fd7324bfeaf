// The quest arrow: the art toward its target, its place in the game view, the blink, drawing only
// in the world and while shown, and its clicks reaching the server.
#include "core/LanguageManager.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/SimpleWindowArt.h"
#include "gumps/GumpManager.h"
#include "gumps/MapGump.h"
#include "gumps/MouseManager.h"
#include "gumps/TextManager.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "net/EffectHandlers.h"
#include "platform/headless.h"
#include "render/Blitters.h"
#include "render/DrawManager.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "support/GumpTestSupport.h"
#include "support/ShardFighting.h"
#include "support/StatusPackets.h"
#include "support/TestEnvironment.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"
#include "windows/PointerGump.h"
#include "world/MapManager.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;
using qxfix::kArrowSize;

// Each packet is copied out of the span here, so a test can compare whole packets after the click
// that built them has returned.
std::vector<Bytes> g_sent;
void capture(std::span<std::uint8_t> p) { g_sent.emplace_back(p.begin(), p.end()); }

// Sets up the player at (100, 100) in the middle of a 640 x 480 view with the world entered, and
// catches outgoing packets in g_sent. No game view exists until a test calls MakeGameView, so
// arrow positions start out in play-window coordinates.
class Pointer : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    // Kept apart from SetUp so that a test can start over with arts of its own size; Place has to
    // follow, because it sets the player, view and sink the tests count on.
    void Start(const std::vector<gumptest::Art>& arts = {}) {
        gumptest::Start(arts);
        Place();
    }
    static void Place() {
        MouseManager::startup();
        CenterOn(100, 100);
        g_bInWorld = true;
        // The list is a global and outlives each test, so packets of an earlier test must go
        // before the new sink is set.
        g_sent.clear();
        SetWorldPacketSink(&capture);
    }
    // The capture is let go before the arrow is deleted, so it cannot be left on a dead window.
    // The globals go back to their defaults because the next test, in this fixture or another,
    // reads the same ones.
    void TearDown() override {
        MouseManager::SetCapture(nullptr);
        CGumpManager::DeleteGump(CGumpManager::questArrow);
        delete GraphicManager::pMapGump;
        GraphicManager::pMapGump = nullptr;
        g_gameAreaX = g_gameAreaY = 0;
        g_viewX = g_viewY = 0;
        g_bInWorld = false;
        SetWorldPacketSink(nullptr);
    }

    // The player at (x, y) in the middle of the play window.
    static void CenterOn(int x, int y) {
        MapManager::position = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0};
        // The view is zeroed before the conversion so that an offset from an earlier call cannot
        // enter the result. Taking 320 and 240 off the point then puts the tile at the middle of
        // 640 x 480.
        g_viewX = g_viewY = 0;
        int px = 0, py = 0;
        GraphicManager::TileToScreen(x, y, &px, &py);
        g_viewX = px - 320;
        g_viewY = py - 240;
    }
    // The arrow toward (x, y), shown, after one update.
    static PointerGump* Toward(int x, int y) {
        // The last argument shows the arrow with 1 and hides it with 0. The update is needed
        // before a test looks at the arrow, since it is what turns and places it.
        CGumpManager::SetQuestArrow(x, y, 1);
        auto* arrow = static_cast<PointerGump*>(CGumpManager::questArrow);
        arrow->Update();
        return arrow;
    }
    // Whether the frame shows the art as it is.
    static bool ShowsArt(const PointerGump* arrow, int art) {
        // Rows are stepped by the frame's own width, while the loops run over the window's size.
        // An arrow of size 0 would pass without a single comparison, so callers should know the
        // size is not 0.
        const FrameBitmap* f = arrow->Frame(0);
        for (int y = 0; y < arrow->height; ++y)
            for (int x = 0; x < arrow->width; ++x)
                if (f->Pixels()[y * f->width + x] != GetGumpArtPixel(art, x, y)) return false;
        return true;
    }
    static void ClearScreen() { std::fill_n(g_backBuffer, g_screenWidth * g_screenHeight, Color16{0}); }
    // True only if every pixel of the back buffer is 0, so it tells something about a draw only
    // after ClearScreen.
    static bool ScreenEmpty() {
        return std::all_of(g_backBuffer, g_backBuffer + g_screenWidth * g_screenHeight, [](Color16 p) { return p == 0; });
    }
    // The origin (20, 10) differs in x and y, so swapped or forgotten offsets show up in the
    // expected places. TearDown deletes the map gump and zeroes the origin.
    static void MakeGameView() {
        GraphicManager::pMapGump = new CMapGump;
        g_gameAreaX = 20;
        g_gameAreaY = 10;
    }
};

TEST(PointerArt, SectorsOfTheDirection) {
    // The expected numbers fit 4501 + angle / 32 with the division cut toward zero. That makes the
    // sector around 0 cover 63 angles, -31 to 31, while 128 to 159 is 32 wide: 159 / 32 is 4 and
    // gives 4505, 160 / 32 is 5 and gives 4506.
    for (int angle = -31; angle <= 31; ++angle) EXPECT_EQ(PointerArtFor(angle), 4501) << angle;
    struct Case {
        int angle, art;
    };
    const Case cases[] = {{-63, 4500}, {-32, 4500}, {32, 4502}, {63, 4502}, {64, 4503}, {96, 4504},
                          {128, 4505}, {159, 4505}, {160, 4506}, {191, 4506}, {192, 4507}};
    for (const Case& c : cases) EXPECT_EQ(PointerArtFor(c.angle), c.art) << c.angle;
}

TEST_F(Pointer, TurnsTowardTheTargetFromThePlayer) {
    struct Case {
        int dx, dy, art;
    };
    // The first eight offsets go once around the player and meet each of the arts 4500 to 4507.
    // The last two are one tile off a straight line of twenty and must still fall in the sector of
    // 4501.
    const Case cases[] = {{0, -5, 4501}, {5, -5, 4502}, {5, 0, 4503}, {5, 5, 4504},  {0, 5, 4505},
                          {-5, 5, 4506}, {-5, 0, 4507}, {-5, -5, 4500}, {-1, -20, 4501}, {1, -20, 4501}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        PointerGump* arrow = Toward(100 + c.dx, 100 + c.dy);
        // The counter is reset so that the next update cannot be the eleventh, whose frame goes
        // through the hue and would not match the plain art.
        arrow->blinkCounter = 0;
        arrow->Update();
        EXPECT_EQ(arrow->width, kArrowSize);
        EXPECT_TRUE(ShowsArt(arrow, c.art));
    }
}

TEST_F(Pointer, StandsAtItsTilesPlaceKeptInsideTheGameView) {
    int px = 0, py = 0;
    GraphicManager::TileToScreen(103, 98, &px, &py);
    PointerGump* arrow = Toward(103, 98);
    EXPECT_EQ(arrow->x, px) << "without a game view the play-window point";
    EXPECT_EQ(arrow->y, py);

    MakeGameView();
    arrow->Update();
    EXPECT_EQ(arrow->x, px + 20);
    EXPECT_EQ(arrow->y, py + 10);
    // The last left and top places at which the whole arrow still fits: the view's origin plus its
    // size, less the arrow's size.
    const int right = 20 + 640 - kArrowSize, bottom = 10 + 480 - kArrowSize;
    struct Case {
        int x, y, left, top; // the expected place; -1 anywhere inside
    };
    // Targets on the player's diagonal, such as (0, 0), lie straight above or below, so their left
    // place is not pinned to an edge. The value 65535 taken as a signed 16-bit number would be -1,
    // and (65535, 65535) would end at the top instead of the bottom.
    const Case cases[] = {{0, 0, -1, 10},         {65535, 65535, -1, bottom}, {65535, 0, right, bottom},
                          {0, 65535, 20, bottom}, {100, 0, right, 10},        {0, 100, 20, 10},
                          {300, 100, right, bottom}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        arrow = Toward(c.x, c.y);
        EXPECT_GE(arrow->x, 20);
        EXPECT_LE(arrow->x, right);
        EXPECT_GE(arrow->y, 10);
        EXPECT_LE(arrow->y, bottom);
        if (c.left >= 0) {
            EXPECT_EQ(arrow->x, c.left);
        }
        EXPECT_EQ(arrow->y, c.top);
    }
}

TEST_F(Pointer, AWindowLargerThanTheViewStandsAtItsLeftAndTopEdges) {
    // Art 4500 is made larger than the 640 x 480 view, so the right limit, 20 + 640 - 700 = -40,
    // falls left of the left edge; the left and top edges must win. The width stays 700 for the
    // target 65535 too, although that direction has another art.
    Start({{4500, 700, 500}});
    MakeGameView();
    for (int target : {0, 100, 65535}) {
        PointerGump* arrow = Toward(target, target);
        EXPECT_EQ(arrow->width, 700);
        EXPECT_EQ(arrow->x, 20);
        EXPECT_EQ(arrow->y, 10);
    }
}

TEST_F(Pointer, BlinksOnceEveryElevenUpdatesThroughItsHue) {
    // Toward is not used here because it already runs one update, which would shift the count by
    // one.
    CGumpManager::SetQuestArrow(100, 95, 1);
    auto* arrow = static_cast<PointerGump*>(CGumpManager::questArrow);
    std::vector<int> blinks;
    for (int update = 1; update <= 33; ++update) {
        arrow->Update();
        if (arrow->blinked) blinks.push_back(update);
    }
    EXPECT_EQ(blinks, (std::vector<int>{11, 22, 33}));
    // The blinking picture is the art's shape through hue 34; its transparent pixels stay 0.
    std::vector<Color16> art(static_cast<std::size_t>(kArrowSize) * kArrowSize), hued(art.size());
    DrawGumpArt(BlitSpanCopyWords, 4501, 0, 0, art.data(), kArrowSize, kArrowSize);
    SetCurrentHue(PointerGump::kBlinkHue);
    DrawGumpArt(BlitSpanHueKeyed, 4501, 0, 0, hued.data(), kArrowSize, kArrowSize);
    // If the hue left the art unchanged, the frame comparisons below could not tell a blink from
    // the plain picture.
    ASSERT_NE(art, hued);
    for (std::size_t i = 0; i < art.size(); ++i) EXPECT_EQ(hued[i] == 0, art[i] == 0) << i;
    // Copies kArrowSize squared pixels in one run, which matches the art's rows only while the
    // frame is exactly kArrowSize wide.
    const auto frame = [&] {
        const Color16* p = arrow->Frame(0)->Pixels();
        return std::vector<Color16>(p, p + art.size());
    };
    EXPECT_EQ(frame(), hued);
    arrow->Update();
    EXPECT_EQ(frame(), art);
}

// Packet 0xBA, then the gump manager's ticks and frames: the blinking frame shows the world
// around the arrow's shape, as the others do.
TEST_F(Pointer, TheBlinkFrameLeavesTheWorldAroundTheArrow) {
    gumptest::TopLevel("world", 0, 0, 640, 480); // every pixel 0x7C00
    constexpr Color16 kWorld = 0x7C00;
    GetPacketHandler(0xBA)(qxtest::AsHandled(qxtest::QuestArrowPacket(true, 104, 100)));
    auto* arrow = static_cast<PointerGump*>(CGumpManager::questArrow);
    ASSERT_NE(arrow, nullptr);
    MouseManager::OnMouseMove(639, 479); // the cursor out of the way
    bool sawBlink = false;
    for (int tick = 0; tick < 11; ++tick) {
        CGumpManager::Update();
        // Earlier frames are dropped before each draw, so the frame at index 0 is the one of this
        // tick.
        platform::headless::ClearFrames();
        CGumpManager::DrawAllGumps({0, 0, 640, 480}, true);
        const auto& shown = platform::headless::Frames().at(0);
        // Eleven ticks reach the blink, and this flag proves that a blinking frame was among those
        // compared.
        sawBlink |= arrow->blinked;
        for (int y = 0; y < kArrowSize; ++y)
            for (int x = 0; x < kArrowSize; ++x) {
                const Color16 p = shown.at(arrow->x + x, arrow->y + y);
                if (GetGumpArtPixel(4503, x, y) == 0) {
                    ASSERT_EQ(p, kWorld) << "tick " << tick << " at " << x << "," << y;
                } else {
                    ASSERT_NE(p, kWorld);
                }
            }
    }
    EXPECT_TRUE(sawBlink);
}

TEST_F(Pointer, DrawsOnlyInTheWorldAndWhileShownButAHiddenOneKeepsMoving) {
    PointerGump* arrow = Toward(104, 100);
    g_bInWorld = false;
    ClearScreen();
    arrow->Draw({0, 0, 640, 480});
    EXPECT_TRUE(ScreenEmpty()) << "nothing before the world is entered";
    g_bInWorld = true;
    arrow->Draw({0, 0, 640, 480});
    const int cx = arrow->x + kArrowSize / 2, cy = arrow->y + kArrowSize / 2;
    EXPECT_EQ(*BackBufferPixel(cx, cy), GetGumpArtPixel(4503, kArrowSize / 2, kArrowSize / 2));
    EXPECT_NE(*BackBufferPixel(cx, cy), 0);

    // The coordinates 0, 0 that come with hiding must not replace the target, as the check of
    // targetX shows.
    CGumpManager::SetQuestArrow(0, 0, 0);
    const int x = arrow->x, y = arrow->y;
    // The player passes the target from x 100 to 106, so the direction turns from 4 tiles ahead to
    // 2 behind and the art from 4503 to 4507.
    CenterOn(106, 100);
    arrow->Update();
    EXPECT_NE(std::make_pair(arrow->x, arrow->y), std::make_pair(x, y)) << "the view moved, and so did the arrow";
    EXPECT_EQ(arrow->targetX, 104) << "hiding kept the target";
    EXPECT_TRUE(ShowsArt(arrow, 4507)) << "and it turned toward it";
    ClearScreen();
    arrow->Draw({0, 0, 640, 480});
    EXPECT_TRUE(ScreenEmpty());
}

TEST_F(Pointer, ClicksTellTheServerWhichButton) {
    PointerGump* arrow = Toward(104, 100);
    const int cx = arrow->x + kArrowSize / 2, cy = arrow->y + kArrowSize / 2;
    MouseManager::OnMouseMove(cx, cy);
    MouseManager::OnLButtonDown(cx, cy);
    EXPECT_EQ(MouseManager::GetCapture(), arrow);
    MouseManager::OnLButtonUp(cx, cy);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    MouseManager::OnRButtonDown(cx, cy);
    MouseManager::OnRButtonUp(cx, cy);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    // As built, the length still in the machine's order.
    EXPECT_EQ(g_sent, (std::vector<Bytes>{qxtest::AsHandled({0xBF, 0x00, 0x06, 0x00, 0x07, 0x00}),
                                          qxtest::AsHandled({0xBF, 0x00, 0x06, 0x00, 0x07, 0x01})}));
    EXPECT_FALSE(arrow->IsPointInside(0, 0)) << "a transparent corner is not the arrow";
    EXPECT_EQ(CGumpManager::questArrow, arrow) << "clicking does not close it";
}

TEST_F(Pointer, TheShardTellsTheClickBack) {
    // With the capturing sink removed, the click goes out through the client socket to the shard.
    SetWorldPacketSink(nullptr);
    qxtest::TestShard shard;
    shard.OnPacket([](qxtest::TestShard& s, const Bytes& p) { qxtest::AnswerFighting(s, p); });
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    PointerGump* arrow = Toward(104, 100);
    arrow->OnRButtonUp(0, 0);
    const std::string line = qxtest::QuestArrowClickLine(1);
    EXPECT_TRUE(qxtest::PollClientUntil([&] {
        const JournalEntry* e = TextManager::Newest();
        return e && e->text.find(line) != std::string::npos;
    }));
    // On the wire the length 6 is 0x00, 0x06, so the bytes are compared without AsHandled.
    EXPECT_EQ(shard.ReceivedPackets(), (std::vector<Bytes>{{0xBF, 0x00, 0x06, 0x00, 0x07, 0x01}}));
    // The fixture's TearDown does not delete the socket, so the test that connected does it and
    // clears the pointer.
    delete g_pClientSock;
    g_pClientSock = nullptr;
}

TEST_F(Pointer, AMissingArtMakesAnEmptyWindowThatDrawsNothing) {
    qxfix::InstallOptions options;
    auto& items = options.gameData.items[12];
    // The table is only lengthened, never cut, and the new slots are marked absent, so index 4500
    // can be written without disturbing existing entries.
    if (items.size() <= 4500) items.resize(4501, qxfix::IndexedItem::Absent());
    items[4500] = qxfix::IndexedItem::Of(Bytes{0, 0, 0, 0}, 0);
    qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
    // SetUp has already started with ordinary art, so the data, fonts, languages and screen are
    // started again over the new folder before Place puts the player back.
    qxtest::StartInstalledData();
    FontManager::startup();
    LanguageManager::startup();
    gumptest::StartScreen();
    Place();
    MakeGameView();
    PointerGump* arrow = Toward(104, 100);
    EXPECT_EQ(arrow->width, 0);
    EXPECT_EQ(arrow->height, 0);
    // A second update and a draw must also cope with a window of width and height 0.
    arrow->Update();
    ClearScreen();
    arrow->Draw({0, 0, 640, 480});
    EXPECT_TRUE(ScreenEmpty());
    EXPECT_FALSE(arrow->IsPointInside(0, 0));
}

} // namespace
