// The incoming stream of a login or game server: the connection reads what an in-process loopback
// peer sends, decompresses it in game mode, splits it and dispatches every handler. Relays are
// turned to this peer (or to a closed port) so that nothing leaves the machine.
#include "fuzz/FuzzSupport.h"

#include "core/ByteOrder.h"
#include "core/CApp.h"
#include "gumps/GumpManager.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "net/LoginHandlers.h"
#include "net/NetInfo.h"
#include "platform/socket.h"
#include "world/Mobiles.h"

#include <memory>
#include <vector>

namespace {

platform::SOCKET g_listener = platform::INVALID_SOCKET;
std::uint16_t g_port = 0;
platform::SOCKET g_peer = platform::INVALID_SOCKET;
CClientSock* g_connection = nullptr;
PacketHandler g_relay = nullptr;

// Takes every pending connection; the newest one is the peer of the current connection.
void acceptAll() {
    for (;;) {
        const platform::SOCKET s = platform::accept(g_listener, nullptr, nullptr);
        if (s == platform::INVALID_SOCKET) return;
        if (g_peer != platform::INVALID_SOCKET) platform::closesocket(g_peer);
        g_peer = s;
        platform::setNonBlocking(g_peer, true);
    }
}

// The relay with its address turned to this peer, or, by the address's low bit, to a closed port.
void relayHere(std::span<const std::uint8_t> packet) {
    std::vector<std::uint8_t> copy(packet.begin(), packet.end());
    if (copy.size() >= 7) {
        const bool refused = copy[4] & 1;
        WriteBE32(copy.data() + 1, platform::kLoopbackAddress);
        WriteBE16(copy.data() + 5, refused ? 1 : g_port);
    }
    g_relay(copy);
}

void connectFresh() {
    if (g_pClientSock) CClientSock::Retire(g_pClientSock);
    CClientSock::Retire(g_pOldClientSock);
    g_pOldClientSock = nullptr;
    CClientSock::DeleteRetired();
    g_pClientSock = g_connection = new CClientSock;
    g_connection->Connect(platform::kLoopbackAddress, g_port);
    acceptAll();
    // The seed.
    std::uint8_t seed[16];
    while (g_peer != platform::INVALID_SOCKET && platform::recv(g_peer, seed, sizeof seed) > 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::Start();
    static CNetInfo net;
    pPlayerObject = new CPlayerMobile(0x1000, 400, 0);
    g_listener = platform::socket();
    platform::bind(g_listener, platform::kLoopbackAddress, 0);
    platform::listen(g_listener, 16);
    platform::getsockname(g_listener, nullptr, &g_port);
    platform::setNonBlocking(g_listener, true);
    CApp::chosenServerAddress = platform::kLoopbackAddress;
    CApp::chosenServerPort = g_port;
    g_relay = SetPacketHandler(0x8C, &relayHere);
    return 0;
}

// Input: a mode byte (bit 0: game mode, the rest compressed), then the stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    g_bConnectionExpected = g_bLoggedIn = g_bOnGameServer = g_bInWorld = false;
    connectFresh();
    if (data[0] & 1) {
        g_connection->SetGameConnection(true);
        g_connection->SetGameMode(true);
    }
    for (std::size_t sent = 1; sent < size;) {
        const int n = platform::send(g_peer, data + sent, static_cast<int>(size - sent));
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
        // Drain as we go so that a long input never fills the socket's buffers.
        for (int i = 0; i < 4 && g_pClientSock; ++i) g_pClientSock->SelectPoll();
    }
    for (int i = 0; i < 8 && g_pClientSock; ++i) {
        g_pClientSock->SelectPoll();
        acceptAll();
    }
    {
        GumpCallbackScope scope;
        CGumpManager::CloseAllGumps();
    }
    return 0;
}
