// Multis on the generated world: components built from the multi data and placed with the multi,
// moved with it, freed when its number changes, and the extent its range tests add.
#include "world/Multis.h"

#include "fixtures/SeasonArt.h"
#include "support/WorldScene.h"
#include "world/ObjectManager.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace qxfix::world;
using namespace qxfix::seasons;

// Every test places its multi under this one serial, so placing again moves or rebuilds the same
// object.
constexpr std::uint32_t kMultiSerial = kItemSerialBit | 0x700;
// A house whose far corner lies 20 tiles west of it.
constexpr int kLargeHouse = 19, kLargeReach = 20;

// Adds one more multi to the generated data. A record holds graphic, x, y and z offset and flags.
// Record 0 becomes the multi's own graphic, and the other two, with flags 1, become components 20
// and 3 tiles to the west. The greatest offset, 20, is the extent the range test relies on.
qxfix::InstallOptions withLargeHouse() {
    qxfix::InstallOptions options;
    const auto floor = static_cast<std::uint16_t>(kFloor);
    qxfix::SetItem(options.gameData.items[14], kLargeHouse,
                   qxfix::IndexedItem::Of(qxfix::MakeMultiItem(
                       {{floor, 0, 0, 0, 0}, {floor, -kLargeReach, 0, 0, 1}, {floor, -3, 2, 0, 1}})));
    return options;
}

class Multis : public ::testing::Test {
protected:
    Multis() : scene(withLargeHouse()) {}
    void SetUp() override { scene.Enter(kStartX, kStartY, 0); }

    // A graphic of 0x4000 plus a number is what makes the record a multi. The first call creates
    // the object; a later one finds it by its serial, moving it when the number is the same and
    // rebuilding its components when it is not.
    static CDynamicObj* place(int number, int x, int y, int z = 0) {
        CObjectManager::HandleMove(kMultiSerial, 0x4000 + number, 0, 0, x, y, z, 0, 0, 0);
        return CObjectManager::FindObject(kMultiSerial);
    }

    // Where each component stands, in list order.
    static std::vector<std::pair<int, int>> componentCells(const CDynamicObj* multi) {
        std::vector<std::pair<int, int>> out;
        for (const MultiComponentNode* n = multi->componentList->first; n; n = n->next)
            out.emplace_back(n->object->location.x, n->object->location.y);
        return out;
    }

    qxtest::WorldScene scene;
};

TEST_F(Multis, TheSmallHouseStandsWithEveryComponent) {
    // Taken before placing, because the scene has statics of its own and only the difference
    // belongs to the house.
    const std::size_t statics = StaticPoolCounts().live;
    CDynamicObj* house = place(kSmallHouse, kSmallHouseX, kSmallHouseY);
    ASSERT_NE(house, nullptr);
    ASSERT_NE(house->componentList, nullptr);
    EXPECT_EQ(house->graphic, kFloor) << "record 0 is the multi's own graphic";
    EXPECT_TRUE(house->IsPlaced());
    EXPECT_EQ(StaticPoolCounts().live, statics + kSmallHouseComponents);
    EXPECT_EQ(g_objects.multiComponents.count, static_cast<std::size_t>(kSmallHouseComponents));
    // The extent is the farthest a component stands from the multi's own cell.
    EXPECT_EQ(house->componentList->extent, 1);
    EXPECT_TRUE(house->componentList->placed);
    const auto parts = qxfix::SmallHouseParts();
    // Starts at 1 because record 0 gave the multi its graphic and has no component. Ending at
    // parts.size() then proves that no record was left out.
    std::size_t i = 1;
    for (const MultiComponentNode* n = house->componentList->first; n; n = n->next, ++i) {
        const CObj* o = n->object;
        EXPECT_TRUE(o->IsMultiComponent());
        EXPECT_TRUE(o->IsPlaced() && o->listed);
        EXPECT_EQ(o->graphic, parts[i].graphic);
        EXPECT_EQ(o->location.x, kSmallHouseX + parts[i].dx);
        EXPECT_EQ(o->location.y, kSmallHouseY + parts[i].dy);
    }
    EXPECT_EQ(i, parts.size());
}

TEST_F(Multis, RecordsWithFlagsZeroGiveOnlyTheOwnGraphic) {
    CDynamicObj* multi = place(kFlagsZero, kStartX + 2, kStartY + 2);
    // The data exists, so there is a list, but an empty one. A number without data gives no list
    // at all, as the next test shows.
    ASSERT_NE(multi->componentList, nullptr);
    EXPECT_EQ(multi->componentList->first, nullptr);
    EXPECT_EQ(multi->graphic, kWall);
    EXPECT_TRUE(multi->listed);
    EXPECT_EQ(g_objects.multiComponents.count, 0u);
}

TEST_F(Multis, AMultiWithoutDataStandsAsAPlainObject) {
    // A number the generated data doesn't have. The object must still be created and placed, with
    // graphic 1 in place of one from the data.
    CDynamicObj* multi = place(kSmallHouse + 200, kStartX + 2, kStartY + 2);
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->componentList, nullptr);
    EXPECT_EQ(multi->graphic, 1);
    EXPECT_TRUE(multi->IsPlaced());
    EXPECT_EQ(multi->location.x, kStartX + 2);
}

TEST_F(Multis, AMovedMultiMovesEveryComponentAndAStillOneDoesNoWork) {
    CDynamicObj* boat = place(kSmallHouse, kSmallHouseX, kSmallHouseY);
    std::vector<std::pair<int, int>> moved;
    // Worked out before the move from where the components really stand, so the comparison covers
    // each of them in list order.
    for (auto [x, y] : componentCells(boat)) moved.emplace_back(x + 2, y - 1);
    place(kSmallHouse, kSmallHouseX + 2, kSmallHouseY - 1);
    EXPECT_EQ(componentCells(boat), moved);

    // Placed again where it is: nothing leaves the world, so nothing goes to the end of the world list.
    CObj* marker = NewStaticObj(kFloor);
    // A new object goes to the tail of the world list. Had any component been taken out and put in
    // again, it would stand behind this marker.
    marker->AddToWorld(kStartX - 1, kStartY - 1, 0);
    const MultiComponentList* list = boat->componentList;
    place(kSmallHouse, kSmallHouseX + 2, kSmallHouseY - 1);
    // The same list object as before: the components were not built again either.
    EXPECT_EQ(boat->componentList, list);
    EXPECT_EQ(g_objects.world.tail, marker);
}

TEST_F(Multis, ANewNumberFreesTheOldComponents) {
    const std::size_t statics = StaticPoolCounts().live;
    CDynamicObj* multi = place(kSmallHouse, kSmallHouseX, kSmallHouseY);
    place(kThirtyComponents, kSmallHouseX, kSmallHouseY);
    ASSERT_EQ(multi->componentList->number, kThirtyComponents);
    // Only the new components are counted, one fewer than the records because record 0 makes none.
    // Had the small house's parts been left behind, the number would be higher.
    EXPECT_EQ(StaticPoolCounts().live, statics + kThirtyRecords - 1);
    EXPECT_EQ(g_objects.multiComponents.count, static_cast<std::size_t>(kThirtyRecords - 1));
    EXPECT_EQ(multi->componentList->extent, 3);
    // Deleting the multi alone has to release the components with it, since they have no serial by
    // which the server could name them.
    CObjectManager::HandleDelete(kMultiSerial);
    EXPECT_EQ(StaticPoolCounts().live, statics);
    EXPECT_EQ(g_objects.multiComponents.count, 0u);
}

TEST_F(Multis, TheExtentKeepsALargeHouseInRange) {
    // 30 tiles east: outside the 18-tile range but for its far corner, 20 tiles back toward the player.
    CDynamicObj* house = place(kLargeHouse, kStartX + 30, kStartY);
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->componentList->extent, kLargeReach);
    EXPECT_TRUE(house->IsWithinRange(18));
    // This is the pass that releases objects out of range. Without the extent the house would go
    // here, being 30 tiles away with a range of 18.
    CObjectManager::UpdateMovement();
    ASSERT_EQ(CObjectManager::FindObject(kMultiSerial), house);
    // Named as seen from the player: the first component stands at 30 - 20 = 10 tiles, the second
    // at 30 - 3 = 27.
    const MultiComponentNode* near = house->componentList->first;
    const MultiComponentNode* far = near->next;
    EXPECT_TRUE(near->object->IsPlaced()) << "10 tiles from the player";
    EXPECT_FALSE(far->object->IsPlaced()) << "27 tiles from the player";
    // The cell is kept up to date even while the component is out of range and not placed.
    EXPECT_EQ(far->object->location.x, kStartX + 27);

    // A world reset releases every component, placed or not.
    const std::size_t components = g_objects.multiComponents.count;
    EXPECT_EQ(components, 2u);
    // The unplaced component isn't in the world, so a reset that only emptied the world list would
    // leave it behind.
    CObjectManager::DeleteAll();
    EXPECT_EQ(g_objects.multiComponents.count, 0u);
}

} // namespace
