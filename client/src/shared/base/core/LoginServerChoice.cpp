// Login-server lists, the speech queue, word and ignore lists and character data.
#include "core/CApp.h"

#include "core/QXReport.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"

std::vector<std::u16string> CApp::obsceneWords;
std::uint32_t CApp::chosenServerAddress = 0;
std::uint16_t CApp::chosenServerPort = 0;

void ChooseServer(int) {
    QXReport::output("File:%s, Function:ChooseServer: begin.\n", "LoginServerChoice.cpp");
    g_bInWorld = false;
    if (g_pClientSock) {
        g_pClientSock->SetGameMode(false);
        g_pClientSock->SetGameConnection(false);
    }
}

void CApp::ShowVerifyingAccount(const char* account, const char* password, std::uint8_t loginKey) {
    std::uint8_t packet[62];
    if (g_pClientSock && BuildAccountLogin(packet, account ? account : "", password ? password : "", loginKey) > 0)
        g_pClientSock->Send(packet);
}

void CApp::LoadCharData() {}
void CApp::LoadLists() {}
void CApp::DrainSpeechQueue() {}
void CApp::ToggleWarMode(int) {}
void CApp::RedrawInputLine() {}
