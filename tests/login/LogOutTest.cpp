// Logging out: the notice reaches the server before the connection goes, and the program is left
// as at a fresh start.
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/WinApp.h"
#include "login/LogOut.h"
#include "net/ClientSock.h"
#include "net/GMSSock.h"
#include "platform/window.h"
#include "support/TestShard.h"
#include "windows/PartyList.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/WorldFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using qxtest::Bytes;

class LogOut : public worldtest::World {
protected:
    void SetUp() override {
        World::SetUp();
        ASSERT_TRUE(CWinApp::CreateMainWindow(0, 0, "", platform::SW_SHOW));
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    }

    void TearDown() override {
        World::TearDown();
        delete g_pClientSock;
        g_pClientSock = nullptr;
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
