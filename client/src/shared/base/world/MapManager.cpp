#include "world/MapManager.h"

#include "core/QXReport.h"

void MapManager::startup() { QXReport::message("MapManager::startup: begin.\n"); }
void MapManager::Reset() {}
