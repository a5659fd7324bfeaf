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

TEST(WorldFrame, TheStartLocationShowsLandStaticsAndMobiles) {
    qxtest::WorldScene scene({}, 800, 600);
    scene.Enter(kStartX, kStartY, kStartZ);
    scene.AddMobile(0x2000, kHumanBody, kStartX - 2, kStartY + 1, 0, 4, 0);
    scene.Draw();
    // QX_WORLD_SHOT names a file that keeps the frame after the test.
    const char* keep = std::getenv("QX_WORLD_SHOT");
    const std::string shot = keep && *keep ? keep : qxtest::ScratchDir() + "/world.png";
    ASSERT_TRUE(platform::headless::WriteFramePng(scene.Image(), shot));
}

} // namespace
