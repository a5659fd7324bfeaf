// Full 800 x 600 screens of keyed static art and of gump art, beside a plain copy of the same bytes.
#include "render/Blitters.h"

#include "fixtures/ArtWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600, kPixels = kWidth * kHeight;

// Transparent stretches of 7 pixels in every row, and a colour change every 4 pixels.
std::vector<Color16> Picture(int w, int h) {
    std::vector<Color16> p(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[y * w + x] = (x / 7 + y) % 4 == 3 ? 0 : static_cast<Color16>(0x0421 * ((x / 4) % 31) + 1);
    return p;
}

void SetPixelRate(benchmark::State& state) {
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPixels, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPixels * 2);
}

void BM_RleSpriteScreen(benchmark::State& state) {
    const int w = 50, h = 40; // 16 x 15 sprites cover the screen
    const qxfix::Bytes art = qxfix::MakeStaticArtFromPixels(w, h, Picture(w, h));
    std::vector<Color16> screen(kPixels);
    SetBlitTarget(screen.data(), kWidth);
    for (auto _ : state) {
        for (int y = 0; y < kHeight; y += h)
            for (int x = 0; x < kWidth; x += w) BlitRleSprite(BlitSpanCopy, art, x, y);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}
BENCHMARK(BM_RleSpriteScreen);

void BM_GumpArtScreen(benchmark::State& state) {
    const std::vector<Color16> picture = Picture(kWidth, kHeight);
    const qxfix::Bytes item = qxfix::MakeGumpArtFromPixels(kWidth, kHeight, picture);
    const GumpArt art{item, kWidth, kHeight};
    std::vector<Color16> screen(kPixels);
    for (auto _ : state) {
        DrawGumpArt(BlitSpanCopy, art, 0, 0, screen.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}
BENCHMARK(BM_GumpArtScreen);

void BM_MemcpyScreen(benchmark::State& state) {
    const std::vector<Color16> source(kPixels, 0x1234);
    std::vector<Color16> screen(kPixels);
    for (auto _ : state) {
        std::memcpy(screen.data(), source.data(), kPixels * sizeof(Color16));
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}
BENCHMARK(BM_MemcpyScreen);

} // namespace
