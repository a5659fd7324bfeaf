#pragma once
// The application object: settings, install path, the player object, targeting and the frame tick.
#include "core/GameClock.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class CPlayerMobile;
class CDynamicObj;

// Where the data files lie: all on the hard disk (HdUsage "max"), or in the CD data folder.
enum class HDConfig { MaxHD, CD };

class CApp {
public:
    // Start-up and shutdown.
    static void startup();
    static void shutdown();
    static bool started();

    // The frame tick; skipDraw runs every step but the frame draw.
    static void Update(bool skipDraw);
    // A typed character, or a walk code -1 .. -8.
    static void OnKey(int code);

    static void LoadPlayerFile();
    static void readConfig(const char* name, bool perCharacterAllowed);
    static void LoadCharData();
    static void LoadLists();
    static void LoadMacros();
    static void DrainSpeechQueue();
    static void UpdateMacros();
    static void StartMacro(int index);
    static void ToggleWarMode(int on);
    // Sends the account login (again after a reconnect).
    static void ShowVerifyingAccount(const char* account, const char* password, std::uint8_t loginKey);
    static void RedrawInputLine();

    // Targeting.
    static void BeginTargeting();
    static void EndTargeting();
    static bool IsTargeting();
    // The picked object (null for a location) and the location.
    using TargetCallback = void (*)(CDynamicObj* object, int x, int y, int z);
    static void SetTargetCallback(TargetCallback callback);
    static void RequestTarget(const char* text, int kind, int numericId);
    static void SendTargetReply(CDynamicObj* target, int x, int y, int z);

    static void ResetWorld();
    static const char* MakeInstallPath(const char* name);
    static const char* get_CDpath(const char* name);
    static void ClearBackBuffer();
    static void ClearGameView();

    static char name[32];
    static char installPath[260];
    static char acctID[32], acctLastName[32], acctPassword[32];
    // The login server that ChooseServer picked, for CClientSock::Connect (host order).
    static std::uint32_t chosenServerAddress;
    static std::uint16_t chosenServerPort;
    static int characterSlot;
    static HDConfig hdConfig;
    static int tickPeriod;
    static std::uint32_t currentTick;
    static std::time_t currentTime;
    static std::uint16_t speechFont, speechHue, emoteFont, emoteHue;
    static std::uint8_t fightingStyle[3];
    // Speech budget (characters) and its time base; decays by SpamLimit per second.
    static std::int32_t speechBudget;
    static std::uint32_t speechBudgetBase;
    // The last war-mode request not yet answered: -1 none, 0 off, 1 on.
    static int warModeRequest;
    // Counts down once per game step while a macro waits.
    static int macroWaitCounter;
    // The player's word list ("qxbscene.lst"), masked in incoming speech; filled by LoadLists.
    static std::vector<std::u16string> obsceneWords;

    // Time bases of the tick; exposed so tests can drive the tick.
    static std::uint32_t lastFastStep, lastSecond, lastGameStep;
    static std::time_t lastKeepAlive;
};

extern CPlayerMobile* pPlayerObject;

// Picks the current entry of the main (0) or backup (1) login-server list as the chosen server.
void ChooseServer(int backup);

int Random(int n);
void OutOfMemoryHandler();
