/*
 * Draws static art turned about its centre, and supplies the fixed-point angle and intensity
 * tables this needs. The public blits differ only in the small pixel operation they hand to
 * blitRotated, which does the clipping, the rotation and the 5:5:5 conversion. It walks the
 * destination and looks up the art pixel behind each position, so an enlarged or tilted sprite
 * gets no holes. RotatedBounds uses the same tables and rounding to size the rectangle a caller
 * passes in.
 */
#include "render/RotatedSprites.h"

#include "core/Config.h"
#include "render/HueManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Null when no record is found; the hued blits then use the art's own colour.
const Color16* hueRamp(int hue) {
    const HueRecord* record = HueManager::Find(hue);
    return record ? record->colors : nullptr;
}

// Visits the pixels of rect placed at (x, y) inside clip and writes op(destination, art pixel) where
// the rotated art has a pixel. The destination is seen in 5:5:5 whatever the back buffer holds.
template <typename Op>
void blitRotated(ArtItem art, const ScreenRect& rect, int x, int y, int angle, const ScreenRect& clip, Op op) {
    const SpriteSize size = GetRleSpriteSize(art);
    if (size.width <= 0 || size.height <= 0) return;
    const AngleTables& t = GetAngleTables();
    // The mask wraps any angle into the table, so -1 reads entry 255. The sums are 64-bit because
    // an offset of 32768 times 65536 no longer fits 32 bits.
    const std::int64_t sinA = t.sine[angle & 255], cosA = t.cosine[angle & 255];
    const int halfW = size.width / 2, halfH = size.height / 2;
    // rect's right and bottom are corners of the rotated sprite, so they are visited too.
    const int left = std::max(rect.left, clip.left - x + rect.left);
    // The clip is moved into sprite coordinates. With x 100, rect.left -10 and clip.left 120, X
    // starts at 10, which lands on 100 + 10 + 10 = 120.
    const int right = std::min(rect.right + 1, clip.right - x + rect.left);
    const int top = std::max(rect.top, clip.top - y + rect.top);
    const int bottom = std::min(rect.bottom + 1, clip.bottom - y + rect.top);
    for (int Y = top; Y < bottom; ++Y)
        for (int X = left; X < right; ++X) {
            // dy counts upwards. At angle 64 the sine is 65536 and the cosine 0, so dx 3, dy 0
            // reads the art 3 pixels above its centre. The shift rounds down for negative sums
            // too.
            const std::int64_t dx = X - halfW, dy = halfH - Y;
            const auto sx = static_cast<int>(halfW + ((dx * cosA - dy * sinA) >> 16));
            const auto sy = static_cast<int>(halfH - ((dy * cosA + dx * sinA) >> 16));
            if (sx < 0 || sx >= size.width || sy < 0 || sy >= size.height) continue;
            const Color16 p = GetRleSpritePixel(art, sx, sy);
            if (p == 0) continue;
            Color16* d = BlitTargetPixel(x + X - rect.left, y + Y - rect.top);
            // No target pixel ends the whole draw, not just this pixel.
            if (!d) return;
            const Color16 q = cfg::use565 ? Narrow565To555(*d) : *d;
            const Color16 out = op(q, p);
            *d = cfg::use565 ? Widen555To565(out) : out;
        }
}

// Blends a one-pixel span into the local copy q, so blitRotated still does the conversion back to
// the buffer's format.
Color16 blend(Color16 q, Color16 p) {
    BlitSpanBlendTable(&q, &p, 1);
    return q;
}

} // namespace

AngleTables BuildAngleTables() {
    AngleTables t;
    for (int i = 0; i < 256; ++i) {
        const double radians = i * 2.0 * std::numbers::pi / 256.0;
        // Truncation keeps opposite angles symmetric: entry 32 is 46340 and entry 160 is -46340.
        t.sine[i] = static_cast<std::int32_t>(std::trunc(65536.0 * std::sin(radians)));
        t.cosine[i] = static_cast<std::int32_t>(std::trunc(65536.0 * std::cos(radians)));
    }
    return t;
}

const AngleTables& GetAngleTables() {
    static const AngleTables tables = BuildAngleTables();
    return tables;
}

// The result is not wrapped: -pi / 2 gives -64, which the users' mask turns into 192.
int RadiansToAngle256(float radians) { return static_cast<int>(radians * 128.0f / std::numbers::pi_v<float>); }

// The largest sum is 31 + 15 + 31 = 77, so entries run from 0 to 25. Bit 15 of the index has no
// effect.
const std::array<std::uint8_t, 65536>& IntensityTable() {
    static const auto table = [] {
        std::array<std::uint8_t, 65536> t{};
        for (int i = 0; i < 65536; ++i)
            t[i] = static_cast<std::uint8_t>((((i >> 5) & 31) + ((i >> 11) & 15) + (i & 31)) / 3);
        return t;
    }();
    return table;
}

void BlitRotatedBlend(ArtItem art, const ScreenRect& rect, int x, int y, int angle, const ScreenRect& clip) {
    blitRotated(art, rect, x, y, angle, clip, blend);
}

// The ramp is indexed by green alone here, while BlitRotatedHue uses the intensity: pure red
// 0x7C00 takes ramp[0] here and ramp[5] there.
void BlitRotatedHueBlend(ArtItem art, const ScreenRect& rect, int x, int y, int angle, const ScreenRect& clip, int hue) {
    const Color16* ramp = hueRamp(hue);
    blitRotated(art, rect, x, y, angle, clip,
                [ramp](Color16 q, Color16 p) { return blend(q, ramp ? ramp[Green5(p)] : p); });
}

void BlitRotatedHue(ArtItem art, const ScreenRect& rect, int x, int y, int angle, const ScreenRect& clip, int hue) {
    const Color16* ramp = hueRamp(hue);
    const auto& intensity = IntensityTable();
    blitRotated(art, rect, x, y, angle, clip,
                [ramp, &intensity](Color16, Color16 p) { return ramp ? ramp[intensity[p]] : p; });
}

void BlitRotatedCopy(ArtItem art, const ScreenRect& rect, int x, int y, int angle, const ScreenRect& clip) {
    blitRotated(art, rect, x, y, angle, clip, [](Color16, Color16 p) { return p; });
}

// A rect of 0, 0, 40, 20 at angle 64 turns about (20, 10) and becomes 10, -10, 30, 30.
void RotatedBounds(int angle, ScreenRect& rect) {
    const AngleTables& t = GetAngleTables();
    const std::int64_t sinA = t.sine[angle & 255], cosA = t.cosine[angle & 255];
    const int cx = rect.left + (rect.right - rect.left) / 2, cy = rect.top + (rect.bottom - rect.top) / 2;
    const int corners[4][2] = {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}};
    // Starts inside out so that the first corner replaces all four sides; this holds for
    // coordinates within 9999 of zero.
    ScreenRect out{9999, 9999, -9999, -9999};
    for (const auto& c : corners) {
        const std::int64_t dx = c[0] - cx, dy = c[1] - cy;
        const auto rx = static_cast<int>(cx + ((dx * cosA - dy * sinA) >> 16));
        const auto ry = static_cast<int>(cy - ((dy * cosA + dx * sinA) >> 16));
        out.left = std::min(out.left, rx);
        out.top = std::min(out.top, ry);
        out.right = std::max(out.right, rx);
        out.bottom = std::max(out.bottom, ry);
    }
    rect = out;
}
