// The options window's scroll bar on its own art: holding the track, the arrows at either end, the
// thumb dragged to the end, the track picture with its tiled middle, and missing track art.
#include "fixtures/GumpArtFixtures.h"
#include "fixtures/InstallWriter.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "render/FontManager.h"
#include "core/LanguageManager.h"
#include "support/GumpTestSupport.h"
#include "support/TestEnvironment.h"
#include "windows/OptScrollBar.h"
#include "windows/OptionItems.h"
#include "windows/OptionsGump.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Over a track 360 rows high, the two 8-row ends leave 344 rows for the middle: 34 whole copies of
// 10 rows and a last one cut to 4.
constexpr int kArrowHeight = 16, kThumbHeight = 20, kEndHeight = 8, kMiddleHeight = 10;
// The ends differ in colour, and neither is 0, so a read pixel tells top, bottom and undrawn
// apart.
constexpr Color16 kTopColour = 0x0421, kBottomColour = 0x0C63;

// Middle row r has colour 0x0100 + r, so the cut of its last copy shows.
std::vector<std::uint16_t> middleRows() {
    std::vector<std::uint16_t> p;
    // Pixels go in row by row, 16 to a row, which gives 160 values and matches the width and
    // height passed to PutGumpArt.
    for (int r = 0; r < kMiddleHeight; ++r)
        for (int x = 0; x < 16; ++x) p.push_back(static_cast<std::uint16_t>(0x0100 + r));
    return p;
}

// An install with only the art asked for among 250 to 257 (no front-end art).
void startWith(bool ends, bool middle) {
    // The art has to be in the options before WriteInstallFolder puts them on disk, and the folder
    // has to exist before StartInstalledData and the managers start on it.
    qxfix::InstallOptions options;
    options.frontEndArt = false;
    auto& data = options.gameData;
    for (int id : {250, 251, 252, 253}) qxfix::PutPlainGumpArt(data, id, 16, kArrowHeight, 0x5294);
    qxfix::PutPlainGumpArt(data, 254, 16, kThumbHeight, 0x7FFF);
    if (ends) {
        qxfix::PutPlainGumpArt(data, 257, 16, kEndHeight, kTopColour);
        qxfix::PutPlainGumpArt(data, 255, 16, kEndHeight, kBottomColour);
    }
    if (middle) qxfix::PutGumpArt(data, 256, 16, kMiddleHeight, middleRows());
    qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
    qxtest::StartInstalledData();
    FontManager::startup();
    LanguageManager::startup();
    gumptest::StartScreen();
}

// Every item has the same height, draws nothing and takes no click, so what the tests see depends
// only on the number and order of items.
class FixedItem : public OptionItem {
public:
    FixedItem(int tab, OptionsGump* owner) : OptionItem(tab, u"fixed", u"", owner) {}
    int GetHeight() override { return 30; }
    void Draw(FrameBitmap*, int, const ScreenRect&) override {}
    bool OnClick(int, int, int) override { return false; }
};

struct Window {
    // Twelve items on tab 0, one on tab 1, none on tab 2.
    Window() : g(nullptr) {
        for (int i = 0; i < 12; ++i) g.AddItem(std::make_unique<FixedItem>(0, &g));
        g.AddItem(std::make_unique<FixedItem>(1, &g));
        // Going by way of tab 1 makes the last call a real change to tab 0, made when its twelve
        // items are already in.
        g.SelectTab(1);
        g.SelectTab(0);
    }
    ~Window() {
        // This body runs before the member g is destroyed, so the other gumps and the deferred
        // deletions are dealt with while g still exists.
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
    }
    OptScrollBar& bar() { return *g.scroller; }
    OptionItem* firstShown() {
        const auto shown = g.ShownItems();
        // Null stands for a tab that shows nothing; front() on an empty list would be undefined.
        return shown.empty() ? nullptr : shown.front().first;
    }
    OptionsGump g;
};

} // namespace

TEST(OptScrollBar, HoldingTheTrackBelowTheThumbScrollsOneItemPerRepeatToTheLast) {
    startWith(true, true);
    Window w;
    ASSERT_NE(w.g.scroller, nullptr);
    OptScrollBar& bar = w.bar();
    EXPECT_EQ(bar.x, 565);
    EXPECT_EQ(bar.y, 45);
    EXPECT_EQ(bar.height, 360);
    EXPECT_EQ(bar.thumb->y, kArrowHeight);

    // Nothing is held yet: a tick and a release do nothing.
    bar.HandleMouseTick();
    bar.OnLButtonUp(4, 300);
    EXPECT_EQ(w.g.scrollIndex, 0);

    // The thumb covers rows 16 to 35, so a press at row 300 is below it and counts as the down
    // arrow.
    bar.OnLButtonDown(4, 300);
    EXPECT_EQ(bar.heldButton, bar.downButton);
    // The press itself scrolls one step, so the list begins with 1 and not 0.
    std::vector<int> seen{w.g.scrollIndex};
    // Forty ticks are far more than the ten steps left. Only changes are recorded, so a jump of
    // two items would leave a gap in the list.
    for (int tick = 0; tick < 40; ++tick) {
        bar.HandleMouseTick();
        if (w.g.scrollIndex != seen.back()) seen.push_back(w.g.scrollIndex);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(w.firstShown(), w.g.items[11].get()) << "the last item at the top";
    EXPECT_EQ(bar.thumb->y, bar.thumb->maxY);
    bar.OnLButtonUp(4, 300);
    EXPECT_EQ(bar.heldButton, nullptr);
    EXPECT_EQ(bar.holding, 0);

    // Above the thumb it is the up arrow.
    bar.OnLButtonDown(4, kArrowHeight + 2);
    EXPECT_EQ(bar.heldButton, bar.upButton);
    EXPECT_EQ(w.g.scrollIndex, 10);
    bar.OnLButtonUp(4, kArrowHeight + 2);
}

TEST(OptScrollBar, TabsOfOneItemOrNoneKeepTheThumbAtTheStartAndIgnoreTheArrows) {
    startWith(true, true);
    Window w;
    OptScrollBar& bar = w.bar();
    // Scrolling tab 0 away from its start first gives the change of tab something to reset.
    w.g.ScrollStep(true);
    ASSERT_GT(bar.thumb->y, bar.thumb->minY);
    for (int tab : {1, 2}) {
        SCOPED_TRACE(tab);
        w.g.SelectTab(tab);
        // A single item and an empty tab both give 0; the limit does not go below zero.
        EXPECT_EQ(w.g.scrollMax, 0);
        EXPECT_EQ(bar.thumb->y, bar.thumb->minY);
        for (CButtonGump* arrow : {bar.downButton, bar.upButton}) {
            arrow->OnLButtonDown(2, 2);
            for (int tick = 0; tick < 10; ++tick) arrow->HandleMouseTick();
            arrow->OnLButtonUp(2, 2);
        }
        EXPECT_EQ(w.g.scrollIndex, 0);
        EXPECT_EQ(bar.thumb->y, bar.thumb->minY);
    }
}

TEST(OptScrollBar, TheThumbDraggedToTheTrackEndShowsTheLastItem) {
    startWith(true, true);
    Window w;
    CThumbGump* thumb = w.bar().thumb;
    // The lowest thumb position is 360 - 16 - 20 = 324, where the thumb touches the down arrow.
    EXPECT_EQ(thumb->maxY, 360 - kArrowHeight - kThumbHeight);
    thumb->OnLButtonDown(3, 3);
    // The drag goes far past the track in both directions, so the position has to be clamped: the
    // lower end maps to item 11 and the upper to item 0.
    thumb->HandleMouseDrag(3, 1000);
    EXPECT_EQ(thumb->y, thumb->maxY);
    EXPECT_EQ(w.g.scrollIndex, 11);
    EXPECT_EQ(w.firstShown(), w.g.items[11].get());
    thumb->HandleMouseDrag(3, -1000);
    EXPECT_EQ(w.g.scrollIndex, 0);
    thumb->OnLButtonUp(3, 3);
}

TEST(OptScrollBar, TheTrackHasItsTopATiledMiddleCutAboveTheBottomAndItsBottom) {
    startWith(true, true);
    Window w;
    const FrameBitmap* track = w.bar().Frame(0);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->width, 16);
    ASSERT_EQ(track->height, 360);
    // Each art row has one colour, so a single column is enough to identify a row.
    auto at = [track](int y) { return track->Pixels()[y * track->width + 5]; };
    // Top 0..7; middle copies from 8, 10 rows each; the last from 348 cut at 352; bottom 352..359.
    const std::pair<int, Color16> expected[] = {
        {0, kTopColour},      {7, kTopColour},      {8, 0x0100},          {17, 0x0109},         {18, 0x0100},
        {347, 0x0109},        {348, 0x0100},        {351, 0x0103},        {352, kBottomColour}, {359, kBottomColour}};
    for (const auto& [y, colour] : expected) EXPECT_EQ(at(y), colour) << y;
}

TEST(OptScrollBar, AMissingMiddlePieceLeavesTheMiddleEmpty) {
    startWith(true, false);
    Window w;
    const FrameBitmap* track = w.bar().Frame(0);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->Pixels()[7 * track->width], kTopColour);
    // Row 200 belongs to the middle and stays 0, while both ends keep their places: the bottom
    // still starts at 360 - 8 = 352.
    EXPECT_EQ(track->Pixels()[200 * track->width], 0);
    EXPECT_EQ(track->Pixels()[352 * track->width], kBottomColour);
}

TEST(OptScrollBar, WithoutTrackArtTheWindowHasNoBarAndStillScrolls) {
    startWith(false, false);
    Window w;
    // With no bar, w.bar() would dereference null, so this test goes through the window's own
    // scrolling.
    EXPECT_EQ(w.g.scroller, nullptr);
    w.g.ScrollStep(true);
    EXPECT_EQ(w.g.scrollIndex, 1);
}
