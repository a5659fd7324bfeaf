#include "render/GraphicManager.h"

#include "core/QXReport.h"

namespace {
int g_playWidth = 640, g_playHeight = 480;
}

void GraphicManager::startup() { QXReport::message("GraphicManager::startup: begin.\n"); }
void GraphicManager::shutdown() { QXReport::message("GraphicManager::shutdown: begin.\n"); }
void GraphicManager::CreateStartupGumps() {}
void GraphicManager::DrawFrame() {}
int GraphicManager::getGameplayWindowPixelWidth() { return g_playWidth; }
int GraphicManager::getGameplayWindowPixelHeight() { return g_playHeight; }

void GraphicManager::setGameplayWindowPixelWidthAndHeight(int width, int height) {
    if ((width == 640 && height == 480) || (width == 800 && height == 600)) {
        g_playWidth = width;
        g_playHeight = height;
    }
}
