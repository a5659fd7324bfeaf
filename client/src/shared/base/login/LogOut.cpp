#include "login/LogOut.h"

#include "comm/GMChatGump.h"
#include "comm/Messenger.h"
#include "comm/WebPageGump.h"
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/QXReport.h"
#include "core/WinApp.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "login/MainMenuGump.h"
#include "net/ClientSock.h"
#include "net/GMSSock.h"
#include "net/PacketBuilders.h"
#include "net/WindowHandlers.h"
#include "render/Surfaces.h"
#include "windows/PartyList.h"
#include "world/Mobiles.h"

#include <cstdint>
#include <cstdlib>

void SendLogoutNotice() {
    if (!g_pClientSock) return;
    std::uint8_t notice[5];
    if (BuildDisconnectNotice(notice) <= 0) return;
    g_pClientSock->Send(notice);
    if (!g_pClientSock->IsOpen()) return;
    g_pClientSock->SetBlocking();
    g_pClientSock->FlushAll();
    g_pClientSock->SetNonBlocking();
}

namespace {

// Hides the top-level gumps of a kind that log-out keeps (the world view, the quest arrow).
void hideTopLevel(bool (CGump::*kind)() const) {
    for (CGump* g = CGumpManager::frontGump; g && MemoryManager::isLive(g); g = g->nextSibling)
        if ((g->*kind)()) g->visible = 0;
}

} // namespace

void LogOutToMainMenu() {
    QXReport::message("LogOutToMainMenu: begin.\n");
    // Numbers a stream of tips left waiting belong to this character's files, whose names go below.
    FlushTipNumbers();
    // The service windows end their sessions while still logged in, before their connection goes.
    if (g_pGMChatGump && MemoryManager::isLive(g_pGMChatGump)) g_pGMChatGump->EndChat();
    if (CWebPageGump* page = CWebPageGump::Instance()) page->Leave();
    if (g_pClientSock) {
        SendLogoutNotice();
        // A handler may have called this inside the connection's poll: it goes once that returns.
        g_pClientSock->Discard();
        g_pClientSock = nullptr;
    }
    CClientSock::Retire(g_pOldClientSock);
    g_pOldClientSock = nullptr;
    g_bLoggedIn = false;
    g_bConnectionExpected = false;
    // Nothing of the world is left, so nothing may send as if in it (the keep-alive).
    g_bInWorld = false;
    if (pPlayerObject)
        for (std::int32_t& stat : pPlayerObject->rememberedStats) stat = -1;
    hideTopLevel(&CGump::IsPointerGump);
    g_bOnGameServer = false;
    g_pClientSock = new CClientSock;

    CApp::ResetWorld();
    CGumpManager::CloseAllGumps();
    hideTopLevel(&CGump::IsMapGump);
    CWinApp::SetTitle("");
    ShardName[0] = '\0';
    CApp::name[0] = '\0';

    // The service windows' last words were only queued: they go out before the connection does. One
    // send that does not wait, so a service that takes nothing cannot hold up the log-out.
    if (g_pGMSSock && g_pGMSSock->IsOpen()) g_pGMSSock->Flush();
    delete g_pGMSSock;
    Messenger::ClearMessages();
    Messenger::ClearAddresses();
    g_pGMSSock = new CGMSSock;
    OwnMessengerNumber = -1;

    if (!IsFullScreenActive()) CWinApp::MoveWindow(0, 0, 640, 480);
    CApp::ClearBackBuffer();
    OpenMainMenu();
    g_partyList.Clear();
}

void OnLogOutConfirmed(CGump*) { LogOutToMainMenu(); }

void SaveAndQuit(CGump*) {
    CGumpManager::SaveDesktop();
    CApp::ResetWorld();
    CGumpManager::CloseAllGumps();
    std::exit(0);
}
