#pragma once
// Pixel format, the palette and grey lookup, the play-window size and the per-frame entry.
#include "render/Blitters.h"

#include <cstdint>

class CMapGump;

class GraphicManager {
public:
    static void startup();
    static void shutdown();
    static void LoadAnimInfo();
    static void CreateStartupGumps();
    static void DrawFrame();
    // One fade step: every channel of count back-buffer pixels loses one step.
    static void DarkenSpan(std::uint16_t* pixels, int count);
    // Play-window pixel of a tile's corner at height 0.
    static void TileToScreen(int tileX, int tileY, int* x, int* y);
    // The art of a land tile, or the art of 0 when it is missing.
    static ArtItem GetLandArt(int id);

    static int getGameplayWindowPixelWidth();
    static int getGameplayWindowPixelHeight();
    static int getGameplayWindowHalfWidth();
    static int getGameplayWindowHalfHeight();
    static void setGameplayWindowPixelWidthAndHeight(int width, int height);

    static CMapGump* pMapGump;
};

struct PaletteEntry {
    std::uint8_t red = 0, green = 0, blue = 0;
};

// 8-bit channels to a 5:5:5 pixel.
constexpr std::uint16_t MakeColor16(int r, int g, int b) {
    return static_cast<std::uint16_t>((((r & 0xFF) >> 3) << 10) | (((g & 0xFF) >> 3) << 5) | ((b & 0xFF) >> 3));
}

extern PaletteEntry g_palette[256];
extern bool g_is8BitDesktop;
// Grey of every 15-bit colour.
extern std::uint16_t g_greyTable[32768];
// Death fade: 0 none, else the frame of the fade (1 .. 31).
extern std::int32_t g_deathFadeFrame;
// Frames per tile walking and running, per body 0 .. 999.
extern std::int8_t MovesPerTile[1000][2];
