// Cursor ids, the shape over the game view, the cursor art and the software cursor.
#include "core/CApp.h"
#include "core/BusyLock.h"
#include "core/Config.h"
#include "core/Utilities.h"
#include "core/WinApp.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/CursorArt.h"
#include "fixtures/InstallWriter.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "gumps/MouseState.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/PixelFormat.h"
#include "render/Surfaces.h"
#include "support/TestEnvironment.h"
#include "support/WorldPackets.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace hl = platform::headless;

namespace {

// Play window 640 x 480 at the game-area offset; its centre is (320, 240) plus the offset.
class CursorIds : public ::testing::Test {
protected:
    void SetUp() override {
        MouseManager::startup();
        g_bLoggedIn = true;
    }
    void TearDown() override {
        delete pPlayerObject;
        pPlayerObject = nullptr;
    }
    // The player is made on the first call and freed in TearDown. A change of war mode is followed
    // by PublishViewState(), so that the mouse manager works with the new flag.
    void setWarMode(bool on) {
        if (!pPlayerObject) pPlayerObject = new CPlayerMobile(1, 400, 0);
        pPlayerObject->warMode = on ? 1 : 0;
        MouseManager::PublishViewState();
    }
    int shapeAt(int x, int y) {
        MouseManager::OnMouseMove(x, y);
        return MouseManager::GetCurrentCursor();
    }
};

TEST_F(CursorIds, RequestsFollowLoginAndTheBusyCount) {
    g_bLoggedIn = false;
    MouseManager::SetCursor(19);
    EXPECT_EQ(MouseManager::GetCursor(), 17) << "before the login every request is the default";
    // Being busy outranks the missing login: the request gives 20 here, where without the push it
    // would give 17.
    MouseManager::PushBusy();
    MouseManager::SetCursor(0);
    EXPECT_EQ(MouseManager::GetCursor(), 20);
    MouseManager::PopBusy();

    g_bLoggedIn = true;
    MouseManager::SetCursor(19);
    EXPECT_EQ(MouseManager::GetCursor(), 19);
    MouseManager::PushBusy();
    MouseManager::PushBusy();
    MouseManager::SetCursor(0);
    EXPECT_EQ(MouseManager::GetCursor(), 20);
    MouseManager::PopBusy();
    MouseManager::SetCursor(0);
    EXPECT_EQ(MouseManager::GetCursor(), 20) << "still busy";
    MouseManager::PopBusy();
    MouseManager::PopBusy(); // below 0 stays 0
    MouseManager::SetCursor(0);
    EXPECT_EQ(MouseManager::GetCursor(), 0);
    // Had the extra pop taken the count to -1, this push would bring it back to 0 and the request
    // would not give the busy cursor.
    MouseManager::PushBusy();
    MouseManager::SetCursor(0);
    EXPECT_EQ(MouseManager::GetCursor(), 20) << "one push after the extra pop makes it busy again";

    // A request for the busy cursor counts as a push.
    MouseManager::PopBusy();
    MouseManager::SetCursor(20);
    MouseManager::SetCursor(0);
    EXPECT_EQ(MouseManager::GetCursor(), 20);
}

TEST_F(CursorIds, ResetForTypeChoosesTheDirectionArrowsForItemTargets) {
    for (int id = 0; id <= 40; ++id) {
        // 5 is neither of the two expected answers, so a reset that does nothing is noticed.
        MouseManager::SetCursor(5);
        ResetCursorForType(id);
        // Two blocks of eight ids give the arrows; the loop's range takes in their neighbours 0,
        // 9, 30 and 39, which must give 17.
        const bool arrows = (id >= 1 && id <= 8) || (id >= 31 && id <= 38);
        EXPECT_EQ(MouseManager::GetCursor(), arrows ? 0 : 17) << "type " << id;
    }
}

TEST_F(CursorIds, DirectionFromTheCentre) {
    struct Case {
        int dx, dy, direction;
    };
    // Directions run clockwise from 0 for up, and a negative dy is up. The last two cases mark the
    // edge between straight and diagonal: at dx 10, a dy of -21 is more than twice as long and
    // stays 0, while -20 is exactly twice as long and already gives 1. The centre itself gives 0.
    for (const Case& c : {Case{0, 0, 0}, Case{0, -50, 0}, Case{30, -50, 1}, Case{50, 0, 2}, Case{50, 50, 3},
                          Case{0, 50, 4}, Case{-50, 50, 5}, Case{-50, 0, 6}, Case{-50, -50, 7}, Case{10, -21, 0},
                          Case{10, -20, 1}}) {
        MouseManager::OnMouseMove(320 + c.dx, 240 + c.dy);
        EXPECT_EQ(MouseManager::GetDirectionFromCenter(false), c.direction) << c.dx << "," << c.dy;
    }
    g_gameAreaX = 100;
    MouseManager::PublishViewState();
    // With the area moved right by 100, its centre is at (420, 240) and x 50 lies outside it.
    // Passing true drops the area check, and the point 370 pixels left of the centre gives 6.
    MouseManager::OnMouseMove(50, 240);
    EXPECT_EQ(MouseManager::GetDirectionFromCenter(false), -1) << "left of the game area";
    EXPECT_EQ(MouseManager::GetDirectionFromCenter(true), 6);
}

TEST_F(CursorIds, WalkingEllipseBoundary) {
    // 16 * 160^2 = 409600 is still near; 161 is outside.
    MouseManager::OnMouseMove(320, 240 + 160);
    EXPECT_TRUE(MouseManager::IsNearCenter());
    MouseManager::OnMouseMove(320, 240 + 161);
    EXPECT_FALSE(MouseManager::IsNearCenter());
}

TEST_F(CursorIds, ShapeOverTheGameViewInAndOutOfWarMode) {
    struct Case {
        int request, x, y;
        bool war;
        int cursor;
    };
    // A row is put together from parts: the direction, 8 more near the centre, and 23 more outside
    // war mode. At (320, 400) that is 4 + 8 + 23 = 35. Outside the game area the request for 0
    // turns into 17, in peace 17 + 23 = 40; the targeting and busy cursors shift the same way, 19
    // to 42 and 20 to 43.
    for (const Case& c : {
             Case{0, 320, 400, false, 4 + 8 + 23}, // near, below
             Case{0, 320, 401, false, 4 + 23},     // far, below
             Case{0, 320, 401, true, 4},
             Case{0, 700, 240, true, 17}, // outside the game area
             Case{0, 700, 240, false, 40},
             Case{19, 320, 240, true, 19}, // targeting
             Case{19, 320, 240, false, 42},
             Case{20, 100, 100, false, 43}, // busy
         }) {
        setWarMode(c.war);
        MouseManager::SetCursor(c.request);
        EXPECT_EQ(shapeAt(c.x, c.y), c.cursor) << c.request << " at " << c.x << "," << c.y << (c.war ? " war" : "");
        // Takes back the push that the request for 20 made; for the other cases the count is 0 and
        // stays there.
        MouseManager::PopBusy();
    }
}

TEST_F(CursorIds, NoPlayerCountsAsPeace) {
    MouseManager::SetCursor(17);
    EXPECT_EQ(shapeAt(10, 10), 40);
}

// The cursor art of the fixture in the data cache.
class CursorArt : public ::testing::Test {
protected:
    void SetUp() override { install(qxfix::InstallOptions{}); }
    // Kept apart from SetUp so that a test can install different art over the standard set. The
    // folder has to be written before the data is started, and LoadCursors() is left to the test,
    // which calls it once its own art is in place.
    void install(const qxfix::InstallOptions& options) {
        qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
        qxtest::StartInstalledData();
        MouseManager::startup();
        g_bLoggedIn = true;
    }
    // Current cursor becomes the row for the request at the centre (peace).
    void choose(int request) {
        MouseManager::SetCursor(request);
        MouseManager::OnMouseMove(320, 240);
    }
};

TEST_F(CursorArt, HotSpotsComeFromTheMarkers) {
    MouseManager::LoadCursors();
    MouseManager::EnableSoftwareCursor(true);
    choose(17); // row 40, art 0x6073: the pointer, hot spot (1, 1)
    ASSERT_EQ(MouseManager::GetCurrentCursor(), 40);
    // The hot spot (1, 1) is subtracted when the place is stored, giving (199, 99), and added back
    // by GetPosition(), so the two cancel out.
    MouseManager::OnMouseMove(200, 100);
    int x = 0, y = 0;
    MouseManager::GetPosition(&x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);

    // The stored point is the image's corner (199, 99); the cross's hot spot (12, 12) now adds to it.
    MouseManager::SetCursor(19);
    // The shape is changed with no mouse move, so the stored corner stays and the hot spot alone
    // differs: 199 + 12 = 211 and 99 + 12 = 111.
    MouseManager::UpdateCursorShape();
    ASSERT_EQ(MouseManager::GetCurrentCursor(), 42);
    MouseManager::GetPosition(&x, &y);
    EXPECT_EQ(x, 211);
    EXPECT_EQ(y, 111);

    hl::SetCursorPos(211, 111);
    MouseManager::TrackCursor(); // takes the snapshot; without a back buffer nothing is drawn
    int w = 0, h = 0;
    MouseManager::GetDrawnCursorSize(&w, &h);
    const qxfix::CursorPicture cross = qxfix::MakeCursorPicture(0x6076 - qxfix::kFirstCursorArt);
    EXPECT_EQ(w, cross.width);
    EXPECT_EQ(h, cross.height);
}

TEST_F(CursorArt, TheYMarkerOpensTheFirstRunOfItsRowWhereverThatStarts) {
    // The cross drawn without a marker column: the first run of row 9 starts at column 2 with green.
    constexpr int kSide = 26;
    constexpr std::uint16_t kLine = 0x2108, kFill = 0x7C00;
    std::vector<std::uint16_t> pixels(kSide * kSide, 0);
    for (int x = 0; x < kSide; ++x) pixels[x] = x == 12 ? qxfix::kHotSpotMarker : kLine;
    // Row 0 carries the x marker at column 12. The rows below start at column 2, with columns 0
    // and 1 left at 0, so the marker for y is the first drawn pixel of row 9 and not a pixel in
    // column 0.
    for (int y = 1; y < kSide; ++y)
        for (int x = 2; x < kSide - 1; ++x) pixels[y * kSide + x] = y == 9 && x == 2 ? qxfix::kHotSpotMarker : kFill;
    qxfix::InstallOptions options;
    options.cursorArt = false;
    qxfix::AddCursorArt(options.gameData);
    options.gameData.items[4][0x6076] = qxfix::IndexedItem::Of(qxfix::MakeStaticArtFromPixels(kSide, kSide, pixels));
    install(options);
    MouseManager::LoadCursors();
    choose(17);
    MouseManager::OnMouseMove(200, 100); // the pointer's hot spot (1, 1): the corner at (199, 99)
    MouseManager::SetCursor(19);
    MouseManager::UpdateCursorShape();
    ASSERT_EQ(MouseManager::GetCurrentCursor(), 42);
    int x = 0, y = 0;
    MouseManager::GetPosition(&x, &y);
    EXPECT_EQ(x, 199 + 12);
    EXPECT_EQ(y, 99 + 9);
}

TEST_F(CursorArt, MissingArtLeavesRowsUnloadedAndPositionsUncorrected) {
    qxfix::InstallOptions options;
    options.cursorArt = false;
    install(options);
    MouseManager::LoadCursors();
    MouseManager::EnableSoftwareCursor(true);
    choose(17);
    MouseManager::OnMouseMove(200, 100);
    // With no picture the row has no hot spot, so the corner and the pointer's place are the same
    // point and a change of cursor leaves the position alone.
    MouseManager::SetCursor(19);
    MouseManager::UpdateCursorShape();
    int x = 0, y = 0;
    MouseManager::GetPosition(&x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);
    hl::SetCursorPos(200, 100);
    MouseManager::TrackCursor();
    int w = -1, h = -1;
    MouseManager::GetDrawnCursorSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

// The software cursor in presented frames and on the screen.
class SoftwareCursor : public CursorArt {
protected:
    void SetUp() override {
        CursorArt::SetUp();
        // Has to be set before CreateMainWindow(), which starts the cursor timer when it is on; a
        // running timer would draw at moments the test does not control.
        cfg::MouseThread = false; // no timer: the test draws
        ASSERT_TRUE(CWinApp::CreateMainWindow(0, 0, "", 1));
        ASSERT_NE(g_backBuffer, nullptr);
        hl::ClearFrames();
    }
    void start() {
        MouseManager::LoadCursors();
        MouseManager::EnableSoftwareCursor(true);
        choose(19);
    }
    // The value changes with the place, so a shifted copy does not match. The mask clears the
    // lowest bit of the three colours and the 1 is put in after it, which keeps the result from
    // being 0, the value that stands for see-through in the cursor picture: background(0, 0) is 1.
    static std::uint16_t background(int x, int y) { return static_cast<std::uint16_t>((x * 7 + y * 13) & 0x7BDE) | 1; }
    void fillBackBuffer() {
        for (int y = 0; y < g_screenHeight; ++y)
            for (int x = 0; x < g_screenWidth; ++x) g_backBuffer[y * g_screenWidth + x] = background(x, y);
    }
    // The cross of the peace set as drawn: markers and the last column cut off.
    static std::uint16_t crossPixel(int x, int y) {
        const auto p = qxfix::MakeCursorPicture(0x6076 - qxfix::kFirstCursorArt);
        // Row 0 and column 0 hold the markers and the last column is cut off; these and points
        // outside the picture give 0, which the callers take as see-through. The last row is
        // drawn.
        if (x < 1 || y < 1 || x >= p.width - 1 || y >= p.height) return 0;
        return p.pixels[y * p.width + x];
    }
    void expectCursorAt(const hl::Frame& f, int left, int top, std::uint16_t (*under)(int, int)) {
        const auto p = qxfix::MakeCursorPicture(0x6076 - qxfix::kFirstCursorArt);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const std::uint16_t c = crossPixel(x, y);
                ASSERT_EQ(f.at(left + x, top + y), c ? c : under(left + x, top + y)) << x << "," << y;
            }
    }
};

TEST_F(SoftwareCursor, PresentedFrameCarriesTheCursorAndTheBackBufferNeverKeepsIt) {
    start();
    fillBackBuffer();
    hl::SetCursorPos(112, 62); // hot spot (12, 12): the image's corner at (100, 50)
    PresentBackBuffer();
    ASSERT_EQ(hl::Frames().size(), 1u);
    expectCursorAt(hl::Frames()[0], 100, 50, &background);
    for (int y = 0; y < g_screenHeight; ++y)
        for (int x = 0; x < g_screenWidth; ++x)
            ASSERT_EQ(g_backBuffer[y * g_screenWidth + x], background(x, y)) << x << "," << y;
}

TEST_F(SoftwareCursor, ScreenPixelsFollowTheGameAreaOffsetAndTheEdges) {
    start();
    g_gameAreaX = 20;
    g_gameAreaY = 10;
    fillBackBuffer();
    // Half off the left edge: only the visible part is written and taken back.
    hl::SetCursorPos(2, 300);
    PresentBackBuffer();
    ASSERT_FALSE(hl::Frames().empty());
    const auto& f = hl::Frames().back();
    // Screen pixel (X, Y) shows back-buffer element (e + Y * W + X) mod W * H, e = -(W * 10 + 20).
    const auto shown = [](int x, int y) {
        const int w = g_screenWidth, total = w * g_screenHeight;
        // In C++ the remainder of a negative number is negative or 0, hence the added total and
        // the second remainder. At 640 x 480 the offset e is -6420, so pixel (0, 0) shows element
        // 307200 - 6420 = 300780, which is (620, 469) in the back buffer.
        const int i = ((y * w + x - (w * 10 + 20)) % total + total) % total;
        return background(i % w, i / w);
    };
    // The corner is at 2 - 12 = -10, so 26 - 10 = 16 columns are visible and screen column x shows
    // picture column x + 10.
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::uint16_t c = crossPixel(x + 10, y);
            ASSERT_EQ(f.at(x, 288 + y), c ? c : shown(x, 288 + y)) << x << "," << y;
        }
    for (int y = 0; y < g_screenHeight; ++y)
        for (int x = 0; x < g_screenWidth; ++x) ASSERT_EQ(g_backBuffer[y * g_screenWidth + x], background(x, y));
}

TEST_F(SoftwareCursor, TimerDrawingPutsBackWhatWasUnderTheCursor) {
    start();
    // Switched on after the window was made, so no timer is running and the test's own calls do
    // the drawing.
    cfg::MouseThread = true;
    std::vector<std::uint16_t> screen(static_cast<std::size_t>(g_screenWidth) * g_screenHeight);
    for (int y = 0; y < g_screenHeight; ++y)
        for (int x = 0; x < g_screenWidth; ++x) screen[y * g_screenWidth + x] = background(x, y);
    platform::BlitToWindow(0, 0, g_screenWidth, g_screenHeight, screen.data(), g_screenWidth, 0, 0,
                           platform::PixelFormat::RGB555);

    MouseManager::OnMouseMove(112, 62);
    MouseManager::DrawCursor(true);
    expectCursorAt(hl::CurrentWindowImage(), 100, 50, &background);
    EXPECT_FALSE(MouseManager::IsCursorChanged());

    MouseManager::OnMouseMove(312, 262);
    MouseManager::DrawCursor(true);
    const hl::Frame f = hl::CurrentWindowImage();
    expectCursorAt(f, 300, 250, &background);
    // These 26 x 26 pixels are the first cursor's place; they match if the second draw put back
    // what the first one had covered.
    for (int y = 50; y < 76; ++y)
        for (int x = 100; x < 126; ++x) ASSERT_EQ(f.at(x, y), background(x, y)) << x << "," << y;
}

TEST_F(SoftwareCursor, WarModeArtIsTintedByTheCombatColour) {
    cfg::CombatHueColor = Rgb5(0, 31, 16);
    start();
    pPlayerObject = new CPlayerMobile(1, 400, 0);
    pPlayerObject->warMode = 1;
    MouseManager::PublishViewState();
    MouseManager::OnMouseMove(112, 62); // row 19, the war set's cross
    ASSERT_EQ(MouseManager::GetCurrentCursor(), 19);
    fillBackBuffer();
    hl::SetCursorPos(112, 62);
    PresentBackBuffer();
    const auto p = qxfix::MakeCursorPicture(0x605F - qxfix::kFirstCursorArt);
    const std::uint16_t fill = p.pixels[12 * p.width + 18]; // inside the horizontal bar
    // The tint scales the combat colour by the picture's red level, so a level of 31 would give 31
    // * 31 / 32 = 30 for green and 31 * 16 / 32 = 15 for blue.
    const int i = Red5(fill);
    ASSERT_FALSE(hl::Frames().empty());
    EXPECT_EQ(hl::Frames().back().at(100 + 18, 50 + 12), Rgb5(0, i * 31 / 32, i * 16 / 32));
    delete pPlayerObject;
    pPlayerObject = nullptr;
}

TEST_F(SoftwareCursor, OutsideWarModeOnAnotherMapTheArtTakesTheMapTint) {
    start();
    // The map changes after the art was loaded, so the tinted set has to be picked when the cursor
    // is drawn.
    MapManager::mapNumber = 1;
    fillBackBuffer();
    hl::SetCursorPos(112, 62);
    PresentBackBuffer();
    const HueRecord* hue = HueManager::Find(50);
    ASSERT_NE(hue, nullptr);
    const std::uint16_t fill = crossPixel(18, 12);
    ASSERT_FALSE(hl::Frames().empty());
    EXPECT_EQ(hl::Frames().back().at(100 + 18, 50 + 12), hue->colors[Red5(fill)]);
}

TEST_F(SoftwareCursor, TheFacetOfTheExtendedCommandSwitchesToTheMapTintedSet) {
    start();
    MapManager::mapNumber = 0;
    // The bytes after 0xBF are the sub-command 0x0008 and the new map, 1. With the map at 0
    // beforehand, the tint has to come from handling the packet.
    const qxtest::Bytes facet = qxtest::AsHandled(qxtest::Variable(0xBF, {0x00, 0x08, 0x01}));
    GetPacketHandler(0xBF)(facet);
    fillBackBuffer();
    hl::SetCursorPos(112, 62);
    PresentBackBuffer();
    const HueRecord* hue = HueManager::Find(50);
    ASSERT_NE(hue, nullptr);
    ASSERT_FALSE(hl::Frames().empty());
    EXPECT_EQ(hl::Frames().back().at(100 + 18, 50 + 12), hue->colors[Red5(crossPixel(18, 12))]);
}

// Waits for a state of the other threads; one that never comes ends the program, which cannot
// unwind threads stuck on each other.
template <class State> void awaitOrQuit(State state, const char* failure) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!state()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ADD_FAILURE() << failure;
            // _Exit ends the process without running destructors. Unwinding would destroy
            // std::thread objects that are still joinable, which calls std::terminate, and joining
            // them would hang.
            std::_Exit(1);
        }
        std::this_thread::yield();
    }
}

// Quitting kills the cursor timer outside the surface lock: a timer call on its way to that lock
// (here held up on the position section) finishes, and then the quit path goes on.
TEST(CursorTimer, QuittingWhileATimerCallWaitsToDrawDoesNotDeadlock) {
    cfg::MouseThread = true;
    g_pBusyLock = new BusyLock;
    ASSERT_TRUE(CWinApp::CreateMainWindow(0, 0, "", 1));
    ASSERT_NE(g_cursorTimerId, 0u);
    MouseManager::startup();
    MouseManager::EnableSoftwareCursor(true);
    MouseManager::OnMouseMove(10, 10);
    hl::SetCursorPos(300, 200); // the timer call sees a move and draws

    std::atomic<bool> held{false}, release{false};
    // This thread holds the position section until release is set, and the test waits for held
    // before it starts the timer call, so the call cannot get past that section first.
    std::thread holder([&] {
        platform::CriticalSectionLock lock(mousestate::positionSection);
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!held) std::this_thread::yield();
    std::thread timer([] { hl::FireTimers(); });
    // Once the call has taken the busy flag it is firing: the timer's stop waits for it.
    const auto busy = [] {
        platform::CriticalSectionLock lock(g_pBusyLock->section);
        return g_pBusyLock->busy;
    };
    awaitOrQuit(busy, "the timer call never took the busy flag");

    // A join has no time limit, so the promise is what lets the test stop waiting for the quit
    // path after ten seconds.
    std::promise<void> stopped;
    std::thread quitting([&] {
        CWinApp::StopCursorTimer();
        stopped.set_value();
    });
    awaitOrQuit([] { return hl::TimerKillsWaiting() > 0; }, "the quit path never came to wait for the call");
    // Let go now that the timer call has the busy flag and the stop is waiting for the call; an
    // earlier release could let the call finish before the two ever met.
    release = true;
    if (stopped.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the quit path is stuck behind the timer call";
        std::_Exit(1);
    }
    quitting.join();
    timer.join();
    holder.join();
    EXPECT_EQ(g_cursorTimerId, 0u);
    int x = 0, y = 0;
    MouseManager::GetPosition(&x, &y);
    EXPECT_EQ(x, 300) << "the waiting call ran to its end";
}

} // namespace
