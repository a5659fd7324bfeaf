/*
 * A press raises the box and records the point pressed; each drag step moves the box by the
 * pointer's distance from that point, until the left release ends the drag and drops the mouse
 * capture.
 */
#include "login/DialogBoxGump.h"

#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"

bool CDialogBoxGump::IsPointInside(int px, int py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CDialogBoxGump::OnLButtonDown(int px, int py) {
    BringToFront(false);
    dragging = 1;
    pressX = px;
    pressY = py;
}

void CDialogBoxGump::OnLButtonUp(int, int) {
    dragging = 0;
    MouseManager::SetCapture(nullptr);
}

void CDialogBoxGump::OnRButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    if (closesOnRightRelease) CGumpManager::DeleteGump(this);
}

void CDialogBoxGump::HandleMouseDrag(int px, int py) {
    if (dragging) MoveBy(px - pressX, py - pressY, true);
}
