// Writes a captured frame as an uncompressed PNG (stored deflate blocks), enough for screenshots.
#include "platform/headless.h"

#include <array>
#include <cstdio>
#include <vector>

namespace platform::headless {
namespace {

// Inverting on entry and exit lets a caller pass one call's result as crc to continue over further
// bytes. The table is built once, on the first call.
std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // Works from the low bit up: for i = 128 seven shifts leave 1, and the eighth turns it
            // into 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The length counts the body alone, while the CRC covers type and body, hence the joined copy. The
// type must have four characters.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
    put32(out, static_cast<std::uint32_t>(body.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, crc32(typed.data(), typed.size()));
}

// Widens each channel by repeating its top bits in the low ones, so full scale stays full: 31
// becomes 248 | 7 = 255. Any format but RGB565 is read as 5-5-5 with the top bit ignored.
std::array<std::uint8_t, 3> toRgb(std::uint16_t p, PixelFormat f) {
    int r, g, b;
    if (f == PixelFormat::RGB565) {
        r = (p >> 11) & 0x1F; g = (p >> 5) & 0x3F; b = p & 0x1F;
        return {static_cast<std::uint8_t>(r << 3 | r >> 2), static_cast<std::uint8_t>(g << 2 | g >> 4),
                static_cast<std::uint8_t>(b << 3 | b >> 2)};
    }
    r = (p >> 10) & 0x1F; g = (p >> 5) & 0x1F; b = p & 0x1F;
    return {static_cast<std::uint8_t>(r << 3 | r >> 2), static_cast<std::uint8_t>(g << 3 | g >> 2),
            static_cast<std::uint8_t>(b << 3 | b >> 2)};
}

} // namespace

bool WriteFramePng(const Frame& frame, const std::string& path) {
    if (frame.width <= 0 || frame.height <= 0) return false;
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(frame.height) * (frame.width * 3 + 1));
    for (int y = 0; y < frame.height; ++y) {
        // Each row starts with filter type 0, meaning its bytes are stored unfiltered.
        raw.push_back(0);
        for (int x = 0; x < frame.width; ++x) {
            auto rgb = toRgb(frame.at(x, y), frame.format);
            raw.insert(raw.end(), rgb.begin(), rgb.end());
        }
    }
    std::vector<std::uint8_t> z{0x78, 0x01};
    // Adler-32 of the uncompressed rows, which closes the zlib stream.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block's length has 16 bits, so the data is split: 640x480 gives 480 * 1921 = 922080
    // bytes, which is 14 full blocks and one of 4590.
    for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        const bool last = pos + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n & 0xFF));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length is followed by its complement, both low byte first, unlike the big-endian
        // checksum below.
        z.push_back(static_cast<std::uint8_t>(~n & 0xFF));
        z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
        if (last) break;
    }
    put32(z, (b << 16) | a);

    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, static_cast<std::uint32_t>(frame.width));
    put32(ihdr, static_cast<std::uint32_t>(frame.height));
    // Eight bits per channel, RGB colour, standard compression and filtering, no interlacing.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // Closing comes first so that the file is closed after a short write too, and a failure while
    // flushing also counts.
    return std::fclose(f) == 0 && ok;
}

} // namespace platform::headless
