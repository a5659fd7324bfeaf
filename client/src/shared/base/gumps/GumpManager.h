#pragma once
// The top-level gumps, focus, drawing over the world and the saved desktop.
#include "render/DrawItem.h"

#include <cstddef>

class CGump;

class CGumpManager {
public:
    static void startup();
    static void shutdown();
    static void Update();
    static void SaveDesktop();
    static void RebuildDC();
    // Draws every gump over the world in rect; with last, presents the back buffer.
    static void DrawAllGumps(const ScreenRect& rect, bool last);
    static CGump* GetGumpAt(int x, int y, CGump* excluded = nullptr, bool barkFilter = false);
    // Makes the buffer that keeps the world pixels under the gumps hold at least bytes.
    static void EnsureSaveBuffer(std::size_t bytes);
    static bool IsRestoreQueueActive();
    static void UpdateRestoreQueue();
    static void ShowWaitingGump(const char* text, CGump* waitedFor, int a, int b, int c);

    static CGump* textFocusGump;
};

// Screen position of the world view's top-left pixel.
extern int g_gameAreaX, g_gameAreaY;
