// The game window's size under a window manager: fixed in the front end, resizable by its frame as
// soon as the world is entered, and with the frame of its kind after each return from full screen.
#include "ClientOnADesktop.h"
#include "core/CApp.h"
#include "login/LogOut.h"
#include "login/MainMenuGump.h"
#include "net/GMSSock.h"
#include "render/GraphicManager.h"

#include <string>

using qxtest::SizeHints;
using qxtest::TestDesktop;
using qxtest::WindowOnScreen;

namespace {

const SizeHints kFixed{true, 640, 480, 640, 480};
const SizeHints kResizable{true, 640, 480, TestDesktop::kWidth, TestDesktop::kHeight};

class GameWindowSize : public ClientOnADesktop {
protected:
    // The window once its hints are of the kind and the window manager has taken them: it lets the
    // user resize a window that can be, by grips on the bottom edge of its frame.
    WindowOnScreen settled(bool resizable) {
        WindowOnScreen w;
        EXPECT_TRUE(waitUntil([&] {
            w = desktop->Find(kTitle);
            return !w.fullScreen && desktop->Hints(kTitle) == (resizable ? kResizable : kFixed) &&
                   w.resizable == resizable && (!resizable || w.frameBottom > w.frameLeft);
        })) << Describe(w) << "; " << Describe(desktop->Hints(kTitle));
        return w;
    }

    // Asks the window manager for a new client size; the window once the client has taken one, or
    // as it stands when nothing changed in the time a loaded machine needs.
    WindowOnScreen resize(const WindowOnScreen& from, int width, int height) {
        desktop->AskResize(kTitle, width, height);
        WindowOnScreen now;
        waitUntil([&] {
            now = desktop->Find(kTitle);
            return now.width != from.width && now.width == g_screenWidth && now.height == g_screenHeight;
        });
        return now;
    }

    // The main menu, with the pointer having come onto the window and left it, as a player's does;
    // in the world it stays away.
    void openMainMenu() {
        OpenMainMenu();
        const WindowOnScreen at = desktop->Find(kTitle);
        desktop->MovePointer(at.x + at.width / 2, at.y + at.height / 2);
        desktop->MovePointer(0, 0);
    }

    // Full screen from the front end, twice: the whole menu fills the screen at once, scaled to it,
    // and the window comes back as it was, with its fixed size.
    void menuFullScreenAndBack() {
        const WindowOnScreen window = settled(false);
        EXPECT_EQ(presentedMisses(window), "");
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            altEnter();
            EXPECT_EQ(presentedMisses(shownFullScreen()), "");

            altEnter();
            const WindowOnScreen back = backAs(window);
            EXPECT_EQ(desktop->Hints(kTitle), kFixed) << Describe(desktop->Hints(kTitle));
            EXPECT_EQ(presentedMisses(back), "");
        }
    }

    void fullScreenAndBack() {
        altEnter();
        EXPECT_TRUE(waitUntil([&] { return desktop->Find(kTitle).fullScreen; }));
        altEnter();
    }
};

} // namespace

TEST_F(GameWindowSize, FixedInTheFrontEndResizableOnceInTheWorldAndSoAfterEachFullScreen) {
    start(TestDesktop::Manager::Openbox);
    openMainMenu();
    settled(false);

    CApp::ShowEnteringWorld("Hero", "secret", 0);
    const WindowOnScreen window = settled(true);
    // Each side raised to a multiple of 4.
    const WindowOnScreen wider = resize(window, 741, 539);
    EXPECT_EQ(wider.width, 744) << Describe(wider);
    EXPECT_EQ(wider.height, 540) << Describe(wider);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fullScreenAndBack();
        WindowOnScreen back;
        EXPECT_TRUE(waitUntil([&] { return (back = desktop->Find(kTitle)) == wider; }))
            << Describe(back) << " for " << Describe(wider);
        EXPECT_EQ(desktop->Hints(kTitle), kResizable) << Describe(desktop->Hints(kTitle));
    }
}

TEST_F(GameWindowSize, FullScreenOnTheMainMenuShowsTheWholeMenu) {
    start(TestDesktop::Manager::Openbox);
    openMainMenu();
    menuFullScreenAndBack();
}

// The menu a log-out from the world opens: its window, resizable a moment ago, is fixed again.
TEST_F(GameWindowSize, FullScreenOnTheMainMenuAfterALogOutShowsTheWholeMenu) {
    start(TestDesktop::Manager::Openbox);
    openMainMenu();
    CApp::ShowEnteringWorld("Hero", "secret", 0);
    settled(true);
    g_pClientSock = nullptr; // nothing to tell a shard
    LogOutToMainMenu();
    menuFullScreenAndBack();
    delete g_pClientSock;
    g_pClientSock = &sock;
    delete g_pGMSSock;
    g_pGMSSock = nullptr;
}

// Full screen from the front end, the world entered there: the window that comes back is the
// world's, grips and all.
TEST_F(GameWindowSize, TheWorldEnteredInFullScreenComesBackResizable) {
    start(TestDesktop::Manager::Openbox);
    openMainMenu();
    settled(false);
    altEnter();
    EXPECT_TRUE(waitUntil([&] { return desktop->Find(kTitle).fullScreen; }));
    CApp::ShowEnteringWorld("Hero", "secret", 0);
    altEnter();
    const WindowOnScreen back = settled(true);
    EXPECT_EQ(resize(back, 680, 480).width, 680);
}
