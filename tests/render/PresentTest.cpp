// Presenting the ring back buffer in a window and in full screen, on the headless backend.
#include "core/Config.h"
#include "core/WinApp.h"
#include "fixtures/InstallWriter.h"
#include "gumps/GumpManager.h"
#include "net/ClientSock.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/PixelFormat.h"
#include "render/Surfaces.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

namespace hl = platform::headless;

namespace {

// The multiplication wraps in 32 bits and the shift keeps the top 15, so neighbouring elements get
// unrelated values and a shift by one pixel or row shows up. The result always fits 5:5:5; element
// 1 gives 20251.
std::uint16_t pattern(int i) { return static_cast<std::uint16_t>((static_cast<std::uint32_t>(i) * 2654435761u) >> 17) & 0x7FFF; }

void fillPattern() {
    for (int i = 0; i < g_screenWidth * g_screenHeight; ++i) g_backBuffer[i] = pattern(i);
}

// Moves the ring offset to r (scrolling clears the exposed strips, so fill afterwards).
void setRing(int r) {
    // The ring starts from offset 0, so that scrolling by -r leaves it at exactly r whatever an
    // earlier step did.
    ResetRingAndScroll();
    ClearFullRedrawPending();
    DrawManager::ScrollView(-r, 0);
    ClearDirtyRects();
}

// Every screen pixel shows buffer element (d + row * W + column) mod W * H.
void expectUnrolled(const hl::Frame& frame, int d, bool widened = false) {
    // A failed ASSERT leaves only this helper and not the test that called it, which goes on with
    // its next statement.
    const int w = g_screenWidth, total = g_screenWidth * g_screenHeight;
    ASSERT_EQ(frame.width, w);
    ASSERT_EQ(frame.height, g_screenHeight);
    for (int r = 0; r < frame.height; ++r)
        for (int c = 0; c < frame.width; ++c) {
            // The modulo is the ring: a row may begin near the end of the buffer and continue at
            // element 0.
            const std::uint16_t p = pattern((d + r * w + c) % total);
            ASSERT_EQ(frame.at(c, r), widened ? Widen555To565(p) : p) << "at " << c << "," << r;
        }
}

class Present : public ::testing::Test {
protected:
    void SetUp() override {
        cfg::MouseThread = false;
        ASSERT_TRUE(CWinApp::CreateMainWindow(0, 0, "", 1));
        ASSERT_NE(g_backBuffer, nullptr);
        ASSERT_EQ(g_screenWidth, 640);
        // Making the window may present frames of its own. Dropping them lets tests count only
        // what they present.
        hl::ClearFrames();
    }
};

// The field d is the buffer element expected in the top left screen pixel: ring - gameAreaY * 640
// - gameAreaX, wrapped into the buffer.
struct RingCase {
    int ring, gameAreaX, gameAreaY, d;
};

std::ostream& operator<<(std::ostream& os, const RingCase& c) {
    return os << "ring " << c.ring << " game area " << c.gameAreaX << "," << c.gameAreaY;
}

class PresentRing : public Present, public ::testing::WithParamInterface<RingCase> {};

TEST_P(PresentRing, WindowShowsTheUnrolledRing) {
    const auto& c = GetParam();
    setRing(c.ring);
    g_gameAreaX = c.gameAreaX;
    g_gameAreaY = c.gameAreaY;
    fillPattern();
    PresentBackBuffer();
    ASSERT_FALSE(hl::Frames().empty());
    expectUnrolled(hl::Frames().back(), c.d);
}

constexpr int kW = 640, kTotal = 640 * 480;
// For ring 12345 with the game area at (3, 7), d is 12345 - 4480 - 3 = 7862. Ring 0 with (10, 20)
// goes negative and wraps to 307200 - 12810 = 294390. At kTotal - 1 only the first pixel comes
// from the end of the buffer, and the rest starts at element 0.
INSTANTIATE_TEST_SUITE_P(Offsets, PresentRing,
                         ::testing::Values(RingCase{0, 0, 0, 0}, RingCase{5, 0, 0, 5},
                                           RingCase{20 * kW + 10, 10, 20, 0}, RingCase{12345, 3, 7, 12345 - 7 * kW - 3},
                                           RingCase{0, 10, 20, kTotal - 20 * kW - 10}, RingCase{kTotal - 1, 0, 0, kTotal - 1},
                                           RingCase{300 * kW, 0, 0, 300 * kW}));

TEST_F(Present, WindowConvertsToTheDisplayFormat) {
    hl::SetDisplayFormat(platform::PixelFormat::RGB565);
    setRing(5);
    fillPattern();
    PresentBackBuffer();
    ASSERT_FALSE(hl::Frames().empty());
    expectUnrolled(hl::Frames().back(), 5, true);
}

TEST_F(Present, NoBackBufferPresentsNothing) {
    DeleteBackBufferBitmap();
    // Presenting without a buffer has to return quietly, with no frame at all, not a blank one.
    PresentBackBuffer();
    EXPECT_TRUE(hl::Frames().empty());
}

class FullScreen : public Present {
protected:
    void enter() {
        ASSERT_TRUE(CreatePrimarySurface());
        ASSERT_TRUE(IsFullScreenActive());
        // Entering full screen can itself produce frames, so the list is emptied after the switch
        // and not before it.
        hl::ClearFrames();
    }
};

TEST_F(FullScreen, LockedCopyWidensFor565Surfaces) {
    // The format is set before entering, since the surfaces are created in the display's format at
    // that point.
    hl::SetDisplayFormat(platform::PixelFormat::RGB565);
    cfg::GDIFullScreen = false;
    enter();
    setRing(777);
    fillPattern();
    PresentBackBuffer();
    ASSERT_FALSE(hl::Frames().empty());
    expectUnrolled(hl::Frames().back(), 777, true);

    // With use565 the buffer already holds 5:6:5 and is copied as it is.
    cfg::use565 = true;
    PresentBackBuffer();
    expectUnrolled(hl::Frames().back(), 777, false);
}

TEST_F(FullScreen, GdiPathAndLostSurfaceSkipsOneFrame) {
    cfg::GDIFullScreen = true;
    enter();
    setRing(640 * 3 + 9);
    fillPattern();
    // The loss affects one present only. That frame is dropped and not queued, which is why the
    // second call leaves exactly one frame.
    hl::LoseSurfaceOnce();
    PresentBackBuffer();
    EXPECT_TRUE(hl::Frames().empty());
    PresentBackBuffer();
    ASSERT_EQ(hl::Frames().size(), 1u);
    ASSERT_FALSE(hl::Frames().empty());
    expectUnrolled(hl::Frames().back(), 640 * 3 + 9);

    // Switches to the locked copy while still in full screen, to show that this path also skips
    // the frame: the count stays at 1.
    cfg::GDIFullScreen = false;
    hl::LoseSurfaceOnce();
    PresentBackBuffer();
    EXPECT_EQ(hl::Frames().size(), 1u);
}

TEST_F(FullScreen, FlipsOnlyWithAFlipChain) {
    cfg::PageFlip = true;
    hl::SetFlipSupported(false);
    enter();
    PresentBackBuffer();
    EXPECT_EQ(hl::FlipCount(), 0);
    EXPECT_EQ(hl::Frames().size(), 1u);
    // The surfaces are released so that the second enter creates them anew, now with flipping
    // supported. PageFlip alone is only a request.
    ReleasePrimarySurface();

    hl::SetFlipSupported(true);
    enter();
    PresentBackBuffer();
    EXPECT_EQ(hl::FlipCount(), 1);
}

struct ModeCase {
    bool loggedIn;
    const char* fullScreenRes;
    std::vector<std::pair<int, int>> modes;
    int width, height;
};

std::ostream& operator<<(std::ostream& os, const ModeCase& c) {
    return os << (c.loggedIn ? "in world " : "front end ") << c.fullScreenRes;
}

class FullScreenMode : public Present, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FullScreenMode, ChoosesTheModeOrFallsBack) {
    const auto& c = GetParam();
    g_bLoggedIn = c.loggedIn;
    std::strcpy(cfg::FullScreenRes, c.fullScreenRes);
    hl::SetFullScreenModes(c.modes);
    // A leftover offset of the game area must not survive the switch, so it starts at 30 and is
    // expected to be 0.
    g_gameAreaX = 30;
    ASSERT_TRUE(CreatePrimarySurface());
    EXPECT_EQ(g_screenWidth, c.width);
    EXPECT_EQ(g_screenHeight, c.height);
    EXPECT_EQ(g_gameAreaX, 0);
    PresentBackBuffer();
    ASSERT_FALSE(hl::Frames().empty());
    EXPECT_EQ(hl::Frames().back().width, c.width);
}

// The named mode is used only in the world and only if the display offers it. 1024x768 is not in
// the list and junk is no size, so both give 640 x 480; the front end gets that size even though
// 800x600 is available.
INSTANTIATE_TEST_SUITE_P(
    Modes, FullScreenMode,
    ::testing::Values(ModeCase{true, "800x600", {{640, 480}, {800, 600}}, 800, 600},
                      ModeCase{true, "1024x768", {{640, 480}, {800, 600}}, 640, 480},
                      ModeCase{true, "junk", {{640, 480}}, 640, 480},
                      ModeCase{false, "800x600", {{640, 480}, {800, 600}}, 640, 480}));

TEST_F(Present, RefusedFullScreenStaysWindowedAndIsNotSaved) {
    // With no modes at all, even the 640 x 480 fallback is refused. The window then has to keep
    // its buffer and style, and the option must stay off.
    hl::SetFullScreenModes({});
    std::uint16_t* before = g_backBuffer;
    CWinApp::ToFullScreen();
    EXPECT_FALSE(IsFullScreenActive());
    EXPECT_FALSE(cfg::FullScreen);
    EXPECT_EQ(g_backBuffer, before);
    EXPECT_EQ(platform::GetWindowStyle(g_hMainWnd) & platform::WS_POPUP, 0u);
}

TEST_F(Present, LeavingFullScreenFollowsTheWindowAgain) {
    qxfix::WriteInstallFolder(qxtest::MakeTempDir("install")); // the switches save the options
    hl::SetFullScreenModes({{800, 600}});
    g_bLoggedIn = true;
    std::strcpy(cfg::FullScreenRes, "800x600");
    CWinApp::ToFullScreen();
    ASSERT_TRUE(IsFullScreenActive());
    EXPECT_EQ(g_screenWidth, 800);
    CWinApp::ToWindowed();
    EXPECT_FALSE(IsFullScreenActive());
    // The width comes from the window again and not from the last full-screen mode, and the next
    // frame has to agree with it.
    EXPECT_EQ(g_screenWidth, 640);
    hl::ClearFrames();
    PresentBackBuffer();
    ASSERT_FALSE(hl::Frames().empty());
    EXPECT_EQ(hl::Frames().back().width, 640);
}

TEST(Surfaces, CopyToSurfaceContinuesOnTheNextSurfaceRow) {
    // A screen row of 4 on a surface row of 6 makes the two strides differ. From screen index 2
    // the 8 pixels split into 2, 4 and 2, landing at surface elements 2, 6 and 12; the two extra
    // columns of each row stay 0.
    g_screenWidth = 4;
    const std::uint16_t buffer[8] = {0x7FFF, 2, 3, 4, 5, 6, 7, 0x0421};
    std::uint16_t surface[3 * 6] = {};
    CopyToSurface555To565(surface, buffer, 2, 0, 6, 8); // screen index 2: row 0, column 2
    // Widening moves red and green up one bit, leaves the new lowest green bit 0 and keeps blue.
    // So 0x7FFF becomes 0xFFDF and 0x0421 becomes 0x0841, while 2 to 7 are blue only and do not
    // change.
    const std::uint16_t expected[18] = {0,    0, 0xFFDF, 2, 0, 0, 3, 4, 5, 6, 0, 0, 7, 0x0841, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(surface, expected, sizeof surface), 0);
}

} // namespace
