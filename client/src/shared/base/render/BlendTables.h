#pragma once
// The per-channel blend tables of the effect render modes: 32 x 32 entries indexed by
// destination channel x 32 + source channel (5-bit channels), giving the resulting channel.
#include <array>
#include <cstdint>

using BlendTable = std::array<std::uint16_t, 32 * 32>;

// The table of a render mode's low four bits; mode 0 (no blending) gives a table of zeros.
const BlendTable& BlendTableForMode(int mode);
