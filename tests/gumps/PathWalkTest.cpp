// Walking searched paths against the loopback test shard over the generated world: a right double
// click behind the wall with a gap, an unreachable spot, the server's walk-to request and following
// a mobile that walks away.
#include "core/CApp.h"
#include "core/Config.h"
#include "fixtures/WorldWriter.h"
#include "gumps/GumpManager.h"
#include "gumps/MapGump.h"
#include "gumps/MouseManager.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "net/NetInfo.h"
#include "platform/clock.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "support/ClientLogin.h"
#include "support/ClientProcess.h"
#include "support/LoginShard.h"
#include "support/TestEnvironment.h"
#include "support/TestShard.h"
#include "support/WalkResponder.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "world/MapManager.h"
#include "world/ObjectManager.h"
#include "world/PathManager.h"
#include "world/Walking.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace qxfix::world;
using qxtest::Bytes;

constexpr std::uint32_t kPlayerSerial = 0x1000, kOtherSerial = 0x2000;

struct Cell {
    int x, y;
    bool operator==(const Cell&) const = default;
};

struct RecordingWindows : WorldWindows {
    std::vector<std::string> messages;
    void SystemMessage(const char* text, std::uint16_t, std::uint16_t) override { messages.emplace_back(text); }
};

bool saysOverhead(const CObj* o, const std::string& text) {
    for (const OverheadText* t = o->overheadTexts; t; t = t->older)
        if (t->text == text) return true;
    return false;
}

int countOverhead(const CObj* o, const std::string& text) {
    int n = 0;
    for (const OverheadText* t = o->overheadTexts; t; t = t->older) n += t->text == text;
    return n;
}

class PathWalkOnShard : public ::testing::Test {
protected:
    void SetUp() override {
        player = scene.Enter(kStartX, kStartY, kStartZ);
        player->direction = 2;
        MouseManager::startup();
        CGumpManager::startup();
        PathManager::startup();
        g_bLoggedIn = true;
        cfg::AllowWindowResize = false;
        GraphicManager::pMapGump = new CMapGump;
        scene.Draw();
        SetWorldPacketSink(nullptr);
        shard.SetCipher(qxtest::TestShard::Cipher::Game);
        shard.SetCompression(true);
        shard.OnPacket([this](qxtest::TestShard& s, const Bytes& p) { server.Answer(s, p); });
        g_pClientSock = new CClientSock;
        g_pClientSock->SetGameConnection(true);
        g_pClientSock->SetGameMode(true);
        ASSERT_EQ(g_pClientSock->Connect(qxtest::TestShard::Address(), shard.Port()), 1);
        ResetWalkState();
    }
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        delete GraphicManager::pMapGump;
        GraphicManager::pMapGump = nullptr;
        delete g_pClientSock;
        g_pClientSock = nullptr;
        PathManager::shutdown();
    }

    // One game step as the frame tick runs it: the path walk, the walk step, then the answers.
    void gameStep() {
        clock->advance(80);
        CMapGump::UpdatePathWalk();
        UpdateWalk();
        g_pClientSock->SelectPoll();
        const Cell at{player->location.x, player->location.y};
        if (visited.empty() || !(visited.back() == at)) visited.push_back(at);
    }
    // Game steps until the player stands within `near` of (x, y) and every step is answered.
    bool walkUntilNear(int x, int y, int near = 0) {
        return qxtest::WaitUntil([&] {
            gameStep();
            return std::abs(player->location.x - x) <= near && std::abs(player->location.y - y) <= near &&
                   g_walk.count == 0 && g_walk.pending == 0;
        }, 8000);
    }
    // The middle of the land diamond of (x, y) at height 0, in play-window pixels.
    static int tileX(int x, int y) { return qxtest::WorldScene::PlayX(22 * (x - y + 6144)); }
    static int tileY(int x, int y) { return qxtest::WorldScene::PlayY(22 * (x + y) + 22); }
    void rightDoubleClick(int x, int y) {
        MouseManager::OnMouseMove(x, y);
        for (int i = 0; i < 2; ++i) {
            MouseManager::OnRButtonDown(x, y);
            MouseManager::OnRButtonUp(x, y);
        }
    }

    platform::ScopedFakeClock clock{100000};
    qxtest::WorldScene scene;
    CPlayerMobile* player = nullptr;
    std::vector<Cell> visited;
    CNetInfo net;
    qxtest::WalkResponder server{{kPlayerSerial, kHumanBody, kStartX, kStartY, 0, 2, 0, 0, 1}};
    qxtest::TestShard shard; // stops before the responder goes
};

TEST_F(PathWalkOnShard, ARightDoubleClickBehindTheWallWalksThroughItsGap) {
    rightDoubleClick(tileX(kBehindWallX, kBehindWallY), tileY(kBehindWallX, kBehindWallY));
    ASSERT_TRUE(g_pathWalk.active);
    EXPECT_TRUE(saysOverhead(player, "Pathfinding!"));
    ASSERT_TRUE(walkUntilNear(kBehindWallX, kBehindWallY));
    EXPECT_NE(std::find(visited.begin(), visited.end(), Cell{kGapWallX, kGapY}), visited.end())
        << "through the gap";
    for (std::size_t i = 1; i < visited.size(); ++i) {
        EXPECT_LE(std::abs(visited[i].x - visited[i - 1].x), 1) << "one cell a step";
        EXPECT_LE(std::abs(visited[i].y - visited[i - 1].y), 1) << "one cell a step";
        EXPECT_FALSE(visited[i].x == kGapWallX && visited[i].y != kGapY) << "never into the wall";
    }
    const qxtest::MobileRecord at = server.Player();
    EXPECT_EQ(at.x, kBehindWallX);
    EXPECT_EQ(at.y, kBehindWallY);
    for (int i = 0; i < 3; ++i) gameStep();
    EXPECT_FALSE(g_pathWalk.active) << "the walk ends at its last node";
}

TEST_F(PathWalkOnShard, ASpotThatCannotBeReachedSaysSoAndDoesNotWalk) {
    // The middle of the pond: water all round within one cell.
    rightDoubleClick(tileX(17, 27), tileY(17, 27));
    EXPECT_FALSE(g_pathWalk.active);
    EXPECT_TRUE(saysOverhead(player, "Can't get there"));
    EXPECT_FALSE(saysOverhead(player, "Pathfinding!"));
    for (int i = 0; i < 5; ++i) gameStep();
    EXPECT_TRUE(server.WalkRequests().empty());
}

TEST_F(PathWalkOnShard, TheServersWalkToActsOnceInNineteenRequests) {
    for (int i = 0; i < 18; ++i) shard.SendPacket(qxtest::WalkToPacket(kBehindWallX, kBehindWallY, 0));
    shard.SendPacket(qxtest::WalkToPacket(kBehindWallX, kBehindWallY, 0));
    ASSERT_TRUE(qxtest::PollClientUntil([] { return g_pathWalk.active; }));
    EXPECT_EQ(countOverhead(player, "18 25 0"), 1);
    EXPECT_TRUE(saysOverhead(player, "Pathfinding to 18, 25, 0."));
    ASSERT_TRUE(walkUntilNear(kBehindWallX, kBehindWallY, 1)) << "within one of the goal";
    for (int i = 0; i < 18; ++i) PathfindTo(kStartX, kStartY, 0);
    EXPECT_FALSE(g_pathWalk.active) << "the next 18 requests do nothing";
}

TEST_F(PathWalkOnShard, ARunOfWalkToRequestsIsSearchedOnceAfterThePollForTheLatest) {
    // The 19th and the 38th are carried out, each showing its place; only the last is searched for,
    // once the packets of the poll have all been handled.
    const auto dispatch = [](const Bytes& b) {
        const Bytes p = qxtest::AsHandled(b);
        GetPacketHandler(p[0])(p);
    };
    for (int i = 0; i < 19; ++i) dispatch(qxtest::WalkToPacket(kStartX + 3, kStartY, 0));
    for (int i = 0; i < 19; ++i) dispatch(qxtest::WalkToPacket(kBehindWallX, kBehindWallY, 0));
    EXPECT_EQ(countOverhead(player, "27 24 0"), 1);
    EXPECT_EQ(countOverhead(player, "18 25 0"), 1);
    EXPECT_FALSE(g_pathWalk.active) << "no search before the poll ends";
    ASSERT_TRUE(qxtest::PollClientUntil([] { return g_pathWalk.active; }));
    EXPECT_LE(std::abs(g_pathWalk.goalX - kBehindWallX), 1) << "the path leads to the latest goal";
    EXPECT_TRUE(saysOverhead(player, "Pathfinding to 18, 25, 0."));
    EXPECT_FALSE(saysOverhead(player, "Pathfinding to 27, 24, 0."));
    ASSERT_TRUE(walkUntilNear(kBehindWallX, kBehindWallY, 1)) << "within one of the latest goal";
}

TEST_F(PathWalkOnShard, FollowingAMobileWalksAfterItAndSaysWhenItCannot) {
    RecordingWindows windows;
    SetWorldWindows(&windows);
    scene.AddMobile(kOtherSerial, kHumanBody, kStartX, kStartY + 1, 0, 4);
    player->following = 1;
    player->followedSerial = kOtherSerial;
    // It walks south, four cells.
    for (int y = kStartY + 2; y <= kStartY + 5; ++y)
        shard.SendPacket(qxtest::MobileMovingPacket({kOtherSerial, kHumanBody, kStartX, static_cast<std::uint16_t>(y), 0, 4, 0, 0, 1}));
    ASSERT_TRUE(qxtest::PollClientUntil([] { return g_pathWalk.active; }));
    ASSERT_TRUE(walkUntilNear(kStartX, kStartY + 5, 3));
    EXPECT_GT(player->location.y, kStartY) << "the player went after it";
    EXPECT_TRUE(windows.messages.empty());

    // Then it stands in the pond, where no cell next to it can be stood on.
    shard.SendPacket(qxtest::MobileMovingPacket({kOtherSerial, kHumanBody, 17, 28, 0, 4, 0, 0, 1}));
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return !windows.messages.empty(); }));
    EXPECT_EQ(windows.messages, std::vector<std::string>{"Can't get there (follow)"});
    EXPECT_FALSE(g_pathWalk.active);
    SetWorldWindows(nullptr);
}

// The client program: into the world, then a right double click on the spot behind the wall; the
// shard sees the player walk there.
TEST(ClientPathWalk, ARightDoubleClickWalksTheRunningClientsPlayerThroughTheGap) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    // The player stands in the middle of the 640 x 480 play window; (18, 25) lies 7 columns
    // left of its cell and 5 rows up.
    const int x = 319 - 22 * 7, y = 242 - 22 * 5;
    // A double click: both clicks in one step. The close waits until the shard has answered the
    // step onto the spot behind the wall; the client walks in its own time meanwhile.
    run.script.push_back("8200 rclick " + std::to_string(x) + " " + std::to_string(y));
    run.script.push_back("8200 rclick " + std::to_string(x) + " " + std::to_string(y));
    run.script.push_back("8200 await-running at-" + std::to_string(kBehindWallX) + "-" + std::to_string(kBehindWallY));
    run.script.push_back("8500 close");
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);
    const qxtest::MobileRecord at = shard.Walking().Player();
    EXPECT_EQ(at.x, kBehindWallX) << result.log();
    EXPECT_EQ(at.y, kBehindWallY);
}

} // namespace
