#pragma once
// The top-level gumps, focus, drawing over the world and the saved desktop.

class CGump;

class CGumpManager {
public:
    static void startup();
    static void shutdown();
    static void Update();
    static void SaveDesktop();
    static void RebuildDC();
    static bool IsRestoreQueueActive();
    static void UpdateRestoreQueue();
    static void ShowWaitingGump(const char* text, CGump* waitedFor, int a, int b, int c);

    static CGump* textFocusGump;
};

// Screen position of the world view's top-left pixel.
extern int g_gameAreaX, g_gameAreaY;
