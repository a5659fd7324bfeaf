// The status window and health bars on plain test art: bar fills, the list of other mobiles'
// windows, the party look, the full form's texts, snapping and groups with their move clamp and
// teardown, party spells against the fake clock, renaming, the status packets, war mode, and the
// game view's pull of a bar.
#include "core/CApp.h"
#include "core/Config.h"
#include "fixtures/TileDataWriter.h"
#include "fixtures/WorldWriter.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/MapGump.h"
#include "gumps/MouseManager.h"
#include "gumps/WaitingGump.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "render/DrawManager.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/ObjectPlacement.h"
#include "render/Surfaces.h"
#include "support/GumpTestSupport.h"
#include "net/PacketBuilders.h"
#include "support/ShardSpeech.h"
#include "support/ShardStatus.h"
#include "support/StatusPackets.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"
#include "windows/PartyList.h"
#include "windows/StatusGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/TileData.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;

// Each piece of test art is one flat colour of its own, so a single pixel read from a frame tells
// which art was drawn there. The bar sizes are repeated in the snap and clamp numbers further
// down: 144 across and 60 down are the first offsets at which two bars no longer touch.
constexpr std::uint16_t kFull = 0x0C63, kPlayerBar = 0x1084, kOtherBar = 0x14A5, kWarBar = 0x5000;
constexpr std::uint16_t kBack = 0x0421, kFill = 0x7C00, kPoison = 0x03E0, kPartyBack = 0x0842, kPartyFill = 0x6318;
constexpr int kBarW = 144, kBarH = 60;
constexpr std::uint32_t kPlayer = 0x1000;

// A namespace global that outlives each test, so SetUp empties it. The sink copies the bytes
// because a span only points into the caller's buffer.
std::vector<Bytes> g_sent;
void capture(std::span<std::uint8_t> p) { g_sent.emplace_back(p.begin(), p.end()); }

// Builds a small world around one player and opens real status windows on it. Tests feed a window
// by writing its record, by dispatching packets or by mouse calls, then judge it by the pixels of
// its frames. A bar keeps its shape and name in frame 1 and its fills in frame 2; the full form
// has its art in frame 0 and its texts in frame 2. Outgoing packets land in g_sent unless a test
// takes the sink away to talk to a shard.
class Status : public ::testing::Test {
protected:
    void SetUp() override {
        using A = gumptest::Art;
        gumptest::Start({A(2050, 264, 140, {}, kFull), A(2051, kBarW, kBarH, {}, kPlayerBar),
                         A(2052, kBarW, kBarH, {}, kOtherBar), A(2055, kBarW, kBarH, {}, kWarBar),
                         A(2053, 109, 11, {}, kBack), A(2054, 109, 11, {}, kFill), A(2056, 109, 11, {}, kPoison),
                         A(40, 109, 11, {}, kPartyBack), A(41, 109, 11, {}, kPartyFill)});
        // The art and the tile data are loaded before the player object is made and put into the
        // world, and the player stands at the map position on which the draw table is then
        // centred.
        TileData::LoadImage(qxfix::MakeTileDataFile(qxfix::WorldTileData()));
        MouseManager::startup();
        pPlayerObject = new CPlayerMobile(kPlayer, 400, 0);
        MapManager::position = {100, 100, 0};
        pPlayerObject->AddToWorld(100, 100, 0);
        DrawManager::RecenterTable();
        SetWorldPacketSink(&capture);
        g_sent.clear();
        CGumpManager::RebuildDC();
        // Only the baseline matters to the tests: text positions are given as this baseline of
        // font 1 plus a fixed offset, even for the party name, which is drawn in font 3.
        FontManager::GetStringExtent(1, "Aq", w, h, baseline);
    }
    void TearDown() override {
        platform::headless::PushKeyUp(platform::VK_MENU);
        // The party list is global, and a party member's window outlives its mobile, so the list
        // is emptied before the windows and the world are taken down.
        g_partyList.Clear();
        gumptest::CloseWindowsAndWorld();
        // Tests that never connect leave this pointer null, and deleting null does nothing. It is
        // reset afterwards so that the next test doesn't start with a dangling socket.
        delete g_pClientSock;
        g_pClientSock = nullptr;
        SetWorldPacketSink(nullptr);
    }

    static CMobile* Mobile(std::uint32_t serial, int notoriety = 0) {
        // A move for a serial not yet in the world makes the mobile, one tile east of the player.
        // The result is null if the object isn't a mobile, which the callers don't check for
        // themselves.
        CObjectManager::HandleMove(serial, 400, 0, 0, 101, 100, 0, 0, 0, 0);
        CDynamicObj* o = CObjectManager::FindObject(serial);
        auto* m = o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
        if (m) m->SetNotoriety(notoriety);
        return m;
    }
    // A window opened as the gump manager opens gump 8, with the mouse at (mx, my).
    static CStatusGump* Open(CObj* owner, int mx = 320, int my = 240) {
        // The mouse is placed first because a new window takes its position from it. If the owner
        // already has a status window, the manager hands back that one, so the result isn't
        // necessarily new.
        MouseManager::OnMouseMove(mx, my);
        CGump* g = CGumpManager::OpenGump(owner, CStatusGump::kGumpId, nullptr, false);
        return g && g->IsStatusGump() ? static_cast<CStatusGump*>(g) : nullptr;
    }
    // Writes the record directly, without a packet, then redraws, since the frames keep their old
    // pixels until then. Names too long for the field are cut with their terminator kept, and the
    // two numbers must fit 16 bits.
    static void Named(CStatusGump* g, const char* name, int hits = 10, int maxHits = 10) {
        std::snprintf(g->record.name, sizeof g->record.name, "%s", name);
        g->record.hits = static_cast<std::uint16_t>(hits);
        g->record.maxHits = static_cast<std::uint16_t>(maxHits);
        g->Redraw();
    }
    // There is no bounds check, so the point must lie inside the frame. The furthest bar column
    // read is 34 + 109 = 143, the last one of a bar 144 wide.
    static Color16 At(const FrameBitmap* f, int x, int y) { return f->Pixels()[y * f->width + x]; }
    // Columns of colour c on row y of the overlay from x 34.
    static int Run(CStatusGump* g, int y, Color16 c) {
        const FrameBitmap* f = g->Frame(2);
        // Counting stops at the first column of another colour or at the frame's edge, so the
        // result is the unbroken filled length from the left. It is 0 when the very first column
        // differs.
        int n = 0;
        while (34 + n < f->width && At(f, 34 + n, y) == c) ++n;
        return n;
    }
    static void Dispatch(const Bytes& packet) {
        // The packet is put into the form handlers expect, then its first byte picks the handler
        // from the client's own table, so a test also covers the registration of that id.
        const Bytes p = qxtest::AsHandled(packet);
        GetPacketHandler(p[0])(p);
    }
    // The mouse pressed at, moved through and released at screen points, a mouse update each.
    void Press(int x, int y) {
        MouseManager::OnMouseMove(x, y);
        MouseManager::OnLButtonDown(x, y);
    }
    void MoveTo(int x, int y) {
        MouseManager::OnMouseMove(x, y);
        MouseManager::Update();
    }
    void Release(int x, int y) {
        MouseManager::OnMouseMove(x, y);
        MouseManager::OnLButtonUp(x, y);
    }
    // Drags a bar by its middle so that its top-left lands at (x, y), then releases it. With Alt,
    // Alt goes down before the release and up again before the client takes the release.
    void DragTo(CStatusGump* g, int x, int y, bool alt = false) {
        // The bar is grabbed by its middle, so the release point is the wanted top-left plus the
        // same half sizes. The pointer goes there in two moves, a short one of 6 pixels and then
        // the long one.
        const int gx = g->x + g->BarWidth() / 2, gy = g->y + g->BarHeight() / 2;
        const int rx = x + g->BarWidth() / 2, ry = y + g->BarHeight() / 2;
        Press(gx, gy);
        MoveTo(gx + 6, gy);
        MoveTo(rx, ry);
        if (alt) {
            // All three events are queued before the first is handled. The drag therefore counts
            // as an Alt release only if the client uses the key's state at the time of the
            // release, not the state when it gets round to the message.
            platform::headless::PushKeyDown(platform::VK_MENU);
            platform::headless::PushLButton(false, rx, ry);
            platform::headless::PushKeyUp(platform::VK_MENU);
            gumptest::DispatchWaitingMessages();
        } else {
            Release(rx, ry);
        }
        // The fake clock stands still unless moved, so without this step the next press would fall
        // at the same instant as this release.
        clock->advance(1000);
        MouseManager::Update();
    }

    // As a member it is in place before SetUp and until after TearDown, so the windows read the
    // fake time for their whole life.
    platform::ScopedFakeClock clock{100000};
    int w = 0, h = 0, baseline = 0;
};

// The fill is 109 * value / maximum with the fraction dropped: 30 of 100 gives 32.7 and so 32
// columns. A maximum of 0 counts as full, which also avoids a division by zero, and a value above
// the maximum is held at 109.
TEST_F(Status, BarsFillTruncatedShareOf109AndFullPastTheMaximumOrWithoutOne) {
    CStatusGump* g = Open(Mobile(0x2001));
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->name, "status gump");
    EXPECT_TRUE(g->minimized) << "another mobile's window is a bar";
    struct Case {
        int value, maximum, filled;
    } cases[] = {{30, 100, 32}, {0, 0, 109}, {150, 100, 109}, {0, 100, 0}, {100, 100, 109}, {1, 109, 1}};
    for (const Case& c : cases) {
        Named(g, "a rat", c.value, c.maximum);
        EXPECT_EQ(Run(g, 38 + 5, kFill), c.filled) << c.value << " of " << c.maximum;
        // The column just after the fill must show the empty bar's colour. With a full bar that
        // column is 143, beyond the bar art, where the overlay is blank.
        EXPECT_EQ(At(g->Frame(2), 34 + c.filled, 43), c.filled < 109 ? kBack : 0);
    }
    EXPECT_EQ(Run(g, 12 + 5, kFill), 0) << "another mobile shows its hit points only";
}

// Eight windows of other mobiles may be open at once. The ninth closes the one for 0x2001, while
// its mobile stays in the world without a link to a window. The player's own window, opened as the
// tenth, pushes nobody out.
TEST_F(Status, ANinthOtherMobilesWindowClosesTheOldestAndThePlayersDoesNotCount) {
    std::vector<CStatusGump*> opened;
    for (std::uint32_t i = 0; i < 9; ++i) opened.push_back(Open(Mobile(0x2001 + i)));
    CStatusGump* own = Open(pPlayerObject);
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own->minimized) << "the player's window opens in full";
    EXPECT_EQ(CObjectManager::FindObject(0x2001)->linkedGump[0], nullptr) << "the oldest is closed";
    EXPECT_EQ(CStatusGump::WindowsOf(CObjectManager::FindObject(0x2001)).size(), 0u);
    // Copies pointers only and starts after the first one, which by now points to a deleted
    // window. The comparison below also fixes the order of the list as oldest first.
    const std::vector<CStatusGump*> rest(opened.begin() + 1, opened.end());
    EXPECT_EQ(CStatusGump::OtherWindows(), rest);
    for (CStatusGump* g : rest) EXPECT_TRUE(MemoryManager::isLive(g));
    CDynamicObj* second = CObjectManager::FindObject(0x2002);
    EXPECT_EQ(second->linkedGump[0], opened[1]);
    EXPECT_EQ(Open(second), opened[1]) << "the mobile's open window is fronted, not made again";
}

TEST_F(Status, APartyBarShowsTheNameInItsNotorietyColourSelfForThePlayerAndThreeBars) {
    CMobile* friendly = Mobile(0x2001, 2);
    // The party list is filled before either window is made, so both start out as party bars, with
    // buttons and three fills.
    g_partyList.members[0].serial = kPlayer;
    g_partyList.members[1].serial = friendly->serial;
    CStatusGump* member = Open(friendly);
    pPlayerObject->status = 0x04; // poisoned: the hit bar's entry 368
    // Built by hand with the bar form asked for, because the manager opens the player's window in
    // full. It then has to be attached to the top level by the test.
    CStatusGump* self = new CStatusGump(pPlayerObject, true);
    self->AddToParent(nullptr);
    Named(member, "Friend");
    Named(self, "Hero");
    ASSERT_NE(member->partyButtons[0], nullptr);
    EXPECT_EQ(member->partyButtons[0]->x, 16);
    EXPECT_EQ(member->partyButtons[1]->y, 33);

    const auto expectName = [&](CStatusGump* g, const char* text, int hue) {
        // Starts blank and takes only the expected name, so comparing the whole buffer also fails
        // on a stray pixel or on text that runs past column 138.
        std::vector<Color16> want(static_cast<std::size_t>(kBarW) * kBarH, 0);
        FontManager::DrawString(16, 0, 3, hue, "", want.data(), kBarW, {0, 0, kBarW, kBarH});
        int fw = 0, fh = 0, fb = 0;
        FontManager::GetStringExtent(3, text, fw, fh, fb);
        ASSERT_GT(fw, 0);
        FontManager::DrawString(16, baseline + 4, 3, hue, text, want.data(), kBarW, {0, 0, 138, kBarH});
        const FrameBitmap* f = g->Frame(1);
        EXPECT_EQ(std::vector<Color16>(f->Pixels(), f->Pixels() + want.size()), want) << text;
    };
    expectName(member, "Friend", GetNotorietyHue(friendly));
    expectName(self, "[* SELF *]", 1153);
    for (CStatusGump* g : {member, self}) {
        // The three bars start 13 rows apart. The row above each one must be blank, which pins the
        // first row of each bar and not merely its presence.
        for (int y : {20, 33, 46}) {
            EXPECT_NE(At(g->Frame(2), 34, y), 0) << y;
            EXPECT_EQ(At(g->Frame(2), 34, y - 1), 0) << y;
        }
        EXPECT_TRUE(g->IsPointInside(2, 2)) << "a party bar is hit anywhere inside";
    }
    EXPECT_NE(At(self->Frame(2), 40, 25), At(member->Frame(2), 40, 25)) << "the poisoned hit bar has its own hue";
}

TEST_F(Status, TheFullFormShowsItsTextsAtTheirPlaces) {
    CStatusGump* g = Open(pPlayerObject);
    StatusValues& r = g->record;
    std::snprintf(r.name, sizeof r.name, "Hero");
    r.sex = 1, r.strength = 50, r.dexterity = 40, r.intelligence = 30, r.armour = 7;
    r.hits = 55, r.maxHits = 60, r.mana = 20, r.maxMana = 30, r.stamina = 39, r.maxStamina = 40;
    r.gold = 500, r.weight = 88;
    g->Redraw();
    const FrameBitmap* f = g->Frame(2);
    // The same font calls draw the expected texts into a blank buffer of the frame's size. The
    // whole overlay has to match, so a label at a wrong place or one text too many fails as well.
    std::vector<Color16> want(static_cast<std::size_t>(f->width) * f->height, 0);
    const struct {
        int x, y;
        const char* text;
    } lines[] = {{86, 43, "Hero"}, {86, 62, "50"},     {86, 74, "40"},     {86, 86, "30"},  {86, 98, "F"},
                 {86, 110, "7"},   {173, 62, "55/60"}, {173, 74, "20/30"}, {173, 86, "39/40"},
                 {173, 98, "500"}, {173, 110, "88"}};
    for (const auto& l : lines)
        FontManager::DrawString(l.x, baseline + l.y, 1, 902, l.text, want.data(), f->width, {0, 0, f->width, f->height});
    EXPECT_EQ(std::vector<Color16>(f->Pixels(), f->Pixels() + want.size()), want);
    EXPECT_EQ(At(g->Frame(0), 5, 5), kFull);

    // The art-less button at the lower right minimizes it; a double click on the bar restores it.
    const int bx = g->x + 250, by = g->y + 120;
    Press(bx, by);
    Release(bx, by);
    ASSERT_TRUE(g->minimized);
    CGumpManager::PrePresent();
    EXPECT_EQ(At(g->Frame(1), 5, 5), kPlayerBar);
    // On the player's bar the rows from top to bottom are hit points, mana and stamina: 109 * 55 /
    // 60 = 99, 109 * 20 / 30 = 72 and 109 * 39 / 40 = 106, each cut down to a whole column.
    EXPECT_EQ(Run(g, 12 + 5, kFill), 99);
    EXPECT_EQ(Run(g, 25 + 5, kFill), 72);
    EXPECT_EQ(Run(g, 38 + 5, kFill), 106);
    // The position is read again after the window has become a bar. Both clicks fall at the same
    // fake time, so they count as a double click.
    const int cx = g->x + 5, cy = g->y + 5;
    Press(cx, cy);
    Release(cx, cy);
    Press(cx, cy);
    Release(cx, cy);
    EXPECT_FALSE(g->minimized);
}

TEST_F(Status, ThePrePresentStepRedrawsEveryTopLevelStatusWindow) {
    CStatusGump* a = Open(Mobile(0x2001));
    CStatusGump* b = Open(Mobile(0x2002));
    Named(a, "one", 0, 100);
    Named(b, "two", 0, 100);
    // The records change without a call to Redraw, so the pictures still show 0 of 100. Only the
    // step before presenting can bring them to 54 columns, and it must clear the flag too.
    a->record.hits = b->record.hits = 50;
    a->needsRedraw = b->needsRedraw = 1;
    CGumpManager::PrePresent();
    for (CStatusGump* g : {a, b}) {
        EXPECT_EQ(Run(g, 43, kFill), 54);
        EXPECT_EQ(g->needsRedraw, 0);
    }

    // A party member's window stays when the mobile goes, and keeps its last picture.
    CMobile* member = Mobile(0x2003);
    // Membership has to be on the list before the mobile is released, because that is what keeps
    // the window alive without an owner.
    g_partyList.members[0].serial = member->serial;
    CStatusGump* kept = Open(member);
    Named(kept, "member", 20, 100);
    const FrameBitmap* f = kept->Frame(2);
    // A copy is needed, since f points at the window's live pixels and would otherwise be compared
    // with itself.
    const std::vector<Color16> before(f->Pixels(), f->Pixels() + f->width * f->height);
    member->Release();
    ASSERT_TRUE(MemoryManager::isLive(kept));
    EXPECT_EQ(kept->owner, nullptr);
    // At 20 of 100 the picture has 21 filled columns, and a redraw with 90 would give 98. An
    // unchanged frame therefore proves that a window without an owner isn't redrawn.
    kept->record.hits = 90;
    CGumpManager::PrePresent();
    EXPECT_EQ(std::vector<Color16>(f->Pixels(), f->Pixels() + f->width * f->height), before);
    EXPECT_FALSE(kept->IsPointInside(5, 5));
}

// The larger of the two offsets between the bars' corners picks the side, and a tie goes to the
// vertical one, so (10, 10) and even (0, 0) give Below. The bars must still overlap: 143 across
// snaps and 144 doesn't, 59 down snaps and 60 doesn't.
TEST_F(Status, TheSnapTestTakesTheSideByTheLargerOffsetAndOnlyAFreeOne) {
    CStatusGump* other = Open(Mobile(0x2001), 200, 200);
    CStatusGump* self = Open(Mobile(0x2002), 400, 300);
    using S = CStatusGump::Side;
    const int ox = other->x, oy = other->y;
    struct Case {
        int dx, dy;
        S side;
    } cases[] = {{10, 0, S::Right},    {-10, 0, S::Left},   {0, 10, S::Below},   {0, -10, S::Above},
                 {0, 0, S::Below},     {10, 10, S::Below},  {143, 0, S::Right},  {144, 0, S::None},
                 {-144, 0, S::None},   {0, 59, S::Below},   {0, 60, S::None},    {0, -60, S::None}};
    for (const Case& c : cases) EXPECT_EQ(self->SnapSide(ox + c.dx, oy + c.dy, *other), c.side) << c.dx << "," << c.dy;
    CStatusGump* neighbour = Open(Mobile(0x2003), 100, 100);
    // The link is set on one bar only and taken off again after the check, so that closing the
    // windows doesn't meet a neighbour that has no link back. At (10, 2) the right side is chosen
    // and is taken, so no snap results.
    other->rightNeighbour = neighbour;
    EXPECT_EQ(self->SnapSide(ox + 10, oy + 2, *other), S::None) << "a taken side tries no other";
    other->rightNeighbour = nullptr;
}

TEST_F(Status, BarsDraggedTogetherSnapMoveTogetherLeaveWithAltAndCloseTogether) {
    CStatusGump* a = Open(Mobile(0x2001), 200, 200);
    CStatusGump* b = Open(Mobile(0x2002), 450, 350);
    for (CStatusGump* g : {a, b}) Named(g, "bar");
    // Ten pixels to the right on the same row makes the right side win, and the release then moves
    // the bar from offset 10 to offset 144. The bar that was snapped to becomes the head.
    DragTo(b, a->x + 10, a->y);
    EXPECT_EQ(b->x, a->x + kBarW) << "placed flush on the right";
    EXPECT_EQ(b->y, a->y);
    EXPECT_EQ(a->rightNeighbour, b);
    EXPECT_EQ(b->leftNeighbour, a);
    EXPECT_EQ(a->groupHead, a);
    EXPECT_EQ(b->groupHead, a);

    const int ax = a->x, bx = b->x;
    DragTo(a, a->x - 30, a->y + 20);
    EXPECT_EQ(a->x, ax - 30);
    EXPECT_EQ(b->x, bx - 30) << "the group moves as one";
    EXPECT_EQ(b->y, a->y);

    // Releasing with Alt takes b out of the group. That leaves a alone, and since a group needs
    // two members, a must lose its head and its link as well.
    DragTo(b, b->x + 100, b->y + 100, true);
    EXPECT_FALSE(a->Grouped());
    EXPECT_FALSE(b->Grouped());
    EXPECT_EQ(a->rightNeighbour, nullptr);

    DragTo(b, a->x, a->y + 10);
    ASSERT_EQ(a->lowerNeighbour, b);
    const int mx = b->x + 5, my = b->y + 5;
    MouseManager::OnMouseMove(mx, my);
    MouseManager::OnRButtonDown(mx, my);
    MouseManager::OnRButtonUp(mx, my);
    // Both pointers may already be dangling, so they are only looked up as addresses and never
    // followed.
    EXPECT_FALSE(MemoryManager::isLive(a));
    EXPECT_FALSE(MemoryManager::isLive(b));
}

// The limit is worked out for the whole group, whichever bar is dragged: the member that reaches
// an edge first stops all of them, so their spacing stays.
TEST_F(Status, AGroupsMoveIsClampedByItsMembersAtTheScreenEdges) {
    CStatusGump* a = Open(Mobile(0x2001), 200, 200);
    CStatusGump* b = Open(Mobile(0x2002), 450, 350);
    DragTo(b, a->x + 10, a->y);
    ASSERT_TRUE(b->Grouped());
    // These hide the fixture's text sizes of the same names and hold the screen's size instead.
    const int w = g_screenWidth, h = g_screenHeight;
    const auto drag = [](CStatusGump* g, int dx, int dy) {
        g->OnLButtonDown(10, 10);
        g->HandleMouseDrag(10 + dx, 10 + dy);
        g->OnLButtonUp(10 + dx, 10 + dy);
    };
    drag(a, 1000, 1000);
    EXPECT_EQ(b->x, w - 51) << "the right-most member stops 51 pixels from the right";
    EXPECT_EQ(a->x, w - 51 - kBarW);
    EXPECT_EQ(a->y, h - 51);
    EXPECT_EQ(b->y, h - 51);
    drag(b, -2000, -2000);
    // The left bar ends at 50 - 144 = -94, so its last 50 columns stay visible, and the right one
    // follows 144 pixels on at 50. Upwards the same rule gives 50 - 60 = -10.
    EXPECT_EQ(a->x, 50 - kBarW) << "the left-most member keeps 50 pixels on the screen";
    EXPECT_EQ(b->x, 50);
    EXPECT_EQ(a->y, 50 - kBarH);
}

TEST_F(Status, DestroyingGroupedWindowsAndANinthClosingTheSnapTargetLeaveNoLinkBehind) {
    std::vector<CStatusGump*> bars;
    for (std::uint32_t i = 0; i < 3; ++i) bars.push_back(Open(Mobile(0x2001 + i), 150 + 200 * static_cast<int>(i), 300));
    DragTo(bars[1], bars[0]->x + 5, bars[0]->y);
    DragTo(bars[2], bars[1]->x + 5, bars[1]->y);
    ASSERT_EQ(bars[2]->groupHead, bars[0]);
    // Deleted directly and not through the manager, so the destructor itself must unlink the bar
    // and pass the head on. After the second delete one bar is left, and it must carry no group at
    // all.
    delete bars[0];
    EXPECT_EQ(bars[1]->groupHead, bars[1]) << "the next member heads the group";
    EXPECT_EQ(bars[1]->leftNeighbour, nullptr);
    delete bars[1];
    EXPECT_FALSE(bars[2]->Grouped()) << "a group of one dissolves";
    EXPECT_EQ(bars[2]->leftNeighbour, nullptr);

    // The oldest window is the snap target of a dragged bar when a ninth window opens.
    CStatusGump* oldest = CStatusGump::OtherWindows().front();
    // One bar survives from the first part, so seven more bring the list to its limit of eight,
    // and the next window has to close the survivor.
    for (std::uint32_t i = 0; i < 7; ++i) Open(Mobile(0x3001 + i), 20 * static_cast<int>(i), 40);
    CStatusGump* dragged = CStatusGump::OtherWindows().back();
    ASSERT_EQ(CStatusGump::OtherWindows().size(), 8u);
    const int gx = dragged->x + 70, gy = dragged->y + 30;
    Press(gx, gy);
    MoveTo(gx + 6, gy);
    // The bar was grabbed at (70, 30), so this point puts its corner 10 pixels right of the
    // target's corner, which selects the target's right side.
    MoveTo(oldest->x + 80, oldest->y + 30);
    ASSERT_EQ(dragged->snapTarget, oldest);
    // Read before the ninth window is made, as the target is gone afterwards.
    const int releaseX = oldest->x + 80, releaseY = oldest->y + 30;
    // The constructor alone closes the oldest window, in the middle of a drag. Draining the
    // deferred deletes makes sure it is really gone; the dragged bar must have dropped its target,
    // or the release would follow a dead pointer.
    new CStatusGump(Mobile(0x4001), true);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(oldest));
    EXPECT_EQ(dragged->snapTarget, nullptr);
    Release(releaseX, releaseY);
    EXPECT_FALSE(dragged->Grouped());
}

TEST_F(Status, APartySpellSendsItsCommandAndAnswersOnlyATargetRequestInTime) {
    qxtest::TestShard shard;
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    // Without the capturing sink the packets go out through the socket, where the shard can record
    // them.
    SetWorldPacketSink(nullptr);
    CMobile* friendly = Mobile(0x2001, 2);
    g_partyList.members[0].serial = friendly->serial;
    CStatusGump* g = Open(friendly);
    Named(g, "Friend");
    const auto packets = [&](std::uint8_t id) {
        std::vector<Bytes> found;
        for (const Bytes& p : shard.ReceivedPackets())
            if (p[0] == id) found.push_back(p);
        return found;
    };
    const CButtonGump* first = g->partyButtons[0];
    const int bx = g->x + first->x + 3, by = g->y + first->y + 3;
    Press(bx, by);
    Release(bx, by);
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return !packets(0x12).empty(); }));
    const Bytes command = packets(0x12).front();
    EXPECT_EQ(command[3], 'V');
    // The text lies between the type byte at index 3 and the closing zero, so both are left out of
    // the string.
    EXPECT_EQ(std::string(command.begin() + 4, command.end() - 1), "29");
    EXPECT_EQ(command.back(), 0);

    // Four seconds is within the five that a pressed button waits. The reply goes out during the
    // redraw, so the player never gets a targeting cursor.
    clock->advance(4000);
    Dispatch({0x6C, 0, 0x00, 0x00, 0x01, 0x23, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    g->Redraw();
    EXPECT_FALSE(CApp::IsTargeting());
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return !packets(0x6C).empty(); }));
    // The first seven bytes repeat the request, including its cursor number 0x00000123. The
    // mobile's serial 0x00002001 follows, and the rest stays zero.
    const Bytes answer{0x6C, 0, 0x00, 0x00, 0x01, 0x23, 2, 0x00, 0x00, 0x20, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(packets(0x6C).front(), answer);

    // Pressed, but no cursor comes for 5 seconds: a later request is the player's to answer.
    Press(bx, by);
    Release(bx, by);
    // One millisecond past the limit, the redraw drops the waiting spell. The request that follows
    // must still be open after another redraw, the point at which a reply would have been sent.
    clock->advance(5001);
    g->Redraw();
    Dispatch({0x6C, 0, 0x00, 0x00, 0x04, 0x56, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    g->Redraw();
    EXPECT_TRUE(CApp::IsTargeting());
    EXPECT_EQ(g->partySpellPending, 0);
}

TEST_F(Status, ARefusedNameIsShownAndNotSentAndAnAcceptedOneIsSent) {
    CMobile* pet = Mobile(0x2001, 2);
    CStatusGump* g = Open(pet);
    Dispatch(qxtest::MobileStatusPacket(pet->serial, "a hireling", 12, 20, true, std::nullopt));
    ASSERT_NE(g->nameEntry, nullptr);
    EXPECT_STREQ(g->nameEntry->text, "a hireling");
    EXPECT_STREQ(g->record.name, "") << "only the field shows the name";
    EXPECT_EQ(g->record.hits, 12);

    g->nameEntry->SetText("9lives");
    g->OnEnterKey();
    ASSERT_NE(CGumpManager::modalGump, nullptr);
    EXPECT_TRUE(CGumpManager::modalGump->IsWaitingGump());
    EXPECT_TRUE(g_sent.empty());
    // The message is modal, so it is removed before the second name is tried.
    CGumpManager::DeleteGump(CGumpManager::modalGump);

    g->nameEntry->SetText("Rex");
    g->OnEnterKey();
    ASSERT_EQ(g_sent.size(), 1u);
    // The packet has 35 bytes: the id, four for the serial with the high byte first, and 30 for
    // the name, padded with zeros.
    Bytes want(35, 0);
    want[0] = 0x75, want[3] = 0x20, want[4] = 0x01;
    std::memcpy(want.data() + 5, "Rex", 3);
    EXPECT_EQ(g_sent[0], want);
}

TEST_F(Status, StatusAndPairPacketsUpdateTheOpenWindowAndWarModeRedrawsThePlayersBar) {
    CMobile* rat = Mobile(0x2001);
    CStatusGump* g = Open(rat);
    Dispatch(qxtest::MobileStatusPacket(rat->serial, "a rat", 30, 100, false, std::nullopt));
    EXPECT_EQ(Run(g, 43, kFill), 32);
    // The maximum comes before the current value in this packet, so the bar shows 50 of 100 and
    // not a full one.
    Dispatch(qxtest::UpdatePairPacket(0xA1, rat->serial, 100, 50));
    EXPECT_EQ(Run(g, 43, kFill), 54);
    EXPECT_EQ(g->record.hits, 50);

    CStatusGump* own = new CStatusGump(pPlayerObject, true);
    own->AddToParent(nullptr);
    qxtest::StatusBlock s;
    s.shown[0] = 10, s.shown[1] = 40, s.shown[2] = 30, s.shown[3] = 30;
    Dispatch(qxtest::MobileStatusPacket(kPlayer, "Hero", 60, 60, false, s));
    EXPECT_EQ(own->record.stamina, 10);
    EXPECT_EQ(own->record.maxMana, 30);
    // 109 * 10 / 40 is 27.25, so 27 columns. The asymmetric pair would show up a swap of value and
    // maximum.
    EXPECT_EQ(Run(own, 38 + 5, kFill), 27) << "stamina";
    EXPECT_EQ(At(own->Frame(1), 5, 5), kPlayerBar);
    CApp::SetWarMode(1);
    // No redraw or present step is called in between, so the change of mode must repaint the bar
    // by itself.
    EXPECT_EQ(At(own->Frame(1), 5, 5), kWarBar);
    CApp::SetWarMode(0);
    EXPECT_EQ(At(own->Frame(1), 5, 5), kPlayerBar);
}

TEST_F(Status, TheShardAnswersStatusRequestsWithTheirRecordsAndTheHirelingRecovers) {
    qxtest::TestShard shard;
    qxtest::SpeechResponder speech;
    qxtest::StatusResponder status;
    status.SetSpeech(&speech);
    shard.OnPacket([&](qxtest::TestShard& s, const Bytes& p) {
        // Each packet is offered to the speech side first, and only what that leaves unanswered
        // goes to the status side.
        if (!speech.Answer(s, p)) status.Answer(s, p);
    });
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    SetWorldPacketSink(nullptr);
    const qxtest::MobileRecord player{kPlayer, 400, 100, 100, 0, 0, 0, 0, 1};
    speech.Enter(shard, player, "Hero");
    status.Enter(shard, player);
    ASSERT_TRUE(qxtest::PollClientUntil([] { return CObjectManager::FindObject(qxtest::kTravellerSerial) != nullptr; }));
    CStatusGump* pet = Open(CObjectManager::FindObject(qxtest::kPetSerial));
    CStatusGump* traveller = Open(CObjectManager::FindObject(qxtest::kTravellerSerial));
    CStatusGump* own = Open(pPlayerObject);
    ASSERT_TRUE(pet && traveller && own);
    for (std::uint32_t serial : {qxtest::kPetSerial, qxtest::kTravellerSerial, kPlayer})
        SendSerialRequest([](std::span<std::uint8_t> b, std::uint32_t s) { return BuildStatusRequest(b, 4, s); }, serial);

    // Each condition watches something that the answer fills in: the name field for the pet, which
    // can be renamed, and a maximum for the other two.
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return pet->nameEntry && traveller->record.maxHits && own->record.maxMana; }));
    EXPECT_EQ(pet->record.hits, qxtest::kPetHits);
    EXPECT_STREQ(pet->nameEntry->text, "a hireling");
    EXPECT_STREQ(traveller->record.name, "a traveller");
    EXPECT_EQ(traveller->record.hits, qxtest::kTravellerHits);
    EXPECT_EQ(own->record.strength, 50);
    EXPECT_EQ(own->record.maxMana, 30);
    EXPECT_EQ(own->record.gold, 500u);
    // No further request is sent, so the two extra hit points can come only from an update the
    // shard sends by itself.
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return pet->record.hits == qxtest::kPetHits + 2; })) << "0xA1 a little later";
}

} // namespace
