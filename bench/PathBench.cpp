// Path searches: one that spends its 5000 expansions on an open field toward a goal it cannot
// reach, and one across the generated world from the start to behind the wall with the gap.
#include "fixtures/WorldWriter.h"
#include "support/TestEnvironment.h"
#include "support/WorldScene.h"
#include "world/PathManager.h"
#include "world/Walking.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qxfix::world;

bool openField(int, int, int, int, int* z) {
    *z = 0;
    return true;
}

void BM_PathSearchToTheCap(benchmark::State& state) {
    PathManager::startup();
    PathManager::walkableZ = &openField;
    for (auto _ : state) benchmark::DoNotOptimize(PathManager::FindPath(0, 0, 0, 0, 0, 100, 5000, 0));
    state.counters["searches/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    PathManager::walkableZ = &GetWalkableZ;
    PathManager::shutdown();
}
BENCHMARK(BM_PathSearchToTheCap)->Unit(benchmark::kMillisecond);

void BM_PathSearchAcrossTheWorld(benchmark::State& state) {
    static const bool prepared = (qxtest::PrepareProcess(), true);
    (void)prepared;
    qxtest::WorldScene scene;
    scene.Enter(kStartX, kStartY, kStartZ);
    PathManager::startup();
    for (auto _ : state)
        benchmark::DoNotOptimize(PathManager::FindPath(kStartX, kStartY, 0, kBehindWallX, kBehindWallY, 0, 500, 0));
    state.counters["searches/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    PathManager::shutdown();
}
BENCHMARK(BM_PathSearchAcrossTheWorld)->Unit(benchmark::kMicrosecond);

} // namespace
