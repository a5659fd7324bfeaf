// The client program in its SDL window on a desktop of the test's own, against the scripted login
// server: keys and a click made while the client is held still, as on a busy machine, are handled
// as they were made once it runs on, as they are at an ordinary pace.
#include "platform/desktop/TestDesktop.h"
#include "support/ClientLogin.h"
#include "support/LoginShard.h"
#include "support/PacketBytes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

using qxtest::TestDesktop;

namespace {

constexpr const char* kTitle = "Quendaro Online";

class BusyClientOnADesktop : public ::testing::Test {
protected:
    // The client on a desktop without a window manager, with the keyboard's focus, once it has
    // taken input: the pointer resting on the login button brings up its tooltip.
    void startClient() {
        desktop = std::make_unique<TestDesktop>(TestDesktop::Manager::None);
        ASSERT_EQ(desktop->Problem(), "");
        run = qxtest::ClientRunOn(shard);
        stateDir = qxtest::MakeTempDir("busy-client");
        client = desktop->StartProgram({QX_CLIENT_EXE}, run.installFolder,
                                       {{"QX_BACKEND", "sdl"},
                                        {"QX_REGISTRY_FILE", run.registryFile},
                                        {"XDG_STATE_HOME", stateDir},
                                        {"SDL_VIDEODRIVER", "x11"},
                                        {"SDL_RENDER_DRIVER", "software"},
                                        {"SDL_AUDIODRIVER", "dummy"}});
        ASSERT_GT(client, 0);
        ASSERT_TRUE(waitUntil([&] { return logHas("just before main program loop") && desktop->Find(kTitle).found; }))
            << "the client's main loop did not start";
        desktop->Stroke(kTitle, "Shift_L");
        const qxtest::WindowOnScreen w = desktop->Find(kTitle);
        desktop->MovePointer(w.x + 620, w.y + 455);
        ASSERT_TRUE(waitUntil([&] { return logHas("section 'tooltips'"); })) << "no tooltip";
    }

    bool logHas(const std::string& text) const {
        return qxtest::ReadFile(stateDir + "/quendaro/QXReport0.log").find(text) != std::string::npos;
    }

    // Tab to the account field, the account, Tab back to the password, the password, a click on
    // the login button.
    void logIn(const std::string& account, const std::string& password) {
        desktop->Stroke(kTitle, "Tab");
        for (char c : account) desktop->Stroke(kTitle, std::string(1, c));
        desktop->Stroke(kTitle, "Tab");
        for (char c : password) desktop->Stroke(kTitle, std::string(1, c));
        const qxtest::WindowOnScreen w = desktop->Find(kTitle);
        desktop->Tap(w.x + 620, w.y + 455);
    }

    // The account login the shard received.
    qxtest::Bytes accountLogin() {
        qxtest::Bytes login;
        waitUntil([&] {
            for (const qxtest::Bytes& p : shard.Login().ReceivedPackets())
                if (!p.empty() && p[0] == 0x80) login = p;
            return !login.empty();
        });
        return login;
    }

    // For at most a time a loaded machine meets: only a failure waits it out.
    bool waitUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            desktop->AwaitActivity(20);
        }
        return true;
    }

    static qxtest::Bytes loginOf(const std::string& account, const std::string& password) {
        return qxtest::Concat({{0x80}, qxtest::FixedText(account, 30), qxtest::FixedText(password, 30), {0}});
    }

    qxtest::LoginShard shard;
    std::unique_ptr<TestDesktop> desktop;
    qxtest::ClientRunOptions run;
    std::string stateDir;
    long client = -1;
};

} // namespace

// Every key reaches its field before the click that follows it is handled.
TEST_F(BusyClientOnADesktop, TextTypedAndAClickWhileTheClientIsHeldStillLogInWithIt) {
    startClient();
    if (HasFatalFailure()) return;
    desktop->Hold(client, true);
    logIn("tester", "secret");
    desktop->Hold(client, false);
    EXPECT_EQ(accountLogin(), loginOf("tester", "secret"));
}

TEST_F(BusyClientOnADesktop, TextTypedAndAClickAtAnOrdinaryPaceLogInWithIt) {
    startClient();
    if (HasFatalFailure()) return;
    logIn("tester", "secret");
    EXPECT_EQ(accountLogin(), loginOf("tester", "secret"));
}
