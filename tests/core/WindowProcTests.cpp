/*
 * Feeds messages to the main window on the headless backend and checks what the client makes of
 * them: sizes, full screen switches, closing, keys and pasted text. SendMessage runs the window
 * procedure at once, while the headless Push calls stand for input from the window system and are
 * followed by pump, which dispatches the queue. Results are read from shared globals such as
 * g_screenWidth and g_closing and from the window itself. Settings like cfg::AllowWindowResize are
 * globals too, so a test sets the value it needs before it sends a size.
 */
#include "audio/movie/Intro.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/WinApp.h"
#include "fixtures/InstallWriter.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "net/ClientSock.h"
#include "platform/clipboard.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace platform;

namespace {

class WindowProcTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a window.
    void SetUp() override { ASSERT_TRUE(CWinApp::CreateMainWindow(0, 0, "", SW_SHOW)); }
    // The focused gump is a local of the test body and already gone by now, so the global pointer
    // must not keep its address.
    void TearDown() override { CGumpManager::textFocusGump = nullptr; }

    // Only reports a size to the window procedure, width in the low word and height in the high
    // one.
    void size(int w, int h) { SendMessage(g_hMainWnd, WM_SIZE, 0, MakeLParam(w, h)); }
    void pump() {
        Msg msg;
        while (PeekMessage(&msg, true) && msg.message != WM_QUIT) DispatchMessage(msg);
    }
};

// A focused gump that keeps what it is typed.
class TypingGump : public CGump {
public:
    explicit TypingGump(bool singleLine) : singleLine_(singleLine) {}
    // Characters and navigation keys both arrive here as numbers, and both fit one UTF-16 unit.
    void OnKey(int key) override { typed += static_cast<char16_t>(key); }
    // Pasting depends on this answer: true makes the gump a one-line field with the shorter limit.
    bool IsInputControlGump() const override { return singleLine_; }
    std::u16string typed;

private:
    bool singleLine_;
};

} // namespace

TEST_F(WindowProcTest, ResizeRoundsUpToFourAndKeepsTheGameplaySize) {
    cfg::AllowWindowResize = true;
    struct Case {
        int w, h, wantW, wantH;
    };
    // 641 x 481 goes up to the next multiples of four, 644 x 484, and 600 x 400 is raised to the
    // gameplay size.
    for (const Case& c : {Case{700, 500, 700, 500}, Case{641, 481, 644, 484}, Case{600, 400, 640, 480}}) {
        size(c.w, c.h);
        EXPECT_EQ(g_screenWidth, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(g_screenHeight, c.wantH) << c.w << "x" << c.h;
    }
    // A size of zero must not reach the screen globals, which stay at 640 x 480.
    size(0, 0); // minimised
    EXPECT_EQ(g_screenWidth, 640);
    EXPECT_EQ(g_screenHeight, 480);

    cfg::AllowWindowResize = false;
    // With resizing off the window is held at 640, which has no room for a 640 wide view moved by
    // 30, so the move is taken back.
    g_gameAreaX = 30;
    size(900, 700);
    EXPECT_EQ(g_screenWidth, 640);
    EXPECT_EQ(g_gameAreaX, 0);
}

TEST_F(WindowProcTest, SizeRequestsAreRaisedRoundedAndCappedAtTheScreen) {
    cfg::AllowWindowResize = true;
    headless::SetScreenSize(1000, 700);
    // Here the window itself is asked to change, so the bounds show in its client size: 641
    // becomes 644 and 300 becomes 480. The second request is cut to the 1000 x 700 screen set
    // above.
    SetWindowPos(g_hMainWnd, 0, 0, 641, 300, SWP_NOMOVE);
    int w = 0, h = 0;
    GetClientSize(g_hMainWnd, &w, &h);
    EXPECT_EQ(w, 644);
    EXPECT_EQ(h, 480);
    SetWindowPos(g_hMainWnd, 0, 0, 5000, 5000, SWP_NOMOVE);
    GetClientSize(g_hMainWnd, &w, &h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 700);
}

// A size the user gives the window (its frame dragged, a tool resizing it) is held to what the
// setting allows: the gameplay size with it off; with it on at least that, rounded up to 4, at most
// the screen. The window system is told the same bounds.
TEST_F(WindowProcTest, UserResizesAreHeldToWhatTheSettingAllows) {
    struct Case {
        bool allow;
        int w, h, wantW, wantH;
    };
    // The headless screen is 1024 x 768.
    for (const Case& c : {Case{false, 900, 700, 640, 480}, Case{false, 500, 400, 640, 480},
                          Case{true, 901, 701, 904, 704}, Case{true, 500, 400, 640, 480},
                          Case{true, 2000, 2000, 1024, 768}, Case{true, 700, 500, 700, 500}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.allow ? " allowed" : " fixed"));
        cfg::AllowWindowResize = c.allow;
        headless::PushSize(c.w, c.h);
        pump();
        int w = 0, h = 0;
        GetClientSize(g_hMainWnd, &w, &h);
        EXPECT_EQ(w, c.wantW);
        EXPECT_EQ(h, c.wantH);
        EXPECT_EQ(g_screenWidth, c.wantW);
        EXPECT_EQ(g_screenHeight, c.wantH);
        // With the setting off, minimum and maximum are the same size, so the window system has no
        // room to resize in.
        const headless::SizeLimits limits = headless::WindowSizeLimits();
        EXPECT_EQ(limits.minWidth, 640);
        EXPECT_EQ(limits.minHeight, 480);
        EXPECT_EQ(limits.maxWidth, c.allow ? 1024 : 640);
        EXPECT_EQ(limits.maxHeight, c.allow ? 768 : 480);
    }
}

TEST_F(WindowProcTest, TheIntroHoldsTheWindowAtItsSize) {
    cfg::AllowWindowResize = true;
    headless::PushSize(800, 600);
    pump();
    g_introPlaying = true;
    headless::PushSize(900, 700);
    headless::PushActivate(true);
    // Read while the intro flag is set, because the limits close in on the current 800 x 600 only
    // for that time.
    const headless::SizeLimits limits = headless::WindowSizeLimits();
    // Cleared before the queue is worked off, so the test also shows that the refused 900 x 700
    // does not take effect once the intro is over.
    g_introPlaying = false;
    pump();
    int w = 0, h = 0;
    GetClientSize(g_hMainWnd, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(g_screenWidth, 800);
    EXPECT_EQ(limits.minWidth, 800);
    EXPECT_EQ(limits.maxWidth, 800);
    EXPECT_EQ(limits.maxHeight, 600);
}

// The first frame after a resize shows the whole new window: every pixel of it is presented, none
// left from before, and the game view keeps its place at the top left.
TEST_F(WindowProcTest, AFrameAfterAResizePaintsTheWholeNewWindow) {
    CGumpManager::startup();
    CClientSock sock;
    g_pClientSock = &sock;
    // A colour the drawn frame does not use, so a pixel that still has it was not painted.
    constexpr std::uint16_t kStale = 0x7C1F;
    struct Case {
        bool allow;
        int w, h, wantW, wantH;
    };
    for (const Case& c : {Case{true, 901, 701, 904, 704}, Case{true, 500, 400, 640, 480},
                          Case{false, 900, 700, 640, 480}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.allow ? " allowed" : " fixed"));
        cfg::AllowWindowResize = c.allow;
        headless::PushSize(c.w, c.h);
        pump();
        const std::vector<std::uint16_t> stale(static_cast<std::size_t>(c.wantW) * c.wantH, kStale);
        // Fills the window only after the resize has been handled, at the new size, so that the
        // drawn frame has to cover all of it.
        BlitToWindow(0, 0, c.wantW, c.wantH, stale.data(), c.wantW, 0, 0, PixelFormat::RGB555);
        GraphicManager::DrawFrame();
        const headless::Frame frame = headless::CurrentWindowImage();
        ASSERT_EQ(frame.width, c.wantW);
        ASSERT_EQ(frame.height, c.wantH);
        EXPECT_EQ(std::count(frame.pixels.begin(), frame.pixels.end(), kStale), 0);
    }
    // The socket object is local to this test, so the global pointer is cleared before it goes.
    g_pClientSock = nullptr;
}

TEST_F(WindowProcTest, AltEnterSwitchesToFullScreenAndBack) {
    // The switch saves the options.
    const std::string folder = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install")).folder;
    // The command is sent directly, so the key combination itself plays no part here.
    SendMessage(g_hMainWnd, WM_COMMAND, IDM_TOGGLE_FULLSCREEN, 0);
    EXPECT_TRUE(IsFullScreenActive());
    EXPECT_TRUE(cfg::FullScreen);
    EXPECT_TRUE(GetWindowStyle(g_hMainWnd) & WS_POPUP);
    EXPECT_NE(qxtest::ReadFile(folder + "qx.cfg").find("\r\nFullScreen=on\r\n"), std::string::npos);
    SendMessage(g_hMainWnd, WM_COMMAND, IDM_TOGGLE_FULLSCREEN, 0);
    EXPECT_FALSE(IsFullScreenActive());
    EXPECT_FALSE(cfg::FullScreen);
    EXPECT_TRUE(GetWindowStyle(g_hMainWnd) & WS_CAPTION);
}

TEST_F(WindowProcTest, RefusedFullScreenLeavesTheWindowAsItWas) {
    // An empty list of modes makes the display refuse the switch. Comparing the whole style then
    // catches a switch that was undone only in part.
    headless::SetFullScreenModes({});
    const std::uint32_t style = GetWindowStyle(g_hMainWnd);
    SendMessage(g_hMainWnd, WM_COMMAND, IDM_TOGGLE_FULLSCREEN, 0);
    EXPECT_FALSE(IsFullScreenActive());
    EXPECT_FALSE(cfg::FullScreen);
    EXPECT_EQ(GetWindowStyle(g_hMainWnd), style);
}

TEST_F(WindowProcTest, DestroyDuringAModeSwitchDoesNotQuit) {
    // While this flag is set, losing the window does not mean the end of the program: no WM_QUIT
    // is posted and g_closing stays false.
    g_modeSwitchInProgress = true;
    SendMessage(g_hMainWnd, WM_DESTROY, 0, 0);
    g_modeSwitchInProgress = false;
    Msg msg;
    // Looks for WM_QUIT alone and leaves the queue as it is.
    EXPECT_FALSE(PeekMessage(&msg, false, WM_QUIT, WM_QUIT));
    EXPECT_FALSE(g_closing);

    qxfix::WriteInstallFolder(qxtest::MakeTempDir("install")); // closing saves the options
    SendMessage(g_hMainWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PeekMessage(&msg, false, WM_QUIT, WM_QUIT));
    EXPECT_TRUE(g_closing);
}

TEST_F(WindowProcTest, CtrlShiftFTogglesFootsteps) {
    const bool before = cfg::Footsteps;
    SendMessage(g_hMainWnd, WM_COMMAND, IDM_TOGGLE_FOOTSTEPS, 0);
    EXPECT_NE(cfg::Footsteps, before);
}

TEST_F(WindowProcTest, NavigationKeysReachTheFocusedGumpAsGumpKeys) {
    TypingGump field(true);
    CGumpManager::textFocusGump = &field;
    SendMessage(g_hMainWnd, WM_KEYDOWN, VK_HOME, 1);
    SendMessage(g_hMainWnd, WM_KEYDOWN, VK_DELETE, 1);
    SendMessage(g_hMainWnd, WM_KEYDOWN, 'A', 1); // a letter arrives as WM_CHAR instead
    SendMessage(g_hMainWnd, WM_CHAR, 'a', 1);
    // Navigation keys arrive as 0xE000 plus their key code, in Unicode's private use area, so they
    // cannot be mistaken for typed text: VK_HOME, 0x24, becomes 0xE024.
    EXPECT_EQ(field.typed, (std::u16string{char16_t(0xE000 + VK_HOME), char16_t(0xE000 + VK_DELETE), u'a'}));
}

// A one-line field takes the text up to the line break and at most 80 characters, the other kind
// keeps line breaks and takes up to 1000. The 1200 letters pasted below exceed both limits.
TEST_F(WindowProcTest, PasteLimitsFollowTheFocusedField) {
    TypingGump single(true), multi(false);
    SetClipboardText("first\r\nsecond");
    CGumpManager::textFocusGump = &single;
    PasteClipboard();
    EXPECT_EQ(single.typed, u"first");
    CGumpManager::textFocusGump = &multi;
    PasteClipboard();
    EXPECT_EQ(multi.typed, u"first\r\nsecond");

    SetClipboardText(std::string(1200, 'x'));
    // A paste adds to what the gump has already collected, so the text is cleared before lengths
    // are counted.
    multi.typed.clear();
    PasteClipboard();
    EXPECT_EQ(multi.typed.size(), 1000u);
    single.typed.clear();
    CGumpManager::textFocusGump = &single;
    PasteClipboard();
    EXPECT_EQ(single.typed.size(), 80u);
}
