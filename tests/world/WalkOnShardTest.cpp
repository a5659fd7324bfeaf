// Walking against the loopback test shard: one request per step, the server's acknowledgements
// moving the player, a rejection snapping it back, a resync answered with the position, the pace
// of walking and running, and the map streamed when a step crosses a block edge.
#include "core/WinApp.h"
#include "fixtures/WorldWriter.h"
#include "gumps/InputWindow.h"
#include "net/NetInfo.h"
#include "platform/window.h"
#include "support/ClientLogin.h"
#include "support/WalkResponder.h"
#include "support/WorldScene.h"
#include "world/WalkFixture.h"

#include <algorithm>

namespace {

using namespace walktest;

// The game connection to a shard whose walk requests the responder answers.
void ConnectWalking(qxtest::TestShard& shard, qxtest::WalkResponder& server) {
    SetWorldPacketSink(nullptr);
    shard.SetCipher(qxtest::TestShard::Cipher::Game);
    shard.SetCompression(true);
    shard.OnPacket([&server](qxtest::TestShard& s, const Bytes& p) { server.Answer(s, p); });
    if (!g_pClientSock) g_pClientSock = new CClientSock;
    g_pClientSock->SetGameConnection(true);
    g_pClientSock->SetGameMode(true);
    ASSERT_EQ(g_pClientSock->Connect(qxtest::TestShard::Address(), shard.Port()), 1);
}

// One game step with the mouse held toward the screen direction, then the answers that came.
void HoldMouse(int screenDirection, int run) {
    StopFollowAndWalk(screenDirection, run);
    UpdateWalk();
    g_pClientSock->SelectPoll();
}

// Game steps until the player stands on (x, y).
int HoldMouseUntil(int screenDirection, int run, int x, int y) {
    int steps = 0;
    const bool arrived = qxtest::WaitUntil([&] {
        if (pPlayerObject->location.x == x && pPlayerObject->location.y == y) return true;
        HoldMouse(screenDirection, run);
        ++steps;
        return false;
    });
    EXPECT_TRUE(arrived);
    return steps;
}

// Every request answered and every step shown.
bool Settled() {
    UpdateWalk();
    return g_walk.pending == 0 && g_walk.count == 0;
}

class WalkOnShard : public Walk {
protected:
    void SetUp() override {
        Walk::SetUp();
        ConnectWalking(shard, server);
    }

    CNetInfo net;
    qxtest::WalkResponder server{{kPlayerSerial, kHumanBody, 100, 100, 0, 0, 0, 0, 1}};
    qxtest::TestShard shard; // stops before the responder goes
};

TEST_F(WalkOnShard, EachStepGoesOutOnceAndTheAcknowledgedStepsMoveThePlayer) {
    HoldMouseUntil(1, 0, 100, 97);
    ASSERT_TRUE(qxtest::PollClientUntil(Settled));
    const auto requests = server.WalkRequests();
    ASSERT_EQ(requests.size(), 3u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i][1], 0x00) << "north, walking";
        EXPECT_EQ(requests[i][2], i) << "sequence";
    }
    EXPECT_TRUE(SameLoc(MapManager::position, Loc(100, 97, 0)));
    EXPECT_TRUE(SameLoc(pPlayerObject->location, Loc(100, 97, 0)));
    EXPECT_EQ(server.Player().y, 97);
    EXPECT_FALSE(g_walk.blocked);
}

TEST_F(WalkOnShard, ARejectionSnapsThePlayerBackToTheServersPosition) {
    server.Reject(1);
    RequestWalk(1, 0, true);
    RequestWalk(1, 0, true);
    RequestWalk(1, 0, true);
    ASSERT_TRUE(qxtest::PollClientUntil([] { return g_walk.count == 0 && g_walk.nextSequence == 0; }));
    EXPECT_TRUE(SameLoc(pPlayerObject->location, Loc(100, 99, 0)));
    EXPECT_TRUE(SameLoc(MapManager::position, Loc(100, 99, 0)));
    HoldMouseUntil(1, 0, 100, 98);
    ASSERT_TRUE(qxtest::PollClientUntil(Settled));
    ASSERT_FALSE(server.WalkRequests().empty());
    EXPECT_EQ(server.WalkRequests().back()[2], 0) << "the sequence starts again";
    EXPECT_EQ(server.Player().y, 98);
    EXPECT_TRUE(SameLoc(MapManager::position, Loc(100, 98, 0)));
}

TEST_F(WalkOnShard, AStrayAcknowledgementIsResyncedWithTheServersPosition) {
    shard.SendPacket(qxtest::MoveAcceptPacket(77, 1));
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return server.Resyncs() == 1; }));
    ASSERT_TRUE(qxtest::PollClientUntil([] { return !g_walk.blocked; }));
    HoldMouseUntil(1, 0, 100, 99);
    ASSERT_TRUE(qxtest::PollClientUntil(Settled));
    EXPECT_EQ(server.Player().y, 99);
    EXPECT_EQ(server.Resyncs(), 1);
}

TEST_F(WalkOnShard, RunningTakesHalfTheGameStepsOfWalking) {
    const int walking = HoldMouseUntil(1, 0, 100, 98);
    ASSERT_TRUE(qxtest::PollClientUntil(Settled));
    const int running = HoldMouseUntil(1, 1, 100, 96);
    ASSERT_TRUE(qxtest::PollClientUntil(Settled));
    EXPECT_EQ(walking, 8);
    EXPECT_EQ(running, 4);
    const auto requests = server.WalkRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[3][1], 0x80) << "north, running";
    EXPECT_EQ(server.Player().y, 96);
}

// Grass everywhere, a tree at (2, 26) and one at (50, 26): from (26, 26) the statics window starts
// at block 1 and holds the eastern tree; at x 25 it starts at block 0 and holds the western one.
TEST(WalkStreaming, WalkingAcrossABlockEdgeStreamsTheNextBlock) {
    qxfix::InstallOptions options;
    options.gameData.map = qxfix::MakeMap(8 * 512, [](int, int) { return qxfix::MapCell{qxfix::world::kGrass, 0}; });
    auto& statics = options.gameData.items[2];
    statics.clear();
    for (const int x : {2, 50})
        qxfix::SetItem(statics, (x >> 3) * 512 + (26 >> 3),
                       qxfix::IndexedItem::Of(qxfix::MakeStaticsBlock(
                           {{static_cast<std::uint16_t>(qxfix::world::kTree), static_cast<std::uint8_t>(x & 7),
                             26 & 7, 0, 0}})));
    qxtest::WorldScene scene(options);
    CPlayerMobile* p = scene.Enter(26, 26, 0);
    p->direction = 6; // west
    auto treesAt = [] {
        std::vector<int> xs;
        for (const CObj* o = g_objects.world.head; o; o = g_objects.world.Next(o))
            if (!o->IsServerObject()) xs.push_back(o->location.x);
        std::sort(xs.begin(), xs.end());
        return xs;
    };
    EXPECT_EQ(treesAt(), std::vector<int>{50});

    CNetInfo net;
    qxtest::WalkResponder server({kPlayerSerial, kHumanBody, 26, 26, 0, 6, 0, 0, 1});
    qxtest::TestShard shard;
    ConnectWalking(shard, server);
    HoldMouseUntil(7, 0, 25, 26);
    ASSERT_TRUE(qxtest::PollClientUntil(Settled));
    EXPECT_EQ(MapManager::position.x, 25);
    EXPECT_EQ(MapManager::windowBlockX, 0);
    EXPECT_EQ(treesAt(), std::vector<int>{2});
    delete g_pClientSock;
    g_pClientSock = nullptr;
}

// Grass on both sides of the seam at x 5120, where the world goes on from column 0: the first column
// of blocks from the map, the last three patched in. The player stands at 5119, facing east.
TEST(WalkStreaming, TheKeysWalkAcrossTheSeamOfTheWorldBothWays) {
    using namespace platform;
    qxfix::InstallOptions options;
    options.gameData.map = qxfix::MakeMap(8 * 512, [](int, int) { return qxfix::MapCell{qxfix::world::kGrass, 0}; });
    for (int bx = 637; bx < 640; ++bx)
        for (int by = 0; by < 8; ++by)
            options.gameData.verdata.push_back(
                qxfix::VerdataRecord::Of(0, bx * 512 + by, qxfix::MapBlock(qxfix::world::kGrass, 0)));
    qxtest::WorldScene scene(options);
    scene.Enter(5119, 26, 0)->direction = 2;

    CNetInfo net;
    qxtest::WalkResponder server({kPlayerSerial, kHumanBody, 5119, 26, 0, 2, 0, 0, 1});
    qxtest::TestShard shard;
    ConnectWalking(shard, server);
    ASSERT_TRUE(CWinApp::CreateMainWindow(0, 0, "", SW_SHOW));
    g_pInputWindow = new CInputWindow;
    g_bInWorld = true;
    // Each key sends one request; the first key of the other way turns the player where it stands.
    const struct {
        int key; // screen down-right is east, up-left west
        int direction, x;
    } steps[] = {{VK_NEXT, 2, 0}, {VK_NEXT, 2, 1}, {VK_HOME, 6, 1}, {VK_HOME, 6, 0}, {VK_HOME, 6, 5119}, {VK_HOME, 6, 5118}};
    std::size_t sent = 0;
    for (const auto& step : steps) {
        SendMessage(g_hMainWnd, WM_KEYDOWN, step.key, 1);
        ASSERT_TRUE(qxtest::PollClientUntil(Settled));
        const auto requests = server.WalkRequests();
        ASSERT_EQ(requests.size(), ++sent) << "a request for the step to " << step.x;
        EXPECT_EQ(requests.back()[1], step.direction);
        EXPECT_EQ(MapManager::position.x, step.x);
        EXPECT_EQ(pPlayerObject->location.x, step.x);
        EXPECT_EQ(pPlayerObject->location.y, 26);
    }
    EXPECT_EQ(server.Player().x, 5118);
    delete g_pInputWindow;
    g_pInputWindow = nullptr;
    delete g_pClientSock;
    g_pClientSock = nullptr;
}

// The client program: log in, choose the shard and the character, then the Up key walks the
// player up the screen (north-west) over the generated world.
TEST(ClientWalk, TheUpKeyWalksThePlayerInTheRunningClient) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    // Into the world, then four presses of Up: the first turns the player, the others step. Each
    // waits for the shard's answer to the one before.
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    for (int step = 1, t = 8000; step <= 4; ++step, t += 400) {
        run.script.push_back(std::to_string(t) + " key 38");
        run.script.push_back(std::to_string(t) + " await sent-22-" + std::to_string(step));
    }
    run.script.push_back("9500 close");
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);

    const auto requests = shard.Walking().WalkRequests();
    ASSERT_EQ(requests.size(), 4u) << result.log();
    for (std::size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(requests[i][2], i) << "sequence";
    const qxtest::MobileRecord at = shard.Walking().Player();
    const qxtest::EnterWorld start = shard.Script().world;
    EXPECT_EQ(at.direction, 7);
    EXPECT_EQ(start.x - at.x, 3);
    EXPECT_EQ(start.y - at.y, 3);
}

} // namespace
