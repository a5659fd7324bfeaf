#include "core/Config.h"

#include "core/CApp.h"
#include "core/QXReport.h"

namespace cfg {
bool UnicodeSpeech = false;
bool MouseThread = true;
bool FullScreen = false;
bool AllowWindowResize = true;
char GamePlayWindowSize[512] = "640x480";
bool FrameSkipping = false;
bool ShowIntroAnim = false;
bool ClientFirstLaunch = true;
bool HoldTabForCombat = true;
bool Footsteps = true;
int SpamLimit = 30;
int CacheSize = 0;
char LoginServerFile[260] = "";
bool use565 = false;
int CensoredBloodColor = 0x03E0;
int NextLoginKey = 0;
} // namespace cfg

void CApp::readConfig(const char* name, bool perCharacterAllowed) {
    (void)perCharacterAllowed;
    QXReport::message("CApp::readConfig: '%s'.\n", name ? name : "");
}

void ApplyConfigDirective(ConfigKey, const char*, bool) {}

void saveConfigDirective(ConfigKey, const char*) {}
