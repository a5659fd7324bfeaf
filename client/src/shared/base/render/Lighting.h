#pragma once
// Light levels, light sources and the shade tables.
#include "render/DrawItem.h"

class thelightthingie {
public:
    static void startup();
    static void shutdown();
    // Light one just-drawn dirty rectangle (play-window pixels).
    static void LightRectColored(const ScreenRect& rect);
    static void LightRectMono(const ScreenRect& rect);
};

// The global and the second light level back to 0 (world reset).
void ResetLightLevels();
