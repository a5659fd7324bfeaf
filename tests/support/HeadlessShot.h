#pragma once
// A "shot" of the headless backend read back: the frame's pixels in 5:5:5, as the client drew them.
#include <cstdint>
#include <string>
#include <vector>

namespace qxtest {

struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint16_t> pixels; // row by row; empty when the file is not a shot
    std::uint16_t At(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? pixels[static_cast<std::size_t>(y) * width + x] : 0;
    }
};

// The headless backend writes PNGs of stored deflate blocks whose rows have filter byte 0.
Shot ReadShot(const std::string& path);

} // namespace qxtest
