// The picture fits the window the client has: through switches to full screen and back (granted or
// refused by the display), and when the window shrinks under a world view moved by its edges.
#include "core/CApp.h"
#include "core/Config.h"
#include "core/WinApp.h"
#include "core/WinMain.h"
#include "gumps/GumpManager.h"
#include "gumps/MapGump.h"
#include "gumps/MouseManager.h"
#include "net/ClientSock.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "support/GumpTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace {

constexpr std::uint16_t kEdgeColour = 0x03E0;
constexpr int kEdgeArtSide = 8;

// A picture no scaling or shift leaves as it is.
Color16 pattern(int x, int y) { return static_cast<Color16>(((x * 7 + y * 13) & 0x7FFF) | 1); }

class WindowFit : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start({gumptest::Art{2700, kEdgeArtSide, kEdgeArtSide, {}, kEdgeColour},
                         gumptest::Art{2701, kEdgeArtSide, kEdgeArtSide, {}, kEdgeColour}});
        g_pClientSock = &sock;
    }
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
        delete GraphicManager::pMapGump;
        GraphicManager::pMapGump = nullptr;
        g_pClientSock = nullptr;
    }

    // What the main loop does with the queued messages.
    static void pump() {
        Msg msg;
        while (PeekMessage(&msg, true) && msg.message != WM_QUIT) DispatchQueuedMessage(msg);
    }
    // Alt+Enter as the keyboard gives it: the accelerator sees Alt held when Enter goes down.
    static void altEnter() {
        headless::PushKeyDown(VK_MENU);
        headless::PushKeyDown(VK_RETURN);
        pump();
        headless::PushKeyUp(VK_RETURN);
        headless::PushKeyUp(VK_MENU);
        pump();
    }
    static headless::Frame frame() {
        GraphicManager::DrawFrame();
        return headless::CurrentWindowImage();
    }
    static std::string savedFullScreen() {
        const std::string cfgText = qxtest::ReadFile(std::string(CApp::installPath) + "qx.cfg");
        if (cfgText.find("\r\nFullScreen=on\r\n") != std::string::npos) return "on";
        if (cfgText.find("\r\nFullScreen=off\r\n") != std::string::npos) return "off";
        return "";
    }
    // The pattern gump's pixels at the frame's (left, top), none of them moved or scaled.
    static int patternMisses(const headless::Frame& f, int left, int top, int width, int height) {
        int misses = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (f.at(left + x, top + y) != pattern(x, y)) ++misses;
        return misses;
    }

    CClientSock sock;
};

} // namespace

TEST_F(WindowFit, AltEnterTwiceLeavesAPictureThatFitsTheWindow) {
    struct Case {
        const char* name;
        bool granted, inWorld;
        int windowW, windowH;     // before the switch, and again after the second press
        int fullW, fullH;         // the picture while in full screen
    };
    const Case cases[] = {
        {"main menu, granted", true, false, 640, 480, 640, 480},
        {"main menu, refused", false, false, 640, 480, 640, 480},
        {"world in a larger window, granted", true, true, 1024, 768, 800, 600},
        {"world in a larger window, refused", false, true, 1024, 768, 1024, 768},
    };
    auto* picture = new gumptest::TestGump("picture", 0, 0, 640, 480, pattern);
    picture->keyed = false;
    picture->AddToParent(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_bLoggedIn = c.inWorld;
        cfg::AllowWindowResize = true;
        std::snprintf(cfg::FullScreenRes, sizeof cfg::FullScreenRes, "800x600");
        headless::SetFullScreenModes(c.granted ? std::vector<std::pair<int, int>>{{640, 480}, {800, 600}}
                                               : std::vector<std::pair<int, int>>{});
        headless::PushSize(c.windowW, c.windowH);
        pump();
        const std::string savedBefore = savedFullScreen();

        altEnter();
        EXPECT_EQ(IsFullScreenActive(), c.granted);
        EXPECT_EQ(cfg::FullScreen, c.granted);
        EXPECT_EQ(savedFullScreen(), c.granted ? "on" : savedBefore);
        headless::Frame f = frame();
        ASSERT_EQ(f.width, c.fullW);
        ASSERT_EQ(f.height, c.fullH);
        EXPECT_EQ(patternMisses(f, 0, 0, 640, 480), 0);

        altEnter();
        EXPECT_FALSE(IsFullScreenActive());
        EXPECT_FALSE(cfg::FullScreen);
        EXPECT_EQ(savedFullScreen(), c.granted ? "off" : savedBefore);
        int w = 0, h = 0;
        GetClientSize(g_hMainWnd, &w, &h);
        EXPECT_EQ(w, c.windowW);
        EXPECT_EQ(h, c.windowH);
        f = frame();
        ASSERT_EQ(f.width, c.windowW);
        ASSERT_EQ(f.height, c.windowH);
        EXPECT_EQ(patternMisses(f, 0, 0, 640, 480), 0);
    }
}

// A window manager that never carries the switch out: the display had let it pend, refuses it after
// all, and the client is a window again as after a refusal, with FullScreen off; the next press is
// a switch like any other.
TEST_F(WindowFit, ASwitchRefusedAfterItPendedLeavesTheWindowAndFullScreenOff) {
    auto* picture = new gumptest::TestGump("picture", 0, 0, 640, 480, pattern);
    picture->keyed = false;
    picture->AddToParent(nullptr);
    g_bLoggedIn = true;
    cfg::AllowWindowResize = true;
    std::snprintf(cfg::FullScreenRes, sizeof cfg::FullScreenRes, "800x600");
    headless::SetFullScreenModes({{640, 480}, {800, 600}});
    headless::PushSize(1024, 768);
    pump();

    altEnter();
    ASSERT_TRUE(IsFullScreenActive());
    ASSERT_EQ(frame().width, 800);
    headless::RefusePendingFullScreen();
    pump();
    EXPECT_FALSE(IsFullScreenActive());
    EXPECT_FALSE(cfg::FullScreen);
    EXPECT_EQ(savedFullScreen(), "off");
    int w = 0, h = 0;
    GetClientSize(g_hMainWnd, &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    headless::Frame f = frame();
    ASSERT_EQ(f.width, 1024);
    ASSERT_EQ(f.height, 768);
    EXPECT_EQ(patternMisses(f, 0, 0, 640, 480), 0);

    altEnter();
    EXPECT_TRUE(IsFullScreenActive());
    EXPECT_EQ(savedFullScreen(), "on");
    f = frame();
    ASSERT_EQ(f.width, 800);
    EXPECT_EQ(patternMisses(f, 0, 0, 640, 480), 0);
}

// The world view dragged by its right edge into a larger window, then the window made small again:
// the view comes back inside the window and its edges leave the picture.
TEST_F(WindowFit, ShrinkingTheWindowBringsAMovedWorldViewBackInside) {
    cfg::AllowWindowResize = true;
    GraphicManager::pMapGump = new CMapGump;
    auto* world = new gumptest::TestGump("world", 0, 0, 640, 480, pattern);
    world->keyed = false;
    world->gameArea = true;
    world->AddToParent(nullptr);
    headless::PushSize(1024, 768);
    pump();
    ASSERT_EQ(g_screenWidth, 1024);

    const int grabX = 640 + kEdgeArtSide / 2, grabY = 200;
    headless::PushLButton(true, grabX, grabY);
    pump();
    for (int step = 1; step <= 4; ++step) {
        const int x = grabX + 156 * step / 4, y = grabY + 100 * step / 4;
        headless::SetCursorPos(x, y);
        MouseManager::OnMouseMove(x, y);
        MouseManager::Update();
    }
    headless::PushLButton(false, grabX + 156, grabY + 100);
    pump();
    ASSERT_EQ(g_gameAreaX, 156);
    ASSERT_EQ(g_gameAreaY, 100);
    EXPECT_EQ(patternMisses(frame(), 156, 100, 640, 480), 0);

    // Each smaller window keeps as much of the move as it has room for.
    struct Shrink {
        int w, h, wantX, wantY;
    };
    headless::Frame f;
    for (const Shrink& s : {Shrink{700, 540, 60, 60}, Shrink{640, 480, 0, 0}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        headless::PushSize(s.w, s.h);
        pump();
        EXPECT_EQ(g_gameAreaX, s.wantX);
        EXPECT_EQ(g_gameAreaY, s.wantY);
        f = frame();
        ASSERT_EQ(f.width, s.w);
        ASSERT_EQ(f.height, s.h);
        EXPECT_EQ(patternMisses(f, s.wantX, s.wantY, 640, 480), 0);
    }
    EXPECT_EQ(std::count(f.pixels.begin(), f.pixels.end(), kEdgeColour), 0)
        << "the edges lie outside a window of the world view's size";
}
