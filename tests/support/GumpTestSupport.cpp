/*
 * Sets up and tears down what gump tests need, and supplies a gump that records its keys, presses
 * and destruction. Start writes an install and loads its data before it opens the screen, while
 * StartScreen alone serves tests that need no install. Gumps made by TopLevel and Child are linked
 * into the gump tree, and CloseWindowsAndWorld ends them.
 */
#include "support/GumpTestSupport.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/WinApp.h"
#include "core/WinMain.h"
#include "core/LanguageManager.h"
#include "fixtures/GumpArtFixtures.h"
#include "fixtures/InstallWriter.h"
#include "gumps/GumpManager.h"
#include "platform/window.h"
#include "render/FontManager.h"
#include "render/Surfaces.h"
#include "support/TestEnvironment.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"

#include <cstdio>

namespace gumptest {

void Start(const std::vector<Art>& arts, const std::vector<std::string>& configLines) {
    qxfix::InstallOptions options;
    options.configLines = configLines;
    for (const Art& a : arts) {
        if (a.pixels.empty())
            qxfix::PutPlainGumpArt(options.gameData, a.id, a.width, a.height, a.colour);
        else
            qxfix::PutGumpArt(options.gameData, a.id, a.width, a.height, a.pixels);
    }
    qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
    qxtest::StartInstalledData();
    FontManager::startup();
    LanguageManager::startup();
    StartScreen();
}

// Messages are removed as they are peeked. A WM_QUIT is taken too but not dispatched, and it ends
// the loop with later messages still queued.
void DispatchWaitingMessages() {
    platform::Msg msg;
    while (platform::PeekMessage(&msg, true) && msg.message != platform::WM_QUIT) DispatchQueuedMessage(msg);
}

void StartScreen() {
    cfg::MouseThread = false;
    CGumpManager::startup();
    // The window's size message rebuilds the back buffer at 640 x 480.
    CWinApp::CreateMainWindow(0, 0, "", 1);
}

// Windows go first, the deferred ones included, while the world objects they may show still exist.
// The player is deleted separately and its pointer cleared, so the next test finds no stale one;
// without a player the delete does nothing.
void CloseWindowsAndWorld() {
    CGumpManager::CloseAllGumps();
    CGumpManager::DrainDeferredDeletes();
    CObjectManager::DeleteAll();
    delete pPlayerObject;
    pPlayerObject = nullptr;
}

// The list lives as long as the program, so names from earlier tests stay until a caller clears it
// through the reference.
std::vector<std::string>& Destroyed() {
    static std::vector<std::string> names;
    return names;
}

TestGump::TestGump(const char* label, int gx, int gy, int w, int h, std::function<Color16(int, int)> paint)
    : CGump(gx, gy, nullptr, 1, w, h) {
    name = label;
    FrameBitmap* frame = MakeFrame(0);
    // Rows are stepped by the frame's own width: in a frame 10 wide, pixel (3, 2) is entry 23.
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) frame->Pixels()[py * frame->width + px] = paint(px, py);
}

TestGump::~TestGump() { Destroyed().push_back(name); }

// The key is recorded before the handler runs, so the handler already finds it in keys.
void TestGump::OnKey(int key) {
    keys.push_back(key);
    if (onKey) onKey(key);
}

TestGump* TopLevel(const char* label, int x, int y, int width, int height) {
    auto* g = new TestGump(label, x, y, width, height);
    g->AddToParent(nullptr);
    return g;
}

TestGump* Child(CGump* parent, const char* label, int x, int y, int width, int height) {
    auto* g = new TestGump(label, x, y, width, height);
    g->AddToParent(parent);
    return g;
}

} // namespace gumptest
