/*
 * Fills rectangles and draws lines in 16-bit bitmaps whose first two words give their size. Each
 * primitive opens its span first, and a header that does not fit yields a 0x0 bitmap, which the
 * clipping then rejects without a separate error path. The line functions share PlotLine, which
 * passes pixels inside the area to a callback that sets, blends or copies them.
 */
#include "render/BitmapPrimitives.h"

#include "core/QXReport.h"

#include <algorithm>
#include <cstdlib>

namespace {

struct Bitmap {
    int width = 0, height = 0;
    std::uint16_t* pixels = nullptr;
    // No bounds check here: callers clip first. The index is widened before multiplying because
    // two 16-bit sizes can exceed an int.
    std::uint16_t& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The bitmap behind a header, or an empty one when the header claims more pixels than the buffer holds.
template <class Word>
bool Open(std::span<Word> words, const char* caller, int* width, int* height) {
    if (words.size() < 2) return false;
    *width = words[0];
    *height = words[1];
    // The two header words count too: a 4x3 bitmap needs 14 words.
    if (2 + static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height) <= words.size()) return true;
    QXReport::error("%s: a bitmap of %dx%d does not fit its buffer of %d words. nothing drawn.\n", caller, *width,
                    *height, static_cast<int>(words.size()));
    return false;
}

Bitmap Open(std::span<std::uint16_t> words, const char* caller) {
    Bitmap b;
    // Returning a fresh Bitmap discards the size already read from a bad header, so the null
    // pixels go with size 0.
    if (!Open(words, caller, &b.width, &b.height)) return {};
    b.pixels = words.data() + 2;
    return b;
}

// Calls plot(x, y) for each pixel of the line that lies inside a width x height area. The longer
// axis steps one pixel at a time from (x0, y0); the shorter one follows in 16.16 fixed point.
template <class Plot>
void PlotLine(int x0, int y0, int x1, int y1, int width, int height, Plot plot) {
    if (width <= 0 || height <= 0) return;
    // Straight runs are clipped by clamping both ends: columns -5..3 become 0..3. A single point
    // also ends here, so length below is at least 1 and can be divided by.
    if (x0 == x1 || y0 == y1) {
        const bool vertical = x0 == x1;
        const int fixed = vertical ? x0 : y0;
        if (fixed < 0 || fixed >= (vertical ? width : height)) return;
        const int from = std::max(vertical ? std::min(y0, y1) : std::min(x0, x1), 0);
        const int to = std::min(vertical ? std::max(y0, y1) : std::max(x0, x1), (vertical ? height : width) - 1);
        for (int v = from; v <= to; ++v) vertical ? plot(fixed, v) : plot(v, fixed);
        return;
    }
    // Computed in 64 bits because the difference of two distant int coordinates can overflow.
    const std::int64_t dx = std::int64_t{x1} - x0, dy = std::int64_t{y1} - y0;
    const bool alongX = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t length = alongX ? std::llabs(dx) : std::llabs(dy);
    const std::int64_t majorStart = alongX ? x0 : y0, minorStart = alongX ? y0 : x0;
    const int majorSign = (alongX ? dx : dy) > 0 ? 1 : -1;
    // For (0,0) to (4,2) the step is 32768, half a pixel, giving rows 0, 0, 1, 1, 2.
    const std::int64_t step = (alongX ? dy : dx) * 65536 / length;
    // majorLimit is the last valid coordinate, minorLimit the first invalid one.
    const std::int64_t majorLimit = (alongX ? width : height) - 1, minorLimit = alongX ? height : width;
    // Only the steps whose major coordinate lies inside the area are walked.
    const std::int64_t first = majorSign > 0 ? std::max<std::int64_t>(0, -majorStart)
                                             : std::max<std::int64_t>(0, majorStart - majorLimit);
    // From x -3 to 10 in width 8, first is 3 and last 10, covering columns 0..7. A line wholly
    // outside gets first above last and plots nothing.
    const std::int64_t last = majorSign > 0 ? std::min(length, majorLimit - majorStart)
                                            : std::min(length, majorStart);
    for (std::int64_t i = first; i <= last; ++i) {
        const std::int64_t major = majorStart + i * majorSign;
        // The shift rounds down, so a position just below 0 gives -1 and is rejected; a division
        // would pull it onto row 0.
        const std::int64_t minor = (minorStart * 65536 + i * step) >> 16;
        if (minor < 0 || minor >= minorLimit) continue;
        alongX ? plot(static_cast<int>(major), static_cast<int>(minor))
               : plot(static_cast<int>(minor), static_cast<int>(major));
    }
}

} // namespace

int FillRect16(int left, int top, int right, int bottom, Color16 colour, std::span<std::uint16_t> bitmap) {
    const Bitmap b = Open(bitmap, "FillRect16");
    left = std::max(left, 0);
    top = std::max(top, 0);
    // With an empty bitmap right becomes -1 while left is at least 0, so nothing is filled.
    right = std::min(right, b.width - 1);
    bottom = std::min(bottom, b.height - 1);
    for (int y = top; y <= bottom && left <= right; ++y) std::fill_n(&b.at(left, y), right - left + 1, colour);
    return 1;
}

void DrawLineInBitmap(int x0, int y0, int x1, int y1, Color16 colour, std::span<std::uint16_t> bitmap) {
    const Bitmap b = Open(bitmap, "DrawLineInBitmap");
    PlotLine(x0, y0, x1, y1, b.width, b.height, [&](int x, int y) { b.at(x, y) = colour; });
}

void DrawBlendedLineInBitmap(int x0, int y0, int x1, int y1, std::span<std::uint16_t> bitmap) {
    const Bitmap b = Open(bitmap, "DrawBlendedLineInBitmap");
    PlotLine(x0, y0, x1, y1, b.width, b.height, [&](int x, int y) {
        std::uint16_t& p = b.at(x, y);
        // The mask clears bits that the shift moved into the neighbouring channel. Each half is at
        // most 15, so the sum cannot carry: 0 becomes 0x3DEF and 0x7FFF becomes 0x7BDE.
        p = static_cast<std::uint16_t>(0x3DEF + ((p >> 1) & 0x3DEF));
    });
}

void RestoreLineInBitmap(int x0, int y0, int x1, int y1, std::span<std::uint16_t> bitmap,
                         std::span<const std::uint16_t> source) {
    const Bitmap b = Open(bitmap, "RestoreLineInBitmap");
    int width = 0, height = 0;
    if (!b.pixels || !Open(source, "RestoreLineInBitmap", &width, &height)) return;
    // Both bitmaps are indexed with the same coordinates, so sizes must match exactly. Pass the
    // end points in the order used for drawing, since the truncated step can put a reversed line
    // on other pixels.
    if (width != b.width || height != b.height) {
        QXReport::error("RestoreLineInBitmap: the source is %dx%d, the bitmap %dx%d. nothing restored.\n", width,
                        height, b.width, b.height);
        return;
    }
    PlotLine(x0, y0, x1, y1, b.width, b.height,
             [&](int x, int y) { b.at(x, y) = source[2 + static_cast<std::size_t>(y) * width + x]; });
}
