// The fighting style window against the test peer: its sliders' values, the radio rule, Apply, OK
// and Default, the war-mode packet the settings go out with, the mouse, and its desktop record.
#include "core/CApp.h"
#include "fixtures/DesktopFiles.h"
#include "fixtures/FightingArt.h"
#include "fixtures/TileDataWriter.h"
#include "fixtures/WorldWriter.h"
#include "gumps/ButtonGump.h"
#include "gumps/Desktop.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/IconSlots.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "render/Blitters.h"
#include "render/DrawManager.h"
#include "render/Surfaces.h"
#include "platform/paths.h"
#include "support/ClientLogin.h"
#include "support/GumpTestSupport.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"
#include "windows/FightingGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;
using namespace qxfix::fighting;

// Serial of the test player. The desktop records below carry the same number, so a restored
// desktop belongs to this player.
constexpr std::uint32_t kHero = 0x1234;
// Screen position at which Open makes the window. The values differ, so a mix-up of x and y shows.
constexpr int kX = 100, kY = 50;
// Window points of the children.
constexpr int kStyle0[2] = {90, 70}, kStyle1[2] = {156, 70};
constexpr int kApply[2] = {100, 185}, kDefault[2] = {160, 185}, kOk[2] = {220, 185}, kClose[2] = {30, 185};
// Arrow buttons at the two ends of the slider tracks, which run from x 92 to 197: the digit is the
// slider counted from one, so kRight2 moves sliders[1].
constexpr int kLeft1[2] = {85, 112}, kRight1[2] = {200, 112}, kRight2[2] = {200, 155};
constexpr int kMinimize[2] = {260, 30};

// Each test gets a player in the world and a plain connection to a shard, because Apply and OK
// send only when both exist. The style settings are static in CApp and outlive a test, so the
// fixture keeps a copy and puts it back.
class Fighting : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        MouseManager::startup();
        TileData::LoadImage(qxfix::MakeTileDataFile(qxfix::WorldTileData()));
        pPlayerObject = new CPlayerMobile(kHero, 400, 0);
        MapManager::position = {100, 100, 0};
        pPlayerObject->AddToWorld(100, 100, 0);
        DrawManager::RecenterTable();
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
        // Taken before a test can call Open, which overwrites these three bytes.
        saved = {CApp::fightingStyle[0], CApp::fightingStyle[1], CApp::fightingStyle[2]};
    }
    void TearDown() override {
        // A test may end with a window still holding the mouse. The capture is dropped before the
        // windows go, so that it does not point at a deleted one.
        MouseManager::SetCapture(nullptr);
        gumptest::CloseWindowsAndWorld();
        // One test has already deleted the socket and set the pointer to null, and deleting null
        // does nothing. The shard is a member, so it is still there when its client disconnects
        // here.
        delete g_pClientSock;
        g_pClientSock = nullptr;
        for (int i = 0; i < 3; ++i) CApp::fightingStyle[i] = saved[i];
    }

    // The settings are written first because makeFighting takes just a position: the window gets
    // its radio and slider values from CApp::fightingStyle. Values are cut to a byte, so 255 is
    // the largest style that can be passed.
    static CFightingGump* Open(int style, int value1, int value2) {
        CApp::fightingStyle[0] = static_cast<std::uint8_t>(style);
        CApp::fightingStyle[1] = static_cast<std::uint8_t>(value1);
        CApp::fightingStyle[2] = static_cast<std::uint8_t>(value2);
        auto* g = static_cast<CFightingGump*>(GetDesktopWindows().makeFighting(kX, kY));
        g->AddToParent(nullptr);
        return g;
    }
    // A press and release at a window point, through the mouse.
    static void Click(const CGump* g, const int (&at)[2]) {
        // Worked out once, before the press, since a click on OK or Close deletes the window and g
        // must not be read afterwards. Adding the window's current position keeps the points valid
        // after it has been dragged.
        const int sx = g->x + at[0], sy = g->y + at[1];
        MouseManager::OnMouseMove(sx, sy);
        MouseManager::OnLButtonDown(sx, sy);
        MouseManager::OnLButtonUp(sx, sy);
    }
    // The packets the peer received, once a ping sent after them has come.
    std::vector<Bytes> Received() {
        // A new number for each call, so that the ping of an earlier call, still in the shard's
        // list, cannot end the wait too soon.
        const std::uint8_t marker = ++pings;
        std::uint8_t ping[2] = {0x73, marker};
        // Goes out on the same connection as the packets under test and so arrives after them.
        // This needs a live socket, so Received must not be called once a test has deleted it.
        g_pClientSock->Send(ping);
        EXPECT_TRUE(qxtest::PollClientUntil([&] {
            const auto packets = shard.ReceivedPackets();
            return !packets.empty() && packets.back() == Bytes{0x73, marker};
        }));
        std::vector<Bytes> out;
        // The shard keeps its whole history, so the result grows over a test: a second call
        // returns the earlier packets again, less the pings.
        for (const Bytes& p : shard.ReceivedPackets())
            if (p[0] != 0x73) out.push_back(p);
        return out;
    }

    qxtest::TestShard shard;
    std::vector<std::uint8_t> saved;
    std::uint8_t pings = 0;
};

TEST_F(Fighting, IsMadeFromTheSettingsWithItsArtAndChildren) {
    CFightingGump* g = Open(1, 30, 70);
    EXPECT_EQ(g_pFightingGump, g);
    EXPECT_EQ(GetDesktopWindows().fightingWindow(), g);
    EXPECT_STREQ(g->name, "fightingstyle gump");
    EXPECT_TRUE(g->IsFightingGump());
    EXPECT_EQ(g->width, kWidth);
    EXPECT_EQ(g->height, kHeight);
    EXPECT_EQ(g->minimizedWidth, kIconWidth);
    EXPECT_EQ(g->style1Radio->currentFrame, 1);
    EXPECT_EQ(g->style0Radio->currentFrame, 0);
    EXPECT_TRUE(g->sliders[0]->visible && g->sliders[1]->visible);
    EXPECT_EQ(g->sliders[0]->minX, 92);
    // A thumb's x is its left edge, so it stops one thumb width before the track's end.
    EXPECT_EQ(g->sliders[0]->maxX, 197 - kThumbWidth);
    EXPECT_EQ(g->sliders[1]->y, 150);
    // Deleting the window must clear both ways of finding it, or later code would reach a freed
    // window.
    CGumpManager::DeleteGump(g);
    EXPECT_EQ(g_pFightingGump, nullptr);
    EXPECT_EQ(GetDesktopWindows().fightingWindow(), nullptr);
}

// The thumb has 94 positions (a range of 93 pixels) for 101 values, so some values share a pixel.
// A slider that has not been moved must therefore return the value it was given, not one worked
// out from its position.
TEST_F(Fighting, SliderValuesRunFromTheTrackStartToItsEndAndPlacedValuesComeBackUnchanged) {
    for (int v = 0; v <= 100; ++v) {
        // The second slider gets the opposite value, so swapped sliders would show for each v but
        // 50.
        CFightingGump* g = Open(1, v, 100 - v);
        EXPECT_EQ(g->SliderValue(0), v);
        EXPECT_EQ(g->SliderValue(1), 100 - v);
        CGumpManager::DeleteGump(g);
    }
    // Dragged to either end of its track.
    CFightingGump* g = Open(1, 50, 50);
    CThumbGump* thumb = g->sliders[0];
    MouseManager::SetCapture(thumb);
    thumb->OnLButtonDown(2, 2);
    // Far past the track's start, to show that the thumb stops at minX rather than following the
    // mouse.
    thumb->HandleMouseDrag(-500, 2);
    EXPECT_EQ(thumb->x, thumb->minX);
    EXPECT_EQ(g->SliderValue(0), 0);
    thumb->HandleMouseDrag(500, 2);
    EXPECT_EQ(thumb->x, thumb->maxX);
    EXPECT_EQ(g->SliderValue(0), 100);
    thumb->OnLButtonUp(0, 0);
    // One pixel back from the end: the thumb's own range of 93 pixels.
    Click(g, kLeft1);
    // Once moved, a slider's value comes from its pixel, rounded down: 9200 / 93 gives 98, so one
    // pixel can change the value by two.
    EXPECT_EQ(g->SliderValue(0), 92 * 100 / 93);
    EXPECT_EQ(g->SliderValue(1), 50) << "the other slider was not moved";
    Click(g, kRight2);
    EXPECT_EQ(g->SliderValue(1), (g->sliders[1]->x - 92) * 100 / 93);
}

TEST_F(Fighting, ApplyAndOkSendTheWarFlagAndTheSettingsDefaultSendsNothing) {
    // The flag is on for Apply and off for OK, so the two packets show that it is read from the
    // player when the click comes, not when the window opens.
    pPlayerObject->warMode = 1;
    CFightingGump* g = Open(1, 30, 70);
    Click(g, kApply);
    EXPECT_EQ((std::vector<int>{CApp::fightingStyle[0], CApp::fightingStyle[1], CApp::fightingStyle[2]}),
              (std::vector<int>{1, 30, 70}));
    Click(g, kDefault);
    EXPECT_EQ(g->style0Radio->currentFrame, 1);
    EXPECT_EQ(g->style1Radio->currentFrame, 0);
    EXPECT_FALSE(g->sliders[0]->visible);
    EXPECT_EQ(CApp::fightingStyle[0], 1) << "Default stores nothing";
    pPlayerObject->warMode = 0;
    Click(g, kOk);
    EXPECT_EQ(g_pFightingGump, nullptr) << "OK closes the window";
    // The bytes are the packet id, the war flag, the style and the two slider values. Default
    // changed the style to 0 but left 30 and 70 in the hidden sliders, and OK still sends them.
    // Three clicks gave two packets, so Default sent none.
    EXPECT_EQ(Received(), (std::vector<Bytes>{{0x72, 1, 1, 30, 70}, {0x72, 0, 0, 30, 70}}));
    EXPECT_EQ(CApp::fightingStyle[0], 0);

    // Close sends nothing and stores nothing.
    g = Open(1, 10, 20);
    Click(g, kClose);
    EXPECT_EQ(g_pFightingGump, nullptr);
    // Still the two packets from before, as the list is cumulative.
    EXPECT_EQ(Received().size(), 2u);
    EXPECT_EQ(CApp::fightingStyle[1], 10);
}

TEST_F(Fighting, WithoutAPlayerOrAConnectionTheSettingsAreStoredAndNothingIsSent) {
    CFightingGump* g = Open(1, 40, 60);
    CPlayerMobile* player = pPlayerObject;
    // The missing player is tried first, while the socket is still there, because Received needs
    // it to show that nothing was sent.
    pPlayerObject = nullptr;
    Click(g, kDefault);
    Click(g, kApply);
    EXPECT_EQ(CApp::fightingStyle[0], 0);
    EXPECT_TRUE(Received().empty());
    // Put back so that the second half lacks only the connection, and so that TearDown finds the
    // player it has to clean up.
    pPlayerObject = player;
    delete g_pClientSock;
    g_pClientSock = nullptr;
    Click(g, kStyle1);
    Click(g, kOk);
    // The slider values 40 and 60 have survived Default and the time the sliders were hidden.
    EXPECT_EQ((std::vector<int>{CApp::fightingStyle[0], CApp::fightingStyle[1], CApp::fightingStyle[2]}),
              (std::vector<int>{1, 40, 60}));
    EXPECT_EQ(g_pFightingGump, nullptr);
}

TEST_F(Fighting, TheSetRadioCannotBeClearedAndTheOtherSwitchesTheSliders) {
    CFightingGump* g = Open(0, 50, 50);
    Click(g, kStyle0);
    EXPECT_EQ(g->style0Radio->currentFrame, 1) << "clicking the set radio leaves it set";
    EXPECT_EQ(g->style1Radio->currentFrame, 0);
    EXPECT_FALSE(g->sliders[0]->visible);
    Click(g, kStyle1);
    EXPECT_EQ(g->style1Radio->currentFrame, 1);
    EXPECT_EQ(g->style0Radio->currentFrame, 0);
    EXPECT_TRUE(g->sliders[0]->visible && g->sliders[1]->visible);
    // The same rule from the other side: a second click on the radio that is now set must not
    // switch back to style 0.
    Click(g, kStyle1);
    EXPECT_EQ(g->style1Radio->currentFrame, 1);
    EXPECT_EQ(g->ChosenStyle(), 1);
}

TEST_F(Fighting, AnyStyleButOneShowsTheStyleZeroRadioAndHiddenSlidersIgnoreTheirArrows) {
    for (int style : {0, 2, 4, 255}) {
        SCOPED_TRACE(style);
        CFightingGump* g = Open(style, 50, 50);
        EXPECT_EQ(g->style0Radio->currentFrame, 1);
        EXPECT_EQ(g->style1Radio->currentFrame, 0);
        EXPECT_FALSE(g->sliders[0]->visible || g->sliders[1]->visible);
        const int before = g->sliders[0]->x;
        // One step right and two left would leave the thumb a pixel off if the arrows worked. An
        // equal number each way would cancel out and hide it.
        Click(g, kRight1);
        Click(g, kLeft1);
        Click(g, kLeft1);
        EXPECT_EQ(g->sliders[0]->x, before);
        EXPECT_EQ(g->SliderValue(0), 50);
        CGumpManager::DeleteGump(g);
    }
    // The counter-check: with style 1 the same point moves the thumb by one pixel, so the clicks
    // above did reach the arrow's place.
    CFightingGump* g = Open(1, 50, 50);
    const int before = g->sliders[0]->x;
    Click(g, kRight1);
    EXPECT_EQ(g->sliders[0]->x, before + 1);
}

TEST_F(Fighting, TheServersWarModeSetsWhatTheNextToggleAndWindowUse) {
    const Bytes war = qxtest::AsHandled(Bytes{0x72, 0, 1, 20, 80});
    // The handler is looked up by the packet's first byte and called directly, without going
    // through the socket.
    GetPacketHandler(war[0])(war);
    CApp::ToggleWarMode(1);
    CFightingGump* g = Open(CApp::fightingStyle[0], CApp::fightingStyle[1], CApp::fightingStyle[2]);
    EXPECT_EQ(g->ChosenStyle(), 1);
    EXPECT_EQ(g->SliderValue(0), 20);
    EXPECT_EQ(g->SliderValue(1), 80);
    // The toggle sends its own flag, 1, with the style and values the server gave. A single packet
    // also shows that neither handling the server's packet nor opening the window sends anything.
    EXPECT_EQ(Received(), (std::vector<Bytes>{{0x72, 1, 1, 20, 80}}));
}

TEST_F(Fighting, MovesWhileHeldMinimizesAndADoubleClickRestores) {
    CFightingGump* g = Open(1, 50, 50);
    // A point on the bare frame, away from the children, so the window itself takes the capture.
    MouseManager::OnMouseMove(kX + 20, kY + 20);
    MouseManager::OnLButtonDown(kX + 20, kY + 20);
    EXPECT_EQ(MouseManager::GetCapture(), g);
    MouseManager::OnMouseMove(kX + 40, kY + 30);
    MouseManager::Update();
    // The mouse went from (20, 20) to (40, 30) within the window, so the window moves by (20, 10),
    // from (100, 50) to (120, 60).
    EXPECT_EQ(g->x, kX + 20);
    EXPECT_EQ(g->y, kY + 10);
    EXPECT_TRUE(g->click.dragStarted);
    MouseManager::OnLButtonUp(kX + 40, kY + 30);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    EXPECT_FALSE(g->click.held);

    Click(g, kMinimize);
    ASSERT_EQ(g->minimized, 1);
    EXPECT_FALSE(g->IsPointInside(kIconWidth + 5, 5)) << "only the icon is hit";
    EXPECT_TRUE(g->IsPointInside(5, 5));
    // Read anew, as the icon need not stand where the window stood.
    const int iconX = g->x, iconY = g->y;
    MouseManager::OnMouseMove(iconX + 5, iconY + 5);
    MouseManager::OnLButtonDown(iconX + 5, iconY + 5);
    MouseManager::OnLButtonUp(iconX + 5, iconY + 5);
    EXPECT_EQ(g->minimized, 1) << "a single click leaves it";
    // The second press at the same point, right after the first click, makes the double click.
    MouseManager::OnLButtonDown(iconX + 5, iconY + 5);
    MouseManager::OnLButtonUp(iconX + 5, iconY + 5);
    EXPECT_EQ(g->minimized, 0);
    // Restoring returns the window to where it was minimized, which is its place after the drag.
    EXPECT_EQ(g->x, kX + 20);

    // A right click closes it.
    MouseManager::OnMouseMove(g->x + 20, g->y + 20);
    MouseManager::OnRButtonDown(g->x + 20, g->y + 20);
    MouseManager::OnRButtonUp(g->x + 20, g->y + 20);
    EXPECT_EQ(g_pFightingGump, nullptr);
}

TEST_F(Fighting, ADesktopRecordMakesTheWindowAndTheOpenWindowIsWrittenBack) {
    struct Case {
        int x, y;
        bool minimized;
    };
    for (const Case c : {Case{70, 80, false}, Case{120, 30, true}}) {
        SCOPED_TRACE(c.minimized);
        const auto file = qxfix::DesktopFile(kHero).Fighting(c.x, c.y, c.minimized).Bytes();
        RestoreDesktop(file);
        CFightingGump* g = g_pFightingGump;
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(CGumpManager::frontGump, g);
        EXPECT_EQ(g->x, c.x);
        EXPECT_EQ(g->y, c.y);
        EXPECT_EQ(g->minimized, c.minimized ? 1 : 0);
        // The serial, then the front window's record.
        const auto written = ComposeDesktop();
        // Must stop the test if it fails: std::equal below reads as many bytes from written as
        // file has. More bytes may follow the record.
        ASSERT_GE(written.size(), file.size());
        EXPECT_TRUE(std::equal(file.begin(), file.end(), written.begin()));
        if (c.minimized) {
            RestoreGump(g);
            EXPECT_EQ(g->x, 0) << "made at 0, 0 and minimized before it was placed";
        }
        CGumpManager::CloseAllGumps();
        // Runs the pending deletes, so that the window is really gone before the pointer is
        // checked.
        CGumpManager::DrainDeferredDeletes();
        ASSERT_EQ(g_pFightingGump, nullptr);
        const auto closed = ComposeDesktop();
        // The search skips the four bytes of the serial and looks for the window's record alone.
        EXPECT_EQ(std::search(closed.begin(), closed.end(), file.begin() + 4, file.end()), closed.end())
            << "a closed window leaves no record";
    }
    // The record twice keeps one window, the later one.
    RestoreDesktop(qxfix::DesktopFile(kHero).Fighting(10, 10, false).Fighting(20, 20, false).Bytes());
    CGumpManager::DrainDeferredDeletes();
    int windows = 0;
    // Counts the top-level windows in the list, since g_pFightingGump can name just one and would
    // not reveal a second.
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) windows += g->IsFightingGump();
    EXPECT_EQ(windows, 1);
    ASSERT_NE(g_pFightingGump, nullptr);
    EXPECT_EQ(g_pFightingGump->x, 20);
}

TEST_F(Fighting, DrawsItsFrameAndChildrenOrOnlyTheIcon) {
    CFightingGump* g = Open(1, 0, 0);
    const CThumbGump* thumb = g->sliders[0];
    const int thumbX = kX + thumb->x + 3, thumbY = kY + thumb->y + 3;
    // A point inside the full frame but ten pixels right of the icon, so it tells the two ways of
    // drawing apart.
    const int outsideIconX = kX + kIconWidth + 10, outsideIconY = kY + 10;
    auto draw = [&] {
        // Cleared before each draw, so that a pixel left from the full window cannot be taken for
        // part of the minimized one.
        std::fill_n(g_backBuffer, g_screenWidth * g_screenHeight, Color16{0});
        g->Draw({0, 0, 640, 480});
    };
    draw();
    EXPECT_EQ(*BackBufferPixel(outsideIconX, outsideIconY), g->Frame(0)->Pixels()[10 * g->Frame(0)->width + kIconWidth + 10]);
    EXPECT_EQ(*BackBufferPixel(thumbX, thumbY), GetGumpArtPixel(2117, 3, 3)) << "the thumb over the frame";
    MinimizeGump(g);
    // Moved back to the first position, so that the same screen points can be compared.
    g->x = kX;
    g->y = kY;
    draw();
    EXPECT_EQ(*BackBufferPixel(kX + 5, kY + 5), GetGumpArtPixel(kMinimizedArt, 5, 5));
    EXPECT_EQ(*BackBufferPixel(outsideIconX, outsideIconY), 0);
    EXPECT_EQ(*BackBufferPixel(thumbX, thumbY), 0) << "no children while minimized";
}

// The client program: logged in as "fighter", Hero's desktop opens the window, and Apply sends the
// settings of a fresh start (style 4 shows as style 0) with the war flag off.
TEST(ClientFighting, TheSavedDesktopOpensTheWindowAndApplySendsTheWarMode) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    const std::string folder = run.installFolder + "Desktop/fighter/Test Shard/Hero";
    ASSERT_TRUE(platform::MakeDirectories(folder));
    // The record carries the serial of the character the shard sends. With the window at (40,
    // 240), the click at (140, 425) below falls on window point (100, 185), the same as kApply.
    qxfix::WriteDesktopFile(folder + "/desktop.qxs",
                            qxfix::DesktopFile(shard.Script().world.serial).Fighting(40, 240, false).Bytes());
    for (std::string line : qxtest::LogInLines()) {
        // The account name is part of the desktop folder's path, so the login has to use "fighter"
        // for the client to find the file.
        if (line == "450 text player") line = "450 text fighter";
        run.script.push_back(line);
    }
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    // Apply at (88, 178) of the window; the close waits until the shard has the request.
    for (const std::string& line : std::vector<std::string>{"8000 click 140 425", "8000 await got-72", "8500 close"})
        run.script.push_back(line);
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);
    int requests = 0;
    // Whole packets are compared, so another war-mode packet with different bytes would not count.
    // The style byte must be 0 here, although the stored style is 4.
    for (const Bytes& p : shard.Game().ReceivedPackets()) requests += p == Bytes{0x72, 0, 0, 0, 0};
    EXPECT_EQ(requests, 1) << result.log();
}

} // namespace
