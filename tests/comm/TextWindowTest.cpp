// The text-window family: notifications climbing through members only, the composite windows'
// hit testing, drawing and background records, the click protocol and the focus release.
#include "comm/ChatTextBox.h"
#include "comm/TextWindowGump.h"

#include "CommTestSupport.h"
#include "core/WinApp.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "render/DirtyRect.h"
#include "render/Surfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using commtest::SpyWindow;
using gumptest::TestGump;
namespace hl = platform::headless;

namespace {

// A member with the defaults of the family.
class PlainMember : public CTextWindowGump {
public:
    // Attaches itself on construction; with a null parent it becomes a top-level window.
    explicit PlainMember(CGump* parentGump) : CTextWindowGump(0, 0, nullptr, 1, 100, 100) { AddToParent(parentGump); }
};

// A composite window: no picture of its own, an icon as frame 1 whose top-left corner is transparent.
class Composite : public CTextWindowGump {
public:
    // Top-level from the start. The overrides below hand over to the family's Window helpers, so
    // the tests exercise those shared functions through the ordinary virtual calls.
    Composite(int gx, int gy) : CTextWindowGump(gx, gy, nullptr, 2, 120, 80) {
        name = "composite";
        MakeFrame(0);
        icon = AllocFrameBitmap(20, 10);
        // The 5 by 5 corner holds 0, which hit testing takes as transparent; the other pixels are
        // green. Points such as 1,1 and 10,1 therefore separate a hit on the icon from a hit on
        // its rectangle.
        for (int py = 0; py < 10; ++py)
            for (int px = 0; px < 20; ++px) icon->Pixels()[py * 20 + px] = px < 5 && py < 5 ? 0 : 0x03E0;
        frames[1] = icon;
        minimizedWidth = 20;
        minimizedHeight = 10;
        AddToParent(nullptr);
    }
    CGump* GetGumpAt(int px, int py, CGump* excluded) override { return WindowGetGumpAt(px, py, excluded); }
    void EraseBackground(const ScreenRect& clip) override { WindowEraseBackground(clip); }
    void Draw(const ScreenRect& clip) override { WindowDraw(clip); }
    bool IsPointInside(int px, int py) override { return WindowIsPointInside(px, py); }
    void OnLButtonDown(int px, int py) override { click.Press(this, px, py); }
    void HandleMouseTick() override { click.Tick(this); }
    void HandleMouseDrag(int px, int py) override { click.Drag(this, px, py); }
    void OnLButtonUp(int px, int py) override {
        // The callback records the clicks that Release reports, which lets a test tell them from
        // releases the click protocol keeps to itself.
        click.Release(this, px, py, [this](int cx, int cy) { clicks.push_back({cx, cy}); });
    }

    FrameBitmap* icon;
    // Carries the state from press to release, so all four mouse handlers have to feed the same
    // object.
    WindowClick click;
    struct Point {
        int x, y;
        // EXPECT_EQ on a vector of points needs this comparison.
        bool operator==(const Point&) const = default;
    };
    std::vector<Point> clicks;
};

// A solid child: with keyed off, its whole rectangle counts for drawing and hits, whatever the
// colour. Panes added later to the same parent lie in front.
TestGump* Pane(CGump* parentGump, int px, int py, int w, int h, Color16 colour) {
    auto* g = new TestGump("pane", px, py, w, h, [colour](int, int) { return colour; });
    g->keyed = false;
    g->AddToParent(parentGump);
    return g;
}

TEST(TextWindowFamily, PredicatesAndDefaults) {
    commtest::Start();
    auto* window = new PlainMember(nullptr);
    EXPECT_FALSE(window->IsColorKeyed());
    EXPECT_TRUE(window->IsClosable());
    EXPECT_TRUE(window->IsTextWindowGump());
    EXPECT_EQ(window->OnLineEntered(u"x", nullptr), 1);
    EXPECT_EQ(CTextWindowGump::Member(window), window);
    // A gump outside the family makes Member return null, as a null argument does, so callers can
    // test the result without checking first.
    TestGump* outsider = gumptest::TopLevel("outsider", 0, 0, 5, 5);
    EXPECT_EQ(CTextWindowGump::Member(outsider), nullptr);
    EXPECT_EQ(CTextWindowGump::Member(nullptr), nullptr);
}

TEST(TextWindowFamily, ItemChosenClimbsThroughMembersAndEndsAtAParentOutsideTheFamily) {
    commtest::Start();
    auto* spy = new SpyWindow();
    spy->AddToParent(nullptr);
    // Puts a member between the list and the spy, so the choice has to climb two levels.
    auto* middle = new PlainMember(spy);
    auto* list = new ChatTextBox(middle, 0, 1, 4, 0, 0);
    list->SetRect(0, 0, 100, 18);
    list->AddLine(u"pick me", 0x7FFF, 0, -1, -1, nullptr);
    MouseManager::OnMouseMove(5, 5);
    list->OnLButtonUp(5, 5);
    ASSERT_EQ(spy->chosen, std::vector<std::u16string>{u"pick me"});
    // The spy sees middle, its direct child, and not the list in which the line was picked.
    EXPECT_EQ(spy->chosenFrom, std::vector<CGump*>{middle}) << "each member reports itself as the child";

    // A member below a plain gump: the report ends at the plain gump, the spy above it hears nothing.
    auto* spy2 = new SpyWindow();
    spy2->AddToParent(nullptr);
    TestGump* plain = gumptest::Child(spy2, "plain", 0, 0, 100, 100);
    auto* stranded = new PlainMember(plain);
    // The first of three attempts to reach spy2: a direct call here, then the Enter key (13) and a
    // click on a line in a box whose parent is the plain gump. None may pass the plain gump.
    stranded->OnItemChosen(u"lost", nullptr);
    auto* box = new ChatTextBox(plain, 0, 1, 4, 0, 0);
    box->SetRect(0, 0, 100, 18);
    box->AddLine(u"lost too", 0x7FFF, 0, -1, -1, nullptr);
    box->OnKey(13);
    // Both trees use the point 5,5; the second is raised so that the first is not the one in front
    // there.
    spy2->BringToFront(false);
    MouseManager::OnMouseMove(5, 5);
    box->OnLButtonUp(5, 5);
    EXPECT_TRUE(spy2->chosen.empty());
    EXPECT_TRUE(spy2->entered.empty());
    EXPECT_TRUE(spy2->scrolls.empty());
}

TEST(TextWindowFamily, WidgetsForwardTheMouseToTheirParentInItsCoordinates) {
    commtest::Start();
    TestGump* window = gumptest::TopLevel("window", 100, 50, 200, 100);
    // Writes calls down as text, so one comparison covers the order, the kind and the coordinates.
    // It is no member of the text-window family, which shows that mouse forwarding does not depend
    // on one.
    struct Recorder : TestGump {
        using TestGump::TestGump;
        void OnLButtonDown(int px, int py) override { seen.push_back("down " + std::to_string(px) + "," + std::to_string(py)); }
        void OnLButtonUp(int px, int py) override { seen.push_back("up " + std::to_string(px) + "," + std::to_string(py)); }
        void OnRButtonUp(int px, int py) override { seen.push_back("rup " + std::to_string(px) + "," + std::to_string(py)); }
        void HandleMouseDrag(int px, int py) override { seen.push_back("drag " + std::to_string(px) + "," + std::to_string(py)); }
        void HandleMouseTick() override { seen.push_back("tick"); }
        std::vector<std::string> seen;
    };
    auto* recorder = new Recorder("recorder", 10, 10, 150, 80);
    recorder->AddToParent(window);
    auto* log = new ChatTextBox(recorder, 0, 0, 4, 0, 0);
    // The box sits at 20,30 in its parent, so 1,2 arrives as 21,32. The offsets of the recorder
    // (10,10) and of the window (100,50) must not be added, since the position is converted by one
    // level.
    log->SetRect(20, 30, 50, 36);
    log->OnLButtonDown(1, 2);
    log->HandleMouseDrag(3, 4);
    log->OnLButtonUp(5, 6);
    log->OnRButtonUp(7, 8);
    log->HandleMouseTick();
    EXPECT_EQ(recorder->seen,
              (std::vector<std::string>{"down 21,32", "drag 23,34", "up 25,36", "rup 27,38", "tick"}));
}

TEST(TextWindowFamily, AMinimizedWindowIsHitOnlyOnItsIconPixels) {
    commtest::Start();
    TestGump* behind = gumptest::TopLevel("behind", 0, 0, 300, 300);
    auto* window = new Composite(100, 100);
    // Covers 110 to 159 across and 110 to 129 down on the screen, so 115,115 hits it and 101,101
    // misses it while still inside the window's rectangle.
    TestGump* pane = Pane(window, 10, 10, 50, 20, 0x001F);
    EXPECT_EQ(CGumpManager::GetGumpAt(115, 115), pane);
    EXPECT_EQ(CGumpManager::GetGumpAt(101, 101), behind) << "the window has no picture of its own";
    // These are the window's own coordinates: 15,15 is the screen point 115,115 from above. With
    // the pane excluded the answer falls back to the window.
    EXPECT_EQ(window->GetGumpAt(15, 15, pane), window) << "an excluded child is passed over";

    // The icon now spans 100 to 119 by 100 to 109. The points below try its transparent corner, a
    // solid pixel, the place of the hidden pane, and 121, just past the right edge.
    window->minimized = 1;
    EXPECT_EQ(CGumpManager::GetGumpAt(101, 101), behind) << "a transparent corner of the icon";
    EXPECT_EQ(CGumpManager::GetGumpAt(110, 101), window);
    EXPECT_EQ(CGumpManager::GetGumpAt(115, 115), behind) << "children are not hit while minimized";
    EXPECT_EQ(CGumpManager::GetGumpAt(121, 105), behind);
}

// Gives neighbouring pixels different values; as 37 is odd, no value repeats within 16384 pixels
// in a row, so a copy that is off by a pixel or a row shows. The mask keeps bit 14 clear, so
// 0x7C00 and 0x5555 cannot be world pixels.
Color16 World(int i) { return static_cast<Color16>((i * 37 + 11) & 0x3FFF); }

void FillWorld() {
    for (int i = 0; i < g_screenWidth * g_screenHeight; ++i) g_backBuffer[i] = World(i);
}

// The one frame the draw presents; a black frame of the screen's size when none came.
hl::Frame DrawOnce() {
    // Frames from earlier draws are removed so that the count of one below belongs to this draw.
    hl::ClearFrames();
    CGumpManager::DrawAllGumps({0, 0, g_screenWidth, g_screenHeight}, true);
    // An EXPECT, because ASSERT cannot be used in a function that returns a value; the check for
    // an empty list then keeps back() from being called on it.
    EXPECT_EQ(hl::Frames().size(), 1u);
    if (hl::Frames().empty())
        return {g_screenWidth, g_screenHeight, platform::PixelFormat::RGB555,
                std::vector<std::uint16_t>(static_cast<std::size_t>(g_screenWidth) * g_screenHeight)};
    return hl::Frames().back();
}

TEST(TextWindowFamily, ACompositeWindowDrawsItsChildrenOrItsIconAndThePixelsUnderItStayCurrent) {
    commtest::Start();
    FillWorld();
    auto* window = new Composite(100, 100);
    // On the screen this pane covers 100 to 129 by 100 to 109 and the next one 120 to 149 by 105
    // to 114. The point 105,105 lies in the first alone, 125,107 in both, and 160,140 in neither,
    // though inside the window.
    Pane(window, 0, 0, 30, 10, 0x001F);
    Pane(window, 20, 5, 30, 10, 0x7C00);
    const int w = g_screenWidth;
    const hl::Frame& first = DrawOnce();
    EXPECT_EQ(first.at(105, 105), 0x001F);
    EXPECT_EQ(first.at(125, 107), 0x7C00) << "the front child over the back one";
    EXPECT_EQ(first.at(160, 140), World(140 * w + 160)) << "no frame 0 is drawn";

    g_backBuffer[105 * w + 105] = 0x1111; // the world changes under the window
    const hl::Frame& second = DrawOnce();
    EXPECT_EQ(second.at(105, 105), 0x001F);
    // The window is drawn into the back buffer for presenting and taken out again. What returns
    // must be the pixel as it was just before this draw, not one saved during the first.
    EXPECT_EQ(g_backBuffer[105 * w + 105], 0x1111) << "after presenting the world pixel is the new one";

    window->minimized = 1;
    const hl::Frame& third = DrawOnce();
    EXPECT_EQ(third.at(110, 105), 0x03E0);
    // Drawing and hit testing treat the corner differently: a click passes through it, yet its
    // pixels are drawn as black.
    EXPECT_EQ(third.at(101, 101), 0) << "the icon is copied opaque";
    // This point belonged to the front pane and lies to the right of the 20 pixel icon, so the
    // world must show again after minimizing.
    EXPECT_EQ(third.at(125, 107), World(107 * w + 125));
    EXPECT_EQ(g_backBuffer[101 * w + 101], World(101 * w + 101));
}

TEST(TextWindowFamily, PastFourThousandRecordsAWindowQueuesNoMoreButPutsItsKeptPixelsBack) {
    commtest::Start();
    FillWorld();
    auto* window = new Composite(100, 100);
    Pane(window, 0, 0, 30, 10, 0x001F);
    const ScreenRect all{0, 0, g_screenWidth, g_screenHeight};
    // Fills the queue to one below its limit, so the window's own record is the last that fits.
    // The single-pixel rectangles lie in row 400, below the window, and the remainder by 600 keeps
    // them in a short stretch of it.
    for (int i = 0; i < 4095; ++i) CGumpManager::SaveRect({i % 600, 400, i % 600 + 1, 401});
    // Clears what the setup may have marked, so that the checks below see the window's effect
    // alone.
    ClearFullRedrawPending();
    ClearDirtyRects();
    window->EraseBackground(all);
    EXPECT_EQ(CGumpManager::QueuedRectCount(), 4096);
    EXPECT_TRUE(DirtyRects().empty());

    // The point 110,105 is 10,5 in the window and lies under the pane, so its world pixel is among
    // those the window keeps.
    const int w = g_screenWidth;
    const Color16 kept = g_backBuffer[g_drawBase + 105 * w + 110];
    g_backBuffer[g_drawBase + 105 * w + 110] = 0x5555; // the window drawn over it
    // With the queue full, the second call adds no record but still has to restore the pixels kept
    // by the first; otherwise 0x5555 would remain on the screen.
    window->EraseBackground(all);
    EXPECT_EQ(CGumpManager::QueuedRectCount(), 4096);
    EXPECT_TRUE(DirtyRects().empty()) << "no rectangle for the world pass either";
    EXPECT_EQ(g_backBuffer[g_drawBase + 105 * w + 110], kept);

    window->visible = 0;
    ClearDirtyRects();
    window->EraseBackground(all);
    EXPECT_TRUE(DirtyRects().empty()) << "a hidden window records nothing";
}

TEST(TextWindowFamily, TheClickProtocolDragsAndDoubleClicksTheIcon) {
    commtest::Start();
    // Time moves just when the test advances it, so presses without an advance between them happen
    // at the same moment.
    platform::FakeClock clock(5000);
    platform::SetClock(&clock);
    auto* window = new Composite(100, 100);
    Pane(window, 0, 0, 30, 10, 0x001F);
    // Added last, it is in front of the window, so the check after the press proves that pressing
    // raises the window.
    gumptest::TopLevel("front", 400, 400, 10, 10);

    window->OnLButtonDown(5, 5);
    EXPECT_EQ(CGumpManager::frontGump, window);
    // The window moves by the distance from the press point: 15 - 5 = 10 across and 8 - 5 = 3
    // down, from 100,100 to 110,103.
    window->HandleMouseDrag(15, 8);
    EXPECT_EQ(window->x, 110);
    EXPECT_EQ(window->y, 103);
    window->OnLButtonUp(15, 8);
    // The release is reported even though the window was dragged, with the coordinates passed to
    // the release.
    EXPECT_EQ(window->clicks, (std::vector<Composite::Point>{{15, 8}}));
    window->HandleMouseDrag(30, 30);
    EXPECT_EQ(window->x, 110) << "no drag once released";

    window->minimized = 1;
    // 8,2 lies outside the icon's 5 by 5 transparent corner, on a solid pixel.
    window->OnLButtonDown(8, 2);
    window->OnLButtonUp(8, 2);
    window->OnLButtonDown(8, 2);
    window->OnLButtonUp(8, 2);
    EXPECT_EQ(window->minimized, 0) << "a double click restores the icon";
    // The count rises from 1 to 2, so one of the two icon releases reached the callback. In the
    // last part, where the window stays minimized, neither does.
    EXPECT_EQ(window->clicks.size(), 2u);

    window->minimized = 1;
    window->OnLButtonDown(8, 2);
    // One unit past the double-click time, the tick turns the held press into a drag. Its release
    // then cannot be the first half of a pair, and the quick press that follows stands alone.
    clock.advance(platform::GetDoubleClickTime() + 1);
    window->HandleMouseTick();
    window->OnLButtonUp(8, 2);
    window->OnLButtonDown(8, 2);
    window->OnLButtonUp(8, 2);
    EXPECT_EQ(window->minimized, 1) << "a held press is a drag, not half a double click";
    EXPECT_EQ(window->clicks.size(), 2u);
    // The clock is a local object and must be taken out before the test returns. The checks above
    // are EXPECTs, so a failed one still reaches this line.
    platform::SetClock(nullptr);
}

TEST(TextWindowFamily, LosingTheFocusIsToldExceptWhileWindowsAreTornDown) {
    commtest::Start();
    auto* window = new SpyWindow();
    window->AddToParent(nullptr);
    auto* input = new ChatTextBox(window, 0, 0, 4, 0, 0);
    input->SetRect(0, 0, 100, 18);
    input->AddLine(u"text", 0x7FFF, 0, -1, -1, nullptr);
    input->ShowCaret();
    CGumpManager::SetTextFocus(input);
    CGumpManager::ReleaseTextFocus();
    // Losing the focus takes the caret away: ShowCaret had set a position, and -1 means there is
    // none.
    EXPECT_EQ(input->Caret(), -1);

    CGumpManager::SetTextFocus(window);
    CGumpManager::ReleaseTextFocus();
    // One and not two: the loss of the focus by the input box above was not passed on to its
    // parent window.
    EXPECT_EQ(window->lostFocus, 1);

    // A closing window that lets go of the focus while everything is closed tells nobody.
    struct Dropper : TestGump {
        using TestGump::TestGump;
        // Lets go of the focus from its destructor, in the middle of CloseAllGumps, while the
        // focus belongs to another window.
        ~Dropper() override { CGumpManager::ReleaseTextFocus(); }
    };
    struct Counted : SpyWindow {
        // Keeps the window alive through CloseAllGumps, so its counter can still be read
        // afterwards.
        bool IsInputGump() const override { return true; } // survives closing all
    };
    auto* survivor = new Counted();
    survivor->AddToParent(nullptr);
    (new Dropper("dropper", 0, 0, 5, 5))->AddToParent(nullptr);
    CGumpManager::SetTextFocus(survivor);
    CGumpManager::CloseAllGumps();
    EXPECT_EQ(survivor->lostFocus, 0);
    // The focus itself is cleared all the same; what is left out is the notification.
    EXPECT_EQ(CGumpManager::textFocusGump, nullptr);

    CGumpManager::SetTextFocus(survivor);
    // The main window is being destroyed.
    g_closing = true;
    // Imitates the teardown by setting the flags by hand, then calls the release directly.
    CGumpManager::closingWholesale = true;
    CGumpManager::ReleaseTextFocus();
    // Both flags are global and must be reset, or later tests would run as if the program were
    // still closing.
    g_closing = false;
    CGumpManager::closingWholesale = false;
    EXPECT_EQ(survivor->lostFocus, 0);
}

} // namespace
