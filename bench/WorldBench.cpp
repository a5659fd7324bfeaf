// Full 800 x 600 frames of the generated world with its statics and 0 to 2,000 mobiles, each
// wearing an animated cloak; BlitBench's copy of an 800 x 600 frame is the reference.
#include "fixtures/InstallWriter.h"
#include "fixtures/WorldWriter.h"
#include "support/TestEnvironment.h"
#include "support/WorldScene.h"
#include "world/ObjectManager.h"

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

} // namespace
