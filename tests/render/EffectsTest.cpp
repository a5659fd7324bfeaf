// Graphical effects driven tick by tick: moving, homing, fixed and lightning effects, their frames,
// drawing, recorded sequences, what ends them, and the view scroll.
#include "support/TestEnvironment.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"

#include "core/QXReport.h"
#include "fixtures/EffectArt.h"
#include "gumps/GumpManager.h"
#include "gumps/ServerWindowLimits.h"
#include "net/DispatchTable.h"
#include "net/EffectHandlers.h"
#include "net/HandlerSeams.h"
#include "platform/clock.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "render/FontManager.h"
#include "render/MissileGump.h"
#include "render/Sequence.h"
#include "world/ObjectManager.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using qxtest::AsHandled;
using qxtest::Bytes;
namespace w = qxfix::world;

constexpr std::uint32_t kGuard = 0x2000;
constexpr int kBolt = qxfix::kEffectBolt, kSpark = qxfix::kEffectSpark;
constexpr WorldLoc kStart{w::kStartX, w::kStartY, w::kStartZ};

// Test positions are offsets from the player's start tile. The sums are ints, so they need the
// casts to fit the 16-bit fields inside braces.
WorldLoc at(int dx, int dy, int dz = 0) {
    return {static_cast<std::int16_t>(w::kStartX + dx), static_cast<std::int16_t>(w::kStartY + dy),
            static_cast<std::int16_t>(w::kStartZ + dz)};
}

bool sameLoc(const WorldLoc& a, const WorldLoc& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Effects share the sibling list with the other gumps, so the walk filters them out. The pointers
// are a snapshot: a tick or a dispatched packet may delete what they point to, so check them with
// live() before using them again.
std::vector<CMissileGump*> liveEffects() {
    std::vector<CMissileGump*> out;
    for (CGump* g = CGumpManager::frontGump; g && MemoryManager::isLive(g); g = g->nextSibling)
        if (g->IsMissileGump()) out.push_back(static_cast<CMissileGump*>(g));
    return out;
}

// Only the address is looked up, nothing is read through it, so this may be asked about an effect
// that has already been deleted.
bool live(const CGump* g) { return MemoryManager::isLive(g); }

// Stands in for the world's sound output and keeps the sound numbers in the order they were
// played. It also fails the test if a sound comes with a scale other than 1, a loop, a variation
// or a restart, so a test whose sounds may differ has to install another receiver.
struct RecordingSound : WorldSound {
    std::vector<int> played;
    void PlaySoundAt(int sound, const WorldLoc&, float scale, bool loop, int variation, bool restart) override {
        EXPECT_EQ(scale, 1.0f);
        EXPECT_FALSE(loop || variation || restart);
        played.push_back(sound);
    }
};

// Sets up a world with the player on the start tile and a guard three tiles further along x, then
// drives it by hand: nothing advances unless a test calls Tick, draws the scene or updates the
// animations. The guard pointer is not cleared when a test deletes the mobile.
class Effects : public ::testing::Test {
protected:
    void SetUp() override {
        CGumpManager::startup();
        FontManager::startup();
        player = scene.Enter(w::kStartX, w::kStartY, w::kStartZ);
        guard = scene.AddMobile(kGuard, 400, w::kStartX + 3, w::kStartY, w::kStartZ, 4);
        ASSERT_NE(guard, nullptr);
        SetWorldSound(&sound);
    }
    void TearDown() override {
        // The receiver is a member of the fixture, so the global must let go of it before the
        // fixture is destroyed.
        SetWorldSound(nullptr);
        // A test that shuts the gumps down itself sets the flag, so that shutdown does not run
        // twice.
        if (!shutDown) CGumpManager::shutdown();
    }
    // Runs a packet through the real dispatch table: it is first brought into the form the
    // handlers expect, then its first byte selects the handler. Handling is finished when the call
    // returns, so tests can check the result without a tick.
    static void Dispatch(const Bytes& packet) {
        const Bytes p = AsHandled(packet);
        GetPacketHandler(p[0])(p);
    }
    static void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) CGumpManager::Update();
    }
    // Ticks (drawing each) until no effect is left; the ticks taken, or -1 past the limit.
    int RunOut(int limit = 3000) {
        // An explosion left behind by a missile counts as an effect too, so the loop goes on until
        // that has ended as well. Since the count starts at 1, a result above 0 always means that
        // the effects ended within the limit.
        for (int t = 1; t <= limit; ++t) {
            Tick();
            scene.Draw();
            if (liveEffects().empty()) return t;
        }
        return -1;
    }
    // Only the common fields are filled in. Tests add a source or target object, or the explosion,
    // to the returned request.
    static EffectRequest request(int type, int graphic, WorldLoc from, WorldLoc to, int speed) {
        EffectRequest e;
        e.type = type;
        e.graphic = graphic;
        e.ends.from = from;
        e.ends.to = to;
        e.speed = speed;
        return e;
    }
    // Builds a packet of type 2, an effect fixed at a location. Speed 10 shows a new frame on each
    // tick, and the duration is in ticks; it has to fit a byte, so 255 is the most.
    static qxtest::GraphicEffect fixedPacket(int graphic, int duration, WorldLoc where) {
        qxtest::GraphicEffect e;
        e.type = 2;
        e.graphic = static_cast<std::uint16_t>(graphic);
        e.fromX = static_cast<std::uint16_t>(where.x);
        e.fromY = static_cast<std::uint16_t>(where.y);
        e.fromZ = static_cast<std::int8_t>(where.z);
        e.speed = 10;
        e.duration = static_cast<std::uint8_t>(duration);
        return e;
    }
    // The guard is unlisted at his old position and listed again at the new one, because his cell
    // and his place in it are worked out when he is added.
    void MoveGuard(int dx, int dy) {
        guard->RemoveFromDrawList();
        guard->location.x = static_cast<std::int16_t>(guard->location.x + dx);
        guard->location.y = static_cast<std::int16_t>(guard->location.y + dy);
        guard->AddToDrawList();
    }

    qxtest::WorldScene scene;
    CPlayerMobile* player = nullptr;
    CMobile* guard = nullptr;
    RecordingSound sound;
    bool shutDown = false;
};

TEST_F(Effects, MovingToALocationTakesItsStepsAndExplodesOnTheTargetTile) {
    // 200 pixels straight down the screen: five tiles south-east and five up.
    EffectRequest e = request(0, kBolt, kStart, at(5, 5, 5), 5);
    e.explode = true;
    CMissileGump* g = CreateEffect(e);
    ASSERT_NE(g, nullptr);
    // Each tick moves 20 pixels, so 200 pixels take ten steps; the eleventh tick is the one that
    // ends the effect.
    EXPECT_EQ(g->ticksLeft, 11);
    EXPECT_EQ(g->angle, 192); // pointing down the screen
    const double startY = g->screenY;
    for (int k = 1; k <= 10; ++k) {
        Tick();
        ASSERT_TRUE(live(g)) << k;
        EXPECT_DOUBLE_EQ(g->screenY, startY + 20 * k);
    }
    // After the tenth step the item has arrived but the effect is still alive, so the last
    // position is shown before the explosion replaces it.
    EXPECT_TRUE(sameLoc(g->item->location, at(5, 5, 5)));
    Tick();
    EXPECT_FALSE(live(g));
    const auto left = liveEffects();
    // The arrival must leave exactly one effect, the explosion, which is a fixed effect of its own
    // with its own lifetime.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->firstGraphic, qxfix::kArrivalExplosion);
    EXPECT_EQ(left[0]->kind, CMissileGump::Kind::FixedAtLocation);
    EXPECT_TRUE(sameLoc(left[0]->tile, at(5, 5, 5)));
    EXPECT_EQ(left[0]->ticksLeft, 13);
    EXPECT_GT(RunOut(), 0);
}

TEST_F(Effects, HomingEndsNearAMovingTargetAndExplodesAboveIt) {
    EffectRequest e = request(0, kBolt, at(-6, 0), {}, 5);
    e.ends.target = guard;
    e.explode = true;
    CMissileGump* g = CreateEffect(e);
    ASSERT_NE(g, nullptr);
    double lastX = 0, lastY = 0, targetX = 0, targetY = 0;
    for (int t = 0; t < 400 && live(g); ++t) {
        // The guard walks one tile on each sixth tick, so a missile that aimed only once, at its
        // start, would miss him.
        if (t % 6 == 5) MoveGuard(0, 1);
        // The position is saved before the tick, because the effect cannot be read any more once
        // the tick has ended it.
        lastX = g->screenX, lastY = g->screenY;
        Tick();
        if (live(g)) continue;
        // The guard's rectangle is in world pixels while the effect's position is relative to the
        // view, so the view origin is taken off the centre of the rectangle.
        targetX = guard->rect.left + (guard->rect.right - guard->rect.left) / 2 - g_viewX;
        targetY = guard->rect.top + (guard->rect.bottom - guard->rect.top) / 2 - g_viewY;
    }
    ASSERT_FALSE(live(g));
    EXPECT_LT(std::abs(targetX - lastX), 24);
    EXPECT_LT(std::abs(targetY - lastY), 24);
    const auto left = liveEffects();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->firstGraphic, qxfix::kHomingExplosion);
    // The explosion is placed one unit higher than the guard, at the tile he has reached by then
    // and not at the one he started from.
    EXPECT_TRUE(sameLoc(left[0]->tile, {guard->location.x, guard->location.y, static_cast<std::int16_t>(guard->location.z + 1)}));
}

TEST_F(Effects, FixedFramesFollowSpeedDirectionAndPingPong) {
    struct Case {
        const char* name;
        int speed;
        bool backwards, pingPong;
        std::vector<int> frames; // the offset shown before the first tick, then after each
    };
    // The art has four frames, 0 to 3. Ping-pong shows each end once before turning. Backwards
    // ping-pong equals the forward one, since from frame 0 there is nothing lower to go to. Speed
    // 12 changes no faster than 10: one frame per tick is the most.
    const Case cases[] = {
        {"forward", 10, false, false, {0, 1, 2, 3, 0, 1, 2, 3}},
        {"backwards", 10, true, false, {0, 3, 2, 1, 0, 3, 2}},
        {"ping-pong", 10, false, true, {0, 1, 2, 3, 2, 1, 0, 1, 2}},
        {"backwards ping-pong", 10, true, true, {0, 1, 2, 3, 2, 1, 0}},
        {"speed 0", 0, false, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"speed 12", 12, false, false, {0, 1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        // The duration of 200 ticks is far longer than the longest list, so no effect can end
        // while its frames are compared.
        auto* g = new CMissileGump(at(1, 1), EffectArt{kBolt}, FixedLook{c.speed, 200, c.backwards, c.pingPong});
        std::vector<int> shown{g->graphic - kBolt};
        // The list already holds the frame shown at creation, so a case with n entries takes n - 1
        // ticks.
        while (shown.size() < c.frames.size()) {
            Tick();
            shown.push_back(g->graphic - kBolt);
        }
        EXPECT_EQ(shown, c.frames) << c.name;
        CGumpManager::DeleteGump(g);
    }
}

TEST_F(Effects, ASpeedZeroEffectChangesFrameEveryElevenTicks) {
    auto* g = new CMissileGump(at(1, 1), EffectArt{kBolt}, FixedLook{0, 100, false, false});
    std::vector<int> changes;
    // The duration of 100 outlasts these 33 ticks. Three changes are needed to show that the wait
    // starts afresh after each one and is not just a delay before the first.
    for (int t = 1; t <= 33; ++t) {
        const int before = g->graphic;
        Tick();
        if (g->graphic != before) changes.push_back(t);
    }
    EXPECT_EQ(changes, (std::vector<int>{11, 22, 33}));
}

TEST_F(Effects, LightningPicksRandomFlashesForSixTicks) {
    EffectRequest e = request(1, 0, {}, {}, 0);
    e.ends.source = guard;
    CMissileGump* g = CreateEffect(e);
    ASSERT_NE(g, nullptr);
    // A lightning takes its tile from the source object; the request's own locations are left
    // empty.
    EXPECT_TRUE(sameLoc(g->tile, guard->location));
    for (int t = 0; t < 6; ++t) {
        ASSERT_TRUE(live(g)) << t;
        // The flash is chosen at random, so only the range can be checked: the first graphic
        // belongs to it, the one at first plus count does not.
        EXPECT_GE(g->graphic, qxfix::kLightningArt);
        EXPECT_LT(g->graphic, qxfix::kLightningArt + qxfix::kLightningCount);
        EXPECT_EQ(g->angle, 0);
        Tick();
        scene.Draw();
    }
    EXPECT_FALSE(live(g));
    // Without its object a lightning, like an effect fixed on an object, is not made.
    e.ends.source = nullptr;
    EXPECT_EQ(CreateEffect(e), nullptr);
    // Types 3 and 4 need a source object as well, and without one they must give null instead of
    // reading through it.
    e.type = 3;
    EXPECT_EQ(CreateEffect(e), nullptr);
    e.type = 4;
    EXPECT_EQ(CreateEffect(e), nullptr);
}

TEST_F(Effects, AFixedEffectDrawsItsFrameHuedByGreenAndOneOnAMobileDrawsOverIt) {
    auto* plain = new CMissileGump(at(-2, -2), EffectArt{kBolt}, FixedLook{10, 50, false, false});
    scene.Redraw();
    // This effect has a draw item of its own in the table, so its place in the play area can be
    // asked of that item. No tick has run yet, so the centre pixel must have the colour of frame
    // 0.
    const ScreenRect r = plain->item->PlayRect();
    EXPECT_EQ(r.right - r.left, qxfix::kEffectArtSide);
    EXPECT_EQ(scene.Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2), qxfix::EffectFrameColour(kBolt, 0));

    MoveGuard(-6, 0); // in the open, clear of the house walls drawn in front
    auto* onGuard = new CMissileGump(*guard, EffectArt{kSpark}, FixedLook{10, 50, false, false});
    ASSERT_EQ(guard->attachedEffects, onGuard);
    // An effect on a mobile has no draw item. It hangs on the mobile's attachedEffects list and is
    // drawn centred on the mobile's rectangle, which is why the pixel is worked out from the guard
    // below.
    EXPECT_EQ(onGuard->item, nullptr);
    scene.Redraw();
    const int cx = guard->rect.left + (guard->rect.right - guard->rect.left) / 2;
    const int cy = guard->rect.top + (guard->rect.bottom - guard->rect.top) / 2;
    EXPECT_EQ(scene.Pixel(qxtest::WorldScene::PlayX(cx), qxtest::WorldScene::PlayY(cy)),
              qxfix::EffectFrameColour(kSpark, 0));
    Tick();
    scene.Draw();
    // At speed 10 one tick is enough to move from frame 0 to frame 1, and an ordinary draw must
    // show the change although the guard himself has not moved.
    EXPECT_EQ(scene.Pixel(qxtest::WorldScene::PlayX(cx), qxtest::WorldScene::PlayY(cy)),
              qxfix::EffectFrameColour(kSpark, 1));
    CGumpManager::DeleteGump(onGuard);
    // Deleting the effect must also take it off the guard's list, or the next draw of the guard
    // would follow a dead pointer.
    EXPECT_EQ(guard->attachedEffects, nullptr);
}

TEST_F(Effects, TwoRecordedEffectsPlayedThreeTimesShowSixOneAfterAnother) {
    // A sequence packet with 0 starts a recording. One with a number ends it and plays the
    // recorded steps that many times.
    Dispatch(qxtest::SequencePacket(0));
    Dispatch(qxtest::GraphicEffectPacket(fixedPacket(kBolt, 2, at(1, 0))));
    Dispatch(qxtest::GraphicEffectPacket(fixedPacket(kSpark, 2, at(0, 1))));
    EXPECT_TRUE(liveEffects().empty()); // recorded, not made
    Dispatch(qxtest::SequencePacket(3));
    std::vector<int> shown;
    for (int t = 0; t < 40; ++t) {
        const auto live = liveEffects();
        ASSERT_LE(live.size(), 1u) << t;
        // A graphic is noted only when it differs from the last one. The two effects alternate, so
        // each repetition still shows up. Six effects of 2 ticks need 12 ticks, well inside the
        // 40.
        if (!live.empty() && (shown.empty() || shown.back() != live[0]->firstGraphic)) shown.push_back(live[0]->firstGraphic);
        Tick();
    }
    EXPECT_EQ(shown, (std::vector<int>{kBolt, kSpark, kBolt, kSpark, kBolt, kSpark}));
    EXPECT_TRUE(liveEffects().empty());
}

TEST_F(Effects, ASoundStepPlaysAtOnceAndTheNextStepFollowsWithoutWaiting) {
    Dispatch(qxtest::SequencePacket(0));
    Dispatch(qxtest::SoundEffectPacket(1, 41, kStart.x, kStart.y, 0));
    Dispatch(qxtest::GraphicEffectPacket(fixedPacket(kBolt, 3, at(1, 0))));
    EXPECT_TRUE(sound.played.empty());
    Dispatch(qxtest::SequencePacket(2));
    // Both checks come before any tick: the play packet itself plays the sound and goes straight
    // on to the effect, as a sound has no end to wait for.
    EXPECT_EQ(sound.played, (std::vector<int>{41}));
    ASSERT_EQ(liveEffects().size(), 1u);
    // The effect lasts 3 ticks. On the third it ends, and within that same tick the second round
    // starts, so the sound is heard again.
    Tick(3);
    EXPECT_EQ(sound.played, (std::vector<int>{41, 41}));
    EXPECT_GT(RunOut(), 0);
}

// A server that records without end fills no memory: the steps past the limit are dropped, with one error.
TEST_F(Effects, ARecordingStopsAtItsStepLimit) {
    // The report file may already hold lines from earlier, so only the text added after this point
    // is searched.
    const std::size_t before = qxtest::ReadFile(QXReport::reportFilePath()).size();
    Dispatch(qxtest::SequencePacket(0));
    for (std::size_t i = 0; i < CSequence::kMaxSteps + 2; ++i)
        Dispatch(qxtest::SoundEffectPacket(1, 41, kStart.x, kStart.y, 0));
    Dispatch(qxtest::SequencePacket(1));
    // 4098 steps were sent and 4096 are played. Sounds do not wait, so all of them have been
    // played when the packet returns.
    EXPECT_EQ(sound.played.size(), CSequence::kMaxSteps);
    const std::string log = qxtest::ReadFile(QXReport::reportFilePath()).substr(before);
    const std::string error = "CSequence::Append: 4096 steps are recorded, as many as a sequence holds";
    EXPECT_NE(log.find(error), std::string::npos);
    // The first and the last match are at the same place, so there is one message although two
    // steps were dropped.
    EXPECT_EQ(log.find(error), log.rfind(error)) << "once for the recording";
}

TEST_F(Effects, ARecordedActionWaitsForItsEndAndOneOfAMobileThatLeftIsSkipped) {
    Dispatch(qxtest::SequencePacket(0));
    guard->PlayAction(9, 5, 0, 1, false, false);
    EXPECT_EQ(guard->animating, 0); // recorded only
    Dispatch(qxtest::GraphicEffectPacket(fixedPacket(kBolt, 3, at(1, 0))));
    Dispatch(qxtest::SequencePacket(1));
    EXPECT_EQ(guard->animating, 1);
    EXPECT_TRUE(liveEffects().empty());
    // Actions advance with the animations and not with the gump ticks. The limit of 50 frames
    // keeps a lost end from hanging the test.
    for (int frame = 0; frame < 50 && guard->animating; ++frame) DrawManager::UpdateAnimations();
    EXPECT_EQ(guard->animating, 0);
    // No tick has run since the action ended, so it is the end of the action itself that makes the
    // next step.
    EXPECT_EQ(liveEffects().size(), 1u);
    EXPECT_GT(RunOut(), 0);

    // The same recording after the guard has left: its step is skipped, the effect plays at once.
    Dispatch(qxtest::SequencePacket(0));
    guard->PlayAction(9, 5, 0, 1, false, false);
    Dispatch(qxtest::GraphicEffectPacket(fixedPacket(kBolt, 3, at(1, 0))));
    // A delete is carried out at once even while a sequence records. The recorded step must
    // therefore find its mobile again when it is played, and cope with its absence.
    Dispatch(qxtest::DeletePacket(kGuard));
    ASSERT_EQ(CObjectManager::FindObject(kGuard), nullptr);
    Dispatch(qxtest::SequencePacket(1));
    EXPECT_EQ(liveEffects().size(), 1u);
}

// An idle mobile's fidget while the server records a sequence is the mobile's own: it plays at once,
// and the sequence keeps only the server's steps.
TEST_F(Effects, AnIdleActionChosenWhileASequenceRecordsPlaysAtOnceAndIsNotRecorded) {
    // Idle actions depend on how long a mobile has stood still, so the test needs a clock it can
    // move itself.
    platform::ScopedFakeClock clock{100000};
    WorldSound footsteps; // the fidget's own sounds are no sequence's
    SetWorldSound(&footsteps);
    // The record repeats the guard's present position, so that only the direction changes and he
    // turns without taking a step.
    const auto guardRecord = [&](int direction) {
        return qxtest::MobileRecord{kGuard, 400, static_cast<std::uint16_t>(guard->location.x),
                                    static_cast<std::uint16_t>(guard->location.y),
                                    static_cast<std::int8_t>(guard->location.z), static_cast<std::uint8_t>(direction)};
    };
    // The guard turns on the spot, then stands long enough to fidget.
    Dispatch(qxtest::MobileMovingPacket(guardRecord(2)));
    CObjectManager::UpdateMovement();
    ASSERT_EQ(guard->direction, 2);
    clock->advance(16000);
    Dispatch(qxtest::SequencePacket(0));
    // Whether he fidgets is decided by chance on each update, so the loop allows many tries and
    // stops at the first action.
    for (int step = 0; step < 5000 && !guard->animating; ++step) CObjectManager::UpdateMovement();
    ASSERT_EQ(guard->animating, 1) << "the guard chose an idle action";
    EXPECT_TRUE(guard->action == 5 || guard->action == 6) << guard->action;

    // The packet is built by hand: the id byte, the 4-byte serial, three 16-bit fields and three
    // single bytes, 14 in all.
    Bytes animation{0x6E};
    qxtest::put32(animation, kGuard);
    for (const std::uint32_t field : {9u, 5u, 1u}) qxtest::put16(animation, field); // action, frames, repeats
    for (const std::uint32_t field : {0u, 0u, 0u}) qxtest::put8(animation, field);  // forward, once, no delay
    Dispatch(animation);
    // The fidget must go on undisturbed while the server's action is recorded; playing the
    // sequence then replaces it without waiting for its end.
    EXPECT_NE(guard->action, 9) << "the server's action is recorded, not played";
    Dispatch(qxtest::SequencePacket(1));
    EXPECT_EQ(guard->action, 9) << "the sequence's first step is the server's action";
    for (int frame = 0; frame < 50 && guard->animating; ++frame) DrawManager::UpdateAnimations();
    EXPECT_EQ(guard->animating, 0);
}

// A death is a recorded action too: the mobile stands and its corpse waits unseen until the sequence
// plays; the corpse shows once the death has played.
TEST_F(Effects, ARecordedDeathPlaysWithTheSequenceAndThenTheCorpseShows) {
    constexpr std::uint32_t kCorpse = 0x40000C00;
    // The corpse has to exist before the death arrives. It gets the guard's body 400, place and
    // direction 4, so that it can take over where he falls.
    CObjectManager::HandleMove(kCorpse, kCorpseGraphic, 0, 400, guard->location.x, guard->location.y,
                               guard->location.z, 4, 0, 0);
    CDynamicObj* corpse = CObjectManager::FindObject(kCorpse);
    ASSERT_NE(corpse, nullptr);
    Dispatch(qxtest::SequencePacket(0));
    // After the id come the guard's serial, 0x00002000, and the corpse's, 0x40000C00, high byte
    // first; the last four bytes are zero.
    Dispatch({0xAF, 0, 0, (kGuard >> 8) & 0xFF, kGuard & 0xFF, 0x40, 0, 0x0C, 0, 0, 0, 0, 0});
    EXPECT_EQ(guard->animating, 0); // recorded only
    // The link is made when the death is recorded and not when it is played, otherwise the corpse
    // would be visible beside the standing guard in between.
    EXPECT_TRUE(CObjectManager::IsDeathLinked(kCorpse, 0));
    Dispatch(qxtest::SequencePacket(2));
    EXPECT_EQ(guard->animating, 1);
    EXPECT_EQ(guard->action, 149);
    const CMobile* dying = guard;
    // The mobile is deleted once its death has played, so the loop asks whether it is alive
    // instead of reading its fields. Two rounds were requested, but after the first there is no
    // mobile left to act.
    for (int frame = 0; frame < 50 && MemoryManager::isLive(dying); ++frame) DrawManager::UpdateAnimations();
    EXPECT_FALSE(MemoryManager::isLive(dying));
    EXPECT_FALSE(CObjectManager::IsDeathLinked(kCorpse, 0));
    EXPECT_NE(corpse->listed, 0);
    EXPECT_EQ(corpse->direction, 4);
}

TEST_F(Effects, ClosingEffectsOrAllGumpsWhileASequencePlaysMakesNothingMore) {
    // The second pass records and plays a new sequence after the first was cut off, so it also
    // shows that closing leaves no state that blocks the next one.
    for (const bool everything : {false, true}) {
        Dispatch(qxtest::SequencePacket(0));
        Dispatch(qxtest::GraphicEffectPacket(fixedPacket(kBolt, 3, at(1, 0))));
        Dispatch(qxtest::SequencePacket(5));
        Tick();
        ASSERT_EQ(liveEffects().size(), 1u);
        if (everything)
            CGumpManager::CloseAllGumps();
        else
            CGumpManager::CloseAllEffects();
        // The end of an effect normally starts the next step. Closing must not count as such an
        // end, or the next of the five rounds would already be here.
        EXPECT_TRUE(liveEffects().empty());
        Tick(30);
        EXPECT_TRUE(liveEffects().empty()) << everything;
    }
}

TEST_F(Effects, LeavingTheWorldEndsASequenceWaitingOnAnAction) {
    Dispatch(qxtest::SequencePacket(0));
    guard->PlayAction(9, 5, 0, 1, false, false);
    Dispatch(qxtest::GraphicEffectPacket(fixedPacket(kBolt, 3, at(1, 0))));
    Dispatch(qxtest::SequencePacket(3));
    // While its action plays, the mobile holds the sequence that waits for it, so deleting the
    // mobile is what has to end the sequence.
    ASSERT_TRUE(guard->actionSequence);
    Dispatch(qxtest::DeletePacket(kGuard));
    // The guard leaves after the play has started, so the whole sequence ends. Had he left before
    // it, only his step would have been skipped and the effect made.
    for (int frame = 0; frame < 50; ++frame) DrawManager::UpdateAnimations();
    Tick(10);
    EXPECT_TRUE(liveEffects().empty());
}

TEST_F(Effects, ShutdownWhileASequencePlaysLeavesNoEffect) {
    Dispatch(qxtest::SequencePacket(0));
    Dispatch(qxtest::GraphicEffectPacket(fixedPacket(kBolt, 3, at(1, 0))));
    // With 200 rounds still to come, a shutdown that treated the removed effect as finished would
    // go on making new ones.
    Dispatch(qxtest::SequencePacket(200));
    Tick();
    CGumpManager::shutdown();
    shutDown = true;
    EXPECT_EQ(CGumpManager::frontGump, nullptr);
    // The table links its entries by address, so an effect left in a cell after the shutdown would
    // be a dangling pointer for the next walk. The whole table is searched because the effect's
    // cell is not known here.
    for (auto& row : DrawMapThingie::table)
        for (CDrawItem* cell : row)
            for (CDrawItem* e = cell; e; e = e->next) EXPECT_FALSE(e->IsEffect());
}

// Each kind at each speed, and the awkward inputs: every effect ends in bounded ticks while drawn.
TEST_F(Effects, EveryEffectEndsInBoundedTicks) {
    // Each case only makes its effects; the loop at the end runs them all in the same way. Five
    // kinds at five speeds and five special cases give 30.
    struct Case {
        std::string name;
        std::function<void()> make;
    };
    std::vector<Case> cases;
    // The speeds take in both ends of the byte range, 0 and 255, and values between them.
    for (const int speed : {0, 11, 12, 125, 255}) {
        const std::string s = " at speed " + std::to_string(speed);
        cases.push_back({"location to location" + s, [=] {
                             new CMissileGump(at(-5, -3), at(4, 6, 10), EffectArt{kBolt}, MovingLook{speed, false, true});
                         }});
        // These lambdas capture this as well, because the guard and the player are members of the
        // fixture; the speed is copied, since the loop variable is gone when they run.
        cases.push_back({"location to mobile" + s, [=, this] {
                             new CMissileGump(at(-8, 2), *guard, EffectArt{kBolt}, MovingLook{speed, false, true});
                         }});
        cases.push_back({"mobile to mobile" + s, [=, this] {
                             new CMissileGump(*player, *guard, EffectArt{kBolt}, MovingLook{speed, true, false});
                         }});
        cases.push_back({"fixed at a location" + s, [=] {
                             new CMissileGump(at(1, 1), EffectArt{kBolt}, FixedLook{speed, 255, true, true});
                         }});
        cases.push_back({"fixed on a mobile" + s, [=, this] {
                             new CMissileGump(*guard, EffectArt{kSpark}, FixedLook{speed, 40, false, true});
                         }});
    }
    // Start and target are the same tile, so the distance is 0 and there is no direction to work
    // out or divide by.
    cases.push_back({"shorter than one step", [] {
                         new CMissileGump(at(1, 1), at(1, 1), EffectArt{kBolt}, MovingLook{0, false, false});
                     }});
    // The guard stands at (3, 0), one tile further in both x and y than the start. On the screen
    // that is straight down, with no horizontal difference, and at speed 255 the missile could
    // overshoot so near a target.
    cases.push_back({"homing on a target straight below", [this] {
                         new CMissileGump(at(2, -1), *guard, EffectArt{kBolt}, MovingLook{255, false, false});
                     }});
    // Two effects are made at once, one moving and one fixed, with blend values 3 and 0; the run
    // ends only when both are gone.
    cases.push_back({"hue 3001 blended", [] {
                         new CMissileGump(at(-4, 0), at(4, 0), EffectArt{kBolt, 3001, 3}, MovingLook{2, false, false});
                         new CMissileGump(at(1, 1), EffectArt{kBolt, 3001, 0}, FixedLook{5, 20, false, false});
                     }});
    // This graphic has a single frame, so the first and last are equal and ping-pong has no range
    // to move in; it must stay put and still end.
    cases.push_back({"quality 0", [] {
                         auto* g = new CMissileGump(at(1, 1), EffectArt{0x3740}, FixedLook{10, 20, false, true});
                         EXPECT_EQ(g->lastGraphic, g->firstGraphic);
                     }});
    cases.push_back({"lightning", [] { new CMissileGump(at(1, -1)); }});
    for (const Case& c : cases) {
        c.make();
        EXPECT_GT(RunOut(), 0) << c.name;
        // Clears what a failed case may have left, so that it cannot make the next case fail too.
        CGumpManager::CloseAllEffects();
    }
}

TEST_F(Effects, AHomingTargetDeletedInFlightIsFlownToAndAMobileTakesItsEffectsAlong) {
    auto* homing = new CMissileGump(at(-8, 0), *guard, EffectArt{kBolt}, MovingLook{0, false, true});
    Tick(3);
    // Three effects are attached so that deleting the guard has to clear a whole list. Their 255
    // ticks are far from over, so only the deletion can end them.
    for (int k = 0; k < 3; ++k) new CMissileGump(*guard, EffectArt{kSpark}, FixedLook{10, 255, false, false});
    Dispatch(qxtest::DeletePacket(kGuard));
    const std::vector<CMissileGump*> left = liveEffects();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], homing);
    // It flies on to where the guard was and explodes there.
    const double tx = homing->targetX, ty = homing->targetY;
    double lastX = 0, lastY = 0;
    for (int t = 0; t < 400 && live(homing); ++t) {
        lastX = homing->screenX, lastY = homing->screenY;
        Tick();
    }
    ASSERT_FALSE(live(homing));
    EXPECT_LT(std::abs(tx - lastX), 24);
    EXPECT_LT(std::abs(ty - lastY), 24);
    ASSERT_EQ(liveEffects().size(), 1u);
    // Losing its target does not change the kind of explosion: it is still the one of a homing
    // effect.
    EXPECT_EQ(liveEffects()[0]->firstGraphic, qxfix::kHomingExplosion);
}

TEST_F(Effects, PastTheLimitANewEffectEndsTheOldest) {
    // Each kind in turn, told apart by its graphic: moving, fixed at a location, fixed on the
    // guard, and lightning on the guard (whose art is its own).
    constexpr int kLimit = ServerWindowLimits::kEffects, kMade = kLimit + 100;
    for (int i = 0; i < kMade; ++i) {
        // The graphic numbers rise with i, so an effect's graphic tells when it was made. No tick
        // runs in this loop, so the limit alone can end an effect.
        qxtest::GraphicEffect e = fixedPacket(0x3000 + i, 200, at(i % 5 - 2, i % 3 - 1));
        // Of each four, the first moves, the third is fixed on the guard and the other two are
        // fixed at a location. The very last one is replaced by the lightning.
        e.type = static_cast<std::uint8_t>(i % 4 == 0 ? 0 : i % 4 == 2 ? 3 : 2);
        if (i % 4 == 0) e.toX = static_cast<std::uint16_t>(w::kStartX + 6), e.toY = e.fromY, e.toZ = e.fromZ;
        if (i % 4 == 2) e.source = kGuard;
        if (i == kMade - 1) e = {.type = 1, .source = kGuard};
        Dispatch(qxtest::GraphicEffectPacket(e));
        ASSERT_LE(LiveEffectCount(), kLimit) << i;
    }
    const std::vector<CMissileGump*> left = liveEffects();
    ASSERT_EQ(static_cast<int>(left.size()), kLimit);
    int onGuard = 0, drawn = 0;
    for (CMissileGump* g : left) {
        if (g->kind != CMissileGump::Kind::Lightning) {
            // With 100 more made than allowed, the first 100 must be gone, so the lowest graphic
            // that may remain is 0x3000 + 100.
            EXPECT_GE(g->firstGraphic, 0x3000 + kMade - kLimit);
        }
        onGuard += g->kind == CMissileGump::Kind::FixedOnObject;
    }
    int listed = 0;
    // The guard's list must agree with the count by kind, which shows that ending the oldest
    // effects also unlinked them from the mobile. The lightning is not in this list although the
    // guard is its source.
    for (auto* e = static_cast<CMissileGump*>(guard->attachedEffects); e; e = e->nextOnMobile) ++listed;
    EXPECT_EQ(listed, onGuard);
    for (int cy = 0; cy < 64; ++cy)
        for (int cx = 0; cx < 64; ++cx)
            for (const CDrawItem* e = DrawMapThingie::table[cy][cx]; e; e = e->next) drawn += e->IsEffect();
    // Effects on the guard have no entry in the table, the others, lightning included, have one
    // each. A higher number would mean that an ended effect was still listed.
    EXPECT_EQ(drawn, kLimit - onGuard);
    EXPECT_GT(RunOut(), 0);
    EXPECT_EQ(LiveEffectCount(), 0);
    EXPECT_EQ(guard->attachedEffects, nullptr);
}

TEST_F(Effects, EffectsOnAMobileKeepTheOrderTheyCameInAsTheyEnd) {
    std::vector<CMissileGump*> model;
    // The durations are mixed so that effects leave from different places: the 1 goes first, from
    // near the end, then the two 2s from the middle, and the 5 later from the head.
    for (const int duration : {5, 2, 9, 2, 7, 1, 9})
        model.push_back(new CMissileGump(*guard, EffectArt{kSpark}, FixedLook{10, duration, false, false}));
    for (int t = 0; !model.empty(); ++t) {
        ASSERT_LT(t, 20);
        std::vector<CMissileGump*> listed;
        for (auto* e = static_cast<CMissileGump*>(guard->attachedEffects); e; e = e->nextOnMobile) listed.push_back(e);
        EXPECT_EQ(listed, model) << "tick " << t;
        Tick();
        // The ended effects are found by address only, and erasing keeps the order of the rest,
        // which is the order the guard's list must have.
        std::erase_if(model, [](CMissileGump* g) { return !live(g); });
        // One more joins the end while the first ones end.
        if (t == 3) model.push_back(new CMissileGump(*guard, EffectArt{kSpark}, FixedLook{10, 3, false, false}));
    }
    EXPECT_EQ(guard->attachedEffects, nullptr);
}

TEST_F(Effects, EffectsKeepTheirWorldPlaceWhenTheViewScrolls) {
    auto* g = new CMissileGump(at(2, 2), EffectArt{kBolt}, FixedLook{10, 50, false, false});
    auto* moving = new CMissileGump(at(-3, 0), at(5, 0), EffectArt{kBolt}, MovingLook{0, false, false});
    const ScreenRect world = g->item->rect;
    const int gx = g->x, gy = g->y;
    const double tx = moving->targetX;
    g_viewX -= 10;
    g_viewY += 5;
    // The effects are shifted against the view: its origin goes 10 left and 5 down, so positions
    // relative to it go 10 right and 5 up, and their sum, the place in the world, stays the same.
    GetWorldWindows().OffsetEffects(10, -5);
    EXPECT_EQ(g->x, gx + 10);
    EXPECT_EQ(g->y, gy - 5);
    // The point a missile flies to is relative to the view as well. If it stayed behind, the
    // missile would bend away from its tile after each scroll.
    EXPECT_DOUBLE_EQ(moving->targetX, tx + 10);
    Tick();
    // The tick works out the item's rectangle again from the shifted position and the new view,
    // and must arrive at the old world rectangle.
    EXPECT_EQ(g->item->rect, world);
}

TEST_F(Effects, ARotatedEffectDirtiesItsOldAndNewRectangles) {
    auto* g = new CMissileGump(at(-4, 0), at(4, 3), EffectArt{kBolt}, MovingLook{0, false, false});
    ASSERT_NE(g->angle, 0);
    const ScreenRect before = g->item->PlayRect();
    // A turned square needs a wider upright rectangle than its own side. Marking only the side of
    // the art would leave the corners of the old picture on the screen.
    EXPECT_GT(before.right - before.left, qxfix::kEffectArtSide); // the rotated bounds
    // Making the effect has marked areas too, so they are dropped here and only what the tick
    // itself marks is tested.
    ClearDirtyRects();
    ClearFullRedrawPending();
    Tick();
    const ScreenRect after = g->item->PlayRect();
    // If the effect had not moved, the old and new rectangles would be one and the check below
    // would show nothing.
    ASSERT_NE(before, after);
    // Looks for a point in the marked areas instead of comparing rectangles, so it does not matter
    // whether the old and new areas are kept apart or joined.
    const auto covered = [](int x, int y) {
        for (const ScreenRect& d : DirtyRects())
            if (x >= d.left && x < d.right && y >= d.top && y < d.bottom) return true;
        return false;
    };
    // Right and bottom lie just outside a rectangle, so the last pixel inside is at right - 1,
    // bottom - 1. The first and last pixels of both rectangles are tested.
    for (const ScreenRect& r : {before, after})
        for (const auto& [x, y] : {std::pair{r.left, r.top}, std::pair{r.right - 1, r.bottom - 1}})
            EXPECT_TRUE(covered(x, y)) << x << "," << y;
}

} // namespace
