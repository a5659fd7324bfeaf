// The draw table: insertion order, removal, the visible-cell order, recentring, culling and the
// per-rectangle pass.
#include "RenderTestItems.h"

#include "core/CApp.h"
#include "core/QXReport.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "render/Surfaces.h"
#include "windows/PartyList.h"
#include "world/ObjectManager.h"
#include "world/Mobiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace rendertest;

namespace {

// The table, the dirty rectangles and the pending-redraw flag are shared state that outlives a
// test, so each test starts by emptying them. The dirty state is cleared last, so that nothing
// marked during setup is counted by a test that checks how many rectangles it caused.
class DrawTable : public ::testing::Test {
protected:
    void SetUp() override {
        DrawManager::ClearTable();
        CreateBackBuffer();
        ClearDirtyRects();
        ClearFullRedrawPending();
    }
};

TEST_F(DrawTable, EqualKeysKeepLandFirstAndLaterItemsLater) {
    // Same key 5 for the land tile (z 6) and the statics (z 5).
    TestItem staticA("staticA", 10, 10, 5), land("land", 10, 10, 6, true), staticB("staticB", 10, 10, 5);
    staticA.AddToDrawList();
    land.AddToDrawList();
    staticB.AddToDrawList();
    // The land tile goes ahead of staticA although it came later, while staticB, also of key 5,
    // stops behind it: equal keys otherwise keep the order of arrival.
    EXPECT_EQ(CellNames(10, 10), (std::vector<std::string>{"land", "staticA", "staticB"}));

    // A land tile whose key is one below an item's z lies under it, whichever came first.
    TestItem item("item", 20, 20, 7), stretched("stretched", 20, 20, 7, true);
    // The item's key is 7 and the land tile's is 7 - 1 = 6, so the keys alone decide here and the
    // rule for ties is not used.
    item.AddToDrawList();
    stretched.AddToDrawList();
    EXPECT_EQ(CellNames(20, 20), (std::vector<std::string>{"stretched", "item"}));

    // Re-adding a listed item re-inserts it with its new key.
    staticA.location.z = 9;
    // No removal comes first, so adding has to unlink the item from its old place itself. Key 9
    // then puts staticA behind staticB's 5.
    staticA.AddToDrawList();
    EXPECT_EQ(CellNames(10, 10), (std::vector<std::string>{"land", "staticB", "staticA"}));
}

TEST_F(DrawTable, ACellKeepsTheOrderOfAWalkFromItsHeadThroughAnyListingAndRemoval) {
    // The plain model of a cell: an entry goes before the first of a higher key, a land entry
    // also before the first entry of its key that is not land.
    using Cell = std::vector<const CDrawItem*>;
    // The search stops only at a strictly higher key: with keys 0, 1, 1, 3 an item of key 1 goes
    // in before the 3, and a land entry of key 1 before the first 1 that is not land.
    const auto modelInsert = [](Cell& cell, const CDrawItem& e) {
        auto at = std::find_if(cell.begin(), cell.end(), [&](const CDrawItem* c) {
            return c->sortKey > e.sortKey || (c->sortKey == e.sortKey && e.IsLand() && !c->IsLand());
        });
        cell.insert(at, &e);
    };
    // The table is indexed by row and then column; the items here all have y 5, so x alone picks
    // the cell.
    const auto listed = [](int x) {
        Cell out;
        for (const CDrawItem* e = DrawMapThingie::table[5][x]; e; e = e->next) out.push_back(e);
        return out;
    };
    // The backward walk is reversed before it is returned, so both directions can be compared with
    // one expected list, and a wrong backward link shows even when the forward walk is right.
    const auto furniture = [](int x, bool backwards) {
        Cell out;
        for (const CDrawItem* e = backwards ? CDrawItem::LastFurniture(x, 5) : CDrawItem::FirstFurniture(x, 5); e;
             e = backwards ? e->PrevFurniture() : e->NextFurniture())
            out.push_back(e);
        if (backwards) std::reverse(out.begin(), out.end());
        return out;
    };
    // The runs from the head start exactly where the key or the land-ness changes.
    const auto runStarts = [](int x) {
        Cell out;
        for (const CDrawItem* r = DrawMapThingie::table[5][x]; r; r = r->NextRun()) out.push_back(r);
        return out;
    };

    // The cells link the items by address. Holding them through pointers keeps those addresses
    // fixed while the vector grows.
    std::vector<std::unique_ptr<TestItem>> items;
    for (int i = 0; i < 40; ++i) {
        // Twenty items go to cell 5 and twenty to cell 6. Each fifth is land and each third is
        // furniture, so items 0, 15 and 30 are both.
        items.push_back(std::make_unique<TestItem>("e" + std::to_string(i), 5 + i % 2, 5, 0, i % 5 == 0));
        items.back()->furniture = i % 3 == 0;
    }
    std::map<int, Cell> model;
    // A fixed seed makes a failing step number reproducible.
    std::mt19937 random(119);
    for (int step = 0; step < 3000; ++step) {
        TestItem& t = *items[random() % items.size()];
        Cell& cell = model[t.location.x];
        // The model forgets the item first in both branches, because adding it again moves it
        // behind its equals. The item may not be listed at this point, so removing an unlisted one
        // is exercised as well.
        std::erase(cell, &t);
        if (random() % 3 == 0) {
            t.RemoveFromDrawList();
        } else {
            // Four heights for twenty items in a cell force many equal keys. The height changes
            // while the item may still be listed under its old key.
            t.location.z = static_cast<std::int16_t>(random() % 4);
            t.AddToDrawList();
            // This has to follow the add, since the model reads the sort key that the add has just
            // refreshed.
            modelInsert(cell, t);
        }
        for (const int x : {5, 6}) {
            const Cell& m = model[x];
            ASSERT_EQ(listed(x), m) << "step " << step;
            Cell pieces, starts;
            for (std::size_t i = 0; i < m.size(); ++i) {
                if (static_cast<const TestItem*>(m[i])->furniture) pieces.push_back(m[i]);
                // For land 1, item 1, item 1, item 2 the runs start at entries 0, 1 and 3.
                if (i == 0 || m[i]->sortKey != m[i - 1]->sortKey || m[i]->IsLand() != m[i - 1]->IsLand())
                    starts.push_back(m[i]);
            }
            ASSERT_EQ(furniture(x, false), pieces) << "step " << step;
            ASSERT_EQ(furniture(x, true), pieces) << "step " << step;
            ASSERT_EQ(runStarts(x), starts) << "step " << step;
        }
    }
}

TEST_F(DrawTable, ContainerLikeItemsUseTheirCellOffset) {
    CContainerObj box(0x40000001, 0x0E75, 0);
    box.location = {40, 40, 0};
    box.bigBodyCellOffset = 2;
    box.AddToDrawList();
    // The offset 2 is added to x and taken from y, so (40, 40) becomes column 42, row 38. The sum
    // x + y stays 80, which keeps the box on the same diagonal of the draw order.
    EXPECT_EQ(DrawMapThingie::table[38][42], &box);
    EXPECT_EQ(DrawMapThingie::table[40][40], nullptr);
    box.RemoveFromDrawList();
    EXPECT_EQ(DrawMapThingie::table[38][42], nullptr);
}

TEST_F(DrawTable, RemovalUnlinksAndDirtiesAndSurvivesALocationChange) {
    TestItem a("a", 3, 3, 0), b("b", 3, 3, 1), c("c", 3, 3, 2);
    a.AddToDrawList();
    b.AddToDrawList();
    c.AddToDrawList();
    ClearDirtyRects();

    b.RemoveFromDrawList();
    EXPECT_EQ(CellNames(3, 3), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(b.listed, 0);
    EXPECT_EQ(DirtyRects().size(), 1u);

    // The head moves to a new cell's coordinates while listed: it still leaves the cell it is in.
    a.location = {9, 9, 0};
    // An unchanged last report line shows that the removal found its cell without having to warn.
    const std::string before = QXReport::lastLine();
    a.RemoveFromDrawList();
    EXPECT_EQ(CellNames(3, 3), (std::vector<std::string>{"c"}));
    EXPECT_EQ(QXReport::lastLine(), before);
    {
        TestItem gone("gone", 3, 3, 5);
        gone.AddToDrawList();
    } // the destructor unlinks it
    EXPECT_EQ(CellNames(3, 3), (std::vector<std::string>{"c"}));
}

TEST_F(DrawTable, DamagedHeadIsRepairedWithAWarning) {
    TestItem a("a", 5, 5, 0), b("b", 5, 5, 1);
    a.AddToDrawList();
    b.AddToDrawList();
    // The stored head of cell (5, 5) no longer matches a, so the removal has to find the cell that
    // does name it, (7, 7), and put a's successor b there.
    DrawMapThingie::table[5][5] = &b; // damage: a is no longer the head, and another cell names it
    b.prev = nullptr;
    DrawMapThingie::table[7][7] = &a;
    a.RemoveFromDrawList();
    EXPECT_NE(QXReport::lastLine().find("code would have asserted"), std::string::npos);
    EXPECT_EQ(DrawMapThingie::table[7][7], &b);
    EXPECT_EQ(a.listed, 0);
}

TEST(DrawTableOrder, VisibleCellsBackToFront) {
    const auto order = DrawManager::VisibleCellOrder();
    // x + y runs from 31 to 97 and |x - y| is at most 29. The 34 odd sums have 30 cells each and
    // the 33 even sums have 29, so 1020 + 957 = 1977.
    ASSERT_EQ(order.size(), 1977u);
    EXPECT_EQ(order.front(), 30 * 64 + 1);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), 34 * 64 + 63);
    for (std::size_t i = 1; i < order.size(); ++i) {
        // A cell number is row * 64 + column, so the low six bits give the column and the rest the
        // row.
        const int px = order[i - 1] & 63, py = order[i - 1] >> 6, cx = order[i] & 63, cy = order[i] >> 6;
        // The comparison is strict: a lower x + y comes first, then a lower x, and no cell can
        // appear twice.
        ASSERT_TRUE(px + py < cx + cy || (px + py == cx + cy && px < cx)) << i;
        ASSERT_LE(std::abs(cx - cy), 29);
    }
}

// Counts the items released by culling.
int g_released = 0;
// Release only counts and does not delete, because the test's unique_ptrs own these items.
class CulledItem : public TestItem {
public:
    using TestItem::TestItem;
    void Release() override { ++g_released; }
};

struct RecenterCase {
    const char* name;
    int fromX, fromY, toX, toY;
    int culledColumns, culledRows; // -1: every cell
};

std::ostream& operator<<(std::ostream& os, const RecenterCase& c) { return os << c.name; }

class Recenter : public ::testing::TestWithParam<RecenterCase> {};

TEST_P(Recenter, CullsTheColumnsAndRowsThatLeave) {
    const auto& c = GetParam();
    DrawManager::ClearTable();
    CPlayerMobile player;
    pPlayerObject = &player;
    player.location = {static_cast<std::int16_t>(c.fromX), static_cast<std::int16_t>(c.fromY), 0};
    // The first call places the window for the starting position, so that the second one sees just
    // the move under test.
    DrawManager::RecenterTable();

    // One culled item in every table cell.
    std::vector<std::unique_ptr<CulledItem>> items;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Coordinates 0 to 63 reach each table cell once, as a cell is chosen by the low six
            // bits of x and y.
            items.push_back(std::make_unique<CulledItem>("i", x, y, 0));
            items.back()->AddToDrawList();
        }
    g_released = 0;
    player.location = {static_cast<std::int16_t>(c.toX), static_cast<std::int16_t>(c.toY), 0};
    DrawManager::RecenterTable();

    // A culled row shares a cell with each culled column, which must count once: northwest gives 1
    // * 64 + 1 * 63 = 127.
    const int expected = c.culledColumns < 0 ? 4096 : c.culledColumns * 64 + c.culledRows * (64 - c.culledColumns);
    EXPECT_EQ(g_released, expected);
    EXPECT_EQ(DrawManager::lastWindowX, c.toX - 32);
    EXPECT_EQ(DrawManager::firstColumn, (c.toX - 32) & 63);
    if (c.toX == c.fromX + 1) { // the old corner column left the window
        // From x 1000 the first column was 968 & 63 = 8. The cull itself must unlink the entry, as
        // Release leaves the item alive.
        EXPECT_EQ(DrawMapThingie::table[10][(c.fromX - 32) & 63], nullptr);
    }
    // The player is a local, so the global pointer must not outlive it.
    pPlayerObject = nullptr;
}

// In jump64 the first column is 8 before and after (968 & 63 and 1032 & 63), yet the whole table
// must go. Across the wrap the first column moves from 31 to 32, so a step from 5119 to 0 counts
// as one column.
INSTANTIATE_TEST_SUITE_P(
    Moves, Recenter,
    ::testing::Values(RecenterCase{"east", 1000, 1000, 1001, 1000, 1, 0},
                      RecenterCase{"northwest", 1000, 1000, 999, 999, 1, 1},
                      RecenterCase{"jump64", 1000, 1000, 1064, 1000, -1, 0},
                      RecenterCase{"jumpY", 1000, 1000, 1000, 900, -1, 0},
                      RecenterCase{"acrossWrap", 5119, 2000, 0, 2000, 1, 0},
                      RecenterCase{"acrossWrapBack", 0, 2000, 5119, 2000, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawTable, CullingKeepsPlayerStaticsAndPartyMembers) {
    CPlayerMobile player;
    player.location = {12, 12, 0};
    player.AddToDrawList();
    // The member lives on the stack, so the cull may unlist it but must not delete it; the
    // stranger is on the heap because it will be deleted.
    CMobile member(0x1111, 400, 0);
    member.location = {12, 12, 0};
    g_partyList.members[0].serial = 0x1111;
    member.AddToDrawList();
    auto* strangerPtr = new CMobile(0x2222, 400, 0); // released (deleted) by the cull
    strangerPtr->location = {12, 12, 0};
    strangerPtr->AddToDrawList();
    TestItem fixed("static", 12, 12, 3);
    fixed.releasedOnCull = false;
    fixed.AddToDrawList();
    ClearFullRedrawPending();

    DrawManager::CullCell(12, 12);

    EXPECT_FALSE(MemoryManager::isLive(strangerPtr));
    EXPECT_EQ(member.listed, 0);
    EXPECT_EQ(player.listed, 1);
    EXPECT_EQ(fixed.listed, 1);
    EXPECT_TRUE(IsFullRedrawPending());
    int count = 0;
    for (CDrawItem* e = DrawMapThingie::table[12][12]; e; e = e->next) ++count;
    EXPECT_EQ(count, 2); // the static and the player again
}

class Pass : public DrawTable {};

TEST_F(Pass, EdgeTouchingEntriesAreDrawnOthersSkipped) {
    TestItem inside("inside", 1, 1, 0), touching("touching", 1, 1, 1), outside("outside", 1, 1, 2);
    inside.worldRect = {140, 100, 184, 144};
    touching.worldRect = {200, 100, 244, 144}; // left edge on the rectangle's right edge
    outside.worldRect = {201, 100, 244, 144};
    for (TestItem* t : {&inside, &touching, &outside}) t->AddToDrawList();
    // Cell (1, 1) is not visible from a corner at (0, 0): move the window so that it is.
    DrawManager::firstColumn = (1 - 32) & 63;
    DrawManager::firstRow = (1 - 32) & 63;

    DrawLog().clear();
    DrawManager::DrawCellsInRect({150, 110, 200, 130});
    ASSERT_EQ(DrawLog().size(), 2u);
    EXPECT_EQ(DrawLog()[0].name, "inside");
    EXPECT_EQ(DrawLog()[1].name, "touching");
    // The entry receives the whole rectangle of the pass as its clip, not the part it overlaps.
    EXPECT_EQ(DrawLog()[1].clip, (ScreenRect{150, 110, 200, 130}));
}

TEST_F(Pass, HiddenFoliageIsDrawnTranslucentAndItsFlagsRestored) {
    DrawManager::firstColumn = (1 - 32) & 63;
    DrawManager::firstRow = (1 - 32) & 63;
    TestObj tree(0x20000), hiddenRock(0);
    tree.graphic = 0x100;
    tree.graphicIncrement = 2;
    // The tile entry is looked up at graphic plus increment, 0x100 + 2.
    ItemTileData[0x102].flags = 0x20000;
    for (TestObj* o : {&tree, &hiddenRock}) {
        o->location = {1, 1, 0};
        o->hidden = true;
        o->AddToDrawList();
    }
    DrawLog().clear();
    DrawManager::DrawCellsInRect({0, 0, 100, 100});
    ASSERT_EQ(DrawLog().size(), 1u);
    // Flag 0x8 is set in the shared tile entry only for the duration of the draw. If it stayed,
    // other objects with this graphic would be drawn with it too.
    EXPECT_EQ(tree.flagsSeenWhileDrawing, 0x20008u);
    EXPECT_EQ(ItemTileData[0x102].flags, 0x20000u);
}

TEST_F(DrawTable, TopItemIsTheNearest) {
    EXPECT_EQ(DrawManager::GetTopItemInCell(70, 70), nullptr);
    TestItem a("a", 70, 70, 0), b("b", 70, 70, 4);
    // The higher item is listed first, so the answer must come from the key and not from the
    // latest arrival. 70 & 63 is 6, hence the lookup at (6, 6) below.
    b.AddToDrawList();
    a.AddToDrawList();
    EXPECT_EQ(DrawManager::GetTopItemInCell(6, 6), &b); // same table cell
}

} // namespace
