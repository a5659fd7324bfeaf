#include "world/RegionManager.h"

#include "core/QXReport.h"

void RegionManager::startup() { QXReport::message("RegionManager::startup: begin.\n"); }
