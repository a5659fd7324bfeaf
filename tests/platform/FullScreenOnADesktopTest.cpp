// The SDL backend on an X server of the test's own: Alt+Enter through the keyboard, twice each way,
// and what the window system then shows, read from the server itself.
#include "ClientOnADesktop.h"
#include "core/CApp.h"
#include "core/WinApp.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "support/TestEnvironment.h"

#include <cstdint>
#include <string>
#include <utility>

using namespace platform;
using qxtest::TestDesktop;
using qxtest::WindowOnScreen;

namespace {

constexpr int kPictureW = 640, kPictureH = 480, kMark = 40;
constexpr Color16 kRed = 0x7C00, kGreen = 0x03E0, kBlue = 0x001F, kGrey = 0x4210;

// Grey with a mark in three corners (the cursor may stand in the fourth): where the marks show on
// the screen tells whether the picture fills the window, neither cut nor smaller.
Color16 marked(int x, int y) {
    const bool right = x >= kPictureW - kMark, bottom = y >= kPictureH - kMark;
    if (right && y < kMark) return kGreen;
    if (right && bottom) return kRed;
    if (x < kMark && bottom) return kBlue;
    return kGrey;
}

char colourName(std::uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    auto high = [](int c) { return c > 0xC0; };
    auto low = [](int c) { return c < 0x40; };
    if (high(r) && low(g) && low(b)) return 'r';
    if (low(r) && high(g) && low(b)) return 'g';
    if (low(r) && low(g) && high(b)) return 'b';
    auto near = [](int a, int c) { return a - c < 0x10 && c - a < 0x10; };
    if (!high(r) && !low(r) && near(r, g) && near(g, b)) return '-';
    return '?';
}

char colourName(Color16 c) { return c == kRed ? 'r' : c == kGreen ? 'g' : c == kBlue ? 'b' : '-'; }

class FullScreenOnADesktop : public ClientOnADesktop {
protected:
    void start(TestDesktop::Manager manager) {
        ClientOnADesktop::start(manager);
        if (HasFatalFailure()) return;
        auto* picture = new gumptest::TestGump("picture", 0, 0, kPictureW, kPictureH, marked);
        picture->keyed = false;
        picture->AddToParent(nullptr);
    }

    // Drawn and presented until the screen shows, at the window's place and size, the picture
    // scaled to it; the misses of the last look.
    std::string pictureMisses(const WindowOnScreen& w) {
        std::string misses;
        auto look = [&] {
            GraphicManager::DrawFrame();
            misses.clear();
            // Each mark's outer and inner corner, and the grey just inside it.
            const std::pair<int, int> points[] = {{kPictureW - 1, 0},          {kPictureW - kMark, kMark - 1},
                                                  {kPictureW - kMark - 1, kMark}, {kPictureW - 1, kPictureH - 1},
                                                  {kPictureW - kMark, kPictureH - kMark},
                                                  {kPictureW - kMark - 1, kPictureH - kMark - 1},
                                                  {0, kPictureH - 1},          {kMark - 1, kPictureH - kMark},
                                                  {kMark, kPictureH - kMark - 1}};
            for (auto [px, py] : points) {
                const int sx = w.x + (2 * px + 1) * w.width / (2 * kPictureW);
                const int sy = w.y + (2 * py + 1) * w.height / (2 * kPictureH);
                const std::uint32_t rgb = desktop->PixelAt(sx, sy);
                const char want = colourName(marked(px, py)), got = colourName(rgb);
                if (got != want)
                    misses += "(" + std::to_string(px) + "," + std::to_string(py) + ") at (" + std::to_string(sx) +
                              "," + std::to_string(sy) + "): " + got + " " + std::to_string(rgb) + " for " + want + "; ";
            }
            return misses.empty();
        };
        waitUntil(look);
        return misses;
    }

    static std::string savedFullScreen() {
        const std::string text = qxtest::ReadFile(std::string(CApp::installPath) + "qx.cfg");
        if (text.find("\r\nFullScreen=on\r\n") != std::string::npos) return "on";
        if (text.find("\r\nFullScreen=off\r\n") != std::string::npos) return "off";
        return "";
    }
};

} // namespace

// The window manager carries each switch out, however long it takes: the first press goes full
// screen, the second gives the window back with its size, place and frame.
TEST_F(FullScreenOnADesktop, WithAWindowManagerEachPressSwitchesAndTheWindowComesBackAsItWas) {
    start(TestDesktop::Manager::Openbox);
    const WindowOnScreen window = desktop->Find(kTitle);
    EXPECT_EQ(pictureMisses(window), "");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        altEnter();
        const WindowOnScreen full = shownFullScreen();
        EXPECT_TRUE(IsFullScreenActive());
        EXPECT_TRUE(cfg::FullScreen);
        EXPECT_EQ(savedFullScreen(), "on");
        EXPECT_EQ(pictureMisses(full), "");

        altEnter();
        const WindowOnScreen back = backAs(window);
        EXPECT_FALSE(IsFullScreenActive());
        EXPECT_FALSE(cfg::FullScreen);
        EXPECT_EQ(savedFullScreen(), "off");
        EXPECT_EQ(pictureMisses(back), "");
    }
}

// Nothing carries a switch out: each press is refused at once, and the window stays as it is.
TEST_F(FullScreenOnADesktop, WithoutAWindowManagerEachPressIsRefusedAndTheWindowStays) {
    start(TestDesktop::Manager::None);
    const WindowOnScreen window = desktop->Find(kTitle);
    const std::string savedBefore = savedFullScreen();
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        altEnter();
        EXPECT_FALSE(IsFullScreenActive());
        EXPECT_FALSE(cfg::FullScreen);
        EXPECT_EQ(savedFullScreen(), savedBefore);
        const WindowOnScreen now = desktop->Find(kTitle);
        EXPECT_TRUE(now == window) << Describe(now) << " for " << Describe(window);
        EXPECT_EQ(pictureMisses(now), "");
    }
}

// A window manager that announces full-screen windows and never carries a switch out: the switch
// pends until the longest answer the backend waits for, then the client is a window again as after
// a refusal, with FullScreen off and the window as it was.
TEST_F(FullScreenOnADesktop, ASwitchNoWindowManagerCarriesOutIsRefusedInTheEnd) {
    start(TestDesktop::Manager::SilentAnnouncement);
    const WindowOnScreen window = desktop->Find(kTitle);
    altEnter();
    EXPECT_TRUE(waitUntil([] { return !IsFullScreenActive(); }));
    EXPECT_EQ(desktop->FullScreenRequests(), 1) << "the switch was asked for";
    EXPECT_FALSE(cfg::FullScreen);
    EXPECT_EQ(savedFullScreen(), "off");
    EXPECT_EQ(pictureMisses(backAs(window)), "");
}
