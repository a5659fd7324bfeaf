// Static art and gump art as the game draws them, beside plain copies of a play-window frame and
// of a 1024 x 1024 picture (too big for the caches).
#include "render/Blitters.h"

#include "fixtures/ArtWriter.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/WorldWriter.h"
#include "support/TestEnvironment.h"
#include "support/WorldScene.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600, kPixels = kWidth * kHeight;

void setPixelRate(benchmark::State& state, std::int64_t pixelsPerIteration, const char* name = "pixels/s") {
    state.counters[name] =
        benchmark::Counter(static_cast<double>(state.iterations() * pixelsPerIteration), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * pixelsPerIteration * 2);
}

void copyReference(benchmark::State& state, std::size_t pixels) {
    const std::vector<Color16> source(pixels, 0x1234);
    std::vector<Color16> target(pixels);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), pixels * sizeof(Color16));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    setPixelRate(state, static_cast<std::int64_t>(pixels));
}

// The reference of the frame figures: one copy of an 800 x 600 play window.
void BM_MemcpyFrame800x600(benchmark::State& state) { copyReference(state, kPixels); }
BENCHMARK(BM_MemcpyFrame800x600);

void BM_Memcpy1024x1024(benchmark::State& state) { copyReference(state, 1024 * 1024); }
BENCHMARK(BM_Memcpy1024x1024);

// A tree-like static: a trunk, a ragged crown and transparent sides, so each row holds a run or two.
std::vector<Color16> staticPicture(int w, int h) {
    std::vector<Color16> p(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x - w / 2, dy = y - h / 3, edge = (x * 7 + y * 3) % 5;
            const bool crown = dx * dx + dy * dy < (w / 2 - edge) * (w / 2 - edge);
            const bool trunk = y > h / 2 && dx > -4 && dx < 4;
            if (crown || trunk) p[static_cast<std::size_t>(y * w + x)] = static_cast<Color16>(0x0421 * ((x + y) % 29) + 0x0100);
        }
    return p;
}

// Unhued statics as the world draws them: the item asked of the data cache for each draw, then the
// plain run copy through the play window's clip, over a screen of them.
void BM_RleStaticsScreen(benchmark::State& state) {
    static const bool prepared = (qxtest::PrepareProcess(), true);
    (void)prepared;
    const int w = 50, h = 60, artId = 0x4000 + 0x3F00;
    const std::vector<Color16> picture = staticPicture(w, h);
    qxfix::InstallOptions options;
    qxfix::SetItem(options.gameData.items[4], artId, qxfix::IndexedItem::Of(qxfix::MakeStaticArtFromPixels(w, h, picture)));
    qxtest::WorldScene scene(options);
    std::int64_t opaque = 0;
    for (Color16 c : picture) opaque += c != 0;
    std::vector<Color16> screen(kPixels);
    SetBlitTarget(screen.data(), kWidth);
    std::int64_t sprites = 0;
    for (auto _ : state) {
        sprites = 0;
        for (int y = 0; y + h <= kHeight; y += h)
            for (int x = 0; x + w <= kWidth; x += w, ++sprites)
                BlitRleSpriteClipped(BlitSpanCopyWords, GetArtItem(artId), {0, 0, kWidth, kHeight}, x, y);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    setPixelRate(state, sprites * opaque, "opaque pixels/s");
}
BENCHMARK(BM_RleStaticsScreen);

// A window-frame piece: a rim of a few colours round a large plain centre.
std::vector<Color16> framePicture(int w, int h) {
    std::vector<Color16> p(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int rim = std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y));
            p[static_cast<std::size_t>(y * w + x)] = rim < 3 ? static_cast<Color16>(0x4210 + rim * 0x0421) : 0x2108;
        }
    return p;
}

// A text-like piece: short strokes of one colour between transparent gaps.
std::vector<Color16> textPicture(int w, int h) {
    std::vector<Color16> p(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int glyph = x / 8, cx = x % 8, line = y % 16;
            const bool stroke = line < 12 && cx < 6 && ((cx + line + glyph) % 5 < 2 || cx == glyph % 6);
            if (stroke) p[static_cast<std::size_t>(y * w + x)] = 0x7FFF;
        }
    return p;
}

// Gump art as windows draw it: the item asked of the data cache for each draw, then the keyed copy.
void gumpScreen(benchmark::State& state, const std::vector<Color16>& picture) {
    static const bool prepared = (qxtest::PrepareProcess(), true);
    (void)prepared;
    constexpr int kGumpId = 0x3F00;
    qxfix::InstallOptions options;
    qxfix::SetItem(options.gameData.items[12], kGumpId,
                   qxfix::IndexedItem::Of(qxfix::MakeGumpArtFromPixels(kWidth, kHeight, picture),
                                          qxfix::GumpArtExtra(kWidth, kHeight)));
    qxtest::WorldScene scene(options);
    std::vector<Color16> screen(kPixels);
    for (auto _ : state) {
        DrawGumpArt(BlitSpanCopy, GetGumpArt(kGumpId), 0, 0, screen.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    setPixelRate(state, kPixels);
}

void BM_GumpArtFrameScreen(benchmark::State& state) { gumpScreen(state, framePicture(kWidth, kHeight)); }
BENCHMARK(BM_GumpArtFrameScreen);

void BM_GumpArtTextScreen(benchmark::State& state) { gumpScreen(state, textPicture(kWidth, kHeight)); }
BENCHMARK(BM_GumpArtTextScreen);

} // namespace
