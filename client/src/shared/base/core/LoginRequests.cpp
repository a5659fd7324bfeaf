// The three login requests, each with the progress box that waits for the server's answer.
#include "core/CApp.h"

#include "core/Config.h"
#include "login/CharCreateInfo.h"
#include "login/FrontEnd.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"

// The box opens before anything is sent, and also when there is no socket. Null texts are sent as
// empty ones, and the packet goes out only if the builder reports a positive result.
void CApp::ShowVerifyingAccount(const char* account, const char* password, std::uint8_t loginKey) {
    OpenProgressBox("Verifying Account... ", g_pAcctLoginGump, true);
    std::uint8_t packet[62];
    if (g_pClientSock && BuildAccountLogin(packet, account ? account : "", password ? password : "", loginKey) > 0)
        g_pClientSock->Send(packet);
}

// Follows the same pattern as ShowVerifyingAccount, but also allows window resizing and puts the
// socket's local address into the packet.
void CApp::ShowEnteringWorld(const char* name, const char* password, int slot) {
    cfg::AllowWindowResize = true;
    OpenProgressBox("Entering Aldmere...", g_pLoginGump, true);
    std::uint8_t packet[73];
    if (g_pClientSock && BuildPlayCharacter(packet, name ? name : "", password ? password : "",
                                            static_cast<std::uint32_t>(slot), g_pClientSock->LocalAddress()) > 0)
        g_pClientSock->Send(packet);
}

void CApp::ShowCreatingCharacter() {
    // Must be set before the packet is built, since the builder is handed this record.
    g_creationRecord.slot = static_cast<std::uint32_t>(characterSlot);
    OpenProgressBox("Creating character... ", g_pAldMapGump, false);
    std::uint8_t packet[104];
    if (g_pClientSock && BuildCreateCharacter(packet, g_creationRecord, name, cfg::Password,
                                              g_pClientSock->LocalAddress()) > 0)
        g_pClientSock->Send(packet);
}
