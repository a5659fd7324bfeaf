// The game view: click timing, double clicks, drags, targeting, help hovering and the edges.
#include "core/CApp.h"
#include "core/CDHDCache.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/InstallWriter.h"
#include "gumps/GumpManager.h"
#include "gumps/MapGump.h"
#include "gumps/MouseManager.h"
#include "login/ButtonCallbacks.h"
#include "login/YesNoGump.h"
#include "net/ClientSock.h"
#include "platform/clock.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "fixtures/WorldWriter.h"
#include "platform/headless.h"
#include "platform/messages.h"
#include "support/GumpTestSupport.h"
#include "support/TestEnvironment.h"
#include "support/WorldScene.h"
#include "world/MapManager.h"
#include "world/ObjectManager.h"
#include "world/PathManager.h"
#include "world/TileData.h"
#include "world/Walking.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kCrate = 0x0E3C; // 44 x 44 opaque art, light
constexpr int kAnvil = 0x0FAF; // 44 x 44 opaque art, too heavy to move
// Below the item bit that item() sets, so the player's serial can't meet an item's.
constexpr std::uint32_t kPlayerSerial = 0x1000;

std::vector<Bytes> g_sent;
// Installed as the world packet sink in place of a connection. It copies the bytes because a span
// is a view of a buffer it doesn't own.
void capture(std::span<std::uint8_t> p) { g_sent.emplace_back(p.begin(), p.end()); }

struct Pick {
    CDynamicObj* object;
    int x, y, z;
};
std::vector<Pick> g_picks;
// Records what the targeting code hands to its callback. A null object with x = -1 is how a target
// that found nothing shows up.
void onTarget(CDynamicObj* o, int x, int y, int z) { g_picks.push_back({o, x, y, z}); }

// Reads a serial, high byte first. It follows the id byte in most packets checked here; in the
// status request 0x34 it begins at byte 6. The packet must hold four bytes from that offset.
std::uint32_t serialOf(const Bytes& p, std::size_t at = 1) {
    return (p[at] << 24) | (p[at + 1] << 16) | (p[at + 2] << 8) | p[at + 3];
}

// The first byte of each packet in sending order, so one comparison checks which packets went out,
// how many and in which order.
std::vector<int> sentIds() {
    std::vector<int> ids;
    for (const auto& p : g_sent) ids.push_back(p[0]);
    return ids;
}

class GameView : public ::testing::Test {
protected:
    void SetUp() override {
        qxfix::InstallOptions options;
        auto& art = options.gameData.items[4];
        // Static art starts at 0x4000 in this index. The anvil has the higher graphic, so the
        // table ends with its entry, and the graphics left absent have no art.
        art.assign(0x4000 + kAnvil + 1, qxfix::IndexedItem::Absent());
        const Bytes square = qxfix::MakeStaticArtFromPixels(44, 44, std::vector<std::uint16_t>(44 * 44, 0x1234));
        art[0x4000 + kCrate] = qxfix::IndexedItem::Of(square);
        art[0x4000 + kAnvil] = qxfix::IndexedItem::Of(square);
        // The second field is the weight: 2 lets the crate be lifted, while 255 marks the anvil as
        // fixed.
        options.tileData.items[kCrate] = {0, 2, 0, 0, 0, 0, 0, 0, "crate"};
        options.tileData.items[kAnvil] = {0, 255, 0, 0, 0, 0, 0, 0, "anvil"};
        // The folder must be complete before FileManager::startup, and the path that startup finds
        // is then copied for the rest of the client.
        qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
        FileManager::startup();
        std::snprintf(CApp::installPath, sizeof CApp::installPath, "%s", FileManager::getHDPath());
        CApp::hdConfig = HDConfig::MaxHD;
        CDHDCache::startup();
        CDHDCache::Init();
        TileData::LoadImage(qxfix::MakeTileDataFile(options.tileData));

        MouseManager::startup();
        CGumpManager::startup();
        SetWorldPacketSink(&capture);
        g_bLoggedIn = true;
        cfg::AllowWindowResize = false;
        pPlayerObject = new CPlayerMobile(kPlayerSerial, 400, 0);
        MapManager::position = {100, 100, 0};
        pPlayerObject->location = {100, 100, 0};
        DrawManager::ClearTable();
        DrawManager::RecenterTable();
        // The diamond of (100, 100, 0) at play-window (300, 200); (101, 101) lies 44 rows lower.
        g_viewX = 22 * 6144 - 22 - 300;
        // A tile's screen row is 22 * (x + y) less this value, so (100, 100) starts at row 200,
        // the crate's tile at 244 and the anvil's at 288. Both tiles begin at column 300 and the
        // art is 44 pixels square. The click points (320, 265) and (320, 310) therefore lie near
        // the middle of one object each.
        g_viewY = 22 * 200 - 200;
        GraphicManager::pMapGump = new CMapGump;
        crate = item(1, kCrate, 101, 101);
        anvil = item(2, kAnvil, 102, 102);
        // Whatever the set-up itself sent is dropped, so a test counts its own packets from zero.
        g_sent.clear();
        g_picks.clear();
    }
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        delete GraphicManager::pMapGump;
        CObjectManager::DeleteAll();
        delete pPlayerObject;
        pPlayerObject = nullptr;
        SetWorldPacketSink(nullptr);
    }

    static CDynamicObj* item(std::uint32_t serial, int graphic, int x, int y) {
        // Creates the item through the handler for server moves, and the lookup gives the object
        // made by it, or null if there is none. The caller passes a small number and the item bit
        // is added here.
        CObjectManager::HandleMove(serial | kItemSerialBit, graphic, 0, 1, x, y, 0, 0, 0, 0);
        return CObjectManager::FindObject(serial | kItemSerialBit);
    }
    // The mouse update of a frame tick, ms later.
    void tick(int ms) {
        // The clock moves before the update, so the update sees the new time. Nothing advances on
        // its own between two calls.
        clock->advance(static_cast<std::uint32_t>(ms));
        MouseManager::Update();
    }
    void press(int x, int y) {
        // The position is set before the button, so the press is judged against the object under
        // the new point and not the old one.
        MouseManager::OnMouseMove(x, y);
        MouseManager::OnLButtonDown(x, y);
    }
    void release(int x, int y) {
        MouseManager::OnMouseMove(x, y);
        MouseManager::OnLButtonUp(x, y);
    }

    // Being a member, the fake clock is in place before SetUp runs, so no time stamp comes from
    // the real one.
    platform::ScopedFakeClock clock{100000};
    CDynamicObj* crate = nullptr;
    CDynamicObj* anvil = nullptr;
    // Inside the crate's and the anvil's art.
    static constexpr int kCrateX = 320, kCrateY = 265, kAnvilX = 320, kAnvilY = 310;
};

TEST_F(GameView, APressAndReleaseIsOneSingleClickFromTheTick) {
    press(kCrateX, kCrateY);
    release(kCrateX, kCrateY);
    tick(100);
    EXPECT_TRUE(g_sent.empty()) << "a second press may still come";
    // 550 ms after the click the time for a second press is over and the single click goes out.
    // One more tick shows that it isn't repeated.
    tick(450);
    ASSERT_EQ(sentIds(), (std::vector<int>{0x09}));
    EXPECT_EQ(serialOf(g_sent[0]), crate->serial);
    tick(600);
    EXPECT_EQ(g_sent.size(), 1u);
}

TEST_F(GameView, TwoPressesDoubleClickTheObjectOfTheFirst) {
    press(kCrateX, kCrateY);
    release(kCrateX, kCrateY);
    tick(100);
    // The second press lands on another object, but a double click belongs to the object of the
    // first press. It is sent without waiting for a tick.
    press(kAnvilX, kAnvilY);
    release(kAnvilX, kAnvilY);
    ASSERT_EQ(sentIds(), (std::vector<int>{0x06}));
    EXPECT_EQ(serialOf(g_sent[0]), crate->serial);
    tick(600);
    EXPECT_EQ(g_sent.size(), 1u) << "no single click after the double click";
}

TEST_F(GameView, HoldingPastTheDoubleClickTimePicksUpAtThePressPoint) {
    // Read before the pick-up, so the check below doesn't go through a pointer to an object that
    // has left the ground.
    const std::uint32_t serial = crate->serial;
    press(kCrateX, kCrateY);
    tick(100);
    EXPECT_TRUE(g_sent.empty());
    MouseManager::OnMouseMove(kCrateX + 2, kCrateY); // within the threshold
    // 550 ms with the button down is past the double-click time, so holding alone starts the drag,
    // although the mouse moved just two pixels.
    tick(450);
    ASSERT_EQ(sentIds(), (std::vector<int>{0x07}));
    EXPECT_EQ(serialOf(g_sent[0]), serial);
    release(kCrateX + 2, kCrateY);
    tick(600);
    EXPECT_EQ(g_sent.size(), 1u) << "a drag ends without a click";
}

TEST_F(GameView, MovingPastFourPixelsStartsTheDragAtOnce) {
    struct Case {
        int dx, dy;
        bool drags;
    };
    std::uint32_t serial = 20;
    // The threshold is four pixels on each axis, not a distance: (4, -4) is over five pixels away
    // and still no drag, while five pixels along one axis are enough.
    for (const Case& c : {Case{4, -4, false}, Case{5, 0, true}, Case{0, -5, true}}) {
        // Each case gets a new item under a new serial, so nothing remembered about the previous
        // one can affect it.
        crate->Release();
        crate = item(++serial, kCrate, 101, 101);
        // The last case's item stays in hand (its drop found no ground): its window goes.
        CGumpManager::DeleteGump(g_pDragGump);
        // Without this the client would still count the last case's item as in hand and the next
        // pick-up would be refused.
        CObjectManager::holding = false;
        g_sent.clear();
        press(kCrateX, kCrateY);
        MouseManager::OnMouseMove(kCrateX + c.dx, kCrateY + c.dy);
        tick(40);
        EXPECT_EQ(sentIds(), c.drags ? std::vector<int>{0x07} : std::vector<int>{}) << c.dx << "," << c.dy;
        release(kCrateX + c.dx, kCrateY + c.dy);
        tick(600);
        // Keeps crate pointing at a live object for the Release() at the top of the next round:
        // after a pick-up the old one is gone and another is made.
        if (!c.drags) crate = CObjectManager::FindObject(serial | kItemSerialBit);
        else crate = item(++serial, kCrate, 101, 101);
    }
}

TEST_F(GameView, AFixedObjectIsNotPickedUp) {
    press(kAnvilX, kAnvilY);
    // Ten pixels are well past the threshold. The movement makes it a drag and not a click, so the
    // fixed object gets neither a pick-up nor a name request.
    MouseManager::OnMouseMove(kAnvilX + 10, kAnvilY);
    tick(40);
    release(kAnvilX + 10, kAnvilY);
    tick(600);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(GameView, WhileTargetingAReleaseClicksAtOnce) {
    CApp::RequestTarget("x", 2, 0); // an object
    CApp::SetTargetCallback(&onTarget);
    MouseManager::OnMouseMove(kCrateX, kCrateY);
    MouseManager::Update(); // the game view asks for the target cursor
    EXPECT_EQ(MouseManager::GetCursor(), 19);
    press(kCrateX, kCrateY);
    release(kCrateX, kCrateY);
    // No time has passed since the release: with a target cursor up there is no waiting for a
    // second press.
    ASSERT_EQ(g_picks.size(), 1u);
    EXPECT_EQ(g_picks[0].object, crate);
    EXPECT_EQ(g_picks[0].x, 101);
    g_picks.clear();
    // On bare ground an object target finds nothing.
    press(10, 10);
    release(10, 10);
    ASSERT_EQ(g_picks.size(), 1u);
    EXPECT_EQ(g_picks[0].object, nullptr);
    EXPECT_EQ(g_picks[0].x, -1);
    CApp::EndTargeting();
}

TEST_F(GameView, DoubleClickingOneOfTwoCorpsesAtOneSpotOpensBoth) {
    CDynamicObj* first = item(10, kCorpseGraphic, 103, 103);
    CDynamicObj* second = item(11, kCorpseGraphic, 103, 103);
    CDynamicObj* aside = item(12, kCorpseGraphic, 104, 103);
    ASSERT_TRUE(first && second && aside && first->IsCorpse());
    // The second corpse is clicked, yet the first one's request goes out first, so the order
    // doesn't depend on which was clicked. The corpse one tile aside stays closed.
    DoubleClickObject(second);
    ASSERT_EQ(sentIds(), (std::vector<int>{0x06, 0x06}));
    EXPECT_EQ((std::vector<std::uint32_t>{serialOf(g_sent[0]), serialOf(g_sent[1])}),
              (std::vector<std::uint32_t>{first->serial, second->serial}));
}

TEST_F(GameView, HelpIsAskedOnceForTheObjectTheMouseRestsOn) {
    cfg::PopupHelpPreDelay = 1000;
    cfg::PopupHelpPersistant = false;
    const auto rest = [&](int x, int y) {
        MouseManager::OnMouseMove(x, y);
        // Three seconds in steps of 100 ms, well past the delay of 1000 ms, with many ticks after
        // it in which a repeated request would show.
        for (int i = 0; i < 30; ++i) tick(100);
    };
    rest(kCrateX, kCrateY);
    ASSERT_EQ(sentIds(), (std::vector<int>{0xB6}));
    EXPECT_EQ(serialOf(g_sent[0]), crate->serial);
    rest(kCrateX + 5, kCrateY);
    EXPECT_EQ(g_sent.size(), 1u) << "resting on the same object again sends nothing";
    rest(kAnvilX, kAnvilY);
    ASSERT_EQ(g_sent.size(), 2u) << "another object";
    EXPECT_EQ(serialOf(g_sent[1]), anvil->serial);
    // Resting on empty ground makes the view forget the last object, so going back to the anvil
    // asks a third time.
    rest(10, 10);
    rest(kAnvilX, kAnvilY);
    EXPECT_EQ(g_sent.size(), 3u) << "back on it after resting on no object";
}

TEST_F(GameView, TheHoveredItemIsHighlightedUntilTheServerDeletesIt) {
    MouseManager::OnMouseMove(kCrateX, kCrateY);
    MouseManager::Update();
    EXPECT_EQ(GraphicManager::pMapGump->hoveredItem, crate);
    MouseManager::OnMouseMove(kAnvilX, kAnvilY);
    MouseManager::Update();
    EXPECT_EQ(GraphicManager::pMapGump->hoveredItem, nullptr) << "the anvil cannot be moved";
    MouseManager::OnMouseMove(kCrateX, kCrateY);
    // The hovered item is worked out in the update, not in the mouse move. The crate is hovered
    // again here so that its deletion has something to clear; otherwise the view would keep a
    // pointer to a deleted object.
    MouseManager::Update();
    CObjectManager::HandleDelete(crate->serial);
    EXPECT_EQ(GraphicManager::pMapGump->hoveredItem, nullptr);
}

TEST_F(GameView, EdgeDraggingKeepsTheGameAreaInsideTheWindow) {
    g_screenWidth = 800;
    g_screenHeight = 600;
    cfg::AllowWindowResize = true;
    // The edges are built for the window size and the resize setting, so both are set first.
    CMapGump::RebuildEdgeGumps();
    GameAreaEdgeGump* left = g_pGameAreaEdge[2];
    ASSERT_NE(left, nullptr);
    g_gameAreaX = 20;
    g_gameAreaY = 10;
    MouseManager::PublishViewState();
    // A point in the left border strip, half its width to the left of the game area.
    const int sx = g_gameAreaX - left->width / 2, sy = 200;
    MouseManager::OnLButtonDown(sx, sy);
    ASSERT_EQ(MouseManager::GetCapture(), left);
    struct Step {
        int x, expectX;
    };
    // The area starts at 20 and moves with the mouse from the press point. 50 to the left would be
    // -30 and stops at 0; 30 to the right gives 50; 500 to the right would be 520 and stops at
    // 160, the 800 of the window less the area's 640. The last step gives 120, so the offset is
    // still counted from the press and not from where the area was stopped.
    for (const Step& s : {Step{sx - 50, 0}, Step{sx + 30, 50}, Step{sx + 500, 160}, Step{sx + 100, 120}}) {
        MouseManager::OnMouseMove(s.x, sy);
        MouseManager::Update();
        EXPECT_EQ(g_gameAreaX, s.expectX) << "mouse at " << s.x;
        // The left edge moves the area sideways and leaves its row alone.
        EXPECT_EQ(g_gameAreaY, 10);
    }
    MouseManager::OnLButtonUp(sx + 100, sy);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
}

// The game view over the generated world: the player at the start and a human two tiles west.
class GameViewOverMobiles : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace qxfix::world;
        player = scene.Enter(kStartX, kStartY, kStartZ);
        other = scene.AddMobile(0x2000, kHumanBody, kStartX - 2, kStartY, 0, 4);
        ASSERT_NE(other, nullptr);
        other->SetNotoriety(1); // innocent
        otherX = bodyX(kStartX - 2, kStartY);
        otherY = bodyY(kStartX - 2, kStartY);
        MouseManager::startup();
        CGumpManager::startup();
        SetWorldPacketSink(&capture);
        g_bLoggedIn = true;
        cfg::AllowWindowResize = false;
        GraphicManager::pMapGump = new CMapGump;
        // Drawn once before any click, so the mobiles have a place on the screen for the mouse to
        // hit.
        scene.Draw();
        g_sent.clear();
    }
    void TearDown() override {
        // The key state lives outside the fixture, so Alt is let go here whatever the test did
        // with it.
        platform::headless::PushKeyUp(platform::VK_MENU);
        CGumpManager::CloseAllGumps();
        delete GraphicManager::pMapGump;
        SetWorldPacketSink(nullptr);
    }
    // Play-window points on the body of a mobile standing at (x, y) at height 0.
    static int bodyX(int x, int y) { return qxtest::WorldScene::PlayX(22 * (x - y + 6144) + 1); }
    // The tile's top row is 22 * (x + y). Twenty rows down is about the middle of the diamond, and
    // 40 up from there is on the body standing on it.
    static int bodyY(int x, int y) { return qxtest::WorldScene::PlayY(22 * (x + y) + 20 - 40); }
    // A click on the world (the speech over heads that an earlier click left is closed first).
    void click(int x, int y) {
        CGumpManager::CloseAllGumps();
        MouseManager::OnMouseMove(x, y);
        MouseManager::OnLButtonDown(x, y);
        MouseManager::OnLButtonUp(x, y);
        // 600 ms end the double-click time, so the update sends the single click and the next
        // click isn't taken as the second half of a double one.
        clock->advance(600);
        MouseManager::Update();
    }
    void doubleClick(int x, int y) {
        MouseManager::OnMouseMove(x, y);
        // The clock stands still between the two presses, which makes them a double click.
        for (int i = 0; i < 2; ++i) {
            MouseManager::OnLButtonDown(x, y);
            MouseManager::OnLButtonUp(x, y);
        }
    }
    void setWarMode(bool on) {
        // The flag is changed directly and not by a server message, so the view state has to be
        // published before the next mouse input.
        player->warMode = on;
        MouseManager::PublishViewState();
    }
    // The newest text is the head of the player's list; with none the result is empty.
    std::string newestText() const { return player->overheadTexts ? player->overheadTexts->text : ""; }

    platform::ScopedFakeClock clock{100000};
    qxtest::WorldScene scene;
    CPlayerMobile* player = nullptr;
    CMobile* other = nullptr;
    int otherX = 0, otherY = 0;
};

TEST_F(GameViewOverMobiles, AltClickFollowsAMobileAndStopsOnThePlayer) {
    using namespace qxfix::world;
    // Taken by the main loop: the single click of the tick reads the keys of the last message.
    platform::headless::PushKeyDown(platform::VK_MENU);
    gumptest::DispatchWaitingMessages();
    // The player clicked while following nobody: a message, and no change.
    click(bodyX(kStartX, kStartY), bodyY(kStartX, kStartY));
    EXPECT_EQ(newestText(), "Not following.");
    click(otherX, otherY);
    EXPECT_EQ(newestText(), "Now following.");
    EXPECT_EQ(player->following, 1);
    EXPECT_EQ(player->followedSerial, other->serial);
    // The offset is the player's place minus the mobile's: the mobile stands two tiles west, so 2
    // and 0. Following keeps this distance.
    EXPECT_EQ(player->followDx, 2);
    EXPECT_EQ(player->followDy, 0);
    click(bodyX(kStartX, kStartY), bodyY(kStartX, kStartY));
    EXPECT_EQ(newestText(), "Stopped following.");
    EXPECT_EQ(player->following, 0);
    EXPECT_TRUE(g_sent.empty()) << "following asks the server nothing";
    platform::headless::PushKeyUp(platform::VK_MENU);
    // The release has to be dispatched like the press, because the click handling reads the key
    // state of the last message taken.
    gumptest::DispatchWaitingMessages();
    click(otherX, otherY);
    ASSERT_EQ(sentIds(), (std::vector<int>{0x09})) << "a plain click asks for the name";
}

TEST_F(GameViewOverMobiles, DoubleClickOpensInPeaceAndAttacksInWar) {
    // With the question turned off, the attack on an innocent goes out at once.
    cfg::NotorietyQuery = false;
    doubleClick(otherX, otherY);
    setWarMode(true);
    doubleClick(otherX, otherY);
    EXPECT_EQ(sentIds(), (std::vector<int>{0x06, 0x05}));
}

TEST_F(GameViewOverMobiles, AttackingAnInnocentAsksFirst) {
    cfg::NotorietyQuery = true;
    setWarMode(true);
    doubleClick(otherX, otherY);
    EXPECT_TRUE(g_sent.empty());
    auto* box = dynamic_cast<CYesNoGump*>(CGumpManager::modalGump);
    ASSERT_NE(box, nullptr);
    // Calls the button's handler directly, as pressing Yes would. Until then nothing may have been
    // sent.
    ConfirmAttack(box);
    ASSERT_EQ(sentIds(), (std::vector<int>{0x05}));
    EXPECT_EQ(serialOf(g_sent[0]), other->serial);
    // The answered box is removed in the drain, so the modal pointer is checked after it.
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
}

TEST_F(GameViewOverMobiles, HarmfulTargetingOfAnInnocentAsksBeforeTheTargetGoes) {
    cfg::NotorietyQuery = true;
    CApp::RequestTarget("x", 2, 0);
    CApp::SetTargetCallback(&onTarget);
    // Flag 1 makes the target a harmful one; together with the innocent mobile it brings up the
    // question.
    CApp::SetTargetFlags(1);
    g_picks.clear();
    click(otherX, otherY);
    EXPECT_TRUE(g_picks.empty());
    EXPECT_FALSE(CApp::IsTargeting()) << "the question ends the targeting";
    auto* box = dynamic_cast<CYesNoGump*>(CGumpManager::modalGump);
    ASSERT_NE(box, nullptr);
    // The targeting is already over at this point, so the mobile must have been kept with the
    // question for the callback to receive it now.
    ConfirmCriminalAction(box);
    ASSERT_EQ(g_picks.size(), 1u);
    EXPECT_EQ(g_picks[0].object, other);
}

TEST_F(GameViewOverMobiles, InWarModeTheMobileUnderTheCursorIsHighlighted) {
    MouseManager::OnMouseMove(otherX, otherY);
    MouseManager::Update();
    EXPECT_EQ(GraphicManager::pMapGump->highlightedMobile, nullptr) << "not in peace";
    setWarMode(true);
    // The mouse hasn't moved since the last update: the change of mode alone is enough to light up
    // the mobile.
    MouseManager::Update();
    EXPECT_EQ(GraphicManager::pMapGump->highlightedMobile, other);
    using namespace qxfix::world;
    MouseManager::OnMouseMove(bodyX(kStartX, kStartY), bodyY(kStartX, kStartY));
    MouseManager::Update();
    EXPECT_EQ(GraphicManager::pMapGump->highlightedMobile, nullptr) << "never the player";
}

TEST_F(GameViewOverMobiles, TheRightButtonWalksTowardTheCursorAndRunsFarFromTheCentre) {
    g_pClientSock = new CClientSock;
    // The world is drawn turned by an eighth, so screen right is north-east (1), down is
    // south-east (3) and up-left is west (6). 200 pixels from the centre still walks, and 300 adds
    // the running bit: 0x01 becomes 0x81.
    struct Case {
        int dx, dy;
        std::uint8_t direction; // world direction, 0x80 running
    };
    // The game view's centre is (320, 240); right on the screen is north-east in the world.
    for (const Case& c : {Case{200, 0, 0x01}, Case{300, 0, 0x81}, Case{0, 150, 0x03}, Case{-100, -100, 0x06}}) {
        // Steps still waiting for the server's answer would hold back or renumber the next one, so
        // each case starts with none.
        ResetWalkState();
        clock->advance(600); // past the double-click time: each press is a press of its own
        MouseManager::Update();
        g_sent.clear();
        const int x = 320 + c.dx, y = 240 + c.dy;
        MouseManager::OnMouseMove(x, y);
        MouseManager::OnRButtonDown(x, y);
        MouseManager::OnRButtonUp(x, y);
        EXPECT_TRUE(g_sent.empty()) << "the step goes from the tick";
        clock->advance(40);
        MouseManager::Update();
        ASSERT_EQ(sentIds(), (std::vector<int>{0x02})) << c.dx << "," << c.dy;
        EXPECT_EQ(g_sent[0][1], c.direction) << c.dx << "," << c.dy;
    }
    delete g_pClientSock;
    g_pClientSock = nullptr;
}

TEST_F(GameViewOverMobiles, ARightDoubleClickLeavesNoCapture) {
    // The clock doesn't move, so the second press counts as a double click. It must end like a
    // single press, since a capture left behind would keep drawing the mouse input to the game
    // view.
    for (int i = 0; i < 2; ++i) {
        MouseManager::OnRButtonDown(100, 100);
        MouseManager::OnRButtonUp(100, 100);
    }
    EXPECT_EQ(GraphicManager::pMapGump->rightState, 0);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
}

TEST_F(GameViewOverMobiles, APathWalkTurnsFirstThenStepsAlongItsNodesAndEnds) {
    g_pClientSock = new CClientSock;
    ResetWalkState();
    using namespace qxfix::world;
    PathNode* goal = PathManager::FindPath(kStartX, kStartY, 0, kStartX + 1, kStartY, 0, 10, 0);
    // The path leads one tile east; BeginPathWalk takes its last node and the facing the player
    // will have once the queued steps are done.
    ASSERT_NE(goal, nullptr);
    BeginPathWalk(goal, FacingAfterQueue());
    // Three updates are enough to turn, step and find the path finished. The two packets name the
    // same direction: the first only turns the player, who faces another way, and the second
    // moves.
    for (int i = 0; i < 3; ++i) CMapGump::UpdatePathWalk();
    ASSERT_EQ(sentIds(), (std::vector<int>{0x02, 0x02}));
    // The mask drops the running bit and leaves the direction.
    EXPECT_EQ(g_sent[0][1] & 7, 2) << "east: first the turn";
    EXPECT_EQ(g_sent[1][1] & 7, 2) << "then the step";
    EXPECT_FALSE(g_pathWalk.active) << "no node after the last";
    EXPECT_EQ(g_pathWalk.current, nullptr);
    delete g_pClientSock;
    g_pClientSock = nullptr;
}

// A status window already open for the mobile: it notes where it was pressed.
struct FakeStatusGump : CGump {
    FakeStatusGump() {
        name = "status gump";
        // With a bar of 100 by 40, its middle is (50, 20), the point at which the test expects to
        // be pressed.
        minimizedWidth = 100;
        minimizedHeight = 40;
    }
    void OnLButtonDown(int x, int y) override {
        pressX = x;
        pressY = y;
        held = true;
    }
    bool held = false;
};

TEST_F(GameViewOverMobiles, DraggingAMobileTakesItsOpenStatusWindow) {
    auto* open = new FakeStatusGump;
    // The owner ties the window to the mobile, so the drag can find it instead of opening another.
    // It must be in the window list before the drag starts.
    open->owner = other;
    open->AddToParent(nullptr);
    MouseManager::OnMouseMove(otherX, otherY);
    MouseManager::OnLButtonDown(otherX, otherY);
    MouseManager::OnMouseMove(otherX + 10, otherY);
    MouseManager::Update();
    // The drag has passed from the game view to the window, which is pressed at its middle so that
    // it hangs centred under the mouse.
    ASSERT_EQ(MouseManager::GetCapture(), open);
    EXPECT_TRUE(open->held);
    EXPECT_EQ(open->pressX, 50);
    EXPECT_EQ(open->pressY, 20);
    ASSERT_EQ(sentIds(), (std::vector<int>{0x34}));
    // The request holds four bytes after its id, then the kind at byte 5 and the serial from byte
    // 6.
    EXPECT_EQ(g_sent[0][5], 4) << "kind 4";
    EXPECT_EQ(serialOf(g_sent[0], 6), other->serial);
}

TEST_F(GameViewOverMobiles, DraggingAMobileOrThePlayerOpensAHealthBarFollowingTheMouse) {
    using namespace qxfix::world;
    struct Case {
        const char* who;
        CMobile* mobile;
        int x, y;
    };
    for (const Case& c : {Case{"another mobile", other, otherX, otherY},
                          Case{"the player", player, bodyX(kStartX, kStartY), bodyY(kStartX, kStartY)}}) {
        SCOPED_TRACE(c.who);
        g_sent.clear();
        MouseManager::OnMouseMove(c.x, c.y);
        MouseManager::OnLButtonDown(c.x, c.y);
        MouseManager::OnMouseMove(c.x + 10, c.y);
        MouseManager::Update();
        CGump* bar = MouseManager::GetCapture();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->IsStatusGump());
        EXPECT_EQ(bar->owner, c.mobile);
        EXPECT_TRUE(bar->minimized) << "the bar form, not the full window";
        ASSERT_EQ(sentIds(), (std::vector<int>{0x34}));
        EXPECT_EQ(serialOf(g_sent[0], 6), c.mobile->serial);
        // Taken with the mouse at +10, so moving it to +40 must shift the bar by 30. Comparing the
        // difference leaves the starting place open.
        const int x = bar->x;
        MouseManager::OnMouseMove(c.x + 40, c.y + 20);
        MouseManager::Update();
        EXPECT_EQ(bar->x, x + 30) << "the bar follows the mouse until the release";
        MouseManager::OnLButtonUp(c.x + 40, c.y + 20);
        EXPECT_EQ(MouseManager::GetCapture(), nullptr);
        // An open bar would be picked up again by a later drag, and a press within the
        // double-click time would join the last one. Closing the windows and letting 600 ms pass
        // keeps the two cases apart.
        CGumpManager::CloseAllGumps();
        clock->advance(600);
        MouseManager::Update();
    }
}

} // namespace
