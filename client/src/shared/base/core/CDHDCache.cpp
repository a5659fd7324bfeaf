#include "core/CDHDCache.h"

#include "core/QXReport.h"

bool shutdownSequenceStarted = false;

void CDHDCache::startup() { QXReport::message("CDHDCache::startup: begin.\n"); }
void CDHDCache::shutdown() { QXReport::message("CDHDCache::shutdown: begin.\n"); }
void CDHDCache::Init() {}
void CVersionManager::startup() { QXReport::message("CVersionManager::startup: begin.\n"); }
void LoadVersionFile() {}
