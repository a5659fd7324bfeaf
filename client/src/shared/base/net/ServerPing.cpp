#include "net/ServerPing.h"

#include "core/ByteOrder.h"
#include "core/QXReport.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/FrontEndLists.h"
#include "platform/clock.h"
#include "platform/socket.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kDatagramBytes = 40;
constexpr std::uint32_t kSendRetryMs = 4000, kReceiveMs = 8000;
constexpr int kMissedPassMs = 200;

struct PingPass {
    std::uint32_t sent = 0;
    std::uint32_t result = 0; // 0: no answer
};

// Sends one pass to every shard; a send that keeps failing for 4 seconds ends the pass.
void sendPass(platform::SOCKET s, int pass, std::vector<std::vector<PingPass>>& passes) {
    for (int i = 0; i < g_serverTable.count(); ++i) {
        std::uint8_t datagram[kDatagramBytes] = {};
        WriteBE16(datagram, kPingPort);
        datagram[2] = static_cast<std::uint8_t>(i);
        datagram[3] = static_cast<std::uint8_t>(pass);
        PingPass& p = passes[static_cast<std::size_t>(i)][static_cast<std::size_t>(pass)];
        p.result = 0;
        const std::uint32_t first = platform::GetTickCount();
        while (platform::sendto(s, datagram, sizeof datagram, g_serverTable.entries[static_cast<std::size_t>(i)].address,
                                kPingPort) == platform::SOCKET_ERROR) {
            if (platform::GetTickCount() - first >= kSendRetryMs) {
                CGumpManager::ShowWaitingGump("Couldn't send for 4 seconds.", nullptr, false, false);
                return;
            }
            platform::Sleep(1);
        }
        p.sent = platform::GetTickCount();
    }
}

void receiveAnswers(platform::SOCKET s, std::vector<std::vector<PingPass>>& passes) {
    const int count = g_serverTable.count();
    const std::uint32_t start = platform::GetTickCount();
    for (int expected = count * kPingPasses; expected > 0;) {
        const std::uint32_t elapsed = platform::GetTickCount() - start;
        if (elapsed >= kReceiveMs) break;
        platform::SocketSet readSet;
        platform::FdSet(s, &readSet);
        if (platform::select(&readSet, nullptr, nullptr, static_cast<int>(std::min<std::uint32_t>(kReceiveMs - elapsed, 50))) <= 0)
            continue;
        std::uint8_t answer[kDatagramBytes];
        std::uint32_t from = 0;
        const int n = platform::recvfrom(s, answer, sizeof answer, &from, nullptr);
        if (n == platform::SOCKET_ERROR) continue;
        --expected;
        // An answer too short to name a shard and a pass names none.
        const int index = n >= 4 ? answer[2] : -1;
        const int pass = n >= 4 ? answer[3] : -1;
        if (index < 0 || index >= count || pass >= kPingPasses) {
            CGumpManager::ShowWaitingGump("Bogus return ping", nullptr, false, false);
            continue;
        }
        PingPass& p = passes[static_cast<std::size_t>(index)][static_cast<std::size_t>(pass)];
        p.result = std::max<std::uint32_t>(platform::GetTickCount() - p.sent, 1);
    }
}

} // namespace

void PingServers() {
    MouseManager::PushBusy();
    MouseManager::SetCursor(MouseManager::kDefaultCursor);
    const int count = g_serverTable.count();
    std::vector<std::vector<PingPass>> passes(static_cast<std::size_t>(count), std::vector<PingPass>(kPingPasses));

    platform::WSAStartup(0x0101, nullptr);
    const platform::SOCKET s = platform::udpSocket();
    if (s == platform::INVALID_SOCKET) {
        CGumpManager::ShowWaitingGump("Socket Creation Failed", nullptr, false, false);
    } else {
        if (platform::bind(s, 0, kPingPort) != 0) {
            CGumpManager::ShowWaitingGump("Bind Failed", nullptr, false, false);
        } else {
            platform::setNonBlocking(s, true);
            for (int pass = 0; pass < kPingPasses; ++pass) sendPass(s, pass, passes);
            receiveAnswers(s, passes);
        }
        for (int i = 0; i < count; ++i) {
            std::uint32_t total = 0;
            for (const PingPass& p : passes[static_cast<std::size_t>(i)]) total += p.result ? p.result : kMissedPassMs;
            g_serverTable.entries[static_cast<std::size_t>(i)].ping = static_cast<std::uint16_t>(std::min<std::uint32_t>(total, 0xFFFF));
        }
        platform::closesocket(s);
    }
    platform::WSACleanup();
    MouseManager::PopBusy();
    MouseManager::SetCursor(MouseManager::kDefaultCursor);
}
