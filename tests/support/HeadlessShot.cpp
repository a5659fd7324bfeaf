/*
 * Walks the PNG chunk by chunk, takes the size from IHDR and joins the IDAT bodies, then unpacks
 * the stored blocks and drops the leading byte of each row. A file that fails one of the size
 * checks comes back as an empty Shot, for which At gives 0 at any position.
 */
#include "support/HeadlessShot.h"

#include "core/ByteOrder.h"
#include "support/TestEnvironment.h"

namespace qxtest {

std::uint16_t Shot::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const std::uint8_t* c = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    // Keeps the top five bits of each channel, which undoes the widening: 31 was stored as 255,
    // and 255 >> 3 is 31 again. Pure red comes out as 0x7C00.
    return static_cast<std::uint16_t>((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | c[2] >> 3);
}

Shot ReadShot(const std::string& path) {
    const std::string png = ReadFile(path);
    Shot shot;
    std::string z;
    // Starts after the 8-byte signature. The 12 bytes besides the body are length, type and
    // checksum; the checksum is skipped unread.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = ReadBE32(reinterpret_cast<const std::uint8_t*>(png.data() + at));
        if (length > png.size() - at - 12) return {};
        const std::string type = png.substr(at + 4, 4);
        const auto* body = reinterpret_cast<const std::uint8_t*>(png.data() + at + 8);
        if (type == "IHDR" && length >= 8) {
            shot.width = static_cast<int>(ReadBE32(body));
            shot.height = static_cast<int>(ReadBE32(body + 4));
        } else if (type == "IDAT") {
            z += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    // After the two-byte stream header: blocks of {final flag, length, its complement, bytes}.
    std::string raw;
    for (std::size_t at = 2; at + 5 <= z.size();) {
        const std::size_t n = static_cast<std::uint8_t>(z[at + 1]) | static_cast<std::uint8_t>(z[at + 2]) << 8;
        raw += z.substr(at + 5, n);
        if (z[at] & 1) break;
        at += 5 + n;
    }
    if (shot.width <= 0 || shot.height <= 0) return {};
    const std::size_t row = static_cast<std::size_t>(shot.width) * 3 + 1;
    if (raw.size() < row * static_cast<std::size_t>(shot.height)) return {};
    for (int y = 0; y < shot.height; ++y)
        shot.rgb.insert(shot.rgb.end(), raw.begin() + static_cast<long>(y * row + 1),
                        raw.begin() + static_cast<long>((y + 1) * row));
    return shot;
}

} // namespace qxtest
