#include "world/PathManager.h"

#include "core/QXReport.h"

void PathManager::startup() { QXReport::message("PathManager::startup: begin.\n"); }
void PathManager::shutdown() { QXReport::message("PathManager::shutdown: begin.\n"); }
