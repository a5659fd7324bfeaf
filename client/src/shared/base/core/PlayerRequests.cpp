// The war-mode request and its answer, and text commands.
#include "core/CApp.h"

#include "core/Config.h"
#include "gumps/InputWindow.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"
#include "windows/PaperdollGump.h"
#include "windows/StatusGump.h"
#include "world/Mobiles.h"

#include <cstring>
#include <vector>

// Mode -1 asks for the opposite of the player's present mode; other values are sent as given. The
// player's own warMode is not changed here but in SetWarMode.
void CApp::ToggleWarMode(int mode) {
    if (!g_pClientSock || !pPlayerObject) return;
    std::uint8_t packet[8];
    // For a ghost the death menu choice goes out before the war-mode packet and reuses the same
    // buffer.
    if (pPlayerObject->IsGhost() && BuildDeathMenuChoice(packet, 0) > 0) g_pClientSock->Send(packet);
    if (mode == -1) mode = pPlayerObject->warMode ? 0 : 1;
    warModeRequest = mode;
    if (BuildWarMode(packet, static_cast<std::uint8_t>(mode), fightingStyle[0], fightingStyle[1], fightingStyle[2]) > 0)
        g_pClientSock->Send(packet);
}

void CApp::SetWarMode(int mode) {
    // An answer that matches the outstanding request clears it, even when there is no player
    // object; a different answer leaves it standing.
    if (warModeRequest == mode) warModeRequest = -1;
    if (!pPlayerObject) return;
    pPlayerObject->warMode = static_cast<std::uint32_t>(mode);
    // Its sort position and drawing follow the war mode.
    pPlayerObject->Relist();
    RedrawStatusGumpsOf(pPlayerObject);
    SetPaperdollWarArt(mode != 0);
}

void CApp::SendTextCommand(int type, const char* text) {
    if (!g_pClientSock) return;
    // Null text is sent as an empty command.
    const char* t = text ? text : "";
    std::vector<std::uint8_t> packet(std::strlen(t) + 8);
    if (BuildTextCommand(packet, static_cast<std::uint8_t>(type), t) > 0) g_pClientSock->Send(packet);
}

void CApp::RedrawInputLine() {
    // Keeps the frame-rate prefix of the speech line current.
    if (cfg::FrameCounter && g_pInputWindow) g_pInputWindow->Redraw();
}
