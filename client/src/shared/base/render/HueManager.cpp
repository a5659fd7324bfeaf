#include "render/HueManager.h"

#include "core/QXReport.h"

void HueManager::startup() { QXReport::message("HueManager::startup: begin.\n"); }
