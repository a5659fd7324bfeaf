#include "world/ObjectManager.h"

#include "core/QXReport.h"

void CObjectManager::startup() { QXReport::message("CObjectManager::startup: begin.\n"); }
void CObjectManager::shutdown() { QXReport::message("CObjectManager::shutdown: begin.\n"); }
void CObjectManager::AgeSavedTexts() {}
void CObjectManager::UpdateMovement() {}
void CObjectManager::DeleteAll() {}
