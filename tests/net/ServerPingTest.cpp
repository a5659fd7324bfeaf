// The shard ping: round trips summed over 20 passes, answers checked for the shard and pass they name.
#include "gumps/GumpManager.h"
#include "gumps/WaitingGump.h"
#include "login/FrontEndLists.h"
#include "net/NetInfo.h"
#include "net/ServerPing.h"
#include "platform/clock.h"
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Answers every ping datagram sent to its loopback address, with the index byte rewritten.
class PingEcho {
public:
    PingEcho(std::uint32_t address, int (*rewrite)(int index)) : rewrite_(rewrite) {
        platform::WSAStartup(0x0101, nullptr);
        socket_ = platform::udpSocket();
        EXPECT_EQ(platform::bind(socket_, address, kPingPort), 0);
        thread_ = std::thread([this] { run(); });
    }
    ~PingEcho() {
        stop_ = true;
        thread_.join();
        platform::closesocket(socket_);
        platform::WSACleanup();
    }
    int Received() const { return received_; }

private:
    void run() {
        while (!stop_) {
            platform::SocketSet set;
            platform::FdSet(socket_, &set);
            if (platform::select(&set, nullptr, nullptr, 5) <= 0) continue;
            std::uint8_t d[40];
            std::uint32_t from;
            std::uint16_t port;
            if (platform::recvfrom(socket_, d, sizeof d, &from, &port) < 4) continue;
            ++received_;
            d[2] = static_cast<std::uint8_t>(rewrite_(d[2]));
            platform::sendto(socket_, d, sizeof d, from, port);
        }
    }
    int (*rewrite_)(int);
    std::atomic<int> received_{0};
    platform::SOCKET socket_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

constexpr std::uint32_t kEchoA = 0x7F000002, kEchoB = 0x7F000003;
// The loopback broadcast address: a socket that did not ask to broadcast cannot send to it.
constexpr std::uint32_t kUnsendable = 0x7FFFFFFF;

int WaitingGumps(const char* text) {
    int n = 0;
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
        n += g->IsWaitingGump() && static_cast<CWaitingGump*>(g)->text8 == text;
    return n;
}

TEST(ServerPing, SumsTwentyPassesAndCountsBogusAnswersAsMissed) {
    platform::ScopedFakeClock clock;
    CNetInfo net;
    // A answers shard 0 truly and shard 1 with an index nobody has; B answers every ping as shard
    // 0's, which counts for shard 0 whoever sends it.
    PingEcho a(kEchoA, [](int index) { return index == 1 ? 9 : index; });
    PingEcho b(kEchoB, [](int) { return 0; });
    g_serverTable.entries.assign(3, ServerEntry{});
    g_serverTable.entries[0].address = kEchoA;
    g_serverTable.entries[1].address = kEchoA;
    g_serverTable.entries[2].address = kEchoB;

    PingServers();
    EXPECT_EQ(g_serverTable.entries[0].ping, 20); // answers within 0 ms count 1 ms each
    EXPECT_EQ(g_serverTable.entries[1].ping, 4000);
    EXPECT_EQ(g_serverTable.entries[2].ping, 4000);
    // Each of shard 1's twenty answers named no listed shard.
    EXPECT_EQ(WaitingGumps("Bogus return ping"), 20);
    CGumpManager::CloseAllGumps();
    CGumpManager::DrainDeferredDeletes();
    g_serverTable.entries.clear();
}

// A shard in the middle of the list that no datagram can reach: the shards after it are pinged in
// every pass, and its own sends are given up once, four seconds after its first try.
TEST(ServerPing, AShardThatCannotBeSentToCostsOnlyItsOwnAnswers) {
    platform::ScopedFakeClock clock;
    clock->advanceOnSleep(true);
    CNetInfo net;
    PingEcho a(kEchoA, [](int index) { return index; });
    PingEcho b(kEchoB, [](int index) { return index; });
    g_serverTable.entries.assign(3, ServerEntry{});
    g_serverTable.entries[0].address = kEchoA;
    g_serverTable.entries[1].address = kUnsendable;
    g_serverTable.entries[2].address = kEchoB;

    const std::uint32_t start = platform::GetTickCount();
    PingServers();
    const std::uint32_t took = platform::GetTickCount() - start;
    EXPECT_EQ(g_serverTable.entries[0].ping, 20);
    EXPECT_EQ(g_serverTable.entries[1].ping, 4000);
    EXPECT_EQ(g_serverTable.entries[2].ping, 20);
    EXPECT_EQ(a.Received(), 20);
    EXPECT_EQ(b.Received(), 20);
    EXPECT_EQ(WaitingGumps("Couldn't send for 4 seconds."), 1);
    EXPECT_GE(took, 4000u);
    EXPECT_LT(took, 4100u) << "four seconds of tries, not four for every pass";
    CGumpManager::CloseAllGumps();
    CGumpManager::DrainDeferredDeletes();
    g_serverTable.entries.clear();
}

} // namespace
