// The test shard's words "act", "slay", "fire" and "spell" through the client's handlers: the guard
// plays its attack, dies into its corpse and stands again a little later, and effects fly.
#include "fixtures/EffectArt.h"
#include "gumps/GumpManager.h"
#include "net/ClientSock.h"
#include "net/HandlerSeams.h"
#include "net/NetInfo.h"
#include "net/PacketBuilders.h"
#include "render/MissileGump.h"
#include "support/ShardSpeech.h"
#include "support/TestShard.h"
#include "world/Mobiles.h"
#include "world/WorldFixture.h"

namespace {

using namespace worldtest;

// Each test sends one word as a speech packet through the client's own socket and polls until the
// shard's reply has changed the client's world or its gumps. On the shard side every packet goes
// to the responder, whose answers come back through the client's handlers. SetUp has to hook in
// the responder, connect, enter the world and then wait for the guard, in that order. Once the
// reply is in, the tests step animations and effects by hand in bounded loops, so an effect that
// does not end fails a check instead of hanging the run.
class ShardWords : public World {
protected:
    void SetUp() override {
        World::SetUp();
        // Set before the client connects, so that even the first packet finds the responder.
        shard.OnPacket([this](qxtest::TestShard& s, const Bytes& p) { speech.Answer(s, p); });
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
        speech.Enter(shard, {kPlayerSerial, kHumanBody, 100, 100, 0, 0, 0, 0, 1}, "Hero");
        // Enter only starts the exchange; the guard exists once the client has handled the
        // replies. The tests use Guard() without a null check and rely on this wait.
        ASSERT_TRUE(qxtest::PollClientUntil([] { return Guard() != nullptr; }));
    }
    void TearDown() override {
        delete g_pClientSock;
        // Cleared after the delete, so that the next test does not start with a dangling pointer.
        g_pClientSock = nullptr;
        World::TearDown();
    }

    // Looks the serial up afresh on each call, so after a death and a return it gives the new
    // object, and null in between.
    static CMobile* Guard() {
        CDynamicObj* o = CObjectManager::FindObject(qxtest::kGuardSerial);
        return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
    }

    static void Say(std::string_view text) {
        std::uint8_t buffer[256];
        const int n = BuildAsciiSpeech(buffer, 0, text);
        // Sends just the n bytes the builder wrote, not the whole buffer.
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
    // Three times the attack's frame count is the upper bound; normally the loop ends as soon as
    // animating drops to 0.
    for (int i = 0; i < 3 * qxtest::kGuardAttackFrames && guard->animating; ++i) DrawManager::UpdateAnimations();
    EXPECT_EQ(guard->animating, 0);
}

TEST_F(ShardWords, SlayLeavesTheCorpseWhereTheGuardFellAndTheGuardReturns) {
    CMobile* guard = Guard();
    // A copy, because the guard object is gone by the time the place is compared.
    const WorldLoc fell = guard->location;
    Say("slay");
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return guard->animating != 0; }));
    CDynamicObj* corpse = CObjectManager::FindObject(qxtest::kFirstCorpseSerial);
    ASSERT_NE(corpse, nullptr);
    EXPECT_TRUE(corpse->IsCorpse());
    EXPECT_EQ(corpse->amount, kHumanBody);
    // While the guard is still falling, its corpse is already in the world and linked to the
    // death; the link goes when the animation ends.
    EXPECT_TRUE(CObjectManager::IsDeathLinked(corpse->serial, 0));
    EXPECT_EQ(guard->action, 149);

    // From here on guard may point to a deleted object. It serves just as an address for isLive
    // and must not be dereferenced.
    for (int i = 0; i < 20 && MemoryManager::isLive(guard); ++i) DrawManager::UpdateAnimations();
    EXPECT_FALSE(MemoryManager::isLive(guard));
    EXPECT_FALSE(CObjectManager::IsDeathLinked(corpse->serial, 0));
    EXPECT_EQ(corpse->location.x, fell.x);
    EXPECT_EQ(corpse->location.y, fell.y);
    EXPECT_EQ(corpse->direction, 4);

    // The wait covers the shard's own delay plus ten seconds of slack.
    ASSERT_TRUE(qxtest::PollClientUntil([] { return Guard() != nullptr; }, qxtest::kGuardReturnMs + 10000));
    EXPECT_EQ(Guard()->location.x, fell.x);
    // The guard comes back one tile beside the corpse: if it fell at y 100, it stands at y 99.
    EXPECT_EQ(Guard()->location.y, fell.y - 1);
    EXPECT_EQ(CObjectManager::FindObject(qxtest::kFirstCorpseSerial), corpse);
}

// Whether an effect of the graphic is live.
bool effectShown(int graphic) {
    // The walk also ends at a gump that is no longer live, so its nextSibling is not followed.
    for (CGump* g = CGumpManager::frontGump; g && MemoryManager::isLive(g); g = g->nextSibling)
        if (g->IsMissileGump() && static_cast<CMissileGump*>(g)->firstGraphic == graphic) return true;
    return false;
}

TEST_F(ShardWords, FireSendsABoltFromTheGuardThatExplodesAtThePlayer) {
    // Effects become gumps just while this maker is set; the test takes it out again at its end.
    SetEffectMaker(&GumpEffectMaker());
    Say("fire");
    ASSERT_TRUE(qxtest::PollClientUntil([] { return effectShown(qxfix::kEffectBolt); }));
    // The cast relies on the newest gump in front being the bolt that the wait has just found.
    const auto* bolt = static_cast<CMissileGump*>(CGumpManager::frontGump);
    EXPECT_EQ(bolt->targetSerial, kPlayerSerial);
    EXPECT_TRUE(bolt->explode);
    for (int t = 0; t < 500 && effectShown(qxfix::kEffectBolt); ++t) CGumpManager::Update();
    EXPECT_TRUE(effectShown(qxfix::kHomingExplosion));
    CGumpManager::CloseAllEffects();
    SetEffectMaker(nullptr);
}

TEST_F(ShardWords, SpellPlaysItsRecordedSparksAndBoltThreeTimes) {
    SetEffectMaker(&GumpEffectMaker());
    Say("spell");
    ASSERT_TRUE(qxtest::PollClientUntil([] { return effectShown(qxfix::kEffectSpark); }));
    int sparks = 0, bolts = 0;
    bool spark = false, bolt = false;
    for (int t = 0; t < 2000; ++t) {
        // Counts appearances, not ticks: a tick adds one when the effect shows now and did not on
        // the tick before. Bolt shown, shown, gone, shown counts as 2. The spark found by the wait
        // counts too, as both flags start false.
        const bool s = effectShown(qxfix::kEffectSpark), b = effectShown(qxfix::kEffectBolt);
        EXPECT_FALSE(s && b) << "one step at a time";
        sparks += s && !spark;
        bolts += b && !bolt;
        spark = s, bolt = b;
        CGumpManager::Update();
    }
    EXPECT_EQ(sparks, qxtest::kSpellPlays);
    EXPECT_EQ(bolts, qxtest::kSpellPlays);
    CGumpManager::CloseAllEffects();
    SetEffectMaker(nullptr);
}

} // namespace
