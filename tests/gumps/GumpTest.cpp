// The gump base class: hit testing, the tree, moving, fronting, coordinates and deletion.
#include "support/GumpTestSupport.h"

#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "platform/headless.h"
#include "render/Surfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gumptest;

namespace {

// Returns a name for a miss too, so a failed comparison prints what was hit and no null reaches
// it.
const char* NameAt(int x, int y) {
    const CGump* g = CGumpManager::GetGumpAt(x, y);
    return g ? g->name : "none";
}

// Lists the names front to back.
std::vector<std::string> TopLevelOrder() {
    std::vector<std::string> names;
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) names.push_back(g->name);
    return names;
}

TEST(HitTest, TransparentPixelsOfKeyedGumpsFallThrough) {
    TopLevel("back", 0, 0, 100, 100);
    // Local columns 0 to 9 are transparent, so screen x 10 to 19 falls through while the gump is
    // keyed: (12, 12) hits "back", (25, 12) hits "front".
    auto* front = new TestGump("front", 10, 10, 20, 20, [](int x, int) { return Color16(x < 10 ? 0 : 0x7C00); });
    front->AddToParent(nullptr);
    struct Case {
        bool keyed;
        int x, y;
        const char* expected;
    } cases[] = {
        {true, 12, 12, "back"}, {true, 25, 12, "front"}, {false, 12, 12, "front"}, {false, 29, 29, "front"},
        {false, 30, 30, "back"}, {true, 100, 5, "none"}, {true, -1, 5, "none"},
    };
    for (const Case& c : cases) {
        // The same gump is switched between keyed and not, so the pixels are equal and only the
        // flag makes the difference.
        front->keyed = c.keyed;
        EXPECT_STREQ(NameAt(c.x, c.y), c.expected) << c.x << "," << c.y << " keyed " << c.keyed;
    }
    front->visible = 0;
    EXPECT_STREQ(NameAt(25, 12), "back");
}

TEST(HitTest, PagesAndMinimizedFormsChooseTheChildren) {
    TestGump* window = TopLevel("window", 0, 0, 200, 200);
    // A child on page 2 is hit only while the window shows page 2; the next child keeps its
    // default group and is hit on all the pages tried.
    Child(window, "page two", 10, 10, 20, 20)->group = 2;
    Child(window, "every page", 50, 10, 20, 20);
    auto* normal = new CButtonGump(10, 100, 29, 119, window, CButtonGump::FireOnRelease, 0, nullptr, 0);
    normal->name = "normal button";
    normal->AddToParent(window);
    // Differs from the button above in its place and its last argument: 0 goes with the normal
    // window, 1 with the minimized one. In the other form a point on the button hits the window
    // behind it.
    auto* small = new CButtonGump(50, 100, 69, 119, window, CButtonGump::FireOnRelease, 0, nullptr, 1);
    small->name = "minimized button";
    small->AddToParent(window);

    struct Case {
        int group, minimized, x, y;
        const char* expected;
    } cases[] = {
        {1, 0, 15, 15, "window"},        {2, 0, 15, 15, "page two"},           {1, 0, 55, 15, "every page"},
        {2, 0, 55, 15, "every page"},    {0, 0, 55, 15, "every page"},         {0, 0, 15, 105, "normal button"},
        {0, 0, 55, 105, "window"},       {0, 1, 55, 105, "minimized button"},  {0, 1, 15, 105, "window"},
    };
    for (const Case& c : cases) {
        // Both fields are set for each case, so no case depends on the one before.
        window->group = static_cast<std::uint8_t>(c.group);
        window->minimized = c.minimized;
        EXPECT_STREQ(NameAt(c.x, c.y), c.expected) << "group " << c.group << " minimized " << c.minimized << " at "
                                                   << c.x << "," << c.y;
    }
}

TEST(HitTest, AWidthThatIsNoMultipleOfEightIsReadAsItIsDrawn) {
    StartScreen();
    // 13 pixels wide, rows 16 apart: only column 12 is painted.
    auto* g = new TestGump("narrow", 0, 0, 13, 3, [](int x, int) { return Color16(x == 12 ? 0x03E0 : 0); });
    g->AddToParent(nullptr);
    // Rows are 16 apart although the gump is 13 wide. Reading row 1, column 12 with a step of 13
    // would give index 25, a transparent pixel; the right index is 16 + 12 = 28.
    ASSERT_EQ(g->stride, 16);
    for (int y = 0; y < 3; ++y) {
        EXPECT_TRUE(g->IsPointInside(12, y)) << y;
        for (int x = 0; x < 12; ++x) EXPECT_FALSE(g->IsPointInside(x, y)) << x << "," << y;
    }
    platform::headless::ClearFrames();
    CGumpManager::DrawAllGumps({0, 0, 640, 480}, true);
    ASSERT_EQ(platform::headless::Frames().size(), 1u);
    const auto& frame = platform::headless::Frames()[0];
    // Goes on to column 15, so the three columns that only fill up the row must show nothing
    // either.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(frame.at(x, y), x == 12 ? 0x03E0 : 0) << x << "," << y;
}

TEST(MoveBy, ClampingKeepsTheGumpReachable) {
    // A gump that is small enough stays wholly on the screen: 640 - 30 = 610 and 480 - 20 = 460. A
    // 300 pixel one may leave it except for 50 pixels: 50 - 300 = -250 on the left, 640 - 50 = 590
    // on the right. The minimized case is clamped by its 20 pixel form and so stops at 0.
    struct Case {
        int width, height, minimized, dx, dy, x, y;
    } cases[] = {
        {30, 20, 0, -1000, 0, 0, 100},   {300, 20, 0, -1000, 0, -250, 100}, {30, 20, 0, 1000, 0, 610, 100},
        {300, 20, 0, 1000, 0, 590, 100}, {30, 20, 0, 0, 1000, 100, 460},    {30, 300, 0, 0, -1000, 100, -250},
        {300, 300, 1, -1000, 0, 0, 100}, {30, 20, 0, 5, -7, 105, 93},
    };
    g_screenWidth = 640;
    g_screenHeight = 480;
    for (const Case& c : cases) {
        // Lives on the stack and is never linked into the tree, so it ends with the loop pass and
        // leaves no gump behind.
        TestGump g("moved", 100, 100, c.width, c.height);
        g.minimized = c.minimized;
        g.minimizedWidth = g.minimizedHeight = 20;
        g.MoveBy(c.dx, c.dy, true);
        EXPECT_EQ(g.x, c.x) << c.width << "x" << c.height << " by " << c.dx << "," << c.dy;
        EXPECT_EQ(g.y, c.y) << c.width << "x" << c.height << " by " << c.dx << "," << c.dy;
    }
    TestGump free("free", 100, 100, 30, 20);
    // Without clamping the full distance applies: 100 - 1000 = -900.
    free.MoveBy(-1000, 0, false);
    EXPECT_EQ(free.x, -900);
}

TEST(MoveBy, BarksFollowByTheDistanceActuallyMoved) {
    g_screenWidth = 640;
    g_screenHeight = 480;
    TestGump* owner = TopLevel("owner", 100, 100, 30, 20);
    TestGump* bark = TopLevel("bark", 105, 80, 10, 10);
    bark->bark = true;
    bark->barkOwner = owner;
    TestGump* stranger = TopLevel("other bark", 300, 300, 10, 10);
    stranger->bark = true;
    // The clamp stops the owner at 0, so it moves by -100 and not -1000. The bark follows by that
    // distance, 105 - 100 = 5, and by the full 3 downwards. The other bark has no owner and stays.
    owner->MoveBy(-1000, 3, true);
    EXPECT_EQ(owner->x, 0);
    EXPECT_EQ(bark->x, 5);
    EXPECT_EQ(bark->y, 83);
    EXPECT_EQ(stranger->x, 300);
}

TEST(BringToFront, ReordersTheListAndKeepsOrReleasesTheFocus) {
    TestGump* a = TopLevel("a", 0, 0, 10, 10);
    TestGump* b = TopLevel("b", 0, 0, 10, 10);
    TestGump* c = TopLevel("c", 0, 0, 10, 10);
    TestGump* field = Child(b, "field", 0, 0, 5, 5);
    TestGump* bark = TopLevel("bark of a", 0, 0, 5, 5);
    bark->bark = true;
    bark->barkOwner = a;
    // The list was bark, c, b, a from the front. Fronting "a" moves it past c and b and brings its
    // bark along, so b becomes the last.
    a->BringToFront(false);
    // The bark stays in front of the gump it belongs to.
    EXPECT_EQ(TopLevelOrder(), (std::vector<std::string>{"bark of a", "a", "c", "b"}));
    EXPECT_EQ(CGumpManager::backGump, b);

    CGumpManager::SetTextFocus(field);
    b->BringToFront(false);
    EXPECT_EQ(CGumpManager::textFocusGump, field) << "fronting the field's parent keeps the focus";
    // The argument true keeps the focus although "c" has nothing to do with the field; the later
    // call with false releases it.
    c->BringToFront(true);
    EXPECT_EQ(CGumpManager::textFocusGump, field);
    EXPECT_EQ(TopLevelOrder(), (std::vector<std::string>{"c", "b", "bark of a", "a"}));
    a->BringToFront(false);
    EXPECT_EQ(CGumpManager::textFocusGump, nullptr) << "any other gump releases it";

    TestGump* creation = TopLevel("creation", 0, 0, 10, 10);
    creation->charCreation = true;
    // A new gump starts in front, so "a" is fronted first. The character creation gump then has to
    // stay where it is when asked to come forward.
    a->BringToFront(false);
    creation->BringToFront(false);
    EXPECT_EQ(CGumpManager::frontGump->name, std::string("bark of a"));
}

TEST(Deletion, ClearsFocusCaptureHoverAndDeletesChildrenFrontToBack) {
    TestGump* window = TopLevel("window", 0, 0, 100, 100);
    TestGump* back = Child(window, "back child", 0, 0, 10, 10);
    TestGump* front = Child(window, "front child", 0, 0, 10, 10);
    Child(front, "grandchild", 0, 0, 5, 5);
    TestGump* other = TopLevel("other", 0, 0, 10, 10);
    // Focus and capture are on children, hover and modal on the window itself, so the manager's
    // pointers must be cleared for gumps that go with their parent as well.
    CGumpManager::SetTextFocus(back);
    MouseManager::SetCapture(front);
    CGumpManager::mouseonGump = window;
    CGumpManager::modalGump = window;

    Destroyed().clear();
    CGumpManager::DeleteGump(window);
    // No callback scope is open, so the deletion has happened by now. A gump is recorded before
    // its children, and the front child's own subtree is finished before the back child.
    EXPECT_EQ(Destroyed(), (std::vector<std::string>{"window", "front child", "grandchild", "back child"}));
    EXPECT_EQ(CGumpManager::textFocusGump, nullptr);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    EXPECT_EQ(CGumpManager::mouseonGump, nullptr);
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    EXPECT_EQ(CGumpManager::frontGump, other);
    // The one remaining gump must be both ends of the list, with no link left to the deleted
    // window.
    EXPECT_EQ(CGumpManager::backGump, other);
    EXPECT_EQ(other->nextSibling, nullptr);
    EXPECT_EQ(other->prevSibling, nullptr);
}

TEST(Coordinates, GameAreaRelativeGumpsAddTheOffsetOnce) {
    g_gameAreaX = 100;
    g_gameAreaY = 50;
    TestGump* outer = TopLevel("outer", 10, 20, 100, 100);
    TestGump* inner = Child(outer, "inner", 5, 5, 50, 50);
    TestGump* leaf = Child(inner, "leaf", 1, 2, 10, 10);
    struct Case {
        bool outerRelative, innerRelative;
        // The plain sum for the leaf is 10 + 5 + 1 = 16 and 20 + 5 + 2 = 27. If a gump above it is
        // relative to the game area, 100 and 50 are added, giving 116 and 77, and two relative
        // gumps still add them once.
        int x, y;
    } cases[] = {{false, false, 16, 27}, {true, false, 116, 77}, {true, true, 116, 77}, {false, true, 116, 77}};
    for (const Case& c : cases) {
        outer->gameArea = c.outerRelative;
        inner->gameArea = c.innerRelative;
        int x = 0, y = 0;
        CGump::GumpToScreenCoords(leaf, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        // The way back must undo the same offset, so the point returns to the leaf's own origin.
        CGump::ScreenToGumpCoords(leaf, x, y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
    int x = 7, y = 8;
    // Without a gump the point is left as it is.
    CGump::GumpToScreenCoords(nullptr, x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
}

} // namespace
