// The target health bars: the fill cut to the hits, the hues, one bar of each kind, the status
// request, closing with the last target's object, and following a mobile the test shard moves.
#include "core/CApp.h"
#include "core/Config.h"
#include "core/WinApp.h"
#include "fixtures/SimpleWindowArt.h"
#include "fixtures/WorldWriter.h"
#include "gumps/GumpManager.h"
#include "gumps/TargetGump.h"
#include "net/ClientSock.h"
#include "net/NetInfo.h"
#include "net/TargetHandlers.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "render/DrawManager.h"
#include "render/Surfaces.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qxtest::Bytes;
namespace world = qxfix::world;

constexpr std::uint32_t kFirst = 0x2001, kSecond = 0x2002;

// Works out an expected pixel with the hue blitter itself, on a span of one pixel, so the tests
// need no colour values of their own. The blitter's hue is one less than the number used here: 89
// is set as 88. The current hue stays changed afterwards.
Color16 hued(Color16 colour, int hue) {
    SetCurrentHue(hue - 1);
    Color16 out = 0;
    BlitSpanHueKeyed(&out, &colour, 1);
    return out;
}

// Runs the bars against a client that is in the world and connected to a test shard, so mobiles
// come, move and go by packets. If an ASSERT in SetUp fails, the test body is skipped but TearDown
// still runs. There the gumps are shut down first, while the socket and the scene still exist.
class TargetBars : public ::testing::Test {
protected:
    void SetUp() override {
        scene.Enter(world::kStartX, world::kStartY, world::kStartZ);
        CGumpManager::startup();
        ASSERT_TRUE(CWinApp::CreateMainWindow(0, 0, "", platform::SW_SHOW));
        g_bLoggedIn = true;
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    }
    void TearDown() override {
        CGumpManager::shutdown();
        delete g_pClientSock;
        g_pClientSock = nullptr;
        CClientSock::DeleteRetired();
    }

    // A mobile the shard brings in dx, dy tiles from the player.
    CMobile* arrive(std::uint32_t serial, int dx, int dy, std::uint8_t notoriety = 1) {
        const qxtest::MobileRecord m{serial,
                                     400,
                                     static_cast<std::uint16_t>(world::kStartX + dx),
                                     static_cast<std::uint16_t>(world::kStartY + dy),
                                     world::kStartZ,
                                     2,
                                     0,
                                     0,
                                     notoriety};
        shard.SendPacket(qxtest::MobileIncomingPacket(m, {}));
        // An EXPECT, because ASSERT cannot be used in a function that returns a value. After a
        // timeout the lookup below finds nothing and the caller gets null, as it does for an
        // object that is not a mobile.
        EXPECT_TRUE(qxtest::PollClientUntil([&] { return CObjectManager::FindObject(serial) != nullptr; }));
        CDynamicObj* o = CObjectManager::FindObject(serial);
        return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
    }

    // The world, then the gumps over it, presented; the presented frame.
    platform::headless::Frame drawn() {
        // The redraw takes earlier gumps off the picture, and the old frames are dropped so that
        // index 0 is the one this call presents.
        scene.Redraw();
        platform::headless::ClearFrames();
        CGumpManager::DrawAllGumps({0, 0, g_screenWidth, g_screenHeight}, true);
        return platform::headless::Frames().at(0);
    }

    // Pixels of the rectangle where the frame differs from the world alone.
    int changedIn(const platform::headless::Frame& frame, const ScreenRect& r) const {
        // Compares with the scene's image from its latest redraw, so drawn() has to come first.
        // Right and bottom are exclusive, and a result equal to the rectangle's area means that
        // each of its pixels differs.
        const auto world = scene.Image();
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += frame.at(x, y) != world.at(x, y);
        return n;
    }

    static std::vector<int> kinds() {
        std::vector<int> out;
        for (const CTargetGump* g : OpenTargetGumps()) out.push_back(g->kind);
        return out;
    }
    // Kind and serial of each open bar, oldest first.
    static std::vector<std::pair<int, std::uint32_t>> bars() {
        std::vector<std::pair<int, std::uint32_t>> out;
        for (const CTargetGump* g : OpenTargetGumps()) out.emplace_back(g->kind, g->serial);
        return out;
    }

    platform::ScopedFakeClock clock{100000};
    CNetInfo net;
    qxtest::WorldScene scene;
    qxtest::TestShard shard;
};

TEST_F(TargetBars, TheFillIsCutToTheHits) {
    CMobile* m = arrive(kFirst, 2, 0, 5);
    CTargetGump* bar = OpenTargetGump(m);
    ASSERT_NE(bar, nullptr);
    EXPECT_STREQ(bar->name, "target gump");
    EXPECT_EQ(bar->width, qxfix::kBarWidth);
    EXPECT_EQ(bar->hits, 1);
    EXPECT_EQ(bar->maxHits, 1);
    const Color16 frame = hued(qxfix::kBarFrameColour, cfg::HighlightColorEnemy);
    const Color16 fill = hued(qxfix::kBarFillColour, 89);

    struct Case {
        int hits, maxHits, right;
    };
    // right is the first column that is not filled. The rows agree with 34 * hits / maxHits - 1,
    // cut to a whole number and held to 33: 99 of 100 gives 33 - 1 = 32, and 1 of 100 gives 0 - 1
    // = -1, no fill. A maximum of 0 counts as full. The row with 2000000000 hits needs the product
    // in more than 32 bits.
    for (const Case& c : {Case{1, 1, 33}, Case{50, 100, 16}, Case{99, 100, 32}, Case{150, 100, 33}, Case{5, 0, 33},
                          Case{2000000000, 2100000000, 31}, Case{1, 100, -1}, Case{0, 100, -1}, Case{-5, 100, -2}}) {
        EXPECT_EQ(CTargetGump::FillRight(c.hits, c.maxHits), c.right) << c.hits << "/" << c.maxHits;
        SetTargetGumpHits(kFirst, c.hits, c.maxHits);
        const FrameBitmap* f = bar->Frame(0);
        for (int x = 0; x < f->width; ++x)
            EXPECT_EQ(f->Pixels()[(qxfix::kBarHeight / 2) * f->width + x], x < c.right ? fill : frame)
                << c.hits << "/" << c.maxHits << " column " << x;
    }
}

TEST_F(TargetBars, TheFrameTakesTheNotorietyHueAndAPoisonedFillHue63) {
    struct Case {
        std::uint8_t notoriety, status;
        int frameHue, fillHue;
    };
    std::uint32_t serial = kFirst;
    for (const Case& c : {Case{1, 0, cfg::HighlightColorInnocent, 89}, Case{6, 0, cfg::HighlightColorMurderer, 89},
                          Case{1, 0x04, cfg::HighlightColorInnocent, 63}, Case{4, 0x44, cfg::HighlightColorCriminal, 63},
                          Case{1, 0x40, cfg::HighlightColorInnocent, 89}}) {
        // Each case takes a new serial: arrive() waits until the serial is found, and a used one
        // would be found at once, with the earlier notoriety.
        CMobile* m = arrive(serial++, 2, 0, c.notoriety);
        ASSERT_NE(m, nullptr);
        m->status = c.status;
        const FrameBitmap* f = OpenTargetGump(m)->Frame(0);
        const int row = (qxfix::kBarHeight / 2) * f->width;
        // A new bar stands at 1 of 1 hits and is filled up to column 33, so column 0 shows the
        // fill and column 35 the frame. Of the status bits, 0x04 turns the fill to hue 63; 0x40
        // alone does not.
        EXPECT_EQ(f->Pixels()[row], hued(qxfix::kBarFillColour, c.fillHue)) << int{c.status};
        EXPECT_EQ(f->Pixels()[row + 35], hued(qxfix::kBarFrameColour, c.frameHue)) << int{c.notoriety};
    }
}

TEST_F(TargetBars, ASecondMobileClosesOnlyTheBarOfItsKind) {
    using Bars = std::vector<std::pair<int, std::uint32_t>>;
    CMobile* first = arrive(kFirst, 2, 0);
    CMobile* second = arrive(kSecond, 0, 2);
    EXPECT_EQ(OpenTargetGump(first)->kind, 1);
    EXPECT_EQ(OpenAttackTargetGump(first)->kind, 2);
    EXPECT_EQ(g_lastTarget.kind, LastTarget::Object);
    EXPECT_EQ(g_lastTarget.serial, kFirst);

    // The first mobile's bar of kind 1 closes and the new one goes to the end, behind the attack
    // bar that stayed. That is why kind 2 now comes first in the list.
    OpenTargetGump(second);
    EXPECT_EQ(bars(), (Bars{{2, kFirst}, {1, kSecond}}));
    EXPECT_EQ(g_lastTarget.serial, kSecond);

    OpenAttackTargetGump(second);
    EXPECT_EQ(bars(), (Bars{{1, kSecond}, {2, kSecond}}));
    EXPECT_EQ(g_lastTarget.serial, kSecond) << "the attack bar leaves the last target alone";
    // Counts through the sibling chain instead of OpenTargetGumps, so a closed bar that was merely
    // taken off the list would still be noticed.
    int topLevel = 0;
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) topLevel += g->IsTargetGump();
    EXPECT_EQ(topLevel, 2) << "the closed bars are gone";

    CloseTargetGump(2);
    EXPECT_EQ(bars(), (Bars{{1, kSecond}}));
    EXPECT_EQ(OpenTargetGump(nullptr), nullptr);
    EXPECT_EQ(bars(), (Bars{{1, kSecond}})) << "no mobile closes nothing";
}

TEST_F(TargetBars, TheBarAsksForTheStatusAndGoesWithTheLastTargetsObject) {
    CMobile* first = arrive(kFirst, 2, 0);
    OpenTargetGump(first);
    OpenAttackTargetGump(first);
    // The two open functions make kinds 1 and 2, so the third kind is built and added by hand. It
    // sends its own status request, which makes three.
    auto* reserved = new CTargetGump(first);
    reserved->kind = CTargetGump::Reserved;
    reserved->AddToParent(nullptr);
    // The last four bytes are the serial 0x2001, high byte first.
    const Bytes request{0x34, 0xED, 0xED, 0xED, 0xED, 0x04, 0x00, 0x00, 0x20, 0x01};
    ASSERT_TRUE(qxtest::PollClientUntil([&] {
        const auto packets = shard.ReceivedPackets();
        return std::count(packets.begin(), packets.end(), request) == 3;
    }));

    // Another mobile's deletion leaves the bars.
    arrive(kSecond, 0, 2);
    shard.SendPacket(qxtest::DeletePacket(kSecond));
    ASSERT_TRUE(qxtest::PollClientUntil([] { return CObjectManager::FindObject(kSecond) == nullptr; }));
    EXPECT_EQ(kinds(), (std::vector<int>{1, 2, 3}));

    // The first mobile is the last target, so its deletion takes the bars of all three kinds,
    // without the test calling CGumpManager::Update.
    shard.SendPacket(qxtest::DeletePacket(kFirst));
    ASSERT_TRUE(qxtest::PollClientUntil([] { return OpenTargetGumps().empty(); }));
    EXPECT_EQ(CGumpManager::frontGump, nullptr);
}

TEST_F(TargetBars, TheBarFollowsTheMobileTheShardMovesAndGoesWithIt) {
    CMobile* m = arrive(kFirst, 2, 0);
    CTargetGump* bar = OpenAttackTargetGump(m);
    CGumpManager::Update();
    int mx = 0, my = 0;
    m->GetScreenPos(&mx, &my);
    EXPECT_EQ(bar->x, mx - g_viewX - qxfix::kBarWidth / 2);
    EXPECT_EQ(bar->y, my - g_viewY + 10);
    const ScreenRect before{bar->x, bar->y, bar->x + bar->width, bar->y + bar->height};
    const int area = qxfix::kBarWidth * qxfix::kBarHeight;
    EXPECT_EQ(changedIn(drawn(), before), area);

    // One tile east on the map: 22 pixels right and 22 down on the screen.
    shard.SendPacket(qxtest::MobileMovingPacket(
        {kFirst, 400, world::kStartX + 3, world::kStartY, world::kStartZ, 2, 0, 0, 1}));
    // Each poll also moves the fake clock on by 50 and steps the movement. The new tile alone does
    // not end the wait: until the queue is empty and both offsets are 0, the mobile is still drawn
    // between tiles and the bar would be measured too early.
    ASSERT_TRUE(qxtest::PollClientUntil([&] {
        clock->advance(50);
        CObjectManager::UpdateMovement();
        return m->location.x == world::kStartX + 3 && m->queuedSteps == 0 && m->stepOffsetX == 0 &&
               m->stepOffsetY == 0;
    }));
    CGumpManager::Update();
    EXPECT_EQ(bar->x, before.left + 22);
    EXPECT_EQ(bar->y, before.top + 22);
    const auto frame = drawn();
    EXPECT_EQ(changedIn(frame, {bar->x, bar->y, bar->x + bar->width, bar->y + bar->height}), area);
    // Just the top 22 rows of the old place are compared, because the new bar begins 22 rows lower
    // and may cover part of the rest.
    EXPECT_EQ(changedIn(frame, {before.left, before.top, before.right, before.top + 22}), 0)
        << "nothing is left where the bar was";

    // The attack target's object goes: the bar goes in its next update.
    shard.SendPacket(qxtest::DeletePacket(kFirst));
    ASSERT_TRUE(qxtest::PollClientUntil([] { return CObjectManager::FindObject(kFirst) == nullptr; }));
    // An attack bar did not set the last target, so here the bar outlives the object until Update.
    // isLive takes the pointer without the test reading through it, which matters once the bar is
    // freed.
    EXPECT_TRUE(MemoryManager::isLive(bar));
    CGumpManager::Update();
    EXPECT_FALSE(MemoryManager::isLive(bar));
    EXPECT_TRUE(OpenTargetGumps().empty());
    EXPECT_EQ(changedIn(drawn(), before), 0);
}

} // namespace
