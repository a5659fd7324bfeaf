#pragma once
// Base of every entry of the draw table.
#include "core/MemoryManager.h"

#include <cstdint>

struct WorldLoc {
    std::int16_t x = 0, y = 0, z = 0;
};

struct ScreenRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CDrawItem : public CValidated {
public:
    ~CDrawItem() override = default;

    ScreenRect rect;
    WorldLoc location;
};
