// Full 800 x 600 frames of the generated world with its statics and 0 to 2,000 mobiles, each
// wearing an animated cloak; BlitBench's copy of an 800 x 600 frame is the reference.
#include "fixtures/InstallWriter.h"
#include "fixtures/WorldWriter.h"
#include "support/TestEnvironment.h"
#include "support/WorldScene.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Walking.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace qxfix::world;

constexpr int kCloak = 0x1515, kCloakBody = 450;

// The generated world with a cloak whose animation shades the wearer's back.
qxfix::InstallOptions worldWithCloaks() {
    qxfix::InstallOptions options;
    auto& anims = options.gameData.items[6];
    std::vector<std::uint16_t> palette(256);
    for (int i = 0; i < 256; ++i) palette[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(0x0C63 + (i % 24) * 0x0421);
    qxfix::AnimFrameFixture frame;
    frame.width = 30;
    frame.height = 40;
    frame.centerX = 15;
    frame.centerY = 45;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) frame.pixels.push_back((x * 3 + y) % 5 ? 1 + (x + y) % 40 : -1);
    for (int action : {0, 2, 4})
        for (int d = 0; d < 5; ++d)
            qxfix::SetItem(anims, qxfix::AnimationNumber(kCloakBody, action, d),
                           qxfix::IndexedItem::Of(qxfix::MakeAnimItem(palette, std::vector(9, frame))));
    options.tileData.items[kCloak] = {0, 1, 20, 0, kCloakBody, 0, 0, 0, "cloak"};
    return options;
}

void BM_WorldFrame(benchmark::State& state) {
    static const bool prepared = (qxtest::PrepareProcess(), true);
    (void)prepared;
    qxtest::WorldScene scene(worldWithCloaks(), 800, 600);
    scene.Enter(kStartX, kStartY, kStartZ);
    // A square of 20 x 20 cells about the player, several mobiles a cell when there are many.
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        const auto serial = 0x2000 + static_cast<std::uint32_t>(i);
        scene.AddMobile(serial, kHumanBody, kStartX - 10 + i % 20, kStartY - 10 + (i / 20) % 20, 0, i % 8);
        CObjectManager::HandleEquip(0x40003000 + static_cast<std::uint32_t>(i), kCloak, 0, 20, serial, 0);
    }
    for (auto _ : state) {
        scene.Redraw();
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorldFrame)->Arg(0)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// A frame in which only the 50 mobiles are drawn again, each in its own dirty rectangle, as when
// they all animate at once.
void BM_WorldMobilesRedrawn(benchmark::State& state) {
    static const bool prepared = (qxtest::PrepareProcess(), true);
    (void)prepared;
    qxtest::WorldScene scene(worldWithCloaks(), 800, 600);
    scene.Enter(kStartX, kStartY, kStartZ);
    std::vector<CMobile*> mobiles;
    for (int i = 0; i < 50; ++i) {
        const auto serial = 0x2000 + static_cast<std::uint32_t>(i);
        mobiles.push_back(scene.AddMobile(serial, kHumanBody, kStartX - 14 + (i % 10) * 3, kStartY - 12 + (i / 10) * 5, 0, i % 8));
        CObjectManager::HandleEquip(0x40003000 + static_cast<std::uint32_t>(i), kCloak, 0, 20, serial, 0);
    }
    scene.Redraw();
    for (auto _ : state) {
        for (CMobile* m : mobiles)
            if (m) m->DirtyOwnRect();
        scene.Draw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WorldMobilesRedrawn)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// The height check of one step beside 0 or 5,000 other mobiles standing near the player, with the
// player short of stamina so that mobiles block.
void BM_WalkStepCheck(benchmark::State& state) {
    static const bool prepared = (qxtest::PrepareProcess(), true);
    (void)prepared;
    qxtest::WorldScene scene({}, 800, 600);
    CPlayerMobile* player = scene.Enter(kStartX, kStartY, kStartZ);
    player->maxStamina = 50;
    player->stamina = 10;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i)
        scene.AddMobile(0x2000 + static_cast<std::uint32_t>(i), kHumanBody, kStartX - 20 + i % 41, kStartY - 20 + (i / 41) % 41, 0,
                        i % 8);
    for (auto _ : state) {
        for (int d = 0; d < 8; ++d) {
            int z = 0;
            benchmark::DoNotOptimize(GetWalkableZ(kStartX + kWalkDx[d], kStartY + kWalkDy[d], kStartZ, d, &z));
        }
    }
    state.counters["step checks/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * 8), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkStepCheck)->Arg(0)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
