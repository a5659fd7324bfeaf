// The mouse manager's routing of buttons, drags, hover and ticks to gumps.
#include "core/CApp.h"
#include "core/Config.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "net/ClientSock.h"
#include "world/Mobiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every recorder appends here in the order the calls reach it, one string per call, such as "front
// ldown 10,20". Tests compare the whole list, so an extra, missing or reordered call fails them,
// and they clear it between phases so that a comparison covers only the latest step.
std::vector<std::string> g_events;

// A top-level rectangle that notes what reaches it, in its own coordinates.
class Recorder : public CGump {
public:
    Recorder(const char* tag, int gx, int gy, int w, int h, bool bark = false) : tag_(tag), bark_(bark) {
        x = gx;
        y = gy;
        width = w;
        height = h;
        // Tests mostly drop the pointer from new, so TearDown relies on the manager to find the
        // gump. Where two overlap, the one created later is hit first.
        AddToParent(nullptr);
    }
    // Half-open on both axes: a gump 100 wide at x 0 covers pixels 0 to 99.
    bool IsPointInside(int px, int py) override { return px >= 0 && py >= 0 && px < width && py < height; }
    void OnLButtonDown(int px, int py) override { note("ldown", px, py); }
    void OnLButtonUp(int px, int py) override { note("lup", px, py); }
    void OnRButtonDown(int px, int py) override { note("rdown", px, py); }
    void OnRButtonUp(int px, int py) override { note("rup", px, py); }
    void HandleMouseMove(int px, int py) override { note("move", px, py); }
    void HandleMouseMoveAway() override { g_events.push_back(tag_ + " away"); }
    void HandleMouseDrag(int px, int py) override { note("drag", px, py); }
    void HandleMouseTick() override { g_events.push_back(tag_ + " tick"); }
    bool IsBarkGump() const override { return bark_; }

private:
    void note(const char* what, int px, int py) {
        g_events.push_back(tag_ + " " + what + " " + std::to_string(px) + "," + std::to_string(py));
    }
    std::string tag_;
    bool bark_;
};

class Routing : public ::testing::Test {
protected:
    void SetUp() override {
        MouseManager::startup();
        CGumpManager::startup();
        g_bLoggedIn = true;
        g_events.clear();
    }
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        // Drained after the close, so deletes it queued are carried out before the next test
        // starts.
        CGumpManager::DrainDeferredDeletes();
    }
    static void moveTo(int x, int y) { MouseManager::OnMouseMove(x, y); }
};

using Events = std::vector<std::string>;

TEST_F(Routing, TheGumpPressedKeepsTheReleaseWhereverThePointerIs) {
    new Recorder("back", 0, 0, 100, 100);
    new Recorder("front", 50, 50, 100, 100);
    MouseManager::OnLButtonDown(60, 70);
    MouseManager::OnLButtonUp(10, 10); // over "back" only
    // With its origin at (50,50), "front" sees the press as 60-50, 70-50 and the release as 10-50
    // = -40 on both axes, outside its own rectangle.
    EXPECT_EQ(g_events, (Events{"front ldown 10,20", "front lup -40,-40"}));
    g_events.clear();
    // The capture is kept until the gump lets go: the next press goes to it as well.
    MouseManager::OnLButtonDown(10, 10);
    EXPECT_EQ(g_events, (Events{"front ldown -40,-40"}));
    // A recorder never lets go by itself, so the test drops the capture; the same press is then
    // routed by position.
    MouseManager::SetCapture(nullptr);
    g_events.clear();
    MouseManager::OnLButtonDown(10, 10);
    EXPECT_EQ(g_events, (Events{"back ldown 10,10"}));
}

TEST_F(Routing, RightClickPassesThroughSpeechOverHeads) {
    CMobile speaker(7, 400, 0);
    new Recorder("gump", 0, 0, 100, 100);
    auto* bark = new Recorder("bark", 0, 0, 100, 20, true);
    bark->owner = &speaker;
    MouseManager::OnRButtonDown(5, 5);
    MouseManager::OnRButtonUp(5, 5);
    EXPECT_EQ(g_events, (Events{"gump rdown 5,5", "gump rup 5,5"}));
    MouseManager::SetCapture(nullptr);
    g_events.clear();
    MouseManager::OnLButtonDown(5, 5);
    EXPECT_EQ(g_events, (Events{"bark ldown 5,5"})) << "the left button stops at a mobile's speech";
    MouseManager::SetCapture(nullptr);
    // The speaker lives on this test's stack, while the gump lasts until TearDown, so the link is
    // cut before the speaker goes out of scope.
    bark->owner = nullptr;
}

TEST_F(Routing, UpdateDragsTheCaptureThenHoversAndTicks) {
    new Recorder("a", 0, 0, 100, 100);
    new Recorder("b", 200, 0, 100, 100);
    moveTo(10, 10);
    MouseManager::Update();
    EXPECT_EQ(g_events, (Events{"a move 10,10", "a tick"}));
    g_events.clear();

    MouseManager::OnLButtonDown(10, 10);
    moveTo(210, 20);
    // Drops the press from the log, so that only what Update sends is compared.
    g_events.clear();
    MouseManager::Update();
    // The drag comes first, relative to the capture's origin at 0,0. Then the hover changes hands,
    // with b seeing 210-200 = 10, and the gump under the mouse ticks before the capture holder.
    EXPECT_EQ(g_events, (Events{"a drag 210,20", "a away", "b move 10,20", "b tick", "a tick"}));
    g_events.clear();

    // Under the mouse and holding the capture: two ticks.
    MouseManager::SetCapture(nullptr);
    MouseManager::OnLButtonDown(210, 20);
    g_events.clear();
    MouseManager::Update();
    EXPECT_EQ(g_events, (Events{"b drag 10,20", "b move 10,20", "b tick", "b tick"}));
}

TEST_F(Routing, TheHelpTextClosesWhenTheMouseLeavesItOrOnARightClick) {
    struct Case {
        bool sticky;
        int x, y;
        bool stays;
    };
    // The third case is the subtle one: x 0 passes IsPointInside, yet the gump is expected to
    // close, so its leftmost column counts as having left.
    for (const Case& c : {Case{false, 50, 50, true}, Case{false, 150, 50, false}, Case{false, 0, 50, false},
                          Case{true, 150, 50, true}}) {
        cfg::PopupHelpSticky = c.sticky;
        CGumpManager::helpTextGump = new Recorder("help", 0, 0, 100, 100);
        moveTo(c.x, c.y);
        MouseManager::Update();
        CGumpManager::DrainDeferredDeletes();
        EXPECT_EQ(CGumpManager::helpTextGump != nullptr, c.stays) << c.x << "," << c.y << (c.sticky ? " sticky" : "");
        CGumpManager::DeleteGump(CGumpManager::helpTextGump);
    }
    // Sticky rules out closing because the pointer left. No drain follows, so the pointer must be
    // null as soon as the button is released.
    cfg::PopupHelpSticky = true;
    CGumpManager::helpTextGump = new Recorder("help", 0, 0, 100, 100);
    MouseManager::OnRButtonDown(50, 50);
    MouseManager::OnRButtonUp(50, 50);
    EXPECT_EQ(CGumpManager::helpTextGump, nullptr) << "a right click on it closes it, sticky or not";
}

TEST_F(Routing, ADeletedCaptureIsForgotten) {
    auto* g = new Recorder("g", 0, 0, 100, 100);
    MouseManager::OnLButtonDown(10, 10);
    ASSERT_EQ(MouseManager::GetCapture(), g);
    CGumpManager::DeleteGump(g);
    // Checked without a drain: the capture has to be cleared by the delete call itself, or the
    // release and Update below would reach a deleted gump.
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    MouseManager::OnLButtonUp(10, 10);
    MouseManager::Update();
}

} // namespace
