#pragma once
// A cleared pixel buffer that text is drawn into, and what the tests read back from it.
#include "render/DrawItem.h"
#include "render/PixelFormat.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

// Found by argument lookup from inside the test macros.
inline std::ostream& operator<<(std::ostream& o, const ScreenRect& r) {
    return o << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

// A pixel buffer to draw into, cleared to 0.
struct Canvas {
    int width, height;
    std::vector<Color16> pixels;
    Canvas(int w = 64, int h = 32) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0) {}
    ScreenRect all() const { return {0, 0, width, height}; }
    Color16 at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Left, top, right and bottom (exclusive) of the drawn pixels; all 0 when none.
    ScreenRect ink() const {
        ScreenRect r{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y)) r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
        return r.right == 0 ? ScreenRect{} : r;
    }
    // The drawn pixels as rows of '#' and '.', from row `top` on.
    std::vector<std::string> rows(int top, int count, int left = 0, int columns = 12) const {
        std::vector<std::string> out;
        for (int y = top; y < top + count; ++y) {
            std::string r;
            for (int x = left; x < left + columns; ++x) r += at(x, y) ? '#' : '.';
            out.push_back(r);
        }
        return out;
    }
    int columnsWithInk() const {
        int n = 0;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                if (at(x, y)) {
                    ++n;
                    break;
                }
        return n;
    }
};
