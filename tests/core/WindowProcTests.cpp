#include "core/CApp.h"
#include "core/Config.h"
#include "core/WinApp.h"
#include "fixtures/InstallWriter.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "platform/clipboard.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "render/Surfaces.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CWinApp::CreateMainWindow(0, 0, "", SW_SHOW)); }
    void TearDown() override { CGumpManager::textFocusGump = nullptr; }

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
    void OnKey(int key) override { typed += static_cast<char16_t>(key); }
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
    for (const Case& c : {Case{700, 500, 700, 500}, Case{641, 481, 644, 484}, Case{600, 400, 640, 480}}) {
        size(c.w, c.h);
        EXPECT_EQ(g_screenWidth, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(g_screenHeight, c.wantH) << c.w << "x" << c.h;
    }
    size(0, 0); // minimised
    EXPECT_EQ(g_screenWidth, 640);
    EXPECT_EQ(g_screenHeight, 480);

    cfg::AllowWindowResize = false;
    g_gameAreaX = 30;
    size(900, 700);
    EXPECT_EQ(g_screenWidth, 640);
    EXPECT_EQ(g_gameAreaX, 0);
}

TEST_F(WindowProcTest, SizeRequestsAreRaisedRoundedAndCappedAtTheScreen) {
    cfg::AllowWindowResize = true;
    headless::SetScreenSize(1000, 700);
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

TEST_F(WindowProcTest, AltEnterSwitchesToFullScreenAndBack) {
    // The switch saves the options.
    const std::string folder = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install")).folder;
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
    headless::SetFullScreenModes({});
    const std::uint32_t style = GetWindowStyle(g_hMainWnd);
    SendMessage(g_hMainWnd, WM_COMMAND, IDM_TOGGLE_FULLSCREEN, 0);
    EXPECT_FALSE(IsFullScreenActive());
    EXPECT_FALSE(cfg::FullScreen);
    EXPECT_EQ(GetWindowStyle(g_hMainWnd), style);
}

TEST_F(WindowProcTest, DestroyDuringAModeSwitchDoesNotQuit) {
    g_modeSwitchInProgress = true;
    SendMessage(g_hMainWnd, WM_DESTROY, 0, 0);
    g_modeSwitchInProgress = false;
    Msg msg;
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
    EXPECT_EQ(field.typed, (std::u16string{char16_t(0xE000 + VK_HOME), char16_t(0xE000 + VK_DELETE), u'a'}));
}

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
    multi.typed.clear();
    PasteClipboard();
    EXPECT_EQ(multi.typed.size(), 1000u);
    single.typed.clear();
    CGumpManager::textFocusGump = &single;
    PasteClipboard();
    EXPECT_EQ(single.typed.size(), 80u);
}
