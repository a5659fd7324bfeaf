#pragma once
// Code tables of the MPEG-1 video standard used by the type 4 coefficient code: the DC-size codes,
// the intra run/level codes for the coefficients after the first, and the default intra matrix.
#include <array>
#include <cstdint>
#include <span>

struct ZfCodeEntry {
    const char* bits; // the code's bits, most significant first; blanks are for reading only
    std::uint8_t run;
    std::uint8_t level; // for DC-size tables: the size
};

inline constexpr const char* kZfEndOfBlockBits = "10";
inline constexpr const char* kZfEscapeBits = "000001";

std::span<const ZfCodeEntry> ZfDcSizeLuminanceCodes();
std::span<const ZfCodeEntry> ZfDcSizeChrominanceCodes();
// The 111 run/level codes, each followed in the stream by a sign bit.
std::span<const ZfCodeEntry> ZfRunLevelCodes();
// Row by row as the standard lists it.
extern const std::array<std::uint8_t, 64> kZfDefaultIntraMatrix;
