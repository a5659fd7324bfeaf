// The frame widgets of the text windows: tiled border strips, the scroll bar with its repeating
// arrows, track and thumb, and the pop-up menu's sizes, scrolling, choosing and closing.
#include "comm/ChatBorder.h"
#include "comm/ChatMenu.h"
#include "comm/ChatScrollBar.h"
#include "comm/ChatTextBox.h"

#include "CommTestSupport.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "render/Blitters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using commtest::SpyWindow;
using gumptest::Art;

namespace {

// Every pixel of its own colour, so a copy placed wrong shows.
Art Patterned(int id, int w, int h) {
    // Art 2700 leaves 5 modulo 7 and so uses 0x0240 to 0x024E, while 2701 leaves 6 and uses 0x0280
    // to 0x029B. The two pieces share no value, and none of them is 0, which an empty bitmap
    // holds.
    std::vector<std::uint16_t> p;
    for (int i = 0; i < w * h; ++i) p.push_back(static_cast<std::uint16_t>(0x0100 + id % 7 * 0x40 + i));
    return Art(id, w, h, p);
}

// Pixels are stored row by row. The index is not checked, so callers wrap px and py into the piece
// first.
std::uint16_t ArtPixel(const Art& a, int px, int py) { return a.pixels[static_cast<std::size_t>(py * a.width + px)]; }

// Non-square pieces: a width taken for a height gives other numbers.
const Art kTop = Patterned(2700, 5, 3);
const Art kSide = Patterned(2701, 4, 7);
// The scroll bar's pieces are the install's own (250 to 256).
int W(int art) {
    // Asks for the size at the time of the call, so the test must have run StartWidgets before.
    int w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w;
}
int H(int art) {
    int w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return h;
}

void StartWidgets() { commtest::Start({kTop, kSide}); }

// Reads the gump's frame 0, row by row like the art. The point must lie inside the frame.
Color16 Pixel(const CGump& g, int px, int py) {
    const FrameBitmap* b = g.Frame(0);
    return b->Pixels()[py * b->width + px];
}

// A window that records what its scroll bar reports.
class BarWindow : public SpyWindow {
public:
    // Both reports also note the sender, so a test can check that the bar names itself and not one
    // of its arrows or its thumb.
    void OnScrollBarStep(int direction, CGump* bar) override {
        steps.push_back(direction);
        from = bar;
    }
    void OnScrollBarMoved(int position, int range, CGump* bar) override {
        moves.push_back({position, range});
        from = bar;
    }
    std::vector<int> steps;
    std::vector<std::pair<int, int>> moves;
    CGump* from = nullptr;
};

// Stands in for the chat window: a chat gump told when its menu goes.
class MenuWindow : public SpyWindow, public ChatMenuOwner {
public:
    MenuWindow(int w, int h) : SpyWindow(nullptr, w, h) {}
    bool IsChatGump() const override { return true; }
    // Only the address is kept, for comparing; the menu is on its way out when this comes.
    void ForgetMenu(CChatMenu* menu) override { forgotten.push_back(menu); }
    std::vector<CChatMenu*> forgotten;
};

// Makes "item a", "item b" and so on, so a chosen line can be told by its text. The callers keep
// the vector alive while they pass its data pointer and count to a menu.
std::vector<ChatMenuItem> Items(int count) {
    std::vector<ChatMenuItem> items;
    for (int i = 0; i < count; ++i) items.push_back({u"item " + std::u16string(1, char16_t(u'a' + i)), u"c"});
    return items;
}

TEST(ChatBorder, TilesWholeCopiesAndClipsTheLastOneOnBothAxes) {
    StartWidgets();
    auto* window = new SpyWindow();
    window->AddToParent(nullptr);
    auto* strip = new ChatBorder(window);
    EXPECT_EQ(strip->parent, window);
    struct Case {
        bool vertical;
        int length;
    };
    // The lengths sit around the size of one copy. The top piece is 5 wide: 10 is two whole
    // copies, 11 adds one column, 203 is 40 copies and 3 columns. The side piece is 7 high: 14 is
    // two copies, 15 adds one row, 301 is exactly 43.
    for (const Case c : {Case{false, 1}, Case{false, 10}, Case{false, 11}, Case{false, 203}, Case{true, 1},
                         Case{true, 14}, Case{true, 15}, Case{true, 301}}) {
        const Art& art = c.vertical ? kSide : kTop;
        strip->SetGeometry(c.vertical, art.id, 3, 4, c.length);
        SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical " : "horizontal ") << c.length);
        EXPECT_EQ(strip->x, 3);
        EXPECT_EQ(strip->y, 4);
        // The length comes from the caller and the thickness from the art. Both are asserted
        // because the loops below use them as bounds for reading pixels.
        ASSERT_EQ(strip->width, c.vertical ? art.width : c.length);
        ASSERT_EQ(strip->height, c.vertical ? c.length : art.height);
        // Mismatches are counted, so a bad strip fails once and not once a pixel. Column 10 of the
        // strip of 11, for example, must equal column 0 of the art.
        int wrong = 0;
        for (int py = 0; py < strip->height; ++py)
            for (int px = 0; px < strip->width; ++px)
                wrong += Pixel(*strip, px, py) != ArtPixel(art, px % art.width, py % art.height);
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_TRUE(strip->IsPointInside(0, 0)) << "opaque and hit on its whole rectangle";
}

TEST(ChatBorder, MissingArtDrawsNothingAndEnds) {
    StartWidgets();
    auto* window = new SpyWindow();
    window->AddToParent(nullptr);
    auto* strip = new ChatBorder(window);
    strip->SetGeometry(false, 2999, 0, 0, 50);
    // The strip keeps the length it was given, but without art it has no thickness.
    EXPECT_EQ(strip->width, 50);
    EXPECT_EQ(strip->height, 0);
    FrameBitmap* bitmap = AllocFrameBitmap(20, 20);
    // Tiling steps by the size of the art, and a size of 0 must not leave it looping. The bitmap
    // has 20 x 20 = 400 pixels, all of which have to stay 0.
    ChatBorder::TileVertical(*bitmap, 2999);
    ChatBorder::TileHorizontal(*bitmap, 2999);
    int ink = 0;
    for (int i = 0; i < 400; ++i) ink += bitmap->Pixels()[i] != 0;
    EXPECT_EQ(ink, 0);
    FreeFrameBitmap(bitmap, "test");
}

TEST(ChatScrollBar, GeometryPlacesTheArrowsThumbTrackAndTiledBitmap) {
    StartWidgets();
    auto* window = new BarWindow();
    window->AddToParent(nullptr);
    auto* bar = new ChatScrollBar(window);
    bar->SetGeometry(5, 8, 100);
    EXPECT_EQ(bar->x, 5);
    EXPECT_EQ(bar->y, 8);
    EXPECT_EQ(bar->width, W(256));
    EXPECT_EQ(bar->height, 100);
    EXPECT_EQ(bar->UpArrow()->y, 0);
    EXPECT_EQ(bar->DownArrow()->y, 100 - H(252));
    CThumbGump* thumb = bar->Thumb();
    EXPECT_EQ(thumb->y, H(250));
    EXPECT_EQ(thumb->minY, H(250));
    // The limits are for the thumb's top edge, so the lowest place leaves room for the thumb
    // itself (254) as well as the down arrow (252).
    EXPECT_EQ(thumb->maxY, 100 - H(252) - H(254));
    // The background repeats from row 0 over the bar's full height; row 99 is the last one and
    // catches a last copy that was left out or shifted.
    for (int py : {0, 3, 4, 99}) EXPECT_EQ(Pixel(*bar, 2, py), GetGumpArtPixel(256, 2, py % H(256))) << py;

    // The position is scaled to the number of places the thumb can take, both ends counted, and
    // rounded down. With 41 places, 50 of 100 gives 50 * 41 / 100 = 20 pixels below the start.
    bar->SetThumbPosition(50, 100);
    EXPECT_EQ(thumb->y, H(250) + 50 * (thumb->maxY - thumb->minY + 1) / 100);
    bar->SetThumbPosition(7, 0);
    EXPECT_EQ(thumb->y, H(250)) << "no range: the start, and nothing divides by 0";
    bar->SetThumbPosition(-40, -3);
    EXPECT_EQ(thumb->y, H(250));

    bar->SetGeometry(0, 0, 60);
    EXPECT_NE(bar->Thumb(), nullptr);
    // The thumb is fetched again here, since the pointer taken before belongs to the earlier
    // layout.
    EXPECT_EQ(bar->Thumb()->maxY, 60 - H(252) - H(254)) << "a new thumb for the new track";
}

TEST(ChatScrollBar, HoldingTheTrackRepeatsLikeTheArrowOnThatSideUntilRelease) {
    StartWidgets();
    auto* window = new BarWindow();
    window->AddToParent(nullptr);
    auto* bar = new ChatScrollBar(window);
    bar->SetGeometry(0, 0, 100);
    bar->SetThumbPosition(50, 100);
    // The window only records steps and never moves the thumb, so this place holds for both
    // directions.
    const int thumbTop = bar->Thumb()->y;
    for (const int direction : {0, 1}) {
        window->steps.clear();
        // Five pixels above the thumb's top is the up side, direction 0; 20 below the top has to
        // be past the thumb's lower end to count as the down side, direction 1.
        bar->OnLButtonDown(3, direction == 0 ? thumbTop - 5 : thumbTop + 20);
        // Ten ticks less the five of waiting give five steps, and the press itself makes the
        // sixth.
        for (int tick = 0; tick < 10; ++tick) bar->HandleMouseTick();
        // The press fires, the repeat waits five ticks, then fires on each tick.
        EXPECT_EQ(window->steps, std::vector<int>(6, direction));
        EXPECT_EQ(window->from, bar);
        bar->OnLButtonUp(3, 50);
        for (int tick = 0; tick < 10; ++tick) bar->HandleMouseTick();
        EXPECT_EQ(window->steps.size(), 6u) << "a release stops the repeat";
    }
}

TEST(ChatScrollBar, ArrowsReportTheirIdsAndAThumbDragReportsItsPlace) {
    StartWidgets();
    auto* window = new BarWindow();
    window->AddToParent(nullptr);
    auto* bar = new ChatScrollBar(window);
    bar->SetGeometry(0, 0, 100);
    // Each press is released before any tick, so it counts once. Down reports 1 and up reports 0.
    bar->DownArrow()->OnLButtonDown(1, 1);
    bar->DownArrow()->OnLButtonUp(1, 1);
    bar->UpArrow()->OnLButtonDown(1, 1);
    bar->UpArrow()->OnLButtonUp(1, 1);
    EXPECT_EQ(window->steps, (std::vector<int>{1, 0}));

    CThumbGump* thumb = bar->Thumb();
    thumb->OnLButtonDown(2, 2);
    // The pointer goes from 2 to 12 within the thumb, which starts at its upper limit, so the
    // reported position is 10. The range is the greatest position, one less than the number of
    // places.
    thumb->HandleMouseDrag(2, 12);
    ASSERT_EQ(window->moves.size(), 1u);
    EXPECT_EQ(window->moves[0], std::make_pair(10, thumb->maxY - thumb->minY));
    EXPECT_EQ(window->from, bar);
}

TEST(CChatMenu, SizesFollowTheRowsTheWidestTextAndTheRoomOfTheWindow) {
    StartWidgets();
    const int bh = kTop.height, bw = kSide.width, sw = W(252), sh = H(252);
    auto* window = new SpyWindow(nullptr, 600, 500);
    std::vector<ChatMenuItem> twenty = Items(20);
    auto* menu = new CChatMenu(window, twenty.data(), 20, 0);
    EXPECT_EQ(menu->parent, window);
    // Twenty rows of 18 pixels would need 360; the menu shows at most 11 of them, 11 * 18 = 198,
    // between its two borders.
    EXPECT_EQ(menu->height, 2 * bh + 198);
    EXPECT_EQ(menu->Box()->height / ChatTextBox::kRowHeight, 11);
    EXPECT_EQ(menu->Box()->LineCount(), 20);
    EXPECT_EQ(menu->Box()->Lines()[0].colour, cfg::ChatColorMenuOption);
    EXPECT_EQ(menu->Box()->ScrollPosition(), 0);
    menu->ScrollBar()->DownArrow()->OnLButtonDown(1, 1);
    menu->ScrollBar()->DownArrow()->OnLButtonUp(1, 1);
    // One press of the arrow scrolls by one row, and the box passes its new position back to the
    // bar.
    EXPECT_EQ(menu->Box()->ScrollPosition(), 18);
    EXPECT_GT(menu->ScrollBar()->Thumb()->y, H(250)) << "the thumb follows the text box";

    std::vector<ChatMenuItem> one = Items(1);
    auto* small = new CChatMenu(window, one.data(), 1, 0);
    EXPECT_EQ(small->height, H(254) + 2 * sh + 2 * bh) << "room for both arrows and the thumb";
    // A null item pointer is accepted with a count of 0 and gives the same least height as a
    // single row.
    auto* none = new CChatMenu(window, nullptr, 0, 0);
    EXPECT_EQ(none->height, H(254) + 2 * sh + 2 * bh);

    // Measured in the chat font (6 pixels a character) whatever font is current.
    UnicodeSetFont(0);
    std::vector<ChatMenuItem> wide{{u"ab", u""}, {u"abcdefghij", u""}, {u"abc", u""}};
    auto* fitted = new CChatMenu(window, wide.data(), 3, 0);
    // The widest row counts, not the first or the last: ten characters make 60 pixels, then come
    // two borders of 4, the scroll bar and 4 spare pixels.
    EXPECT_EQ(fitted->width, ChatTextBox::LineWidth(u"abcdefghij") + 2 * bw + sw + 4);
    EXPECT_EQ(ChatTextBox::LineWidth(u"abcdefghij"), 60);
    // The scroll bar stands at the left, between the border and the text, which is why the box
    // starts after both.
    EXPECT_EQ(fitted->Box()->x, bw + sw);
    EXPECT_EQ(fitted->Box()->width, fitted->width - 2 * bw - sw);

    auto* narrow = new SpyWindow(nullptr, 50, 500);
    auto* cut = new CChatMenu(narrow, wide.data(), 3, 0);
    EXPECT_EQ(cut->width, 50);
    auto* low = new SpyWindow(nullptr, 600, 100);
    auto* cutLow = new CChatMenu(low, twenty.data(), 20, 0);
    // The full height would be 204, more than the window's 100, so the menu is cut to the window
    // less one border and one arrow height.
    EXPECT_EQ(cutLow->height, 100 - bh - sh);
}

TEST(CChatMenu, FitToParentCutsAfterTheWindowShrinksAndLeavesAFittingMenu) {
    StartWidgets();
    const int bh = kTop.height, sh = H(252);
    auto* window = new SpyWindow(nullptr, 600, 500);
    std::vector<ChatMenuItem> items = Items(20);
    auto* menu = new CChatMenu(window, items.data(), 20, 0);
    const int width = menu->width;
    // At 204 high the menu fits the window of 500, so this first call must change nothing.
    menu->FitToParent();
    EXPECT_EQ(menu->height, 2 * bh + 198);
    window->height = 120;
    menu->FitToParent();
    EXPECT_EQ(menu->height, 120 - bh - sh);
    // Height and width are cut separately: a window that is only lower leaves the width alone.
    EXPECT_EQ(menu->width, width);
    EXPECT_EQ(menu->ScrollBar()->height, menu->height - 2 * bh) << "laid out again";
    window->width = 40;
    menu->FitToParent();
    EXPECT_EQ(menu->width, 40);
    window->height = 500;
    menu->FitToParent();
    EXPECT_EQ(menu->height, 120 - bh - sh) << "a larger window leaves the menu as it is";
}

TEST(CChatMenu, ARightReleaseClosesTheMenuAndTellsItsChatWindow) {
    StartWidgets();
    auto* window = new MenuWindow(600, 500);
    window->AddToParent(nullptr);
    std::vector<ChatMenuItem> items = Items(3);
    auto* menu = new CChatMenu(window, items.data(), 3, 0);
    {
        // The box that gets the release belongs to the menu being closed, so the call runs inside
        // a callback scope. The braces end the scope before the window's children are checked.
        GumpCallbackScope scope;
        menu->Box()->OnRButtonUp(4, 4);
    }
    EXPECT_EQ(window->forgotten, std::vector<CChatMenu*>{menu});
    EXPECT_EQ(window->firstChild, nullptr);

    auto* plain = new SpyWindow();
    new CChatMenu(plain, items.data(), 3, 0);
    CGumpManager::DeleteGump(plain); // a window outside the chat kind is never told

    new CChatMenu(window, items.data(), 3, 0);
    CGumpManager::DeleteGump(window); // torn down with its window: no notice to a dying window
}

TEST(CChatMenu, AChosenLineReachesTheWindowWithTheMenuAsTheChild) {
    StartWidgets();
    auto* window = new SpyWindow(nullptr, 600, 500);
    window->AddToParent(nullptr);
    std::vector<ChatMenuItem> items = Items(3);
    auto* menu = new CChatMenu(window, items.data(), 3, 0);
    // A place other than 0, 0 makes window and box coordinates differ, so mixing them up shows.
    menu->x = 20;
    menu->y = 30;
    ChatTextBox* box = menu->Box();
    // The mouse is given in screen coordinates and the release in the box's own. Rows are 18 high,
    // so 18 + 4 = 22 is four pixels into the second row, the same point in both calls.
    MouseManager::OnMouseMove(20 + box->x + 5, 30 + box->y + 18 + 4); // the second line
    box->OnLButtonUp(5, 22);
    EXPECT_EQ(window->chosen, std::vector<std::u16string>{u"item b"});
    ASSERT_EQ(window->chosenFrom.size(), 1u);
    // The window is handed the menu and not the text box inside it, so it can tell which menu was
    // answered.
    EXPECT_EQ(window->chosenFrom[0], menu);
}

} // namespace
