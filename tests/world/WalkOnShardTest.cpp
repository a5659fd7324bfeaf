// Walking against the loopback test shard: one request per step, the server's acknowledgements
// moving the player, a rejection snapping it back, a resync answered with the position, the pace
// of walking and running.
#include "net/NetInfo.h"
#include "support/WalkResponder.h"
#include "world/WalkFixture.h"

namespace {

using namespace walktest;

class WalkOnShard : public Walk {
protected:
    void SetUp() override {
        Walk::SetUp();
        SetWorldPacketSink(nullptr);
        shard.SetCipher(qxtest::TestShard::Cipher::Game);
        shard.SetCompression(true);
        g_pClientSock->SetGameConnection(true);
        g_pClientSock->SetGameMode(true);
        shard.OnPacket([this](qxtest::TestShard& s, const Bytes& p) { server.Answer(s, p); });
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
    static bool Settled() {
        UpdateWalk();
        return g_walk.pending == 0 && g_walk.count == 0;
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

} // namespace
