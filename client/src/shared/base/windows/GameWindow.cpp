#include "windows/GameWindow.h"

#include "core/Utilities.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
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

bool ClickTiming::Release() {
    held = false;
    if (!dragStarted) return false;
    dragStarted = false;
    state = 0;
    return true;
}

void DrawCurrentFrame(CGump& window, const ScreenRect& clip) {
    window.currentFrame = window.minimized && window.Frame(1) ? 1 : 0;
    window.CGump::Draw(clip);
}

void MoveWhileHeld(CGump& window, ClickTiming& click, int x, int y) {
    ResetCursorForType(0);
    if (!click.held) return;
    if (click.state != 0 && !click.dragStarted) {
        if (!click.MovedAway(x, y)) return;
        click.dragStarted = true;
        click.state = 0;
    }
    CGump& moved = window.parent ? *window.parent : window;
    moved.MoveBy(x - click.pressX, y - click.pressY, true);
}

void CloseOnRightRelease(CGump& window) {
    platform::ReleaseCapture();
    CGumpManager::DeleteGump(&window);
}

void CloseOnRButtonUp(CGump& window) { CGumpManager::DeleteGump(&window); }

bool FramePixelHit(const CGump& window, int x, int y) {
    const FrameBitmap* bitmap = window.Frame(window.currentFrame);
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return false;
    return bitmap->Pixels()[y * bitmap->width + x] != 0;
}
