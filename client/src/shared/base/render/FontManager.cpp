#include "render/FontManager.h"

#include "core/QXReport.h"

void FontManager::startup() { QXReport::message("FontManager::startup: begin.\n"); }
void FontManager::shutdown() { QXReport::message("FontManager::shutdown: begin.\n"); }
