#include "gumps/MouseManager.h"

#include "core/QXReport.h"

platform::CriticalSection MouseManager::surfaceLock;

namespace {
int g_x = 0, g_y = 0;
}

void MouseManager::startup() { QXReport::message("MouseManager::startup: begin.\n"); }
void MouseManager::shutdown() { QXReport::message("MouseManager::shutdown: begin.\n"); }
void MouseManager::LoadCursors() {}
void MouseManager::EnableSoftwareCursor(bool) {}
void MouseManager::Update() {}
void MouseManager::SetCursor(int) {}
void MouseManager::OnLButtonDown(int, int) {}
void MouseManager::OnLButtonUp(int, int) {}
void MouseManager::OnRButtonDown(int, int) {}
void MouseManager::OnRButtonUp(int, int) {}

void MouseManager::OnMouseMove(int x, int y) {
    g_x = x;
    g_y = y;
}

void MouseManager::GetPosition(int* x, int* y) {
    *x = g_x;
    *y = g_y;
}

void MouseManager::UpdateCursorShape() {}
bool MouseManager::IsCursorChanged() { return false; }
void MouseManager::DrawCursor(bool) {}
void MouseManager::TrackCursor() {}
void MouseManager::RestoreBackground() {}

void GetLocationAtScreenPoint(int, int, int* mapX, int* mapY) {
    *mapX = -1;
    *mapY = -1;
}
