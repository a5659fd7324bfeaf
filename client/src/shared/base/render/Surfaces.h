#pragma once
// The back buffer and presenting it in a window or in full screen.
#include <cstdint>

// Size of the back buffer in pixels (the window's client area, or the full-screen mode).
extern int g_screenWidth, g_screenHeight;
extern std::uint16_t* g_backBuffer;

bool CreatePrimarySurface();
void ReleasePrimarySurface();
bool IsFullScreenActive();
