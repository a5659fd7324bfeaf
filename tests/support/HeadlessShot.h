#pragma once
// A "shot" of the headless backend read back: the frame as the client drew it.
#include <cstdint>
#include <string>
#include <vector>

namespace qxtest {

struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb; // 8-bit RGB rows, top down; empty when the file is not a shot
    // The pixel as the 15-bit colour the client drew (the shot widens 5 bits as v << 3 | v >> 2);
    // 0 outside the frame.
    std::uint16_t At(int x, int y) const;
};

// The headless backend writes PNGs of stored deflate blocks whose rows have filter byte 0.
Shot ReadShot(const std::string& path);

} // namespace qxtest
