#pragma once
// The back buffer and presenting it in a window or in full screen.
#include "platform/display.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Size of the back buffer in pixels (the window's client area, or the full-screen mode).
extern int g_screenWidth, g_screenHeight;
extern std::uint16_t* g_backBuffer;
// Where the piece being drawn lives: its play-window pixel (x, y) is g_backBuffer element
// g_drawBase + y * g_screenWidth + x. The world and gump passes set it to the ring offset, or to
// the ring offset less the buffer size for pieces past the ring seam, and put it back to 0.
extern std::ptrdiff_t g_drawBase;

inline std::uint16_t* BackBufferPixel(int x, int y) {
    return g_backBuffer + (g_drawBase + static_cast<std::ptrdiff_t>(y) * g_screenWidth + x);
}

// A top-down 16-bit bitmap in the back buffer's pixel format.
struct Dib16 {
    int width = 0, height = 0;
    platform::PixelFormat format = platform::PixelFormat::RGB555;
    std::vector<std::uint16_t> pixels;
};

// The pixel format the back buffer holds (5:6:5 with use565).
platform::PixelFormat BackBufferFormat();
std::unique_ptr<Dib16> CreateDibSection16(int width, int height, std::uint16_t** pixels);
// Copies the bitmap's rectangle from (sourceX, sourceY) to (x, y) of the screen's blit target.
void BlitBitmap(int x, int y, int width, int height, const Dib16& bitmap, int sourceX, int sourceY);
// (Re)creates the back buffer at the screen size, cleared, with the whole play window dirty.
void CreateBackBuffer();
void DeleteBackBufferBitmap();

// Enters full screen; false (nothing changed) when no display mode could be set.
bool CreatePrimarySurface();
void ReleasePrimarySurface();
bool IsFullScreenActive();

// Copies count back-buffer pixels from bufferIndex to the surface from linear screen index
// screenIndex; a piece that reaches the end of a screen row continues on the next surface row.
void CopyToSurface(std::uint16_t* surface, const std::uint16_t* buffer, int screenIndex, int bufferIndex,
                   int pitchPixels, int count);
// The same, widening 5:5:5 to 5:6:5.
void CopyToSurface555To565(std::uint16_t* surface, const std::uint16_t* buffer, int screenIndex, int bufferIndex,
                           int pitchPixels, int count);
// The ring start as the screen sees it: screen pixel (c, r) shows back-buffer element
// (d + r * W + c) mod W * H.
int ScreenRingStart();
// Shows the back buffer, unrolling the ring; under the surface lock.
void PresentBackBuffer();
