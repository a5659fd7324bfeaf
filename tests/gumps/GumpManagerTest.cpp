// The gump manager: drawing over the world, opening by number, callbacks that close gumps,
// tooltips and the gump texts.
#include "support/GumpTestSupport.h"

#include "core/Config.h"
#include "core/LanguageManager.h"
#include "core/QXReport.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "render/MissileGump.h"
#include "render/Surfaces.h"
#include "world/Mobiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gumptest;
namespace hl = platform::headless;

namespace {

// Multiplying by the odd 37 keeps pixels less than 16384 apart from sharing a colour, so a world
// drawn shifted by a column or a row does not pass: index 0 gives 11, index 1 gives 48. The mask
// clears bit 14, which the red 0x7C00 of the test gumps has set, so a world pixel cannot be taken
// for gump red.
Color16 World(int i) { return static_cast<Color16>((i * 37 + 11) & 0x3FFF); }

// Has to run again before a test that calls WorldIsIntact, since that check compares the back
// buffer with this same pattern.
void FillWorld() {
    for (int i = 0; i < g_screenWidth * g_screenHeight; ++i) g_backBuffer[i] = World(i);
}

// The world pixel a screen point shows with ring start d.
Color16 WorldAt(int d, int x, int y) {
    // The back buffer is read as a ring, so an index past its last pixel goes on at pixel 0. With
    // d = 307199 on a 640x480 screen, the point (1, 0) gives 307200 % 307200 = 0 and so World(0).
    const int total = g_screenWidth * g_screenHeight;
    return World((d + y * g_screenWidth + x) % total);
}

// The one frame the draw presents; a black frame of the screen's size when none came.
hl::Frame DrawOnce() {
    // Frames of earlier draws are dropped first, so that the count below is of this draw alone.
    hl::ClearFrames();
    CGumpManager::DrawAllGumps({0, 0, g_screenWidth, g_screenHeight}, true);
    EXPECT_EQ(hl::Frames().size(), 1u);
    // EXPECT_EQ records a failure and goes on, and back() on an empty vector is undefined, so a
    // frame of zeros stands in and the caller can still index it.
    if (hl::Frames().empty())
        return {g_screenWidth, g_screenHeight, platform::PixelFormat::RGB555,
                std::vector<std::uint16_t>(static_cast<std::size_t>(g_screenWidth) * g_screenHeight)};
    return hl::Frames().back();
}

// Looks at the whole back buffer and not only the area under the gumps, so a stray write elsewhere
// is noticed too.
bool WorldIsIntact() {
    for (int i = 0; i < g_screenWidth * g_screenHeight; ++i)
        if (g_backBuffer[i] != World(i)) return false;
    return true;
}

TEST(Drawing, AStackOfGumpsIsDrawnOverTheWorldAndTheWorldIsPutBack) {
    Start();
    FillWorld();
    TopLevel("back", 10, 10, 50, 40); // red
    // The left 20 columns hold colour 0, which a keyed gump leaves out. On the screen x 40 to 59
    // shows what lies behind, and 60 to 79 is blue.
    auto* keyed = new TestGump("keyed", 40, 20, 40, 20, [](int x, int) { return Color16(x < 20 ? 0 : 0x001F); });
    keyed->AddToParent(nullptr);
    // A child's place is relative to its parent: 40 + 30 and 20 + 5 put it at (70, 25), so it
    // covers the point (72, 27) checked below.
    auto* child = new TestGump("child", 30, 5, 5, 5, [](int, int) { return Color16(0x03E0); });
    child->AddToParent(keyed);
    auto* solid = new TestGump("solid", 200, 200, 10, 10, [](int, int) { return Color16(0); });
    // Without the key colour 0 is painted as black, which is why (200, 200) expects 0 and not the
    // world.
    solid->keyed = false;
    solid->AddToParent(nullptr);
    TestGump* hidden = TopLevel("hidden", 300, 300, 10, 10);
    hidden->visible = 0;

    // The points lie on both sides of the edges. The red gump spans x 10 to 59, so (59, 49) is red
    // and (60, 49) is world, and (45, 25) shows red through the transparent half of the keyed
    // gump.
    const hl::Frame& frame = DrawOnce();
    struct Case {
        int x, y;
        int colour; // -1: the world
    } cases[] = {
        {5, 5, -1},      {10, 10, 0x7C00}, {59, 49, 0x7C00}, {60, 49, -1},      {45, 25, 0x7C00},
        {65, 25, 0x001F}, {79, 39, 0x001F}, {75, 45, -1},     {72, 27, 0x03E0},  {200, 200, 0},
        {209, 209, 0},   {305, 305, -1},
    };
    for (const Case& c : cases) {
        const int expected = c.colour < 0 ? WorldAt(0, c.x, c.y) : c.colour;
        EXPECT_EQ(frame.at(c.x, c.y), expected) << c.x << "," << c.y;
    }
    EXPECT_TRUE(WorldIsIntact()) << "the pixels under the gumps come back after presenting";
}

struct SeamCase {
    int ring, gameAreaX, gameAreaY;
};

// The parameter is a ring start and a game area origin, which together decide where on the screen
// the back buffer wraps.
class Seam : public ::testing::TestWithParam<SeamCase> {};

TEST_P(Seam, EveryPieceDrawsAndOnlyTheLastPresents) {
    Start();
    ResetRingAndScroll();
    ClearFullRedrawPending();
    // The ring offset is reached by scrolling from a reset ring and not set directly; the ASSERT
    // further down stops the test if the scroll did not land on the wanted start. The world is
    // filled after that, so its pattern belongs to buffer indices whatever the scroll did to the
    // buffer.
    DrawManager::ScrollView(-GetParam().ring, 0);
    ClearDirtyRects();
    ASSERT_EQ(RingOffset(), GetParam().ring);
    g_gameAreaX = GetParam().gameAreaX;
    g_gameAreaY = GetParam().gameAreaY;
    FillWorld();
    // Gumps over the whole screen so that every piece of a split holds some.
    for (int i = 0; i < 6; ++i)
        TopLevel("tile", i * 107, i * 79, 150, 120)->keyed = false;
    const int total = 640 * 480;
    // The buffer index shown at screen point (0, 0): the ring start moved back by the game area's
    // origin. For ring 50 * 640 + 20 and origin (7, 3) it is 32020 - 1920 - 7 = 30093. C++ keeps
    // the sign of a negative remainder, so total is added before the second modulo.
    const int d = ((RingOffset() - g_gameAreaY * 640 - g_gameAreaX) % total + total) % total;

    // DrawOnce expects exactly one frame, and that is the check that a draw split at the seam
    // still presents once.
    const hl::Frame& frame = DrawOnce();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // The hit test tells which pixels a tile covers. That works because the tiles are
            // unkeyed and so have no transparent pixels for it to fall through.
            const bool covered = CGumpManager::GetGumpAt(x, y) != nullptr;
            // ASSERT ends the test at the first wrong pixel; EXPECT could report up to 307200 of
            // them.
            ASSERT_EQ(frame.at(x, y), covered ? 0x7C00 : WorldAt(d, x, y)) << x << "," << y << " ring " << d;
        }
    EXPECT_TRUE(WorldIsIntact());
    // The origin is global and shifts where the world is drawn, so it goes back to 0 for the tests
    // that follow.
    g_gameAreaX = g_gameAreaY = 0;
}

// The seam falls where d + y * 640 + x reaches 307200. Ring 0 has none on the screen; 64300 puts
// it inside row 379 at column 340; 128000 at the very start of row 280; 307199 after a single
// pixel; 100 in the last row at column 540. The last case adds a game area origin, for a seam in
// row 432 at column 627.
INSTANTIATE_TEST_SUITE_P(Rings, Seam,
                         ::testing::Values(SeamCase{0, 0, 0}, SeamCase{100 * 640 + 300, 0, 0},
                                           SeamCase{200 * 640, 0, 0}, SeamCase{640 * 480 - 1, 0, 0}, SeamCase{100, 0, 0},
                                           SeamCase{50 * 640 + 20, 7, 3}));

TEST(Drawing, AnEmptyRectangleDrawsAndPresentsNothing) {
    Start();
    FillWorld();
    TopLevel("tile", 0, 0, 50, 50)->keyed = false;
    hl::ClearFrames();
    // Left equals right, so the rectangle has no width although it lies within the tile. The draw
    // is called directly because DrawOnce would demand a frame.
    CGumpManager::DrawAllGumps({20, 20, 20, 40}, true);
    EXPECT_TRUE(hl::Frames().empty());
    EXPECT_TRUE(WorldIsIntact());
}

// A paperdoll of an owner, opened through the entry a window family registers.
class Paperdoll : public TestGump {
public:
    using TestGump::TestGump;
    bool IsPaperdollGump() const override { return true; }
};

class Radar : public TestGump {
public:
    using TestGump::TestGump;
    ~Radar() override {
        // A replacement radar may have put itself into radarGump before the old one is destroyed,
        // so the pointer is cleared only while it still names this gump.
        if (CGumpManager::radarGump == this) CGumpManager::radarGump = nullptr;
    }
    bool IsRadarGump() const override { return true; }
};

// The list outlives a single test, so the tests that count requests clear it first.
std::vector<GumpOpenRequest>& Requests() {
    static std::vector<GumpOpenRequest> requests;
    return requests;
}

// Records the request, then builds the window without linking it: the tests find it in front after
// OpenGump returns, so that is left to the manager. The owner set here is what lets a second
// request for the same mobile find this window.
CGump* OpenPaperdoll(const GumpOpenRequest& r) {
    Requests().push_back(r);
    auto* g = new Paperdoll("paperdoll", r.x, r.y, r.artWidth, r.artHeight);
    g->owner = r.owner;
    return g;
}

CGump* OpenContainer(const GumpOpenRequest& r) {
    Requests().push_back(r);
    return new TestGump("container", r.x, r.y, r.artWidth, r.artHeight);
}

CGump* OpenRadar(const GumpOpenRequest& r) {
    Requests().push_back(r);
    auto* g = new Radar("radar", r.x, r.y, 10, 10);
    // The opener sets the manager's pointer itself, and ~Radar is its counterpart.
    CGumpManager::radarGump = g;
    return g;
}

TEST(OpenGump, NumbersNothingRegisteredAreIgnored) {
    // The install holds the options window's art; a 5001 without width stands for missing art.
    Start({Art(5001, 0, 1)});
    CGumpManager::RegisterOpener(5010, nullptr); // the radar's opener taken away
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 8, nullptr, false), nullptr) << "a status window needs its mobile";
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 10, nullptr, false), nullptr) << "a paperdoll needs a mobile";
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 5010, nullptr, false), nullptr);
    // lastLine holds the latest report, so it has to be read right after the call that is meant to
    // write it.
    EXPECT_EQ(QXReport::lastLine(), "CGumpManager::OpenGump: nothing opens gump 5010 yet. ignored.\n");
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 49, nullptr, false), nullptr) << "an amount window needs its pile";
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 60, nullptr, true), nullptr);
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 48, nullptr, false), nullptr);
    EXPECT_NE(QXReport::lastLine().find("case '48': Prevented client crash"), std::string::npos);
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 5000, nullptr, false), nullptr);
    // An ASSERT, because back() below needs at least one message box.
    ASSERT_FALSE(hl::MessageBoxes().empty());
    EXPECT_EQ(hl::MessageBoxes().back().text, "Missing ClientCfg GUMP art!");
    EXPECT_EQ(hl::MessageBoxes().back().caption, "Error");
    // A refused number must leave nothing behind in the gump list either.
    EXPECT_EQ(CGumpManager::frontGump, nullptr);
}

TEST(OpenGump, AnArtNumberWithoutAClassShowsItsArt) {
    std::vector<std::uint16_t> picture(40 * 30, 0x0421);
    for (int x = 0; x < 40; ++x) picture[x] = 0; // a transparent top row
    // Art 20 is 40 by 30 pixels. The window opens against the right edge, at x = 640 - 40 = 600,
    // and its transparent top row makes (610, 0) miss while (610, 1) hits.
    Start({{20, 40, 30, picture}});
    CGump* g = CGumpManager::OpenGump(nullptr, 20, nullptr, false);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(CGumpManager::frontGump, g);
    EXPECT_EQ(g->x, 600);
    EXPECT_EQ(g->y, 0);
    EXPECT_EQ(g->width, 40);
    EXPECT_EQ(CGumpManager::GetGumpAt(610, 0), nullptr);
    EXPECT_EQ(CGumpManager::GetGumpAt(610, 1), g);
    FillWorld();
    const hl::Frame& frame = DrawOnce();
    EXPECT_EQ(frame.at(610, 0), WorldAt(0, 610, 0));
    // The last pixel of the picture: 600 + 39 and row 29.
    EXPECT_EQ(frame.at(639, 29), 0x0421);
}

TEST(OpenGump, AnOpenWindowOfTheOwnerIsFrontedAndRestored) {
    Start({{10, 200, 300}});
    Requests().clear();
    CGumpManager::RegisterOpener(10, OpenPaperdoll);
    CMobile mobile(0x55, 400, 0);
    CGump* doll = CGumpManager::OpenGump(&mobile, 10, nullptr, false);
    ASSERT_NE(doll, nullptr);
    EXPECT_EQ(doll->x, 640 - 200);
    // Another gump goes in front first; otherwise the check that the second request fronts the
    // paperdoll would pass without any fronting.
    TopLevel("in front", 0, 0, 10, 10);
    // The minimized state is set by hand. The second OpenGump has to clear it and move the window
    // to restoreX, so x goes from 440 to 77.
    doll->minimized = 1;
    doll->restoreX = 77;
    EXPECT_EQ(CGumpManager::OpenGump(&mobile, 10, nullptr, false), doll);
    // Still one request: the opener was not called again and the existing window was returned.
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_EQ(CGumpManager::frontGump, doll);
    EXPECT_EQ(doll->minimized, 0);
    EXPECT_EQ(doll->x, 77);
}

TEST(OpenGump, ARadarOfEitherSizeReplacesTheOpenOneBySize5011) {
    Start();
    Requests().clear();
    CGumpManager::RegisterOpener(5010, OpenRadar);
    CGumpManager::RegisterOpener(5011, OpenRadar);
    ASSERT_NE(CGumpManager::OpenGump(nullptr, 5011, nullptr, false), nullptr);
    CGump* second = CGumpManager::OpenGump(nullptr, 5010, nullptr, false);
    ASSERT_EQ(Requests().size(), 2u);
    // The second call asked for 5010, yet the opener received 5011.
    EXPECT_EQ(Requests().back().id, 5011);
    EXPECT_EQ(second, CGumpManager::radarGump);
    EXPECT_EQ(CGumpManager::frontGump, second);
    // With no sibling behind the second radar, the first one is gone from the list and not merely
    // covered.
    EXPECT_EQ(CGumpManager::frontGump->nextSibling, nullptr);
}

TEST(OpenGump, ContainersCascadeAndWrapAtTheEdges) {
    Start({{60, 200, 150}});
    CGumpManager::RegisterContainerOpener(OpenContainer);
    std::vector<std::pair<int, int>> places;
    // Each window is placed 16 pixels right of and below the last, from (32, 32), until an edge is
    // near. It takes 26 windows to see both wraps: number 17 ends at 304 + 150 = 454, within 464,
    // number 18 starts again at y 16, and number 25 starts again at x 16.
    for (int i = 0; i < 26; ++i) {
        CGump* g = CGumpManager::OpenGump(nullptr, 60, nullptr, true);
        ASSERT_NE(g, nullptr);
        places.emplace_back(g->x, g->y);
    }
    EXPECT_EQ(places[0], std::pair(32, 32));
    EXPECT_EQ(places[1], std::pair(48, 48));
    EXPECT_EQ(places[17], std::pair(304, 304));
    EXPECT_EQ(places[18], std::pair(320, 16)) << "320 + 150 would pass 16 pixels from the bottom";
    EXPECT_EQ(places[24], std::pair(416, 112));
    EXPECT_EQ(places[25], std::pair(16, 128)) << "432 + 200 would pass 16 pixels from the right";

    // Without the cascade a container opens 10 pixels from the top and right edges: 640 - 200 - 10
    // = 430.
    cfg::OffsetGumps = false;
    CGump* fixed = CGumpManager::OpenGump(nullptr, 60, nullptr, true);
    EXPECT_EQ(fixed->x, 640 - 200 - 10);
    EXPECT_EQ(fixed->y, 10);
}

TEST(Callbacks, AGumpClosedInsideACallbackGoesWhenTheCallbackReturns) {
    Start();
    // A local class cannot use an automatic variable of the enclosing function, so the count is
    // static. That also lets it be read after the window is destroyed.
    static int changes;
    changes = 0; // a repeated run starts it again
    struct Window : TestGump {
        using TestGump::TestGump;
        void OnControlChanged(CGump*) override { ++changes; }
    };
    auto* window = new Window("window", 0, 0, 100, 100);
    window->AddToParent(nullptr);
    // The toggle's callback closes its own window; the window still hears of the change after it.
    auto* toggle = new CButtonGump(0, 0, 9, 9, window, CButtonGump::Toggle, 0,
                                   [](CGump* parent) { CGumpManager::DeleteGump(parent); }, 0);
    toggle->AddToParent(window);
    Destroyed().clear();
    toggle->OnLButtonDown(1, 1);
    toggle->OnLButtonUp(1, 1);
    // Only TestGumps write to this list, so the button, which goes with its window, is not in it.
    EXPECT_EQ(Destroyed(), std::vector<std::string>{"window"});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(CGumpManager::frontGump, nullptr);

    // A key that closes the focused gump and its neighbour.
    TestGump* neighbour = TopLevel("neighbour", 0, 0, 10, 10);
    TestGump* field = TopLevel("field", 0, 0, 10, 10);
    // Closes the gump whose handler is running. The write to field->keys after both calls is valid
    // only because deletion waits for the enclosing scope to end.
    field->onKey = [field, neighbour](int) {
        CGumpManager::DeleteGump(field);
        CGumpManager::DeleteGump(neighbour);
        field->keys.push_back(-1); // still alive until the call returns
    };
    CGumpManager::SetTextFocus(field);
    Destroyed().clear();
    {
        // Deletions asked for while this scope is open are queued and carried out at its closing
        // brace, so the checks inside see both gumps alive and those after it see them gone.
        GumpCallbackScope scope;
        CGumpManager::textFocusGump->OnKey('a');
        EXPECT_TRUE(Destroyed().empty());
        // Both gumps cover (5, 5), so a null result means that neither of the queued ones is hit
        // any more.
        EXPECT_EQ(CGumpManager::GetGumpAt(5, 5), nullptr) << "closed gumps take no more input";
    }
    EXPECT_EQ(Destroyed().size(), 2u);
    EXPECT_EQ(CGumpManager::textFocusGump, nullptr);
}

TEST(Callbacks, AGumpQueuedTwiceOrGoneWithItsParentIsDeletedOnce) {
    Start();
    TestGump* parent = TopLevel("parent", 0, 0, 10, 10);
    TestGump* child = Child(parent, "child", 0, 0, 5, 5);
    TestGump* other = TopLevel("other", 0, 0, 10, 10);
    Destroyed().clear();
    {
        GumpCallbackScope scope;
        CGumpManager::DeleteGump(child);
        CGumpManager::DeleteGump(other);
        CGumpManager::DeleteGump(other);
        CGumpManager::DeleteGump(child);
        // A direct delete does not wait for the scope and destroys the child at once while it is
        // still queued twice. The queue must then drop both of its entries, and delete "other",
        // also queued twice, a single time.
        delete parent; // takes the queued child along
        EXPECT_EQ(Destroyed(), (std::vector<std::string>{"parent", "child"}));
    }
    EXPECT_EQ(Destroyed(), (std::vector<std::string>{"parent", "child", "other"}));
    EXPECT_EQ(CGumpManager::frontGump, nullptr);
}

TEST(Callbacks, AnUpdateMayCloseItsGumpAndTheNext) {
    Start();
    struct Closer : TestGump {
        using TestGump::TestGump;
        // nextSibling is read after DeleteGump(this), so the gump has to stay alive and linked
        // until Update returns. The test opens no scope of its own; CGumpManager::Update has to
        // hold the deletions back.
        void Update() override {
            ++updates;
            CGumpManager::DeleteGump(this);
            CGumpManager::DeleteGump(nextSibling);
        }
        int updates = 0;
    };
    TopLevel("last", 0, 0, 5, 5);
    TopLevel("next", 0, 0, 5, 5);
    auto* closer = new Closer("closer", 0, 0, 5, 5);
    closer->AddToParent(nullptr);
    Destroyed().clear();
    CGumpManager::Update();
    EXPECT_EQ(Destroyed(), (std::vector<std::string>{"next", "closer"}));
    // New top-level gumps go in front, so the order was closer, next, last. The last one must
    // survive a walk whose current and following gumps were both closed.
    EXPECT_EQ(CGumpManager::frontGump->name, std::string("last"));
}

TEST(Callbacks, BarksWhoseLifetimeRanOutGoOnTheUpdate) {
    // Time stands at 5000, so the two barks lie one unit on either side of it.
    platform::ScopedFakeClock clock(5000);
    Start();
    TestGump* keeps = TopLevel("lasting bark", 0, 0, 5, 5);
    keeps->bark = true;
    keeps->expiresAt = 5001;
    TestGump* ends = TopLevel("ended bark", 0, 0, 5, 5);
    ends->bark = true;
    ends->expiresAt = 4999;
    TestGump* window = TopLevel("window", 0, 0, 5, 5);
    window->expiresAt = 1; // only barks end by time
    Destroyed().clear();
    CGumpManager::Update();
    EXPECT_EQ(Destroyed(), std::vector<std::string>{"ended bark"});
}

// A top-level gump of a kind the close operations tell apart.
class KindGump : public TestGump {
public:
    enum Kind { Plain, GameView, Edge, Input, Arrow, Party, Fixed, Effect };
    // Links itself into the top-level list, so the caller need not keep the pointer; whoever
    // empties the list deletes it.
    KindGump(const char* label, Kind k) : TestGump(label, 0, 0, 5, 5), kind(k) { AddToParent(nullptr); }
    bool IsMapGump() const override { return kind == GameView; }
    bool IsGameAreaEdgeGump() const override { return kind == Edge; }
    bool IsInputGump() const override { return kind == Input; }
    bool IsPointerGump() const override { return kind == Arrow; }
    bool IsPartyGump() const override { return kind == Party; }
    bool IsMissileGump() const override { return kind == Effect; }
    bool IsClosable() const override { return kind != Fixed; }
    Kind kind;
};

TEST(CloseOperations, EachSparesItsKinds) {
    Start();
    auto openAll = [] {
        for (auto [label, kind] : {std::pair{"plain", KindGump::Plain}, {"game view", KindGump::GameView},
                                   {"edge", KindGump::Edge}, {"input", KindGump::Input}, {"arrow", KindGump::Arrow},
                                   {"party", KindGump::Party}, {"fixed", KindGump::Fixed}, {"effect", KindGump::Effect}})
            new KindGump(label, kind);
    };
    auto remaining = [] {
        std::vector<std::string> names;
        // Deleting the front gump moves the next one up. New gumps are put in front, so inserting
        // each name at the beginning gives back the order of opening, and the emptied list is
        // ready for the next openAll.
        while (CGump* g = CGumpManager::frontGump) {
            names.insert(names.begin(), g->name);
            delete g;
        }
        return names;
    };
    openAll();
    CGumpManager::CloseAllGumps();
    EXPECT_EQ(remaining(), (std::vector<std::string>{"game view", "edge", "input", "arrow"}));
    openAll();
    CGumpManager::CloseAllClosable();
    EXPECT_EQ(remaining(), std::vector<std::string>{"fixed"});
    openAll();
    CGumpManager::CloseGumpsExcept();
    EXPECT_EQ(remaining(), (std::vector<std::string>{"party", "fixed"}));
    openAll();
    // Closing the effects closes those made as effects; a gump that only answers as one stays.
    auto* lightning = new CMissileGump(WorldLoc{100, 100, 0});
    CGumpManager::CloseAllEffects();
    EXPECT_FALSE(MemoryManager::isLive(lightning));
    // All eight kinds are left, the one answering IsMissileGump among them; only the real
    // CMissileGump was closed.
    EXPECT_EQ(remaining().size(), 8u);
}

TEST(ToolTips, ShowAfterThePreDelayAwayFromTheNearEdges) {
    platform::ScopedFakeClock clock;
    Start();
    // The tooltip needs more than the delay: at 1000 it is still absent, at 1001 it shows.
    cfg::ToolTipPreDelay = 1000;
    TestGump* left = TopLevel("left", 90, 90, 30, 30);
    left->toolTipOverride = 100008; // "Log in"
    TestGump* right = TopLevel("right", 480, 380, 30, 30);
    right->toolTipOverride = 100008;
    TestGump* tutorial = TopLevel("tutorial gump", 200, 200, 30, 30);
    tutorial->toolTipOverride = 100008;
    constexpr Color16 kCorner = 0x4210;

    struct Case {
        int mouseX, mouseY;
        int cornerX, cornerY; // -1: no tooltip
    } cases[] = {{100, 100, 100, 100}, {500, 400, 499, 399}, {210, 210, -1, -1}};
    // The move and the first draw happen at the same fake time, so the delay counts from there. At
    // (100, 100) the tooltip's corner is at the mouse; at (500, 400), near the far edges, it is
    // one pixel up and left, at (499, 399).
    for (const Case& c : cases) {
        MouseManager::OnMouseMove(c.mouseX, c.mouseY);
        DrawOnce();
        clock->advance(1000);
        EXPECT_NE(DrawOnce().at(c.mouseX, c.mouseY), kCorner) << "not before the delay has passed";
        clock->advance(1);
        const hl::Frame& frame = DrawOnce();
        if (c.cornerX < 0) {
            EXPECT_NE(frame.at(c.mouseX, c.mouseY), kCorner);
        } else {
            EXPECT_EQ(frame.at(c.cornerX, c.cornerY), kCorner) << c.mouseX << "," << c.mouseY;
            // Looks at the pixel on the side of the mouse away from the tooltip, x 99 in the first
            // case and 501 in the second, so a tooltip opening the wrong way is caught.
            EXPECT_NE(frame.at(c.mouseX + (c.cornerX < c.mouseX ? 1 : -1), c.mouseY), kCorner);
        }
        EXPECT_FALSE(CGumpManager::frontGump->IsToolTipGump()) << "a tooltip lives for one frame";
    }
}

TEST(GumpText, NumbersComeFromTheSectionOfTheirBase) {
    Start();
    // An empty text and no text are different results: 1015 gives an empty string, while 1054,
    // just past the last remembered-password text at 1053, gives null.
    struct Case {
        int number;
        const char16_t* text; // null: none
    } cases[] = {
        {1010, u"Account"}, {1053, u"Remember the password on this computer"}, {1015, u""}, {1054, nullptr},
        {2003, u"Intelligence"}, {5401, u"Messenger"}, {4000, nullptr}, {1, u"Cancel"}, {0, u""}, {100008, u"Log in"},
        {100061, nullptr}, {-1, nullptr},
    };
    for (const Case& c : cases) {
        const char16_t* text = CGumpManager::GetGumpText(c.number);
        // Null is handled apart because a u16string cannot be built from a null pointer.
        if (!c.text) {
            EXPECT_EQ(text, nullptr) << c.number;
        } else {
            ASSERT_NE(text, nullptr) << c.number;
            EXPECT_EQ(std::u16string(text), std::u16string(c.text)) << c.number;
        }
    }
}

TEST(GumpText, AskedBeforeAUserLanguageExistsThereIsNoneForTheRun) {
    Start();
    LanguageManager::shutdown();
    // Starting the manager again makes it forget an earlier lookup, so the next GetGumpText has to
    // search while no language is there. That failed search is kept until the startup further
    // down, which is why the language has to exist before the first text is asked for.
    CGumpManager::startup();
    EXPECT_EQ(CGumpManager::GetGumpText(1010), nullptr);
    LanguageManager::startup();
    EXPECT_EQ(CGumpManager::GetGumpText(1010), nullptr) << "the sections were looked for once";
    CGumpManager::startup();
    ASSERT_NE(CGumpManager::GetGumpText(1010), nullptr);
    EXPECT_EQ(std::u16string(CGumpManager::GetGumpText(1010)), u"Account");
}

} // namespace
