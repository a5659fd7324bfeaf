// Logging out: the notice reaches the server before the connection goes, and the program is left
// as at a fresh start.
#include "comm/Messenger.h"
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/WinApp.h"
#include "fixtures/InstallWriter.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "login/FrontEnd.h"
#include "login/LogOut.h"
#include "net/ClientSock.h"
#include "net/GMSSock.h"
#include "platform/window.h"
#include "platform/clock.h"
#include "support/PacketBytes.h"
#include "support/ShardSpeech.h"
#include "support/TestEnvironment.h"
#include "support/TestShard.h"
#include "windows/PartyList.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/WorldFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

using qxtest::Bytes;

struct WorldView : CGump {
    bool IsMapGump() const override { return true; }
};

class LogOut : public worldtest::World {
protected:
    void SetUp() override {
        World::SetUp();
        qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"));
        ASSERT_TRUE(CWinApp::CreateMainWindow(0, 0, "", platform::SW_SHOW));
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    }

    void TearDown() override {
        World::TearDown();
        delete g_pClientSock;
        g_pClientSock = nullptr;
        CClientSock::DeleteRetired();
        delete g_pGMSSock;
        g_pGMSSock = nullptr;
    }

    qxtest::TestShard shard;
};

} // namespace

TEST_F(LogOut, NoticeLeavesFirstAndEverythingOfTheGameIsGone) {
    pPlayerObject->rememberedStats[0] = 50;
    ASSERT_NE(Item(1, worldtest::kPlain), nullptr);
    std::strcpy(ShardName, "Shard One");
    std::strcpy(CApp::name, "Hero");
    CWinApp::SetTitle("Hero (Shard One)");
    g_bLoggedIn = g_bConnectionExpected = g_bOnGameServer = g_bInWorld = true;
    g_partyList.members[0].serial = 0x2000;
    OwnMessengerNumber = 7;
    Messenger::ParseMessages(u"5\r\nSubject: kept until log-out\r\n");
    Messenger::ParseAddresses(u"<1@h> \"Ann\" (card)\r\n");
    ASSERT_EQ(Messenger::MessageCount() + Messenger::AddressCount(), 2);
    auto* window = new CGump(0, 0, nullptr, 1, 10, 10);
    window->name = "game window";
    window->AddToParent(nullptr);
    auto* view = new WorldView;
    view->AddToParent(nullptr);

    LogOutToMainMenu();

    ASSERT_TRUE(qxtest::WaitUntil([&] { return shard.ClientClosed(); }));
    EXPECT_EQ(shard.Received(), (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_NE(g_pClientSock, nullptr);
    EXPECT_FALSE(g_pClientSock->IsOpen());
    EXPECT_FALSE(g_bLoggedIn || g_bConnectionExpected || g_bOnGameServer || g_bInWorld);
    EXPECT_TRUE(Serials().empty());
    EXPECT_EQ(pPlayerObject->rememberedStats[0], -1);
    EXPECT_STREQ(platform::GetWindowTitle(g_hMainWnd), "Quendaro Online");
    EXPECT_STREQ(ShardName, "");
    EXPECT_STREQ(CApp::name, "");
    EXPECT_FALSE(g_partyList.IsMember(0x2000));
    EXPECT_NE(g_pGMSSock, nullptr);
    EXPECT_EQ(OwnMessengerNumber, -1);
    EXPECT_EQ(Messenger::MessageCount(), 0);
    EXPECT_EQ(Messenger::AddressCount(), 0);
    // Every window closes but the world view, which is kept hidden; a fresh main menu is in front.
    CGumpManager::DrainDeferredDeletes();
    // (The main menu's gumps may take the freed window's place in memory: look for it by name.)
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) EXPECT_STRNE(g->name, "game window");
    ASSERT_TRUE(MemoryManager::isLive(view));
    EXPECT_EQ(view->visible, 0);
    EXPECT_NE(g_pMainMenuGump, nullptr);
    EXPECT_EQ(CGumpManager::frontGump, g_pMainMenuGump);
}

TEST_F(LogOut, WithoutAConnectionNothingIsSentAndTheRestRuns) {
    delete g_pClientSock;
    g_pClientSock = nullptr;
    std::strcpy(ShardName, "Shard One");
    g_bLoggedIn = true;

    LogOutToMainMenu();

    ASSERT_NE(g_pClientSock, nullptr);
    EXPECT_FALSE(g_pClientSock->IsOpen());
    EXPECT_FALSE(g_bLoggedIn);
    EXPECT_STREQ(ShardName, "");
    EXPECT_TRUE(shard.Received().empty());
}

namespace {

void OpenWindow(const char* name) {
    auto* window = new CGump(0, 0, nullptr, 1, 10, 10);
    window->name = name;
    window->AddToParent(nullptr);
}

bool IsOpen(const char* name) {
    CGumpManager::DrainDeferredDeletes();
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
        if (g->name && std::strcmp(g->name, name) == 0) return true;
    return false;
}

} // namespace

// The server's 0x55 completes a log-in once: the files are read again and the windows close for
// the first one only, until the next log-in.
TEST_F(LogOut, ALogInCompletesOnceUntilTheNextLogIn) {
    const Bytes complete{0x55}, versionRequest{0xBD, 0x00, 0x03};
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "after a log-out" : "the first log-in");
        if (again) {
            LogOutToMainMenu();
            ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
        }
        OpenWindow("before");
        std::strcpy(cfg::GamePlayWindowSize, "800x600");
        shard.SendRaw(complete);
        ASSERT_TRUE(qxtest::PollClientUntil([] { return g_bLoggedIn; }));
        EXPECT_FALSE(IsOpen("before"));
        EXPECT_STREQ(cfg::GamePlayWindowSize, "640x480") << "qx.cfg read again";

        OpenWindow("after");
        std::strcpy(cfg::GamePlayWindowSize, "800x600");
        shard.SendRaw(qxtest::Concat({Bytes(5000, 0x55), versionRequest}));
        ASSERT_TRUE(qxtest::PollClientUntil([&] {
            g_pClientSock->FlushAll();
            for (const Bytes& p : shard.ReceivedPackets())
                if (p[0] == 0xBD) return true;
            return false;
        }));
        EXPECT_TRUE(IsOpen("after"));
        EXPECT_STREQ(cfg::GamePlayWindowSize, "800x600");
    }
}

namespace {

std::string g_savedConfig;

// Runs at the exit of the quitting process, before the test's folders are removed.
void endUnlessSaved() {
    if (qxtest::ReadFile(g_savedConfig).find("\nSound=on\r\n") == std::string::npos) std::_Exit(2);
}

} // namespace

TEST(SaveAndQuit, SavesTheOptionsAndEndsWithZero) {
    const std::string folder = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install")).folder;
    g_savedConfig = folder + "qx.cfg";
    qxtest::WriteFile(g_savedConfig, "Sound=off\r\n");
    cfg::Sound = true;
    EXPECT_EXIT(
        {
            std::atexit(endUnlessSaved);
            g_bInWorld = true; // the desktop, and the options with it, are saved only from the world
            SaveAndQuit(nullptr);
        },
        ::testing::ExitedWithCode(0), "");
}

// A handler that logs out (a login error without the character list) runs inside the poll of the
// connection that log-out replaces; the old connection outlives that poll.
TEST_F(LogOut, FromAHandlerInsideThePollOfTheConnection) {
    qxtest::ConnectPlainClient(shard);
    CClientSock* old = g_pClientSock;
    const Bytes error{0x53, 0x01}, more{0x53, 0x01};
    shard.SendRaw(error);
    shard.SendRaw(more);
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return g_pClientSock != old; }));
    EXPECT_TRUE(qxtest::WaitUntil([&] { return shard.ClientClosed(); }));
    EXPECT_FALSE(g_pClientSock->IsOpen());
}

// A stream of notices already seen (0xA6) writes eight numbers in a row and keeps the newest
// waiting. Leaving the world without a desktop save writes it to the leaving character's copy of
// qx.cfg, never to the main file or another character's.
TEST_F(LogOut, TipNumbersKeptWaitingGoToTheCharacterThatLeaves) {
    const struct {
        const char* way;
        std::function<void()> leave;
        std::function<bool()> left;
    } cases[] = {
        {"the server ends the log-in (0x53 without the character list)",
         [&] { shard.SendRaw(Bytes{0x53, 0x01}); }, [] { return ShardName[0] == '\0'; }},
        {"the server closes the connection", [&] { shard.CloseClient(); },
         [] { return !g_pClientSock->IsOpen(); }},
    };
    platform::ScopedFakeClock clock; // the stream comes within a moment
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        const std::string folder = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install")).folder;
        const std::string copy = folder + "Desktop/player/Shard One/Hero/qx.cfg";
        qxtest::WriteFile(folder + "qx.cfg", "Sound=on\r\n");
        qxtest::WriteFile(copy, "Sound=on\r\n");
        std::strcpy(CApp::acctID, "player");
        std::strcpy(ShardName, "Shard One");
        std::strcpy(CApp::name, "Hero");
        g_bLoggedIn = g_bConnectionExpected = g_bInWorld = true;
        cfg::CurrentVer = 1000;
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
        for (std::uint32_t n = 20; n > 0; --n) shard.SendPacket(qxtest::TipPacket(1, n, "Seen before."));
        ASSERT_TRUE(qxtest::PollClientUntil([] { return cfg::CurrentVer == 1; }));
        ASSERT_EQ(qxtest::ReadFile(copy), "Sound=on\r\nCurrentVer=13\r\n") << "the newest waits";

        c.leave();
        ASSERT_TRUE(qxtest::PollClientUntil(c.left));
        EXPECT_EQ(qxtest::ReadFile(copy), "Sound=on\r\nCurrentVer=1\r\n");
        EXPECT_EQ(qxtest::ReadFile(folder + "qx.cfg"), "Sound=on\r\n");
    }
}
