/*
 * Outlines drawn text in place, in a single pass over the bitmap.
 */
#include "gumps/TextOutline.h"

#include <cstddef>

void OutlineText(Color16* pixels, int width, int height, Color16 colour) {
    if (!pixels) return;
    auto at = [&](int x, int y) -> Color16& { return pixels[static_cast<std::ptrdiff_t>(y) * width + x]; };
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x) {
            if (at(x, y) != 0) continue;
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    const Color16 n = at(x + dx, y + dy);
                    // Pixels of the outline colour do not count as text; otherwise the outline
                    // just written would spread along the scan.
                    edge = n != 0 && n != colour;
                }
            if (edge) at(x, y) = colour;
        }
}
