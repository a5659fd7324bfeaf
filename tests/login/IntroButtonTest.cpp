// The login panel's intro button: the movies play inside the button's callback while the window
// keeps receiving mouse messages, and a fresh main menu follows.
#include "audio/movie/Intro.h"
#include "core/CApp.h"
#include "core/FileManager.h"
#include "fixtures/IntroMovies.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/FrontEnd.h"
#include "login/MainMenuGump.h"
#include "net/ClientSock.h"
#include "platform/headless.h"
#include "platform/media_stream.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "support/GumpTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace hl = platform::headless;

CGump* introButton() {
    for (CGump* c = g_pAcctLoginGump ? g_pAcctLoginGump->firstChild : nullptr; c; c = c->nextSibling)
        if (c->IsButtonGump() && c->art == 5510) return c;
    return nullptr;
}

TEST(IntroButton, MouseMessagesDuringTheMoviesReachTheWindowAndANewMenuFollows) {
    gumptest::Start();
    const std::string music = std::string(FileManager::getHDPath()) + "music/";
    platform::MakeDirectories(music.substr(0, music.size() - 1));
    qxfix::IntroZfSpec spec;
    spec.frames = 8;
    spec.sound = false;
    const auto zf = qxfix::IntroZfMovie(spec);
    std::ofstream(music + "intro.wve", std::ios::binary).write(reinterpret_cast<const char*>(zf.data()),
                                                                static_cast<std::streamsize>(zf.size()));
    ASSERT_TRUE(platform::EncodeMpegMovie(music + "intro.mpg", qxfix::IntroMpegSpec(320, 240, 6)));
    g_pClientSock = new CClientSock;

    OpenMainMenu();
    CGump* const oldMenu = g_pMainMenuGump;
    CGump* button = introButton();
    ASSERT_NE(button, nullptr);
    // Moves and releases over the button and the old menu, taken while the movies play.
    for (int i = 0; i < 4; ++i) {
        hl::PushMouseMove(20 + i, 390);
        hl::PushLButton(false, 20 + i, 390);
    }
    button->OnLButtonDown(5, 5);
    MouseManager::SetCapture(button);
    // As the mouse routing calls it: the menu deleted inside the callback goes once it returns.
    CGumpManager::EnterCallback();
    button->OnLButtonUp(5, 5);
    CGumpManager::LeaveCallback();

    platform::Msg m;
    EXPECT_FALSE(platform::PeekMessage(&m, false)) << "every message was taken during the movies";
    EXPECT_FALSE(g_introPlaying);
    ASSERT_NE(g_pMainMenuGump, nullptr);
    EXPECT_NE(g_pAcctLoginGump, nullptr);
    EXPECT_NE(introButton(), nullptr);
    (void)oldMenu;
    delete g_pClientSock;
    g_pClientSock = nullptr;
    CClientSock::DeleteRetired();
}

} // namespace
