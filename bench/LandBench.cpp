// Flat land tiles as the world draws them, over an 800 x 600 play window in the diamond grid;
// BlitBench's copy of an 800 x 600 frame is the reference.
#include "fixtures/InstallWriter.h"
#include "fixtures/WorldWriter.h"
#include "render/Blitters.h"
#include "render/LandRaster.h"
#include "support/TestEnvironment.h"
#include "support/WorldScene.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;

void BM_FlatLandScreen(benchmark::State& state) {
    static const bool prepared = (qxtest::PrepareProcess(), true);
    (void)prepared;
    qxfix::InstallOptions options;
    qxfix::SetItem(options.gameData.items[4], qxfix::world::kGrass,
                   qxfix::IndexedItem::Of(qxfix::MakeLandArt([](int row, int column) {
                       return static_cast<std::uint16_t>(0x0421 * ((row + column) % 29) + 0x0100);
                   })));
    qxtest::WorldScene scene(options, kWidth, kHeight);
    std::vector<Color16> screen(static_cast<std::size_t>(kWidth) * kHeight);
    SetBlitTarget(screen.data(), kWidth);
    const ScreenRect clip{0, 0, kWidth, kHeight};
    std::int64_t whole = 0;
    for (auto _ : state) {
        whole = 0;
        // Rows of diamonds 22 pixels apart, every other row shifted by half a tile: the 968 pixels
        // of each diamond tile the window once over; the edges clip.
        for (int row = 0, y = -22; y < kHeight; ++row, y += 22)
            for (int x = row % 2 ? -22 : -44; x < kWidth; x += 44) {
                BlitLandTile(qxfix::world::kGrass, x, y, clip);
                whole += x >= 0 && y >= 0 && x + 44 <= kWidth && y + 43 <= kHeight;
            }
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    state.counters["whole tiles"] = static_cast<double>(whole);
    state.counters["drawn pixels/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kWidth * kHeight, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 2);
}
BENCHMARK(BM_FlatLandScreen);

} // namespace
