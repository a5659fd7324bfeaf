#pragma once
// Target requests from the server and their answers.
#include <cstdint>

// What the player targeted last: the target response and the macros read it.
struct LastTarget {
    enum Kind : std::int32_t { None = 0, Object = 1, Location = 2, Static = 3 };
    std::int32_t kind = None;
    std::uint32_t serial = 0;
    std::int16_t x = 0, y = 0, z = 0;
    std::uint16_t graphic = 0;
};
extern LastTarget g_lastTarget;

void SendTargetCancel();
