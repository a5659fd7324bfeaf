// Icon cells of minimized windows: taking, restoring and destroying windows that share a cell.
#include "core/Config.h"
#include "gumps/Gump.h"
#include "login/IconSlots.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

std::pair<int, int> iconOf(const CGump& g) { return {g.x, g.y}; }

TEST(IconSlots, ADestroyedWindowFreesOnlyTheCellItStillHolds) {
    cfg::AutoArrangeMinimized = true;
    auto window = [] { return std::make_unique<CGump>(300, 200, nullptr, 1, 10, 10); };
    auto first = window(), second = window(), third = window(), fourth = window(), fifth = window();
    for (CGump* g : {first.get(), second.get(), third.get()}) MinimizeGump(g);
    EXPECT_EQ(iconOf(*third), std::pair(16, 144));

    RestoreGump(second.get());
    EXPECT_EQ(iconOf(*second), std::pair(300, 200));
    MinimizeGump(fourth.get());
    EXPECT_EQ(iconOf(*fourth), std::pair(16, 80));
    MinimizeGump(second.get()); // back to its own icon place, which the fourth holds now
    EXPECT_EQ(iconOf(*second), std::pair(16, 80));

    second.reset();
    MinimizeGump(fifth.get());
    EXPECT_EQ(iconOf(*fifth), std::pair(16, 208));
}

} // namespace
