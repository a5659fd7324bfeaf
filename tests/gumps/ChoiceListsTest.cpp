// The choice lists: the drop-down lists' growth, clamps, scrolling and choosing, the panel's
// look and notifications, and the scroll list's geometry and bounds.
#include "support/GumpTestSupport.h"

#include "fixtures/ListArt.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/ListBoxGump.h"
#include "gumps/MouseManager.h"
#include "gumps/PanelChoiceGump.h"
#include "gumps/ScrollChoiceGump.h"
#include "render/FontManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace gumptest;

namespace {

// Counts what its fields and lists tell it, by sender.
class Owner : public TestGump {
public:
    Owner() : TestGump("owner", 0, 0, 640, 480) {}
    void OnControlChanged(CGump* control) override { changed.push_back(control); }
    // Senders are appended in the order they report, repeats included, so comparing the whole
    // vector checks both the order and the number of notifications.
    std::vector<CGump*> changed;
};

// The pointers are plain and nothing here frees them: owner is a top-level gump and field is its
// child. A test that builds the fixture more than once has to close the gumps between rounds, as
// the last test does.
struct ListFixture {
    ListFixture() {
        Start();
        owner = new Owner;
        owner->AddToParent(nullptr);
        field = new CInputControlGump(10, 10, owner, 200, 20, CInputControlGump::Choice, 40, 1, 902, false, true, false);
        field->AddToParent(owner);
    }
    Owner* owner = nullptr;
    CInputControlGump* field = nullptr;
};

std::string entry(int i) { return "entry " + std::to_string(i); }

// Row i gets the id 100 + i and the text entry(i), so an expected value can be read off the row:
// row 21 gives 121 and "entry 21". The concrete type is returned so that tests can go on reading
// the list's own fields.
template <class List>
List* opened(List* list, CInputControlGump* target, int entries) {
    for (int i = 0; i < entries; ++i) list->AddItem(100 + i, entry(i).c_str());
    list->targetField = target;
    list->AddToParent(nullptr);
    list->visible = 1;
    list->Render(-1);
    return list;
}

} // namespace

TEST(ListBox, HeldButtonListOfTenRowsScrollsWhileThePointerStaysOutside) {
    ListFixture fx;
    auto* list = opened(new CListBoxControlGump(100, 100, qxfix::kDropDownStripArt, 1, 0, 10), fx.field, 30);
    const int art = qxfix::kDropDownStripPiece;
    EXPECT_EQ(list->width, qxfix::kDropDownStripWidth);
    EXPECT_EQ(list->height, art + art + 4 + 10 * 14) << "ten rows, however many entries";

    MouseManager::OnMouseMove(150, 30); // above
    list->HandleMouseTick();
    EXPECT_EQ(list->firstShown, 0) << "already at the top";
    MouseManager::OnMouseMove(150, 450); // below
    for (int i = 0; i < 3; ++i) list->HandleMouseTick();
    EXPECT_EQ(list->firstShown, 3);
    // Forty more ticks at one row a tick would reach 43, but the first shown row stops at 30
    // entries - 10 rows = 20, which keeps the ten rows filled.
    for (int i = 0; i < 40; ++i) list->HandleMouseTick();
    EXPECT_EQ(list->firstShown, 20) << "the last ten rows";
    MouseManager::OnMouseMove(150, 30);
    list->HandleMouseTick();
    EXPECT_EQ(list->firstShown, 19);
    MouseManager::OnMouseMove(150, 150); // over the list: no scrolling
    list->HandleMouseTick();
    EXPECT_EQ(list->firstShown, 19);

    // Moving with the button held highlights the row; a point beside the rows highlights none.
    list->HandleMouseDrag(20, art + 2 * 14 + 3);
    // The highlight is an entry's index and not a row on the screen: the list starts at entry 19
    // and the point is 3 pixels into the third row, so 19 + 2 = 21.
    EXPECT_EQ(list->highlighted, 21);
    list->HandleMouseDrag(20, art - 1);
    EXPECT_EQ(list->highlighted, -1);
    list->HandleMouseDrag(20, art + 2 * 14 + 3);

    // Releasing chooses, even the value the field holds already, and the list goes.
    fx.field->value = 121;
    // Entry 21 carries the id 121, which is already the field's value, so this release is a
    // repeated choice and must still set the text and notify.
    list->OnLButtonUp(20, art + 2 * 14 + 3);
    EXPECT_EQ(fx.field->value, 121);
    EXPECT_STREQ(fx.field->text, "entry 21");
    EXPECT_EQ(fx.owner->changed, std::vector<CGump*>{fx.field});
    // The list has removed itself, so from here its pointer may be compared but not followed, and
    // the test must not delete it.
    EXPECT_FALSE(MemoryManager::isLive(list));
}

TEST(ListBox, PopupGrowsWithItsEntriesAndStaysOnTheScreen) {
    ListFixture fx;
    auto* popup = new CListBoxPopupGump(200, 100, qxfix::kPopupFrameArt, 130, 0, 1, 0, 0);
    popup->AddItem(1, std::string(25, 'w').c_str()); // 150 pixels of 6-pixel glyphs
    // The popup widens around its middle: 150 pixels of text and 12 more make 162, which is 32
    // over the initial 130, so the left edge moves by half of that, from 200 to 184.
    EXPECT_EQ(popup->width, 162);
    EXPECT_EQ(popup->x, 184);
    EXPECT_EQ(popup->height, 14);

    // Past 100 entries nothing is added; texts are cut to 40 characters.
    for (int i = 1; i < 100; ++i) popup->AddItem(i + 1, "aa");
    // The 1 + 99 entries before it fill the list, so this one is refused. The id 100 still in the
    // last slot shows that nothing was overwritten.
    popup->AddItem(999, "one too many");
    EXPECT_EQ(popup->count, 100);
    EXPECT_EQ(popup->ids[99], 100);
    delete popup;

    struct Clamp {
        int y, visibleRows, entries, wantY;
    };
    // At 14 pixels a row on a screen 480 high, one row fits from 466. Two visible rows of three
    // entries take 48 pixels, 20 more than the rows alone, and start at 432. Forty rows need 560
    // pixels and would start at -80, so the top is held at 0 and the lower end runs off.
    for (const Clamp& c : {Clamp{470, 0, 1, 466}, Clamp{470, 2, 3, 432}, Clamp{10, 0, 40, 0}}) {
        auto* list = new CListBoxPopupGump(0, c.y, qxfix::kPopupFrameArt, 100, 0, 1, 0, c.visibleRows);
        for (int i = 0; i < c.entries; ++i) list->AddItem(i, "x");
        EXPECT_EQ(list->y, c.wantY) << c.y << " " << c.visibleRows;
        delete list;
    }

    auto* cut = new CListBoxControlGump(0, 0, qxfix::kDropDownStripArt, 1, 0, 0);
    cut->AddItem(1, std::string(60, 'c').c_str());
    EXPECT_EQ(std::strlen(cut->texts[0]), 40u);
    delete cut;
}

TEST(ListBox, RechoosingThePopupsValueNotifiesNobody) {
    ListFixture fx;
    // 102 is the id of row 2, the row pressed below. This list chooses on the press, where the
    // button list above chooses on the release.
    fx.field->value = 102;
    auto* same = opened(new CListBoxPopupGump(300, 100, qxfix::kPopupFrameArt, 130, 0, 1, 0, 0), fx.field, 5);
    same->HandleMouseDrag(10, 2 * 14 + 5);
    EXPECT_EQ(same->highlighted, 2);
    same->OnLButtonDown(10, 2 * 14 + 5);
    EXPECT_TRUE(fx.owner->changed.empty());
    EXPECT_FALSE(MemoryManager::isLive(same));

    auto* other = opened(new CListBoxPopupGump(300, 100, qxfix::kPopupFrameArt, 130, 0, 1, 0, 0), fx.field, 5);
    other->HandleMouseDrag(10, 500); // below every row: the last one
    other->HandleMouseDrag(-1, 5);   // outside: none
    EXPECT_EQ(other->highlighted, -1);
    other->HandleMouseDrag(10, 4 * 14 + 1);
    other->OnLButtonDown(10, 4 * 14 + 1);
    EXPECT_EQ(fx.field->value, 104);
    EXPECT_EQ(fx.owner->changed, std::vector<CGump*>{fx.field});
}

TEST(PanelChoice, PointedAtItShowsHue33AndItTellsItsOwnerOnPressAndChoice) {
    ListFixture fx;
    auto fill = [&](CPanelChoiceGump* p, int hue) {
        for (int i = 0; i < 3; ++i) {
            p->ids[i] = 10 + i;
            p->hues[i] = static_cast<std::uint16_t>(hue);
            std::snprintf(p->texts[i], sizeof p->texts[i], "%s", entry(i).c_str());
        }
        p->count = 3;
        p->Render();
    };
    auto* panel = new CPanelChoiceGump(0, 100, 120, 80, fx.owner, fx.field, 0);
    panel->AddToParent(fx.owner);
    fill(panel, 0);
    // The second panel is a reference picture: it has the same texts drawn in hue 33 throughout,
    // gets no parent and no mouse events, and is deleted at the end of the test.
    auto* lit = new CPanelChoiceGump(0, 200, 120, 80, fx.owner, fx.field, 0);
    fill(lit, 33);
    EXPECT_FALSE(panel->IsClosable());

    // The highlight depends on the panel and not on a row: no row is pointed at here, yet the
    // picture must match the one with all three rows in hue 33.
    panel->HandleMouseMove(5, 70); // over the panel, below the rows
    EXPECT_EQ(panel->pointerOver, 1);
    EXPECT_EQ(panel->hoverRow, -1);
    const FrameBitmap* a = panel->Frame(0);
    const FrameBitmap* b = lit->Frame(0);
    EXPECT_TRUE(std::equal(a->Pixels(), a->Pixels() + a->width * a->height, b->Pixels()));

    int rowHeight = 0, w = 0, baseline = 0;
    // The row height is measured from the font, so rowHeight + 1 lands in the second row, id 11,
    // whatever the font's size.
    FontManager::GetStringExtent(9, "Aq", w, rowHeight, baseline);
    panel->OnLButtonDown(5, rowHeight + 1);
    EXPECT_EQ(fx.owner->changed, std::vector<CGump*>{panel}) << "the press";
    // The press by itself tells the owner and leaves the row pending; the tick takes it up, sets
    // the field and brings two more notifications.
    panel->HandleMouseTick();
    EXPECT_EQ(fx.field->value, 11);
    EXPECT_EQ(fx.owner->changed, (std::vector<CGump*>{panel, fx.field, panel})) << "the field, then the panel";
    EXPECT_TRUE(MemoryManager::isLive(panel));

    // Outside the rows nothing is chosen, but the panel still reports the press.
    fx.owner->changed.clear();
    panel->OnLButtonDown(5, 3 * rowHeight + 2);
    panel->HandleMouseTick();
    EXPECT_EQ(fx.owner->changed, std::vector<CGump*>{panel});
    EXPECT_EQ(fx.field->value, 11);
    delete lit;
}

TEST(ScrollChoice, SortModeGeometryAndBounds) {
    Start();
    auto* list = new CScrollChoiceGump(nullptr, 3500, 0, 0, 400, 316, nullptr, false);
    auto* sorted = new CScrollChoiceGump(nullptr, 3500, 0, 0, 400, 316, nullptr, true);
    sorted->AddToParent(nullptr);
    EXPECT_EQ(sorted->listRect.top, 10);
    EXPECT_EQ(sorted->listRect.bottom, 249);
    EXPECT_EQ(sorted->trackTop, 1);
    EXPECT_EQ(sorted->trackBottom, 248);

    // The list keeps 100 of the 101 entries and cuts a text of 100 characters to 79, where the
    // drop-down lists cut at 40.
    for (int i = 0; i < 101; ++i) list->AddItem(i, std::string(100, 't').c_str(), 0);
    EXPECT_EQ(list->count, 100);
    EXPECT_EQ(std::strlen(list->texts[0]), 79u);
    delete list;

    // The creator of the skill list fills every field itself.
    CScrollChoiceGump bare;
    EXPECT_STREQ(bare.name, "scrollchoice gump");
    EXPECT_EQ(bare.Frame(0), nullptr);
    EXPECT_EQ(bare.count, 0);
}

// Through the mouse manager: a press released before the next mouse tick (a tap) chooses the pressed
// row at the release, a held press chooses on the tick, and each press chooses once.
TEST(ChoiceLists, ATapChoosesAtTheReleaseAndAHeldPressOnTheTickOnce) {
    for (const bool panelList : {true, false}) {
        for (const bool tap : {true, false}) {
            SCOPED_TRACE(std::string(panelList ? "panel" : "scroll list") + (tap ? ", a tap" : ", a held press"));
            ListFixture fx;
            int rowY = 0;
            if (panelList) {
                auto* panel = new CPanelChoiceGump(0, 100, 120, 80, fx.owner, fx.field, 0);
                for (int i = 0; i < 3; ++i) {
                    panel->ids[i] = 10 + i;
                    std::snprintf(panel->texts[i], sizeof panel->texts[i], "%s", entry(i).c_str());
                }
                panel->count = 3;
                panel->AddToParent(nullptr);
                int w = 0, rowHeight = 0, baseline = 0;
                FontManager::GetStringExtent(9, "Aq", w, rowHeight, baseline);
                rowY = 100 + rowHeight + 1; // the second row
            } else {
                auto* scroll = new CScrollChoiceGump(fx.owner, 3500, 0, 100, 300, 200, fx.field, false);
                for (int i = 0; i < 3; ++i) scroll->AddItem(10 + i, entry(i).c_str(), 0);
                scroll->AddToParent(nullptr);
                int w = 0, rowHeight = 0, baseline = 0;
                FontManager::GetStringExtent(scroll->font, "Aq", w, rowHeight, baseline);
                // The scroll list's rows begin at listRect.top inside the gump, so that is added
                // to the gump's own y of 100, and the row height is measured in the list's own
                // font.
                rowY = 100 + scroll->listRect.top + rowHeight + 1;
            }
            const int x = 30;
            MouseManager::OnMouseMove(x, rowY);
            MouseManager::OnLButtonDown(x, rowY);
            if (tap) {
                MouseManager::OnLButtonUp(x, rowY);
                EXPECT_EQ(fx.field->value, 11) << "chosen at the release";
                // The tick after a tap must find nothing left to choose; a second choice would
                // make the count below 2.
                MouseManager::Update();
            } else {
                EXPECT_NE(fx.field->value, 11);
                MouseManager::Update();
                EXPECT_EQ(fx.field->value, 11) << "chosen on the tick";
                MouseManager::OnLButtonUp(x, rowY);
            }
            CGumpManager::DrainDeferredDeletes();
            // The panel also reports itself to the owner, so the field's notifications are counted
            // apart. The count is taken before the gumps are closed, because the owner that holds
            // the vector goes with them.
            const auto choices = std::count(fx.owner->changed.begin(), fx.owner->changed.end(), fx.field);
            EXPECT_EQ(choices, 1);
            CGumpManager::CloseAllGumps();
            CGumpManager::DrainDeferredDeletes();
        }
    }
}
