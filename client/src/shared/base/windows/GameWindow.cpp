/*
 * Counts presses by time and distance so that a window can tell a single click, a double click and
 * a drag apart, and tests frame bitmaps for the pixel under the mouse.
 */
#include "windows/GameWindow.h"

#include "gumps/Gump.h"
#include "platform/clock.h"
#include "platform/window.h"

#include <cstdlib>

void ClickTiming::Press(int x, int y) {
    held = true;
    if (state == 1) {
        state = 2;
    } else {
        state = 1;
        firstClick = platform::GetTickCount();
    }
    pressX = x;
    pressY = y;
}

ClickTiming::Tick ClickTiming::OnTick() {
    if (state != 1 || platform::GetTickCount() - firstClick <= platform::GetDoubleClickTime()) return Tick::Nothing;
    state = 0;
    if (held) {
        dragStarted = true;
        return Tick::StartDrag;
    }
    return Tick::SingleClick;
}

bool ClickTiming::MovedAway(int x, int y) const { return std::abs(x - pressX) > 4 || std::abs(y - pressY) > 4; }

// Without a drag the state is left alone, so the caller can still find 2 for a double click and
// must reset it.
bool ClickTiming::Release() {
    held = false;
    if (!dragStarted) return false;
    dragStarted = false;
    state = 0;
    return true;
}

bool FramePixelHit(const CGump& window, int x, int y) {
    const FrameBitmap* bitmap = window.Frame(window.currentFrame);
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return false;
    return bitmap->Pixels()[y * bitmap->width + x] != 0;
}
