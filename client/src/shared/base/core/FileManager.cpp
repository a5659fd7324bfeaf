#include "core/FileManager.h"

#include "core/QXReport.h"

void FileManager::startup() { QXReport::message("FileManager::startup: begin.\n"); }
void FileManager::shutdown() { QXReport::message("FileManager::shutdown: begin.\n"); }
const char* FileManager::getCDPath() { return ""; }
