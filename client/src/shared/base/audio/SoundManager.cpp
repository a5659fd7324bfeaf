#include "audio/SoundManager.h"

#include "core/QXReport.h"

void SoundManager::CSoundManager() { QXReport::message("SoundManager::CSoundManager: begin.\n"); }
void SoundManager::shutdown() { QXReport::message("SoundManager::shutdown: begin.\n"); }
void SoundManager::Init(platform::WindowHandle) {}
void SoundManager::Update() {}
