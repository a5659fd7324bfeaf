#pragma once
// The application object: settings, install path, the player object, targeting and the frame tick.
#include "core/GameClock.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

class CPlayerMobile;
class CDynamicObj;
class CDrawItem;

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
    static void LoadMacros();
    static void SaveMacros();
    static void UpdateMacros();
    static void StartMacro(int index);
    static void RedrawInputLine();

    // Connects the login/game connection to a login server of the main, then the backup list.
    static bool ConnectLoginServer();
    // The login requests, each with its waiting box: the account login (again after a reconnect),
    // playing a character, creating one.
    static void ShowVerifyingAccount(const char* account, const char* password, std::uint8_t loginKey);
    static void ShowEnteringWorld(const char* name, const char* password, int slot);
    static void ShowCreatingCharacter();

    // Speech budget and the queue of held-back speech.
    static bool CanSpeakNow();
    static void AddSpeechCost(int n);
    static void QueueSpeech(const char* text, int argument, int mode);
    static void DrainSpeechQueue();
    // Held-back speech goes at exit; none of it is for the next start.
    static void FreeSpeechQueue();
    static void ReportSpamDelay();

    // The word list ("qxbscene.lst") and the ignore list ("ignore.lst").
    static void LoadLists();
    // One word of the word list file; the static buffer the next call overwrites.
    static const char16_t* ReadObsceneWord(std::FILE* file);
    // 0 writes the word list, 1 the ignore list.
    static void SaveIgnoreList(int which);
    static bool IsIgnored(std::uint32_t serial);

    // Speech and emote hues per character slot ("chardata.mul").
    static void LoadCharData();
    static void SaveCharData();

    // 1 war, 0 peace, -1 the opposite of the player's war mode; the server's answer is SetWarMode.
    static void ToggleWarMode(int mode);
    static void SetWarMode(int mode);
    static void SendTextCommand(int type, const char* text);

    // Targeting.
    static void BeginTargeting();
    static void EndTargeting();
    static bool IsTargeting();
    // The pending request: kind 1 picks a location (land included), the others an object; flags 1
    // harmful, 2 beneficial (0 for requests of text commands).
    static int GetTargetKind();
    static int GetTargetFlags();
    static void SetTargetKind(int kind);
    static void SetTargetFlags(int flags);
    // Hands the pick to the target callback: an object, or a location with a null object. The game
    // view also gives the draw item it picked (land or a static where the object is null).
    static void CompleteTarget(CDynamicObj* object, int x, int y, int z, CDrawItem* pick = nullptr);
    // The draw item of the pick being handed over; null outside the callback or when none was given.
    static CDrawItem* TargetPick();
    // The picked object (null for a location) and the location.
    using TargetCallback = void (*)(CDynamicObj* object, int x, int y, int z);
    static void SetTargetCallback(TargetCallback callback);
    static bool HasTargetCallback();
    static void RequestTarget(const char* text, int kind, int numericId);
    static void SendTargetReply(CDynamicObj* target, int x, int y, int z);

    static void ResetWorld();
    static const char* MakeInstallPath(const char* name);
    static const char* get_CDpath(const char* name);
    static void ClearBackBuffer();
    // A clear a packet asks for: done once, before the next frame draws.
    static void AskToClearBackBuffer();
    static void ClearAskedBackBuffer();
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
    // Milliseconds times the limit not yet decayed (below 1000).
    static std::int32_t speechBudgetRemainder;
    // SpamLimit as the budget uses it: at least 1 (0 would never let speech out).
    static int SpeechLimit();
    // The last war-mode request not yet answered: -1 none, 0 off, 1 on.
    static int warModeRequest;
    // Counts down once per game step while a macro waits.
    static int macroWaitCounter;
    // The player's word list ("qxbscene.lst"), masked in incoming speech; filled by LoadLists.
    static constexpr std::size_t kMaxObsceneWords = 80, kMaxObsceneWordLength = 30;
    static std::vector<std::u16string> obsceneWords;
    struct IgnoreEntry {
        char name[30];
        std::uint32_t serial;
    };
    static constexpr std::size_t kMaxIgnored = 20;
    static std::vector<IgnoreEntry> ignoreList;
    // Speech and emote hue of each character slot.
    static std::uint16_t slotSpeechHue[5], slotEmoteHue[5];

    // Time bases of the tick; exposed so tests can drive the tick.
    static std::uint32_t lastFastStep, lastSecond, lastGameStep;
    static std::time_t lastKeepAlive;
};

extern CPlayerMobile* pPlayerObject;

// Picks the current entry of the main (0) or backup (1) login-server list as the chosen server.
void ChooseServer(int backup);
// "a.b.c.d,port": four dotted parts of 1 to 3 digits (each at most 255) and a port of 4 or 5 digits.
bool IsNumericAddress(const char* text);
// Splits "host,port" and resolves the host; every output 0 when it does not resolve. Successive calls
// step through a host's addresses.
void ResolveServerAddress(const char* text, std::uint8_t* a, std::uint8_t* b, std::uint8_t* c, std::uint8_t* d,
                          std::uint16_t* port);

int Random(int n);
void OutOfMemoryHandler();
