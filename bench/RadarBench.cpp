// One rebuild of the larger radar over the generated world with its statics and a house.
#include "fixtures/SeasonArt.h"
#include "fixtures/WorldWriter.h"
#include "gumps/GumpManager.h"
#include "support/WorldScene.h"
#include "windows/RadarGump.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RadarRebuildLarge(benchmark::State& state) {
    qxtest::WorldScene scene;
    scene.Enter(qxfix::world::kStartX, qxfix::world::kStartY, qxfix::world::kStartZ);
    CGumpManager::startup();
    using namespace qxfix::seasons;
    CObjectManager::HandleMove(kItemSerialBit | 0x700, 0x4000 + kSmallHouse, 0, 0, kSmallHouseX, kSmallHouseY, 0, 0, 0, 0);
    auto* radar = new CRadarGump(0, 0, CRadarGump::kLargeArt);
    radar->AddToParent(nullptr);
    for (auto _ : state) {
        radar->Rebuild();
        benchmark::DoNotOptimize(radar->Display()->Pixels());
    }
    state.counters["rebuilds/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    CGumpManager::shutdown();
}
BENCHMARK(BM_RadarRebuildLarge)->Unit(benchmark::kMicrosecond);

} // namespace
