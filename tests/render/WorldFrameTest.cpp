// A frame of the generated world about the start location, checked at known tiles and objects.
#include "fixtures/WorldWriter.h"
#include "platform/headless.h"
#include "render/DrawManager.h"
#include "support/TestEnvironment.h"
#include "support/WorldScene.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace qxfix::world;

constexpr std::uint16_t rgb(int r, int g, int b) { return static_cast<std::uint16_t>((r << 10) | (g << 5) | b); }

// World pixel of a cell's diamond: its top vertex at height z, plus (dx, dy).
int cellX(int x, int y, int dx = 0) { return 22 * (x - y + kWorldTileWidth) + dx; }
int cellY(int x, int y, int z, int dy = 0) { return 22 * (x + y) - 4 * z + dy; }

TEST(WorldFrame, TheStartLocationShowsLandStaticsAndMobiles) {
    qxtest::WorldScene scene({}, 800, 600);
    scene.Enter(kStartX, kStartY, kStartZ);
    scene.AddMobile(0x2000, kHumanBody, kStartX - 2, kStartY + 1, 0, 4, 0);
    scene.Draw();
    const auto at = [&](int worldX, int worldY) { return scene.Pixel(scene.PlayX(worldX), scene.PlayY(worldY)); };

    // The player stands in the middle: facing north, the yellow view drawn mirrored.
    EXPECT_EQ(scene.Pixel(400 - 1, 300 - 40), rgb(31, 31, 0));
    // Land art, row 22, column 22 (a brighter pixel every fourth): grass and the pond.
    EXPECT_EQ(at(cellX(22, 22), cellY(22, 22, 0, 22)), rgb(4, 18, 4) + 0x0421);
    EXPECT_EQ(at(cellX(17, 27), cellY(17, 27, 0, 22)), qxfix::world::kWaterColour.colour + 0x0421);
    // The house's front corner wall, its roof, a tree's crown and the other mobile's body.
    EXPECT_EQ(at(cellX(31, 28, 1), cellY(31, 28, 0, 14)), qxfix::world::kBrickColour.colour);
    EXPECT_EQ(at(cellX(29, 26), cellY(29, 26, kRoofZ, 22)), qxfix::world::kRoofColour.colour);
    EXPECT_EQ(at(cellX(20, 20), cellY(20, 20, 0, 43 - 90 + 28)), rgb(2, 17, 3));
    EXPECT_EQ(at(cellX(kStartX - 2, kStartY + 1, 1), cellY(kStartX - 2, kStartY + 1, 0, 20 - 40)), rgb(0, 31, 0));
    // QX_WORLD_SHOT names a file that keeps the frame after the test.
    const char* keep = std::getenv("QX_WORLD_SHOT");
    const std::string shot = keep && *keep ? keep : qxtest::ScratchDir() + "/world.png";
    ASSERT_TRUE(platform::headless::WriteFramePng(scene.Image(), shot));
}

} // namespace
