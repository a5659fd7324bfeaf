/*
 * Turns raw presses, moves and releases into clicks, double clicks and drags for windows and for
 * lists lying inside windows. The caller keeps the press state and passes it to each step: the
 * press fills it, moves and time-outs turn it into a drag, and the release settles it and lets the
 * mouse go.
 */
#include "gumps/WindowClicks.h"

#include "core/Utilities.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/IconSlots.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "render/Surfaces.h"

#include <cstdlib>

namespace {

constexpr int kDragThreshold = 4;

} // namespace

void DrawCurrentFrame(CGump* window, const ScreenRect& clip) {
    if (!window->visible) return;
    if (!window->minimized) {
        // The qualified call skips virtual dispatch, so a window's own Draw can call this function
        // without recursing.
        window->CGump::Draw(clip);
        return;
    }
    // The minimized picture is frame 1, drawn without the children.
    SetBlitTarget(g_backBuffer, g_screenWidth, g_drawBase);
    window->BlitFrame(window->Frame(1), clip, window->IsColorKeyed());
}

void CountPress(CGump* window, WindowPress& press, int x, int y) {
    const std::uint32_t now = platform::GetTickCount();
    window->pressX = x;
    window->pressY = y;
    press.leftHeld = true;
    // Unsigned subtraction keeps the interval right when the tick count wraps. A press after a
    // double click starts again at 1.
    press.clickState = press.clickState == 1 && now - press.pressTime <= platform::GetDoubleClickTime() ? 2 : 1;
    press.pressTime = now;
}

void EndClickCountOnTimeOut(WindowPress& press) {
    if (press.clickState != 1 || platform::GetTickCount() - press.pressTime <= platform::GetDoubleClickTime()) return;
    press.clickState = 0;
    // Holding the button past the double-click time starts a drag even without movement.
    if (press.leftHeld) press.dragging = true;
}

void MoveWhileHeld(CGump* window, WindowPress& press, int x, int y) {
    ResetCursorForType(0);
    if (!press.leftHeld) return;
    if (!press.dragging && (std::abs(x - window->pressX) > kDragThreshold || std::abs(y - window->pressY) > kDragThreshold)) {
        press.dragging = true;
        press.clickState = 0;
    }
    // The press point is relative to the window, so it needs no update once the window has moved.
    if (press.dragging) window->MoveBy(x - window->pressX, y - window->pressY, true);
}

void CloseOnRightRelease(CGump* window) {
    MouseManager::SetCapture(nullptr);
    CGumpManager::DeleteGump(window);
}

void ReleaseLeftPress(CGump* window, WindowPress& press) {
    press.leftHeld = false;
    if (press.dragging) {
        // A drag's release never counts as a double click. A plain first click keeps state 1, so a
        // second press can still complete it.
        press.dragging = false;
    } else if (press.clickState == 2) {
        press.clickState = 0;
        if (window->minimized) RestoreGump(window);
    }
    MouseManager::SetCapture(nullptr);
}

void PressList(CGump* list, ListPress& p, int x, int y) {
    CountPress(list, p.press, x, y);
    p.moved = false;
    list->BringToFront(false);
}

void DragList(CGump* list, ListPress& p, int x, int y) {
    if (!p.press.leftHeld) return;
    if (!p.moved && (std::abs(x - list->pressX) > kDragThreshold || std::abs(y - list->pressY) > kDragThreshold)) {
        p.moved = true;
        p.press.clickState = 0;
    }
    // The parent moves and carries the list along, so the list's press point stays valid.
    if (p.moved && list->parent) list->parent->MoveBy(x - list->pressX, y - list->pressY, true);
}

void ReleaseList(ListPress& p) {
    p.press.leftHeld = false;
    if (p.press.dragging || p.press.clickState == 2) {
        p.press.dragging = false;
        p.press.clickState = 0;
    }
    MouseManager::SetCapture(nullptr);
}
