#pragma once
// Colour conversion of decoded macroblocks into display pixels, through tables built once per
// movie: the JFIF coefficients on samples coded around 128, and BT.601 on plain samples with
// brightness. Output is a 16-bit pixel per frame pixel, or with doubled width a 32-bit pair whose
// two halves carry a two-pixel dither.
#include <array>
#include <cstddef>
#include <cstdint>

struct ZfPixelFormat {
    int redBits = 5, greenBits = 6, blueBits = 5;
    int redShift = 11, greenShift = 5, blueShift = 0;
    int ChannelSum() const { return redBits + greenBits + blueBits; }
};

struct ZfColourTables {
    std::array<std::uint32_t, 128> TY{}, TCb{}, TCr{};
    std::array<std::uint32_t, 512> Rt{}, Gt{}, Bt{};
    std::array<std::int32_t, 256> CrR{}, CbB{}, CbG{}, CrG{};
    bool doubled = false;
};

// The module's tables, shared by every decoding.
extern ZfColourTables g_zfColour;

void ZfBuildColourTables(const ZfPixelFormat& format, int brightness, bool doubled);

// One JFIF table entry for channel values R, G, B: the rounded colour in the low half, the
// truncated one in the high half.
std::uint32_t ZfPackJfif(const ZfPixelFormat& format, int r, int g, int b);

// A decoded macroblock in units of two pixel levels: 16 x 16 luminance, 8 x 8 chrominance.
struct ZfMacroblockSamples {
    std::int32_t y[16][16];
    std::int32_t cb[8][8];
    std::int32_t cr[8][8];
};

// Converts a whole macroblock, row by row, each output row pitchBytes below the previous one.
void ZfConvertMacroblockJfif(const ZfMacroblockSamples& s, std::uint8_t* out, std::ptrdiff_t pitchBytes);
void ZfConvertMacroblockBt601(const ZfMacroblockSamples& s, std::uint8_t* out, std::ptrdiff_t pitchBytes);

// The 7-bit code of a flat macroblock's signed byte value under the frame's D[0].
int ZfFlatCode(std::int32_t d0, std::int8_t value);
// Fills the four 8 x 8 quarters (top left, top right, bottom left, bottom right) of a flat macroblock.
void ZfFillFlatMacroblock(const std::int8_t y[4], std::int8_t cb, std::int8_t cr, std::int32_t d0, std::uint8_t* out,
                          std::ptrdiff_t pitchBytes);
