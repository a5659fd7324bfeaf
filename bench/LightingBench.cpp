// The 800 x 600 frame of the generated world at night (light level 20) with five candles about the
// player, lit by the coloured and by the mono pass.
#include "core/Config.h"
#include "fixtures/WorldWriter.h"
#include "render/Lighting.h"
#include "support/TestEnvironment.h"
#include "support/WorldScene.h"
#include "world/ObjectManager.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qxfix::world;

void BM_LitWorldFrame(benchmark::State& state) {
    static const bool prepared = (qxtest::PrepareProcess(), true);
    (void)prepared;
    qxtest::WorldScene scene({}, 800, 600);
    scene.Enter(kStartX, kStartY, kStartZ);
    thelightthingie::startup();
    const bool coloredBefore = cfg::ColoredLighting;
    cfg::ColoredLighting = state.range(0) != 0;
    for (std::uint32_t i = 0; i < 5; ++i)
        CObjectManager::HandleMove(kItemSerialBit | (i + 1), kCandle, 0, 1, kStartX - 4 + 2 * static_cast<int>(i),
                                   kStartY + 1, 0, static_cast<int>(i % 3), 0, 0);
    SetGlobalLightLevel(20);
    for (auto _ : state) {
        scene.Redraw();
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    thelightthingie::shutdown();
    // The benchmarks after this one draw the day-lit world.
    ResetLightLevels();
    cfg::ColoredLighting = coloredBefore;
}
BENCHMARK(BM_LitWorldFrame)->Arg(1)->Arg(0)->ArgName("colored")->Unit(benchmark::kMillisecond);

} // namespace
