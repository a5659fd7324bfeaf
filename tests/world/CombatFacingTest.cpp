// In war mode the idle player turns toward the mobile the last fight swing named.
#include "world/WalkFixture.h"

#include "core/CApp.h"
#include "net/StatusHandlers.h"
#include "support/WorldPackets.h"

namespace {

using namespace walktest;

// The defender's serial goes in last, after a fixed 0x1234, and the packet goes straight to the
// handler.
void fightSwing(std::uint32_t defender) {
    Bytes b{0x2F, 0};
    qxtest::put32(b, 0x1234);
    qxtest::put32(b, defender);
    HandleFightSwing(b);
}

class Facing : public Walk {
protected:
    // The player stands facing north, idle, with the last walk request long ago.
    void Ready() {
        // Clearing g_sent last means a test counts only what its next UpdateMovement sends; the
        // step gap is 100 - 0.
        Stand(100, 100, 0, 0);
        pPlayerObject->idle = 1;
        g_walk.gameStep = 100;
        g_walk.lastRequestStep = 0;
        g_sent.clear();
    }
};

TEST_F(Facing, TheTurnGoesTowardTheSignsOfTheDifference) {
    struct Case {
        int x, y, direction;
    };
    // Only the signs count, not the sizes: from (100, 100), a foe at (97, 101) differs by (-3, +1)
    // and gives the diagonal 5, though x dominates.
    const Case cases[] = {{102, 100, 2}, {102, 103, 3}, {100, 104, 4}, {97, 101, 5},
                          {97, 100, 6},  {98, 98, 7},   {101, 97, 1}};
    CMobile* foe = Mobile(0x2000, 102, 100);
    ASSERT_NE(foe, nullptr);
    // One swing serves all the cases, as the foe is moved under the same serial.
    fightSwing(0x2000);
    pPlayerObject->warMode = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        foe->location.x = static_cast<std::int16_t>(c.x);
        foe->location.y = static_cast<std::int16_t>(c.y);
        Ready();
        CObjectManager::UpdateMovement();
        ASSERT_EQ(g_sent.size(), 1u);
        // The mask keeps the direction's three low bits and ignores any flags above them.
        EXPECT_EQ(g_sent[0][1] & 7, c.direction);
    }
}

TEST_F(Facing, NothingOutOfWarModeWhileFacingOrRightAfterAWalkRequest) {
    Mobile(0x2000, 102, 100);
    fightSwing(0x2000);
    Ready();
    CObjectManager::UpdateMovement();
    EXPECT_TRUE(g_sent.empty()) << "out of war mode";

    pPlayerObject->warMode = 1;
    Ready();
    // Set after Ready, which turns the player north again.
    pPlayerObject->direction = 2; // already facing east
    CObjectManager::UpdateMovement();
    EXPECT_TRUE(g_sent.empty());

    Ready();
    g_walk.lastRequestStep = g_walk.gameStep - 3;
    CObjectManager::UpdateMovement();
    EXPECT_TRUE(g_sent.empty()) << "three game steps after a request";

    Ready();
    // War mode is still on and the first foe still stands east, so silence shows that the newer
    // swing replaced the older.
    fightSwing(0x2999); // nobody
    CObjectManager::UpdateMovement();
    EXPECT_TRUE(g_sent.empty());
}

} // namespace
