#pragma once
// The 16-bit pixel: drawing composes 5:5:5; a 5:6:5 back buffer stores it widened.
#include <cstdint>

using Color16 = std::uint16_t;

// 5:5:5 to 5:6:5: red and green move up one bit, the new low green bit is 0.
constexpr Color16 Widen555To565(Color16 p) { return static_cast<Color16>((p & 0x1F) | ((p & 0x7FE0) << 1)); }
// The inverse for pixels whose low green bit is 0 (everything the drawing paths store).
constexpr Color16 Narrow565To555(Color16 p) { return static_cast<Color16>(((p >> 1) & 0x7FE0) | (p & 0x1F)); }

constexpr int Red5(Color16 p) { return (p >> 10) & 0x1F; }
constexpr int Green5(Color16 p) { return (p >> 5) & 0x1F; }
constexpr int Blue5(Color16 p) { return p & 0x1F; }
constexpr Color16 Rgb5(int r, int g, int b) { return static_cast<Color16>((r << 10) | (g << 5) | b); }
