#pragma once
// What the game windows share: drawing the current frame (the minimized picture alone while
// minimized), moving while the left button is held, and closing on a right-button release.
#include "gumps/Gump.h"

#include <cstdint>

// The press state a window keeps between press, mouse updates and release.
struct WindowPress {
    bool leftHeld = false;
    bool dragging = false;
    int clickState = 0; // 0 none, 1 a first press waiting, 2 a second press
    std::uint32_t pressTime = 0;
};

void DrawCurrentFrame(CGump* window, const ScreenRect& clip);
// Counts a press at (x, y): the second within the double-click time is a double click.
void CountPress(CGump* window, WindowPress& press, int x, int y);
// The double-click time has passed after a first press: counting ends and a held button drags.
void EndClickCountOnTimeOut(WindowPress& press);
// With the left button held, a move of more than 4 pixels from the press point starts a drag,
// and the window follows the mouse with the press point kept under it.
void MoveWhileHeld(CGump* window, WindowPress& press, int x, int y);
void CloseOnRightRelease(CGump* window);
// The left release of a text window: a drag ends, a double click restores it when minimized, and
// the mouse is let go.
void ReleaseLeftPress(CGump* window, WindowPress& press);
// The edit lists' mouse: a press counts clicks and brings the list's window up, a move of more than
// 4 pixels from the press while held moves that window, and the release ends both.
struct ListPress {
    WindowPress press;
    bool moved = false;
};
void PressList(CGump* list, ListPress& press, int x, int y);
void DragList(CGump* list, ListPress& press, int x, int y);
void ReleaseList(ListPress& press);
