#pragma once
// The mouse, the cursors and the surface lock.
#include "platform/sync.h"

class MouseManager {
public:
    static void startup();
    static void shutdown();
    static void LoadCursors();
    static void EnableSoftwareCursor(bool on);
    static void Update();
    static void SetCursor(int id);
    static void OnLButtonDown(int x, int y);
    static void OnLButtonUp(int x, int y);
    static void OnRButtonDown(int x, int y);
    static void OnRButtonUp(int x, int y);
    static void OnMouseMove(int x, int y);
    static void GetPosition(int* x, int* y);
    static void UpdateCursorShape();
    static bool IsCursorChanged();
    static void DrawCursor(bool draw);
    // Before and after presenting: draws the software cursor into the back buffer, then puts
    // back the pixels under it.
    static void TrackCursor();
    static void RestoreBackground();

    // Guards presenting, the window/full-screen switch, the software cursor and the timer's end.
    static platform::CriticalSection surfaceLock;
};

// Map x and y of the land tile under a play-window point, or -1, -1.
void GetLocationAtScreenPoint(int x, int y, int* mapX, int* mapY);
