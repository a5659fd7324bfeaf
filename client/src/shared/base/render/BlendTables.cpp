/*
 * Builds 32x32 lookup tables at compile time for combining two 5-bit channel values, and picks one
 * by mode. An entry sits at d * 32 + s, so swapping the operands matters for the two subtractions.
 */
#include "render/BlendTables.h"

#include <algorithm>

namespace {

enum BlendKind { kZero, kMultiply, kAdd, kMix1, kMix2, kMix4, kDestLessSource, kSourceLessDest, kKinds };

constexpr int Entry(BlendKind kind, int d, int s) {
    // For d 16 and s 8 the product is 4, so kAdd gives 24, kMix1 28, kMix2 16 and kMix4 10. Two
    // full values multiply to 30, not 31.
    const int product = (d * s) >> 5;
    switch (kind) {
    case kMultiply: return product;
    case kAdd: return std::min(d + s, 31);
    case kMix1: return std::min(d + s + product, 31);
    case kMix2: return std::min((d + s) / 2 + product, 31);
    case kMix4: return std::min((d + s) / 4 + product, 31);
    case kDestLessSource: return std::max(d - s, 0);
    case kSourceLessDest: return std::max(s - d, 0);
    default: return 0;
    }
}

constexpr std::array<BlendTable, kKinds> BuildBlendTables() {
    std::array<BlendTable, kKinds> tables{};
    for (int kind = 0; kind < kKinds; ++kind)
        for (int d = 0; d < 32; ++d)
            for (int s = 0; s < 32; ++s)
                tables[kind][d * 32 + s] = static_cast<std::uint16_t>(Entry(static_cast<BlendKind>(kind), d, s));
    return tables;
}

constexpr std::array<BlendTable, kKinds> g_blendTables = BuildBlendTables();

// Low four bits of the mode to its table.
constexpr BlendKind kModeKinds[16] = {kZero, kMultiply, kAdd, kMix1, kMix2, kMix4, kDestLessSource, kSourceLessDest,
                                      kMultiply, kMultiply, kMultiply, kMultiply, kMultiply, kMultiply, kMultiply, kMultiply};

} // namespace

// The mask keeps any mode inside the 16 entries: 0x12 selects kAdd.
const BlendTable& BlendTableForMode(int mode) { return g_blendTables[kModeKinds[mode & 0xF]]; }
