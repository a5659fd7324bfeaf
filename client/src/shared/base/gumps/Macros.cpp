#include "gumps/Macros.h"

#include "core/CApp.h"

void CApp::LoadMacros() {}
void CApp::SaveMacros() {}
void CApp::UpdateMacros() {}
void CApp::StartMacro(int) {}
int FindMacro(int, bool, bool, bool) { return -1; }
