#include "render/DrawManager.h"

#include "core/QXReport.h"

void DrawManager::startup() { QXReport::message("DrawManager::startup: begin.\n"); }
void DrawManager::ClearTable() {}
