// Transform-coded Zf macroblocks of types 3 and 4, decoded and converted to 5:6:5 with doubled width.
#include "audio/movie/ZfTransform.h"

#include "fixtures/ZfBlockWriter.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Times the macroblock decoders alone, without a frame around them. Both benchmarks encode 300
// random macroblocks and build the colour and dequantization tables before the loop, then decode
// the whole set on each pass into one small block of pixels that every macroblock overwrites. The
// seeds are fixed inside each benchmark, so its input is the same on every run.
constexpr int kMacroblocks = 300; // a 320 x 240 picture

// Levels as a quantized picture has them: a few low frequencies per block.
std::vector<qxfix::ZfLevel> someLevels(std::mt19937& random) {
    std::vector<qxfix::ZfLevel> levels;
    int scan = 0;
    while (true) {
        scan += 1 + static_cast<int>(random() % 4);
        if (scan > 20) break;
        int level = static_cast<int>(random() % 9) - 4;
        // A drawn 0 becomes 1, so each listed position carries a nonzero level.
        levels.push_back({scan, level == 0 ? 1 : level});
    }
    return levels;
}

void setMacroblockRate(benchmark::State& state) {
    // One iteration decodes 300 macroblocks: 1,000 iterations in 2 seconds show as 150,000 a
    // second.
    state.counters["macroblocks/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kMacroblocks,
                                                         benchmark::Counter::kIsRate);
}

void BM_ZfType3Macroblocks(benchmark::State& state) {
    ZfBuildColourTables(ZfPixelFormat{}, 100, true);
    std::mt19937 random(3);
    std::vector<qxfix::Bytes> macroblocks;
    for (int i = 0; i < kMacroblocks; ++i) {
        std::vector<std::pair<int, std::vector<qxfix::ZfLevel>>> blocks;
        for (int b = 0; b < 6; ++b) blocks.push_back({static_cast<int>(random() % 64), someLevels(random)});
        macroblocks.push_back(qxfix::ZfMacroblockType3(blocks));
    }
    ZfDequantTable d{};
    ZfBuildDequantType3(80, d);
    // Sixteen rows of 64 bytes: 16 pixels, doubled in width, at 2 bytes each.
    std::vector<std::uint8_t> out(16 * 64);
    for (auto _ : state) {
        // The decoder is handed the data after the writer's first byte, hence the subspan.
        for (const qxfix::Bytes& mb : macroblocks) ZfDecodeMacroblockType3(std::span(mb).subspan(1), d, out.data(), 64);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setMacroblockRate(state);
}
BENCHMARK(BM_ZfType3Macroblocks);

void BM_ZfType4Macroblocks(benchmark::State& state) {
    const bool alternative = state.range(0) != 0;
    ZfBuildColourTables(ZfPixelFormat{}, 100, true);
    std::mt19937 random(4);
    qxfix::ZfBitsMsb bits;
    for (int i = 0; i < kMacroblocks; ++i)
        for (int b = 0; b < 6; ++b) qxfix::ZfEncodeBlockType4(bits, b >= 4, static_cast<int>(random() % 21) - 10, someLevels(random));
    const qxfix::Bytes stream = bits.bytes();
    ZfDequantTable d{};
    ZfBuildDequantType4(80, d);
    std::vector<std::uint8_t> out(16 * 64);
    for (auto _ : state) {
        // The reader and the predictors start afresh together, so that each pass decodes the same
        // stream from the same state.
        ZfBitReaderMsb reader(stream);
        std::array<std::int32_t, 3> predictors{};
        for (int i = 0; i < kMacroblocks; ++i) ZfDecodeMacroblockType4(reader, d, predictors, alternative, out.data(), 64);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setMacroblockRate(state);
}
BENCHMARK(BM_ZfType4Macroblocks)->Arg(0)->Arg(1);

} // namespace
