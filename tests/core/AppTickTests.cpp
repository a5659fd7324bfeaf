/*
 * Checks the program's time keeping and a few small helpers. The frame tests drive CApp::Update
 * with a fake clock and read the results from CApp's static fields, which outlive a test. Each of
 * them therefore calls Update once to set the time bases before it advances the clock and
 * measures. The pacing test instead hands PaceFrameTick a recording callback and its own time
 * base.
 */
#include "core/CApp.h"
#include "core/Config.h"
#include "core/Utilities.h"
#include "core/WinMain.h"
#include "net/ClientSock.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(GameClock, TwentySecondsMakeAMinuteAndTheDayWraps) {
    // Seconds run from 0 to 19, so this tick carries through all three fields: 19 to 0, 59 to 0,
    // 23 to 0.
    GameClock c{23, 59, 19};
    c.tick();
    EXPECT_EQ(c.hour, 0);
    EXPECT_EQ(c.minute, 0);
    EXPECT_EQ(c.second, 0);
}

namespace {

// Runs one tick at the fake clock's time and says which steps ran.
struct Steps {
    bool fast, game;
};

Steps tickAt(platform::FakeClock& clock) {
    CApp::Update(true);
    // A step stamps the time it ran, so the clock must move between calls, or an old stamp would
    // count as a new run.
    return {CApp::lastFastStep == clock.ticks(), CApp::lastGameStep == clock.ticks()};
}

} // namespace

TEST(FrameTick, FastStepEveryTickGameStepEverySecondTick) {
    platform::ScopedFakeClock clock(100000);
    CApp::Update(true); // set the time bases
    std::vector<bool> fast, game;
    for (int i = 0; i < 6; ++i) {
        clock->advance(50);
        const Steps s = tickAt(*clock);
        fast.push_back(s.fast);
        game.push_back(s.game);
    }
    EXPECT_EQ(fast, std::vector<bool>(6, true));
    EXPECT_EQ(game, (std::vector<bool>{false, true, false, true, false, true}));
}

TEST(FrameTick, SpeechBudgetDecaysBySpamLimitPerSecondAndStopsAtZero) {
    platform::ScopedFakeClock clock(100000);
    // At 30 per second the first second takes 50 down to 20; the next two would take 60, but the
    // budget stops at 0.
    cfg::SpamLimit = 30;
    CApp::Update(true);
    CApp::speechBudget = 50;
    CApp::speechBudgetBase = clock->ticks();
    clock->advance(1000);
    CApp::Update(true);
    EXPECT_EQ(CApp::speechBudget, 20);
    clock->advance(2000);
    CApp::Update(true);
    EXPECT_EQ(CApp::speechBudget, 0);
}

TEST(FrameTick, KeepAliveAfterMoreThanSixtySecondsInTheWorldOnly) {
    platform::ScopedFakeClock clock(100000);
    CApp::Update(true);
    const std::time_t entered = CApp::lastKeepAlive;
    g_bInWorld = true;
    clock->advance(60000);
    CApp::Update(true);
    EXPECT_EQ(CApp::lastKeepAlive, entered); // 60 s is not more than 60
    clock->advance(1000);
    CApp::Update(true);
    EXPECT_EQ(CApp::lastKeepAlive, entered + 61);

    g_bInWorld = false;
    // Five seconds are far below the limit, so only the rule for outside the world can move the
    // base here.
    clock->advance(5000);
    CApp::Update(true);
    EXPECT_EQ(CApp::lastKeepAlive, platform::CurrentTime()); // outside the world the base follows the clock
}

namespace {
std::vector<bool> g_ticks;
void recordTick(bool skipDraw) { g_ticks.push_back(skipDraw); }
} // namespace

TEST(MainLoopPacing, CatchUpAndPeriodRules) {
    struct Case {
        bool frameSkipping;
        std::uint32_t elapsed;
        std::vector<bool> ticks;
        std::uint32_t baseAdvance; // how far the base moves
    };
    // With skipping, 120 ms give two ticks, the first undrawn, and the base moves the full 120. At
    // 70 ms one tick runs and the base moves only 50, so 20 ms count towards the next.
    const Case cases[] = {
        {true, 120, {true, false}, 120},
        {false, 120, {false}, 120},
        {true, 70, {false}, 50},
        {true, 49, {}, 0},
        {false, 100, {false}, 100},
    };
    for (const auto& c : cases) {
        cfg::FrameSkipping = c.frameSkipping;
        g_ticks.clear();
        std::uint32_t base = 0xFFFFFFF0u; // across the tick counter's wrap
        // The sum wraps, for example to 33 when 49 ms have elapsed, so the elapsed time must come
        // from an unsigned difference, not from comparing the two values.
        PaceFrameTick(base + c.elapsed, &base, &recordTick);
        EXPECT_EQ(g_ticks, c.ticks) << c.elapsed;
        EXPECT_EQ(base, 0xFFFFFFF0u + c.baseAdvance) << c.elapsed;
    }
}

TEST(InstallPath, OneSeparatorBetweenFolderAndName) {
    std::strcpy(CApp::installPath, "C:\\Games\\QX\\");
    EXPECT_STREQ(CApp::MakeInstallPath("art.mul"), "C:\\Games\\QX\\art.mul");
    std::strcpy(CApp::installPath, "/opt/qx/");
    EXPECT_STREQ(CApp::MakeInstallPath("art.mul"), "/opt/qx/art.mul");
    std::strcpy(CApp::installPath, "/opt/qx");
    EXPECT_STREQ(CApp::MakeInstallPath("art.mul"), "/opt/qx/art.mul");
    CApp::installPath[0] = '\0';
    EXPECT_STREQ(CApp::MakeInstallPath("art.mul"), "./art.mul");
}

TEST(SmallUtilities, RandomOfZeroAndTheIntegerRing) {
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(Random(-3), 0);
    EXPECT_EQ(Random(1), 0);

    IntRing ring(3);
    EXPECT_EQ(ring.Current(), 0); // empty
    ring.Push(10);
    ring.Push(20);
    ring.Push(30);
    ring.Push(40); // full: dropped, nothing written past the ring
    EXPECT_EQ(ring.Count(), 3);
    // Current() does not move the ring; Next() steps first and then returns, so 20 follows.
    EXPECT_EQ(ring.Current(), 10);
    EXPECT_EQ(ring.Next(), 20);
    EXPECT_EQ(ring.Next(), 30);
    EXPECT_EQ(ring.Next(), 10); // after the last comes the first
    ring.Reset();
    EXPECT_EQ(ring.Count(), 0);
}
