#pragma once
// The drawing tools of the graphical effects: 256-step sine and cosine in 16.16 fixed point, the
// intensity of a pixel, and static art drawn rotated about its centre, optionally hued and blended.
#include "render/Blitters.h"

#include <array>
#include <cstdint>

struct AngleTables {
    // trunc(65536 * sin(i * 2 pi / 256)) and the same for the cosine.
    std::array<std::int32_t, 256> sine{}, cosine{};
};
AngleTables BuildAngleTables();
// Built once, on first use.
const AngleTables& GetAngleTables();
// trunc(radians * 128 / pi): one step is 1/256 turn.
int RadiansToAngle256(float radians);

// Entry p: (green + red's bits 11..14 + blue) / 3 of the 5:5:5 pixel p, so red counts half.
const std::array<std::uint8_t, 65536>& IntensityTable();

// Rotated static art. rect is in the sprite's own coordinates (the unrotated sprite covers 0 .. w - 1
// and 0 .. h - 1; usually its RotatedBounds, whose right and bottom columns are drawn too), (x, y)
// the play-window position of rect's top-left,
// angle 0 .. 255, clip in play-window pixels (right and bottom exclusive). Pixels go to the blit
// target; art pixels of 0 leave the destination. The blends use the blend table selected last
// (SelectBlendTable); hue is a hue record index, drawn unhued when outside the table.
void BlitRotatedBlend(ArtItem art, const ScreenRect& rect, int x, int y, int angle, const ScreenRect& clip);
void BlitRotatedHueBlend(ArtItem art, const ScreenRect& rect, int x, int y, int angle, const ScreenRect& clip, int hue);
void BlitRotatedHue(ArtItem art, const ScreenRect& rect, int x, int y, int angle, const ScreenRect& clip, int hue);
void BlitRotatedCopy(ArtItem art, const ScreenRect& rect, int x, int y, int angle, const ScreenRect& clip);
// Replaces rect by the bounding box of its four corners rotated about its centre.
void RotatedBounds(int angle, ScreenRect& rect);
