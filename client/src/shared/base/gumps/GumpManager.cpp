#include "gumps/GumpManager.h"

#include "core/QXReport.h"
#include "render/Surfaces.h"

CGump* CGumpManager::textFocusGump = nullptr;
int g_gameAreaX = 0, g_gameAreaY = 0;

void CGumpManager::startup() { QXReport::message("CGumpManager::startup: begin.\n"); }
void CGumpManager::shutdown() { QXReport::message("CGumpManager::shutdown: begin.\n"); }
void CGumpManager::Update() {}
void CGumpManager::SaveDesktop() {}
void CGumpManager::RebuildDC() { CreateBackBuffer(); }
void CGumpManager::DrawAllGumps(const ScreenRect&, bool last) {
    if (last) PresentBackBuffer();
}
CGump* CGumpManager::GetGumpAt(int, int, CGump*, bool) { return nullptr; }
void CGumpManager::EnsureSaveBuffer(std::size_t) {}
bool CGumpManager::IsRestoreQueueActive() { return false; }
void CGumpManager::UpdateRestoreQueue() {}
void CGumpManager::ShowWaitingGump(const char* text, CGump*, int, int, int) {
    QXReport::message("CGumpManager::ShowWaitingGump: %s\n", text ? text : "");
}
