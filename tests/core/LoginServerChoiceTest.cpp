// Login-server entries and the connection attempt over the main and backup lists.
#include "core/CApp.h"
#include "core/Config.h"
#include "core/QXReport.h"
#include "net/ClientSock.h"
#include "net/NetInfo.h"
#include "platform/clock.h"
#include "support/TestEnvironment.h"
#include "support/TestShard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string entry(std::uint16_t port) { return "127.0.0.1," + std::to_string(port); }

// A port with nothing listening on it.
std::uint16_t closedPort() {
    // The port is read before the shard is destroyed at the closing brace, so the number handed
    // back belongs to a listener that has just gone.
    qxtest::TestShard gone;
    return gone.Port();
}

// A tick count at which the login list's random start over count entries is index.
std::uint32_t tickForStart(int count, int index) {
    // This holds only while the code under test seeds rand() from the tick count and takes the
    // remainder over the list size, as here. The search leaves rand() seeded with the tick found.
    for (std::uint32_t t = 1;; ++t) {
        std::srand(t);
        if (std::rand() % count == index) return t;
    }
}

// The lists, the index and the socket pointer are globals, so each test starts from empty lists
// and a socket of its own that is not yet connected.
class LoginServers : public ::testing::Test {
protected:
    void SetUp() override {
        cfg::LoginServer.clear();
        cfg::BackupLoginServer.clear();
        // An index of -1 goes with an empty main list; a test that fills the list must also set
        // the index to a valid entry.
        cfg::LoginServerIndex = -1;
        g_pClientSock = new CClientSock;
    }
    void TearDown() override {
        delete g_pClientSock;
        // Cleared so that nothing run after this test can follow a pointer to the deleted socket.
        g_pClientSock = nullptr;
    }
    CNetInfo net;
};

TEST(LoginServerEntry, NumericAddressesNeedFourPartsAndAFourOrFiveDigitPort) {
    // The port is judged by its digit count: two digits and six digits both fail, four and five
    // pass. An empty part, as in "1..3.4", fails as well.
    const struct {
        const char* text;
        bool numeric;
    } cases[] = {
        {"1.2.3.4,7775", true},      {"10.200.30.255,12345", true}, {"1.2.3.4,77", false},
        {"1.2.3.4,123456", false},   {"1234.2.3.4,7775", false},    {"1.2.3,7775", false},
        {"1.2.3.4", false},          {"login.example,7775", false}, {"1..3.4,7775", false},
        {"256.1.1.1,7775", false}, // not an address octet: left to the name lookup, which fails
    };
    for (const auto& c : cases) EXPECT_EQ(IsNumericAddress(c.text), c.numeric) << c.text;
}

TEST(LoginServerEntry, ResolvesHostAndPort) {
    std::uint8_t a, b, c, d;
    std::uint16_t port;
    ResolveServerAddress("localhost,7776", &a, &b, &c, &d, &port);
    EXPECT_EQ(a, 127);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(port, 7776);
    // An entry without a comma still resolves, and its port comes back as 0.
    ResolveServerAddress("localhost", &a, &b, &c, &d, &port);
    EXPECT_EQ(port, 0);
    // A failed lookup clears the port too, although 7775 was given, so the result cannot be
    // mistaken for a usable address.
    ResolveServerAddress("no-such-host.invalid,7775", &a, &b, &c, &d, &port);
    EXPECT_EQ(a | b | c | d, 0);
    EXPECT_EQ(port, 0);
}

TEST_F(LoginServers, TriesEveryEntryOnceFromTheRandomStart) {
    QXReport::start();
    qxtest::TestShard shard;
    const std::uint16_t refused0 = closedPort(), refused2 = closedPort();
    cfg::LoginServer = {entry(refused0), entry(shard.Port()), entry(refused2)};
    cfg::LoginServerIndex = 0;
    // Starting at 2 in a list of three, the attempts go 2, 0, 1. Both refusing entries therefore
    // come before the live one, which stands in the middle.
    platform::ScopedFakeClock clock(tickForStart(3, 2));

    ASSERT_TRUE(CApp::ConnectLoginServer());
    EXPECT_TRUE(g_bConnectionExpected);
    // The shard may count the connection a little after the client's connect returns, hence the
    // wait instead of a direct comparison.
    EXPECT_TRUE(qxtest::WaitUntil([&] { return shard.Connections() == 1; }));
    const std::string log = qxtest::ReadFile(QXReport::reportFilePath());
    const auto first = log.find(":" + std::to_string(refused2) + " refused");
    const auto second = log.find(":" + std::to_string(refused0) + " refused");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    // The position of each refusal in the report shows the order of the attempts: entry 2 first,
    // then the wrap round to entry 0.
    EXPECT_LT(first, second);
    EXPECT_GE(cfg::LoginServerIndex, 0);
    EXPECT_LT(cfg::LoginServerIndex, 3);

    // Connected already: nothing more is tried.
    EXPECT_TRUE(CApp::ConnectLoginServer());
    EXPECT_EQ(shard.Connections(), 1);
}

TEST_F(LoginServers, FallsBackToTheBackupList) {
    qxtest::TestShard backup;
    cfg::LoginServer = {entry(closedPort())};
    cfg::LoginServerIndex = 0;
    // Whichever backup entry is tried first, the live one is reached, because a refusal moves on
    // to the other; this test therefore needs no chosen seed.
    cfg::BackupLoginServer = {entry(closedPort()), entry(backup.Port())};
    ASSERT_TRUE(CApp::ConnectLoginServer());
    EXPECT_TRUE(qxtest::WaitUntil([&] { return backup.Connections() == 1; }));
}

TEST_F(LoginServers, NoReachableServerIsAFailedConnect) {
    qxtest::TestShard shard; // on this machine, where a connect to address 0 would arrive
    const struct {
        const char* name;
        std::vector<std::string> main, backup;
    } cases[] = {
        {"both lists empty", {}, {}},
        {"an unresolvable host", {"no-such-host.invalid," + std::to_string(shard.Port())}, {}},
        {"refused everywhere", {entry(closedPort())}, {entry(closedPort())}},
    };
    // The cases share one socket, so each failure must leave it closed and no connection expected
    // before the next case begins.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cfg::LoginServer = c.main;
        cfg::LoginServerIndex = c.main.empty() ? -1 : 0;
        cfg::BackupLoginServer = c.backup;
        EXPECT_FALSE(CApp::ConnectLoginServer());
        EXPECT_FALSE(g_bConnectionExpected);
        EXPECT_FALSE(g_pClientSock->IsOpen());
    }
    EXPECT_EQ(shard.Connections(), 0);
}

TEST_F(LoginServers, ChoosingWithoutAnEntryStopsTheConnectionFromReportingLoss) {
    g_pClientSock->SetGameMode(true);
    g_bInWorld = true;
    // The list is empty and the index is -1 here, so there is no entry to take: the call sets the
    // quitting flag and takes the client out of the world and the socket out of game mode.
    ChooseServer(0);
    EXPECT_TRUE(g_bQuitting);
    EXPECT_FALSE(g_bInWorld);
    EXPECT_FALSE(g_pClientSock->IsGameMode());

    // Reset by hand, since the flag is global and the second call must be seen not to set it.
    g_bQuitting = false;
    cfg::LoginServer = {"9.8.7.6,5555"};
    cfg::LoginServerIndex = 0;
    ChooseServer(0);
    EXPECT_FALSE(g_bQuitting);
    EXPECT_EQ(CApp::chosenServerAddress, 0x09080706u);
    EXPECT_EQ(CApp::chosenServerPort, 5555);
}

} // namespace
