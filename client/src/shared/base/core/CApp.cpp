/*
 * Holds the client's global settings and drives its periodic work. startup resets the settings to
 * defaults, finds the install folder and lets the configuration files override the defaults; the
 * path helpers build on that folder. Update is called repeatedly and decides from the tick count
 * whether the fast step, the game step, both or neither are due. Targeting is a small state
 * machine: a request is stored, a callback is set, and the pick is handed to that callback, which
 * sends the reply and ends the mode.
 */
#include "core/CApp.h"

#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "comm/HtmlDocument.h"
#include "core/BusyLock.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/MemoryManager.h"
#include "core/QXReport.h"
#include "core/Utilities.h"
#include "core/WinApp.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputWindow.h"
#include "gumps/MapGump.h"
#include "gumps/MouseManager.h"
#include "login/FrontEndLists.h"
#include "net/ClientSock.h"
#include "net/EffectHandlers.h"
#include "net/PacketBuilders.h"
#include "net/StatusHandlers.h"
#include "net/TargetHandlers.h"
#include "render/DirtyRect.h"
#include "render/GraphicManager.h"
#include "render/AnimatedArt.h"
#include "render/Lighting.h"
#include "render/Surfaces.h"
#include "windows/BookGump.h"
#include "world/Mobiles.h"
#include "world/MapManager.h"
#include "world/ObjectManager.h"
#include "world/Walking.h"
#include "world/WeatherManager.h"
#include "world/WorldSeams.h"
#include "platform/clock.h"
#include "platform/registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

GameClock g_gameClock;
CPlayerMobile* pPlayerObject = nullptr;
BusyLock* g_pBusyLock = nullptr;

char CApp::name[32] = "QX Player";
char CApp::installPath[260] = "";
char CApp::acctID[32] = "";
char CApp::acctLastName[32] = "";
char CApp::acctPassword[32] = "";
int CApp::characterSlot = 0;
HDConfig CApp::hdConfig = HDConfig::MaxHD;
int CApp::tickPeriod = 50;
std::uint32_t CApp::currentTick = 0;
std::time_t CApp::currentTime = 0;
std::uint16_t CApp::speechFont = 3, CApp::speechHue = 995, CApp::emoteFont = 3, CApp::emoteHue = 995;
std::uint8_t CApp::fightingStyle[3] = {4, 0, 0};
std::int32_t CApp::speechBudget = 0;
std::uint32_t CApp::speechBudgetBase = 0;
std::int32_t CApp::speechBudgetRemainder = 0;
int CApp::macroWaitCounter = 0;
int CApp::warModeRequest = -1;
std::uint32_t CApp::lastFastStep = 0, CApp::lastSecond = 0, CApp::lastGameStep = 0;
std::time_t CApp::lastKeepAlive = 0;

namespace {

// Set only when startup reaches its end, so a start that found no install path can be tried again.
bool g_started = false;
bool g_targeting = false;
CApp::TargetCallback g_targetCallback = nullptr;
CDrawItem* g_targetPick = nullptr;

struct TargetRequest {
    char text[256] = "";
    int kind = 0;
    int numericId = 0;
    int flags = 0;
} g_targetRequest;

constexpr const char* kInstallKey = "SOFTWARE\\Harrowfen Worlds Online\\Quendaro Online\\1.0";

// Clears the whole buffer first, so no tail of a longer old value remains. Text that is too long
// is cut to size - 1 characters, and a null source gives an empty string.
void copyText(char* dst, std::size_t size, const char* src) {
    std::memset(dst, 0, size);
    std::snprintf(dst, size, "%s", src ? src : "");
}

// Keeps the folder with its closing separator: "C:\QX\client.exe" becomes "C:\QX\". A value
// without a separator gives an empty path but still counts as found; MakeInstallPath then uses
// "./".
bool readInstallPath() {
    auto value = platform::RegQueryString(platform::RegRoot::LocalMachine, kInstallKey, "ExePath");
    if (!value) return false;
    std::string path = value->substr(0, 259);
    const auto cut = path.find_last_of("\\/");
    path = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    copyText(CApp::installPath, sizeof CApp::installPath, path.c_str());
    return true;
}

// The budget falls by exactly the limit a second: the milliseconds that did not make a whole
// character stay for the next step (dropping them would stop a small limit from decaying at all).
void decaySpeechBudget() {
    // With a limit of 5 and steps of 76 ms, each step adds 380: the first two take nothing off,
    // the third reaches 1140, takes off 1 and keeps 140. The unsigned difference stays right when
    // the tick count wraps.
    const std::uint32_t t = platform::GetTickCount();
    const std::int64_t spent = static_cast<std::int64_t>(t - CApp::speechBudgetBase) * CApp::SpeechLimit() +
                               CApp::speechBudgetRemainder;
    const std::int64_t decay = spent / 1000;
    CApp::speechBudgetRemainder = static_cast<std::int32_t>(spent % 1000);
    std::int64_t budget = static_cast<std::int64_t>(CApp::speechBudget) - decay;
    // An empty budget also drops the fraction, so idle time is not credited against speech that
    // comes later.
    if (budget <= 0) {
        budget = 0;
        CApp::speechBudgetRemainder = 0;
    }
    CApp::speechBudget = static_cast<std::int32_t>(budget);
    CApp::speechBudgetBase = t;
}

// Outside the world and game mode the time base moves along with the clock, so the first ping
// comes more than 60 seconds after that state ends, not at once.
void keepAlive() {
    const bool gameMode = g_pClientSock && g_pClientSock->IsGameMode();
    if (!g_bInWorld && !gameMode) {
        CApp::lastKeepAlive = CApp::currentTime;
        return;
    }
    if (CApp::currentTime - CApp::lastKeepAlive > 60) {
        CApp::lastKeepAlive = CApp::currentTime;
        if (g_pClientSock) {
            std::uint8_t packet[8];
            if (BuildPing(packet, 0) > 0) g_pClientSock->Send(packet);
        }
    }
}

// The budget decays before the queue is drained, so held-back speech is judged by the current
// budget. Movement, weather and macros come before the draw, so the frame shows the state of this
// step; skipDraw leaves the rest of the step intact.
void gameStep(bool skipDraw) {
    decaySpeechBudget();
    CApp::DrainSpeechQueue();
    CMapGump::UpdatePathWalk();
    MusicManager::Update();
    SoundManager::Update(true);
    UpdateWalk();
    CObjectManager::UpdateMovement();
    WeatherManager::Update();
    CApp::UpdateMacros();
    // Counted after UpdateMacros, so a wait set there loses its first count in the same step.
    if (CApp::macroWaitCounter > 0) --CApp::macroWaitCounter;
    RebuildMarkedRadar();
    if (!skipDraw) GraphicManager::DrawFrame();
    keepAlive();
    if (CGumpManager::IsRestoreQueueActive()) CGumpManager::UpdateRestoreQueue();
}

// The focus pointer is used only while the memory manager still knows the gump as live; otherwise
// it counts as no focus.
CGump* textFocus() {
    CGump* g = CGumpManager::textFocusGump;
    return (g && MemoryManager::isLive(g)) ? g : nullptr;
}

} // namespace

namespace {
bool g_clearAsked = false;
} // namespace

void CApp::startup() {
    if (g_started) return;
    // Installed before the first allocation below.
    std::set_new_handler(OutOfMemoryHandler);
    if (!g_pBusyLock) g_pBusyLock = new BusyLock;

    copyText(name, sizeof name, "QX Player");
    // Defaults go in before the files are read, so a setting missing from the files does not keep
    // its value from an earlier start.
    cfg::CacheSize = 0;
    hdConfig = HDConfig::MaxHD;
    cfg::CdRomDataPath[0] = cfg::Password[0] = cfg::FilterPassword[0] = '\0';
    cfg::LoginServerFile[0] = '\0';
    acctID[0] = acctLastName[0] = acctPassword[0] = '\0';
    speechFont = emoteFont = 3;
    speechHue = emoteHue = 995;
    g_gameClock = GameClock{};
    tickPeriod = 50;
    g_targetRequest = TargetRequest{};

    if (!readInstallPath()) {
        ShowMessageBox("Quendaro Online does not appear to be installed correctly on your system.\n\nPlease "
                       "re-install QX by running the setup.exe program located on your QX CD-ROM",
                       "ERROR", false, platform::MB_ICONERROR);
        return;
    }
    characterSlot = 0;

    readConfig("qx.cfg", true);
    // The first file can name the second one through LoginServerFile, so this order matters. The
    // name was cleared above, which makes login.cfg the fallback.
    readConfig(cfg::LoginServerFile[0] ? cfg::LoginServerFile : "login.cfg", false);
    LoadCharData();
    LoadMacros();

    fightingStyle[0] = 4;
    fightingStyle[1] = fightingStyle[2] = 0;
    speechBudget = 0;
    speechBudgetRemainder = 0;
    // Without a fresh base the first decay would count the time since the last start or since the
    // system came up.
    speechBudgetBase = platform::GetTickCount();
    g_started = true;
}

void CApp::shutdown() {
    QXReport::message("CApp::shutdown: begin.\n");
    // These two come before the test of g_started, so they are also done after a start that
    // failed.
    FreeSpeechQueue();
    g_clearAsked = false;
    if (!g_started) return;
    delete g_pBusyLock;
    g_pBusyLock = nullptr;
    FreeFrontEndLists();
    HTMLDocument::FreeVisitedLinks();
    g_started = false;
}

bool CApp::started() { return g_started; }

void CApp::Update(bool skipDraw) {
    // The places and seasons the last packets asked for, streamed once, and the path of the latest
    // walk-to request searched once.
    MapManager::ApplyStream();
    SearchRequestedPath();
    const std::uint32_t now = platform::GetTickCount();
    currentTick = now;
    currentTime = platform::CurrentTime();

    // Each time base is set to now rather than advanced by the period, so a stall is not made up:
    // after 200 ms one fast step and one game step run, not six and two. Unsigned subtraction
    // keeps the test right across the wrap of the tick count.
    if (now - lastFastStep >= 33) {
        lastFastStep = now;
        bool secondPassed = false;
        // Checked only inside the fast step, so a second is noticed up to one fast step late, and
        // a long stall gives one clock tick.
        if (now - lastSecond >= 1000) {
            lastSecond = now;
            g_gameClock.tick();
            secondPassed = true;
        }
        MouseManager::Update();
        CGumpManager::Update();
        if (secondPassed) CObjectManager::AgeSavedTexts();
    }

    if (now - lastGameStep >= 76) {
        lastGameStep = now;
        gameStep(skipDraw);
    }
}

// Escape (27) does one thing at a time: it cancels an open prompt, else cancels targeting, else
// acts as Tab (9). Tab goes only to the gump with the text focus and is dropped without one, while
// other characters fall back to the input window.
void CApp::OnKey(int code) {
    GumpCallbackScope scope; // a gump that closes on its key goes after the call
    if (code == 27) {
        if (g_pInputWindow && g_pInputWindow->IsPromptOpen()) {
            g_pInputWindow->CancelPrompt();
            return;
        }
        if (g_targeting) {
            SendTargetCancel();
            return;
        }
        code = 9;
    }
    if (code == 9) {
        if (CGump* g = textFocus()) g->OnKey(code);
        return;
    }
    if (code >= -8 && code <= -1) {
        // Maps codes to directions by -code - 1: -1 takes entry 0 and gives 7, -4 takes entry 3
        // and gives 6. The range test above keeps the index within 0 to 7.
        static constexpr int kDirections[8] = {7, 0, 1, 6, 2, 5, 4, 3};
        WalkInDirection(kDirections[-code - 1], 0);
        return;
    }
    if (CGump* g = textFocus())
        g->OnKey(code);
    else if (g_pInputWindow)
        g_pInputWindow->OnChar(code);
}

void CApp::LoadPlayerFile() {
    pPlayerObject = new CPlayerMobile();
    if (!QX_VALID(pPlayerObject))
        QXReport::error("CApp::LoadPlayerFile: either pointer 'pPlayerObject' is not valid, or the data it points "
                        "to is not valid. the program may crash!\n");
}

// Sets only the mode and the cursor. The callback has to be set separately, or CompleteTarget
// drops the pick.
void CApp::BeginTargeting() {
    g_targeting = true;
    MouseManager::SetCursor(19);
}

// The callback and the stored request stay as they are, so IsTargeting, not HasTargetCallback,
// tells whether a pick is awaited.
void CApp::EndTargeting() {
    g_targeting = false;
    MouseManager::SetCursor(17);
}

bool CApp::IsTargeting() { return g_targeting; }

int CApp::GetTargetKind() { return g_targetRequest.kind; }

int CApp::GetTargetFlags() { return g_targetRequest.flags; }

void CApp::SetTargetKind(int kind) { g_targetRequest.kind = kind; }

void CApp::SetTargetFlags(int flags) { g_targetRequest.flags = flags; }

// The pick is published just for the length of the callback, with the object standing in when no
// draw item is given. Ending the mode is left to the callback.
void CApp::CompleteTarget(CDynamicObj* object, int x, int y, int z, CDrawItem* pick) {
    if (!g_targetCallback) return;
    g_targetPick = pick ? pick : object;
    g_targetCallback(object, x, y, z);
    g_targetPick = nullptr;
}

CDrawItem* CApp::TargetPick() { return g_targetPick; }

void CApp::SetTargetCallback(TargetCallback callback) { g_targetCallback = callback; }
bool CApp::HasTargetCallback() { return g_targetCallback != nullptr; }

// Kind 0 needs no pick and is answered at once; kinds 1 and 2 wait for CompleteTarget to call
// SendTargetReply. Another kind is stored but starts nothing.
void CApp::RequestTarget(const char* text, int kind, int numericId) {
    copyText(g_targetRequest.text, sizeof g_targetRequest.text, text);
    g_targetRequest.kind = kind;
    g_targetRequest.numericId = numericId;
    g_targetRequest.flags = 0;
    if (kind == 0) {
        SendTargetReply(nullptr, 0, 0, 0);
    } else if (kind == 1 || kind == 2) {
        ResetCursorForType(39);
        BeginTargeting();
        g_targetCallback = &CApp::SendTargetReply;
    }
}

// A nonzero numericId selects command type 47 and leads the text; otherwise the stored text leads
// and the type is 39. A kind 1 pick at 1400, 1600, 5 with id 12 sends "12 1400 1600 5". Targeting
// ends even when nothing is sent.
void CApp::SendTargetReply(CDynamicObj* target, int x, int y, int z) {
    const auto& r = g_targetRequest;
    const bool numeric = r.numericId != 0;
    const int type = numeric ? 47 : 39;
    char text[512] = "";
    bool send = true;
    switch (r.kind) {
    case 0:
        if (numeric) std::snprintf(text, sizeof text, "%d", r.numericId);
        else std::snprintf(text, sizeof text, "%s", r.text);
        break;
    case 1:
        // An object's own location replaces the passed coordinates. Without an object, a negative
        // x means there is no location to send.
        if (target) {
            x = target->location.x;
            y = target->location.y;
            z = target->location.z;
        } else if (x < 0) {
            send = false;
        }
        if (numeric) std::snprintf(text, sizeof text, "%d %d %d %d", r.numericId, x, y, z);
        else std::snprintf(text, sizeof text, "%s %d %d %d", r.text, x, y, z);
        break;
    case 2:
        if (!target) {
            send = false;
            break;
        }
        if (numeric) std::snprintf(text, sizeof text, "%d %u", r.numericId, target->serial);
        else std::snprintf(text, sizeof text, "%s %u", r.text, target->serial);
        break;
    default: send = false;
    }
    if (send) SendTextCommand(type, text);
    EndTargeting();
}

void CApp::ResetWorld() {
    ResetRingAndScroll();
    ResetLightLevels();
    // A prompt of the world left is not answered in the next; a half-typed line stays.
    g_pendingPrompt.pending = false;
    ResetSeasonRemap();
    CObjectManager::DeleteAll();
    MapManager::Reset();
    ResetWalkState();
    ResetCombatState();
    ResetSequencing();
    ForgetBookLineEnds();
}

// The result lies in one static buffer that the next call overwrites, so copy it if it must last.
// A null file gives the folder alone.
const char* CApp::MakeInstallPath(const char* file) {
    static char buffer[520];
    const std::size_t n = std::strlen(installPath);
    if (n == 0)
        std::snprintf(buffer, sizeof buffer, "./%s", file ? file : "");
    else if (installPath[n - 1] == '\\' || installPath[n - 1] == '/')
        std::snprintf(buffer, sizeof buffer, "%s%s", installPath, file ? file : "");
    else
        std::snprintf(buffer, sizeof buffer, "%s/%s", installPath, file ? file : "");
    return buffer;
}

// Has its own static buffer, so a result of MakeInstallPath survives this call.
const char* CApp::get_CDpath(const char* file) {
    static char buffer[520];
    const char* cd = FileManager::getCDPath();
    // The lines below need a nonempty path, so they count on fatal not returning.
    if (!cd || !*cd) QXReport::fatal("CApp::get_CDpath: currently no code support for this hardware version of the client.\n");
    const std::size_t n = std::strlen(cd);
    const bool separated = cd[n - 1] == '\\' || cd[n - 1] == '/';
    std::snprintf(buffer, sizeof buffer, "%s%s%s", cd, separated ? "" : "/", file ? file : "");
    return buffer;
}

void CApp::ClearBackBuffer() {
    // A pixel takes 2 bytes, and rows follow each other without padding.
    if (g_backBuffer) std::memset(g_backBuffer, 0, static_cast<std::size_t>(g_screenWidth) * g_screenHeight * 2);
}

void CApp::AskToClearBackBuffer() { g_clearAsked = true; }

void CApp::ClearAskedBackBuffer() {
    if (!std::exchange(g_clearAsked, false)) return;
    ClearBackBuffer();
}

// The back buffer is a ring, so a row of the view can run past its end and go on at the start.
// With 800 x 600 pixels, offset -100 and a view 640 wide, the first row starts at 479900: 100
// pixels are cleared at the end and 540 at the start, and the next row begins at 700.
void CApp::ClearGameView() {
    if (!g_backBuffer) return;
    const int w = g_screenWidth, total = g_screenWidth * g_screenHeight;
    const int playW = GraphicManager::getGameplayWindowPixelWidth();
    const int playH = GraphicManager::getGameplayWindowPixelHeight();
    if (total <= 0) return;
    // The second modulo brings a negative offset into 0 to total - 1.
    int index = ((RingOffset() % total) + total) % total;
    for (int row = 0; row < playH; ++row) {
        const int first = std::min(playW, total - index);
        std::memset(g_backBuffer + index, 0, static_cast<std::size_t>(first) * 2);
        if (first < playW) std::memset(g_backBuffer, 0, static_cast<std::size_t>(playW - first) * 2);
        index = (index + w) % total;
    }
}

// Gives 0 to n - 1; an n of 0 or less gives 0 instead of a division by zero.
int Random(int n) { return n <= 0 ? 0 : std::rand() % n; }

// Runs inside the failing operator new, which tries the allocation again if this returns. Full
// screen is left first so that the message box can be seen.
void OutOfMemoryHandler() {
    if (IsFullScreenActive()) CWinApp::ToWindowed();
    ShowMessageBox("There is not enough memory to continue execution.  If you do not have virtual memory "
                   "enabled, this could be the problem. Otherwise, you may be low on disk space, or may need to "
                   "increase the amount of space allocated for virtual memory.",
                   "Out of memory", true);
}
