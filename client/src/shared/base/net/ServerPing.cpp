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

// One shard's passes, sent in order. A datagram that will not go holds back the shard's later ones
// (and only those): it is tried again while the answers are awaited, and 4 seconds after its first
// try the shard's passes left are given up.
struct ShardPing {
    std::vector<PingPass> passes = std::vector<PingPass>(kPingPasses);
    int next = 0;               // the pass to send next
    bool heldBack = false;      // a datagram would not go: the rest are sent while answers are awaited
    bool failing = false;       // the next pass's datagram would not go
    std::uint32_t firstTry = 0; // of that datagram
    bool givenUp = false;

    bool waiting() const { return heldBack && !givenUp && next < kPingPasses; }
};

struct PingRun {
    platform::SOCKET socket;
    std::vector<ShardPing> shards;
    int sent = 0, answered = 0;
};

// One try of the shard's next pass.
bool trySend(PingRun& run, int i) {
    ShardPing& shard = run.shards[static_cast<std::size_t>(i)];
    std::uint8_t datagram[kDatagramBytes] = {};
    WriteBE16(datagram, kPingPort);
    datagram[2] = static_cast<std::uint8_t>(i);
    datagram[3] = static_cast<std::uint8_t>(shard.next);
    PingPass& p = shard.passes[static_cast<std::size_t>(shard.next)];
    p.result = 0;
    const std::uint32_t now = platform::GetTickCount();
    if (platform::sendto(run.socket, datagram, sizeof datagram, g_serverTable.entries[static_cast<std::size_t>(i)].address,
                         kPingPort) == platform::SOCKET_ERROR) {
        if (!shard.failing) shard.firstTry = now;
        shard.failing = shard.heldBack = true;
        return false;
    }
    p.sent = platform::GetTickCount();
    shard.failing = false;
    ++shard.next;
    ++run.sent;
    return true;
}

// Every pass to every shard in turn; a shard whose datagram would not go waits for retryHeldBack.
void sendPasses(PingRun& run) {
    for (int pass = 0; pass < kPingPasses; ++pass)
        for (int i = 0; i < static_cast<int>(run.shards.size()); ++i)
            if (run.shards[static_cast<std::size_t>(i)].next == pass) trySend(run, i);
}

// Tries the held-back datagrams again; true while some shard still waits to send.
bool retryHeldBack(PingRun& run) {
    bool waiting = false;
    for (int i = 0; i < static_cast<int>(run.shards.size()); ++i) {
        ShardPing& shard = run.shards[static_cast<std::size_t>(i)];
        while (shard.waiting() && trySend(run, i)) {
        }
        if (!shard.waiting()) continue; // the last pass went
        if (platform::GetTickCount() - shard.firstTry >= kSendRetryMs) {
            shard.givenUp = true;
            CGumpManager::ShowWaitingGump("Couldn't send for 4 seconds.", nullptr, false, false);
        } else {
            waiting = true;
        }
    }
    return waiting;
}

void takeAnswer(PingRun& run) {
    std::uint8_t answer[kDatagramBytes];
    std::uint32_t from = 0;
    const int n = platform::recvfrom(run.socket, answer, sizeof answer, &from, nullptr);
    if (n == platform::SOCKET_ERROR) return;
    ++run.answered;
    const int count = static_cast<int>(run.shards.size());
    // An answer too short to name a shard and a pass names none.
    const int index = n >= 4 ? answer[2] : -1;
    const int pass = n >= 4 ? answer[3] : -1;
    if (index < 0 || index >= count || pass >= kPingPasses) {
        CGumpManager::ShowWaitingGump("Bogus return ping", nullptr, false, false);
        return;
    }
    PingPass& p = run.shards[static_cast<std::size_t>(index)].passes[static_cast<std::size_t>(pass)];
    p.result = std::max<std::uint32_t>(platform::GetTickCount() - p.sent, 1);
}

// Awaits an answer to every datagram sent, for 8 seconds at most, sending the held-back ones meanwhile.
void receiveAnswers(PingRun& run) {
    const std::uint32_t start = platform::GetTickCount();
    for (;;) {
        const bool waiting = retryHeldBack(run);
        const std::uint32_t elapsed = platform::GetTickCount() - start;
        if (elapsed >= kReceiveMs || (!waiting && run.answered >= run.sent)) break;
        if (run.answered >= run.sent) {
            platform::Sleep(1); // only sends are left to try
            continue;
        }
        platform::SocketSet readSet;
        platform::FdSet(run.socket, &readSet);
        const std::uint32_t wait = std::min<std::uint32_t>(kReceiveMs - elapsed, waiting ? 1 : 50);
        if (platform::select(&readSet, nullptr, nullptr, static_cast<int>(wait)) > 0) takeAnswer(run);
    }
}

} // namespace

void PingServers() {
    MouseManager::PushBusy();
    MouseManager::SetCursor(MouseManager::kDefaultCursor);
    const int count = g_serverTable.count();

    platform::WSAStartup(0x0101, nullptr);
    PingRun run{platform::udpSocket(), std::vector<ShardPing>(static_cast<std::size_t>(count))};
    if (run.socket == platform::INVALID_SOCKET) {
        CGumpManager::ShowWaitingGump("Socket Creation Failed", nullptr, false, false);
    } else {
        if (platform::bind(run.socket, 0, kPingPort) != 0) {
            CGumpManager::ShowWaitingGump("Bind Failed", nullptr, false, false);
        } else {
            platform::setNonBlocking(run.socket, true);
            sendPasses(run);
            receiveAnswers(run);
        }
        for (int i = 0; i < count; ++i) {
            std::uint32_t total = 0;
            for (const PingPass& p : run.shards[static_cast<std::size_t>(i)].passes)
                total += p.result ? p.result : kMissedPassMs;
            g_serverTable.entries[static_cast<std::size_t>(i)].ping = static_cast<std::uint16_t>(std::min<std::uint32_t>(total, 0xFFFF));
        }
        platform::closesocket(run.socket);
    }
    platform::WSACleanup();
    MouseManager::PopBusy();
    MouseManager::SetCursor(MouseManager::kDefaultCursor);
}
