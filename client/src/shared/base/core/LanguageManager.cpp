#include "core/LanguageManager.h"

#include "core/QXReport.h"

void LanguageManager::startup() { QXReport::message("LanguageManager::startup: begin.\n"); }
void LanguageManager::shutdown() { QXReport::message("LanguageManager::shutdown: begin.\n"); }
