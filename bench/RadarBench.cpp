// One rebuild of the larger radar over the generated world with its statics and a house.
#include "fixtures/SeasonArt.h"
#include "fixtures/WorldWriter.h"
#include "gumps/GumpManager.h"
#include "support/TestEnvironment.h"
#include "support/WorldScene.h"
#include "windows/RadarGump.h"
#include "world/MapManager.h"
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

// A row of six blocks of 64 statics each streamed in and another streamed out, twice an iteration
// (the player steps a block south and back), with the larger radar open.
void BM_RadarBlockStreamed(benchmark::State& state) {
    static const bool prepared = (qxtest::PrepareProcess(), true);
    (void)prepared;
    using namespace qxfix::world;
    qxfix::InstallOptions options;
    std::vector<qxfix::StaticRecord> block;
    for (std::uint8_t c = 0; c < 64; ++c) block.push_back({kWall, static_cast<std::uint8_t>(c % 8), static_cast<std::uint8_t>(c / 8), 0, 0});
    for (int bx = 0; bx < 6; ++bx)
        for (int by = 0; by < 8; ++by)
            qxfix::SetItem(options.gameData.items[2], bx * 512 + by, qxfix::IndexedItem::Of(qxfix::MakeStaticsBlock(block)));
    qxtest::WorldScene scene(options);
    scene.Enter(kStartX, kStartY, kStartZ);
    CGumpManager::startup();
    auto* radar = new CRadarGump(0, 0, CRadarGump::kLargeArt);
    radar->AddToParent(nullptr);
    for (auto _ : state) {
        MapManager::SetPlayerPosition(kStartX, kStartY + 8, kStartZ, 0);
        MapManager::SetPlayerPosition(kStartX, kStartY, kStartZ, 0);
        benchmark::DoNotOptimize(radar->Display()->Pixels());
    }
    state.counters["blocks/s"] = benchmark::Counter(static_cast<double>(state.iterations() * 12), benchmark::Counter::kIsRate);
    CGumpManager::shutdown();
}
BENCHMARK(BM_RadarBlockStreamed)->Unit(benchmark::kMillisecond);

} // namespace
