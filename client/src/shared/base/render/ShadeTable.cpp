#include "render/ShadeTable.h"

std::uint8_t g_shadeTable[kShadeLevels][32];

void BuildShadeTables() {
    for (int level = 0; level < kShadeLevels; ++level)
        for (int c = 0; c < 32; ++c) g_shadeTable[level][c] = static_cast<std::uint8_t>(c * (32 - level) / 32);
}

namespace {
const bool g_shadeBuilt = (BuildShadeTables(), true);
} // namespace
