// A full 800 x 600 frame of the generated world with its statics and 50 mobiles; BlitBench's plain
// copy of a screen is the reference.
#include "fixtures/WorldWriter.h"
#include "support/TestEnvironment.h"
#include "support/WorldScene.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qxfix::world;

void BM_WorldFrame(benchmark::State& state) {
    static const bool prepared = (qxtest::PrepareProcess(), true);
    (void)prepared;
    qxtest::WorldScene scene({}, 800, 600);
    scene.Enter(kStartX, kStartY, kStartZ);
    // Ten columns of five mobiles about the player, facing every direction.
    for (int i = 0; i < 50; ++i)
        scene.AddMobile(0x2000 + static_cast<std::uint32_t>(i), kHumanBody, kStartX - 5 + i % 10,
                        kStartY - 6 + (i / 10) * 3, 0, i % 8);
    for (auto _ : state) {
        scene.Redraw();
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMillisecond);

} // namespace
