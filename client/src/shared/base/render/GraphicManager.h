#pragma once
// Pixel format, the play-window size and the per-frame entry.

class GraphicManager {
public:
    static void startup();
    static void shutdown();
    static void CreateStartupGumps();
    static void DrawFrame();
    static int getGameplayWindowPixelWidth();
    static int getGameplayWindowPixelHeight();
    static void setGameplayWindowPixelWidthAndHeight(int width, int height);
};
