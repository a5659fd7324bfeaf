#pragma once
// The shade table shared by lighting, the land rasteriser and the animation blitter: 32 darkness
// levels of a 5-bit channel.
#include "render/PixelFormat.h"

#include <cstdint>

constexpr int kShadeLevels = 32;

// g_shadeTable[level][c] = c * (32 - level) / 32: level 0 keeps a channel, level 31 leaves 1/32.
extern std::uint8_t g_shadeTable[kShadeLevels][32];

// The shaded value of a channel value at a level as 32-bit words in place for the blue, green and
// red channel of a 5:5:5 pixel ([value][level]); the radar builds its picture from them.
extern std::uint32_t g_shadeBlue32[32][kShadeLevels], g_shadeGreen32[32][kShadeLevels], g_shadeRed32[32][kShadeLevels];

// Fills the tables; runs during static initialisation.
void BuildShadeTables();

// Every channel of a 5:5:5 pixel at a darkness level (0 .. 31).
inline Color16 ShadePixel(Color16 p, int level) {
    const std::uint8_t* shade = g_shadeTable[level];
    return Rgb5(shade[Red5(p)], shade[Green5(p)], shade[Blue5(p)]);
}
