// Login-server lists, the speech queue, word and ignore lists and character data.
#include "core/CApp.h"

std::vector<std::u16string> CApp::obsceneWords;

void CApp::LoadCharData() {}
void CApp::LoadLists() {}
void CApp::DrainSpeechQueue() {}
void CApp::ToggleWarMode(int) {}
void CApp::RedrawInputLine() {}
