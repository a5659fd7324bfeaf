// Walking: the height rules on small terrains, the walk queue with its sequence numbers, the
// server's answers, step timing, falls, the view that follows the player and draw heights on stairs.
#include "world/WalkFixture.h"

#include "core/WinApp.h"
#include "core/WinMain.h"
#include "gumps/InputWindow.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "render/DirtyRect.h"
#include "render/Surfaces.h"
#include "support/TextFixture.h"

#include <string>

namespace {

using namespace walktest;

// What stands on the cell north of the player (100, 99) and on the player's own cell (100, 100).
struct Thing {
    // Picks the helper used to place the thing: true sets the cell's land tile through Land, false
    // adds an item through Static.
    bool land;
    int graphic;
    int z;
};

// One row of the table below. The test compares z after a successful step alone, so the blocked
// rows carry a 0 that is not checked.
struct HeightCase {
    const char* name;
    int startZ;
    std::vector<Thing> here, ahead;
    bool walkable;
    int z;
};

// GoogleTest finds this by argument-dependent lookup, so a failing row is reported by its name and
// not as a dump of bytes.
void PrintTo(const HeightCase& c, std::ostream* os) { *os << c.name; }

// Joins the Walk fixture to the table, so each row runs as its own test on a freshly set up
// terrain.
class HeightRules : public Walk, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(HeightRules, StepNorthFromThePlayersCell) {
    const HeightCase& c = GetParam();
    // Both arms of a conditional must have the same type. Land returns nothing, so the result of
    // Static is cast away to match it.
    for (const Thing& t : c.here) t.land ? Land(100, 100, t.z, t.graphic) : (void)Static(t.graphic, 100, 100, t.z);
    for (const Thing& t : c.ahead) t.land ? Land(100, 99, t.z, t.graphic) : (void)Static(t.graphic, 100, 99, t.z);
    // No row expects -999, so a walkable answer that leaves z unwritten fails the comparison
    // below.
    int z = -999;
    EXPECT_EQ(GetWalkableZ(100, 99, c.startZ, 0, &z), c.walkable);
    if (c.walkable) {
        EXPECT_EQ(z, c.z);
    }
}

// Several rows sit on the two sides of a limit. Land 2 higher is climbed but a floor 3 higher is
// not; a wall 15 above blocks and one 16 above leaves room. A stair is judged by its base yet
// stood on 5 higher: from flat ground base 2 gives height 7 and base 3 is refused, while from a
// stair at 0, where the player stands at 5, the next stair at base 10 gives 15.
INSTANTIATE_TEST_SUITE_P(
    Terrain, HeightRules,
    ::testing::Values(
        HeightCase{"FlatGround", 0, {}, {}, true, 0},
        HeightCase{"AStepUpOfTwo", 0, {}, {{true, kGrass, 2}}, true, 2},
        HeightCase{"ASurfaceThreeUp", 0, {}, {{false, kFloor, 3}}, false, 0},
        HeightCase{"AWall", 0, {}, {{false, kWall, 0}}, false, 0},
        HeightCase{"Water", 0, {}, {{true, kWater, 0}}, false, 0},
        HeightCase{"AStepDownOf22", 0, {}, {{true, kGrass, -22}}, true, -22},
        HeightCase{"StairsWhoseBaseIsTwoUp", 0, {}, {{false, kStair, 2}}, true, 7},
        HeightCase{"StairsWhoseBaseIsThreeUp", 0, {}, {{false, kStair, 3}}, false, 0},
        HeightCase{"TheNextStairFromAStair", 5, {{false, kStair, 0}}, {{false, kStair, 10}}, true, 15},
        HeightCase{"FifteenUnitsOfHeadroom", 0, {}, {{false, kWall, 15}}, false, 0},
        HeightCase{"SixteenUnitsOfHeadroom", 0, {}, {{false, kWall, 16}}, true, 0},
        HeightCase{"AFloorAboveTheWallIsOutOfReach", 0, {}, {{false, kWall, 0}, {false, kFloor, 20}}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The mobile never moves here. The answer changes with the map number and the player's stamina
// alone, which shows that both conditions are read at the time of the call.
TEST_F(Walk, OtherMobilesBlockOnTheMainMapUntilStaminaIsFull) {
    Mobile(0x20, 100, 99, 0);
    int z = 0;
    EXPECT_TRUE(GetWalkableZ(100, 99, 0, 0, &z)) << "not on the main map";
    MapManager::mapNumber = 0;
    // With 10 of 50 the player is below full stamina, so the mobile on the cell now counts as an
    // obstacle.
    pPlayerObject->stamina = 10;
    pPlayerObject->maxStamina = 50;
    EXPECT_FALSE(GetWalkableZ(100, 99, 0, 0, &z));
    pPlayerObject->stamina = 50;
    EXPECT_TRUE(GetWalkableZ(100, 99, 0, 0, &z));
}

// Covers the ways a mobile's cell changes here: a queued step, a jump and a deletion. After each
// one the height check must see the new cell and forget the old one.
TEST_F(Walk, AMobileBlocksWhereItStandsNowAndOnTheWrappedTwinOfItsCell) {
    MapManager::mapNumber = 0;
    pPlayerObject->stamina = 10;
    pPlayerObject->maxStamina = 50;
    int z = 0;
    CMobile* m = Mobile(0x20, 100, 98, 0);
    ASSERT_NE(m, nullptr);
    // The mobile stands at y 98, one cell beyond the one asked about, so the way is still free.
    EXPECT_TRUE(GetWalkableZ(100, 99, 0, 0, &z));
    // A queued step taken by the movement update, then a jump past the step queue.
    CObjectManager::HandleMove(0x20, kHumanBody, 0, 0, 100, 99, 0, 4, 0, 0);
    // The limit of 20 rounds makes a step that never finishes fail the expectation below instead
    // of hanging the test. The clock is moved on before each update so that the step has time to
    // complete.
    for (int i = 0; i < 20 && m->queuedSteps > 0; ++i) {
        clock->advance(100);
        CObjectManager::UpdateMovement();
    }
    EXPECT_FALSE(GetWalkableZ(100, 99, 0, 0, &z)) << "stepped onto the cell";
    // Four steps fill the queue; the fifth move puts the mobile there at once.
    for (int x : {101, 102, 103, 104, 101}) CObjectManager::HandleMove(0x20, kHumanBody, 0, 0, x, 99, 0, 2, 0, 0);
    // An empty queue shows that the fifth move dropped the four waiting steps, so the mobile
    // stands at x 101 now and not at the end of a path still to be walked.
    ASSERT_EQ(m->queuedSteps, 0);
    EXPECT_TRUE(GetWalkableZ(100, 99, 0, 0, &z)) << "left it";
    EXPECT_FALSE(GetWalkableZ(101, 99, 0, 1, &z));
    // The cell asked about is (5221, -3997), which is (101, 99) shifted by 5120 in x and by -4096
    // in y. The search for mobiles must therefore match wrapped coordinates, negative ones
    // included.
    EXPECT_FALSE(GetWalkableZ(101 + 5120, 99 - 4096, 0, 1, &z)) << "the same cell wrapped";
    CObjectManager::HandleDelete(0x20);
    EXPECT_TRUE(GetWalkableZ(101, 99, 0, 1, &z));
}

TEST_F(Walk, AGhostPassesWhatLetsGhostsThrough) {
    Static(kTree, 100, 99, 0);
    Static(kWall, 101, 100, 0);
    // Changes the tile data of the wall graphic, so the wall gets the flag while the tree, which
    // has another graphic, is left as it was.
    ItemTileData[kWall].flags |= TileFlags::GhostPassable;
    int z = 0;
    EXPECT_FALSE(GetWalkableZ(101, 100, 0, 2, &z));
    // Body 402 is the ghost. The wall that stopped the living body a moment ago now lets the
    // player pass.
    pPlayerObject->graphic = 402;
    EXPECT_TRUE(GetWalkableZ(101, 100, 0, 2, &z));
    // Being a ghost is not enough by itself: the tree, whose tile was not given the flag, still
    // blocks.
    EXPECT_FALSE(GetWalkableZ(100, 99, 0, 0, &z));
}

// GetNextWalkTile takes the wanted direction and writes back the one to use, so the direction is
// both input and result here.
TEST_F(Walk, ABlockedDiagonalBecomesTheFreeStraightStep) {
    // The player already faces 1, north-east, so the request is a real move and not a turn.
    Stand(100, 100, 0, 1);
    Static(kWall, 100, 99, 0); // north of the player
    int direction = 1, z = -1;
    EXPECT_TRUE(GetNextWalkTile(&direction, &z, true));
    EXPECT_EQ(direction, 2); // east, the side that is free
    Static(kWall, 101, 100, 0);
    // The first call changed the variable to 2, so the diagonal has to be asked for again.
    direction = 1;
    EXPECT_FALSE(GetNextWalkTile(&direction, &z, true)) << "both sides blocked, facing it already";
    // Facing 7, the same request is a turn. A turn needs no free cell, so it succeeds with both
    // sides walled off and the direction stays 1.
    Stand(100, 100, 0, 7);
    EXPECT_TRUE(GetNextWalkTile(&direction, &z, true)) << "still a turn";
    EXPECT_EQ(direction, 1);
}

// A turn and a move use the same request; which of them it becomes depends on where the player
// will be facing when the steps queued before it are done.
TEST_F(Walk, AWallStillTurnsThePlayer) {
    Static(kWall, 101, 100, 0);
    // RequestWalk counts directions from 1 while the player's direction counts from 0, so 3 here
    // shows up as direction 2 below.
    RequestWalk(3, 0, true); // east while facing north: a turn
    ASSERT_EQ(g_walk.count, 1);
    EXPECT_FALSE(g_walk.queue[0].IsMove());
    // The queued turn already leaves the player facing east, so this is judged as a move. The wall
    // stops it before anything is queued or sent, and both counts stay at 1.
    RequestWalk(3, 0, true); // east again: into the wall
    EXPECT_EQ(g_walk.count, 1);
    EXPECT_EQ(g_sent.size(), 1u);
    UpdateWalk();
    EXPECT_EQ(pPlayerObject->direction, 2);
    EXPECT_TRUE(SameLoc(pPlayerObject->location, Loc(100, 100, 0)));
}

TEST_F(Walk, EachRequestGoesOutWithItsDirectionSequenceAndKeyAndAFifthIsRefused) {
    // The first request picks this key up and sends it high byte first, as A1 B2 C3 D4. The later
    // packets carry zeros in its place.
    pPlayerObject->fastWalkKeys[1] = 0xA1B2C3D4;
    RequestWalk(1, 0, true);
    RequestWalk(1, 1, true);
    RequestWalk(2, 0, true); // a turn toward north-east
    RequestWalk(2, 0, true);
    // The queue holds four entries and the turn used one of them, so this fifth request is dropped
    // without a packet.
    RequestWalk(2, 0, true);
    ASSERT_EQ(g_sent.size(), 4u);
    // The layout is the packet number, the direction, the sequence number and four key bytes. The
    // top bit of the direction byte means running, so running north is 0x80 in the second packet.
    EXPECT_EQ(g_sent[0], (Bytes{0x02, 0x00, 0x00, 0xA1, 0xB2, 0xC3, 0xD4}));
    EXPECT_EQ(g_sent[1], (Bytes{0x02, 0x80, 0x01, 0, 0, 0, 0}));
    EXPECT_EQ(g_sent[2], (Bytes{0x02, 0x01, 0x02, 0, 0, 0, 0}));
    EXPECT_EQ(g_sent[3], (Bytes{0x02, 0x01, 0x03, 0, 0, 0, 0}));
    EXPECT_EQ(g_walk.count, 4);
    EXPECT_EQ(g_walk.pending, 4);
    // The later steps start where the queued ones end.
    EXPECT_TRUE(SameLoc(WalkStartLocation(), Loc(101, 97, 0)));
}

TEST_F(Walk, NoConnectionOrABlockedWalkSendsNothing) {
    // The pointer is cleared as well as deleted, because the request has to recognise a missing
    // connection by the null pointer.
    delete g_pClientSock;
    g_pClientSock = nullptr;
    RequestWalk(1, 0, true);
    // With a connection in place again, the refusal of the second request can come from the
    // blocked flag alone.
    g_pClientSock = new CClientSock;
    g_walk.blocked = true;
    RequestWalk(1, 0, true);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(g_walk.count, 0);
}

TEST_F(Walk, SequenceNumbersRunToTwoFiftyFiveThenWrapToOne) {
    // Starting at the last number reaches the wrap with two requests instead of 256.
    g_walk.nextSequence = 255;
    RequestWalk(1, 0, true);
    RequestWalk(1, 0, true);
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[0][2], 255);
    // Zero is skipped at the wrap and belongs to a fresh start: 255 is followed by 1, while a
    // denial sets the next number back to 0.
    EXPECT_EQ(g_sent[1][2], 1);
}

// Two positions are kept apart: the map position follows the server's acknowledgements and the
// player's location follows the steps shown. An entry leaves the queue when it has been both
// acknowledged and shown, in whichever order that happens.
TEST_F(Walk, AcknowledgementsMoveTheMapPositionAndShownStepsThePlayer) {
    RequestWalk(1, 0, true);
    RequestWalk(1, 0, true);
    HandleWalkAck(0); // before it is shown
    EXPECT_TRUE(SameLoc(MapManager::position, Loc(100, 99, 0)));
    EXPECT_TRUE(SameLoc(pPlayerObject->location, Loc(100, 100, 0)));
    EXPECT_EQ(g_walk.count, 2);

    // Two steps north at four updates each make 8.
    EXPECT_EQ(StepUntilShown(), 8);
    EXPECT_TRUE(SameLoc(pPlayerObject->location, Loc(100, 98, 0)));
    EXPECT_EQ(g_walk.count, 1) << "the acknowledged step went when shown";
    EXPECT_EQ(g_walk.applied, 1);
    // The second step is shown but still queued. The start location must add just the entries not
    // yet applied to the player's location; adding this one again would give y 97.
    EXPECT_TRUE(SameLoc(WalkStartLocation(), Loc(100, 98, 0))) << "a shown step counts once";
    HandleWalkAck(1); // after it is shown
    EXPECT_EQ(g_walk.count, 0);
    EXPECT_EQ(g_walk.applied, 0);
    EXPECT_EQ(g_walk.pending, 0);
    EXPECT_TRUE(SameLoc(MapManager::position, Loc(100, 98, 0)));
    EXPECT_TRUE(g_sent.size() == 2u) << "no resync";
}

TEST_F(Walk, AnUnmatchedAcknowledgementAsksForOneResyncAndAFloodIsIgnored) {
    RequestWalk(1, 0, true);
    RequestWalk(1, 0, true);
    // Step 0 is the oldest one waiting, so number 1 does not match. The client can no longer tell
    // where the server has the player, so it drops its queue and blocks further walking.
    HandleWalkAck(1); // out of order: step 0 is not acknowledged
    EXPECT_TRUE(g_walk.blocked);
    EXPECT_EQ(g_walk.count, 0);
    // These numbers include 0 and 1, which belonged to the dropped steps. Neither they nor the
    // unknown ones may move the map position or cause another request while the walk is blocked.
    for (int s = 0; s < 200; ++s) HandleWalkAck(s);
    // Two walk packets and a single resync request.
    ASSERT_EQ(g_sent.size(), 3u);
    EXPECT_EQ(g_sent[2], (Bytes{0x22, 0x00, 0x00}));
    RequestWalk(1, 0, true);
    EXPECT_EQ(g_sent.size(), 3u) << "blocked until the server sets the position";
    EXPECT_TRUE(SameLoc(MapManager::position, Loc(100, 100, 0)));

    // The server's position ends the block; a later mismatch asks again.
    HandleWalkDeny(-1, -1, -1, -1);
    EXPECT_FALSE(g_walk.blocked);
    // Nothing is queued at this point, so whatever number arrives is a mismatch. With the block
    // lifted, it causes a new resync request.
    HandleWalkAck(9);
    ASSERT_EQ(g_sent.size(), 4u);
    EXPECT_EQ(g_sent[3][0], 0x22);
}

TEST_F(Walk, ADenialRestoresTheServersPositionAndStartsTheSequenceAgain) {
    RequestWalk(1, 0, true);
    RequestWalk(1, 0, true);
    // Two of the four updates leave the player half-way between cells, so the denial has a drawing
    // offset and a frame count to clear.
    UpdateWalk();
    UpdateWalk();
    // Makes sure the step is really under way; otherwise the zero offsets expected below would
    // prove nothing.
    EXPECT_NE(g_walk.stepX, 0);
    HandleWalkDeny(1, 60, 70, 7);
    EXPECT_TRUE(SameLoc(pPlayerObject->location, Loc(60, 70, 7)));
    EXPECT_TRUE(SameLoc(MapManager::position, Loc(60, 70, 7)));
    EXPECT_EQ(g_walk.count, 0);
    EXPECT_EQ(g_walk.pending, 0);
    EXPECT_EQ(g_walk.framesIntoStep, 0);
    EXPECT_EQ(g_walk.stepX, 0);
    EXPECT_EQ(g_walk.stepY, 0);
    EXPECT_TRUE(pPlayerObject->listed);
    // The next request must use number 0 again, as at the beginning of a session.
    EXPECT_EQ(g_walk.nextSequence, 0);
    // The draw table starts 32 cells before the player on both axes, here at (28, 38).
    EXPECT_EQ(DrawManager::lastWindowX, 60 - 32) << "the draw table follows to the server's position";
    EXPECT_EQ(DrawManager::lastWindowY, 70 - 32);
}

TEST_F(Walk, StepTimingFollowsMovesPerTile) {
    // The fields walk and run are the body's table entries, and gameSteps is the number of updates
    // until the step is shown. In these rows a mount halves the entry: 4 becomes 2 walking and 2
    // becomes 1 running. Entries of 0 or less fall back to 4 for walking and 2 for running, and a
    // mounted walk with an entry of 1 takes 2 updates, so no step ever takes zero.
    struct Case {
        const char* name;
        int walk, run;
        bool mounted, running;
        int gameSteps;
    } cases[] = {
        {"walking", 4, 2, false, false, 4},
        {"running", 4, 2, false, true, 2},
        {"mounted walking", 4, 2, true, false, 2},
        {"mounted running", 4, 2, true, true, 1},
        {"slow body", 9, 5, false, false, 9},
        {"no frames", 0, 0, false, false, 4},
        {"negative frames", -3, -3, false, true, 2},
        {"mounted on one frame", 1, 1, true, false, 2},
    };
    CDynamicObj* mount = NewDynamicObj(kItemSerialBit | 0x77, kPlain, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stand(100, 100, 0, 0);
        // The table holds signed bytes, so the negative entries stay negative and reach the
        // fallback.
        MovesPerTile[kHumanBody][0] = static_cast<std::int8_t>(c.walk);
        MovesPerTile[kHumanBody][1] = static_cast<std::int8_t>(c.run);
        // Layer 25 is where the mount sits; whether something is there decides between riding and
        // walking.
        pPlayerObject->layers[25] = c.mounted ? mount : nullptr;
        RequestWalk(1, c.running ? 1 : 0, true);
        EXPECT_EQ(StepUntilShown(), c.gameSteps);
        // Taken off again in each round, so the next case starts on foot and the player no longer
        // points to the mount when it is released after the loop.
        pPlayerObject->layers[25] = nullptr;
        EXPECT_TRUE(SameLoc(pPlayerObject->location, Loc(100, 99, 0)));
        EXPECT_EQ(pPlayerObject->running, c.running ? 1 : 0);
    }
    mount->Release();
}

TEST_F(Walk, StepOffsetsSlideThePlayerAlongTheDiamond) {
    RequestWalk(1, 0, true); // north: right and up on screen
    // A step moves the picture 22 pixels on each axis. A quarter is 5.5 and three quarters 16.5,
    // both cut to whole pixels as 5 and 16. The fourth update puts the player on the new cell, so
    // the offset returns to 0.
    const int expected[][2] = {{5, -5}, {11, -11}, {16, -16}, {0, 0}};
    for (const auto& e : expected) {
        UpdateWalk();
        EXPECT_EQ(g_walk.stepX, e[0]);
        EXPECT_EQ(g_walk.stepY, e[1]);
    }
    // Facing 3 already, so request 4 is a move and not a turn.
    Stand(100, 100, 0, 3);
    RequestWalk(4, 0, true); // south-east: straight down
    UpdateWalk();
    EXPECT_EQ(g_walk.stepX, 0);
    // South-east raises x and y together: the sideways parts cancel and the downward parts add up
    // to 44 pixels, a quarter of which is 11.
    EXPECT_EQ(g_walk.stepY, 11);
}

TEST_F(Walk, AFallOfMoreThan21HurtsALivingPlayer) {
    // The expected frames match 4 for the step and 2 more for each full 11 units of the drop: 21
    // gives 6, 22 gives 8 and 33 gives 10. A drop of 21 is still a fall, but does not hurt.
    struct Case {
        int drop, body;
        bool hurts;
        int frames;
    } cases[] = {{22, 400, true, 8}, {21, 400, false, 6}, {33, 401, true, 10}, {22, 402, false, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drop);
        Land(100, 99, -c.drop);
        // Puts the player back on top, since the case before left them at the bottom of the fall.
        Stand(100, 100, 0, 0);
        pPlayerObject->graphic = static_cast<std::uint16_t>(c.body);
        windows.shownTexts.clear();
        sound.simple.clear();
        RequestWalk(1, 0, true);
        ASSERT_EQ(g_walk.count, 1);
        EXPECT_TRUE(g_walk.queue[0].falls);
        EXPECT_EQ(StepUntilShown(), c.frames);
        EXPECT_EQ(pPlayerObject->location.z, -c.drop);
        // The emptiness test must come first, because back() on an empty vector is undefined.
        const bool ouch = !windows.shownTexts.empty() && windows.shownTexts.back() == "ouch!";
        EXPECT_EQ(ouch, c.hurts);
        ASSERT_EQ(sound.simple.size(), c.hurts ? 1u : 0u);
        if (c.hurts) {
            // The cry depends on whether the body number is odd or even: 401 gives a sound from
            // 331 to 335 and 400 one from 340 to 344.
            const int first = c.body % 2 ? 331 : 340;
            EXPECT_GE(sound.simple[0], first);
            EXPECT_LE(sound.simple[0], first + 4);
        }
    }
}

TEST_F(Walk, TheViewFollowsThePlayerAndScrollsTheBackBuffer) {
    // The size is set before the back buffer is made; the ring offset expected further down is
    // counted in rows of 640 pixels.
    g_screenWidth = 640;
    g_screenHeight = 480;
    CreateBackBuffer();
    CenterViewOnPlayer();
    // Centring the view may leave redraw work behind. It is cleared here so that the later checks
    // see just what the walk itself causes.
    ClearFullRedrawPending();
    ClearDirtyRects();
    const int x0 = g_viewX, y0 = g_viewY;
    // The player's feet stay in the middle of the play window.
    EXPECT_EQ(22 * (100 - 100 + kWorldTileWidth) + 1 - x0, 320);
    // The vertical place comes from x + y, here 200 rows of 22 pixels, and 240 is half the screen
    // height. The horizontal one above comes from x - y.
    EXPECT_EQ(22 * 200 + 20 - y0, 240);

    RequestWalk(1, 0, true);
    UpdateWalk();
    UpdateWalk();
    // After two of four updates the view has moved half of the 22 pixels, together with the
    // player.
    EXPECT_EQ(g_viewX - x0, 11);
    EXPECT_EQ(g_viewY - y0, -11);
    StepUntilShown();
    EXPECT_EQ(g_viewX - x0, 22);
    EXPECT_EQ(g_viewY - y0, -22);
    EXPECT_FALSE(IsFullRedrawPending());
    const int total = 640 * 480;
    // Scrolling 22 right and 22 up moves the start of the ring by 22 - 22 * 640 = -14058 pixels. A
    // remainder in C++ keeps the minus sign, so the total is added before the second one, which
    // gives 293142.
    EXPECT_EQ(RingOffset(), ((22 - 22 * 640) % total + total) % total) << "scrolled, not redrawn";

    // A jump of a whole screen redraws everything instead.
    Stand(140, 100, 0, 0);
    // The player now stands 40 cells further east, which shifts the view by 880 pixels on both
    // axes. That is more than the screen's 640 by 480, so no part of the old picture can be
    // reused.
    UpdateWalk();
    EXPECT_TRUE(IsFullRedrawPending());
    EXPECT_EQ(22 * (140 - 100 + kWorldTileWidth) + 1 - g_viewX, 320);
}

TEST_F(Walk, MouseWalkingWaitsForTheShownStepAndTheKeyboardRepeatsOnlyThen) {
    pPlayerObject->following = 1;
    StopFollowAndWalk(1, 0);
    EXPECT_EQ(pPlayerObject->following, 0);
    ASSERT_FALSE(windows.shownTexts.empty());
    EXPECT_EQ(windows.shownTexts.back(), "Stopped following.");
    // Mouse walking repeats while the button is held. Refusing it until the last step is shown
    // keeps the queue from filling with steps the player may no longer want.
    StopFollowAndWalk(1, 0);
    EXPECT_EQ(g_walk.count, 1) << "the first step is not shown yet";
    // Bit 30 of a key-down message's lParam says that the key was already down, which marks an
    // auto-repeat.
    WalkInDirection(1, 0x40000000);
    EXPECT_EQ(g_walk.count, 1) << "an auto-repeat waits too";
    WalkInDirection(1, 0);
    EXPECT_EQ(g_walk.count, 2) << "a fresh key-down does not";
    StepUntilShown();
    WalkInDirection(1, 0x40000000);
    // Both earlier steps have been shown but not acknowledged, so they still hold their places and
    // the new one makes three.
    EXPECT_EQ(g_walk.count, 3);
}

TEST_F(Walk, WalkingKeysThroughTheWindowWalkOnceInTheWorldAndRunWithCtrl) {
    using namespace platform;
    ASSERT_TRUE(CWinApp::CreateMainWindow(0, 0, "", SW_SHOW));
    g_pInputWindow = new CInputWindow;
    SendMessage(g_hMainWnd, WM_KEYDOWN, VK_RIGHT, 1);
    EXPECT_TRUE(g_sent.empty()) << "not in the world yet";
    g_bInWorld = true;
    SendMessage(g_hMainWnd, WM_KEYDOWN, VK_PRIOR, 1); // screen up-right: north
    // The low bits give a repeat count of 1 and bit 30 marks the repeat. The first step has not
    // been shown yet, so this adds no packet.
    SendMessage(g_hMainWnd, WM_KEYDOWN, VK_PRIOR, 0x40000001); // repeated before the step is shown
    SendMessage(g_hMainWnd, WM_KEYDOWN, 'A', 1);
    // Ctrl is released before the client takes the arrow (screen right: north-east).
    headless::PushKeyDown(VK_CONTROL);
    headless::PushKeyDown(VK_RIGHT);
    headless::PushKeyUp(VK_CONTROL);
    headless::PushKeyUp(VK_RIGHT);
    Msg msg;
    while (PeekMessage(&msg, true)) DispatchQueuedMessage(msg);
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[0][1], 0x00);
    // 0x80 is the running bit and 1 is north-east.
    EXPECT_EQ(g_sent[1][1], 0x81) << "running while Ctrl is held";
    delete g_pInputWindow;
    g_pInputWindow = nullptr;
}

// Letters, two Lefts, more letters and Return, all made before the client takes any: each key's
// characters come before the next key, so the Lefts meet a line holding text and walk nowhere.
TEST_F(Walk, LettersAndArrowsTypedAtOnceGoIntoTheSpeechLineAndWalkNowhere) {
    using namespace platform;
    texttest::StartFonts(); // the line's
    ASSERT_TRUE(CWinApp::CreateMainWindow(0, 0, "", SW_SHOW));
    g_pInputWindow = new CInputWindow;
    g_bInWorld = true;
    // Pushes the key-down, its text and the key-up in the order a keyboard would, so the text is
    // tied to its own key.
    const auto stroke = [](int vk, const char16_t* text) {
        headless::PushKeyDown(vk);
        headless::PushKeyText(text);
        headless::PushKeyUp(vk);
    };
    // Letter keys have the capital letter's code as their virtual key, so 'b' becomes 'B' while
    // the text stays in lower case.
    for (char16_t c : std::u16string(u"abcd")) stroke(c - u'a' + 'A', std::u16string(1, c).c_str());
    stroke(VK_LEFT, u"");
    stroke(VK_LEFT, u"");
    headless::PushKeyDown(VK_SHIFT);
    stroke('X', u"X");
    stroke('Y', u"Y");
    headless::PushKeyUp(VK_SHIFT);
    stroke(VK_RETURN, u"");
    Msg msg;
    while (PeekMessage(&msg, true)) DispatchQueuedMessage(msg);
    EXPECT_TRUE(g_sent.empty()) << "no step requested";
    // The kept line is built from its stored length. X and Y follow abcd, so the two Lefts did not
    // change where new text goes in.
    EXPECT_EQ(std::string(g_pInputWindow->last8, static_cast<std::size_t>(g_pInputWindow->lastLength)), "abcdXY");
    EXPECT_EQ(g_pInputWindow->length, 0) << "sent";
    delete g_pInputWindow;
    g_pInputWindow = nullptr;
}

TEST_F(Walk, AServerStepIsTakenAndAcknowledgedAtOnce) {
    // This function counts directions from 0, unlike RequestWalk, so 0 is north here.
    RequestWalkDirection(0); // facing north already: a move
    EXPECT_TRUE(g_sent.empty());
    EXPECT_TRUE(SameLoc(MapManager::position, Loc(100, 99, 0)));
    EXPECT_EQ(g_walk.count, 1);
    // The server ordered the step itself, so no answer will follow. The entry is queued as
    // acknowledged already and leaves the queue as soon as it is shown.
    EXPECT_TRUE(g_walk.queue[0].acknowledged);
    StepUntilShown();
    EXPECT_EQ(g_walk.count, 0);
    EXPECT_TRUE(SameLoc(pPlayerObject->location, Loc(100, 99, 0)));

    // A server step on a full queue blocks and asks for the position.
    Stand(100, 100, 0, 0);
    for (int i = 0; i < 4; ++i) RequestWalk(1, 0, true);
    // There is no room to queue this step, yet the server counts it as taken. The two positions no
    // longer agree, so the client asks for the right one.
    RequestWalkDirection(0);
    EXPECT_TRUE(g_walk.blocked);
    ASSERT_FALSE(g_sent.empty());
    EXPECT_EQ(g_sent.back(), (Bytes{0x22, 0x00, 0x00}));
}

// Two stairs rising north: (100, 100) from 0 (standing height 5) and (100, 99) from 10 (15).
class Stairs : public Walk {
protected:
    // The base class must run first, because it sets up the world the stairs are placed in.
    void SetUp() override {
        Walk::SetUp();
        Static(kStair, 100, 100, 0);
        Static(kStair, 100, 99, 10);
    }
};

TEST_F(Stairs, TheDrawHeightClimbsWithTheStep) {
    Stand(100, 100, 5, 0);
    RequestWalk(1, 0, true);
    ASSERT_EQ(g_walk.count, 1);
    // The height of 15 is settled when the step is requested; the updates below lead the drawn
    // height there.
    EXPECT_EQ(g_walk.queue[0].z, 15);
    std::vector<int> heights;
    // Runs until the step has been applied. It starts at 5, passes 10 half-way, where the two
    // stairs meet, and ends at 15.
    while (g_walk.applied < g_walk.count) {
        UpdateWalk();
        heights.push_back(pPlayerObject->drawZ);
    }
    EXPECT_EQ(heights, (std::vector<int>{8, 10, 12, 15}));
}

TEST_F(Stairs, AnotherMobileClimbsAlike) {
    CMobile* m = Mobile(0x20, 100, 99, 15, 0);
    // The climb needs both ends of the step, so the cell the mobile came from is set by hand.
    m->previousLoc = Loc(100, 100, 5);
    std::vector<int> heights;
    // Counting from 3 frames left down to 0 gives the same four moments as the player's four
    // updates.
    for (int left = 3; left >= 0; --left) {
        m->framesLeft = left;
        m->UpdateDrawZ();
        heights.push_back(m->drawZ);
    }
    EXPECT_EQ(heights, (std::vector<int>{8, 10, 12, 15}));
    // Half-way over stairs rising east, a mobile going north keeps their middle height.
    Static(kStairEast, 102, 99, 0);
    CMobile* side = Mobile(0x21, 102, 99, 5, 0);
    side->framesLeft = 2;
    side->UpdateDrawZ();
    // These stairs rise across the mobile's path, so moving along them does not change the height:
    // it stays 5 above the base.
    EXPECT_EQ(side->drawZ, 5);
}

} // namespace
