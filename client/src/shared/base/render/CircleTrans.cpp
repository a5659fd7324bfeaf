/*
 * Fades sprites near a movable centre by mixing their pixels with what already lies in the blit
 * target. SetRadius and SetCenter clamp their input and call Recompute, which derives the values
 * the drawing methods read. BlitSprite cuts the art into clipped runs, and BlendSpan sends the
 * pixels inside the circle through Blend.
 */
#include "render/CircleTrans.h"

#include "core/CApp.h"
#include "render/GraphicManager.h"
#include "world/Mobiles.h"

#include <algorithm>

ScreenRect CircleTrans::box;
int CircleTrans::radius = 64, CircleTrans::r2 = 64 * 64, CircleTrans::shift = 12;
int CircleTrans::centerX = 320, CircleTrans::centerY = 240;

namespace {

bool overlaps(const ScreenRect& a, const ScreenRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool isPlainCopy(BlitSpanFunc span) { return span == &BlitSpanCopy || span == &BlitSpanCopyWords; }

// The box starts empty, so it is derived once from the default radius and centre during static
// initialisation.
const bool g_initialised = (CircleTrans::Recompute(), true);

} // namespace

void CircleTrans::SetRadius(int r) {
    radius = std::clamp(r, 2, 256);
    Recompute();
}

void CircleTrans::SetCenter(int x, int y) {
    centerX = std::clamp(x, 0, std::max(0, GraphicManager::getGameplayWindowPixelWidth() - 1));
    centerY = std::clamp(y, 0, std::max(0, GraphicManager::getGameplayWindowPixelHeight() - 1));
    Recompute();
}

void CircleTrans::Recompute() {
    r2 = radius * radius;
    shift = 0;
    // Radius 64 gives r2 4096 and shift 12; radius 100 gives 10000, no power of two, so shift
    // stays 0 and Blend divides.
    if ((r2 & (r2 - 1)) == 0)
        while ((1 << shift) < r2) ++shift;
    box = {centerX - radius - 1, centerY - radius - 1, centerX + radius + 1, centerY + radius + 1};
}

bool CircleTrans::IsItemInCircle(const CObj& item) {
    if (item.ReleasedOnCull()) return false;
    const int g = item.EffectiveGraphic();
    if (g >= 6038 && g <= 6066) return false;
    if (!pPlayerObject || item.location.z + item.GetHeight() <= pPlayerObject->location.z + 5) return false;
    return overlaps(item.PlayRect(), box);
}

Color16 CircleTrans::Blend(Color16 s, Color16 d, int q) {
    const auto channel = [&](int a, int b) {
        // At q = 0 only the destination counts, at q = r2 only the source. With r2 4096, q 1024, a
        // 31 and b 0 the sum 31744 shifts down to 7.
        const int sum = q * a + (r2 - q) * b;
        return shift ? sum >> shift : sum / r2;
    };
    return Rgb5(channel(Red5(s), Red5(d)), channel(Green5(s), Green5(d)), channel(Blue5(s), Blue5(d)));
}

void CircleTrans::BlendSpan(BlitSpanFunc span, Color16* destination, const Color16* source, int count, int column,
                            int row) {
    const int dy = row - centerY;
    if (dy * dy > r2) {
        span(destination, source, count);
        return;
    }
    const bool plain = isPlainCopy(span);
    for (int i = 0; i < count; ++i) {
        const int dx = column + i - centerX, q = dy * dy + dx * dx;
        if (q > r2) {
            span(destination + i, source + i, 1);
            continue;
        }
        Color16 over = source[i];
        // Other span functions may read the destination or skip a zero source pixel, so they work
        // on a copy of it; a skipped pixel then blends the destination with itself.
        if (!plain) {
            over = destination[i];
            span(&over, source + i, 1);
        }
        destination[i] = Blend(over, destination[i], q);
    }
}

void CircleTrans::BlitSprite(BlitSpanFunc span, ArtItem art, const ScreenRect& clip, int x, int y) {
    ForEachClippedRleRun(art, clip, x, y, [&](int column, int row, const Color16* pixels, int count) {
        if (Color16* out = BlitTargetPixel(column, row)) BlendSpan(span, out, pixels, count, column, row);
    });
}
