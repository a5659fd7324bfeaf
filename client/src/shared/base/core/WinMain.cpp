/*
 * Starts the client, runs its main loop and takes it down again. Components start in a fixed
 * order, many of them adding their shutdown to ExitList straight after, and the checks for other
 * copies and colour depth come before the window exists. Each pass of the loop empties the message
 * queue, polls the sockets, applies map streaming and path requests, then lets PaceFrameTick
 * decide whether an update is due. WM_QUIT leaves the loop for quitCleanUp, which deletes the
 * objects that WinMain created.
 */
#include "core/WinMain.h"

#include "audio/movie/Intro.h"
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "core/CApp.h"
#include "core/CDHDCache.h"
#include "core/Config.h"
#include "core/ExitList.h"
#include "core/FileManager.h"
#include "core/LanguageManager.h"
#include "core/MemoryManager.h"
#include "core/MonochromeMonitor.h"
#include "core/PointerRegistry.h"
#include "core/QXReport.h"
#include "core/TranslationServer.h"
#include "core/Utilities.h"
#include "core/WinApp.h"
#include "gumps/GumpManager.h"
#include "gumps/InputWindow.h"
#include "gumps/MouseManager.h"
#include "gumps/TextManager.h"
#include "login/SkillNames.h"
#include "net/ClientSock.h"
#include "net/GMSSock.h"
#include "net/NetInfo.h"
#include "net/PacketManager.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/markers.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "render/AnimatedArt.h"
#include "render/DrawManager.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/Lighting.h"
#include "render/SkipDrawHandler.h"
#include "render/TextRecorder.h"
#include "world/MapManager.h"
#include "world/Walking.h"
#include "world/Multis.h"
#include "world/ObjectManager.h"
#include "world/Mobiles.h"
#include "world/PathManager.h"
#include "world/RegionManager.h"
#include "world/WeatherManager.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace platform;

namespace {

// Held for the whole run, because its existence is what tells a second copy that this one is
// running.
std::unique_ptr<NamedMarker> g_instanceMapping;

// DispatchQueuedMessage passes the number of entries as a literal 2, so a new entry needs that
// count raised as well. The commands arrive in CWinApp::WndProc as WM_COMMAND.
constexpr Accelerator kAccelerators[] = {
    {VK_RETURN, false, false, true, IDM_TOGGLE_FULLSCREEN},
    {'F', true, true, false, IDM_TOGGLE_FOOTSTEPS},
};

// Looks for the window class name that WinApp.cpp registers, so the two strings must stay equal.
// It finds only a copy whose window already exists; the marker test in prepareWindow also catches
// one that is still loading.
void firstInstanceTest() {
    if (!FindWindowByClass("Quendaro Online")) return;
    MessageBox("Another copy of QX is already running!", "", MB_ICONINFORMATION);
    std::exit(0);
}

void secondAndThirdInstanceTests() {
    bool held = false;
    g_instanceMapping = NamedMarker::Create("QxClientApp", &held);
    if (held) {
        MessageBox("Another instance of QX is already running.", "ERROR", MB_OK);
        // _Exit ends the process without running atexit handlers or static destructors, unlike the
        // std::exit in firstInstanceTest.
        std::_Exit(1);
    }
    // Only looks for the patch program's marker and creates none of its own.
    if (NamedMarker::Exists("QxPatchApp")) {
        MessageBox("An instance of QX Patch is already running.", "ERROR", MB_OK);
        std::_Exit(1);
    }
}

void colourDepthTest() {
    if (GetDesktopBitsPerPixel() >= 16) return;
    MessageBox("ERROR: Quendaro Online requires that Windows be in 16-bit color mode in order to run.\n\nPlease go "
               "to the Windows Display Settings in the Control Panel and change the color setting before attempting "
               "to run QX.",
               "Error: Color Mode", MB_OK);
    std::_Exit(1);
}

// Only ever withdraws the permission. A 640x480 screen always does so; an 800x600 screen does so
// only when the gameplay window is 800x600 too and fills it. Unreadable size text leaves gw and gh
// at 0.
void applyWindowResizePermission() {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    int gw = 0, gh = 0;
    std::sscanf(cfg::GamePlayWindowSize, "%dx%d", &gw, &gh);
    if ((sw == 640 && sh == 480) || (sw == 800 && sh == 600 && gw == 800 && gh == 600)) cfg::AllowWindowResize = false;
}

void startComponents() {
    // Reporting starts first so that the steps after it can write messages.
    QXReport::start();
    ExitList::add("QXReport::stop", &QXReport::stop);
    QXReport::message("reached winmain!\n");
    // Placed before the other managers start, so a second copy leaves before doing their work.
    firstInstanceTest();
    MemoryManager::start();
    ExitList::add("MemoryManager::shutdown", &MemoryManager::shutdown);
    g_pPointerRegistry = new PointerRegistry;
    ExitList::add("PointerRegistry", [] {
        // The registry is cleared while the global pointer is still set, and the pointer becomes
        // null only after the delete.
        g_pPointerRegistry->Clear();
        delete g_pPointerRegistry;
        g_pPointerRegistry = nullptr;
    });
    MonochromeMonitor::clear();
    MonochromeMonitor::setMode(2);
    FileManager::startup();
    ExitList::add("FileManager::shutdown", &FileManager::shutdown);
    MouseManager::startup();
    ExitList::add("MouseManager::shutdown", &MouseManager::shutdown);
    GraphicManager::startup();
    ExitList::add("GraphicManager::shutdown", &GraphicManager::shutdown);
    DrawManager::ClearTable();
    DrawManager::startup();
    TextManager::startup();
    ExitList::add("TextManager::shutdown", &TextManager::shutdown);
    MapManager::startup();
    SkipDrawHandler::startup();
    CVersionManager::startup();
    HueManager::startup();
    FontManager::startup();
    ExitList::add("FontManager::shutdown", &FontManager::shutdown);
    TextRecorder::AttachIfAsked();
    CObjectManager::startup();
    ExitList::add("CObjectManager::shutdown", &CObjectManager::shutdown);
    CGumpManager::startup();
    ExitList::add("CGumpManager::shutdown", &CGumpManager::shutdown);
    PacketManager::startup();
    QXReport::message("CWinApp::startup(): begin.\n");
    g_cursorTimerId = 0;
    g_modeSwitchInProgress = false;
    CDHDCache::startup();
    ExitList::add("CDHDCache::shutdown", &CDHDCache::shutdown);
    CApp::startup();
    ExitList::add("CApp::shutdown", &CApp::shutdown);
    MusicManager::CMusicManager();
    ExitList::add("MusicManager::Shutdown", &MusicManager::Shutdown);
    SoundManager::CSoundManager();
    ExitList::add("SoundManager::shutdown", &SoundManager::shutdown);
    PathManager::startup();
    ExitList::add("PathManager::shutdown", &PathManager::shutdown);
    MzeduRanager::startup();
    RegionManager::startup();
    WeatherManager::startup();
    ExitList::add("WeatherManager::shutdown", &WeatherManager::shutdown);
    animCrap::Load();
    thelightthingie::startup();
    ExitList::add("thelightthingie::shutdown", &thelightthingie::shutdown);
}

void prepareWindow() {
    // Both tests end the process on failure, so they run before the lists, cursors and player file
    // are loaded.
    secondAndThirdInstanceTests();
    colourDepthTest();
    ExitList::add("close instance mapping", [] { g_instanceMapping.reset(); });
    // Covers exits that do not pass through quitCleanUp; after a normal quit the timer id is
    // already 0 and this does nothing.
    ExitList::add("stop cursor timer", &CWinApp::StopCursorTimer);
    g_pMultiPreview = new MultiPreview;
    InstallMultiPreviewSeam();
    CApp::LoadLists();
    // Has to happen before the window is created, because its size handlers read
    // AllowWindowResize.
    applyWindowResizePermission();
    CDHDCache::Init();
    LoadVersionFile();
    MouseManager::LoadCursors();
    CApp::LoadPlayerFile();
    LoadSkillNames();
}

void quitCleanUp(std::unique_ptr<CNetInfo>& netInfo) {
    LanguageManager::shutdown();
    // The timer stops before the deletions, so no cursor work runs alongside them.
    CWinApp::StopCursorTimer();
    delete pPlayerObject;
    // Globals are set to null after each delete because other code, such as the key and war mode
    // handlers, tests them before use.
    pPlayerObject = nullptr;
    delete g_pInputWindow;
    g_pInputWindow = nullptr;
    delete g_pClientSock;
    g_pClientSock = nullptr;
    CClientSock::DeleteRetired();
    // Taken by reference so that the object is destroyed here, before the journal log closes, and
    // not when WinMain returns.
    netInfo.reset();
    TextManager::CloseJournalLog();
}

} // namespace

// Runs at most one drawn update per call. With a period of 100 and base 1000, a call at 1130 ticks
// once and moves base to 1100, keeping the 30 ms already passed. A call at 1250 would instead set
// base to 1250 and drop the backlog.
void PaceFrameTick(std::uint32_t now, std::uint32_t* base, void (*tick)(bool skipDraw)) {
    const std::uint32_t period = static_cast<std::uint32_t>(CApp::tickPeriod);
    // Unsigned subtraction stays right when the tick counter wraps past 32 bits.
    const std::uint32_t elapsed = now - *base;
    if (elapsed >= 2 * period) {
        // However late the call is, only one extra update is made up for, and it runs with drawing
        // skipped.
        if (cfg::FrameSkipping) tick(true);
        tick(false);
        *base = now;
    } else if (elapsed >= period) {
        tick(false);
        *base += period;
    }
}

void DispatchQueuedMessage(const Msg& msg) {
    TranslateAccelerator(g_hMainWnd, kAccelerators, 2, msg);
    TranslateMessage(msg);
    DispatchMessage(msg);
    // Sound and translation are served after every message too, so a long burst in the queue does
    // not hold them up.
    SoundManager::Update();
    LanguageTranslationServer::update();
}

int WinMain(std::uintptr_t instance, std::uintptr_t, const char* commandLine, int showCommand) {
    startComponents();
    prepareWindow();

    if (!CWinApp::CreateMainWindow(instance, 0, commandLine, showCommand)) {
        QXReport::error("WinMain: the main window could not be created.\n");
        return 1;
    }
    // Sets the flag by hand beside the direct call, ending at false to match the hidden cursor;
    // setSystemCursor acts only on a difference.
    g_systemCursorShown = true;
    ShowSystemCursor(false);
    g_systemCursorShown = false;
    MouseManager::EnableSoftwareCursor(true);
    // Needs the window handle, so it cannot move above the window's creation.
    SoundManager::Init(g_hMainWnd);
    platform::CheckMenuItem(g_hMainWnd, IDM_TOGGLE_SOUND, SoundManager::IsEnabled());
    platform::CheckMenuItem(g_hMainWnd, IDM_TOGGLE_MUSIC, MusicManager::IsEnabled());
    auto netInfo = std::make_unique<CNetInfo>();
    LanguageManager::startup();
    // The first launch plays the intro even when the setting is off, and then records that it has
    // happened.
    if (cfg::ShowIntroAnim || cfg::ClientFirstLaunch) PlayIntro();
    if (cfg::ClientFirstLaunch) saveConfigDirective(ConfigKey::ClientFirstLaunch, "no");
    delete g_pGMSSock;
    g_pGMSSock = new CGMSSock;
    GraphicManager::CreateStartupGumps();
    g_pInputWindow = new CInputWindow;
    g_pClientSock = new CClientSock;
    // Read after the intro and the loading, so the first pass does not count that time as
    // lateness.
    std::uint32_t base = GetTickCount();
    MusicManager::PlaySong(8, true, false);
    ExitList::add("shutdownSequenceStarted", [] { shutdownSequenceStarted = true; });
    QXReport::output("WinMain: just before main program loop.\n");

    Msg msg{};
    msg.message = WM_USER;
    for (;;) {
        // The inner break leaves only the message loop, so this flag carries the quit to the outer
        // one.
        bool quit = false;
        while (PeekMessage(&msg, true)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                break;
            }
            DispatchQueuedMessage(msg);
        }
        if (quit) break;
        if (g_pClientSock) g_pClientSock->SelectPoll();
        // Input after the poll finds the map streamed about the place the packets left.
        MapManager::ApplyStream();
        SearchRequestedPath();
        if (g_pGMSSock) g_pGMSSock->SelectPoll();
        SoundManager::Update();
        // A reply must not wait for the next window message.
        LanguageTranslationServer::update();
        PaceFrameTick(GetTickCount(), &base, &CApp::Update);
    }

    quitCleanUp(netInfo);
    // The value given to PostQuitMessage, carried in the WM_QUIT that ended the loop.
    return static_cast<int>(msg.wParam);
}
