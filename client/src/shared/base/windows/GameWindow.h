#pragma once
// What the game windows share beside gumps/WindowClicks.h: the click timing of a press, a pending
// click and a drag, and the bitmap hit test.
#include <cstdint>

class CGump;

// A press sets state 1, or 2 when a click is pending (a double click). The window's mouse tick turns
// a pending press into a single click, or into the start of a drag while the button is held, once
// the system double-click time has passed; a move of more than 4 pixels starts the drag at once.
struct ClickTiming {
    enum class Tick { Nothing, SingleClick, StartDrag };

    int state = 0;
    std::uint32_t firstClick = 0;
    int pressX = 0, pressY = 0;
    bool held = false;
    bool dragStarted = false;
    bool suppressed = false;

    void Press(int x, int y);
    // What the tick makes of a pending single press.
    Tick OnTick();
    // More than 4 pixels from the press point on either axis.
    bool MovedAway(int x, int y) const;
    // The release of a press: held and the drag end; true when the press had started a drag.
    bool Release();
};

// A non-zero pixel of the current frame under the window point.
bool FramePixelHit(const CGump& window, int x, int y);
