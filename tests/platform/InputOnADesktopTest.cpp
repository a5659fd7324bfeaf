// Input as the window system delivers it: a tap whose press and release reach the client together,
// the key that skips the intro's movie, and keys whose modifier is released before the client
// takes them.
#include "ClientOnADesktop.h"
#include "audio/movie/Intro.h"
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "fixtures/IntroMovies.h"
#include "gumps/InputControlGump.h"
#include "gumps/Macros.h"
#include "gumps/ScrollChoiceGump.h"
#include "login/FrontEnd.h"
#include "login/MainMenuGump.h"
#include "login/ShardGump.h"
#include "net/LoginHandlers.h"
#include "platform/media_stream.h"
#include "platform/paths.h"
#include "render/FontManager.h"
#include "render/Surfaces.h"
#include "support/LoginShard.h"
#include "support/WorldPackets.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

using qxtest::TestDesktop;
using qxtest::WindowOnScreen;

namespace {

class InputOnADesktop : public ClientOnADesktop {
protected:
    // Until a message of this kind waits in the queue, taking nothing from it.
    bool waitUntilQueued(std::uint32_t message) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            platform::Msg m;
            if (platform::PeekMessage(&m, false, message, message)) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            desktop->AwaitActivity(10);
        }
    }
};

} // namespace

// An instant click, as a touchpad's tap: the shard row is chosen, with no mouse tick between.
TEST_F(InputOnADesktop, ATapOnAShardRowChoosesIt) {
    start(TestDesktop::Manager::None);
    OpenMainMenu();
    HandleServerList(qxtest::AsHandled(qxtest::ServerListPacket(1, {{1, "One", 10, 0}, {2, "Two", 10, 0}})));
    ASSERT_NE(g_pShardGump, nullptr);
    CScrollChoiceGump* list = static_cast<ShardGump*>(g_pShardGump)->serverList;
    int rowHeight = 0, baseline = 0, w = 0;
    FontManager::GetStringExtent(list->font, "Aq", w, rowHeight, baseline);
    int gx = 0, gy = 0;
    CGump::GumpToScreenCoords(list, gx, gy);
    const WindowOnScreen window = desktop->Find(kTitle);
    desktop->Tap(window.x + gx + list->listRect.left + 2, window.y + gy + list->listRect.top + rowHeight + 1);
    EXPECT_TRUE(waitUntil([] { return std::strcmp(ShardName, "Two") == 0; })) << "shard " << ShardName;
}

// Space and "x" skip the intro's MPEG movie, and neither is typed into the main menu that follows.
TEST_F(InputOnADesktop, TheKeyThatSkipsTheMovieTypesNothing) {
    start(TestDesktop::Manager::None);
    const std::string music = std::string(FileManager::getHDPath()) + "music/";
    platform::MakeDirectories(music.substr(0, music.size() - 1));
    ASSERT_TRUE(platform::EncodeMpegMovie(music + "intro.mpg", qxfix::IntroMpegSpec()));
    for (const auto& [key, vk] : {std::pair<TestDesktop::Key, int>{TestDesktop::Key::Space, platform::VK_SPACE},
                                 std::pair<TestDesktop::Key, int>{TestDesktop::Key::X, 'X'}}) {
        SCOPED_TRACE(vk);
        waitUntil([] { return true; }); // nothing else waits before the key
        desktop->Press(kTitle, key, true);
        desktop->Press(kTitle, key, false);
        // Both reach the queue before the movie starts: its first look takes the press.
        ASSERT_TRUE(waitUntilQueued(platform::WM_KEYUP));
        PlayIntro();
        EXPECT_FALSE(g_introPlaying);
        OpenMainMenu();
        ASSERT_NE(g_pAcctLoginGump, nullptr);
        auto* panel = static_cast<CAcctLoginGump*>(g_pAcctLoginGump);
        // Whatever else the keys left is taken by the main loop.
        waitUntil([] { return platform::GetKeyState(platform::VK_SPACE) >= 0; });
        for (int i = 0; i < 3; ++i) waitUntil([] { return true; });
        EXPECT_STREQ(panel->passwordField->text, "");
    }
}

// Each press and release is made before the client reads any of them, as on a busy machine: the
// keys are those of each key's own press.
using Key = TestDesktop::Key;

// Each way: a Return held while the client switches would repeat.
TEST_F(InputOnADesktop, AltEnterSwitchesWhenAltIsReleasedBeforeTheClientTakesTheReturn) {
    start(TestDesktop::Manager::Openbox);
    for (const bool full : {true, false}) {
        for (auto [key, down] : {std::pair{Key::Alt, true}, std::pair{Key::Enter, true}, std::pair{Key::Alt, false},
                                 std::pair{Key::Enter, false}})
            desktop->Press(kTitle, key, down);
        EXPECT_TRUE(waitUntil([&] { return IsFullScreenActive() == full; })) << full;
    }
}

TEST_F(InputOnADesktop, AMacroKeyMatchesWhenAltIsReleasedBeforeTheClientTakesTheKey) {
    start(TestDesktop::Manager::None);
    auto macro = std::make_unique<MacroRecord>();
    macro->virtualKey = 'X';
    macro->alt = 1;
    macro->actionCount = 1;
    macro->actions[0].type = MacroAlwaysRun;
    ReplaceMacros(std::move(macro));
    const bool before = cfg::AlwaysRun;
    for (auto [key, down] : {std::pair{Key::Alt, true}, std::pair{Key::X, true}, std::pair{Key::Alt, false},
                             std::pair{Key::X, false}})
        desktop->Press(kTitle, key, down);
    EXPECT_TRUE(waitUntil([&] {
        CApp::UpdateMacros();
        return cfg::AlwaysRun != before;
    }));
    cfg::AlwaysRun = before;
    ReplaceMacros(nullptr);
}
