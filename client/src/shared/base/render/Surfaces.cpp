#include "render/Surfaces.h"

#include "platform/display.h"

int g_screenWidth = 640, g_screenHeight = 480;
std::uint16_t* g_backBuffer = nullptr;

bool CreatePrimarySurface() { return platform::EnterFullScreen(640, 480, 16); }
void ReleasePrimarySurface() { platform::LeaveFullScreen(); }
bool IsFullScreenActive() { return platform::IsFullScreen(); }
