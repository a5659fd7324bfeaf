#include "gumps/GumpManager.h"

#include "core/QXReport.h"

CGump* CGumpManager::textFocusGump = nullptr;
int g_gameAreaX = 0, g_gameAreaY = 0;

void CGumpManager::startup() { QXReport::message("CGumpManager::startup: begin.\n"); }
void CGumpManager::shutdown() { QXReport::message("CGumpManager::shutdown: begin.\n"); }
void CGumpManager::Update() {}
void CGumpManager::SaveDesktop() {}
void CGumpManager::RebuildDC() {}
bool CGumpManager::IsRestoreQueueActive() { return false; }
void CGumpManager::UpdateRestoreQueue() {}
void CGumpManager::ShowWaitingGump(const char* text, CGump*, int, int, int) {
    QXReport::message("CGumpManager::ShowWaitingGump: %s\n", text ? text : "");
}
