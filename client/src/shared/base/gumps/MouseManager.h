#pragma once
// The mouse: position, capture, routing of buttons to gumps, the cursor shape and the software
// cursor drawn from game art.
#include "core/SharedTypes.h"
#include "platform/sync.h"

class CGump;

class MouseManager {
public:
    // Rows of the cursor table: 0 .. 22 the war-mode set, 23 .. 45 the same meanings outside it.
    static constexpr int kCursorCount = 46;
    static constexpr int kPeaceOffset = 23;
    static constexpr int kDefaultCursor = 17;
    static constexpr int kTargetCursor = 19;
    static constexpr int kBusyCursor = 20;

    static void startup();
    static void shutdown();
    static void LoadCursors();
    static void EnableSoftwareCursor(bool on);

    static void SetCapture(CGump* gump);
    static CGump* GetCapture();
    // A gump being deleted lets go of the capture.
    static void ForgetGump(CGump* gump);

    // The hot point in client pixels.
    static void GetPosition(int* x, int* y);
    // The requested cursor id.
    static int GetCursor();
    // The cursor in use (-1 before the first choice).
    static int GetCurrentCursor();
    static void GetDrawnCursorSize(int* width, int* height);
    static void SetCursor(CursorID id);
    static void PushBusy();
    static void PopBusy();
    static bool IsCursorChanged();

    static void OnLButtonDown(int x, int y);
    static void OnLButtonUp(int x, int y);
    static void OnRButtonDown(int x, int y);
    static void OnRButtonUp(int x, int y);
    // From the timer thread: a new mouse point.
    static void OnMouseMove(int x, int y);
    // The per-tick routing of drag, hover and tick notifications.
    static void Update();
    // Asks the server for help on the object the mouse rests on, and closes the help text the
    // mouse has left.
    static void UpdateHelpHovering();
    static void UpdateCursorShape();

    // Screen direction 0 .. 7 of the hot point from the game-view centre; -1 when anywhere is false
    // and the point is outside the game area.
    static int GetDirectionFromCenter(bool anywhere);
    // Inside the walking ellipse round the centre (outside it the player runs).
    static bool IsNearCenter();

    // The software cursor: the timer path draws on the screen through the save and compose
    // bitmaps; around presenting, TrackCursor puts the cursor into the back buffer and
    // RestoreBackground takes it out again.
    static void DrawCursor(bool takeScreenLock);
    static void TrackCursor();
    static void RestoreBackground();
    // Makes the map-tinted set the first time it is needed (outside war mode on a map other than 0).
    static void MakeFacetCursors();
    // The back-buffer pixels under the cursor of the frame go to the save bitmap; the cursor's
    // non-zero pixels are then written over them.
    static void SaveBackBufferUnderCursor();
    static void PutCursorPixels();

    // The main thread hands the timer thread what it needs of the game state (war mode, the game
    // area, the map number), so the timer never reads the player object or the play-window size.
    static void PublishViewState();

    // Guards presenting, the window/full-screen switch, the software cursor and the timer's end.
    // Re-entrant: the present path holds it while TrackCursor draws.
    static platform::CriticalSection surfaceLock;
};

// Map x and y of the land tile under a play-window point, or -1, -1.
void GetLocationAtScreenPoint(int x, int y, int* mapX, int* mapY);
