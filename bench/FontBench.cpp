// A paragraph of 8-bit text in the legible fixture font: measured wrapped, fitted into a box (the
// caret queries text fields run each frame) and drawn.
#include "render/FontManager.h"

#include "fixtures/FontWriter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Holds no newline, so any line break in these runs comes from wrapping to the width passed in.
const std::string kParagraph =
    "The quick brown fox jumps over the lazy dog while the merchant counts his coins, the guards "
    "change at the gate and a bard sings of old wars in the tavern by the harbour, where ships from "
    "far shores unload silk, spice and iron for the smiths of the town on the hill above the bay.";

// Each benchmark calls this before its timed loop, so building and loading the font image stays
// out of the figures.
void LoadFont() { FontManager::LoadFontImage(qxfix::MakeFontsFile({qxfix::LegibleFont8(0x739C)})); }

void BM_WrapMeasure(benchmark::State& state) {
    LoadFont();
    for (auto _ : state) {
        // Reset on each pass, so no measurement starts from the previous one's results.
        int widest = 0, height = 0, baseline = 0;
        FontManager::CalcInfoWrap(0, kParagraph.c_str(), 200, widest, height, baseline, 0);
        benchmark::DoNotOptimize(height);
    }
}
BENCHMARK(BM_WrapMeasure);

void BM_FitStringInBox(benchmark::State& state) {
    LoadFont();
    for (auto _ : state) benchmark::DoNotOptimize(FontManager::FitStringInBox(0, kParagraph.c_str(), 200, 200, 60));
}
BENCHMARK(BM_FitStringInBox);

void BM_DrawWrapped(benchmark::State& state) {
    LoadFont();
    // Allocated once, outside the timing, and not cleared between passes: each draw lands on the
    // last one's pixels. Its size must match the 640 stride and the 640 x 480 clip below.
    std::vector<Color16> screen(640 * 480);
    for (auto _ : state) {
        FontManager::DrawstringBuf(20, 20, 0, 0, kParagraph.c_str(), 200, screen.data(), 640, {0, 0, 640, 480}, 0, 0,
                                   false);
        // Makes the compiler assume the pixels are read, so their writes count as needed.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawWrapped);

} // namespace
