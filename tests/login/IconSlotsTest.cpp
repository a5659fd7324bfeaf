// Icon slots of minimized windows: the grid, restores, a full grid, the option, dragged icons and
// the double release.
#include "core/Config.h"
#include "gumps/Gump.h"
#include "login/IconSlots.h"
#include "render/GraphicManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Place = std::pair<int, int>;

// Each test starts with the option on, a 640 by 480 view and an empty slot table, since all three
// are global and would otherwise carry over from the test before.
class IconSlots : public ::testing::Test {
protected:
    void SetUp() override {
        cfg::AutoArrangeMinimized = true;
        GraphicManager::setGameplayWindowPixelWidthAndHeight(640, 480);
        ClearIconSlotTable();
    }
    // Each window lives on the heap, so the returned reference stays good while the vector grows.
    CGump& Window(int x = 300, int y = 200) {
        windows.push_back(std::make_unique<CGump>(x, y, nullptr, 1, 50, 40));
        return *windows.back();
    }
    static Place At(const CGump& g) { return {g.x, g.y}; }
    // Lists the places in table order, so the comparisons below also check the order of the
    // entries.
    static std::vector<Place> Held() {
        const IconSlotTable& t = GetIconSlotTable();
        std::vector<Place> out;
        for (int i = 0; i < t.count; ++i) out.emplace_back(t.x[i], t.y[i]);
        return out;
    }
    std::vector<std::unique_ptr<CGump>> windows;
};

TEST_F(IconSlots, ThreeIconsThenARestoreAndAFourthWindow) {
    CGump &a = Window(), &b = Window(310, 210), &c = Window();
    for (CGump* g : {&a, &b, &c}) MinimizeGump(g);
    EXPECT_EQ(At(a), Place(16, 16));
    EXPECT_EQ(At(b), Place(16, 80));
    EXPECT_EQ(At(c), Place(16, 144));
    RestoreGump(&b);
    EXPECT_EQ(At(b), Place(310, 210));
    CGump& d = Window();
    MinimizeGump(&d);
    EXPECT_EQ(At(d), Place(16, 80));
    MinimizeGump(&b); // back to its own icon place, though d's icon is there now
    EXPECT_EQ(At(b), Place(16, 80));
    // Four icons but three entries: the restore took out b's and closed the gap, d's was appended,
    // and b's return to its remembered place reserved nothing.
    EXPECT_EQ(Held(), (std::vector<Place>{{16, 16}, {16, 144}, {16, 80}}));
}

TEST_F(IconSlots, TheGridIsHandedOutColumnByColumn) {
    for (const auto& [w, h, columns, rows] : {std::tuple{640, 480, 6, 6}, std::tuple{800, 600, 7, 8}}) {
        SCOPED_TRACE(w);
        GraphicManager::setGameplayWindowPixelWidthAndHeight(w, h);
        // The previous size left the table full; without this the second round would get no cell.
        ClearIconSlotTable();
        std::vector<Place> expected;
        // For 640 by 480 this gives 36 cells, from (16, 16) down to (16, 336), then (112, 16) and
        // on to (496, 336).
        for (int col = 0; col < columns; ++col)
            for (int row = 0; row < rows; ++row) expected.emplace_back(16 + 96 * col, 16 + 64 * row);
        std::vector<Place> got;
        int x = 0, y = 0;
        while (FindFreeIconSlot(x, y)) got.emplace_back(x, y);
        EXPECT_EQ(got, expected);
        // Values no cell can have show that a failed search leaves both arguments untouched.
        x = y = -7;
        EXPECT_FALSE(FindFreeIconSlot(x, y));
        EXPECT_EQ(Place(x, y), Place(-7, -7));
    }
}

TEST_F(IconSlots, AFullGridGivesTheCornerAndNoKey) {
    int x = 0, y = 0;
    // Takes all 6 * 6 cells without a window behind them, so nothing gives one back during the
    // test.
    for (int i = 0; i < 36; ++i) ASSERT_TRUE(FindFreeIconSlot(x, y));
    CGump& g = Window();
    MinimizeGump(&g);
    EXPECT_EQ(At(g), Place(0, 0));
    // Cells start at 16, so 0 can mean that no cell is held; the restore below must then leave all
    // 36 entries alone.
    EXPECT_EQ(g.iconSlotX, 0);
    EXPECT_EQ(GetIconSlotTable().count, 36);
    RestoreGump(&g);
    EXPECT_EQ(At(g), Place(300, 200));
    EXPECT_EQ(GetIconSlotTable().count, 36);
}

TEST_F(IconSlots, WithTheOptionOffTheWindowKeepsItsOwnIconPlace) {
    cfg::AutoArrangeMinimized = false;
    CGump& g = Window();
    g.iconX = 400;
    g.iconY = 20;
    MinimizeGump(&g);
    EXPECT_EQ(At(g), Place(400, 20));
    EXPECT_TRUE(Held().empty());
}

TEST_F(IconSlots, ADraggedIconKeepsItsNewPlace) {
    CGump& g = Window();
    MinimizeGump(&g);
    // Stands in for a drag: the restore has to take the current position as the icon place, or the
    // next minimize would return to (16, 16).
    g.x = 250;
    g.y = 300;
    RestoreGump(&g);
    MinimizeGump(&g);
    EXPECT_EQ(At(g), Place(250, 300));
}

// A restored window gives up its entry; its destruction releases nothing it does not hold.
TEST_F(IconSlots, ADestroyedRestoredWindowNeverFreesAnotherWindowsPlace) {
    CGump& a = Window();
    MinimizeGump(&a);
    RestoreGump(&a);
    CGump& b = Window();
    MinimizeGump(&b);
    EXPECT_EQ(At(b), Place(16, 16));
    // b now holds the cell a once had, so a release going by a's old place would drop b's entry.
    windows.front().reset(); // destroy a
    EXPECT_EQ(Held(), (std::vector<Place>{{16, 16}}));
    CGump& c = Window();
    MinimizeGump(&c);
    EXPECT_EQ(At(c), Place(16, 80));
    windows[1].reset(); // b, which holds its entry, releases it
    EXPECT_EQ(Held(), (std::vector<Place>{{16, 80}}));
}

TEST_F(IconSlots, ASecondMinimizeAndARestoreOfANormalWindowChangeNothing) {
    CGump& g = Window();
    RestoreGump(&g);
    EXPECT_EQ(At(g), Place(300, 200));
    EXPECT_EQ(g.minimized, 0);
    MinimizeGump(&g);
    // The window is at its icon place by now; saving the position again would replace 300 with 16.
    MinimizeGump(&g);
    EXPECT_EQ(g.restoreX, 300);
    RestoreGump(&g);
    EXPECT_EQ(At(g), Place(300, 200));
    EXPECT_TRUE(Held().empty());
}

TEST_F(IconSlots, ADestroyedWindowFreesOnlyTheCellItStillHolds) {
    auto window = [] { return std::make_unique<CGump>(300, 200, nullptr, 1, 10, 10); };
    auto first = window(), second = window(), third = window(), fourth = window(), fifth = window();
    for (CGump* g : {first.get(), second.get(), third.get()}) MinimizeGump(g);
    EXPECT_EQ(At(*third), Place(16, 144));

    RestoreGump(second.get());
    EXPECT_EQ(At(*second), Place(300, 200));
    MinimizeGump(fourth.get());
    EXPECT_EQ(At(*fourth), Place(16, 80));
    MinimizeGump(second.get()); // back to its own icon place, which the fourth holds now
    EXPECT_EQ(At(*second), Place(16, 80));

    second.reset();
    // The second window shared (16, 80) without owning it, so the cell is still the fourth's and
    // the next free one is (16, 208).
    MinimizeGump(fifth.get());
    EXPECT_EQ(At(*fifth), Place(16, 208));
}

} // namespace
