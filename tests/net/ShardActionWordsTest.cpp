// The test shard's words "act" and "slay" through the client's handlers: the guard plays its attack,
// dies into its corpse, and stands again a little later.
#include "net/ClientSock.h"
#include "net/NetInfo.h"
#include "net/PacketBuilders.h"
#include "support/ShardSpeech.h"
#include "support/TestShard.h"
#include "world/Mobiles.h"
#include "world/WorldFixture.h"

namespace {

using namespace worldtest;

class ShardWords : public World {
protected:
    void SetUp() override {
        World::SetUp();
        shard.OnPacket([this](qxtest::TestShard& s, const Bytes& p) { speech.Answer(s, p); });
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
        speech.Enter(shard, {kPlayerSerial, kHumanBody, 100, 100, 0, 0, 0, 0, 1}, "Hero");
        ASSERT_TRUE(qxtest::PollClientUntil([] { return Guard() != nullptr; }));
    }
    void TearDown() override {
        delete g_pClientSock;
        g_pClientSock = nullptr;
        World::TearDown();
    }

    static CMobile* Guard() {
        CDynamicObj* o = CObjectManager::FindObject(qxtest::kGuardSerial);
        return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
    }

    static void Say(std::string_view text) {
        std::uint8_t buffer[256];
        const int n = BuildAsciiSpeech(buffer, 0, text);
        g_pClientSock->Send(std::span<std::uint8_t>(buffer, static_cast<std::size_t>(n)));
    }

    CNetInfo net;
    qxtest::SpeechResponder speech;
    qxtest::TestShard shard; // stops before the responder goes
};

TEST_F(ShardWords, ActPlaysTheGuardsAttack) {
    CMobile* guard = Guard();
    Say("act");
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return guard->animating != 0; }));
    EXPECT_EQ(guard->action, qxtest::kGuardAttackAction);
    EXPECT_EQ(guard->actionFrameCount, qxtest::kGuardAttackFrames);
    for (int i = 0; i < 3 * qxtest::kGuardAttackFrames && guard->animating; ++i) DrawManager::UpdateAnimations();
    EXPECT_EQ(guard->animating, 0);
}

TEST_F(ShardWords, SlayLeavesTheCorpseWhereTheGuardFellAndTheGuardReturns) {
    CMobile* guard = Guard();
    const WorldLoc fell = guard->location;
    Say("slay");
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return guard->animating != 0; }));
    CDynamicObj* corpse = CObjectManager::FindObject(qxtest::kFirstCorpseSerial);
    ASSERT_NE(corpse, nullptr);
    EXPECT_TRUE(corpse->IsCorpse());
    EXPECT_EQ(corpse->amount, kHumanBody);
    EXPECT_TRUE(CObjectManager::IsDeathLinked(corpse->serial, 0));
    EXPECT_EQ(guard->action, 149);

    for (int i = 0; i < 20 && MemoryManager::isLive(guard); ++i) DrawManager::UpdateAnimations();
    EXPECT_FALSE(MemoryManager::isLive(guard));
    EXPECT_FALSE(CObjectManager::IsDeathLinked(corpse->serial, 0));
    EXPECT_EQ(corpse->location.x, fell.x);
    EXPECT_EQ(corpse->location.y, fell.y);
    EXPECT_EQ(corpse->direction, 4);

    ASSERT_TRUE(qxtest::PollClientUntil([] { return Guard() != nullptr; }, qxtest::kGuardReturnMs + 3000));
    EXPECT_EQ(Guard()->location.x, fell.x);
    EXPECT_EQ(Guard()->location.y, fell.y - 1);
    EXPECT_EQ(CObjectManager::FindObject(qxtest::kFirstCorpseSerial), corpse);
}

} // namespace
