// The SDL backend under SDL's offscreen video driver: a size the window system reports reaches the
// window procedure as a size request first, and the window takes the size the procedure leaves.
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/messages.h"
#include "platform/sysinfo.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

using namespace platform;

namespace {

enum class Rule { Any, RoundUpTo4, Fixed640x480 };
Rule g_rule = Rule::Any;
std::vector<std::pair<int, int>> g_sizes; // of every WM_SIZE, in order

LRESULT sizingProc(WindowHandle h, std::uint32_t m, WPARAM w, LPARAM l) {
    if (m == WM_WINDOWPOSCHANGING) {
        auto* pos = reinterpret_cast<WindowPos*>(l);
        if (g_rule == Rule::RoundUpTo4) {
            pos->cx = (pos->cx + 3) & ~3;
            pos->cy = (pos->cy + 3) & ~3;
        } else if (g_rule == Rule::Fixed640x480) {
            pos->cx = 640;
            pos->cy = 480;
        }
    }
    if (m == WM_SIZE) g_sizes.emplace_back(LoWord(static_cast<std::uintptr_t>(l)), HiWord(static_cast<std::uintptr_t>(l)));
    return DefWindowProc(h, m, w, l);
}

class SdlWindow : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariable("SDL_VIDEODRIVER", "offscreen");
        SetEnvironmentVariable("SDL_RENDER_DRIVER", "software");
        UseSdlBackend();
        g_rule = Rule::Any;
        g_sizes.clear();
        RegisterWindowClass("SdlTest", &sizingProc, false);
        window = CreateMainWindow("SdlTest", "SdlTest", 640, 480, WS_OVERLAPPEDWINDOW);
        int x = 0, y = 0;
        if (!GetCursorClientPos(&x, &y)) GTEST_SKIP() << "SDL's offscreen video driver is not available";
    }
    void TearDown() override {
        DestroyWindow(window);
        UseHeadlessBackend();
        SetEnvironmentVariable("SDL_VIDEODRIVER", nullptr);
        SetEnvironmentVariable("SDL_RENDER_DRIVER", nullptr);
    }
    void pump() {
        Msg msg;
        while (PeekMessage(&msg, true)) DispatchMessage(msg);
    }
    WindowHandle window = 0;
};

} // namespace

// The window is given a size while the procedure takes any; the procedure's rule then changes
// before the window system's report of that size comes in: the report is held to the new rule, the
// window is set to the held size (the new rule's limits may reach the window system first and hold
// it there themselves).
TEST_F(SdlWindow, AReportedSizeIsHeldToWhatTheProcedureAllows) {
    struct Case {
        Rule rule;
        int w, h, heldW, heldH;
    };
    for (const Case& c : {Case{Rule::RoundUpTo4, 901, 701, 904, 704}, Case{Rule::Fixed640x480, 900, 700, 640, 480}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        g_rule = Rule::Any;
        ASSERT_TRUE(SetWindowPos(window, 0, 0, c.w, c.h, SWP_NOMOVE));
        g_rule = c.rule;
        g_sizes.clear();
        pump();
        const std::pair<int, int> held{c.heldW, c.heldH};
        ASSERT_FALSE(g_sizes.empty());
        EXPECT_EQ(g_sizes.front(), held);
        EXPECT_EQ(g_sizes.back(), held);
        int w = 0, h = 0;
        GetClientSize(window, &w, &h);
        EXPECT_EQ(w, c.heldW);
        EXPECT_EQ(h, c.heldH);
        PresentWindow(); // the presenter follows the new size
    }
}

// SDL's offscreen display grants full screen at its own size, and leaving it SDL keeps that size as
// the window's: the window comes back at the size it had, and only that size reaches the procedure.
TEST_F(SdlWindow, LeavingFullScreenGivesTheWindowItsSizeBack) {
    ShowWindow(window, SW_SHOW);
    pump();
    ASSERT_TRUE(EnterFullScreen(640, 480, 16));
    pump();
    g_sizes.clear();
    LeaveFullScreen();
    pump();
    const std::pair<int, int> windowed{640, 480};
    for (const auto& s : g_sizes) EXPECT_EQ(s, windowed);
    int w = 0, h = 0;
    GetClientSize(window, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    PresentWindow();
}
