#include "audio/MusicManager.h"

#include "core/QXReport.h"

void MusicManager::CMusicManager() { QXReport::message("MusicManager::CMusicManager: begin.\n"); }
void MusicManager::Shutdown() { QXReport::message("MusicManager::Shutdown: begin.\n"); }
bool MusicManager::PlaySong(int, bool, bool) { return false; }
void MusicManager::Update() {}
void MusicManager::NextSong() {}
