/*
 * Opens, replaces and closes the front end's screens through their global pointers. DeleteScreen
 * is the common way out, and every waiting box made here first passes through CloseWaitingGump, so
 * g_pWaitingGump holds one box at a time. Closing that box can start the login-complete reload,
 * which is recognised by the callback of its button. The shard screen is rebuilt from
 * g_serverTable in an order that the caller has worked out.
 */
#include "login/FrontEnd.h"

#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/MemoryManager.h"
#include "core/WinApp.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/ScrollChoiceGump.h"
#include "gumps/WaitingGump.h"
#include "login/ButtonCallbacks.h"
#include "login/FrontEndLists.h"
#include "login/MainMenuGump.h"
#include "login/ShardGump.h"
#include "net/ClientSock.h"

#include <string>

CGump* g_pMainMenuGump = nullptr;
CGump* g_pAcctLoginGump = nullptr;
CGump* g_pShardGump = nullptr;
CGump* g_pLoginGump = nullptr;
CGump* g_pProfessionGump = nullptr;
CGump* g_pCharCreationGump = nullptr;
CGump* g_pAldMapGump = nullptr;

void DeleteScreen(CGump*& screen) {
    // The pointer is already null when the deletion is asked for, so code that runs from it finds
    // no current screen instead of one that is going away.
    CGump* g = screen;
    screen = nullptr;
    CGumpManager::DeleteGump(g); // after the callback that closes it, when inside one
}

namespace {

CWaitingGump* waitingBox() {
    // The pointer is typed as a plain gump, so it is proved live and then asked for its kind
    // before the cast.
    CGump* g = g_pWaitingGump;
    return g && MemoryManager::isLive(g) && g->IsWaitingGump() ? static_cast<CWaitingGump*>(g) : nullptr;
}

} // namespace

bool WaitingBoxReloads() {
    const CWaitingGump* box = waitingBox();
    const CButtonGump* button = box ? box->Button() : nullptr;
    return button && button->callback == &ReloadAfterLoginComplete;
}

void CloseWaitingGump() {
    // Read before the deletion, because the answer lies in the box's own button.
    const bool reload = WaitingBoxReloads();
    DeleteScreen(g_pWaitingGump);
    if (reload) ReloadAfterLoginComplete(nullptr);
}

CWaitingGump* CreationWaitingBox() {
    CWaitingGump* box = waitingBox();
    // Without the test for a map screen, a box that waits on nothing would match a null
    // g_pAldMapGump.
    return box && g_pAldMapGump && box->waitedFor == g_pAldMapGump ? box : nullptr;
}

void CloseCreationScreens() {
    DeleteScreen(g_pProfessionGump);
    DeleteScreen(g_pCharCreationGump);
    DeleteScreen(g_pAldMapGump);
}

void ShowScreen(CGump* screen, bool show) {
    if (screen && MemoryManager::isLive(screen)) screen->visible = show;
}

CGump* ShowFrontEndMessage(const char* text, CGump* waitedOn, bool logOutOnClose) {
    CloseWaitingGump();
    g_pWaitingGump = CGumpManager::ShowWaitingGump(text, waitedOn, true, logOutOnClose);
    return g_pWaitingGump;
}

CGump* OpenProgressBox(const char* text, CGump* waitedOn, bool buttonShown) {
    CloseWaitingGump();
    auto* box = new CWaitingGump(-1, -1, text, waitedOn, true, true, false);
    // The first child is taken to be the button; it is hidden before the box joins the desktop.
    if (!buttonShown && box->firstChild) box->firstChild->visible = 0;
    box->AddToParent(nullptr);
    CGumpManager::modalGump = box;
    g_pWaitingGump = box;
    return box;
}

void AddShardRow(CScrollChoiceGump& list, const ServerEntry& e) {
    // The low byte is read as signed: id 0x00FE gives -2 and a grey row numbered 2, while 0x0105
    // gives 5 and keeps its full id, 261.
    const auto low = static_cast<std::int8_t>(e.id & 0xFF);
    const char* text = e.name[0] ? e.name : "Unknown Server";
    // A negative low byte marks a shard shown greyed under the byte's magnitude.
    if (low < 0)
        list.AddItem(-low, text, 995);
    else
        list.AddItem(e.id, text, 0);
}

void OpenShardScreen(const std::vector<int>& order) {
    if (ShardGump* old = static_cast<ShardGump*>(g_pShardGump)) {
        // A replaced screen's list closes quietly: neither back to the main menu nor connecting.
        if (old->serverList) old->serverList->sortMode = 0;
        DeleteScreen(g_pShardGump);
    }
    auto* shard = new ShardGump;
    g_pShardGump = shard;
    shard->AddToParent(nullptr);
    CScrollChoiceGump* list = shard->GetServerList();
    for (int i : order) AddShardRow(*list, g_serverTable.entries[static_cast<std::size_t>(i)]);
    list->Render();
    AddSideButtons(shard);
}

void SetLoginTitle(const char* text) {
    if (text) return CWinApp::SetTitle(text);
    std::string title = std::string(CApp::acctID) + " " + CApp::acctLastName;
    if (g_bOnGameServer) title += std::string(" (") + ShardName + ")";
    CWinApp::SetTitle(title.c_str());
}

CButtonGump* AddFrontEndButton(CGump* parent, int x, int y, int art, int pressed, int hover, int toolTip,
                               ButtonCallback action) {
    auto* b = new CButtonGump(x, y, parent, CButtonGump::FireOnRelease, 0, action, art, pressed, 0);
    b->hoverArt = hover;
    b->toolTipOverride = toolTip;
    b->AddToParent(parent);
    return b;
}
