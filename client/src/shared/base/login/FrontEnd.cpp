#include "login/FrontEnd.h"

#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/WinApp.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/WaitingGump.h"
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
    CGump* g = screen;
    screen = nullptr;
    CGumpManager::DeleteGump(g); // after the callback that closes it, when inside one
}

void CloseWaitingGump() { DeleteScreen(g_pWaitingGump); }

void CloseCreationScreens() {
    DeleteScreen(g_pProfessionGump);
    DeleteScreen(g_pCharCreationGump);
    DeleteScreen(g_pAldMapGump);
}

void ShowScreen(CGump*, bool) {}

CGump* ShowFrontEndMessage(const char* text, CGump* waitedOn, bool logOutOnClose) {
    CloseWaitingGump();
    g_pWaitingGump = CGumpManager::ShowWaitingGump(text, waitedOn, true, logOutOnClose);
    return g_pWaitingGump;
}

void OpenShardScreen(const std::vector<int>&) {}

void SetLoginTitle(const char* text) {
    if (text) return CWinApp::SetTitle(text);
    std::string title = std::string(CApp::acctID) + " " + CApp::acctLastName;
    if (g_bOnGameServer) title += std::string(" (") + ShardName + ")";
    CWinApp::SetTitle(title.c_str());
}
