// The demo install's animation files hold a frame for every pose and action the demo world shows:
// the human body of its people and the animation bodies of the clothes the player wears, in every
// direction, through the client's own choice of animation and frame.
#include "fixtures/ContainerArt.h"
#include "fixtures/DemoInstall.h"
#include "fixtures/PaperdollArt.h"
#include "fixtures/WorldWriter.h"
#include "render/AnimFrames.h"
#include "support/ShardSpeech.h"
#include "support/TestEnvironment.h"
#include "world/Mobiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct AnimationFiles {
    std::string index, data;

    // The item of an animation, empty when its record is absent or points outside the data file.
    std::span<const std::uint8_t> Item(int animation) const {
        const std::size_t at = static_cast<std::size_t>(animation) * 12;
        if (animation < 0 || at + 12 > index.size()) return {};
        std::int32_t offset = 0, length = 0;
        std::memcpy(&offset, index.data() + at, 4);
        std::memcpy(&length, index.data() + at + 4, 4);
        if (offset < 0 || length <= 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(length) > data.size())
            return {};
        return {reinterpret_cast<const std::uint8_t*>(data.data()) + offset, static_cast<std::size_t>(length)};
    }

    bool HasFrame(AnimChoice choice) const {
        AnimFrame frame;
        return choice.animation >= 0 && ReadAnimFrame(Item(choice.animation), choice.frame, &frame);
    }
};

TEST(DemoAnimations, EveryPoseAndActionOfTheDemoWorldHasItsFrames) {
    const std::string folder = qxtest::MakeTempDir("demo-install");
    qxfix::WriteDemoInstall(folder);
    const AnimationFiles files{qxtest::ReadFile(folder + "/anim.idx"), qxtest::ReadFile(folder + "/anim.mul")};
    ASSERT_FALSE(files.index.empty());

    // The people of the test shard are all of the human body (a ghost is drawn with it too); the
    // player wears a shirt, trousers, a cloak and a backpack.
    const auto tiles = qxfix::WorldTileData();
    std::vector<int> bodies{qxfix::world::kHumanBody};
    for (int worn : {qxfix::world::kShirt, qxfix::paperdoll::kTrousers, qxfix::containers::kCloak,
                     qxfix::containers::kBackpack})
        bodies.push_back(tiles.items.at(worn).word1);

    struct Pose {
        const char* name;
        bool idle, war, running;
    };
    const Pose poses[] = {{"standing", true, false, false}, {"walking", false, false, false},
                          {"running", false, false, true},  {"war stance", true, true, false},
                          {"war walk", false, true, false}};
    // Actions as the client starts them: the two idle actions of a human standing still, the
    // guard's attack and the two deaths, each with its frame count.
    struct Action {
        const char* name;
        int action, frames;
    };
    const Action actions[] = {{"idle 5", 5, 5},
                              {"idle 6", 6, 5},
                              {"attack", qxtest::kGuardAttackAction, qxtest::kGuardAttackFrames},
                              {"death forward", 149, 5},
                              {"death backward", 150, 5}};

    for (int body : bodies)
        for (int direction = 0; direction < 8; ++direction) {
            SCOPED_TRACE("body " + std::to_string(body) + " direction " + std::to_string(direction));
            CMobile m(0x10, qxfix::world::kHumanBody, 0);
            for (const Pose& p : poses) {
                m.idle = p.idle ? 1 : 0;
                m.warMode = p.war ? 1 : 0;
                for (int counter = 0; counter < 20; ++counter)
                    EXPECT_TRUE(files.HasFrame(GetMobileAnimId(body, direction, counter, -1, 0, p.running, m)))
                        << p.name << " frame counter " << counter;
            }
            for (const Action& a : actions)
                for (int frame = 0; frame < a.frames; ++frame)
                    EXPECT_TRUE(files.HasFrame(GetMobileAnimId(body, direction, 0, frame, a.action, false, m)))
                        << a.name << " frame " << frame;
            for (int fall : {0, 0x80})
                EXPECT_TRUE(files.HasFrame(GetCorpseAnimId(body, direction | fall))) << "corpse " << fall;
            // Seated: the first frame of body x 175 - 34980 (east and south) or - 34875 (north and west).
            const int column = AnimDirectionIndex(direction);
            for (int base : {34980, 34875})
                EXPECT_TRUE(files.HasFrame({body * 175 - base + column, 0})) << "seated " << base;
        }
}

} // namespace
