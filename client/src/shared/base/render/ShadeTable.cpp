/*
 * Fills the shade table and its three copies shifted into channel position, so that a shaded pixel
 * is the OR of three words.
 */
#include "render/ShadeTable.h"

std::uint8_t g_shadeTable[kShadeLevels][32];
std::uint32_t g_shadeBlue32[32][kShadeLevels], g_shadeGreen32[32][kShadeLevels], g_shadeRed32[32][kShadeLevels];

namespace {
constexpr int kGreenShift = 5, kRedShift = 10;
} // namespace

void BuildShadeTables() {
    for (int level = 0; level < kShadeLevels; ++level)
        for (int c = 0; c < 32; ++c) {
            // Multiplying first keeps precision: 31 at level 16 gives 31 * 16 / 32 = 15.
            const std::uint8_t v = static_cast<std::uint8_t>(c * (32 - level) / 32);
            g_shadeTable[level][c] = v;
            g_shadeBlue32[c][level] = v;
            g_shadeGreen32[c][level] = static_cast<std::uint32_t>(v) << kGreenShift;
            g_shadeRed32[c][level] = static_cast<std::uint32_t>(v) << kRedShift;
        }
}

namespace {
// Exists only to run the fill.
const bool g_shadeBuilt = (BuildShadeTables(), true);
} // namespace
